// The game connection against localplatform's game servers: the room logon to a seat, the return to a
// running hand, refusals with the server's texts, the lock room, table states, chat and expressions,
// system and action messages, and a malformed frame.

#include "client/plaza/models/GameFrameEngine.h"
#include "download/201/header/CMD_Game.h"
#include "tests/client/GamePlatformFixture.h"

#include <gtest/gtest.h>

namespace {

using namespace client;
using namespace roomtest;

// Adds seat helpers to the platform fixture. Both work on the fixture's own frame and view, so a
// test with further connections has to query those itself.
class GameRoomTest : public GamePlatformTest {
protected:
    // The users the connection sees at a table, by chair.
    std::vector<uint32_t> seatedAt(uint16_t table) const {
        // Empty chairs are skipped, so the size is the number of users seated, but a position in
        // the result is not a chair number.
        std::vector<uint32_t> ids;
        for (uint16_t c = 0; c < ROOM_CHAIR_COUNT; ++c) {
            if (const auto u = frame->getTableUserItem(table, c)) {
                ids.push_back(u->dwUserID);
            }
        }
        return ids;
    }

    // Logs a new player on and waits until the server has seated it.
    localplatform::Account seatedPlayer(const std::string& name, double score, int roomIndex) {
        // The order matters: the account must exist before logOn copies its id and password into
        // the global user, and enter() starts the logon with what stands there. The check is an
        // EXPECT because a gtest ASSERT cannot be used in a function that returns a value, so a
        // test goes on after a failed seating.
        const auto account = makePlayer(name, score);
        logOn(account);
        enter(roomIndex);
        EXPECT_TRUE(heard("onEnterTable"));
        return account;
    }
};

TEST_F(GameRoomTest, TheRoomLogonEndsSeatedAndTheGameOptionBringsTheScene) {
    auto timing = stillTables();
    timing.startCountdown = 60s; // the table waits for its first hand during the test
    room(kSilverServer).setTiming(timing);
    const auto alice = seatedPlayer("alice", 1000, kSilverIndex);
    const auto id = static_cast<uint32_t>(alice.userId);

    ASSERT_FALSE(frame->sendsLog().empty());
    // The logon has to be the first packet on the link, before anything else is asked of the room.
    EXPECT_EQ(frame->sendsLog()[0], (BaseFrame::SendRecord{MDM_GR_LOGON, SUB_GR_LOGON_MOBILE, 213, 201}));
    EXPECT_EQ(frame->GetTableCount(), 10);
    EXPECT_EQ(frame->GetChairCount(), 5);
    const auto me = frame->GetMeUserItem();
    ASSERT_TRUE(me);
    EXPECT_EQ(me->szNickName, "alice");
    EXPECT_EQ(me->lScore, 1000);
    EXPECT_EQ(me->cbUserStatus, US_SIT);
    EXPECT_EQ(frame->GetTableID(), 0);
    const uint16_t chair = frame->GetChairID();
    // Seated by the status message, after the logon finished unseated.
    EXPECT_LT(view->indexOf("onEnterRoom"), view->indexOf("onGetTableInfo"));
    // The three comparisons form one chain: room entered, table info received, entry finished,
    // seat taken. A seat taken earlier would belong to the return to a running hand, which the
    // next test covers.
    EXPECT_LT(view->indexOf("onGetTableInfo"), view->indexOf("onEventUserEnterRoom"));
    EXPECT_LT(view->indexOf("onEventUserEnterRoom"), view->indexOf("onEnterTable"));
    // The status line has to follow onEnterTable directly. It shows the user going from no table,
    // no chair and status 1 to table 0, its chair and status 2.
    EXPECT_EQ(view->events[view->indexOf("onEnterTable") + 1], "onEventUserStatus " + std::to_string(id) +
                                                                   " 0," + std::to_string(chair) +
                                                                   ",2 <- 65535,65535,1");
    EXPECT_EQ(frame->tableStatus().size(), 10u);

    // The bots the server seats join the seat map and reach the view frame.
    ASSERT_TRUE(env.pumpUntil([&] { return seatedAt(0).size() == 4; }));
    // The server's own view of the table is the reference here. An empty chair counts as user id 0
    // on both sides, so the loop also fails when the client sees somebody in a chair the server
    // holds empty.
    const auto state = room(kSilverServer).tableState(0);
    for (uint16_t c = 0; c < ROOM_CHAIR_COUNT; ++c) {
        const auto user = frame->getTableUserItem(0, c);
        EXPECT_EQ(user ? user->dwUserID : 0u, state.seats[c].userId) << "chair " << c;
        // The own user is left out, because its seating came through the status line checked above
        // and it is no bot.
        if (user && user->dwUserID != id) {
            EXPECT_TRUE(user->bIsAndroid);
            EXPECT_TRUE(
                view->has("onEventUserEnter 0 " + std::to_string(c) + " " + std::to_string(user->dwUserID)));
        }
    }

    // The scene is not sent by itself: the client asks for it with the game option once it is
    // seated. Status and packet length together identify the waiting scene.
    EXPECT_TRUE(frame->SendGameOption());
    ASSERT_TRUE(heard("onEventGameScene " + std::to_string(tp201::GAME_STATUS_WAIT) + " " +
                      std::to_string(tp201::SIZE_CMD_S_StatusFree)));
    EXPECT_EQ(frame->GetGameStatus(), tp201::GAME_STATUS_WAIT);
    // The owner's callback hears of errors and reconnections; a smooth entry must leave it silent.
    EXPECT_TRUE(reports.empty());
}

TEST_F(GameRoomTest, AReturnToARunningHandIsSeatedWhenTheLogonFinishes) {
    auto& silver = room(kSilverServer);
    // Here the countdown of 1 ms is kept, so the hand starts as soon as the table is full, and the
    // 60 s for turns and bots keep it running while the link is cut and restored.
    silver.setTiming(stillTables());
    silver.setTablePlayers(2);
    const auto alice = seatedPlayer("alice", 2000, kSilverIndex);
    const auto id = static_cast<uint32_t>(alice.userId);
    // The hand starts: the table's state says so.
    ASSERT_TRUE(heard("upDataTableStatus 1"));
    // Table states are counted from 1 on the client, so entry 1 is the table whose GetTableID is
    // 0.
    ASSERT_TRUE(
        env.pumpUntil([&] { return frame->getTableInfo(1) && frame->getTableInfo(1)->cbPlayStatus == 1; }));
    // Wait for the user's own status as well: the hand has to hold the user before the link is
    // cut, or the server would have no seat to give back.
    ASSERT_TRUE(env.pumpUntil([&] { return frame->GetMeUserItem()->cbUserStatus == US_PLAYING; }));

    // The cut comes from the server's side, as a lost link would. The owner has to hear of it
    // exactly once.
    ASSERT_TRUE(silver.disconnect(id));
    ASSERT_TRUE(env.pumpUntil([&] { return !frame->isSocketServer(); }));
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].code, -1);
    EXPECT_EQ(reports[0].data, BaseFrame::kTextAbnormal);

    // Both records are emptied so that the indices and the first report below belong to the second
    // logon alone.
    reports.clear();
    view->events.clear();
    frame->reconnectToGameScoket();
    ASSERT_TRUE(heard("onEventUserEnterRoom"));
    ASSERT_FALSE(reports.empty());
    EXPECT_EQ(reports[0].code, GameFrameEngine::kCodeReconnected);
    // The order is the reverse of a fresh entry. The server still holds the seat, so the user is
    // already at the table when the logon finishes and no later status message is needed for it.
    const int entered = view->indexOf("onEnterTable");
    ASSERT_GE(entered, 0) << "seated at the finish";
    EXPECT_LT(entered, view->indexOf("onEventUserEnterRoom"));
    EXPECT_EQ(frame->GetTableID(), 0);
    EXPECT_EQ(frame->GetMeUserItem()->cbUserStatus, US_PLAYING);
    EXPECT_FALSE(GlobalUserItem().isAbnormal);
    // No hall runs in this test, so the flag stays set.
    EXPECT_TRUE(GlobalUserItem().isGameOffLine) << "the hall ends the reconnection on code 6";
}

TEST_F(GameRoomTest, RefusedRoomLogonsCarryTheServersText) {
    // One refused logon: what is wrong with it, whether the view takes the offer, and then the
    // code the owner hears and whether the link stays open afterwards.
    struct Case {
        const char* what;
        double score;
        int roomIndex;
        bool wrongPassword;
        uint32_t version;
        bool viewTakesGoldFail;
        int code;
        bool open;
    };
    // Bronze asks for an entry of 50, so a score of 10 is refused and 1000 passes; the last two
    // cases then fail for their own reason only. The first two differ just in the view's answer,
    // and with it in who hears the refusal and whether the link is kept.
    const std::vector<Case> cases = {
        {"too little score, the view frame offers the shop", 10, kBronzeIndex, false, kKindVersion, true, 101,
         true},
        {"too little score, no hook", 10, kBronzeIndex, false, kKindVersion, false, 101, false},
        {"a wrong dynamic password", 1000, kBronzeIndex, true, kKindVersion, false, ROOM_LOGON_CREDENTIALS,
         false},
        {"another client version", 1000, kBronzeIndex, false, kKindVersion + 1, false, -1, true},
    };
    int serial = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        reports.clear();
        // A fresh view and a fresh connection for each case, so no line and no open link is
        // carried over from the one before.
        view = std::make_shared<RecordingView>();
        view->takesGoldFail = c.viewTakesGoldFail;
        frame = makeFrame(view);
        frame->setKindInfo(201, c.version);
        // The serial gives each case its own account name.
        const auto account = makePlayer("refused" + std::to_string(++serial), c.score);
        logOn(account);
        // Has to come after logOn(), which writes the valid password into the same field.
        if (c.wrongPassword) {
            GlobalUserItem().szDynamicPass = std::string(32, 'A');
        }
        enter(c.roomIndex);
        // The refusal ends in one of two places, the owner's callback or the view's hook, so the
        // wait watches both.
        ASSERT_TRUE(
            env.pumpUntil([&] { return !reports.empty() || view->hasPrefix("onLogonRoomGoldFail"); }));
        if (c.viewTakesGoldFail) {
            ASSERT_TRUE(view->hasPrefix("onLogonRoomGoldFail "));
            // The text names the 50 the room asks for, which shows that the server's words arrive
            // and not a general message of the client.
            EXPECT_NE(view->events.back().find("50"), std::string::npos) << view->events.back();
            EXPECT_TRUE(reports.empty());
        } else {
            ASSERT_EQ(reports.size(), 1u);
            EXPECT_EQ(reports[0].code, c.code);
            const auto text = reports[0].data.get<std::string>();
            if (c.code == -1) {
                EXPECT_EQ(text, "Incorrect version information");
            } else {
                EXPECT_FALSE(text.empty());
            }
            if (c.code == ROOM_LOGON_NO_SCORE) {
                EXPECT_NE(text.find("50"), std::string::npos) << text;
            }
        }
        EXPECT_EQ(frame->isSocketServer(), c.open);
        // Whatever the reason, a refused logon must not leave an own user behind.
        EXPECT_FALSE(frame->GetMeUserItem());
    }
}

TEST_F(GameRoomTest, ALockRoomTakesTheUserBackToItsRoom) {
    // The first connection stays open through the whole test; it is what keeps the user held by
    // the bronze room.
    const auto alice = seatedPlayer("alice", 1000, kBronzeIndex);

    // Another room refuses the user and names the room that holds it.
    auto lockView = std::make_shared<RecordingView>();
    lockView->takesLock = true;
    // The second connection uses the same global user. Connections from makeFrame() report into
    // the same list, so the empty check below covers both of them.
    auto second = makeFrame(lockView);
    enter(kSilverIndex, second);
    ASSERT_TRUE(env.pumpUntil([&] { return lockView->has("onLockReGameScoket"); }));
    auto& user = GlobalUserItem();
    EXPECT_EQ(user.dwLockServerID, kBronzeServer);
    EXPECT_EQ(user.dwLockKindID, 201u);
    EXPECT_EQ(user.nCurGameKind, 201);
    // enter() had set the silver room's index 3; the refusal moves it back to 2, so the next logon
    // goes to the room that holds the user.
    EXPECT_EQ(user.nCurRoomIndex, kBronzeIndex);
    EXPECT_TRUE(second->isSocketServer()) << "the hall closes it when it returns to the lock room";
    EXPECT_TRUE(reports.empty());

    // A lock room the room list lacks: the link closes and the owner hears the refusal.
    auto& rooms = user.roomlist[0].rooms;
    // The global user's list is changed directly, since that is where the connection looks for the
    // lock room. Without bronze the list is practice and then silver.
    rooms.erase(std::remove_if(rooms.begin(), rooms.end(),
                               [](const auto& r) { return r.wServerID == kBronzeServer; }),
                rooms.end());
    auto third = makeFrame(std::make_shared<RecordingView>());
    user.nCurRoomIndex = 2; // silver, now second in the list
    third->onLogonRoom();
    ASSERT_TRUE(env.pumpUntil([&] { return !reports.empty(); }));
    EXPECT_EQ(reports[0].code, ROOM_LOGON_LOCKED);
    EXPECT_FALSE(reports[0].data.get<std::string>().empty());
    EXPECT_FALSE(third->isSocketServer());
    EXPECT_TRUE(frame->isSocketServer()) << "the first room keeps the user";
}

TEST_F(GameRoomTest, ChatAndExpressionsComeBackFromTheTable) {
    auto timing = stillTables();
    // A long countdown keeps a hand from starting, so the seats stay as they are during the chat.
    timing.startCountdown = 60s;
    room(kSilverServer).setTiming(timing);
    const auto alice = seatedPlayer("alice", 1000, kSilverIndex);
    const auto id = static_cast<uint32_t>(alice.userId);
    // All four seats have to be known first, as the expression needs a bot to aim at.
    ASSERT_TRUE(env.pumpUntil([&] { return seatedAt(0).size() == 4; }));
    const uint16_t chair = frame->GetChairID();
    uint32_t bot = 0;
    uint16_t botChair = INVALID_CHAIR;
    for (uint16_t c = 0; c < ROOM_CHAIR_COUNT; ++c) {
        // The loop does not stop at the first match, so it ends with the bot in the highest chair.
        // Any bot would do, as long as the id and the chair belong together.
        if (const auto u = frame->getTableUserItem(0, c); u && u->dwUserID != id) {
            bot = u->dwUserID;
            botChair = c;
        }
    }
    ASSERT_NE(bot, 0u);

    EXPECT_TRUE(frame->sendChat(105));
    // The sender hears its own chat only when the table sends it back, so this line proves the
    // whole way there and back.
    EXPECT_TRUE(heard("onUserChat 105 " + std::to_string(id) + " " + std::to_string(chair)));
    // The target is given as a user id, but the event names both sides by chair: the sender's
    // first, then the target's.
    EXPECT_TRUE(frame->sendBrowChat(2, bot));
    EXPECT_TRUE(heard("onUserExpression " + std::to_string(chair) + " " + std::to_string(botChair) + " 2"));
}

TEST_F(GameRoomTest, SystemMessagesToastAndAnActionMessageClosesTheRoom) {
    auto timing = stillTables();
    timing.startCountdown = 60s;
    auto& silver = room(kSilverServer);
    silver.setTiming(timing);
    const auto alice = seatedPlayer("alice", 1000, kSilverIndex);
    const auto id = static_cast<uint32_t>(alice.userId);

    // Sent before the toast on purpose. The link keeps the order, so once the toast is heard this
    // message has been handled too, and its missing line really means that it was not shown.
    ASSERT_TRUE(silver.sendSystemMessage(id, 1, "Only in the log"));
    ASSERT_TRUE(silver.sendSystemMessage(id, SYSTEM_MESSAGE_TOAST, "Welcome to the table"));
    ASSERT_TRUE(heard("onSystemMessage 3 Welcome to the table"));
    EXPECT_FALSE(view->hasPrefix("onSystemMessage 1"));

    // The same trick: the prompt goes first, and the single onExitRoom counted below shows that
    // only the closing message led out of the room.
    ASSERT_TRUE(silver.sendActionMessage(id, SMT_PROMPT, "A prompt"));
    ASSERT_TRUE(silver.sendActionMessage(id, SMT_CLOSE_ROOM, "The room closes"));
    ASSERT_TRUE(heard("onExitRoom"));
    EXPECT_FALSE(frame->isSocketServer()) << "the view frame does not leave by itself: the link is closed";
    EXPECT_EQ(std::count(view->events.begin(), view->events.end(), "onExitRoom"), 1);
    // A room closed by the server is told to the view, not to the owner as an error.
    EXPECT_TRUE(reports.empty());
}

TEST_F(GameRoomTest, AMalformedFrameClosesTheLinkWithTheErrorText) {
    struct Case {
        const char* what;
        bool streamFault;
    };
    // The first fault sits in the content of a well-formed packet, the second in the stream
    // itself. The owner must not notice a difference: both end with the same code, the same text
    // and a closed link.
    const Case cases[] = {{"a status message too short for its record", false},
                          {"a frame with a wrong check", true}};
    int serial = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        reports.clear();
        view = std::make_shared<RecordingView>();
        frame = makeFrame(view);
        seatedPlayer("broken" + std::to_string(++serial), 1000, kPracticeIndex);
        auto& server = platform.gameServer(serverIndex(101));
        // Read after the player is seated, so its session is in the list; the last entry is taken
        // as the newest one.
        const auto sessions = server.sessions();
        ASSERT_FALSE(sessions.empty());
        // Drops the log lines of the logon, so the check at the end sees only what the fault
        // wrote.
        env.clearLines();
        if (c.streamFault) {
            ASSERT_TRUE(server.sendMalformed(sessions.back()));
        } else {
            ASSERT_TRUE(server.send(sessions.back(), MDM_GR_USER, SUB_GR_USER_STATUS, {1, 2, 3}));
        }
        ASSERT_TRUE(env.pumpUntil([&] { return !reports.empty(); }));
        EXPECT_EQ(reports[0].code, -1);
        EXPECT_EQ(reports[0].data, BaseFrame::kTextAbnormal);
        EXPECT_FALSE(frame->isSocketServer());
        // Only the short message has a main and a sub command for the log to name. With a wrong
        // check no packet comes out of the frame.
        if (!c.streamFault) {
            EXPECT_TRUE(env.logged("main==>3 sub==>102"));
        }
    }
}

} // namespace
