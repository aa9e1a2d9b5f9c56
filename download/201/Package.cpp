/*
 * Ties a module's name to the folder of its game kind, whose existence alone decides whether the
 * module is present.
 */
#include "download/201/Package.h"

#include "engine/FileUtils.h"

namespace game201 {

bool packageInstalled(int kind) {
    auto& files = engine::FileUtils::getInstance();
    return files.isDirectoryExist(files.getWritablePath() + "download/" + std::to_string(kind) + "/");
}

base::ModuleInfo packageModule(int kind, std::string name) {
    base::ModuleInfo info;
    info.name = std::move(name);
    // Looks for the folder at each call, so later installs count.
    info.present = [kind] { return packageInstalled(kind); };
    return info;
}

std::string packageModuleName(int kind, const std::string& path) {
    return "download." + std::to_string(kind) + "." + path;
}

} // namespace game201
