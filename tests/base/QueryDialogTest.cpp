// The question dialog: its layouts, its touch rules and its answers.

#include "base/app/views/layer/other/QueryDialog.h"

#include "base/BaseResources.h"
#include "base/app/models/AppDF.h"
#include "engine/Button.h"
#include "engine/Director.h"
#include "engine/Label.h"
#include "engine/Scene.h"
#include "engine/Sprite.h"
#include "tests/support/ClientEnvironment.h"
#include "tests/support/StagedPackages.h"

#include <gtest/gtest.h>

namespace {

using base::QueryDialog;

// One call of the dialog's callback. The button is empty for a plain confirm or close and set for
// the download button, so a caller can tell a download press from a refusal although both carry
// false. The defaulted comparison lets whole lists of answers be checked at once, which also
// catches surplus calls.
struct Answer {
    bool ok;
    std::optional<int> button;
    bool operator==(const Answer&) const = default;
};

class QueryDialogTest : public ::testing::Test {
protected:
    void SetUp() override {
        testsupport::useStagedPackages();
        // Some image names expected in the layouts test start with this path, so the two must stay
        // the same.
        base::appdf().addbasepath = "base/res/";
        base::BaseResources().load();
        director.runWithScene(scene);
    }

    std::shared_ptr<QueryDialog> open(bool payMode = false, bool downloadMode = false,
                                      base::PackageCopy copy = base::PackageCopy::Launcher) {
        // The callback writes into the fixture, so answers from several dialogs in one test share
        // a list. A test that opens more than one has to clear it in between.
        auto dialog = QueryDialog::create(
            "Question?",
            [this](bool ok, std::optional<int> button) {
                answers.push_back({ok, button});
            },
            payMode, QueryDialog::QUERY_SURE, downloadMode, copy);
        // Order 10 puts the dialog above anything a test adds at 0, such as the button used to
        // detect touches that leak through.
        scene->addChild(dialog, 10);
        // The tap positions in these tests are for the full-size dialog. It starts at 0.7 scale,
        // so an earlier tap could miss its button.
        director.advance(0.6); // past the pop-in
        return dialog;
    }

    void tap(float x, float y) {
        director.tap(x, y);
        // The zero-length step gives a waiting click its frame without using up any of the 0.02 s
        // before a closed dialog is removed.
        director.step(0);
    }

    // Finds a button by its exact place in the dialog, or returns null. Hidden buttons are skipped
    // because download mode keeps the plain confirm in place but invisible. Exact comparison works
    // as the layouts use whole coordinates.
    std::shared_ptr<engine::Button> buttonAt(const QueryDialog& dialog, engine::Vec2 position) {
        for (const auto& child : dialog.getChildren()) {
            auto button = std::dynamic_pointer_cast<engine::Button>(child);
            if (button && button->getPosition() == position && button->isVisible()) {
                return button;
            }
        }
        return nullptr;
    }

    testsupport::ClientEnvironment env;
    engine::Director& director = engine::Director::getInstance();
    std::shared_ptr<engine::Scene> scene = engine::Scene::create();
    std::vector<Answer> answers;
};

TEST_F(QueryDialogTest, PopsInFromSevenTenthsAndEndsAtFullSize) {
    auto dialog = QueryDialog::create("Question?", nullptr);
    // The small scale is set on creation, before the dialog joins a scene, so it is not drawn at
    // full size first.
    EXPECT_FLOAT_EQ(dialog->getScale(), 0.7f);
    scene->addChild(dialog);
    bool overshot = false;
    // Forty frames are about 0.67 s, enough for the animation to end. The scale is sampled on each
    // frame because the final value alone would not show the overshoot.
    for (int i = 0; i < 40; ++i) {
        director.step(1.0 / 60);
        overshot = overshot || dialog->getScale() > 1.0f;
    }
    EXPECT_TRUE(overshot); // the elastic ease swings past full size before it settles
    EXPECT_FLOAT_EQ(dialog->getScaleX(), 1.0f);
    EXPECT_FLOAT_EQ(dialog->getScaleY(), 1.0f);
}

TEST_F(QueryDialogTest, ButtonsAnswerAndCloseTheDialog) {
    struct Case {
        const char* what;
        engine::Vec2 at;
        Answer answer;
    };
    // Closing by the button and touching outside give the same answer, so the callback cannot tell
    // them apart.
    const Case cases[] = {
        {"confirm", {667, 290}, {true, std::nullopt}},
        {"close", {972, 545}, {false, std::nullopt}},
        {"touch outside the background", {60, 60}, {false, std::nullopt}},
    };
    for (const auto& c : cases) {
        answers.clear();
        auto dialog = open();
        tap(c.at.x, c.at.y);
        // Comparing the whole list checks both the content and that the callback ran exactly once.
        EXPECT_EQ(answers, std::vector<Answer>{c.answer}) << c.what;
        // The flag is set at once while the dialog is still in the scene; it is what marks the
        // dialog as closed during the short wait for removal.
        EXPECT_TRUE(dialog->_dismiss) << c.what;
        // Removed 0.02 s later; a second press or touch meanwhile does nothing.
        tap(972, 545);
        tap(60, 60);
        EXPECT_EQ(answers.size(), 1u) << c.what;
        EXPECT_TRUE(dialog->getParent()) << c.what;
        // 0.05 s is comfortably past the 0.02 s delay.
        director.advance(0.05);
        EXPECT_FALSE(dialog->getParent()) << c.what;
    }
}

TEST_F(QueryDialogTest, WithOutsideTouchesOffOnlyTheButtonsCloseItAndTouchesStillStopThere) {
    bool below = false;
    auto under = engine::Button::create(base::BaseResources().si_surebtn11);
    // This button lies outside the dialog's background and below it in order, so it would fire if
    // the dialog let an ignored outside touch pass through.
    under->setPosition(60, 60);
    under->addClickEventListener([&](engine::Widget*) { below = true; });
    scene->addChild(under, 0);

    auto dialog = open();
    dialog->setCanTouchOutside(false);
    tap(60, 60);
    EXPECT_TRUE(answers.empty());
    EXPECT_FALSE(dialog->_dismiss);
    EXPECT_FALSE(below);

    // The close button still answers, so the switch affects outside touches and not the buttons.
    tap(972, 545);
    EXPECT_EQ(answers, (std::vector<Answer>{{false, std::nullopt}}));
}

TEST_F(QueryDialogTest, ATouchThatBeginsInsideAndEndsOutsideDoesNotClose) {
    auto dialog = open();
    // The touch goes down on the background and is lifted well outside it. Judging by the end
    // point alone would close the dialog when a player merely drags off it.
    director.touchDown(667, 400);
    director.touchMove(60, 60);
    director.touchUp(60, 60);
    director.step(0);
    EXPECT_TRUE(answers.empty());
    EXPECT_FALSE(dialog->_dismiss);
    // Nor does a press on a button that is released outside it.
    director.touchDown(667, 290);
    director.touchUp(667, 400);
    director.step(0);
    EXPECT_TRUE(answers.empty());
}

TEST_F(QueryDialogTest, TheDownloadButtonAnswersWithoutClosingAndCanBePressedAgain) {
    auto dialog = open(false, true);
    // Two presses in a row with no wait between them: the button neither closes the dialog nor
    // disables itself, so the caller gets one answer for each press.
    tap(507, 290);
    tap(507, 290);
    EXPECT_EQ(answers,
              (std::vector<Answer>{{false, QueryDialog::BT_DOWNLOAD}, {false, QueryDialog::BT_DOWNLOAD}}));
    EXPECT_FALSE(dialog->_dismiss);
    // The plain confirm is hidden: the place where it would be is just background.
    tap(667, 290);
    // The count stays at 2, so the hidden confirm does not react and a touch on the background is
    // not taken for one outside.
    EXPECT_EQ(answers.size(), 2u);
    // In download mode the two buttons stand 160 to either side of the middle: 667 - 160 = 507 for
    // the download and 667 + 160 = 827 for the confirm.
    tap(827, 290);
    EXPECT_EQ(answers.back(), (Answer{true, std::nullopt}));
    EXPECT_TRUE(dialog->_dismiss);
}

TEST_F(QueryDialogTest, LayoutsOfTheModesAndTheCopies) {
    const auto& res = base::BaseResources();
    struct Case {
        const char* what;
        bool pay, download;
        base::PackageCopy copy;
        std::string background;
        engine::Vec2 close, confirm;
        std::string confirmImage;
        engine::Vec2 message;
        float messageWidth;
    };
    const auto L = base::PackageCopy::Launcher;
    const auto C = base::PackageCopy::Client;
    // Pay mode moves the close button by 15 both ways, 972 to 987 and 545 to 560, and lowers the
    // confirm and the message by 10, 290 to 280 and 430 to 420. The client copy centres the
    // message at 667 instead of 677 and narrows it from 600 to 580. The copies also differ in some
    // image paths.
    const Case cases[] = {
        {"plain", false, false, L, res.si_tipsbg, {972, 545}, {667, 290}, res.si_surebtn11, {677, 430}, 600},
        {"plain, client",
         false,
         false,
         C,
         res.si_tipsbg,
         {972, 545},
         {667, 290},
         "base/res/" + res.si_surebtn11,
         {667, 430},
         580},
        {"download",
         false,
         true,
         L,
         res.si_tipsbg,
         {972, 545},
         {827, 290},
         "base/res/" + res.si_surebtn1,
         {677, 430},
         600},
        {"pay", true, false, L, res.si_topaytipsbg, {987, 560}, {667, 280}, res.si_gopay, {677, 420}, 600},
        {"pay, client",
         true,
         false,
         C,
         "client/res/popView/topaytipsbg.png",
         {987, 560},
         {667, 280},
         res.si_gopay,
         {667, 420},
         580},
    };
    for (const auto& c : cases) {
        auto dialog = open(c.pay, c.download, c.copy);
        auto bg = dialog->getChildByTag<engine::Sprite>(QueryDialog::DG_QUERY_EXIT);
        ASSERT_TRUE(bg) << c.what;
        EXPECT_EQ(bg->getImageName(), c.background) << c.what;
        // The name alone would match even if the file could not be loaded, so the presence of an
        // image is checked as well.
        EXPECT_TRUE(bg->hasImage()) << c.what;
        EXPECT_EQ(bg->getPosition(), (engine::Vec2{667, 375})) << c.what;
        auto close = buttonAt(*dialog, c.close);
        ASSERT_TRUE(close) << c.what;
        // Position finds the button and the tag proves its role, since the click handling works by
        // tag.
        EXPECT_EQ(close->getTag(), QueryDialog::BT_CANCEL) << c.what;
        auto confirm = buttonAt(*dialog, c.confirm);
        ASSERT_TRUE(confirm) << c.what;
        EXPECT_EQ(confirm->getTag(), QueryDialog::BT_CONFIRM) << c.what;
        EXPECT_EQ(confirm->getNormalImage().name, c.confirmImage) << c.what;
        // Something visible at the download position must exist in download mode and be absent in
        // the others.
        EXPECT_EQ(static_cast<bool>(buttonAt(*dialog, {507, 290})), c.download) << c.what;

        // The message has no tag to look for, so it is found by type. The loop keeps the last
        // label it meets, so a second label added to the dialog could be picked up instead.
        std::shared_ptr<engine::Label> message;
        for (const auto& child : dialog->getChildren()) {
            if (auto label = std::dynamic_pointer_cast<engine::Label>(child)) {
                message = label;
            }
        }
        ASSERT_TRUE(message) << c.what;
        EXPECT_EQ(message->getString(), "Question?");
        EXPECT_EQ(message->getPosition(), c.message) << c.what;
        EXPECT_EQ(message->getDimensions(), (engine::Size{c.messageWidth, 180})) << c.what;
        EXPECT_EQ(message->getFontName(), "Arial");
        EXPECT_EQ(message->getTextColor(), (engine::Color4B{192, 149, 115, 255}));
        // The dialog is taken out directly, without an answer, so that the next case does not open
        // on top of it.
        dialog->removeFromParent();
    }
    // One check after the loop covers the images of all five layouts.
    EXPECT_FALSE(env.logged("not found"));
}

TEST_F(QueryDialogTest, TheReliefAndRegisterButtonsCloseFirstAndLeaveTheRestToTheClientPackage) {
    std::vector<int> handled;
    // The handler belongs to the class and not to one dialog, so it outlasts the dialog that uses
    // it. It receives the dialog and the tag of the pressed button.
    QueryDialog::setClientButtonHandler([&](QueryDialog& dialog, int tag) {
        // By the time the handler runs the dialog already counts as dismissed, so the handler need
        // not close it.
        EXPECT_TRUE(dialog._dismiss);
        handled.push_back(tag);
    });
    auto dialog = open();
    dialog->onButtonClickedEvent(QueryDialog::BT_ZHUCE, nullptr);
    // The first press has dismissed the dialog, so this one is dropped and just one tag is
    // recorded.
    dialog->onButtonClickedEvent(QueryDialog::BT_GETFREE, nullptr);
    // The handler refers to a local list, so it must be cleared before the test returns; otherwise
    // a later dialog would call into a dead object.
    QueryDialog::setClientButtonHandler(nullptr);
    EXPECT_EQ(handled, std::vector<int>{QueryDialog::BT_ZHUCE});
    // These buttons go to the handler alone; the dialog's own callback is not told.
    EXPECT_TRUE(answers.empty());
}

} // namespace
