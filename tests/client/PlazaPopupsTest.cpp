// The hall's small popups on their own: the rules popup and the settings popup.

#include "PlazaScreenSupport.h"

#include "base/app/models/AppDF.h"
#include "base/app/models/Version.h"
#include "client/plaza/views/ScreenModules.h"
#include "client/plaza/views/layer/plaza/RuleLayerEx.h"
#include "client/plaza/views/layer/plaza/SettingLayer.h"
#include "engine/Button.h"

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

} // namespace
