#pragma once

#include "engine/render/Renderer.h"

#include <memory>
#include <string>

struct SDL_Window;
struct SDL_Renderer;
struct SDL_Texture;
union SDL_Event;

namespace engine::window {

// The desktop window: shows the software renderer's picture of the running scene, with the design
// size stretched over the whole window (as the screen-fitting helpers expect: the visible size stays
// the design size), and turns the player's input into the director's input:
// - a mouse button pressed inside the window is a touch down at the design point under the pointer;
//   motion while it is held moves the touch, and its release ends it (a press that starts outside the
//   window's content is ignored, with its motion and release);
// - Escape is the device back key;
// - typed text, Backspace and Enter go to the edit box being edited;
// - closing the window ends the program as the back key's exit does (Director::end(0)).
// Main thread only; one window at a time.
class DesktopWindow {
public:
    struct Options {
        std::string title = "morvandel";
        // Window size in screen units; 0 fits the design size on the display.
        int width = 0;
        int height = 0;
    };

    // Opens the window, or gives null (with a log line) when no display can be opened.
    static std::unique_ptr<DesktopWindow> open(const Options& options);
    ~DesktopWindow();
    DesktopWindow(const DesktopWindow&) = delete;
    DesktopWindow& operator=(const DesktopWindow&) = delete;

    // Reads the events waiting for the window into the director's input queue.
    void pumpEvents();
    // Draws the running scene and shows it, unless the picture is the one already shown.
    void present();
    // What the loop does after each director step: pumpEvents, then present.
    void afterStep();

    // The content as last presented: present() first, so it is the picture of this moment.
    const render::Canvas& picture();
    uint32_t windowId() const;
    // The window's size in screen units (mouse coordinates) and its drawable size in pixels.
    int width() const { return width_; }
    int height() const { return height_; }
    int pixelWidth() const { return pixelWidth_; }
    int pixelHeight() const { return pixelHeight_; }
    // How many pictures were shown (frames whose drawing changed, or after an expose).
    uint64_t presentedFrames() const { return presented_; }

    // One SDL event, as pumpEvents handles it (tests push events through SDL's queue instead).
    void handle(const SDL_Event& event);

private:
    DesktopWindow() = default;
    void updateSizes();

    SDL_Window* window_ = nullptr;
    SDL_Renderer* sdlRenderer_ = nullptr;
    SDL_Texture* texture_ = nullptr;
    int textureWidth_ = 0;
    int textureHeight_ = 0;
    int width_ = 0;
    int height_ = 0;
    int pixelWidth_ = 0;
    int pixelHeight_ = 0;
    render::Renderer renderer_;
    bool touching_ = false;
    uint8_t touchButton_ = 0;
    uint64_t presented_ = 0;
};

} // namespace engine::window
