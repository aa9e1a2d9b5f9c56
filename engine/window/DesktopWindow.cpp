#include "engine/window/DesktopWindow.h"

#include "engine/Director.h"
#include "engine/Log.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <string>

namespace engine::window {
namespace {

// The window size that shows the design size whole on the display: the design size itself when it
// fits, else the largest size of its shape within nine tenths of the usable area.
void fittedSize(int& width, int& height) {
    const Size design = Director::getInstance().getDesignResolutionSize();
    width = static_cast<int>(design.width);
    height = static_cast<int>(design.height);
    SDL_Rect usable;
    if (SDL_GetDisplayUsableBounds(0, &usable) != 0 || usable.w <= 0 || usable.h <= 0) {
        return;
    }
    const double fit = std::min({1.0, usable.w * 0.9 / design.width, usable.h * 0.9 / design.height});
    width = std::max(1, static_cast<int>(std::lround(design.width * fit)));
    height = std::max(1, static_cast<int>(std::lround(design.height * fit)));
}

} // namespace

std::unique_ptr<DesktopWindow> DesktopWindow::open(const Options& options) {
    SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
    // The picture is drawn in software: the window's surface is copied to the display as it is.
    // Without this SDL would put a graphics driver behind the surface, which loads the GL
    // libraries and their worker threads for nothing.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    SDL_SetHint(SDL_HINT_RENDER_DRIVER, "software");
    if (SDL_WasInit(SDL_INIT_VIDEO) == 0 && SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        log(LogLevel::Error, std::string("no window: the display cannot be opened: ") + SDL_GetError());
        return nullptr;
    }
    int w = options.width, h = options.height;
    if (w <= 0 || h <= 0) {
        fittedSize(w, h);
    }
    std::unique_ptr<DesktopWindow> self(new DesktopWindow());
    self->window_ = SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, w, h,
                                     SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (!self->window_) {
        log(LogLevel::Error, std::string("no window: ") + SDL_GetError());
        return nullptr;
    }
    // The picture is drawn in software already: SDL only copies it to the window, which its own
    // software renderer does without loading a graphics driver.
    self->sdlRenderer_ = SDL_CreateRenderer(self->window_, -1, SDL_RENDERER_SOFTWARE);
    if (!self->sdlRenderer_) {
        log(LogLevel::Error, std::string("no window: nothing can draw into it: ") + SDL_GetError());
        return nullptr;
    }
    SDL_StartTextInput();
    self->updateSizes();
    return self;
}

DesktopWindow::~DesktopWindow() {
    if (texture_) {
        SDL_DestroyTexture(texture_);
    }
    if (sdlRenderer_) {
        SDL_DestroyRenderer(sdlRenderer_);
    }
    if (window_) {
        SDL_StopTextInput();
        SDL_DestroyWindow(window_);
    }
    // SDL's video stays up for the rest of the process: quitting it unloads the display libraries
    // it loaded, and a later window would load them again.
}

uint32_t DesktopWindow::windowId() const {
    return SDL_GetWindowID(window_);
}

void DesktopWindow::updateSizes() {
    SDL_GetWindowSize(window_, &width_, &height_);
    if (SDL_GetRendererOutputSize(sdlRenderer_, &pixelWidth_, &pixelHeight_) != 0) {
        pixelWidth_ = width_;
        pixelHeight_ = height_;
    }
    Director::getInstance().setFrameSize(Size{static_cast<float>(width_), static_cast<float>(height_)});
    renderer_.invalidate();
}

void DesktopWindow::pumpEvents() {
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
        handle(event);
    }
}

void DesktopWindow::handle(const SDL_Event& event) {
    Director& director = Director::getInstance();
    // Window units (y down) to design coordinates.
    auto design = [&](int x, int y) {
        return director.frameToDesign(Vec2{static_cast<float>(x), static_cast<float>(height_ - y)});
    };
    switch (event.type) {
    case SDL_QUIT:
        director.end(0);
        break;
    case SDL_WINDOWEVENT:
        if (event.window.windowID != windowId()) {
            break;
        }
        if (event.window.event == SDL_WINDOWEVENT_CLOSE) {
            director.end(0);
        } else if (event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED ||
                   event.window.event == SDL_WINDOWEVENT_RESIZED) {
            updateSizes();
        } else if (event.window.event == SDL_WINDOWEVENT_EXPOSED) {
            renderer_.invalidate();
        }
        break;
    case SDL_MOUSEBUTTONDOWN: {
        const auto& b = event.button;
        if (touching_ || b.windowID != windowId() || b.x < 0 || b.y < 0 || b.x >= width_ || b.y >= height_) {
            break; // one touch at a time; a press outside the content is not a touch
        }
        touching_ = true;
        touchButton_ = b.button;
        const Vec2 p = design(b.x, b.y);
        director.touchDown(p.x, p.y);
        break;
    }
    case SDL_MOUSEMOTION:
        if (touching_) {
            const Vec2 p = design(event.motion.x, event.motion.y);
            director.touchMove(p.x, p.y);
        }
        break;
    case SDL_MOUSEBUTTONUP:
        if (touching_ && event.button.button == touchButton_) {
            touching_ = false;
            const Vec2 p = design(event.button.x, event.button.y);
            director.touchUp(p.x, p.y);
        }
        break;
    case SDL_KEYDOWN:
        switch (event.key.keysym.sym) {
        case SDLK_ESCAPE:
        case SDLK_AC_BACK:
            if (!event.key.repeat) {
                director.pressBack();
            }
            break;
        case SDLK_BACKSPACE:
            director.pressEditKey(EditKey::Backspace);
            break;
        case SDLK_RETURN:
        case SDLK_RETURN2:
        case SDLK_KP_ENTER:
            if (!event.key.repeat) {
                director.pressEditKey(EditKey::Enter);
            }
            break;
        default:
            break;
        }
        break;
    case SDL_TEXTINPUT:
        director.typeText(event.text.text);
        break;
    default:
        break;
    }
}

void DesktopWindow::present() {
    if (!renderer_.renderFrame(pixelWidth_, pixelHeight_)) {
        return;
    }
    const render::Canvas& canvas = renderer_.canvas();
    if (!texture_ || textureWidth_ != canvas.width() || textureHeight_ != canvas.height()) {
        if (texture_) {
            SDL_DestroyTexture(texture_);
        }
        texture_ = SDL_CreateTexture(sdlRenderer_, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STREAMING, canvas.width(),
                                     canvas.height());
        textureWidth_ = canvas.width();
        textureHeight_ = canvas.height();
        if (!texture_) {
            log(LogLevel::Error, std::string("window picture cannot be made: ") + SDL_GetError());
            return;
        }
    }
    SDL_UpdateTexture(texture_, nullptr, canvas.pixels().data(), canvas.width() * 4);
    SDL_RenderClear(sdlRenderer_);
    SDL_RenderCopy(sdlRenderer_, texture_, nullptr, nullptr);
    SDL_RenderPresent(sdlRenderer_);
    ++presented_;
}

void DesktopWindow::afterStep() {
    pumpEvents();
    present();
}

const render::Canvas& DesktopWindow::picture() {
    present();
    return renderer_.canvas();
}

} // namespace engine::window

#if defined(__SANITIZE_ADDRESS__)
// The display libraries keep allocations for the life of the process (their connection state); in
// sanitizer builds these are not our leaks.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libdbus-1.so\nleak:libSDL2-2.0.so\nleak:libX11.so\nleak:libxcb.so\nleak:libXi.so\n"
           "leak:libXext.so\nleak:libXcursor.so\nleak:libXrandr.so\nleak:libGLX\nleak:libGL.so\n"
           "leak:libEGL\nleak:libgallium\nleak:libLLVM\nleak:swrast_dri\nleak:libdrm\n";
}
#endif
