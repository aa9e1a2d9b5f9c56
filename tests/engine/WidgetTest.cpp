/*
 * Drives widgets with simulated touches and direct calls, then checks the callbacks, images, sizes
 * and scroll offsets that result. The fixture's touch helpers queue input and run one director
 * step, so its effects are visible on the next line. Callbacks installed by record append to one
 * shared list, which takeEvents returns and empties; a test that skips it carries old entries into
 * its next comparison. Touch order follows drawing order, so a widget added later, or with a
 * higher z order, is asked first. The last test clones a whole tree and checks that the copy is
 * independent.
 */
#include "WidgetTestSupport.h"
#include "engine/Button.h"
#include "engine/CheckBox.h"
#include "engine/EditBox.h"
#include "engine/ImageView.h"
#include "engine/Layout.h"
#include "engine/LoadingBar.h"
#include "engine/ScrollView.h"
#include "engine/Slider.h"
#include "engine/Text.h"
#include "engine/TextAtlas.h"
#include "engine/TextField.h"

#include <gmock/gmock.h>

namespace {

using namespace engine;
using testing::ElementsAre;
using testing::IsEmpty;
using widgettest::WidgetTest;
using Events = std::vector<std::string>;

// A 100 x 50 button centred at (200, 200): it covers x 150..250, y 175..225.
std::shared_ptr<Button> makeButton(const std::string& name, Vec2 at = {200, 200}) {
    // Created without images, the button takes no size from one, so the size set here is what
    // gives touches an area to hit. The default anchor is the middle, which makes the position the
    // centre.
    auto b = Button::create();
    b->setName(name);
    b->setContentSize({100, 50});
    b->setPosition(at);
    return b;
}

// Adds nothing to the fixture; the separate type gives the touch tests a suite name of their own.
class WidgetTouchTest : public WidgetTest {};

// A press inside the button owns the touch until release: leaving the bounds only turns the
// highlight off. Where the release lands decides the outcome, inside giving ended and then click,
// outside giving canceled and no click.
TEST_F(WidgetTouchTest, PressMoveReleaseReportPhasesAndHighlightFollowsThePoint) {
    auto button = makeButton("b");
    scene->addChild(button);
    record(*button, "b");

    down(200, 200);
    EXPECT_TRUE(button->isHighlighted());
    EXPECT_EQ(button->getTouchBeganPosition(), Vec2(200, 200));
    move(300, 200); // outside: still reported, highlight off
    EXPECT_FALSE(button->isHighlighted());
    EXPECT_EQ(button->getTouchMovePosition(), Vec2(300, 200));
    move(210, 205); // back inside
    EXPECT_TRUE(button->isHighlighted());
    up(220, 210);
    EXPECT_FALSE(button->isHighlighted());
    EXPECT_EQ(button->getTouchEndPosition(), Vec2(220, 210));
    // Both moves count, the outside one too. Taking the events here also empties the list, so the
    // second press is compared on its own.
    EXPECT_THAT(takeEvents(), ElementsAre("b:began", "b:moved", "b:moved", "b:ended", "b:click"));

    down(200, 200);
    // x 400 is past the button's right edge at 250. No move was queued, so began is followed
    // directly by canceled.
    up(400, 400); // released outside
    EXPECT_THAT(takeEvents(), ElementsAre("b:began", "b:canceled"));
    EXPECT_FALSE(button->isHighlighted());
}

// Two buttons share the centre (200, 200), and the upper one would normally swallow the tap. Each
// case changes the upper button or its panel so that the lower one must receive the complete
// press, release and click.
TEST_F(WidgetTouchTest, WidgetsThatMayNotTakeATouchLeaveItToTheOneBelow) {
    struct Case {
        const char* what;
        // Gets both nodes because some cases act on the button itself and others on the panel that
        // holds it.
        std::function<void(Button& top, Node& holder)> change;
    };
    const std::vector<Case> cases = {
        {"disabled",
         [](Button& b, Node&) {
             b.setEnabled(false);
         }},
        {"touch disabled",
         [](Button& b, Node&) {
             b.setTouchEnabled(false);
         }},
        {"hidden",
         [](Button& b, Node&) {
             b.setVisible(false);
         }},
        {"hidden ancestor",
         [](Button&, Node& holder) {
             holder.setVisible(false);
         }},
        {"point outside",
         [](Button& b, Node&) {
             // Moves the button to x 550..650, y 575..625, well away from the tap at (200, 200).
             b.setPosition(600, 600);
         }},
        {"clipping panel elsewhere",
         [](Button&, Node& holder) {
             // The loop creates the holder as a Layout, which is what makes this downcast valid.
             // With clipping on, the tap at x 200 lies outside the panel's 0..100, so the child
             // cannot be hit even though its own bounds contain the point.
             static_cast<Layout&>(holder).setClippingEnabled(true);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Starts each case with fresh widgets, since the changes are not undone.
        scene->removeAllChildren();
        auto below = makeButton("below");
        scene->addChild(below);
        // The top button lies in a panel that covers only x 0..100 (it matters when clipping is on).
        auto holder = Layout::create();
        // A Layout is anchored at its bottom left corner and has touch off by default. The panel
        // therefore takes no tap itself, and the child's position inside it equals its scene
        // position.
        holder->setContentSize({100, 100});
        scene->addChild(holder);
        auto top = makeButton("top");
        holder->addChild(top);
        record(*below, "below");
        record(*top, "top");
        c.change(*top, *holder);

        tap(200, 200);
        // The list must match exactly, so one event from the top button would fail the case.
        EXPECT_THAT(takeEvents(), ElementsAre("below:began", "below:ended", "below:click"));
    }
}

TEST_F(WidgetTouchTest, DisabledButtonShowsItsDisabledImageWhileATouchDisabledOneLooksNormal) {
    // The three images have the same size, so only the name tells which look is displayed.
    writeImage("n.png", 100, 40);
    writeImage("p.png", 100, 40);
    writeImage("d.png", 100, 40);
    auto button = Button::create("n.png", "p.png", "d.png");
    button->setPosition(200, 200);
    scene->addChild(button);
    // No size was set, so the button takes that of its normal image. It covers x 150..250, y
    // 180..220, which the press below relies on.
    EXPECT_EQ(button->getContentSize(), Size(100, 40));
    EXPECT_EQ(button->getDisplayedImage().name, "n.png");

    down(200, 200);
    EXPECT_EQ(button->getDisplayedImage().name, "p.png");
    // Ends the press first, so that the normal look checked next does not depend on a touch still
    // being held.
    up(200, 200);

    button->setTouchEnabled(false);
    EXPECT_EQ(button->getDisplayedImage().name, "n.png");
    button->setTouchEnabled(true);
    button->setEnabled(false);
    EXPECT_EQ(button->getDisplayedImage().name, "d.png");
    button->setEnabled(true);
    // Brightness only selects the look: the disabled image appears while the button stays enabled.
    // setEnabled(false) above changes both.
    button->setBright(false);
    EXPECT_EQ(button->getDisplayedImage().name, "d.png");
    EXPECT_TRUE(button->isEnabled());

    // Without pressed and disabled images the normal one shows in every look.
    auto plain = Button::create("n.png");
    // This button is never added to the scene; the displayed image depends on its state alone.
    plain->setEnabled(false);
    EXPECT_EQ(plain->getDisplayedImage().name, "n.png");
}

// The top button is added last, so it is offered the touch first. While it swallows, the lower
// button gets nothing, not even began.
TEST_F(WidgetTouchTest, SwallowingHidesTheTouchFromWidgetsBelow) {
    auto below = makeButton("below");
    auto top = makeButton("top");
    scene->addChild(below);
    scene->addChild(top);
    record(*below, "below");
    record(*top, "top");
    EXPECT_TRUE(top->isSwallowTouches());

    tap(200, 200);
    EXPECT_THAT(takeEvents(), ElementsAre("top:began", "top:ended", "top:click"));

    top->setSwallowTouches(false);
    tap(200, 200);
    // Without swallowing, both buttons own the touch and each phase goes from top to bottom. The
    // top button's click comes right after its ended, before the lower button hears of the
    // release.
    EXPECT_THAT(takeEvents(), ElementsAre("top:began", "below:began", "top:ended", "top:click", "below:ended",
                                          "below:click"));
}

TEST_F(WidgetTouchTest, PressZoomIsOffByDefault) {
    auto button = makeButton("b");
    scene->addChild(button);
    down(200, 200);
    EXPECT_FLOAT_EQ(button->getRendererScale(), 1.0f);
    EXPECT_FLOAT_EQ(button->getScale(), 1.0f);
    up(200, 200);

    // Once enabled, a press enlarges what is drawn by a tenth, from 1.0 to 1.1, and the release
    // restores it within the same step.
    button->setPressedActionEnabled(true);
    down(200, 200);
    EXPECT_FLOAT_EQ(button->getRendererScale(), 1.1f);
    EXPECT_FLOAT_EQ(button->getScale(), 1.0f); // the node's own scale is the client's
    up(200, 200);
    EXPECT_FLOAT_EQ(button->getRendererScale(), 1.0f);
}

TEST_F(WidgetTouchTest, RemovingAPressedWidgetCancelsItsTouch) {
    auto button = makeButton("b");
    scene->addChild(button);
    record(*button, "b");
    down(200, 200);
    // Removal itself reports canceled, so a listener that saw began also sees an end. The test's
    // own pointer keeps the button alive.
    button->removeFromParent();
    // No widget owns the touch any more, so this release adds neither ended nor click.
    up(200, 200);
    EXPECT_THAT(takeEvents(), ElementsAre("b:began", "b:canceled"));
}

TEST_F(WidgetTouchTest, AWidgetAddedAgainAfterCleanupTakesTouches) {
    auto button = makeButton("b");
    scene->addChild(button);
    record(*button, "b");
    // Passing true asks for cleanup as well. The listeners must survive it, because record is not
    // called again before the tap.
    button->removeFromParent(true);
    scene->addChild(button);
    tap(200, 200);
    EXPECT_THAT(takeEvents(), ElementsAre("b:began", "b:ended", "b:click"));
}

TEST_F(WidgetTouchTest, ACallbackMayRemoveTheWidgetItWasCalledFor) {
    auto button = makeButton("b");
    scene->addChild(button);
    int clicks = 0;
    button->addClickEventListener([&](Widget* sender) {
        ++clicks;
        // This drops the scene's reference while the widget's own callback is still running. With
        // the local pointer reset below, dispatch must keep the widget alive until the callback
        // returns.
        sender->removeFromParent();
    });
    button.reset(); // only the scene holds it now
    tap(200, 200);
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(scene->getChildrenCount(), 0u);
}

// ---- Scroll containers ---------------------------------------------------------------------------

class ScrollContainerTest : public WidgetTest {
protected:
    // A 300 x 200 vertical view at the origin with an inner container of 300 x 600 (showing the top),
    // holding a 100 x 50 button centred at (150, 500) of the inner container: on screen at (150, 100).
    void SetUp() override {
        // The base must run first: it creates the scene that the view is added to.
        WidgetTest::SetUp();
        view = ScrollView::create();
        view->setContentSize({300, 200});
        // The view's size is set before this because the inner container is held to at least that
        // size. The vertical offset then ranges from 200 - 600 = -400, showing the top, to 0,
        // showing the bottom.
        view->setInnerContainerSize({300, 600});
        scene->addChild(view);
        button = makeButton("b", {150, 500});
        // The view passes the child on to its inner container, so the button's position is in
        // inner coordinates and moves with the content.
        view->addChild(button);
        record(*button, "b");
    }
    std::shared_ptr<ScrollView> view;
    std::shared_ptr<Button> button;
};

// The button gets the touch first and the view watches the distance from the press. Past the
// threshold the view takes over: the button is canceled and hears nothing more of that drag.
TEST_F(ScrollContainerTest, ADragBeyondTenUnitsScrollsAndCancelsThePress) {
    EXPECT_EQ(view->getContentOffset(), Vec2(0, -400));
    down(150, 100);
    move(150, 108); // 8 units: still a press
    EXPECT_EQ(view->getContentOffset(), Vec2(0, -400));
    move(150, 130); // 30 units: a scroll
    EXPECT_TRUE(view->isScrolling());
    // The whole distance from the press counts, including the part below the threshold: -400 +
    // (130 - 100) = -370.
    EXPECT_EQ(view->getContentOffset(), Vec2(0, -370));
    move(150, 160);
    up(150, 160);
    EXPECT_EQ(view->getContentOffset(), Vec2(0, -340));
    EXPECT_FALSE(view->isScrolling());
    // The single moved belongs to the 8-unit step. The 30-unit step produced canceled instead, and
    // the later move and release went to the view alone.
    EXPECT_THAT(takeEvents(), ElementsAre("b:began", "b:moved", "b:canceled"));
    EXPECT_FALSE(button->isHighlighted());

    // A tap that stays within ten units still clicks (the button moved up by 60 with the content).
    down(150, 160);
    // The distance is about 7.1 units, the root of 25 + 25. The button is now centred at y 160, so
    // both this point and the release are inside it.
    move(155, 165);
    up(155, 165);
    EXPECT_THAT(takeEvents(), ElementsAre("b:began", "b:moved", "b:ended", "b:click"));
}

TEST_F(ScrollContainerTest, DragsAreClampedToTheInnerContainerAndOnlyMoveTheScrollingAxis) {
    down(150, 100);
    // The drag asks for 900 units up, but the offset stops at 0. The 100 units sideways are
    // dropped because the view only scrolls vertically.
    move(250, 1000); // far up and sideways
    up(250, 1000);
    EXPECT_EQ(view->getContentOffset(), Vec2(0, 0));
    down(150, 150);
    // Going down 2150 units from offset 0 stops at -400. The button has scrolled out of sight by
    // now, so the press at (150, 150) landed on the view itself.
    move(150, -2000);
    up(150, -2000);
    EXPECT_EQ(view->getContentOffset(), Vec2(0, -400));
}

TEST_F(ScrollContainerTest, ASidewaysDragDoesNotScrollAVerticalView) {
    down(150, 100);
    // Only the scrolling axis counts towards the threshold, and 2 units stay under it. The button
    // keeps the touch and reports the move although x 230 is past its right edge at 200.
    move(230, 102); // 80 sideways, 2 up
    up(230, 102);
    EXPECT_EQ(view->getContentOffset(), Vec2(0, -400));
    EXPECT_THAT(takeEvents(), ElementsAre("b:began", "b:moved", "b:canceled")); // released beside it
}

TEST_F(ScrollContainerTest, AWidgetScrolledOutOfTheViewTakesNoTouch) {
    // At offset 0 inner and scene coordinates coincide, so the scrolled button and the one added
    // next occupy the same spot. Only the view's bounds keep the former from taking the tap.
    view->jumpToBottom(); // the button is now at y 500 on screen, outside the 200-high view
    EXPECT_EQ(view->getContentOffset(), Vec2(0, 0));
    auto outside = makeButton("outside", {150, 500});
    scene->addChild(outside, -1); // below the view
    record(*outside, "outside");
    tap(150, 500);
    EXPECT_THAT(takeEvents(), ElementsAre("outside:began", "outside:ended", "outside:click"));
}

TEST_F(ScrollContainerTest, JumpsAndTimedScrollsSetTheOffsetByPercent) {
    // Percent runs from the top, 0 at offset -400, to the bottom, 100 at offset 0. Half of the 400
    // units gives -200.
    view->jumpToPercentVertical(50);
    EXPECT_EQ(view->getContentOffset(), Vec2(0, -200));
    view->jumpToTop();
    view->scrollToBottom(1.0);
    director().advance(0.5);
    // Halfway through the second the content has travelled about 200 of 400 units; the tolerance
    // is 2 % of the full distance.
    EXPECT_NEAR(view->getContentOffset().y, -200, 8);
    // Brings the total to 1.1 seconds, past the end of the scroll, so the final offset is exact.
    director().advance(0.6);
    EXPECT_EQ(view->getContentOffset(), Vec2(0, 0));

    // Resizing keeps the distance scrolled from the top.
    view->jumpToPercentVertical(25); // 100 from the top
    // The top is now at 200 - 1000 = -800, and keeping 100 units scrolled gives -700. Keeping the
    // old offset of -300 would have made the content jump.
    view->setInnerContainerSize({300, 1000});
    EXPECT_EQ(view->getContentOffset(), Vec2(0, -700));
    // Width and height are raised separately to the view's 300 and 200. Nothing is left to scroll,
    // so the offset can only be 0.
    view->setInnerContainerSize({100, 50}); // never smaller than the view
    EXPECT_EQ(view->getInnerContainerSize(), Size(300, 200));
    EXPECT_EQ(view->getContentOffset(), Vec2(0, 0));
}

TEST_F(ScrollContainerTest, ChildrenLiveInTheInnerContainer) {
    EXPECT_EQ(view->getChildByName("b"), button);
    EXPECT_EQ(view->getChildByName<Button>("b"), button);
    // The button was given no tag, so it still has the default of -1.
    EXPECT_EQ(view->getChildByTag(-1), button);
    EXPECT_EQ(button->getParent(), view->getInnerContainer());
    // Lookup and removal by name reach into the inner container, while getChildrenCount below
    // counts the view's direct children.
    view->removeChildByName("b");
    EXPECT_EQ(view->getInnerContainer()->getChildrenCount(), 0u);
    EXPECT_EQ(view->getChildrenCount(), 1u); // the inner container itself
}

// ---- Widget kinds --------------------------------------------------------------------------------

TEST_F(WidgetTest, CheckBoxTogglesOnReleaseInsideAndReportsTheNewState) {
    auto box = CheckBox::create();
    box->setContentSize({40, 40});
    box->setPosition(100, 100);
    scene->addChild(box);
    Events seen;
    box->addEventListener([&](CheckBox* b, CheckBox::EventType type) {
        seen.push_back(type == CheckBox::EventType::Selected ? "selected" : "unselected");
        // The state is already updated when the listener runs, so a handler may read it from the
        // box.
        EXPECT_EQ(b->isSelected(), type == CheckBox::EventType::Selected);
    });
    record(*box, "box");

    tap(100, 100);
    tap(100, 100);
    down(100, 100);
    up(300, 300);           // released outside: no change
    // Setting the state from code changes the box without calling the listener, which is why seen
    // holds only the two taps.
    box->setSelected(true); // silent
    EXPECT_THAT(seen, ElementsAre("selected", "unselected"));
    EXPECT_TRUE(box->isSelected());
    EXPECT_THAT(takeEvents(), ElementsAre("box:began", "box:ended", "box:click", "box:began", "box:ended",
                                          "box:click", "box:began", "box:canceled"));
}

TEST_F(WidgetTest, SliderReportsPercentChangesOfDragsOnly) {
    auto slider = Slider::create();
    slider->setContentSize({200, 20});
    slider->setPosition(200, 100); // bar from x 100 to 300
    scene->addChild(slider);
    std::vector<int> changes;
    slider->addEventListener([&](Slider* s, Slider::EventType) { changes.push_back(s->getPercent()); });

    slider->setPercent(40);
    // Values outside 0..100 are clamped. None of these calls reaches the listener, so code can
    // update the slider without feedback.
    slider->setPercent(140);
    EXPECT_EQ(slider->getPercent(), 100);
    slider->setPercent(-5);
    EXPECT_EQ(slider->getPercent(), 0);
    EXPECT_THAT(changes, IsEmpty());

    // The press itself sets the value: (150 - 100) / 200 = 25 %. The percent was 0 before, so this
    // is a change and is reported.
    down(150, 100);    // 25 %
    // 50.4 / 200 is 25.2 %, which is still 25 as a whole number, and an unchanged value is not
    // reported.
    move(150.4f, 100); // still 25 %: no report
    move(250, 130);    // 75 %, off the bar vertically: still dragging
    // 800 / 200 would be 400 %, clamped to 100. The release at the same point changes nothing and
    // adds no report.
    move(900, 100);    // past the end
    up(900, 100);
    EXPECT_THAT(changes, ElementsAre(25, 75, 100));
    EXPECT_FLOAT_EQ(slider->getBarWidth(), 200);
}

TEST_F(WidgetTest, LoadingBarClampsItsPercent) {
    auto bar = LoadingBar::create();
    for (const auto& [in, out] :
         std::vector<std::pair<float, float>>{{50, 50}, {-1, 0}, {250, 100}, {99.5f, 99.5f}}) {
        bar->setPercent(in);
        // The percent is a float and keeps its fraction, as 99.5 shows. The input is streamed so
        // that a failure names its row.
        EXPECT_FLOAT_EQ(bar->getPercent(), out) << in;
    }
    bar->setDirection(LoadingBar::Direction::Right);
    EXPECT_EQ(bar->getDirection(), LoadingBar::Direction::Right);
}

TEST_F(WidgetTest, EditBoxTypingCutsToTheMaxLengthInCharactersAndReportsInOrder) {
    auto box = EditBox::create({300, 40});
    scene->addChild(box);
    Events seen;
    box->setEventHandler([&](EditBox::EventType type, EditBox* b) {
        // Indexed by the event type's numeric value, so the order must match the enumeration.
        // Storing the text beside the name shows what the box held at that moment.
        static constexpr std::array<const char*, 4> kNames{"began", "changed", "ended", "return"};
        seen.push_back(std::string(kNames[static_cast<size_t>(type)]) + "=" + b->getText());
    });
    box->setText("old");
    box->setMaxLength(4);
    // The literal is split because a hex escape takes as many hex digits as follow, and c, d, e
    // and f are hex digits too.
    box->typeText("ab\xE2\x82\xB9"
                  "cdef"); // "ab₹cdef": the rupee sign is one character
    // The limit of 4 counts a, b, the rupee sign and c, which take 6 bytes in UTF-8. Cutting by
    // bytes would have dropped the c.
    EXPECT_EQ(box->getText(), "ab\xE2\x82\xB9"
                              "c");
    // Typing replaces the text instead of appending to it. The second argument adds the return
    // event after ended.
    box->typeText("12", true);
    EXPECT_THAT(seen, ElementsAre("began=old",
                                  "changed=ab\xE2\x82\xB9"
                                  "c",
                                  "ended=ab\xE2\x82\xB9"
                                  "c",
                                  "began=ab\xE2\x82\xB9"
                                  "c",
                                  "changed=12", "ended=12", "return=12"));

    // The input mode is a keyboard hint: nothing is filtered.
    box->setInputMode(EditBox::InputMode::Numeric);
    box->typeText("x1");
    EXPECT_EQ(box->getText(), "x1");

    // Switching to a password keeps the text and masks what is shown.
    box->setInputFlag(EditBox::InputFlag::Password);
    EXPECT_EQ(box->getText(), "x1");
    // One bullet stands for each character, and only the displayed text is masked.
    EXPECT_EQ(box->getDisplayedText(), "\u25CF\u25CF");
    box->setInputFlag(EditBox::InputFlag::Plain);
    EXPECT_EQ(box->getDisplayedText(), "x1");
    box->setText("");
    box->setPlaceHolder("Input Password");
    // The placeholder appears because the text is empty; getText does not return it.
    EXPECT_EQ(box->getDisplayedText(), "Input Password");

    seen.clear();
    box->setEnabled(false);
    // A disabled box ignores typing completely: no events, not even began, and no change to the
    // text.
    box->typeText("zz", true);
    EXPECT_THAT(seen, IsEmpty());
    EXPECT_EQ(box->getText(), "");
}

TEST_F(WidgetTest, ImageViewSizeFollowsItsImageUntilASizeIsSetOrNineSliceIsOn) {
    writeImage("a.png", 64, 32);
    writeImage("b.png", 10, 20);
    auto image = ImageView::create("a.png");
    EXPECT_EQ(image->getContentSize(), Size(64, 32));
    EXPECT_TRUE(image->getImage().found());
    image->loadTexture("b.png");
    EXPECT_EQ(image->getContentSize(), Size(10, 20));

    // A size set from outside outranks the image, so the 64 x 32 image loaded next leaves 300 x
    // 300 in place.
    image->setContentSize({300, 300});
    image->loadTexture("a.png");
    EXPECT_EQ(image->getContentSize(), Size(300, 300));

    auto nine = ImageView::create();
    nine->setScale9Enabled(true);
    nine->setContentSize({400, 60});
    nine->loadTexture("a.png");
    EXPECT_EQ(nine->getContentSize(), Size(400, 60));

    // Captures the log from here on, so the missing file's name can be looked up in it.
    servicetest::LogCapture logs;
    auto missing = ImageView::create();
    missing->setContentSize({50, 50});
    // A failed load keeps the size, marks the image as not found and logs the name.
    missing->loadTexture("nowhere.png");
    EXPECT_EQ(missing->getContentSize(), Size(50, 50));
    EXPECT_FALSE(missing->getImage().found());
    EXPECT_TRUE(logs.contains("nowhere.png"));
}

TEST_F(WidgetTest, FrameImagesComeFromTheSpriteFrameCache) {
    writeImage("sheet.png", 128, 128);
    auto texture = TextureCache::getInstance().addImage("sheet.png");
    // The frame is a 30 x 40 cut from a 128 x 128 sheet. The view must take the frame's size, not
    // the texture's.
    SpriteFrameCache::getInstance().addSpriteFrame(SpriteFrame::create("icon.png", texture, {0, 0, 30, 40}),
                                                   "icon.png");
    auto image = ImageView::create("icon.png", ImageSource::Frame);
    EXPECT_EQ(image->getContentSize(), Size(30, 40));
    EXPECT_EQ(image->getImage().frame->getFrameName(), "icon.png");
    // A leading # is accepted and dropped, so both spellings find the same frame.
    image->loadTexture("#icon.png", ImageSource::Frame);
    EXPECT_EQ(image->getImage().name, "icon.png");
}

TEST_F(WidgetTest, TextFontKindsAndSizes) {
    auto ttf = Text::create("Hello", "fonts/round.ttf", 24);
    auto system = Text::create("Hello", "Arial", 24);
    EXPECT_EQ(ttf->getFontType(), Text::FontType::TTF);
    EXPECT_EQ(system->getFontType(), Text::FontType::System);
    EXPECT_FLOAT_EQ(ttf->getFontSize(), 24);
    EXPECT_FLOAT_EQ(system->getFontSize(), 24);
    // Both fall back to the same font here, so they measure alike.
    EXPECT_EQ(ttf->getContentSize(), system->getContentSize());
    EXPECT_GT(ttf->getContentSize().width, 0);

    // A copy, so the next setString cannot change the width it is compared with.
    const Size one = ttf->getContentSize();
    ttf->setString("Hello Hello");
    EXPECT_GT(ttf->getContentSize().width, one.width);
    // With both dimensions given, the area fixes the size whatever the text measures.
    ttf->setTextAreaSize({300, 80});
    EXPECT_EQ(ttf->getContentSize(), Size(300, 80));
    ttf->setContentSize({120, 0}); // a width from outside wraps the text
    EXPECT_FLOAT_EQ(ttf->getContentSize().width, 120);
    EXPECT_GT(ttf->getLabel().getStringNumLines(), 1u);
}

TEST_F(WidgetTest, TextAtlasSizeIsCharactersTimesCell) {
    // Eleven cells of 20 x 20, one for each character from / to 9, which are consecutive in ASCII.
    writeImage("digits.png", 20 * 11, 20);
    auto atlas = TextAtlas::create("12/3", "digits.png", 20, 20, "/");
    EXPECT_EQ(atlas->getContentSize(), Size(80, 20));
    // A cell is the character's distance from the start character /, code 47: 1 is 49 - 47 = 2, 2
    // gives 3, / gives 0 and 3 gives 4. Four characters of 20 make the width 80.
    EXPECT_THAT(atlas->getLabelAtlas().getCells(), ElementsAre(2, 3, 0, 4));
    atlas->setString("7");
    EXPECT_EQ(atlas->getContentSize(), Size(20, 20));
}

// Layout and ScrollView differ from the rest in being anchored at the corner, so children placed
// in them count from the bottom left. The flags checked in the loop are the same for every row.
TEST_F(WidgetTest, DefaultsOfEachKind) {
    struct Case {
        const char* kind;
        std::shared_ptr<Widget> widget;
        Vec2 anchor;
        bool touch;
    };
    const std::vector<Case> cases = {
        {"Widget", Widget::create(), {0.5f, 0.5f}, false},
        {"Button", Button::create(), {0.5f, 0.5f}, true},
        {"ImageView", ImageView::create(), {0.5f, 0.5f}, false},
        {"Text", Text::create(), {0.5f, 0.5f}, false},
        {"TextAtlas", TextAtlas::create(), {0.5f, 0.5f}, false},
        {"TextField", TextField::create(), {0.5f, 0.5f}, false},
        {"EditBox", EditBox::create({100, 30}), {0.5f, 0.5f}, true},
        {"CheckBox", CheckBox::create(), {0.5f, 0.5f}, true},
        {"Slider", Slider::create(), {0.5f, 0.5f}, true},
        {"LoadingBar", LoadingBar::create(), {0.5f, 0.5f}, false},
        {"Layout", Layout::create(), {0, 0}, false},
        {"ScrollView", ScrollView::create(), {0, 0}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        EXPECT_EQ(c.widget->getAnchorPoint(), c.anchor);
        EXPECT_EQ(c.widget->isTouchEnabled(), c.touch);
        EXPECT_TRUE(c.widget->isCascadeOpacityEnabled());
        EXPECT_TRUE(c.widget->isCascadeColorEnabled());
        EXPECT_TRUE(c.widget->isSwallowTouches());
        EXPECT_TRUE(c.widget->isEnabled());
        EXPECT_FALSE(c.widget->isPressedActionEnabled());
    }
}

// ---- Clone ---------------------------------------------------------------------------------------

TEST_F(WidgetTest, CloneCopiesTheTreeWithItsStateButNotItsListeners) {
    writeImage("n.png", 80, 30);
    auto panel = Layout::create();
    panel->setName("panel");
    panel->setContentSize({400, 300});
    panel->setBackGroundColor({10, 20, 30});
    panel->setClippingEnabled(true);
    auto button = Button::create("n.png");
    button->setName("btn");
    button->setTag(7);
    button->setPosition(100, 100);
    button->setTitleText("OK");
    button->setSwallowTouches(false);
    button->setUserData(std::string("payload"));
    button->setCustomText("custom");
    panel->addChild(button, 3);
    auto label = Text::create("₹ 10.00", "Arial", 20);
    label->setName("label");
    button->addChild(label);
    auto field = TextField::create("Input", "Arial", 26);
    field->setName("field");
    field->setMaxLengthEnabled(true);
    field->setMaxLength(12);
    field->setPasswordEnabled(true);
    panel->addChild(field);
    record(*button, "original");

    // The result is cast back to Layout, which succeeds only if clone kept the concrete type.
    const auto copy = std::dynamic_pointer_cast<Layout>(panel->clone());
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->getName(), "panel");
    EXPECT_EQ(copy->getBackGroundColor(), Color3B(10, 20, 30));
    EXPECT_TRUE(copy->isClippingEnabled());
    const auto b = copy->getChildByName<Button>("btn");
    ASSERT_TRUE(b);
    EXPECT_NE(b, button);
    EXPECT_EQ(b->getTag(), 7);
    // The z order was given to addChild, not to the button, so clone has to carry it over when it
    // attaches the copied child.
    EXPECT_EQ(b->getLocalZOrder(), 3);
    EXPECT_EQ(b->getContentSize(), Size(80, 30));
    EXPECT_EQ(b->getNormalImage().name, "n.png");
    EXPECT_EQ(b->getTitleText(), "OK");
    EXPECT_FALSE(b->isSwallowTouches());
    EXPECT_EQ(*b->getUserDataAs<std::string>(), "payload");
    EXPECT_EQ(b->getCustomText(), "custom");
    const auto l = b->getChildByName<Text>("label");
    ASSERT_TRUE(l);
    EXPECT_EQ(l->getString(), "₹ 10.00");
    // Changing the original after the clone shows that the two do not share a label.
    label->setString("changed");
    EXPECT_EQ(l->getString(), "₹ 10.00"); // its own label
    const auto f = copy->getChildByName<TextField>("field");
    ASSERT_TRUE(f);
    EXPECT_EQ(f->getPlaceHolder(), "Input");
    EXPECT_EQ(f->getMaxLength(), 12);
    EXPECT_TRUE(f->isPasswordEnabled());

    // The copy takes touches, but the original's listener stays with the original.
    scene->addChild(copy);
    // The copied button is centred at (500 + 100, 100), inside the clipping panel's x 500..900.
    // The original panel was never added to the scene, so it cannot take the tap.
    copy->setPosition(500, 0);
    tap(600, 100);
    EXPECT_THAT(takeEvents(), IsEmpty());
    // With a listener of its own the same tap is reported, so the silence before came from the
    // missing listener and not from a missed touch.
    record(*b, "copy");
    tap(600, 100);
    EXPECT_THAT(takeEvents(), ElementsAre("copy:began", "copy:ended", "copy:click"));
}

} // namespace
