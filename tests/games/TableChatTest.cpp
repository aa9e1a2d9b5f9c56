// The table's social side against localplatform: the chat button and panel, chat phrases, emojis and
// thrown props sent from one seat and echoed at the other (the table of the client and a second player
// on a raw link at the same table), the shared throw cooldown, the chat events, the menu's rules and
// settings popups, and the package's result board on a real table.

#include "tests/games/TableSupport.h"

#include "base/app/models/AppDF.h"
#include "base/morvandel/ProgramModules.h"
#include "client/external/ExternalFunEmote.h"
#include "client/plaza/views/layer/plaza/PlazaWidgets.h"
#include "client/plaza/views/layer/plaza/RuleLayerEx.h"
#include "client/plaza/views/layer/plaza/SettingLayer.h"
#include "client/public/GameRoleInfo.h"
#include "download/201/views/layer/GameEndView.h"
#include "engine/AudioEngine.h"
#include "engine/Armature.h"
#include "engine/CheckBox.h"
#include "engine/Label.h"
#include "engine/ScrollView.h"
#include "engine/UserDefault.h"
#include "tests/localplatform/GameClient.h"

namespace {

using namespace tabletest;

class TableChatTest : public TableTest {
protected:
    void SetUp() override {
        TableTest::SetUp();
        // The menu's popups come from the program's own module table.
        morvandel::registerProgramModules();
        practice().setTiming(roomtest::stillTables());
        practice().setTablePlayers(1);
        practice().setPlayersTogether(true);
    }

    void tap(const std::shared_ptr<engine::Node>& node) {
        ASSERT_TRUE(node);
        const engine::Size size = node->getContentSize();
        const auto at = node->convertToWorldSpace({size.width / 2, size.height / 2});
        director.tap(at.x, at.y);
        director.step(0);
        director.step(engine::Director::kFrameSeconds);
    }

    // A second player on a raw link, seated at my table; waits until my table shows him.
    void joinOther() {
        other = makePlayer("chat_other", 1000);
        link = std::make_unique<lptest::GameLink>(platform.gamePort(serverIndex(101)), platform.seed().validation());
        ASSERT_TRUE(link->connected());
        link->logon(201, roomtest::kKindVersion, other.userId, other.dynamicPassword);
        ASSERT_TRUE(play([&] { return otherSeat() != 0 && shown(table()->nodePlayer[otherSeat() - 1].panel); }));
    }
    // The view seat of the second player, 0 while my table does not know him.
    uint16_t otherSeat() const {
        const auto& users = frame->userList();
        const auto it = users.find(static_cast<uint32_t>(other.userId));
        if (it == users.end() || it->second->wTableID != frame->GetTableID()) {
            return 0;
        }
        return layer->SwitchViewChairID(it->second->wChairID);
    }
    uint32_t me() const { return static_cast<uint32_t>(player.userId); }

    // The next chat item and expression of mine relayed to the second player (his own come back to
    // him too and are passed over).
    localplatform::WireRecord nextChat() { return nextFromMe(client::SUB_GF_USER_CHAT, client::CMD_GF_S_UserChat); }
    localplatform::WireRecord nextExpression() {
        return nextFromMe(client::SUB_GF_USER_EXPRESSION, client::CMD_GF_S_UserExpression);
    }
    localplatform::WireRecord nextFromMe(uint16_t sub, std::span<const client::WireField> record) {
        auto f = link->waitFor(client::MDM_GF_FRAME, sub, [&](const native::frame::Frame& relayed) {
            return lptest::readRecord(relayed, record).integer("dwSendUserID") == me();
        });
        EXPECT_TRUE(f) << "nothing of mine reached the other seat";
        return f ? lptest::readRecord(*f, record) : localplatform::WireRecord{};
    }
    void otherSends(uint16_t sub, int item, std::optional<uint32_t> target = std::nullopt) {
        native::CCmd_Data p;
        p.pushword(static_cast<uint16_t>(item));
        if (target) {
            p.pushdword(*target);
        }
        link->send(client::MDM_GF_FRAME, sub, p);
    }

    std::shared_ptr<engine::Node> child(const std::string& name) const { return table()->getChildByName(name); }
    std::shared_ptr<engine::Node> popup() const {
        return director.getRunningScene()->getChildByName("pop_headinfo_layer_game");
    }
    // An expression button of the open info popup.
    static std::shared_ptr<engine::Node> throwButton(int n) {
        auto open = client::GameRoleInfo::current();
        return open ? client::plaza::child(open->layoutRoot(), {"bg_kuang", ("biaoqing_btn" + std::to_string(n)).c_str()})
                    : nullptr;
    }
    // The thrown prop of that armature on the table, if one flies or lands.
    std::shared_ptr<engine::Node> prop(const std::string& armature, const std::string& animation) const {
        return child(armature + animation);
    }

    localplatform::Account other;
    std::unique_ptr<lptest::GameLink> link;
    engine::AudioEngine& audio = engine::AudioEngine::getInstance();
};

TEST_F(TableChatTest, AlonePlayersGetNoChatButtonAndTheOtherPlayersArrivalShowsItForGood) {
    sitDown(roomtest::kPracticeIndex, 1000, "chat_me");
    auto v = table();
    ASSERT_TRUE(v->chatBtn);
    EXPECT_FALSE(shown(v->chatBtn));
    auto panel = std::dynamic_pointer_cast<client::GameChatLayer>(child(client::GameChatLayer::kName));
    ASSERT_TRUE(panel);
    EXPECT_EQ(panel->getLocalZOrder(), 1000);
    EXPECT_FALSE(panel->isShown());

    joinOther();
    EXPECT_TRUE(shown(v->chatBtn));
    EXPECT_EQ(v->chatBtn->getPosition(), (engine::Vec2{1280, 160}));
    // The button brings the panel out on its emoji page, without tabs and without a click.
    const size_t clicks = audio.getCallLog().size();
    tap(v->chatBtn);
    EXPECT_TRUE(panel->isShown());
    EXPECT_FALSE(shown(panel->layoutRoot()->getChildByName("chat_btn")));
    EXPECT_TRUE(shown(panel->layoutRoot()->getChildByName("emoji_bg")));
    EXPECT_FALSE(shown(panel->layoutRoot()->getChildByName("chat_bg")));
    EXPECT_EQ(audio.getCallLog().size(), clicks) << "the chat button plays no click";

    // The player leaves his seat: the button stays.
    const uint16_t seat = otherSeat();
    v->OnUpdateUser(seat, nullptr);
    EXPECT_FALSE(shown(v->nodePlayer[seat - 1].panel));
    EXPECT_TRUE(shown(v->chatBtn));
}

TEST_F(TableChatTest, TheStoredPageKeyChoosesThePanelsFirstPage) {
    // Nothing of the client writes the key; a stored 1 opens the phrases, none the emojis.
    engine::UserDefault::getInstance().setInt(GameViewLayer::kChatPageKey, 1);
    sitDown(roomtest::kPracticeIndex, 1000, "page_me");
    auto panel = std::dynamic_pointer_cast<client::GameChatLayer>(child(client::GameChatLayer::kName));
    ASSERT_TRUE(panel);
    EXPECT_TRUE(panel->layoutRoot()->getChildByName("chat_bg")->isVisible());
    EXPECT_FALSE(panel->layoutRoot()->getChildByName("emoji_bg")->isVisible());
    EXPECT_FALSE(panel->isShown()) << "the panel waits for the chat button";
}

TEST_F(TableChatTest, ChatAndThrowsGoFromOneSeatToTheOtherAndBackWithTheSharedCooldown) {
    sitDown(roomtest::kPracticeIndex, 1000, "chat_me");
    joinOther();
    auto v = table();
    const uint16_t seat = otherSeat();
    const engine::Vec2 at = GameViewLayer::seatPoints()[seat - 1];

    // A phrase from the other seat: a bubble at his seat point with the phrase and its voice.
    audio.reset();
    otherSends(client::SUB_GF_USER_CHAT, 102);
    ASSERT_TRUE(play([&] { return child(GameViewLayer::kBubbleName) != nullptr; }));
    auto bubble = child(GameViewLayer::kBubbleName);
    auto words = bubble->getChildByName<engine::Label>("chat_text");
    ASSERT_TRUE(words);
    EXPECT_EQ(words->getString(), client::yl().CHAT_LAB_LIST[1]);
    const float width = std::max(50.0f, static_cast<float>(words->getString().size()) * 13 + 30);
    EXPECT_FLOAT_EQ(bubble->getContentSize().width, width);
    EXPECT_EQ(bubble->getPosition(), (engine::Vec2{at.x - 20 + width / 2, at.y + 110}));
    EXPECT_EQ(bubble->getLocalZOrder(), GameViewLayer::kBubbleZ);
    bool voiced = false;
    for (const auto& e : audio.getLiveEffects()) {
        voiced = voiced || e.path == "GameChatSound/chat_W2.mp3";
    }
    EXPECT_TRUE(voiced) << "the phrase's voice for a player of face 0";
    run(4.6);
    EXPECT_FALSE(child(GameViewLayer::kBubbleName)) << "the bubble goes after 4 s and a 0.5 s fade";

    // An emoji from the panel goes to the other seat, and its echo shows at mine.
    tap(v->chatBtn);
    auto panel = std::dynamic_pointer_cast<client::GameChatLayer>(child(client::GameChatLayer::kName));
    tap(client::plaza::child(panel->layoutRoot(), {"emoji_bg", "emoji3"}));
    EXPECT_FALSE(panel->isShown()) << "sending parks the panel";
    auto chat = nextChat();
    EXPECT_EQ(chat.integer("wItemIndex"), 203);
    EXPECT_EQ(chat.integer("dwSendUserID"), me());
    const std::string emoji = client::ExternalFun::emojiExName(v->nodePlayer[2].panel->getPosition());
    ASSERT_TRUE(play([&] { return child(emoji) != nullptr; }));

    // A throw at the other player from his head's popup: it flies from my seat to his once relayed.
    client::yl().CHAT_WIAT_TIME = 0;
    tap(v->m_UserHead[2].head);
    EXPECT_FALSE(popup()) << "my own head opens nothing";
    tap(v->m_UserHead[seat - 1].head);
    ASSERT_TRUE(popup());
    // The popup stands 250 from his seat point toward the middle of the table.
    const engine::Vec2 toward{seat >= 4 ? at.x - 250 : at.x + 250, at.y};
    EXPECT_EQ(client::GameRoleInfo::current()->layoutRoot()->getPosition(), toward);
    run(0.15); // the opening's tick
    tap(throwButton(2));
    EXPECT_FALSE(popup()) << "a throw closes the popup";
    auto thrown = nextExpression();
    EXPECT_EQ(thrown.integer("wItemIndex"), 2);
    EXPECT_EQ(thrown.integer("dwSendUserID"), me());
    EXPECT_EQ(thrown.integer("dwTargerUserID"), other.userId);

    // Within the cooldown (checked before waiting on the relay, which takes frames) the popup refuses a
    // throw with a toast and stays.
    tap(v->m_UserHead[seat - 1].head);
    run(0.15);
    tap(throwButton(3));
    EXPECT_TRUE(popup());
    EXPECT_TRUE(toasted("Please wait a moment before throwing again."));

    ASSERT_TRUE(play([&] { return prop("meiguihua_mofabiaoqing", "Animation1") != nullptr; }));
    run(0.5);
    EXPECT_EQ(prop("meiguihua_mofabiaoqing", "Animation1")->getPosition(), v->nodePlayer[seat - 1].panel->getPosition());

    // After the cooldown the throw goes.
    run(static_cast<double>(client::YL::CHAT_WIAT_MAX) / 10);
    tap(throwButton(4));
    EXPECT_EQ(nextExpression().integer("wItemIndex"), 4) << "the refused throw was never sent";

    // The other player throws at me: the prop flies from his seat to mine.
    otherSends(client::SUB_GF_USER_EXPRESSION, 1, me());
    ASSERT_TRUE(play([&] { return prop("jianjiaoji_mofabiaoqing", "Animation1") != nullptr; }));
    run(0.5);
    EXPECT_EQ(prop("jianjiaoji_mofabiaoqing", "Animation1")->getPosition(), v->nodePlayer[2].panel->getPosition());
}

TEST_F(TableChatTest, TheThreeChatEventsSendAsThePanelAndThePopupWould) {
    sitDown(roomtest::kPracticeIndex, 1000, "chat_me");
    joinOther();
    auto* dispatcherNode = table().get();
    base::PostCustomEvent("chatEvent", {{"aniType", 105}}, dispatcherNode);
    EXPECT_EQ(nextChat().integer("wItemIndex"), 105);
    base::PostCustomEvent("emojiEvent", {{"aniType", 212}}, dispatcherNode);
    EXPECT_EQ(nextChat().integer("wItemIndex"), 212);
    client::yl().CHAT_WIAT_TIME = client::YL::CHAT_WIAT_MAX; // the popup's cooldown is not the events'
    base::PostCustomEvent("biaoqingEvent", {{"dwUserID", other.userId}, {"wChairID", 1}, {"aniType", 3}},
                          dispatcherNode);
    const auto thrown = nextExpression();
    EXPECT_EQ(thrown.integer("wItemIndex"), 3);
    EXPECT_EQ(thrown.integer("dwTargerUserID"), other.userId);
    // Their echoes at my seat: the phrase's bubble and the skeletal emoji.
    ASSERT_TRUE(play([&] {
        return child(GameViewLayer::kBubbleName) != nullptr && child("yun_biaoqingdonghuaAnimation1") != nullptr;
    }));
}

TEST_F(TableChatTest, TheBubbleHangsBySeatAndAPhraseEchoAlwaysTakesTheLocalLayout) {
    sitDown(roomtest::kPracticeIndex, 1000, "bubble_me");
    auto v = table();
    const engine::Vec2 point{900, 400};
    struct Case {
        int layoutSeat;
        std::string text;
        engine::Vec2 anchor;
        engine::Vec2 at;   // for the width below
        float labelY;
    };
    const float shortWidth = 50;            // no text: the least width
    const float wideWidth = 20 * 13 + 30;   // 20 single-byte characters
    const std::string wide(20, 'w');
    const Case cases[] = {
        {3, "", {0.5f, 0.5f}, {point.x - 20 + shortWidth / 2, point.y + 110}, 36},
        {1, wide, {1, 0}, {point.x - 35, point.y + 15}, 30},
        {2, "", {1, 0}, {point.x - 35, point.y + 15}, 30},
        {4, wide, {0, 0}, {point.x + 35, point.y + 15}, 30},
        {5, "", {0, 0}, {point.x + 35, point.y + 15}, 30},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.layoutSeat);
        auto bubble = GameViewLayer::_showChatWords(v, c.layoutSeat, c.text, point);
        ASSERT_TRUE(bubble);
        const float width = c.text == wide ? wideWidth : shortWidth;
        EXPECT_EQ(bubble->getContentSize(), (engine::Size{width, GameViewLayer::kBubbleHeight}));
        EXPECT_EQ(bubble->getAnchorPoint(), c.anchor);
        EXPECT_EQ(bubble->getPosition(), c.at);
        EXPECT_EQ(bubble->getOpacity(), GameViewLayer::kBubbleOpacity);
        EXPECT_EQ(bubble->getChildByName("chat_text")->getPosition(), (engine::Vec2{width / 2, c.labelY}));
        bubble->removeFromParent();
    }

    // A phrase without an entry shows the first; a phrase from seat 5 still hangs as the local player's.
    const engine::Vec2 seat5 = GameViewLayer::seatPoints()[4];
    v->onShowChat(5, 150, me());
    auto bubble = child(GameViewLayer::kBubbleName);
    ASSERT_TRUE(bubble);
    auto words = bubble->getChildByName<engine::Label>("chat_text");
    EXPECT_EQ(words->getString(), client::yl().CHAT_LAB_LIST.front());
    EXPECT_EQ(bubble->getAnchorPoint(), (engine::Vec2{0.5f, 0.5f}));
    EXPECT_FLOAT_EQ(bubble->getPositionX() - bubble->getContentSize().width / 2, seat5.x - 20);
    EXPECT_FLOAT_EQ(bubble->getPositionY(), seat5.y + 110);
}

class TableMenuTest : public TableChatTest {
protected:
    void SetUp() override {
        TableChatTest::SetUp();
        sitDown(roomtest::kPracticeIndex, 1000, "menu_me");
        table()->ShowMenuPanel(true);
        run(0.4);
        ASSERT_TRUE(shown(table()->panel_menu));
    }
    template <class T>
    std::shared_ptr<T> opened() const {
        std::shared_ptr<T> found;
        for (const auto& c : table()->getChildren()) {
            if (auto t = std::dynamic_pointer_cast<T>(c)) {
                found = t;
            }
        }
        return found;
    }
};

TEST_F(TableMenuTest, TheHelpButtonOpensTheGamesRulesOverTheTable) {
    tap(table()->help_btn);
    auto rules = opened<client::RuleLayer>();
    ASSERT_TRUE(rules) << "the hall's rules popup, made through the game's module";
    EXPECT_EQ(rules->getLocalZOrder(), GameViewLayer::kRulesZ);
    EXPECT_FLOAT_EQ(rules->node_item->getScale(), 0.7f);
    run(0.55);
    EXPECT_FLOAT_EQ(rules->node_item->getScale(), static_cast<float>(base::appdf().g_scaleY));

    // The rules page: the hands and the betting, in a page that scrolls to its end.
    auto page = rules->node_item->getChildByName<engine::ScrollView>("scrollView");
    ASSERT_TRUE(page);
    auto text = page->getInnerContainer()->getChildByName<engine::Text>("text_rules");

    ASSERT_TRUE(text);
    for (const char* part : {"trail", "pure sequence", "side show", "pot limit"}) {
        EXPECT_NE(text->getString().find(part), std::string::npos) << part;
    }
    EXPECT_GT(page->getInnerContainerSize().height, page->getContentSize().height);
    page->jumpToBottom();
    EXPECT_FLOAT_EQ(page->getInnerContainer()->getPositionY(), 0);

    // Its shade keeps the table's touches; its close button removes it with a click.
    tap(rules->node_item->getChildByName("btn_close"));
    EXPECT_FALSE(rules->getParent());
    // The help button takes one tap a second: each accepted tap makes a new popup.
    tap(table()->help_btn);
    EXPECT_FALSE(opened<client::RuleLayer>()) << "within the second of the last tap";
    run(1);
    tap(table()->help_btn);
    auto second = opened<client::RuleLayer>();
    ASSERT_TRUE(second);
    EXPECT_NE(second, rules);
}

TEST_F(TableMenuTest, TheSettingsButtonOpensTheSettingsWithoutLogOutAndTheSwitchesActOnTheAudio) {
    auto& store = engine::UserDefault::getInstance();
    EXPECT_TRUE(table()->sound_btn->isSelected()) << "music or sound on";
    tap(table()->sound_btn);
    auto settings = opened<client::SettingLayer>();
    ASSERT_TRUE(settings);
    EXPECT_EQ(settings->_scene.lock(), table()) << "owned by the table";
    EXPECT_FALSE(settings->node_item->getChildByName("btn_logout")->isVisible());
    // No version store behind the test's hall: the stored versions read 0, with the game's place.
    EXPECT_EQ(client::plaza::textOf(settings->node_item->getChildByName("text_versions")), "Versions:1.0.0.0.1");

    tap(settings->node_item->getChildByName("checkBox_2"));
    EXPECT_FALSE(store.getBool("soundable", true));
    EXPECT_EQ(audio.getEffectsVolume(), 0);
    tap(settings->node_item->getChildByName("checkBox_1"));
    EXPECT_FALSE(store.getBool("vocieable", true));
    EXPECT_EQ(audio.getMusicVolume(), 0);
    EXPECT_EQ(audio.getMusicState(), engine::AudioEngine::MusicState::Paused);
    tap(settings->node_item->getChildByName("checkBox_1"));
    EXPECT_TRUE(store.getBool("vocieable", false));
    EXPECT_NE(audio.getMusicPath().find("sound/HallBG.mp3"), std::string::npos)
        << audio.getMusicPath() << ": the hall's music at a table";
    EXPECT_GT(audio.getMusicVolume(), 0);

    tap(settings->node_item->getChildByName("btn_close"));
    EXPECT_FALSE(settings->getParent());
}

TEST_F(TableMenuTest, TheResultBoardsButtonsContinueAtTheTableOrAskForAnotherTable) {
    const auto config = client::getConfig(game201::GameEndView::kFont, game201::GameEndView::kFontSize);
    auto board = game201::GameEndView::create(config);
    table()->addChild(board, 20);
    ASSERT_TRUE(board->btnChangeTable) << "the practice room has no anti-cheat rule";

    table()->text_totalcount->setString("55");
    tap(board->btnContinue);
    EXPECT_FALSE(board->isVisible());
    EXPECT_EQ(text(table()->text_totalcount), "0") << "continue resets the table";
    EXPECT_FALSE(frame->isChangeDesk());

    board->setVisible(true);
    tap(board->btnChangeTable);
    EXPECT_FALSE(board->isVisible());
    EXPECT_TRUE(frame->isChangeDesk());
}

} // namespace
