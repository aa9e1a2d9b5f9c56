#include "engine/MediaFiles.h"

#include "engine/FileUtils.h"

#include <mutex>
#include <unordered_map>

namespace engine {
namespace {

// Lookups remembered, found or not, while FileUtils' lookup generation stays the same: a label
// resolves its font on every new text and a layout each of its images, and a miss costs one failed
// look-up per search path.
class LookupMemory {
public:
    static LookupMemory& instance() {
        static LookupMemory memory;
        return memory;
    }

    std::string resolve(const std::string& name) {
        const FileUtils& files = FileUtils::getInstance();
        const uint64_t generation = files.lookupGeneration();
        {
            std::lock_guard lock(mutex_);
            if (generation_ != generation) {
                found_.clear();
                generation_ = generation;
            } else if (const auto it = found_.find(name); it != found_.end()) {
                return it->second;
            }
        }
        std::string full = files.findFile(name);
        std::lock_guard lock(mutex_);
        // Kept only when nothing changed while it was looked up.
        if (generation_ == generation) {
            if (found_.size() >= kMostNames) {
                found_.clear();
            }
            found_.emplace(name, full);
        }
        return full;
    }

private:
    static constexpr size_t kMostNames = 8192;
    std::mutex mutex_;
    uint64_t generation_ = ~uint64_t{0};
    std::unordered_map<std::string, std::string> found_; // "" for a miss
};

} // namespace

std::string resolveMediaPath(const std::string& name) {
    if (name.empty()) {
        return {};
    }
    return LookupMemory::instance().resolve(name);
}

std::string folderOf(const std::string& path) {
    const auto slash = path.find_last_of('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

} // namespace engine
