#pragma once

#include <string>

namespace engine {

// The full path of a resource name through FileUtils' search paths, or "" when no search path holds
// it. Unlike FileUtils::fullPathForFilename it writes nothing to the log: the media loaders write one
// line of their own for a missing file. Answers (misses too) are remembered until FileUtils' lookup
// generation changes. Thread-safe.
std::string resolveMediaPath(const std::string& name);

// The folder part of a full path, with its trailing "/" ("" for a bare name).
std::string folderOf(const std::string& path);

} // namespace engine
