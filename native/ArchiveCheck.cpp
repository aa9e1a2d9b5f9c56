/*
 * Walks an archive's entries and builds the list to write, stopping at the first one that breaks a
 * rule. A name is tested as stored and again after normalisation, since the second form is the one
 * written and may differ. Sizes are added up against the cap as the walk goes. Entries gathered
 * before a failure stay in the result, so ok() must be consulted before the list is used.
 */
#include "native/ArchiveCheck.h"

#include "native/SafePath.h"

#include <zip.h>

#include <filesystem>

namespace native::unzip {
namespace {

// Unix file type bits of a mode, in octal.
constexpr uint32_t kTypeMask = 0170000;
constexpr uint32_t kRegular = 0100000;
constexpr uint32_t kDirectory = 0040000;

} // namespace

std::optional<std::string> checkEntryName(std::string_view name) {
    if (name.empty()) {
        return "empty name";
    }
    if (name.front() == '/') {
        return "absolute path";
    }
    if (name.size() >= 2 && name[1] == ':') {
        return "drive letter";
    }
    if (name.find('\\') != std::string_view::npos) {
        return "backslash";
    }
    if (!isSafeRelativePath(name)) {
        return "leaves the folder";
    }
    // This is a plain prefix match, so ".unzip-staging-7/a" is refused as well. For a shorter name
    // substr just returns what there is.
    if (name.substr(0, kStagingPrefix.size()) == kStagingPrefix) {
        return "reserved name";
    }
    return std::nullopt;
}

CheckResult checkArchive(zip_t* archive, uint64_t maxTotalSize) {
    CheckResult result;
    const zip_int64_t count = zip_get_num_entries(archive, 0);
    if (count < 0) {
        result.error = "unreadable archive";
        return result;
    }
    for (zip_int64_t i = 0; i < count; ++i) {
        const auto index = static_cast<zip_uint64_t>(i);
        zip_stat_t st;
        zip_stat_init(&st);
        if (zip_stat_index(archive, index, 0, &st) != 0 || !(st.valid & ZIP_STAT_NAME) || !st.name) {
            result.error = "unreadable entry";
            return result;
        }
        std::string_view name(st.name);
        if (auto why = checkEntryName(name)) {
            result.error = "entry \"" + std::string(name) + "\": " + *why;
            return result;
        }
        zip_uint8_t opsys = 0;
        zip_uint32_t attributes = 0;
        if (zip_file_get_external_attributes(archive, index, 0, &opsys, &attributes) == 0 &&
            opsys == ZIP_OPSYS_UNIX) {
            // The Unix mode sits in the upper 16 bits. A symbolic link with mode 0120777 gives
            // type 0120000 and is refused; type 0 carries no file type and passes.
            const uint32_t type = (attributes >> 16) & kTypeMask;
            if (type != 0 && type != kRegular && type != kDirectory) {
                result.error = "entry \"" + std::string(name) + "\": link or special file";
                return result;
            }
        }
        if ((st.valid & ZIP_STAT_ENCRYPTION_METHOD) && st.encryption_method != ZIP_EM_NONE) {
            result.error = "entry \"" + std::string(name) + "\": encrypted";
            return result;
        }
        Entry entry;
        entry.index = index;
        // Taken from the stored name, because the slash that marks a folder is stripped below.
        entry.directory = name.back() == '/';
        // "a//./b/" becomes "a/b/" here and "a/b" after the loop.
        entry.name = std::filesystem::path(name).lexically_normal().generic_string();
        while (!entry.name.empty() && entry.name.back() == '/') {
            entry.name.pop_back();
        }
        if (entry.name.empty() || entry.name == ".") {
            if (!entry.directory) {
                result.error = "entry \"" + std::string(name) + "\": no file name";
                return result;
            }
            continue; // the folder itself
        }
        // What is written is the normalised name: ".//D:" becomes "D:".
        if (auto why = checkEntryName(entry.name)) {
            result.error = "entry \"" + std::string(name) + "\": " + *why;
            return result;
        }
        entry.size = (st.valid & ZIP_STAT_SIZE) ? st.size : 0;
        if (entry.directory && entry.size != 0) {
            result.error = "entry \"" + std::string(name) + "\": folder with content";
            return result;
        }
        // totalSize never exceeds the cap, so this subtraction cannot wrap, whereas adding a huge
        // size first could. With a cap of 100 and 70 used, 30 passes and 31 fails.
        if (entry.size > maxTotalSize - result.totalSize) {
            result.error = "unpacked size above the cap";
            return result;
        }
        result.totalSize += entry.size;
        result.entries.push_back(std::move(entry));
    }
    return result;
}

} // namespace native::unzip
