#pragma once

#include <string_view>

// Checks for paths that come from a server (download names, archive entries, head files): they must
// stay inside the folder they are meant for.
namespace native {

// A relative path of forward-slash components: not empty, no leading '/', no drive ("C:..."), no
// backslash, no NUL and no ".." component.
bool isSafeRelativePath(std::string_view path);

// A destination folder given with a server path folded in: may be absolute, but not empty and without
// backslash, NUL or ".." components.
bool isSafeFolder(std::string_view folder);

} // namespace native
