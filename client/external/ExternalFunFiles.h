#pragma once

#include <string>

// The toolkit's file-exists test with its cache (isFileExit of yl).
namespace client::ExternalFun {

// Whether the file exists (through the search paths; an absolute path as it stands). While the cache
// exists (the logon scene makes it), a found file is remembered and trusted from then on; a missing
// file is tested again on every call. Before the cache exists every call tests the file system.
bool checkFileIsExit(const std::string& path);

// Forgets a remembered answer for the path: the client calls it where it deletes a file itself, so the
// file counts as missing at once.
void forgetFileIsExit(const std::string& path);

} // namespace client::ExternalFun
