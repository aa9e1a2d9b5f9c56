#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

// MD5 digests of the served files, as the manifests list them: 32 lower-case hex digits.
namespace localplatform::md5 {

std::string ofBytes(std::string_view bytes);
std::optional<std::string> ofFile(const std::filesystem::path& path);

} // namespace localplatform::md5
