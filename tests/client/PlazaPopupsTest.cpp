// The hall's small popups on their own: the rules popup and the settings popup.

#include "PlazaScreenSupport.h"

#include "base/app/models/AppDF.h"
#include "base/app/models/Version.h"
#include "client/plaza/views/ScreenModules.h"
#include "client/plaza/views/layer/plaza/BindingLayer.h"
#include "client/plaza/views/layer/plaza/ChangeHeadLayerEx.h"
#include "client/plaza/views/layer/plaza/CheckinLayer.h"
#include "client/plaza/views/layer/plaza/FirstgameLayer.h"
#include "client/plaza/views/layer/plaza/RuleLayerEx.h"
#include "client/plaza/views/layer/plaza/ModifyNickNameLayer.h"
#include "client/plaza/views/layer/plaza/SettingLayer.h"
#include "client/plaza/views/layer/plaza/UserInfoLayerEx.h"
#include "engine/EditBox.h"
#include "engine/Sprite.h"
#include "engine/SpriteFrameCache.h"
#include "engine/Button.h"

#include <set>

namespace {

using plazatest::PlazaScreenTest;

using PopupTest = PlazaScreenTest;

// The press lands on two popups lying over each other, and the one opened later must take it. This
// shows that the close handler acts on its own popup and leaves an equal one beneath it in place.
TEST_F(PopupTest, TheRulesPopupPopsInAndItsCloseButtonRemovesOnlyItsOwnPopup) {
    auto first = open(client::RuleLayer::create());
    auto second = open(client::RuleLayer::create());
    ASSERT_TRUE(first && second);
    // open() has stepped the director by zero time only, so this reads the starting scale of the
    // pop-in. Half a second later the scale must have reached g_scaleY, not a fixed 1.
    EXPECT_FLOAT_EQ(second->node_item->getScale(), 0.7f);
    director.advance(0.5);
    EXPECT_FLOAT_EQ(second->node_item->getScale(), static_cast<float>(base::appdf().g_scaleY));

    // The shared pointer keeps the button alive after its popup has left the scene, so its scale
    // can still be read at the end, when the release has put it back to 1.
    auto close = second->node_item->getChildByName("btn_close");
    EXPECT_FLOAT_EQ(pressedScale(close), 0.96f);
    EXPECT_FALSE(second->getParent());
    EXPECT_TRUE(first->getParent()) << "each popup closes alone";
    EXPECT_EQ(clicks(), 1);
    EXPECT_FLOAT_EQ(close->getScale(), 1);
}

// The popups opened here share the audio engine and the stored user defaults, so a switch tapped
// in one popup shows in the sound and in the next popup.
class SettingTest : public PlazaScreenTest {
protected:
    std::shared_ptr<client::SettingLayer> popup(bool showLogout = true) {
        return open(client::SettingLayer::create(owner, showLogout));
    }
    std::string switchImage(const std::shared_ptr<client::SettingLayer>& layer, const char* name) {
        auto button = layer->node_item->getChildByName<engine::Button>(name);
        return button ? button->getNormalImage().name : "<none>";
    }
    std::shared_ptr<engine::Node> owner = engine::Node::create();
    engine::AudioEngine& audio = engine::AudioEngine::getInstance();
};

TEST_F(SettingTest, TheVersionLineJoinsTheStoredVersionsWithTheGamesWhenAKindIsGiven) {
    struct Case {
        bool stored;
        std::optional<int> kind;
        bool test;
        const char* expected;
    };
    // With base version 5 and client version 12 the line reads 1.5.12.1. A game kind puts that
    // game's version before the last number: 3 for kind 201, and 0 for kind 211, which has none
    // stored. The test flag only adds "-test" at the end.
    const Case cases[] = {
        {true, std::nullopt, false, "Versions:1.5.12.1"},
        {true, 201, false, "Versions:1.5.12.3.1"},
        {true, 211, false, "Versions:1.5.12.0.1"},
        {true, std::nullopt, true, "Versions:1.5.12.1-test"},
        {false, 201, false, "Versions:1.0.0.0.1"}, // no version store
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expected);
        // Stays null in the case without a store, so setVersions is also tried with a null
        // pointer; all the stored parts then read 0.
        std::shared_ptr<base::Version> versions;
        if (c.stored) {
            versions = std::make_shared<base::Version>();
            versions->setBaseVersion(5);
            versions->setClientVersion(12);
            versions->setGameVersion(3, 201);
        }
        // The flag sits in the shared app settings, so each case sets it before its popup is
        // built, and it goes back to false after the loop to keep "-test" out of later tests.
        base::appdf().isTest = c.test;
        auto layer = popup();
        layer->setVersions(versions, c.kind);
        EXPECT_EQ(text(layer->node_item->getChildByName("text_versions")), c.expected);
        layer->removeFromParent();
    }
    base::appdf().isTest = false;
}

TEST_F(SettingTest, TheSwitchesAreStoredAndAppliedAtOnceWithoutAClick) {
    auto layer = popup();
    EXPECT_TRUE(layer->bmusic && layer->bsound) << "a fresh install has both on";
    EXPECT_EQ(switchImage(layer, "checkBox_1"), client::SettingLayer::kOnImage);
    EXPECT_EQ(switchImage(layer, "checkBox_2"), client::SettingLayer::kOnImage);
    auto& store = engine::UserDefault::getInstance();

    tap(layer->node_item->getChildByName("checkBox_1"));
    // The default passed is the opposite of the expected value, so false can only come from a
    // value that the tap stored.
    EXPECT_FALSE(store.getBool("vocieable", true));
    EXPECT_EQ(audio.getMusicVolume(), 0);
    EXPECT_EQ(switchImage(layer, "checkBox_1"), client::SettingLayer::kOffImage);

    tap(layer->node_item->getChildByName("checkBox_2"));
    EXPECT_FALSE(store.getBool("soundable", true));
    EXPECT_EQ(audio.getEffectsVolume(), 0);
    EXPECT_EQ(switchImage(layer, "checkBox_2"), client::SettingLayer::kOffImage);
    EXPECT_EQ(clicks(), 0) << "the switches play no click";
    EXPECT_FLOAT_EQ(layer->node_item->getChildByName("checkBox_2")->getScale(), 1);

    // A new popup reads what was stored.
    auto again = popup();
    // The first popup is still open; the second takes both flags from the stored values and draws
    // its switches from them.
    EXPECT_FALSE(again->bmusic || again->bsound);
    EXPECT_EQ(switchImage(again, "checkBox_1"), client::SettingLayer::kOffImage);
}

TEST_F(SettingTest, AtATableTheLogOutButtonIsHiddenAndMusicComesBackAsTheHallsMusic) {
    // A table's own music is playing at first. Switching music off and on again must replace it
    // with the hall's track, not resume it.
    audio.playMusic("sound_res/backgroud.wav", true);
    auto layer = popup(false);
    EXPECT_FALSE(layer->node_item->getChildByName("btn_logout")->isVisible());
    auto music = layer->node_item->getChildByName("checkBox_1");
    tap(music);
    // Switching off pauses the track and does not stop it, so the state to expect is Paused.
    EXPECT_EQ(audio.getMusicState(), engine::AudioEngine::MusicState::Paused);
    tap(music);
    EXPECT_TRUE(layer->bmusic);
    // Here the default is false, so true proves that the second tap stored the switch again.
    EXPECT_TRUE(engine::UserDefault::getInstance().getBool("vocieable", false));
    // Only a part of the path is compared, because the engine may report the file with its search
    // path in front.
    EXPECT_NE(audio.getMusicPath().find("sound/HallBG.mp3"), std::string::npos) << audio.getMusicPath();
    EXPECT_TRUE(audio.isMusicLooping());
    EXPECT_GT(audio.getMusicVolume(), 0);
}

TEST_F(SettingTest, TheCloseButtonRemovesThePopupWithAClick) {
    auto layer = popup();
    EXPECT_TRUE(layer->node_item->getChildByName("btn_logout")->isVisible());
    EXPECT_FLOAT_EQ(pressedScale(layer->node_item->getChildByName("btn_close")), 0.96f);
    EXPECT_FALSE(layer->getParent());
    EXPECT_EQ(clicks(), 1);
}


// A button the size of the screen lies under the popup and counts the touches that get through.
// The count must stay 0 on both panels, since the second one has to swallow touches just as the
// first does.
TEST_F(PopupTest, TheNewcomerPopupSwallowsTouchesAndGoShowsItsSecondPanel) {
    int below = 0;
    auto under = engine::Button::create("popView/xinshou_bg.png");
    under->setContentSize({1334, 750});
    // Keeps the 1334 by 750 area set above instead of the image's own size. Centred at (667, 375)
    // it reaches from (0, 0) to (1334, 750), so the taps at (20, 20) would hit it if the popup let
    // them through.
    under->setSizeFollowsImage(false);
    under->setPosition(667, 375);
    under->addClickEventListener([&](engine::Widget*) { ++below; });
    scene->addChild(under);
    auto owner = engine::Node::create();
    auto layer = open(client::FirstgameLayer::create(owner));
    ASSERT_TRUE(layer);
    // The popup's first child is the root of its layout; both panels hang below it and only one of
    // them is visible at a time.
    auto bg = layer->getChildren().front()->getChildByName("bg");
    auto order = layer->getChildren().front()->getChildByName("orderLayer");
    ASSERT_TRUE(bg && order);
    EXPECT_TRUE(bg->isVisible());
    EXPECT_FALSE(order->isVisible());

    director.tap(20, 20);
    director.step(0);
    EXPECT_EQ(below, 0) << "a touch outside the buttons stays with the popup";

    auto go = bg->getChildByName("go_btn");
    // The point is taken once, before the press, so that down and up hit the same place whatever
    // the press does to the button.
    const auto at = centreOf(go);
    director.touchDown(at.x, at.y);
    director.step(0);
    // This button shows a press by its opacity, 180 while held and 255 after release, where the
    // close buttons above shrink to 0.96.
    EXPECT_EQ(go->getOpacity(), 180);
    director.touchUp(at.x, at.y);
    director.step(0);
    EXPECT_EQ(go->getOpacity(), 255);
    EXPECT_FALSE(bg->isVisible());
    EXPECT_TRUE(order->isVisible());
    EXPECT_TRUE(layer->getParent()) << "the popup stays until its owner removes it";
    EXPECT_EQ(clicks(), 0);
    director.tap(20, 20);
    director.step(0);
    EXPECT_EQ(below, 0);
}

TEST_F(PopupTest, TheNewcomerPopupsCloseButtonRemovesIt) {
    // The owner is null here: closing must work without one, as the popup removes itself.
    auto layer = open(client::FirstgameLayer::create(nullptr));
    ASSERT_TRUE(layer);
    tap(child(layer->getChildren().front(), {"bg", "closebt"}));
    EXPECT_FALSE(layer->getParent());
}

// The check-in popup's drawing of a state, without a server: the state is given and the layout built.
class CheckinDrawTest : public PlazaScreenTest {
protected:
    // The layer is made directly and not through create, so the test can supply the state itself.
    // checkinData must be filled before initCSB runs, because the cells are drawn from it.
    std::shared_ptr<client::CheckinLayer> drawn(const nlohmann::json& state) {
        auto layer = std::make_shared<client::CheckinLayer>();
        scene->addChild(layer);
        layer->checkinData = state;
        layer->initCSB();
        director.step(0);
        return layer;
    }
    // Cells are numbered from 1 to 7, while the rewards in dayDay count from 0.
    static std::shared_ptr<engine::Widget> cell(const std::shared_ptr<client::CheckinLayer>& layer, int i) {
        return layer->node_item->getChildByName<engine::Widget>("btn_item_" + std::to_string(i));
    }
};

TEST_F(CheckinDrawTest, TheDayCellsTickTheDoneDaysAndOpenTodaysCellUntilItIsDone) {
    const nlohmann::json rewards = {1, 2, 3, 5, 8, 10, 20};
    struct Case {
        int today, completed, next;
        nlohmann::json dayDay;
        std::set<int> ticked;
        int todayCell;
        bool tappable;
        const char* button; // nullptr: hidden
        const char* countdown; // nullptr: hidden
    };
    // Today's cell is capped at 7: on day 9 with 8 days done, cells 1 to 6 are ticked and cell 7
    // stays open, and only the ninth check-in ticks it. A waiting time of 100 seconds reads
    // 00:01:40. With today done and no waiting time, neither button nor countdown shows. In the
    // last case the button trims "12.50" to ₹12.5.
    const Case cases[] = {
        {3, 2, 0, rewards, {1, 2}, 3, true, "₹3", nullptr},
        {3, 3, 3600, rewards, {1, 2, 3}, 3, false, nullptr, "01:00:00"},
        {9, 8, 0, rewards, {1, 2, 3, 4, 5, 6}, 7, true, "₹20", nullptr},
        {9, 9, 100, rewards, {1, 2, 3, 4, 5, 6, 7}, 7, false, nullptr, "00:01:40"},
        {7, 7, 0, rewards, {1, 2, 3, 4, 5, 6, 7}, 7, false, nullptr, nullptr},
        {7, 6, 0, rewards, {1, 2, 3, 4, 5, 6}, 7, true, "₹20", nullptr},
        {1, 0, 0, rewards, {}, 1, true, "₹1", nullptr},
        {2, 1, 0, {"10.50", "12.50"}, {1}, 2, true, "₹12.5", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("today " + std::to_string(c.today) + ", done " + std::to_string(c.completed));
        auto layer = drawn({{"today", c.today}, {"completedDay", c.completed}, {"nextTime", c.next},
                            {"dayDay", c.dayDay}});
        ASSERT_TRUE(layer->node_item);
        // index keeps the day as given, so it is 9 on day 9 although the cell marked is the
        // seventh.
        EXPECT_EQ(layer->index, c.today);
        for (int i = 1; i <= 7; ++i) {
            SCOPED_TRACE("cell " + std::to_string(i));
            auto day = cell(layer, i);
            ASSERT_TRUE(day);
            // The seven cells share one tag, so the tag alone does not tell which day was tapped.
            EXPECT_EQ(day->getTag(), client::CheckinLayer::BT_CHECKIN);
            EXPECT_EQ(text(day->getChildByName("txt_title")), "DAY " + std::to_string(i) + (i == 7 ? "+" : ""));
            // Cell 1 takes dayDay[0]. With a list of two rewards, cells 3 to 7 have no slot and
            // must show an empty amount.
            const auto slot = static_cast<size_t>(i - 1);
            // A text reward is read with get, because dump() would put JSON quotes around it. The
            // cell shows the text unchanged, "₹12.50", unlike the button.
            const std::string amount =
                slot < c.dayDay.size()
                    ? "₹" + (c.dayDay[slot].is_string() ? c.dayDay[slot].get<std::string>() : c.dayDay[slot].dump())
                    : "";
            EXPECT_EQ(text(day->getChildByName("txt_gold")), amount);
            EXPECT_EQ(day->getChildByName("img_select")->isVisible(), c.ticked.count(i) == 1);
            // Sprite2 lies on the ticked cells and on today's cell, even while today is still
            // open; the tick itself appears only on days that are done.
            EXPECT_EQ(day->getChildByName("Sprite2")->isVisible(), c.ticked.count(i) == 1 || i == c.todayCell);
            // Today's cell stays enabled after its check-in. What changes then is whether it takes
            // touches, so the two properties are checked apart.
            EXPECT_EQ(day->isEnabled(), i == c.todayCell);
            if (i == c.todayCell) {
                EXPECT_EQ(day->isTouchEnabled(), c.tappable);
            }
        }
        // The button and the countdown never show together in these cases: the button offers
        // today's reward, the countdown runs when today is done and a waiting time is left.
        EXPECT_EQ(layer->btn_checkin->isVisible(), c.button != nullptr);
        if (c.button) {
            EXPECT_EQ(text(child(layer->btn_checkin, {"text_gold"})), c.button);
        }
        EXPECT_EQ(layer->node_time->isVisible(), c.countdown != nullptr);
        if (c.countdown) {
            EXPECT_EQ(text(layer->txt_next_time), c.countdown);
        }
        // Takes this case's popup out of the scene before the next one is drawn, so the popups do
        // not pile up.
        layer->removeFromParent();
    }
}

TEST_F(CheckinDrawTest, AFiveDayListLeavesTheLastCellsWithoutAmountAndTheCountdownCountsEachSecond) {
    // Today, day 2, is already done and 3 seconds are left, so the countdown starts at once. The
    // five rewards fill cells 1 to 5 and leave cells 6 and 7 blank.
    auto layer = drawn({{"today", 2}, {"completedDay", 2}, {"nextTime", 3}, {"dayDay", {1, 2, 3, 5, 8}}});
    EXPECT_EQ(text(cell(layer, 6)->getChildByName("txt_gold")), "");
    EXPECT_EQ(text(cell(layer, 7)->getChildByName("txt_gold")), "");
    EXPECT_EQ(text(layer->txt_next_time), "00:00:03");
    director.advance(1.0);
    EXPECT_EQ(text(layer->txt_next_time), "00:00:02");
    director.advance(2.0);
    EXPECT_EQ(text(layer->txt_next_time), "00:00:00");
    EXPECT_TRUE(layer->node_time->isVisible());
    // One second after it shows zero the countdown ends and the state is asked again; without a
    // logged-on user that request fails, which the toast says.
    director.advance(1.0);
    director.step(0);
    EXPECT_FALSE(layer->node_time->isVisible());
    // The failure arrives some time after the request, so the test pumps until the toast appears
    // or the limit runs out, instead of expecting it after one step.
    ASSERT_TRUE(env.pumpUntil([] { return plazatest::toasted(client::CheckinLayer::kInfoFailed); }, 5000));
    EXPECT_TRUE(layer->getParent()) << "a failed refresh keeps the popup";
}


// The profile popup and its two popups without a hall: what they show and what their checks let through.
class ProfileTest : public PlazaScreenTest {
protected:
    std::shared_ptr<client::UserInfoLayer> profile() { return open(client::UserInfoLayer::create(nullptr)); }
    std::string shownText(const std::shared_ptr<client::UserInfoLayer>& layer, const char* name) {
        return text(layer->panel()->getChildByName(name));
    }
};

// A name of 15 letters is shown whole and one of 16 is cut to 15 with two dots added. Money is
// rounded to two decimals without trailing zeros: 1234.567 gives 1234.57 and 250.5 stays as it is.
TEST_F(ProfileTest, ItShowsTheShortenedNicknameTheIdAndTheMoneyInItsShortestForm) {
    struct Case {
        const char* nickname;
        double score;
        const char* shownName;
        const char* shownMoney;
    };
    const Case cases[] = {
        {"Player15bytes__", 250.5, "Player15bytes__", "250.5"},
        {"ABCDEFGHIJKLMNOP", 3, "ABCDEFGHIJKLMNO..", "3"},
        {"Guest", 1234.567, "Guest", "1234.57"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.nickname);
        // The shared user state is filled before profile() is called, because the popup takes its
        // texts from it when it is built.
        auto& user = client::GlobalUserItem();
        user.szNickName = c.nickname;
        user.lUserScore = c.score;
        user.dwGameID = 100042;
        auto layer = profile();
        EXPECT_EQ(shownText(layer, "text_nickname"), c.shownName);
        EXPECT_EQ(shownText(layer, "text_money"), c.shownMoney);
        EXPECT_EQ(shownText(layer, "text_id"), "ID:100042");
        EXPECT_TRUE(layer->head);
        // reSetNickname bypasses the shortening: the 16 letters that were cut when the popup
        // opened now appear in full.
        layer->reSetNickname(c.nickname);
        EXPECT_EQ(shownText(layer, "text_nickname"), c.nickname) << "a new name shows whole";
        layer->removeFromParent();
    }
}

TEST_F(ProfileTest, TheBindingButtonsFollowTheFacebookAccountAndTheStoreSwitch) {
    struct Case {
        const char* facebook;
        bool googlePlay;
        bool facebookShown;
    };
    // The Facebook button and its label show only when no account is bound and the switch index is
    // 0; either condition alone hides both.
    const Case cases[] = {{"", false, true}, {"fb-1", false, false}, {"", true, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.facebook) + (c.googlePlay ? " store review" : ""));
        client::GlobalUserItem().szFaceBook = c.facebook;
        client::GlobalUserItem().szMobilePhone = "9876543210";
        client::GlobalSwitch().setIndex(c.googlePlay ? 1 : 0);
        auto layer = profile();
        EXPECT_EQ(layer->panel()->getChildByName("btn_facebook")->isVisible(), c.facebookShown);
        EXPECT_EQ(layer->panel()->getChildByName("Text_1")->isVisible(), c.facebookShown);
        EXPECT_FALSE(layer->panel()->getChildByName("btn_register")->isVisible()) << "never shown";
        layer->removeFromParent();
    }
    // The switch is shared state, and the last case leaves it at 1.
    client::GlobalSwitch().setIndex(0);
}

// Leaving the box runs these checks, which may cut the text; the confirm button has its own
// checks, tested further down.
TEST_F(ProfileTest, TheNicknameChecksOnReturnKeepWhatMayStand) {
    auto layer = profile();
    tap(layer->panel()->getChildByName("btn_modyname"));
    auto popup = layer->modlayer;
    ASSERT_TRUE(popup && popup->tf_newname);
    EXPECT_EQ(popup->tf_newname->getPlaceHolder(), client::yl().getLanguage("nickname_tips_1"));
    EXPECT_EQ(popup->tf_newname->getMaxLength(), 20);
    struct Case {
        const char* typed;
        const char* tip; // nullptr: none
        const char* kept;
    };
    // The limit is twelve places, and a Chinese character takes two of them: six fill it and a
    // seventh is dropped, just like a thirteenth letter. A four-byte character is removed and the
    // rest kept. A name of blanks only raises a tip and stays in the box.
    const Case cases[] = {
        {"   ", "nickname_tips_2", "   "},
        {"ab\xF0\x9F\x98\x80", "nickname_tips_3", "ab"},
        {"abcdefghijklm", "nickname_tips_4", "abcdefghijkl"},
        {"一二三四五六七", "nickname_tips_4", "一二三四五六"},
        {"Player1", nullptr, "Player1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        director.advance(4); // earlier toasts go
        popup->tf_newname->typeText(c.typed, true);
        director.step(0);
        EXPECT_EQ(popup->tf_newname->getText(), c.kept);
        if (c.tip) {
            EXPECT_TRUE(plazatest::toasted(client::yl().getLanguage(c.tip)));
        } else {
            EXPECT_TRUE(plazatest::toasts().empty());
        }
    }
}

TEST_F(ProfileTest, TheConfirmChecksMeasureTheNameWithoutBlanksAndSendItAsTyped) {
    auto layer = profile();
    layer->openModifyLayer();
    auto popup = layer->modlayer;
    ASSERT_TRUE(popup);
    struct Case {
        const char* typed;
        const char* tip; // nullptr: sent
    };
    // The third name has 17 characters but only 12 without its blanks, so it passes. Thirteen
    // letters or seven Chinese characters are refused, and here the tip is number 6, not number 4
    // as on return.
    const Case cases[] = {
        {"abcdefghijkl", nullptr},
        {"一二三四五六", nullptr},
        {"ab cd ef gh ij kl", nullptr},
        {"abcdefghijklm", "nickname_tips_6"},
        {"一二三四五六七", "nickname_tips_6"},
        {"    ", "nickname_tips_2"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        director.advance(3.1);
        // Cleared so that a name accepted in an earlier case is not taken for one sent in this
        // case.
        popup->newname.clear();
        // setText puts the name in without the checks made on return, so a name that is too long
        // reaches the confirm check uncut.
        popup->tf_newname->setText(c.typed);
        tap(child(popup->getChildren().front(), {"Panel_1", "bg", "btn_sure"}));
        if (c.tip) {
            EXPECT_TRUE(plazatest::toasted(client::yl().getLanguage(c.tip)));
            EXPECT_EQ(popup->newname, "") << "nothing is sent";
        } else {
            EXPECT_EQ(popup->newname, c.typed) << "the name goes as typed";
        }
    }
    // The accepted name: the profile and the user take it whole, and the popup closes.
    popup->tf_newname->setText("ab cd ef gh ij kl");
    popup->onSure();
    // Called directly to play the accepted result, since no server answers in this test. It must
    // come after onSure, which stores the name that the callback then hands to the user and the
    // profile.
    popup->onModifyCallBack();
    EXPECT_EQ(client::GlobalUserItem().szNickName, "ab cd ef gh ij kl");
    EXPECT_EQ(text(layer->panel()->getChildByName("text_nickname")), "ab cd ef gh ij kl");
    EXPECT_FALSE(popup->getParent());
}

TEST_F(ProfileTest, TheAvatarChooserMarksTheLastFaceTappedAndClosesUnchosen) {
    auto layer = profile();
    layer->openChangeHeadLayer();
    auto chooser = layer->mname;
    ASSERT_TRUE(chooser);
    // The string built for the name is a temporary. It lives until the whole return expression
    // ends, so the pointer stays valid during the lookup; keeping the pointer for longer would
    // leave it dangling.
    const auto frame = [&](int i) {
        return child(chooser->panel(), {("head" + std::to_string(i)).c_str(), "boxsp"})->isVisible();
    };
    for (int i = 1; i <= 8; ++i) {
        EXPECT_FALSE(frame(i)) << "the current face is not marked";
    }
    tap(child(chooser->panel(), {"head3", "btn"}));
    tap(child(chooser->panel(), {"head5", "btn"}));
    // The heads are numbered from 1 and the faces from 0, so head5 is face 4 and the preview shows
    // Avatar4.png. The second tap replaces the first choice, and only one frame stays visible.
    EXPECT_EQ(chooser->newfaceId, 4);
    for (int i = 1; i <= 8; ++i) {
        EXPECT_EQ(frame(i), i == 5);
    }
    auto preview = std::dynamic_pointer_cast<engine::Sprite>(chooser->panel()->getChildByName("userhead"));
    ASSERT_TRUE(preview && preview->getSpriteFrame());
    EXPECT_EQ(preview->getSpriteFrame(), engine::SpriteFrameCache::getInstance().getSpriteFrame("Avatar4.png"));
    tap(chooser->panel()->getChildByName("btn_sure"));
    EXPECT_TRUE(chooser->getParent()) << "a chosen face waits for the result";
    // The user's face changes only in this callback and not on the confirming tap, which is why
    // the chooser stayed open until now.
    chooser->onChangeEvnet();
    EXPECT_EQ(client::GlobalUserItem().wFaceID, 4);
    EXPECT_EQ(client::GlobalUserItem().dwCustomID, 0u);
    EXPECT_FALSE(chooser->getParent());

    layer->openChangeHeadLayer();
    // mname now points to the newly opened chooser, in which no face has been tapped yet.
    auto unchosen = layer->mname;
    tap(unchosen->panel()->getChildByName("btn_sure"));
    EXPECT_FALSE(unchosen->getParent()) << "confirming without a face only closes";
}

} // namespace

namespace {

using client::BindingLayer;

class BindingCheckTest : public PlazaScreenTest {
protected:
    std::shared_ptr<BindingLayer> popup(BindingLayer::Variant variant) {
        return open(BindingLayer::create(nullptr, variant));
    }
};

TEST_F(BindingCheckTest, TheNumberRuleTakesTenDigitsFromSixToNineWithoutSpaces) {
    struct Case {
        const char* number;
        bool ok;
    };
    // Spaces are dropped wherever they stand before the ten digits are counted. 6000000000 is the
    // lowest number accepted; a first digit of 1, nine or eleven digits, a letter and an empty
    // text all fail.
    const Case cases[] = {{"9876543210", true},  {"98765 43210", true}, {" 6000000000 ", true},
                          {"1876543210", false}, {"987654321", false},  {"98765432101", false},
                          {"98765a3210", false}, {"", false}};
    for (const auto& c : cases) {
        EXPECT_EQ(BindingLayer::isMobileNumber(c.number), c.ok) << c.number;
    }
}

TEST_F(BindingCheckTest, SubmittingChecksNumberCodeAndPasswordInTurn) {
    struct Case {
        BindingLayer::Variant variant;
        const char* number;
        const char* code;
        const char* password;
        const char* confirmation;
        const char* tip; // nullptr: the binding is sent
    };
    using V = BindingLayer::Variant;
    // Each refused row has valid entries up to the field it tests, which fixes the order: number,
    // code, password, then confirmation. Passwords of 5 and 13 characters fail and one of 12
    // passes. In the last row "secret 12" matches "secret12" because blanks are left out.
    const Case cases[] = {
        {V::Gift, "1876543210", "1234", "secret12", "", "input_error_phone"},
        {V::Gift, "9876543210", " ", "secret12", "", "input_error_code"},
        {V::Gift, "9876543210", "1234", "  ", "", "input_error_pwd2"},
        {V::Gift, "9876543210", "1234", "abcde", "", "input_error_pwd"},
        {V::Gift, "9876543210", "1234", "abcdefghijklm", "", "input_error_pwd"},
        {V::Gift, "9876543210", "1", "abcdefghijkl", "", nullptr},
        {V::Gift, "9876543210", "1", "abc def", "", nullptr},
        {V::Plain, "9876543210", "1234", "secret12", "secret13", "input_error_pwd3"},
        {V::Plain, "98765 43210", "1234", "secret12", "secret 12", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.number) + " / " + c.code + " / " + c.password);
        auto layer = popup(c.variant);
        ASSERT_TRUE(layer && layer->edit_Account && layer->edit_code && layer->edit_pwd1);
        layer->edit_Account->setText(c.number);
        layer->edit_code->setText(c.code);
        layer->edit_pwd1->setText(c.password);
        // The confirmation box is filled only where the variant has one.
        if (layer->edit_pwd2) {
            layer->edit_pwd2->setText(c.confirmation);
        }
        // Lets the toast of the case before disappear, so the tip found below belongs to this
        // case.
        director.advance(4);
        tap(layer->querenbt);
        auto submit = std::dynamic_pointer_cast<engine::Widget>(layer->querenbt);
        if (c.tip) {
            EXPECT_TRUE(plazatest::toasted(client::yl().getLanguage(c.tip)));
            // Sending disables the button, so a button that is still enabled shows that a check
            // stopped the binding.
            EXPECT_TRUE(submit->isEnabled()) << "nothing was sent";
        } else {
            EXPECT_FALSE(submit->isEnabled()) << "the binding is on its way";
            // The account is kept without blanks, so "98765 43210" is stored as 9876543210.
            EXPECT_EQ(layer->szAccount, "9876543210");
        }
        // A std::string must not be built from a null pointer, so a case without a tip is turned
        // into an empty text first.
        if (std::string(c.tip ? c.tip : "") == "input_error_pwd2") {
            EXPECT_EQ(layer->edit_pwd1->getText(), "") << "an empty password box is cleared";
        }
        layer->removeFromParent();
    }
}

TEST_F(BindingCheckTest, ThePlainVariantsSwitchesShowThePasswordsAndMaskThemAgain) {
    auto layer = popup(BindingLayer::Variant::Plain);
    ASSERT_TRUE(layer && layer->edit_pwd2);
    using Flag = engine::EditBox::InputFlag;
    EXPECT_EQ(layer->edit_pwd1->getInputFlag(), Flag::Password);
    EXPECT_EQ(layer->edit_pwd2->getInputFlag(), Flag::Password);
    layer->edit_pwd1->setText("secret12");
    // Each switch changes only the box it belongs to: the first password becomes readable while
    // the second stays masked, and the text typed so far is kept.
    tap(layer->registerBg->getChildByName("checkBox_pwd"));
    EXPECT_EQ(layer->edit_pwd1->getInputFlag(), Flag::Plain);
    EXPECT_EQ(layer->edit_pwd2->getInputFlag(), Flag::Password);
    EXPECT_EQ(layer->edit_pwd1->getText(), "secret12");
    tap(layer->registerBg->getChildByName("checkBox_pwd"));
    EXPECT_EQ(layer->edit_pwd1->getInputFlag(), Flag::Password);
    tap(layer->registerBg->getChildByName("checkBox_repwd"));
    EXPECT_EQ(layer->edit_pwd2->getInputFlag(), Flag::Plain);
}

} // namespace
