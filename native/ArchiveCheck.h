#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

typedef struct zip zip_t;

// The checks an archive passes before anything of it is written: every entry stays inside the target
// folder, none is a link or other special file, and the total unpacked size stays under a cap.
namespace native::unzip {

struct Entry {
    uint64_t index = 0;
    std::string name; // relative, '/'-separated, without a trailing '/'
    bool directory = false;
    uint64_t size = 0;
};

struct CheckResult {
    std::vector<Entry> entries;
    uint64_t totalSize = 0;
    std::string error; // empty when the archive passed
    bool ok() const { return error.empty(); }
};

// The unpacker stages an archive in a folder of this prefix inside the target; no entry may use the
// prefix for its first component.
inline constexpr std::string_view kStagingPrefix = ".unzip-staging";

// Why an entry name is refused, or nothing when it is safe. The check is made on the name as it comes
// and again on the name as it will be written (normalised: "./" and repeated "/" dropped).
std::optional<std::string> checkEntryName(std::string_view name);

CheckResult checkArchive(zip_t* archive, uint64_t maxTotalSize);

} // namespace native::unzip
