/*
 * Packs the entries into a temporary archive beside the target and renames it over the target only
 * once libzip has written it, so a failed build leaves an earlier archive in place.
 */
#include "localplatform/Zip.h"

#include <zip.h>

#include <system_error>

namespace localplatform::zip {

bool write(const std::filesystem::path& target, const std::vector<Entry>& entries, std::string* error) {
    auto setError = [&](const std::string& why) {
        if (error) {
            *error = why;
        }
        return false;
    };
    const std::filesystem::path tmp = target.string() + ".tmp";
    std::error_code ec;
    // Errors here are dropped: a directory that could not be made shows up as zip_open failing.
    std::filesystem::remove(tmp, ec);
    std::filesystem::create_directories(target.parent_path(), ec);

    int code = 0;
    zip_t* archive = zip_open(tmp.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &code);
    if (!archive) {
        zip_error_t ze;
        zip_error_init_with_code(&ze, code);
        const std::string why = zip_error_strerror(&ze);
        zip_error_fini(&ze);
        return setError("cannot create " + tmp.string() + ": " + why);
    }
    for (const auto& e : entries) {
        // The 0 after the size leaves the bytes with the caller; libzip reads them in zip_close,
        // so entries must outlive that call.
        zip_source_t* source = e.bytes ? zip_source_buffer(archive, e.bytes->data(), e.bytes->size(), 0)
                                       : zip_source_file(archive, e.file.c_str(), 0, -1);
        if (!source) {
            const std::string why = zip_strerror(archive);
            zip_discard(archive);
            return setError("cannot read " + e.name + ": " + why);
        }
        // A repeated name replaces the earlier entry. The archive owns the source once added;
        // after a failure it is still ours to free.
        if (zip_file_add(archive, e.name.c_str(), source, ZIP_FL_OVERWRITE | ZIP_FL_ENC_UTF_8) < 0) {
            const std::string why = zip_strerror(archive);
            zip_source_free(source);
            zip_discard(archive);
            return setError("cannot add " + e.name + ": " + why);
        }
    }
    // A failed close leaves the archive open, hence the discard.
    if (zip_close(archive) != 0) {
        const std::string why = zip_strerror(archive);
        zip_discard(archive);
        return setError("cannot write " + tmp.string() + ": " + why);
    }
    std::filesystem::rename(tmp, target, ec);
    if (ec) {
        return setError("cannot rename into " + target.string() + ": " + ec.message());
    }
    return true;
}

} // namespace localplatform::zip
