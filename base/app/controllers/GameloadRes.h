#pragma once

#include "engine/Scheduler.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace base {

// Loads sprite sheets into the sprite-frame cache before the client's first screen: after 20 frames
// it starts one sheet every third frame (frames 21, 24, ...), reports the percentage of sheets that
// have finished and, once every sheet has finished, completion. It works on its own copy of the list,
// and keeps itself alive through its schedule and load callbacks: the caller need not hold it.
class PreloadRes : public std::enable_shared_from_this<PreloadRes> {
public:
    // A sheet: [description file, image file].
    using Sheet = std::pair<std::string, std::string>;
    using Progress = std::function<void(double percent)>;
    using Finish = std::function<void()>;

    // Starts preloading at once.
    static std::shared_ptr<PreloadRes> create(const std::vector<Sheet>& list, Progress updateCallback,
                                              Finish finishCallback);

    // Starts the per-frame schedule (stopping an earlier one).
    void preloadRes(const std::vector<Sheet>& list);
    void closeSchedule();
    // Takes the first sheet of the list and loads it; the callback runs when it has finished (at once
    // when the list is empty).
    void addSpriteFramesCacheAsync(std::vector<Sheet>& list, std::function<void()> callback);
    // One sheet has finished.
    void loadResCallBack();

    int loadResNum = 0;
    std::vector<Sheet> resPlist;
    size_t num = 0;
    Progress updateCallback;
    Finish finishCallback;
    std::optional<engine::ScheduleHandle> scheduleListener;

    PreloadRes() = default;
};

} // namespace base
