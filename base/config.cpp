/*
 * Keeps one constant set of framework settings, built on first use, and hands its design size and
 * frame-rate switch to the director.
 */
#include "base/config.h"

#include "engine/Director.h"

namespace base {

const FrameworkConfig& config() {
    static const FrameworkConfig settings;
    return settings;
}

void applyFrameworkConfig() {
    auto& director = engine::Director::getInstance();
    const auto& c = config();
    director.setDesignResolutionSize({static_cast<float>(c.width), static_cast<float>(c.height)});
    director.setDisplayStats(c.CC_SHOW_FPS);
}

} // namespace base
