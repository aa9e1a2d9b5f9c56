// The hall's small popups on their own: the rules popup and the settings popup.

#include "PlazaScreenSupport.h"

#include "base/app/models/AppDF.h"
#include "base/app/models/Version.h"
#include "client/plaza/views/ScreenModules.h"
#include "client/plaza/views/layer/plaza/CheckinLayer.h"
#include "client/plaza/views/layer/plaza/FirstgameLayer.h"
#include "client/plaza/views/layer/plaza/RuleLayerEx.h"
#include "client/plaza/views/layer/plaza/SettingLayer.h"
#include "engine/Button.h"

#include <set>

namespace {

using plazatest::PlazaScreenTest;

using PopupTest = PlazaScreenTest;

TEST_F(PopupTest, TheRulesPopupPopsInAndItsCloseButtonRemovesOnlyItsOwnPopup) {
    auto first = open(client::RuleLayer::create());
    auto second = open(client::RuleLayer::create());
    ASSERT_TRUE(first && second);
    EXPECT_FLOAT_EQ(second->node_item->getScale(), 0.7f);
    director.advance(0.5);
    EXPECT_FLOAT_EQ(second->node_item->getScale(), static_cast<float>(base::appdf().g_scaleY));

    auto close = second->node_item->getChildByName("btn_close");
    EXPECT_FLOAT_EQ(pressedScale(close), 0.96f);
    EXPECT_FALSE(second->getParent());
    EXPECT_TRUE(first->getParent()) << "each popup closes alone";
    EXPECT_EQ(clicks(), 1);
    EXPECT_FLOAT_EQ(close->getScale(), 1);
}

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
    const Case cases[] = {
        {true, std::nullopt, false, "Versions:1.5.12.1"},
        {true, 201, false, "Versions:1.5.12.3.1"},
        {true, 211, false, "Versions:1.5.12.0.1"},
        {true, std::nullopt, true, "Versions:1.5.12.1-test"},
        {false, 201, false, "Versions:1.0.0.0.1"}, // no version store
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expected);
        std::shared_ptr<base::Version> versions;
        if (c.stored) {
            versions = std::make_shared<base::Version>();
            versions->setBaseVersion(5);
            versions->setClientVersion(12);
            versions->setGameVersion(3, 201);
        }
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
    EXPECT_FALSE(again->bmusic || again->bsound);
    EXPECT_EQ(switchImage(again, "checkBox_1"), client::SettingLayer::kOffImage);
}

TEST_F(SettingTest, AtATableTheLogOutButtonIsHiddenAndMusicComesBackAsTheHallsMusic) {
    audio.playMusic("sound_res/backgroud.wav", true);
    auto layer = popup(false);
    EXPECT_FALSE(layer->node_item->getChildByName("btn_logout")->isVisible());
    auto music = layer->node_item->getChildByName("checkBox_1");
    tap(music);
    EXPECT_EQ(audio.getMusicState(), engine::AudioEngine::MusicState::Paused);
    tap(music);
    EXPECT_TRUE(layer->bmusic);
    EXPECT_TRUE(engine::UserDefault::getInstance().getBool("vocieable", false));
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


TEST_F(PopupTest, TheNewcomerPopupSwallowsTouchesAndGoShowsItsSecondPanel) {
    int below = 0;
    auto under = engine::Button::create("popView/xinshou_bg.png");
    under->setContentSize({1334, 750});
    under->setSizeFollowsImage(false);
    under->setPosition(667, 375);
    under->addClickEventListener([&](engine::Widget*) { ++below; });
    scene->addChild(under);
    auto owner = engine::Node::create();
    auto layer = open(client::FirstgameLayer::create(owner));
    ASSERT_TRUE(layer);
    auto bg = layer->getChildren().front()->getChildByName("bg");
    auto order = layer->getChildren().front()->getChildByName("orderLayer");
    ASSERT_TRUE(bg && order);
    EXPECT_TRUE(bg->isVisible());
    EXPECT_FALSE(order->isVisible());

    director.tap(20, 20);
    director.step(0);
    EXPECT_EQ(below, 0) << "a touch outside the buttons stays with the popup";

    auto go = bg->getChildByName("go_btn");
    const auto at = centreOf(go);
    director.touchDown(at.x, at.y);
    director.step(0);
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
    auto layer = open(client::FirstgameLayer::create(nullptr));
    ASSERT_TRUE(layer);
    tap(child(layer->getChildren().front(), {"bg", "closebt"}));
    EXPECT_FALSE(layer->getParent());
}

// The check-in popup's drawing of a state, without a server: the state is given and the layout built.
class CheckinDrawTest : public PlazaScreenTest {
protected:
    std::shared_ptr<client::CheckinLayer> drawn(const nlohmann::json& state) {
        auto layer = std::make_shared<client::CheckinLayer>();
        scene->addChild(layer);
        layer->checkinData = state;
        layer->initCSB();
        director.step(0);
        return layer;
    }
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
        EXPECT_EQ(layer->index, c.today);
        for (int i = 1; i <= 7; ++i) {
            SCOPED_TRACE("cell " + std::to_string(i));
            auto day = cell(layer, i);
            ASSERT_TRUE(day);
            EXPECT_EQ(day->getTag(), client::CheckinLayer::BT_CHECKIN);
            EXPECT_EQ(text(day->getChildByName("txt_title")), "DAY " + std::to_string(i) + (i == 7 ? "+" : ""));
            const auto slot = static_cast<size_t>(i - 1);
            const std::string amount =
                slot < c.dayDay.size()
                    ? "₹" + (c.dayDay[slot].is_string() ? c.dayDay[slot].get<std::string>() : c.dayDay[slot].dump())
                    : "";
            EXPECT_EQ(text(day->getChildByName("txt_gold")), amount);
            EXPECT_EQ(day->getChildByName("img_select")->isVisible(), c.ticked.count(i) == 1);
            EXPECT_EQ(day->getChildByName("Sprite2")->isVisible(), c.ticked.count(i) == 1 || i == c.todayCell);
            EXPECT_EQ(day->isEnabled(), i == c.todayCell);
            if (i == c.todayCell) {
                EXPECT_EQ(day->isTouchEnabled(), c.tappable);
            }
        }
        EXPECT_EQ(layer->btn_checkin->isVisible(), c.button != nullptr);
        if (c.button) {
            EXPECT_EQ(text(child(layer->btn_checkin, {"text_gold"})), c.button);
        }
        EXPECT_EQ(layer->node_time->isVisible(), c.countdown != nullptr);
        if (c.countdown) {
            EXPECT_EQ(text(layer->txt_next_time), c.countdown);
        }
        layer->removeFromParent();
    }
}

TEST_F(CheckinDrawTest, AFiveDayListLeavesTheLastCellsWithoutAmountAndTheCountdownCountsEachSecond) {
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
    ASSERT_TRUE(env.pumpUntil([] { return plazatest::toasted(client::CheckinLayer::kInfoFailed); }, 5000));
    EXPECT_TRUE(layer->getParent()) << "a failed refresh keeps the popup";
}

} // namespace
