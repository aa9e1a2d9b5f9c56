#pragma once

#include <string>
#include <string_view>

// Digests as lower-case hexadecimal text (callers that need upper case convert).
namespace native {

std::string md5(std::string_view text);
// "" when the file cannot be read.
std::string MD5File(const std::string& path);

std::string sha256(std::string_view text);
std::string sha256File(const std::string& path);

} // namespace native
