/*
 * Tests path strings by their text alone, without touching the file system, so symbolic links are
 * not looked at here.
 */
#include "native/SafePath.h"

namespace native {
namespace {

bool hasBadChars(std::string_view path) {
    return path.find('\\') != std::string_view::npos || path.find('\0') != std::string_view::npos;
}

// Compares whole components: "a/../b" splits into "a", ".." and "b" and is caught, while "a..b"
// and "..." pass. The loop also runs when start equals the size, which is the empty component
// after a trailing slash.
bool hasDotDotComponent(std::string_view path) {
    size_t start = 0;
    while (start <= path.size()) {
        size_t end = path.find('/', start);
        if (end == std::string_view::npos) {
            end = path.size();
        }
        if (path.substr(start, end - start) == "..") {
            return true;
        }
        start = end + 1;
    }
    return false;
}

bool hasDrive(std::string_view path) {
    if (path.size() < 2 || path[1] != ':') {
        return false;
    }
    const char c = path[0];
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

} // namespace

bool isSafeRelativePath(std::string_view path) {
    return !path.empty() && path.front() != '/' && !hasDrive(path) && !hasBadChars(path) &&
           !hasDotDotComponent(path);
}

bool isSafeFolder(std::string_view folder) {
    return !folder.empty() && !hasBadChars(folder) && !hasDotDotComponent(folder);
}

} // namespace native
