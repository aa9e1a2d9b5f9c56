#pragma once

// The resource packages as the build stages them (localplatform/resgen): the served packages and the
// installed app tree, and a way to point a test's file utilities at them.

#include "engine/FileUtils.h"
#include "tests/support/ClientEnvironment.h"

#include <cstdlib>
#include <string>

namespace testsupport {

// ${build}/packages/: base/res, client/res, download/<kind>/res.
inline std::string packagesDir() {
    const char* dir = std::getenv("MORVANDEL_PACKAGES_DIR");
    return dir ? std::string(dir) + "/" : sourceRoot() + "build/debug/packages/";
}

// ${build}/app/: the installed app (base/res only).
inline std::string appDir() {
    const char* dir = std::getenv("MORVANDEL_APP_DIR");
    return dir ? std::string(dir) + "/" : sourceRoot() + "build/debug/app/";
}

// Resources found as on a device whose client package is installed: the staged packages are the
// resource root, with the launcher's and the client's folders on the search path.
inline void useStagedPackages() {
    auto& files = engine::FileUtils::getInstance();
    files.setResourceRoot(packagesDir());
    files.addSearchPath("base/res/");
    files.addSearchPath("client/res/");
}

} // namespace testsupport
