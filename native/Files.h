#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

// Small file helpers of the layer.
namespace native::files {

// Writes the bytes to a temporary file beside the target and renames it over the target, so a crash
// never leaves a torn file. The folder must exist. `privateFile` makes the file readable by its owner only.
bool writeAtomic(const std::filesystem::path& target, std::span<const uint8_t> bytes,
                 bool privateFile = false);
bool writeAtomic(const std::filesystem::path& target, const std::string& text, bool privateFile = false);

// The whole file, or nothing when it cannot be read or is larger than maxSize.
std::optional<std::vector<uint8_t>> readAll(const std::filesystem::path& path, size_t maxSize);

// A name that no other writer picks: "<target>.<tag>-<random hex>".
std::filesystem::path siblingTempName(const std::filesystem::path& target, const char* tag);

} // namespace native::files
