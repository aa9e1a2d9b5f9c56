#pragma once

#include <string>

namespace base {

// The script-folder word of the build: "src32", "src64" on 64-bit builds, "src" on the desktop
// platforms (Windows and Mac). Every module name and package path is built with it.
std::string& cpu_bit_name();

// The entry point of the launcher package: picks the folder word, sets the first search paths,
// installs the logger and runs the application object in a protected call.
void runMain();

// The error handler of the protected start-up call: desktop (Windows, Mac) or device variant. Gives the
// text to print (the device variant) or nothing.
std::string G__TRACKBACK(const std::string& message);

} // namespace base
