// The desktop window: events pushed into its queue become the director's input, and it shows the
// renderer's picture. Runs on the display when there is one (the test command starts Xvfb), else on
// SDL's dummy video driver.

#include "RenderTestSupport.h"
#include "WidgetTestSupport.h"
#include "engine/Button.h"
#include "engine/EditBox.h"
#include "engine/EventDispatcher.h"
#include "engine/window/DesktopWindow.h"

#include <SDL.h>

#include <cstdlib>

namespace {

using namespace engine;

// Puts a real window in front of the widget fixture. Tests push SDL events, frame turns them into
// director input and runs one step, and the recorded widget events show where the input arrived.
class WindowTest : public widgettest::WidgetTest {
protected:
    void SetUp() override {
        if (!std::getenv("DISPLAY")) {
            // Must happen before the window is opened, since SDL picks its video driver when it
            // starts. The final 0 keeps a driver already chosen in the environment.
            setenv("SDL_VIDEODRIVER", "dummy", 0);
        }
        WidgetTest::SetUp();
        // Half the design size: every design point is two window units apart.
        window = window::DesktopWindow::open({"morvandel test", 667, 375});
        // The helpers below dereference the window, so a failed open has to end the test here.
        ASSERT_TRUE(window) << SDL_GetError();
        ASSERT_EQ(window->width(), 667);
        ASSERT_EQ(window->height(), 375);
        // Discards events that opening the window may have queued, so tests see only what they
        // push.
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    }
    void TearDown() override {
        // Closes the window while the director still exists, the reverse of the order in SetUp.
        window.reset();
        WidgetTest::TearDown();
    }

    void pushMouse(Uint32 type, int x, int y, Uint8 button = SDL_BUTTON_LEFT) {
        SDL_Event e{};
        e.type = type;
        // SDL_Event is a union, so only the member that belongs to the type may be filled.
        // SDL_PushEvent copies it, and the local can go out of scope.
        if (type == SDL_MOUSEMOTION) {
            e.motion.windowID = window->windowId();
            e.motion.x = x;
            e.motion.y = y;
        } else {
            e.button.windowID = window->windowId();
            e.button.button = button;
            e.button.x = x;
            e.button.y = y;
        }
        SDL_PushEvent(&e);
    }
    void pushKey(SDL_Keycode key) {
        SDL_Event e{};
        e.type = SDL_KEYDOWN;
        e.key.windowID = window->windowId();
        e.key.keysym.sym = key;
        SDL_PushEvent(&e);
    }
    // The window reads its events, then one frame runs.
    void frame() {
        // Pumping comes first so that the input is queued before the step that delivers it. The
        // other way round it would wait for the next frame.
        window->pumpEvents();
        director().step(Director::kFrameSeconds);
    }

    std::shared_ptr<Button> buttonAt(const std::string& name, float x, float y) {
        auto b = Button::create();
        b->setContentSize({200, 100});
        b->setPosition(x, y);
        // The listener writes to the fixture's shared list under this name. The scene keeps the
        // button alive, so callers may ignore the result.
        record(*b, name);
        scene->addChild(b);
        return b;
    }

    std::unique_ptr<window::DesktopWindow> window;
};

// Window units (origin top left, half the design size) to touches at design points.
TEST_F(WindowTest, MouseButtonsBecomeTouchesOnTheButtonUnderThePointer) {
    // Window x is half of design x, and window y is (750 - design y) / 2 because the axes point
    // opposite ways. The top edge at 650 becomes 50 and the bottom edge at 550 becomes 100.
    buttonAt("a", 300, 600); // design 200..400 x 550..650: window 100..200 x 50..100
    buttonAt("b", 900, 200); // design 800..1000 x 150..250: window 400..500 x 250..300
    struct Case {
        const char* what;
        std::function<void()> push;
        std::vector<std::string> events;
    };
    const std::vector<Case> cases = {
        {"a click on a",
         [&] {
             pushMouse(SDL_MOUSEBUTTONDOWN, 150, 75);
             pushMouse(SDL_MOUSEBUTTONUP, 150, 75);
         },
         {"a:began", "a:ended", "a:click"}},
        {"a click on b with another button",
         [&] {
             // (450, 280) is design (900, 190), inside b. The right button acts as a touch just
             // like the left.
             pushMouse(SDL_MOUSEBUTTONDOWN, 450, 280, SDL_BUTTON_RIGHT);
             pushMouse(SDL_MOUSEBUTTONUP, 450, 280, SDL_BUTTON_RIGHT);
         },
         {"b:began", "b:ended", "b:click"}},
        {"a press on a dragged away and released on b",
         [&] {
             pushMouse(SDL_MOUSEBUTTONDOWN, 150, 75);
             // Design (600, 350), over neither button. The touch stays with a, so b hears nothing
             // even when the release lands on it.
             pushMouse(SDL_MOUSEMOTION, 300, 200);
             pushMouse(SDL_MOUSEMOTION, 450, 280);
             pushMouse(SDL_MOUSEBUTTONUP, 450, 280);
         },
         {"a:began", "a:moved", "a:moved", "a:canceled"}},
        {"a press that starts outside the window",
         [&] {
             // A press at a negative x starts no touch, and without one the later motion and
             // release over a are ignored.
             pushMouse(SDL_MOUSEBUTTONDOWN, -3, 75);
             pushMouse(SDL_MOUSEMOTION, 150, 75);
             pushMouse(SDL_MOUSEBUTTONUP, 150, 75);
         },
         {}},
        {"a second button while one is held",
         [&] {
             pushMouse(SDL_MOUSEBUTTONDOWN, 150, 75);
             // While one button is held, the other's press and release are ignored. The touch ends
             // with the left release at design (320, 590), still inside a.
             pushMouse(SDL_MOUSEBUTTONDOWN, 450, 280, SDL_BUTTON_RIGHT);
             pushMouse(SDL_MOUSEBUTTONUP, 450, 280, SDL_BUTTON_RIGHT);
             pushMouse(SDL_MOUSEBUTTONUP, 160, 80);
         },
         {"a:began", "a:ended", "a:click"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.push();
        frame();
        // Taking the events empties the list for the next case. Each case also releases what it
        // pressed, so no touch carries over.
        EXPECT_EQ(takeEvents(), c.events);
    }
}

TEST_F(WindowTest, KeysAndClosingReachTheirTargets) {
    int backs = 0;
    auto keys = EventListenerKeyboard::create();
    // pushKey sends only a key down, yet the released handler runs: one Escape press is delivered
    // as a complete Back key.
    keys->onKeyReleased = [&](KeyCode k) { backs += k == KeyCode::Back ? 1 : 0; };
    director().getEventDispatcher().addEventListenerWithSceneGraphPriority(keys, scene.get());
    auto box = EditBox::create({400, 80});
    box->setPosition(667, 375);
    scene->addChild(box);

    pushKey(SDLK_ESCAPE);
    frame();
    EXPECT_EQ(backs, 1);

    // Design (666, 376), within a unit of the box's centre. The click starts editing, which the
    // text event below depends on.
    pushMouse(SDL_MOUSEBUTTONDOWN, 333, 187);
    pushMouse(SDL_MOUSEBUTTONUP, 333, 187);
    frame();
    ASSERT_TRUE(box->isEditing());
    SDL_Event text{};
    text.type = SDL_TEXTINPUT;
    text.text.windowID = window->windowId();
    // Ends in é, one character of two bytes. Backspace must remove both, leaving ok and not half a
    // character.
    SDL_strlcpy(text.text.text, "ok\xC3\xA9", sizeof(text.text.text));
    SDL_PushEvent(&text);
    pushKey(SDLK_BACKSPACE);
    // Return finishes the edit and keeps the text. The three events are handled in queue order
    // within one frame.
    pushKey(SDLK_RETURN);
    frame();
    EXPECT_EQ(box->getText(), "ok");
    EXPECT_FALSE(box->isEditing());
    EXPECT_EQ(backs, 1) << "editing keys are not keyboard events";

    SDL_Event close{};
    close.type = SDL_WINDOWEVENT;
    close.window.windowID = window->windowId();
    close.window.event = SDL_WINDOWEVENT_CLOSE;
    SDL_PushEvent(&close);
    // Closing the window only requests the end, with exit code 0; the frame itself still
    // completes.
    frame();
    EXPECT_TRUE(director().isEndRequested());
    EXPECT_EQ(director().getExitCode(), 0);
}

// The window shows the renderer's picture at its own size, and leaves an unchanged picture alone.
TEST_F(WindowTest, ShowsTheSceneAndOnlyChangesRedraw) {
    auto red = LayerColor::create({255, 0, 0, 255}, 667, 375); // the bottom left quarter
    scene->addChild(red);
    // Canvas rows count from the top, so height - 10 lies near the bottom, where the red layer is.
    // The opposite corner stays black.
    const render::Canvas& shown = window->picture();
    ASSERT_EQ(shown.width(), window->pixelWidth());
    EXPECT_EQ(rendertest::pixelAt(shown, 10, shown.height() - 10), (Color4B{255, 0, 0, 255}));
    EXPECT_EQ(rendertest::pixelAt(shown, shown.width() - 10, 10), (Color4B{0, 0, 0, 255}));

    const uint64_t presented = window->presentedFrames();
    // Nothing in the scene has changed, so neither call counts as a presented frame.
    window->present();
    window->present();
    EXPECT_EQ(window->presentedFrames(), presented);
    // Fading the layer changes the pixels, and the next present adds exactly one frame.
    red->setOpacity(100);
    window->present();
    EXPECT_EQ(window->presentedFrames(), presented + 1);
}

} // namespace
