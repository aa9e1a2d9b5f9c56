#pragma once

namespace base {

// The framework settings the engine's application layer applies at start.
struct FrameworkConfig {
    int DEBUG = 2;
    bool CC_USE_FRAMEWORK = true;
    bool CC_SHOW_FPS = false;
    bool CC_DISABLE_GLOBAL = false;
    int width = 1334;
    int height = 750;
    const char* autoscale = "EXACT_FIT";
};

const FrameworkConfig& config();

// Applies the settings: the design size, stretched to the window, and the frame-rate display.
void applyFrameworkConfig();

} // namespace base
