// The real program at a Teen Patti table with a second player, tapped as a player would: the guest opens
// the rules and the settings from the table's menu, sends an emoji from the chat panel and throws a prop
// at the other player, whose phrase shows at the guest's table; the other player then asks for a show,
// which the guest's table shows on the VS overlay and ends on the result board. The second player is a
// raw link of the test at the same table; it sees what the guest sent as the server relays it.

#include "tests/program/ProgramFixture.h"

#include "localplatform/game/GameServer.h"
#include "tests/localplatform/GameClient.h"
#include "tests/support/ClientEnvironment.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <thread>

namespace {

using programtest::ProgramTest;
using namespace std::chrono_literals;

constexpr uint32_t kKindVersion = 101122049; // the seeded game list's client version of 201
constexpr int kPhrase = 102;
constexpr int kEmoji = 203;
constexpr int kThrow = 1;

// The second player: seated first at a table of his own, he waits for the guest. Once the guest's emoji
// and prop have reached him he says a phrase, and on his turn he asks for a show.
class OtherPlayer {
public:
    OtherPlayer(uint16_t port, const std::string& validation, const localplatform::Account& account)
        : link_(port, validation)
        , userId_(static_cast<uint32_t>(account.userId)) {
        if (link_.connected()) {
            link_.logon(201, kKindVersion, userId_, account.dynamicPassword);
        }
        thread_ = std::thread([this] { run(); });
    }
    ~OtherPlayer() {
        stop_ = true;
        thread_.join();
    }
    OtherPlayer(const OtherPlayer&) = delete;
    OtherPlayer& operator=(const OtherPlayer&) = delete;

    struct Seen {
        std::vector<int> chats;       // chat items of others relayed to him
        std::vector<int> expressions; // prop throws of others relayed to him
        bool showAsked = false;
        bool handEnded = false;
    };
    Seen seen() {
        std::lock_guard lock(mutex_);
        return seen_;
    }

private:
    void run() {
        using namespace client;
        uint16_t chair = INVALID_CHAIR;
        uint16_t current = INVALID_CHAIR;
        bool phraseSaid = false;
        while (!stop_ && link_.connected()) {
            const auto asked = std::chrono::steady_clock::now();
            auto f = link_.next();
            if (!f) {
                // Nothing within the link's wait is quiet; nothing at once is a closed link.
                if (std::chrono::steady_clock::now() - asked < 1s) {
                    return;
                }
                continue;
            }
            std::lock_guard lock(mutex_);
            if (f->main == MDM_GR_USER && f->sub == SUB_GR_USER_STATUS) {
                const auto status = lptest::readUserStatus(*f);
                if (status.userId == userId_) {
                    chair = status.chair;
                }
            } else if (f->main == MDM_GF_FRAME && f->sub == SUB_GF_USER_CHAT) {
                const auto r = lptest::readRecord(*f, CMD_GF_S_UserChat);
                if (r.integer("dwSendUserID") != userId_) {
                    seen_.chats.push_back(static_cast<int>(r.integer("wItemIndex")));
                }
            } else if (f->main == MDM_GF_FRAME && f->sub == SUB_GF_USER_EXPRESSION) {
                const auto r = lptest::readRecord(*f, CMD_GF_S_UserExpression);
                if (r.integer("dwSendUserID") != userId_) {
                    seen_.expressions.push_back(static_cast<int>(r.integer("wItemIndex")));
                }
            } else if (f->main == MDM_GF_GAME) {
                switch (f->sub) {
                case tp201::SUB_S_GAME_START:
                    current = static_cast<uint16_t>(lptest::readRecord(*f, tp201::CMD_S_GameStart).integer("wCurrentUser"));
                    break;
                case tp201::SUB_S_PLAYER_BET:
                    current = static_cast<uint16_t>(lptest::readRecord(*f, tp201::CMD_S_AddScore).integer("wCurrentUser"));
                    break;
                case tp201::SUB_S_PLAYER_LOOK_CARD:
                    break;
                case tp201::SUB_S_GAME_END:
                    seen_.handEnded = true;
                    current = INVALID_CHAIR;
                    break;
                default:
                    break;
                }
            }
            const bool reached = !seen_.chats.empty() && !seen_.expressions.empty();
            if (reached && !phraseSaid) {
                native::CCmd_Data p;
                p.pushword(static_cast<uint16_t>(kPhrase));
                link_.send(MDM_GF_FRAME, SUB_GF_USER_CHAT, p);
                phraseSaid = true;
            }
            if (reached && !seen_.showAsked && !seen_.handEnded && chair != INVALID_CHAIR && current == chair) {
                link_.compare(chair);
                seen_.showAsked = true;
            }
        }
    }

    lptest::GameLink link_;
    const uint32_t userId_;
    std::atomic<bool> stop_{false};
    std::mutex mutex_;
    Seen seen_;
    std::thread thread_;
};

class TableSocialRoadTest : public ProgramTest {
protected:
    void SetUp() override {
        ProgramTest::SetUp();
        // Tables of players only, who sit together; turns long enough for the guest's taps.
        localplatform::GameTiming timing;
        timing.turnTime = 60s;
        timing.resultPause = 1s;
        timing.startCountdown = 1s;
        for (size_t i = 0; i < platform.gameServerCount(); ++i) {
            auto* room = platform.game(i);
            if (!room || room->room().wKindID != 201) {
                continue;
            }
            room->setTiming(timing);
            room->setTablePlayers(1);
            room->setPlayersTogether(true);
            // One other player waits in each room, whichever the guest enters.
            localplatform::AccountSpec spec;
            spec.account = "other" + std::to_string(i);
            spec.password = "secret-" + spec.account;
            spec.nickname = "Other" + std::to_string(i);
            spec.machineId = "machine-" + spec.account;
            spec.score = 100000;
            auto account = platform.accounts().create(spec);
            account.dynamicPassword = platform.accounts().issueDynamicPassword(account.userId);
            others.push_back(
                std::make_unique<OtherPlayer>(platform.gamePort(i), platform.seed().validation(), account));
        }
    }
    void TearDown() override {
        others.clear();
        ProgramTest::TearDown();
    }

    std::vector<std::unique_ptr<OtherPlayer>> others;
};

TEST_F(TableSocialRoadTest, MenuPopupsChatAThrowAndAShowOnTheOverlays) {
    const auto run = runScript(std::string(programtest::kGuestToTeenPattiRoom) + R"(# at the table: the other player's arrival shows the chat button
wait chatBtn 120
tableoverlays
dump @OUT@/table.json
# the menu: the rules
tablemenu
wait panel_menu/btn_help 10
sleep 0.5
tap panel_menu/btn_help
wait text_rules 10
sleep 0.6
dump @OUT@/rules.json
tap quindalo_rule/node_item/btn_close
gone quindalo_rule 10
# the settings, with the game's version and no log-out
sleep 1.1
tap panel_menu/btn_setting
wait text_versions 10
sleep 0.6
dump @OUT@/settings.json
tap quindalo_setting/node_item/btn_close
gone quindalo_setting 10
# an emoji from the chat panel
tap chatBtn
wait emoji_bg/emoji3 10
sleep 0.3
tap emoji_bg/emoji3
sleep 0.3
dump @OUT@/emoji.json
# a prop thrown at the other player, at seat 2
tap Panel2/headNode
wait bg_kuang/biaoqing_btn1 10
sleep 0.5
tap bg_kuang/biaoqing_btn1
sleep 0.5
dump @OUT@/throw.json
# the other player's phrase
wait chat_words 30
dump @OUT@/phrase.json
# bet on my turns until the other player asks for a show
whenever btn_bet
wait CompareView 120
sleep 0.7
dump @OUT@/compare.json
wait GameEndView 60
whenever btn_bet off
dump @OUT@/result.json
quit 0
)",
                               300);
    std::string seenText;
    for (const auto& other : others) {
        const auto seen = other->seen();
        seenText += "other seat: " + std::to_string(seen.chats.size()) + " chats, " +
                    std::to_string(seen.expressions.size()) + " throws, show " + (seen.showAsked ? "asked" : "not asked") +
                    ", hand " + (seen.handEnded ? "ended" : "not ended") + "\n";
    }
    ASSERT_EQ(run.exitCode, 0) << seenText << run.log;

    // The guest's emoji and prop reached the other player, who asked for the show.
    bool reached = false;
    for (const auto& other : others) {
        const auto seen = other->seen();
        if (seen.chats.empty()) {
            continue;
        }
        reached = true;
        EXPECT_EQ(seen.chats, std::vector<int>{kEmoji});
        EXPECT_EQ(seen.expressions, std::vector<int>{kThrow});
        EXPECT_TRUE(seen.showAsked);
    }
    EXPECT_TRUE(reached) << "nothing of the guest reached the other seat";

    // Each step's screen in its dump.
    const auto shown = [&](const char* file, const std::string& name) {
        const auto tree = readJson(file);
        return findShown(tree, name) != nullptr;
    };
    EXPECT_TRUE(shown("table.json", "chatBtn"));
    // The hall's marquee bar, copied onto the table's top panel, waits hidden for a message.
    const auto table = readJson("table.json");
    const auto* top = findShown(table, "top_Panel");
    ASSERT_NE(top, nullptr);
    const auto* bar = findNode(*top, [](const nlohmann::json& n) { return n.value("image", "") == "public/gamelababg.png"; });
    ASSERT_NE(bar, nullptr);
    EXPECT_FALSE(bar->value("visible", true));
    EXPECT_DOUBLE_EQ(bar->value("x", 0.0), 667);
    EXPECT_TRUE(shown("rules.json", "quindalo_rule"));
    EXPECT_TRUE(shown("rules.json", "text_rules"));
    const auto settings = readJson("settings.json");
    const auto* versions = findShown(settings, "text_versions");
    ASSERT_NE(versions, nullptr);
    EXPECT_EQ(versions->value("text", "").rfind("Versions:", 0), 0u) << versions->dump();
    const auto* logout = findNamed(settings, "btn_logout");
    ASSERT_NE(logout, nullptr);
    EXPECT_FALSE(logout->value("visible", true)) << "no log-out at a table";
    EXPECT_TRUE(shown("throw.json", "GameViewLayer"));
    EXPECT_EQ(findShown(readJson("throw.json"), "bg_kuang"), nullptr) << "a throw closes the info popup";
    const auto phrase = readJson("phrase.json");
    const auto* bubble = findShown(phrase, "chat_words");
    ASSERT_NE(bubble, nullptr);
    EXPECT_NE(findNode(*bubble, [](const nlohmann::json& n) { return !n.value("text", "").empty(); }), nullptr);

    // The show on the VS overlay: both frames, both hands, and the result board's columns.
    const auto compare = readJson("compare.json");
    const auto* overlay = findShown(compare, "CompareView");
    ASSERT_NE(overlay, nullptr);
    int backs = 0;
    for (const auto& child : overlay->value("children", nlohmann::json::array())) {
        const std::string image = child.value("image", "");
        backs += child.value("visible", false) && (image == "card_back.png" || image == "card_break.png") ? 1 : 0;
    }
    EXPECT_EQ(backs, 6);
    EXPECT_EQ(findShown(compare, "GameEndView"), nullptr) << "the board waits for the end of the comparison";
    const auto result = readJson("result.json");
    const auto* board = findShown(result, "GameEndView");
    ASSERT_NE(board, nullptr);
    EXPECT_NE(findShown(*board, "bt_gameend_continue"), nullptr);
    int scores = 0;
    for (const auto& child : board->value("children", nlohmann::json::array())) {
        const std::string text = child.value("text", "");
        scores += child.value("visible", false) && !text.empty() && (text[0] == '+' || text[0] == '-') ? 1 : 0;
    }
    EXPECT_EQ(scores, 2) << "a winner and a loser";
}

} // namespace
