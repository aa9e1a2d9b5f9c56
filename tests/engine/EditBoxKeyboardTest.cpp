// Editing an edit box (or a text field with touch on) from the keyboard: a tap gives it the focus,
// typed text and the editing keys go to it through the director's input queue, enter or a touch
// elsewhere ends it.

#include "WidgetTestSupport.h"
#include "engine/EditBox.h"
#include "engine/TextField.h"

namespace {

using namespace engine;

// Puts one edit box into the widget scene and turns each of its events into a "name:text" string,
// so a test can compare the order of the events as well as the text the box held when each one
// fired.
class EditBoxKeyboardTest : public widgettest::WidgetTest {
protected:
    void SetUp() override {
        WidgetTest::SetUp();
        box = EditBox::create({200, 40});
        box->setPosition(150, 100); // spans 50..250 x 80..120
        // The limit counts characters: the typing test fills the box with a, b, é, z, 1 and 2,
        // which is six characters but seven bytes.
        box->setMaxLength(6);
        box->setEventHandler([this](EditBox::EventType type, EditBox* b) {
            // Indexed by the numeric value of the event type, so these names must stay in the
            // order of the enumerators.
            static constexpr const char* kNames[] = {"began", "changed", "ended", "return"};
            log.push_back(std::string(kNames[static_cast<int>(type)]) + ":" + b->getText());
        });
        scene->addChild(box);
    }
    // Goes through step() so that the queued text has reached the box when the call returns; the
    // tests check the result right after it.
    void type(const std::string& text) {
        step([&] { director().typeText(text); });
    }
    void key(EditKey k) {
        step([&] { director().pressEditKey(k); });
    }
    std::vector<std::string> takeLog() {
        // Hands out the events since the last call. The clear() is needed because a moved-from
        // vector is valid but may hold anything.
        auto out = std::move(log);
        log.clear();
        return out;
    }

    std::shared_ptr<EditBox> box;
    std::vector<std::string> log;
};

TEST_F(EditBoxKeyboardTest, TypingGoesToTheTappedBoxUntilEnter) {
    // Text typed without a focus is dropped, not kept for the next box: the began event after the
    // tap still carries an empty text.
    type("lost");
    EXPECT_TRUE(takeLog().empty()) << "no box has the focus yet";
    tap(100, 100);
    EXPECT_TRUE(box->isEditing());
    EXPECT_EQ(takeLog(), (std::vector<std::string>{"began:"}));

    struct Step {
        std::function<void()> act;
        // One entry per event: two key presses in one step expect two entries, and an empty list
        // says that nothing fired.
        std::vector<std::string> log;
    };
    // The steps build on each other. Each starts from the text the one before it left, so moving
    // or removing one changes what the later ones must expect.
    const std::vector<Step> steps = {
        {[&] { type("ab"); }, {"changed:ab"}},
        {[&] { type("\xC3\xA9z"); }, {"changed:ab\xC3\xA9z"}},        // characters, not bytes
        {[&] { type("1234"); }, {"changed:ab\xC3\xA9z12"}},          // cut at six characters
        {[&] { type("5"); }, {}},                                     // full: nothing changes
        {[&] { key(EditKey::Backspace); }, {"changed:ab\xC3\xA9z1"}},
        {[&] { key(EditKey::Backspace); key(EditKey::Backspace); }, {"changed:ab\xC3\xA9z", "changed:ab\xC3\xA9"}},
        {[&] { key(EditKey::Backspace); }, {"changed:ab"}},          // a whole two-byte character
        {[&] { key(EditKey::Enter); }, {"ended:ab", "return:ab"}},
        {[&] { type("x"); key(EditKey::Backspace); }, {}},           // no longer editing
    };
    for (size_t i = 0; i < steps.size(); ++i) {
        SCOPED_TRACE(i);
        steps[i].act();
        EXPECT_EQ(takeLog(), steps[i].log);
    }
    EXPECT_FALSE(box->isEditing());
    EXPECT_EQ(director().getEventDispatcher().getTextFocus(), nullptr);
}

TEST_F(EditBoxKeyboardTest, ATouchElsewhereOrLeavingTheSceneEndsEditing) {
    auto other = EditBox::create({200, 40});
    other->setPosition(150, 300);
    scene->addChild(other);

    tap(100, 100);
    tap(600, 600); // outside every box
    // Losing the focus to a touch gives ended without return; the enter step in the test above
    // gives both.
    EXPECT_EQ(takeLog(), (std::vector<std::string>{"began:", "ended:"}));
    EXPECT_FALSE(box->isEditing());

    tap(100, 100);
    tap(100, 300); // the other box takes the focus
    // The second box has no handler that writes to the log, so its own began does not show up
    // here.
    EXPECT_EQ(takeLog(), (std::vector<std::string>{"began:", "ended:"}));
    EXPECT_TRUE(other->isEditing());
    type("q");
    EXPECT_EQ(other->getText(), "q");
    EXPECT_EQ(box->getText(), "");

    // Leaving the tree ends editing without a touch or a key, and the dispatcher must let go of
    // the box as well.
    other->removeFromParent();
    EXPECT_FALSE(other->isEditing());
    EXPECT_EQ(director().getEventDispatcher().getTextFocus(), nullptr);

    tap(100, 100);
    // Disabling ends editing at once: the ended event is expected before anything more is typed.
    box->setEnabled(false);
    EXPECT_EQ(takeLog(), (std::vector<std::string>{"began:", "ended:"}));
    type("z");
    EXPECT_EQ(box->getText(), "");
}

// A text field as a layout loads it takes no typing; with touch on it edits as a box does, and one
// of the two edits at a time.
TEST_F(EditBoxKeyboardTest, ATextFieldWithTouchOnEditsFromTheKeyboard) {
    auto field = TextField::create("name", "Arial", 20);
    field->setContentSize({200, 40});
    field->setPosition(150, 300); // spans 50..250 x 280..320
    field->setMaxLength(4);
    // The limit of a text field has its own switch, while setMaxLength() alone is enough for the
    // edit box.
    field->setMaxLengthEnabled(true);
    scene->addChild(field);
    auto& dispatcher = director().getEventDispatcher();

    tap(100, 300);
    EXPECT_FALSE(field->isEditing()) << "touch is off as loaded";
    field->setTouchEnabled(true);

    struct Step {
        const char* what;
        std::function<void()> act;
        std::string text;
        bool editing;
    };
    // Each row starts from the state the row before it left. Backspace removes whole characters:
    // three of them take "aébc" down to "a", although é is two bytes.
    const std::vector<Step> steps = {
        {"typed before the tap", [&] { type("x"); }, "", false},
        {"the tap", [&] { tap(100, 300); }, "", true},
        {"typed", [&] { type("a\xC3\xA9"); }, "a\xC3\xA9", true},
        {"cut at the max length", [&] { type("bcd"); }, "a\xC3\xA9" "bc", true},
        {"backspace", [&] { key(EditKey::Backspace); key(EditKey::Backspace); key(EditKey::Backspace); },
         "a", true},
        {"enter", [&] { key(EditKey::Enter); }, "a", false},
        {"typed after enter", [&] { type("q"); }, "a", false},
        {"a touch elsewhere", [&] { tap(100, 300); tap(600, 600); type("q"); }, "a", false},
        {"the box takes the focus", [&] { tap(100, 300); tap(100, 100); type("q"); }, "a", false},
        {"and gives it back", [&] { tap(100, 300); type("z"); }, "az", true},
        {"disabled", [&] { field->setEnabled(false); type("y"); }, "az", false},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        s.act();
        EXPECT_EQ(field->getString(), s.text);
        EXPECT_EQ(field->isEditing(), s.editing);
        // The field's own flag and the dispatcher's focus must agree after each step, so one
        // expected value serves both.
        EXPECT_EQ(dispatcher.getTextFocus() == field.get(), s.editing);
    }
    EXPECT_EQ(box->getText(), "q") << "the box took what was typed while it had the focus";
    // The log was not emptied during the steps, so this is all the box reported: one tap, one
    // letter, and the end when the field took the focus back.
    EXPECT_EQ(takeLog(), (std::vector<std::string>{"began:", "changed:q", "ended:q"}));

    // The last step left the field disabled, and a tap gives it the focus again only once it is
    // enabled.
    field->setEnabled(true);
    tap(100, 300);
    field->removeFromParent();
    EXPECT_FALSE(field->isEditing());
    EXPECT_EQ(dispatcher.getTextFocus(), nullptr);
}

} // namespace
