// The table's quick-chat panel: its phrase list, its two places, its pages and tabs, the items it hands
// to the table for sending, and the touch outside the emoji page that parks it.

#include "client/public/GameChatLayer.h"

#include "client/plaza/models/GlobalUserItem.h"
#include "client/plaza/models/yl.h"
#include "engine/AudioEngine.h"
#include "engine/Button.h"
#include "engine/Director.h"
#include "engine/Scene.h"
#include "engine/Sprite.h"
#include "engine/Text.h"
#include "tests/support/ClientEnvironment.h"
#include "tests/support/StagedPackages.h"

#include <gtest/gtest.h>

namespace {

using client::GameChatLayer;

// The game connection as far as the table needs it here: what it was asked to send.
struct StandInConnection {
    // Every item sent, in order, so that a test sees a doubled or missing send as well as a wrong
    // number.
    std::vector<int> chats;
    bool sendChat(int item) {
        chats.push_back(item);
        return true;
    }
};

// The table view: hosts the panel and sends what it hands over.
class TableView : public engine::Node, public client::GameChatHost {
public:
    explicit TableView(StandInConnection& connection)
        : connection_(connection) {}
    // The panel knows only the GameChatHost interface; this override is the one way an item gets
    // from it to the connection.
    void onSendEmoji(int item) override { connection_.sendChat(item); }

private:
    // Held by reference, so the connection has to outlive the table. The fixture ensures it by
    // declaring the connection first.
    StandInConnection& connection_;
};

class GameChatLayerTest : public ::testing::Test {
protected:
    GameChatLayerTest() {
        testsupport::useStagedPackages();
        client::GlobalUserItem().reset();
        // The tests write to these globals: one replaces CHAT_LAB_LIST and another turns the sound
        // on. Each test therefore starts from freshly loaded values, and the destructor resets
        // them again.
        client::yl().reset();
        client::yl().load();
        engine::AudioEngine::getInstance().reset();
        director.runWithScene(scene);
        // The table gets the full visible size, the same size from which the expected panel
        // positions are worked out.
        table->setContentSize(director.getVisibleSize());
        scene->addChild(table);
    }
    ~GameChatLayerTest() override {
        client::GlobalUserItem().reset();
        client::yl().reset();
        engine::AudioEngine::getInstance().reset();
    }

    // Half the content size is the middle in the node's own coordinates. The conversion is needed
    // because the director takes touches in world coordinates, and the result is valid only while
    // the panel stays where it is.
    static engine::Vec2 centre(const engine::Node& node) {
        const engine::Size size = node.getContentSize();
        return node.convertToWorldSpace({size.width / 2, size.height / 2});
    }
    void tap(engine::Vec2 at) {
        director.tap(at.x, at.y);
        // Runs a frame without letting time pass, so the effects of the tap can be checked at
        // once.
        director.step(0);
    }
    std::shared_ptr<engine::Node> page(const GameChatLayer& panel, const char* name) {
        return panel.layoutRoot()->getChildByName(name);
    }
    std::shared_ptr<engine::Button> tab(const GameChatLayer& panel, const char* name) {
        return panel.layoutRoot()->getChildByName<engine::Button>(name);
    }
    std::shared_ptr<engine::Button> item(const GameChatLayer& panel, const char* pageName,
                                         const std::string& name) {
        return page(panel, pageName)->getChildByName<engine::Button>(name);
    }
    // The text is in a child of the button, not on the button itself. The number n starts at 1, as
    // in the node names.
    std::string phrase(const GameChatLayer& panel, int n) {
        return item(panel, "chat_bg", "chatText" + std::to_string(n))
            ->getChildByName<engine::Text>("Text_val")
            ->getString();
    }
    // Tells the panel's two places apart: width + 85 when parked beyond the right edge, width -
    // 500 when shown.
    float rootX(const GameChatLayer& panel) const { return panel.layoutRoot()->getPositionX(); }

    // Members are built in this order and destroyed in reverse, so the environment is there before
    // the scene and the table and goes after them.
    testsupport::ClientEnvironment env;
    engine::Director& director = engine::Director::getInstance();
    std::shared_ptr<engine::Scene> scene = engine::Scene::create();
    StandInConnection connection;
    std::shared_ptr<TableView> table = std::make_shared<TableView>(connection);
    const float width = director.getVisibleSize().width;
    const float height = director.getVisibleSize().height;
};

TEST_F(GameChatLayerTest, ThePanelStartsParkedWithTheSharedPhrasesAndTwelveEmojis) {
    auto panel = GameChatLayer::create(table);
    EXPECT_EQ(panel->getParent(), table.get());
    EXPECT_EQ(table->getChildByName("GameChat"), panel);
    EXPECT_EQ(panel->getLocalZOrder(), 1000);
    EXPECT_EQ(panel->getOpacity(), 0);
    EXPECT_EQ(panel->layoutRoot()->getPosition(), (engine::Vec2{width + 85, height / 2}));
    EXPECT_FALSE(panel->isShown());
    EXPECT_EQ(panel->phraseCount(), 8);

    const auto& shared = client::yl().CHAT_LAB_LIST;
    for (int n = 1; n <= 8; ++n) {
        SCOPED_TRACE(n);
        auto button = item(*panel, "chat_bg", "chatText" + std::to_string(n));
        EXPECT_TRUE(button->isVisible());
        // The tag is the number later sent to the table: phrases use 101 to 108 and emojis 201 to
        // 212, so the two ranges cannot be confused.
        EXPECT_EQ(button->getTag(), 100 + n);
        EXPECT_EQ(phrase(*panel, n), shared[static_cast<size_t>(n - 1)]);
    }
    for (int n = 1; n <= 12; ++n) {
        SCOPED_TRACE(n);
        auto button = item(*panel, "emoji_bg", "emoji" + std::to_string(n));
        EXPECT_EQ(button->getTag(), 200 + n);
        auto picture = button->getChildByName<engine::Sprite>("btn_image");
        ASSERT_TRUE(picture);
        EXPECT_EQ(picture->getImageName(), "Armature/Emoji/bq_" + std::to_string(n) + ".png");
        // The name alone would pass for a picture that failed to load, so the image itself is
        // checked too.
        EXPECT_TRUE(picture->hasImage());
        const engine::Size size = button->getContentSize();
        EXPECT_EQ(picture->getPosition(), (engine::Vec2{size.width / 2, size.height / 2}));
    }
    EXPECT_EQ(tab(*panel, "emoji_btn")->getNormalImage().name, GameChatLayer::kEmojiOff);
}

TEST_F(GameChatLayerTest, APhraseListDecidesTheButtonsInUse) {
    struct Case {
        const char* what;
        // No value means the caller handed no list, which is different from handing an empty one;
        // both end up with the shared phrases.
        std::optional<std::vector<std::string>> given;
        std::vector<std::string> shared;
        std::vector<std::string> shown; // the texts of the visible buttons in order
    };
    const std::vector<std::string> eight = {"1", "2", "3", "4", "5", "6", "7", "8"};
    const Case cases[] = {
        {"three phrases handed",
         std::vector<std::string>{"Hi", "Fold!", "Good game"},
         eight,
         {"Hi", "Fold!", "Good game"}},
        {"an empty list falls back to the shared one", std::vector<std::string>{}, eight, eight},
        {"a short shared list repeats its first phrase",
         std::nullopt,
         {"First", "Second", "Third"},
         {"First", "Second", "Third", "First", "First", "First", "First", "First"}},
        {"more than eight handed: eight used",
         std::vector<std::string>{"a", "b", "c", "d", "e", "f", "g", "h", "i"},
         eight,
         {"a", "b", "c", "d", "e", "f", "g", "h"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Set before the panel is created, since the buttons get their phrases from it then. The
        // destructor's reset undoes it for the next test.
        client::yl().CHAT_LAB_LIST = c.shared;
        auto panel = GameChatLayer::create(table, c.given);
        EXPECT_EQ(panel->phraseCount(), static_cast<int>(c.shown.size()));
        for (int n = 1; n <= 8; ++n) {
            auto button = item(*panel, "chat_bg", "chatText" + std::to_string(n));
            // Buttons past the number of phrases are hidden, not removed, so all eight can still
            // be looked up. With three phrases, 1 to 3 are visible and 4 to 8 are not.
            const bool used = n <= static_cast<int>(c.shown.size());
            EXPECT_EQ(button->isVisible(), used) << n;
            if (used) {
                EXPECT_EQ(button->getTag(), 100 + n);
                EXPECT_EQ(phrase(*panel, n), c.shown[static_cast<size_t>(n - 1)]);
            }
        }
        // Takes the panel off the table so that the next case does not add a second child named
        // GameChat.
        panel->removeFromParent();
    }
}

TEST_F(GameChatLayerTest, ShowViewForTheTwoTeenPattiKindsShowsTheEmojiPageWithoutTabs) {
    for (int kind : {client::YL::zjh, client::YL::tp}) {
        SCOPED_TRACE(kind);
        auto panel = GameChatLayer::create(table);
        // Starts from the chat page, so that the emoji page seen below can only come from
        // showView.
        panel->showChatView();
        panel->showView(kind);
        EXPECT_EQ(rootX(*panel), width - 500);
        EXPECT_EQ(panel->layoutRoot()->getPositionY(), height / 2);
        EXPECT_FALSE(tab(*panel, "chat_btn")->isVisible());
        EXPECT_FALSE(tab(*panel, "emoji_btn")->isVisible());
        EXPECT_TRUE(page(*panel, "emoji_bg")->isVisible());
        EXPECT_FALSE(page(*panel, "chat_bg")->isVisible());
        panel->removeFromParent();
    }
    // Another kind leaves the tabs and the page in view as they are.
    auto panel = GameChatLayer::create(table);
    panel->showChatView();
    panel->showView(202);
    EXPECT_EQ(rootX(*panel), width - 500);
    EXPECT_TRUE(tab(*panel, "chat_btn")->isVisible());
    EXPECT_TRUE(tab(*panel, "emoji_btn")->isVisible());
    EXPECT_TRUE(page(*panel, "chat_bg")->isVisible());
    EXPECT_FALSE(page(*panel, "emoji_bg")->isVisible());
    EXPECT_EQ(tab(*panel, "chat_btn")->getNormalImage().name, GameChatLayer::kChatOn);
    EXPECT_EQ(tab(*panel, "emoji_btn")->getNormalImage().name, GameChatLayer::kEmojiOff);
}

TEST_F(GameChatLayerTest, EveryEmojiTapParksThePanelAndSendsItsNumber) {
    // With the sound on, each tap should leave an effect in the audio log, which is counted at the
    // end.
    client::GlobalUserItem().bSoundAble = true;
    auto panel = GameChatLayer::create(table);
    director.step(0);
    std::vector<int> expected;
    // Goes from 12 down to 1, so the numbers sent have to come from the button tapped and not from
    // a running count: the first is 212, the last 201.
    for (int n = 12; n >= 1; --n) {
        SCOPED_TRACE(n);
        // The tap before parked the panel, so it is brought back before the button's centre is
        // taken; a centre read while parked would lie off screen.
        panel->showView(client::YL::zjh);
        auto button = item(*panel, "emoji_bg", "emoji" + std::to_string(n));
        const engine::Vec2 at = centre(*button);
        // The picture grows while pressed and comes back on release.
        director.touchDown(at.x, at.y);
        director.step(0);
        EXPECT_FLOAT_EQ(button->getChildByName("btn_image")->getScale(), 1.1f);
        director.touchUp(at.x, at.y);
        director.step(0);
        EXPECT_FLOAT_EQ(button->getChildByName("btn_image")->getScale(), 1);
        expected.push_back(200 + n);
        // The whole list is compared each time, which also rules out one tap sending twice.
        EXPECT_EQ(connection.chats, expected);
        EXPECT_EQ(rootX(*panel), width + 85);
        EXPECT_FALSE(panel->isShown());
    }
    // Every tap played the click.
    int clicks = 0;
    // The fixture cleared this log, so it holds this test's calls alone. The path is searched for
    // the file name because it may carry a folder in front.
    for (const auto& call : engine::AudioEngine::getInstance().getCallLog()) {
        clicks += call.op == "playEffect" && call.path.find("sound/Click.mp3") != std::string::npos ? 1 : 0;
    }
    EXPECT_EQ(clicks, 12);
}

TEST_F(GameChatLayerTest, TabsSwitchPagesWithoutSendingAndPhrasesSendTheirNumbers) {
    auto panel = GameChatLayer::create(table);
    director.step(0);
    panel->showView(202);
    // Puts the emoji page in view first, so that the tap on the chat tab has something to change.
    panel->showEmojiView();

    tap(centre(*tab(*panel, "chat_btn")));
    EXPECT_TRUE(connection.chats.empty());
    EXPECT_EQ(rootX(*panel), width - 500) << "a tab leaves the panel out";
    EXPECT_TRUE(page(*panel, "chat_bg")->isVisible());
    EXPECT_FALSE(page(*panel, "emoji_bg")->isVisible());
    EXPECT_EQ(tab(*panel, "chat_btn")->getNormalImage().name, GameChatLayer::kChatOn);
    EXPECT_EQ(tab(*panel, "emoji_btn")->getNormalImage().name, GameChatLayer::kEmojiOff);

    std::vector<int> expected;
    for (int n = 1; n <= 8; ++n) {
        SCOPED_TRACE(n);
        // Each phrase parks the panel. Showing it again with kind 202 leaves the chat page chosen,
        // so the next phrase is there to be tapped.
        panel->showView(202);
        tap(centre(*item(*panel, "chat_bg", "chatText" + std::to_string(n))));
        expected.push_back(100 + n);
        EXPECT_EQ(connection.chats, expected);
        EXPECT_EQ(rootX(*panel), width + 85);
    }
    // The page chosen last stays chosen across parking and showing.
    panel->showView(202);
    tap(centre(*tab(*panel, "emoji_btn")));
    EXPECT_EQ(tab(*panel, "emoji_btn")->getNormalImage().name, GameChatLayer::kEmojiOn);
    EXPECT_EQ(tab(*panel, "chat_btn")->getNormalImage().name, GameChatLayer::kChatOff);
    panel->hideView();
    panel->showView(202);
    EXPECT_TRUE(page(*panel, "emoji_bg")->isVisible());
    // Eight sends for eight phrases: neither tap on a tab added one.
    EXPECT_EQ(connection.chats.size(), 8u);
}

TEST_F(GameChatLayerTest, ATouchThatBeginsOutsideTheEmojiPageParksThePanelAndReachesTheTable) {
    int tableTaps = 0;
    auto control = engine::Button::create("GameChat/chat_item.png");
    // Stands at the left of the table, clear of the panel, as a control the player may want while
    // the panel is out.
    control->setPosition(200, 100);
    control->addClickEventListener([&](engine::Widget*) { ++tableTaps; });
    table->addChild(control);
    auto panel = GameChatLayer::create(table);
    director.step(0);
    panel->showView(client::YL::zjh);
    auto emojiPage = page(*panel, "emoji_bg");
    // Read after showView, because the page moves with the panel. The corner stays valid for all
    // the cases, as each showView returns the panel to the same place.
    const engine::Vec2 origin = emojiPage->convertToWorldSpace({0, 0});
    const engine::Size size = emojiPage->getContentSize();

    struct Case {
        const char* what;
        engine::Vec2 at;
        bool parks;
    };
    // The area that keeps the panel out is as wide as the page but lies 82 further left, from -82
    // to width - 82 counted from the page's left edge. So -80 is inside and -84 outside, while
    // width - 40 parks the panel although the point is on the page.
    const Case cases[] = {
        {"on the page between the buttons", {origin.x + 10, origin.y + size.height - 8}, false},
        {"up to 82 left of the page", {origin.x - 80, origin.y + size.height / 2}, false},
        {"83 left of the page", {origin.x - 84, origin.y + size.height / 2}, true},
        {"above the page", {origin.x + 10, origin.y + size.height + 5}, true},
        {"in the last 82 of the page's width", {origin.x + size.width - 40, origin.y + 8}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Brings the panel back after a case that parked it, so every case starts from the shown
        // state.
        panel->showView(client::YL::zjh);
        tap(c.at);
        EXPECT_EQ(!panel->isShown(), c.parks);
        EXPECT_EQ(rootX(*panel), c.parks ? width + 85 : width - 500);
    }
    EXPECT_TRUE(connection.chats.empty());

    // A table control tapped while the panel is out both acts and parks the panel.
    panel->showView(client::YL::zjh);
    tap(centre(*control));
    // The panel watches the touch without swallowing it: the button gets its click and the panel
    // parks on the same tap.
    EXPECT_EQ(tableTaps, 1);
    EXPECT_FALSE(panel->isShown());

    // Only the end of the touch parks it.
    panel->showView(client::YL::zjh);
    // A point 200 left of the page is well outside the area, so the panel still being out after
    // the press shows that it waits for the release.
    director.touchDown(origin.x - 200, origin.y);
    director.step(0);
    EXPECT_TRUE(panel->isShown());
    director.touchUp(origin.x - 200, origin.y);
    director.step(0);
    EXPECT_FALSE(panel->isShown());
}

} // namespace
