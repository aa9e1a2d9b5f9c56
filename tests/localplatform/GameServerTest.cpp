/*
 * Drives real game rooms over loopback sockets and checks both what the server sends and what it
 * stores. A test sets a room's timing, table size, seed or deal first, because a quick table
 * starts its hand moments after a player is seated. It then creates an account, logs on through a
 * raw link and reads frames in arrival order. Waiting for a message consumes the frames before it,
 * so the waits must follow the server's sending order; frames already read stay available in the
 * link's list. Wallets, room locks and table states are read directly from the platform to compare
 * them with the messages.
 */
#include "Fixture.h"
#include "GameClient.h"
#include "download/211/header/CMD_Game.h"

#include <future>
#include <set>

namespace {

using namespace client;
using namespace std::chrono_literals;
using localplatform::GameServer;
using lptest::GameLink;
using lptest::readRecord;
using lptest::readUserEnter;
using lptest::readUserStatus;

// The seeded rooms: Teen Patti practice (cell 1), bronze (cell 1, entry 50), silver (cell 10, entry 500);
// Joker practice.
constexpr uint16_t kPractice = 101;
constexpr uint16_t kBronze = 102;
constexpr uint16_t kSilver = 103;
constexpr uint16_t kJokerPractice = 201;
constexpr uint32_t kVersion = 101122049; // the seeded game list's client version

// Quick tables: no countdown, bots that move at once, turns that do not run out during a test.
localplatform::GameTiming quick() {
    // Tests override single fields of this set before they hand it to setTiming. The 60 s result
    // pause holds back a second hand, so a test can inspect the table after the first one.
    localplatform::GameTiming t;
    t.turnTime = 30s;
    t.botDelay = 1ms;
    t.resultPause = 60s;
    t.startCountdown = 1ms;
    return t;
}

class GameServerTest : public lptest::PlatformTest {
protected:
    // The logon sends the dynamic password, not the account password, so one is issued here and
    // stored in the returned account. The score becomes the wallet balance that later checks start
    // from, so names must differ within one test.
    localplatform::Account player(const std::string& name, double score) {
        localplatform::AccountSpec spec;
        spec.account = name;
        spec.password = "secret-" + name;
        spec.nickname = name;
        spec.score = score;
        auto account = platform.accounts().create(spec);
        account.dynamicPassword = platform.accounts().issueDynamicPassword(account.userId);
        return account;
    }

    GameServer& room(uint16_t serverId) {
        GameServer* g = platform.gameRoom(serverId);
        EXPECT_NE(g, nullptr) << "room " << serverId;
        return *g;
    }

    // Server index and port index run in parallel, so the room's position in the list gives its
    // port. An unknown room fails the test and gives 0.
    uint16_t portOf(uint16_t serverId) {
        for (size_t i = 0; i < platform.gameServerCount(); ++i) {
            if (platform.game(i) && platform.game(i)->room().wServerID == serverId) {
                return platform.gamePort(i);
            }
        }
        ADD_FAILURE() << "no game server runs room " << serverId;
        return 0;
    }

    // The link's constructor has already sent the validation string when this returns, so the
    // caller's next message can be the logon.
    std::unique_ptr<GameLink> connect(uint16_t serverId) {
        auto link = std::make_unique<GameLink>(portOf(serverId), platform.seed().validation());
        EXPECT_TRUE(link->connected());
        return link;
    }

    // Logs the player on and reads up to the status message that seats it; gives its chair.
    std::unique_ptr<GameLink> enter(const localplatform::Account& a, uint16_t serverId, uint16_t kind = 201,
                                    uint16_t* chair = nullptr) {
        // The frames up to the seating message are consumed here, including the logon replies; a
        // test that checks those must use connect and logon itself.
        auto link = connect(serverId);
        link->logon(kind, kVersion, static_cast<uint32_t>(a.userId), a.dynamicPassword);
        // The seating message is matched on both user and status, since other users' status
        // messages can arrive on the same link.
        auto seated = link->waitFor(MDM_GR_USER, SUB_GR_USER_STATUS, [&](const native::frame::Frame& f) {
            const auto s = readUserStatus(f);
            return s.userId == a.userId && s.status == US_SIT;
        });
        EXPECT_TRUE(seated) << "the server seats the player";
        if (seated && chair) {
            *chair = readUserStatus(*seated).chair;
        }
        return link;
    }

    double walletScore(const localplatform::Account& a) { return platform.accounts().wallet(a.userId).score; }

    // Waits until the room's io thread has done what was queued before (a drop, a closed link).
    void settle(uint16_t serverId) {
        // A task is posted to the server that runs the room, and the test thread blocks until it
        // has run. Without this wait a test could read the room's state before a dropped link had
        // been handled.
        for (size_t i = 0; i < platform.gameServerCount(); ++i) {
            if (platform.game(i) && platform.game(i)->room().wServerID == serverId) {
                std::promise<void> done;
                platform.gameServer(i).post([&] { done.set_value(); });
                done.get_future().wait();
            }
        }
    }
};

// Follows one logon frame by frame with next(), so an extra, missing or reordered reply fails
// here. The 60 s countdown keeps a hand from starting in between, which would mix game messages
// into the sequence.
TEST_F(GameServerTest, TheRoomLogonSeatsThePlayerAtATableOfBotsAndTheGameOptionGetsTheScene) {
    GameServer& silver = room(kSilver);
    auto timing = quick();
    timing.startCountdown = 60s; // the table waits in its countdown during this test
    silver.setTiming(timing);
    const auto alice = player("alice", 1000);
    auto link = connect(kSilver);
    link->logon(201, kVersion, static_cast<uint32_t>(alice.userId), alice.dynamicPassword);

    // The logon replies in their order.
    auto f = link->next();
    ASSERT_TRUE(f);
    EXPECT_EQ(f->main, MDM_GR_LOGON);
    EXPECT_EQ(f->sub, SUB_GR_LOGON_SUCCESS);
    f = link->next();
    ASSERT_TRUE(f);
    ASSERT_EQ(f->sub, SUB_GR_CONFIG_SERVER);
    {
        // The body is three words and a dword, 10 bytes; the check of the remaining length catches
        // a field added at the end.
        auto p = native::CCmd_Data::fromBody(f->main, f->sub, f->body);
        EXPECT_EQ(p->readword(), 10) << "tables";
        EXPECT_EQ(p->readword(), 5) << "chairs";
        EXPECT_EQ(p->readword(), GAME_GENRE_GOLD);
        EXPECT_EQ(p->readdword(), 0u);
        EXPECT_EQ(p->remaining(), 0u);
    }
    f = link->next();
    ASSERT_TRUE(f);
    EXPECT_EQ(f->sub, SUB_GR_CONFIG_FINISH);
    f = link->next();
    ASSERT_TRUE(f);
    ASSERT_EQ(f->sub, SUB_GR_USER_ENTER) << "the own record comes first";
    ASSERT_EQ(f->body.size(), 110u);
    const auto own = readUserEnter(*f);
    EXPECT_EQ(own.userId, alice.userId);
    EXPECT_EQ(own.gameId, alice.gameId);
    EXPECT_EQ(own.nickname, "alice");
    // The own record is sent before the seating, so it carries the invalid table and chair and the
    // free status; the table comes later in a status message.
    EXPECT_EQ(own.table, INVALID_TABLE);
    EXPECT_EQ(own.chair, INVALID_CHAIR);
    EXPECT_EQ(own.status, US_FREE);
    EXPECT_EQ(own.score, 1000.0);
    EXPECT_FALSE(own.bot);
    f = link->next();
    ASSERT_TRUE(f);
    ASSERT_EQ(f->main, MDM_GR_STATUS);
    ASSERT_EQ(f->sub, SUB_GR_TABLE_INFO);
    {
        // A word with the table count leads, then one fixed-size entry for each of the 10 tables.
        // The size check covers the whole list, while the fields are read for table 0 alone.
        auto p = native::CCmd_Data::fromBody(f->main, f->sub, f->body);
        ASSERT_EQ(p->readword(), 10);
        EXPECT_EQ(f->body.size(), 2u + 10 * SIZE_tagTableStatus);
        p->readbyte();
        EXPECT_EQ(p->readbyte(), 0) << "no hand runs";
        EXPECT_EQ(p->readint(), 10) << "the cell score";
    }
    f = link->next();
    ASSERT_TRUE(f);
    EXPECT_EQ(f->sub, SUB_GR_LOGON_FINISH);

    // Then the server seats the player and fills the table with bots.
    f = link->next();
    ASSERT_TRUE(f);
    ASSERT_EQ(f->sub, SUB_GR_USER_STATUS);
    const auto seated = readUserStatus(*f);
    EXPECT_EQ(seated.userId, alice.userId);
    EXPECT_EQ(seated.table, 0);
    EXPECT_EQ(seated.status, US_SIT);
    // Starts with the player's own chair, so a bot placed on it fails the insert below just as two
    // bots on one chair would.
    std::set<uint16_t> chairs{seated.chair};
    std::vector<uint32_t> bots;
    // Three bots and the player make the 4 that the wait message reports in cbPlayerCount, which
    // leaves one of the five chairs empty.
    for (int i = 0; i < 3; ++i) {
        f = link->next();
        ASSERT_TRUE(f);
        ASSERT_EQ(f->sub, SUB_GR_USER_ENTER);
        ASSERT_EQ(f->body.size(), 110u);
        const auto bot = readUserEnter(*f);
        EXPECT_TRUE(bot.bot);
        EXPECT_EQ(bot.table, 0);
        EXPECT_EQ(bot.status, US_SIT);
        EXPECT_FALSE(bot.nickname.empty());
        // Bots must meet the room's entry of 500 as well.
        EXPECT_GE(bot.score, 500.0);
        EXPECT_TRUE(chairs.insert(bot.chair).second) << "a chair of its own";
        bots.push_back(bot.userId);
    }
    const auto wait = link->waitFor(MDM_GF_GAME, tp201::SUB_S_WAIT_START);
    ASSERT_TRUE(wait);
    const auto waitRecord = readRecord(*wait, tp201::CMD_S_WaitStart);
    EXPECT_EQ(waitRecord.real("lPlayerScore"), 1000.0);
    EXPECT_EQ(waitRecord.integer("cbPlayerCount"), 4);
    // The full 60 s of startCountdown; a table still on the 1 ms of quick() would not show it.
    EXPECT_EQ(waitRecord.integer("dwTimeLeave"), 60);
    EXPECT_EQ(platform.accounts().lockRoom(alice.userId).serverId, kSilver)
        << "the logon record names the room";

    link->gameOption(kVersion);
    const auto status = link->waitFor(MDM_GF_FRAME, SUB_GF_GAME_STATUS);
    ASSERT_TRUE(status);
    EXPECT_EQ(readRecord(*status, CMD_GF_GameStatus).integer("cbGameStatus"), tp201::GAME_STATUS_WAIT);
    // Read with next() and not waitFor, because the scene has to follow the status message
    // directly.
    f = link->next();
    ASSERT_TRUE(f);
    ASSERT_EQ(f->sub, SUB_GF_GAME_SCENE);
    ASSERT_EQ(f->body.size(), tp201::SIZE_CMD_S_StatusFree);
    const auto scene = readRecord(*f, tp201::CMD_S_StatusFree);
    EXPECT_EQ(scene.real("lCellScore"), 10.0);
    EXPECT_EQ(scene.real("lPlayerScore"), 1000.0);
    EXPECT_EQ(scene.real("lChaalLimit"), 1280.0);
    // The countdown began at 60 s, so anything above 50 leaves about ten seconds for a slow run.
    // The total below is 30, the turn time set by quick(), and not the length of the countdown.
    EXPECT_GT(scene.integer("nTimeLeave"), 50);
    EXPECT_EQ(scene.integer("nTotalTime"), 30);

    // Heartbeat, chat and expressions at the table.
    link->send(MDM_GR_USER, SUB_GR_USER_HEARBEAT);
    // The heartbeat is answered with the same main and sub id, so waiting for that pair is enough
    // to see the reply.
    EXPECT_TRUE(link->waitFor(MDM_GR_USER, SUB_GR_USER_HEARBEAT));
    native::CCmd_Data chat;
    chat.pushword(101);
    link->send(MDM_GF_FRAME, SUB_GF_USER_CHAT, chat);
    const auto echoed = link->waitFor(MDM_GF_FRAME, SUB_GF_USER_CHAT);
    ASSERT_TRUE(echoed);
    const auto chatRecord = readRecord(*echoed, CMD_GF_S_UserChat);
    EXPECT_EQ(chatRecord.integer("dwSendUserID"), alice.userId);
    EXPECT_EQ(chatRecord.integer("wItemIndex"), 101);
    native::CCmd_Data throwAt;
    // The item index goes first and the target user second; the echo adds the sender and must
    // return both values unchanged.
    throwAt.pushword(3);
    throwAt.pushdword(bots[0]);
    link->send(MDM_GF_FRAME, SUB_GF_USER_EXPRESSION, throwAt);
    const auto thrown = link->waitFor(MDM_GF_FRAME, SUB_GF_USER_EXPRESSION);
    ASSERT_TRUE(thrown);
    const auto expr = readRecord(*thrown, CMD_GF_S_UserExpression);
    EXPECT_EQ(expr.integer("dwSendUserID"), alice.userId);
    EXPECT_EQ(expr.integer("dwTargerUserID"), bots[0]);
    EXPECT_EQ(expr.integer("wItemIndex"), 3);

    // A second player gets every user of the room and a table of its own; the first one sees it enter.
    const auto bob = player("bob", 800);
    auto second = connect(kSilver);
    second->logon(201, kVersion, static_cast<uint32_t>(bob.userId), bob.dynamicPassword);
    // Stopping at the end of the logon matters for the count below: the bots that join bob's own
    // table are announced after it and are not yet in seen().
    ASSERT_TRUE(second->waitFor(MDM_GR_LOGON, SUB_GR_LOGON_FINISH));
    std::set<uint32_t> users;
    for (const auto& frame : second->seen()) {
        if (frame.main == MDM_GR_USER && frame.sub == SUB_GR_USER_ENTER) {
            EXPECT_EQ(frame.body.size(), 110u);
            users.insert(readUserEnter(frame).userId);
        }
    }
    // One record for bob himself, one for alice and three for her bots. The set drops repeated
    // user ids, so a user announced twice would not raise the count.
    EXPECT_EQ(users.size(), 5u) << "bob, alice and alice's three bots";
    EXPECT_TRUE(users.contains(static_cast<uint32_t>(alice.userId)));
    const auto bobSeated =
        second->waitFor(MDM_GR_USER, SUB_GR_USER_STATUS, [&](const native::frame::Frame& s) {
            return readUserStatus(s).userId == bob.userId;
        });
    ASSERT_TRUE(bobSeated);
    // Table 0 still has a free chair, with four of five taken, yet bob is seated at the next
    // table.
    EXPECT_EQ(readUserStatus(*bobSeated).table, 1);
    // Alice's link may carry records of other users first, so the wait filters on bob's id.
    EXPECT_TRUE(link->waitFor(MDM_GR_USER, SUB_GR_USER_ENTER, [&](const native::frame::Frame& e) {
        return readUserEnter(e).userId == bob.userId;
    }));
}

// Runs a table of logons that each break one condition, then a truncated logon, then a player
// whose seat is held by another room. The order matters: the check that bronze is empty comes
// before any player is seated.
TEST_F(GameServerTest, RefusedRoomLogons) {
    const auto poor = player("poor", 10);
    const auto rich = player("rich", 5000);
    // When closes is false the test makes no claim about the link; it does not assert that the
    // link stays open.
    struct Case {
        const char* what;
        uint16_t room;
        uint16_t kind;
        uint32_t version;
        uint32_t userId;
        std::string password;
        int code; // 0: the update notice
        bool closes;
    };
    // Apart from the first, the cases start from a logon that would succeed for rich and change
    // one value. The first one uses poor, whose score of 10 is below the bronze entry of 50.
    const Case cases[] = {
        {"too little score for the room", kBronze, 201, kVersion, static_cast<uint32_t>(poor.userId),
         poor.dynamicPassword, ROOM_LOGON_NO_SCORE, false},
        {"a wrong dynamic password", kBronze, 201, kVersion, static_cast<uint32_t>(rich.userId),
         std::string(32, 'A'), ROOM_LOGON_CREDENTIALS, true},
        {"an unknown user", kBronze, 201, kVersion, 987654, rich.dynamicPassword, ROOM_LOGON_CREDENTIALS,
         true},
        {"a kind the room does not run", kBronze, 211, kVersion, static_cast<uint32_t>(rich.userId),
         rich.dynamicPassword, ROOM_LOGON_NO_ROOM, true},
        {"another client version", kBronze, 201, kVersion + 1, static_cast<uint32_t>(rich.userId),
         rich.dynamicPassword, 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto link = connect(c.room);
        link->logon(c.kind, c.version, c.userId, c.password);
        auto f = link->next();
        ASSERT_TRUE(f);
        ASSERT_EQ(f->main, MDM_GR_LOGON);
        // The update notice is a message of its own, with no failure code or text to read, so the
        // remaining checks are skipped.
        if (c.code == 0) {
            EXPECT_EQ(f->sub, SUB_GR_UPDATE_NOTIFY);
            continue;
        }
        ASSERT_EQ(f->sub, SUB_GR_LOGON_FAILURE);
        auto p = native::CCmd_Data::fromBody(f->main, f->sub, f->body);
        // The failure body is the code, the lock kind, the lock server and a text. Both lock
        // fields are 0 unless the refusal is due to a seat held elsewhere.
        EXPECT_EQ(p->readint(), c.code);
        EXPECT_EQ(p->readdword(), 0u);
        EXPECT_EQ(p->readdword(), 0u);
        const std::string text = p->readstring();
        EXPECT_FALSE(text.empty());
        if (c.code == ROOM_LOGON_NO_SCORE) {
            // The text must tell the player the score the room asks for, which is 50 in bronze.
            EXPECT_NE(text.find("50"), std::string::npos) << text;
        }
        if (c.closes) {
            EXPECT_TRUE(link->closedByPeer());
        }
    }
    EXPECT_EQ(room(kBronze).userCount(), 0u) << "nobody entered";

    // A short logon is refused, and the link closed.
    auto shortLink = connect(kBronze);
    // Only kind and version, 6 bytes of the 213 a full logon has.
    native::CCmd_Data truncated;
    truncated.pushword(201);
    truncated.pushdword(kVersion);
    shortLink->send(MDM_GR_LOGON, SUB_GR_LOGON_MOBILE, truncated);
    const auto refused = shortLink->waitFor(MDM_GR_LOGON, SUB_GR_LOGON_FAILURE);
    ASSERT_TRUE(refused);
    EXPECT_EQ(native::CCmd_Data::fromBody(refused->main, refused->sub, refused->body)->readint(),
              ROOM_LOGON_BAD_REQUEST);
    EXPECT_TRUE(shortLink->closedByPeer());

    // A player seated in one room is refused by another, which names the room that holds it.
    room(kSilver).setTiming(quick());
    // The link has to stay in scope until the second logon is answered, since its destructor
    // closes the socket and the seat in silver is what causes the refusal.
    auto seated = enter(rich, kSilver);
    auto elsewhere = connect(kBronze);
    elsewhere->logon(201, kVersion, static_cast<uint32_t>(rich.userId), rich.dynamicPassword);
    const auto locked = elsewhere->waitFor(MDM_GR_LOGON, SUB_GR_LOGON_FAILURE);
    ASSERT_TRUE(locked);
    auto p = native::CCmd_Data::fromBody(locked->main, locked->sub, locked->body);
    EXPECT_EQ(p->readint(), ROOM_LOGON_LOCKED);
    EXPECT_EQ(p->readdword(), 201u) << "the lock kind";
    EXPECT_EQ(p->readdword(), kSilver) << "the lock server";
}

// Plays the own chair's turns as the table's controls would: the stake the controls offer (blind after
// the bot), then a show. Gives the end record.
class HandPlayer {
public:
    // Keeps a reference to the link, which must outlive this object. One object serves one hand,
    // because the last stake and the show flag are never reset.
    HandPlayer(GameLink& link, uint16_t chair, double cell)
        : link_(link)
        , chair_(chair)
        , cell_(cell) {}

    // Reads frames until the end record comes, and acts when a message passes the turn to the own
    // chair. With showAfterBets of 1 the first turn bets and the second asks for the show; with 0
    // the first turn already does. Gives nothing when the server refuses a move, the link closes
    // or no frame comes in time.
    std::optional<localplatform::WireRecord> play(int showAfterBets) {
        int bets = 0;
        while (auto f = link_.next()) {
            if (f->main != MDM_GF_GAME) {
                continue;
            }
            // Reset for each frame, so a message that names no next player, such as a look, cannot
            // trigger a second move in the same turn.
            uint16_t current = INVALID_CHAIR;
            switch (f->sub) {
            case tp201::SUB_S_GAME_START: {
                const auto r = readRecord(*f, tp201::CMD_S_GameStart);
                // The play status of all five chairs is taken over at the start; look messages
                // then update single chairs, and stake() depends on both.
                for (int c = 0; c < 5; ++c) {
                    status_[c] = static_cast<uint8_t>(r.integer("cbPlayStatus", c));
                }
                current = static_cast<uint16_t>(r.integer("wCurrentUser"));
                break;
            }
            case tp201::SUB_S_PLAYER_BET: {
                const auto r = readRecord(*f, tp201::CMD_S_AddScore);
                // The amount of the latest bet from either side, the own one included once the
                // server echoes it. It is the base of the next stake.
                last_ = r.real("lAddScoreCount");
                current = static_cast<uint16_t>(r.integer("wCurrentUser"));
                break;
            }
            case tp201::SUB_S_PLAYER_LOOK_CARD:
                status_[readRecord(*f, tp201::CMD_S_LookCard).integer("wLookCardUser")] = tp201::PLAYER_LOOK;
                break;
            case tp201::SUB_S_PLAYER_COMMPARE_CARD:
                compared_ = true;
                break;
            case tp201::SUB_S_PLAYER_GIVE_UP:
                current = static_cast<uint16_t>(readRecord(*f, tp201::CMD_S_GiveUp).integer("wCurrentUser"));
                break;
            case tp201::SUB_S_PLAYER_BET_FALURE:
            case tp201::SUB_S_PLAYER_COMMPARE_FALURE:
                // A refusal means that the stake or the show broke the table's rules, so the
                // server's text goes into the failure and the hand is given up at once.
                ADD_FAILURE() << "refused: " << readRecord(*f, tp201::CMD_S_Failed).text("szBuffer");
                return std::nullopt;
            case tp201::SUB_S_GAME_END:
                return readRecord(*f, tp201::CMD_S_GameEnd);
            default:
                break;
            }
            if (current != chair_) {
                continue;
            }
            if (bets >= showAfterBets) {
                link_.compare(chair_);
            } else {
                link_.bet(stake());
                ++bets;
            }
        }
        return std::nullopt;
    }

    bool compared() const { return compared_; }

private:
    // The table's stake of a bet at x1 (the client's rule), the previous player being the other chair.
    double stake() const {
        // Nobody has bet yet, so the stake is the cell score.
        if (last_ == 0) {
            return cell_;
        }
        uint8_t prev = 0;
        // Walks the chairs after the own one, wrapping at 5, and takes the first that is still
        // playing. From chair 0 the order is 1, 2, 3, 4; with two players it finds the opponent
        // wherever it sits.
        for (int i = 1; i < 5; ++i) {
            const int k = (chair_ + i) % 5;
            if (status_[k] == tp201::PLAYER_PLAY || status_[k] == tp201::PLAYER_LOOK) {
                prev = status_[k];
                break;
            }
        }
        const bool mine = status_[chair_] == tp201::PLAYER_LOOK;
        // A blind player pays half of what a player who has looked paid, but not less than the
        // cell: with a cell of 10, a last bet of 40 gives 20 and one of 10 gives 10, not 5.
        if (prev == tp201::PLAYER_LOOK && !mine) {
            return std::max(last_ / 2, cell_);
        }
        // The reverse case: a player who has looked pays double the blind bet before it, so 10
        // becomes 20.
        if (prev != tp201::PLAYER_LOOK && mine) {
            return last_ * 2;
        }
        return last_;
    }

    GameLink& link_;
    uint16_t chair_;
    double cell_;
    // Zero stands for no bet in this hand yet.
    double last_ = 0;
    std::array<uint8_t, 5> status_{};
    bool compared_ = false;
};

// The deal, seed and table size are set before the player enters, because the 1 ms countdown
// starts the hand right after the seating. With two at the table, the player's gain must equal the
// bot's loss.
TEST_F(GameServerTest, AHandWithAScriptedDealAndABotEndsWithAShowAndPaysTheWinnerInTheStore) {
    GameServer& silver = room(kSilver);
    silver.setTiming(quick());
    silver.setTablePlayers(2);
    silver.setSeed(42);
    // The player sits at chair 0 of table 0 with three aces; the bot at chair 1 gets a pair of kings.
    std::array<localplatform::teenpatti::Hand, 5> deal{};
    deal[0] = {0x31, 0x21, 0x01};
    deal[1] = {0x3D, 0x2D, 0x04};
    silver.scriptDeal(0, deal);
    const auto alice = player("alice", 5000);
    uint16_t chair = 0;
    auto link = enter(alice, kSilver, 201, &chair);
    // The script is laid out by chair, so on another chair the player would not hold the aces and
    // the checks below would mean nothing.
    ASSERT_EQ(chair, 0);

    // The 10 is the cell score of the silver room, which the stake rule needs.
    HandPlayer me(*link, chair, 10);
    const auto end = me.play(1);
    ASSERT_TRUE(end);
    EXPECT_TRUE(me.compared()) << "the hand ended with a show";
    const double won = end->real("lGameScore", 0);
    EXPECT_GT(won, 0) << "three aces win";
    EXPECT_EQ(end->real("lGameScore", 1), -won);
    EXPECT_EQ(end->real("lPlayerScore"), 5000 + won);
    EXPECT_EQ(end->integer("cbCardType", 0), tp201::CT_BAO_ZI);
    // The cards lie in one flat array, three for each chair, so index 3 is the first card of chair
    // 1: deal[1][0], which is 0x3D.
    EXPECT_EQ(end->integer("cbCardData", 3), 0x3D);

    // The wallet changed by the result before the end reached the player, and the room says so.
    EXPECT_EQ(walletScore(alice), 5000 + won);
    // The bot's score may be announced as well, so the wait matches the player's id.
    const auto score = link->waitFor(MDM_GR_USER, SUB_GR_USER_SCORE, [&](const native::frame::Frame& f) {
        return readRecord(f, CMD_GR_UserScore).integer("dwUserID") == alice.userId;
    });
    ASSERT_TRUE(score);
    const auto scoreRecord = readRecord(*score, CMD_GR_UserScore);
    EXPECT_EQ(scoreRecord.real("lScore"), 5000 + won);
    EXPECT_EQ(scoreRecord.integer("dwWinCount"), 1);
    const auto hall = link->waitFor(MDM_GR_USER, SUB_GR_USER_HALL_SCORE);
    ASSERT_TRUE(hall);
    EXPECT_EQ(readRecord(*hall, CMD_GR_UserHallScore).real("lUserScore"), 5000 + won);
    // The long result pause keeps the table idle here; a short one could already have started hand
    // two.
    const auto state = silver.tableState(0);
    EXPECT_FALSE(state.playing);
    EXPECT_EQ(state.hands, 1);
}

// The player packs at once and the bots finish the hand alone. How it ends is not scripted, so the
// test checks what holds for any outcome: the results sum to zero, somebody wins, and the wallet
// moves by the player's own result.
TEST_F(GameServerTest, BotsPlayAHandToItsEndAndTheMoneyOnlyMoves) {
    GameServer& bronze = room(kBronze);
    bronze.setTiming(quick());
    bronze.setSeed(7);
    const auto alice = player("alice", 300);
    uint16_t chair = 0;
    auto link = enter(alice, kBronze, 201, &chair);
    ASSERT_TRUE(link->waitFor(MDM_GF_GAME, tp201::SUB_S_GAME_START));
    link->game(tp201::SUB_C_PLAYER_GIVE_UP);
    const auto end = link->waitFor(MDM_GF_GAME, tp201::SUB_S_GAME_END);
    ASSERT_TRUE(end);
    const auto r = readRecord(*end, tp201::CMD_S_GameEnd);
    double sum = 0;
    int winners = 0;
    // All five chairs are summed.
    for (int c = 0; c < 5; ++c) {
        sum += r.real("lGameScore", c);
        winners += r.real("lGameScore", c) > 0 ? 1 : 0;
    }
    EXPECT_EQ(sum, 0.0);
    EXPECT_GE(winners, 1);
    EXPECT_EQ(walletScore(alice), 300 + r.real("lGameScore", chair));
}

TEST_F(GameServerTest, TheJokerTableDealsTheBigJokerAsTheLastCard) {
    GameServer& joker = room(kJokerPractice);
    joker.setTiming(quick());
    joker.setTablePlayers(3);
    const auto alice = player("alice", 100);
    uint16_t chair = 0;
    // The logon must carry the Joker kind, since a room refuses a kind it does not run. The game
    // messages are still those of the tp201 tables.
    auto link = enter(alice, kJokerPractice, tp211::KIND_ID, &chair);
    ASSERT_TRUE(link->waitFor(MDM_GF_GAME, tp201::SUB_S_GAME_START));
    link->game(tp201::SUB_C_PLAYER_LOOK_CARD);
    const auto look =
        link->waitFor(MDM_GF_GAME, tp201::SUB_S_PLAYER_LOOK_CARD, [&](const native::frame::Frame& f) {
            // Bots look at their cards too, so the wait must pick out the message about the own
            // chair.
            return readRecord(f, tp201::CMD_S_LookCard).integer("wLookCardUser") == chair;
        });
    ASSERT_TRUE(look);
    const auto r = readRecord(*look, tp201::CMD_S_LookCard);
    EXPECT_EQ(r.integer("cbCardData", tp211::JOKER_SLOT), tp211::JOKER_CARD);
    // The comparison relies on card types being numbered by rising strength.
    EXPECT_GE(r.integer("cbCardType"), tp201::CT_DOUBLE) << "a wild joker makes at least a pair";
}

// Drops the link in the middle of a hand, checks that the seat is kept as offline, then logs on
// again and reads the restored table. It ends by leaving through a forced stand-up, which must
// still cost the boot.
TEST_F(GameServerTest, ALostLinkKeepsTheSeatDuringTheHandAndTheReturnRestoresTheTable) {
    GameServer& silver = room(kSilver);
    auto timing = quick();
    timing.botDelay = 60s; // the bot waits: the hand stands still while the player is away
    silver.setTiming(timing);
    silver.setTablePlayers(2);
    const auto alice = player("alice", 2000);
    uint16_t chair = 0;
    auto link = enter(alice, kSilver, 201, &chair);
    ASSERT_TRUE(link->waitFor(MDM_GF_GAME, tp201::SUB_S_GAME_START));
    ASSERT_TRUE(silver.disconnect(static_cast<uint32_t>(alice.userId)));
    EXPECT_TRUE(link->closedByPeer());
    // The client can see the closed socket before the room has marked the user offline, so the
    // state is read only after the room's queue has caught up.
    settle(kSilver);
    const auto away = silver.userState(static_cast<uint32_t>(alice.userId));
    ASSERT_TRUE(away);
    EXPECT_FALSE(away->online);
    EXPECT_EQ(away->status, US_OFFLINE);
    EXPECT_EQ(away->table, 0);

    auto back = connect(kSilver);
    back->logon(201, kVersion, static_cast<uint32_t>(alice.userId), alice.dynamicPassword);
    // The first enter record is the player's own, and on a return it already names the old table
    // and chair, unlike the one of a fresh logon.
    const auto own = back->waitFor(MDM_GR_USER, SUB_GR_USER_ENTER);
    ASSERT_TRUE(own);
    const auto record = readUserEnter(*own);
    EXPECT_EQ(record.userId, alice.userId);
    EXPECT_EQ(record.table, 0);
    EXPECT_EQ(record.chair, chair);
    EXPECT_EQ(record.status, US_PLAYING) << "seated at the running hand";
    ASSERT_TRUE(back->waitFor(MDM_GR_LOGON, SUB_GR_LOGON_FINISH));
    back->gameOption(kVersion);
    const auto status = back->waitFor(MDM_GF_FRAME, SUB_GF_GAME_STATUS);
    ASSERT_TRUE(status);
    EXPECT_EQ(readRecord(*status, CMD_GF_GameStatus).integer("cbGameStatus"), tp201::GAME_STATUS_PLAY);
    const auto scene = back->waitFor(MDM_GF_FRAME, SUB_GF_GAME_SCENE);
    ASSERT_TRUE(scene);
    ASSERT_EQ(scene->body.size(), tp201::SIZE_CMD_S_StatusPlay);
    const auto play = readRecord(*scene, tp201::CMD_S_StatusPlay);
    EXPECT_EQ(play.integer("cbPlayStatus", chair), tp201::PLAYER_PLAY);
    EXPECT_EQ(play.integer("cbHandCardData", 0), 0) << "blind: the cards stay hidden";
    // Each of the two players has put in a boot of one cell, 2 x 10 = 20, and the player's score
    // falls from 2000 to 1990.
    EXPECT_EQ(play.real("lAllTableScore"), 20.0) << "two boots";
    EXPECT_EQ(play.real("lPlayerScore"), 1990.0);

    // A forced stand-up packs the hand and frees the player.
    native::CCmd_Data up;
    // Table, chair and the byte that asks for the stand-up to be forced, which is needed while a
    // hand is running.
    up.pushword(0);
    up.pushword(chair);
    up.pushbyte(1);
    back->send(MDM_GR_USER, SUB_GR_USER_STANDUP, up);
    const auto packed = back->waitFor(MDM_GF_GAME, tp201::SUB_S_PLAYER_GIVE_UP);
    ASSERT_TRUE(packed);
    EXPECT_EQ(readRecord(*packed, tp201::CMD_S_GiveUp).integer("wGiveUpUser"), chair);
    EXPECT_TRUE(back->waitFor(MDM_GR_USER, SUB_GR_USER_STATUS, [&](const native::frame::Frame& f) {
        const auto s = readUserStatus(f);
        return s.userId == alice.userId && s.status == US_FREE && s.table == INVALID_TABLE;
    }));
    // With two players the pack ends the hand, so the loss of 10 is in the wallet by the time the
    // free status arrives.
    EXPECT_EQ(walletScore(alice), 1990.0) << "the packed boot is booked when the hand ends";
}

TEST_F(GameServerTest, MalformedRequestsCloseTheLinkAndStrayOnesAreDropped) {
    GameServer& bronze = room(kBronze);
    auto timing = quick();
    // Keeps the table waiting, so the bet below really arrives outside a hand.
    timing.startCountdown = 60s;
    bronze.setTiming(timing);
    const auto alice = player("alice", 500);
    auto link = enter(alice, kBronze);
    // A game command outside a hand, and a request of an unknown main id: dropped, the link stays.
    link->bet(1);
    link->send(77, 1);
    // The reply to a heartbeat sent after the stray requests shows that the link survived them.
    link->send(MDM_GR_USER, SUB_GR_USER_HEARBEAT);
    EXPECT_TRUE(link->waitFor(MDM_GR_USER, SUB_GR_USER_HEARBEAT));
    // A game option too short to read closes the link; the player leaves the room.
    native::CCmd_Data shortOption;
    // A full game option has 9 bytes, one byte and two dwords; this one ends after the first.
    shortOption.pushbyte(0);
    link->send(MDM_GF_FRAME, SUB_GF_GAME_OPTION, shortOption);
    EXPECT_TRUE(link->closedByPeer());
    settle(kBronze);
    EXPECT_FALSE(bronze.userState(static_cast<uint32_t>(alice.userId)));
    // Server 0 means that no room holds the player, which is what allows the next logon.
    EXPECT_EQ(platform.accounts().lockRoom(alice.userId).serverId, 0);
    // The room goes on: the same player enters again.
    auto again = enter(alice, kBronze);
    EXPECT_TRUE(bronze.userState(static_cast<uint32_t>(alice.userId)));
}

// Nobody acts, so the hand ends through the turn timer alone. Either chair may be first to act,
// and the test takes that chair and the dealer from the start message instead of assuming them.
TEST_F(GameServerTest, ATurnThatRunsOutPacksAndTheNextHandFollowsTheWait) {
    GameServer& bronze = room(kBronze);
    auto timing = quick();
    timing.turnTime = 100ms;
    timing.botDelay = 60s; // nobody moves: the first turn runs out
    timing.resultPause = 1ms;
    bronze.setTiming(timing);
    bronze.setTablePlayers(2);
    const auto alice = player("alice", 500);
    uint16_t chair = 0;
    auto link = enter(alice, kBronze, 201, &chair);
    const auto start = link->waitFor(MDM_GF_GAME, tp201::SUB_S_GAME_START);
    ASSERT_TRUE(start);
    const auto first = readRecord(*start, tp201::CMD_S_GameStart);
    const auto toAct = first.integer("wCurrentUser");
    const auto dealer = first.integer("wBankerUser");
    const auto packed = link->waitFor(MDM_GF_GAME, tp201::SUB_S_PLAYER_GIVE_UP);
    ASSERT_TRUE(packed);
    EXPECT_EQ(readRecord(*packed, tp201::CMD_S_GiveUp).integer("wGiveUpUser"), toAct);
    // Only a player on its own turn gets the notice. It is searched among the frames read so far,
    // so it must have been sent before the pack message.
    if (toAct == chair) {
        bool told = false;
        for (const auto& f : link->seen()) {
            told = told || (f.main == MDM_GF_FRAME && f.sub == SUB_GF_SYSTEM_MESSAGE &&
                            readRecord(f, CMD_GF_SystemMessage).integer("wType") == SYSTEM_MESSAGE_TOAST);
        }
        EXPECT_TRUE(told) << "the player is told its time ran out";
    }
    ASSERT_TRUE(link->waitFor(MDM_GF_GAME, tp201::SUB_S_GAME_END));
    // The wait message, then the next hand with the deal passed on to the other chair.
    ASSERT_TRUE(link->waitFor(MDM_GF_GAME, tp201::SUB_S_WAIT_START));
    const auto next = link->waitFor(MDM_GF_GAME, tp201::SUB_S_GAME_START);
    ASSERT_TRUE(next);
    EXPECT_NE(readRecord(*next, tp201::CMD_S_GameStart).integer("wBankerUser"), dealer);
    // The count includes the hand that has just started: one finished and one running.
    EXPECT_EQ(bronze.tableState(0).hands, 2);
}

} // namespace
