/*
 * Builds the handler pair behind `shot` and hands it to the script runner. The argument check
 * refuses an empty file name; the run handler answers pending while the director changes scenes,
 * then writes one PNG. It takes the window's picture when there is a window, and draws offscreen
 * otherwise.
 */
#include "engine/window/ShotCommand.h"

#include "engine/Clock.h"
#include "engine/Director.h"
#include "engine/render/Renderer.h"
#include "engine/window/DesktopWindow.h"

#include <filesystem>

namespace engine::window {

void addShotCommand(ScriptRunner& runner, std::function<DesktopWindow*()> window) {
    ScriptRunner::Handler shot;
    shot.run = [window](const ScriptRunner::Command& c, ScriptRunner::Progress& progress) {
        // A scene change in progress ends first (as a tap waits for it): the picture is of a screen,
        // not of the fade between two.
        const Director& director = Director::getInstance();
        if (director.isInTransition() || director.hasPendingScene()) {
            // Both sides are in microseconds of engine time, counted from the command's start, so
            // the limit covers the whole wait.
            if (Clock::instance().engineTimeUs() - progress.startUs >
                Clock::toMicros(ScriptRunner::kDefaultWaitSeconds)) {
                return ScriptRunner::Outcome::failed("the scene change did not end");
            }
            return ScriptRunner::Outcome::pending();
        }
        // An empty function and one that returns null both lead to the offscreen drawing below.
        if (DesktopWindow* w = window ? window() : nullptr) {
            std::error_code ec;
            const std::string full = std::filesystem::absolute(c.rest, ec).lexically_normal().string();
            // A path error ends the test first, so picture(), which presents a frame, is not
            // called then.
            if (ec || !render::writePng(w->picture(), full)) {
                return ScriptRunner::Outcome::failed("cannot write " + c.rest);
            }
            return ScriptRunner::Outcome::done();
        }
        const Size design = Director::getInstance().getDesignResolutionSize();
        if (!render::saveScreenshot(c.rest, static_cast<int>(design.width), static_cast<int>(design.height))) {
            return ScriptRunner::Outcome::failed("cannot write " + c.rest);
        }
        return ScriptRunner::Outcome::done();
    };
    shot.checkArgs = [](const ScriptRunner::Command& c) -> std::optional<std::string> {
        if (c.rest.empty()) {
            return "usage: shot FILE";
        }
        return std::nullopt;
    };
    runner.addCommand("shot", std::move(shot));
}

} // namespace engine::window
