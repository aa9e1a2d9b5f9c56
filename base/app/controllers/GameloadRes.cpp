/*
 * Works through a list of sprite sheets, starting them from a frame schedule and counting them as
 * they finish. A tick takes the front sheet off the list and hands it to loadSpriteFrames, whose
 * callback leads to loadResCallBack() and from there to the caller's progress and finish
 * functions. Starts and finishes are counted apart, so the schedule can close while sheets are
 * still loading.
 */
#include "base/app/controllers/GameloadRes.h"

#include "base/external/ExternalFunSheets.h"
#include "base/logger.h"
#include "engine/Director.h"

#include <algorithm>

namespace base {

std::shared_ptr<PreloadRes> PreloadRes::create(const std::vector<Sheet>& list, Progress updateCallback,
                                               Finish finishCallback) {
    auto loader = std::make_shared<PreloadRes>();
    loader->resPlist = list;
    // The total is fixed here because resPlist shrinks as sheets start, while the percentage and
    // both end tests need the original count.
    loader->num = list.size();
    loader->updateCallback = std::move(updateCallback);
    loader->finishCallback = std::move(finishCallback);
    loader->preloadRes(loader->resPlist);
    return loader;
}

void PreloadRes::preloadRes(const std::vector<Sheet>& /*list*/) {
    closeSchedule();
    auto frames = std::make_shared<int>(0);
    auto started = std::make_shared<size_t>(0);
    std::weak_ptr<PreloadRes> weak = shared_from_this();
    // The schedule entry holds the loader while it runs.
    scheduleListener = engine::Director::getInstance().getScheduler().schedule(
        [self = shared_from_this(), weak, frames, started](double) {
            ++*frames;
            if (*frames > 20 && *frames % 3 == 0) {
                ++*started;
                print{" -- > updateLoad ... ", *started};
                self->addSpriteFramesCacheAsync(self->resPlist, [weak] {
                    if (auto loader = weak.lock()) {
                        loader->loadResCallBack();
                    }
                });
                // Three sheets start at frames 21, 24 and 27, and the schedule closes at 27. An
                // empty list still gets one start, at frame 21, which reports completion at once.
                if (*started >= self->num) {
                    print{" -- > stop preload res ... "};
                    self->closeSchedule();
                }
            }
        },
        0);
}

void PreloadRes::closeSchedule() {
    if (scheduleListener) {
        engine::Director::getInstance().getScheduler().unschedule(*scheduleListener);
        scheduleListener.reset();
    }
}

void PreloadRes::addSpriteFramesCacheAsync(std::vector<Sheet>& list, std::function<void()> callback) {
    if (list.empty()) {
        if (callback) {
            callback();
        }
        return;
    }
    // Copied out before the erase, which would leave a reference to the front element dangling.
    const Sheet sheet = list.front();
    list.erase(list.begin());
    // The load callback holds the loader until the sheet has finished.
    auto self = shared_from_this();
    // The bool passed in is ignored: whatever it says, the sheet counts as finished, so the total
    // can still be reached.
    loadSpriteFrames(sheet.first, sheet.second, [self, callback = std::move(callback)](bool) {
        if (callback) {
            callback();
        }
    });
}

void PreloadRes::loadResCallBack() {
    ++loadResNum;
    print{loadResNum, num};
    // An empty list gives 100 instead of a division by zero; two finished sheets out of three give
    // about 66.7.
    const double percent =
        num == 0 ? 100.0
                 : std::min(100.0, 100.0 * static_cast<double>(loadResNum) / static_cast<double>(num));
    if (updateCallback) {
        updateCallback(percent);
    }
    // Tested after the progress call, so the caller sees 100 before it is told of completion.
    if (static_cast<size_t>(loadResNum) >= num) {
        if (finishCallback) {
            finishCallback();
        }
    }
}

} // namespace base
