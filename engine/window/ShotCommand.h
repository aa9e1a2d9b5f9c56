#pragma once

#include "engine/ScriptRunner.h"

#include <functional>

namespace engine::window {

class DesktopWindow;

// Adds `shot FILE` to an input script: a PNG of the window's content at that moment (a relative FILE
// is taken from the working folder). While a scene change runs, the shot waits for it to end (up to
// 15 s), as a tap does. `window` gives the window when there is one; without one the
// running scene is drawn at the design size, as a window of that size would show it.
void addShotCommand(ScriptRunner& runner, std::function<DesktopWindow*()> window);

} // namespace engine::window
