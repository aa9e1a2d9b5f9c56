#pragma once

// The toasts every screen uses. The launcher package's toast module defines them for the whole run
// (MyApp loads it at start); the client package's copy is the same module under its own name.

#include "engine/Math.h"

#include <optional>
#include <string>

namespace engine {
class Node;
}

namespace base {

// A stacked toast on the running scene: white, 3 s, whatever parent, seconds and colour the caller
// passes. The newest toast sits at the lower end of the list "listView" that hangs from the top of the
// screen to its middle; each toast flips into view, stays 3 s, fades in 0.25 s and then the oldest
// toast leaves the list (the list goes with its last toast). An absent or empty text shows nothing.
void showToast(engine::Node* parent, const std::optional<std::string>& text, double seconds = 3,
               std::optional<engine::Color3B> colour = std::nullopt);

// One fixed toast per parent (its child "toast_bg"), shown for the given seconds in the colour
// (white when none); a second call on the same parent reuses it and restarts the timer. Nothing for
// an absent parent or text, an empty text or seconds below 1.
void showToastNoFade(engine::Node* parent, const std::optional<std::string>& text, double seconds,
                     std::optional<engine::Color3B> colour = std::nullopt);

// The native layer's toast hook: the text for 2 s as the running scene's fixed toast.
void g_NativeToast(const std::string& text);
// Registers g_NativeToast with the native layer's named callbacks (the launcher scene's module does).
void installNativeToast();

// The body of the toast module: the touch filter shows its message through showToast.
void loadToastModule();

} // namespace base
