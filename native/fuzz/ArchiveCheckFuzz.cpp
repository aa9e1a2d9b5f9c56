// Opens arbitrary bytes as a zip archive and runs the entry checks on it. An archive that passes must
// only name entries that stay inside the folder, judged on the names that will be written.
#include "native/ArchiveCheck.h"
#include "native/SafePath.h"

#include <zip.h>

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    native::unzip::checkEntryName(std::string_view(reinterpret_cast<const char*>(data), size));
    if (size == 0) {
        return 0;
    }
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* source = zip_source_buffer_create(data, size, 0, &error);
    if (!source) {
        zip_error_fini(&error);
        return 0;
    }
    zip_t* archive = zip_open_from_source(source, ZIP_RDONLY, &error);
    if (!archive) {
        zip_source_free(source);
        zip_error_fini(&error);
        return 0;
    }
    const auto result = native::unzip::checkArchive(archive, 1u << 20);
    if (result.ok()) {
        for (const auto& entry : result.entries) {
            if (!native::isSafeRelativePath(entry.name) || native::unzip::checkEntryName(entry.name) ||
                result.totalSize > (1u << 20)) {
                std::abort();
            }
        }
    }
    zip_discard(archive);
    zip_error_fini(&error);
    return 0;
}
