#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

// Writing the served archives with libzip.
namespace localplatform::zip {

struct Entry {
    std::string name;                 // the entry's path inside the archive, as stored
    std::filesystem::path file;       // content from this file, unless bytes is set
    std::optional<std::string> bytes; // content given directly
};

// Writes the archive (at least one entry) through a temporary name; false (with the reason in *error) on
// failure.
bool write(const std::filesystem::path& target, const std::vector<Entry>& entries, std::string* error);

} // namespace localplatform::zip
