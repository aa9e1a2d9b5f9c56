/*
 * Answers from the shared map in yl() when it holds a found entry, and otherwise asks the engine's
 * file utilities and records the result.
 */
#include "client/external/ExternalFunFiles.h"

#include "client/plaza/models/yl.h"
#include "engine/FileUtils.h"

namespace client::ExternalFun {

namespace {
constexpr int kFound = 1;
constexpr int kMissing = 2;
} // namespace

bool checkFileIsExit(const std::string& path) {
    auto& cache = yl().isFileExit;
    if (!cache) {
        return engine::FileUtils::getInstance().isFileExist(path);
    }
    // A stored kMissing falls through to a fresh test, so a file that appears later is noticed.
    if (auto it = cache->find(path); it != cache->end() && it->second == kFound) {
        return true;
    }
    const bool found = engine::FileUtils::getInstance().isFileExist(path);
    (*cache)[path] = found ? kFound : kMissing;
    return found;
}

void forgetFileIsExit(const std::string& path) {
    if (auto& cache = yl().isFileExit) {
        cache->erase(path);
    }
}

} // namespace client::ExternalFun
