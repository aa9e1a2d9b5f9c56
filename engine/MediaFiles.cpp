#include "engine/MediaFiles.h"

#include "engine/FileUtils.h"

namespace engine {

std::string resolveMediaPath(const std::string& name) {
    const FileUtils& files = FileUtils::getInstance();
    if (name.empty() || !files.isFileExist(name)) {
        return {};
    }
    return files.fullPathForFilename(name);
}

std::string folderOf(const std::string& path) {
    const auto slash = path.find_last_of('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

} // namespace engine
