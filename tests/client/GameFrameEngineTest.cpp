// The game connection against a scripted room on loopback: the test plays the server frame by frame,
// so each rule of the room picture, the hooks and the range checks can be driven exactly.

#include "client/plaza/models/GameFrameEngine.h"

#include "client/gamemodel/GameHall.h"
#include "client/header/CMD_GameServer.h"
#include "client/plaza/models/GlobalUserItem.h"
#include "engine/Director.h"
#include "engine/Node.h"
#include "tests/client/GameRoomSupport.h"
#include "tests/client/WireBytes.h"
#include "tests/native/FrameServer.h"
#include "tests/support/ClientEnvironment.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <limits>

namespace {

using namespace client;
using namespace roomtest;
using nlohmann::json;
using wiretest::Bytes;

// The request tests spell these ids out as little-endian bytes: 7001 is 0x1b59 and goes out as 59
// 1b 00 00, 7002 as 5a 1b 00 00. The hook texts contain them in decimal, so a changed id has to be
// changed in those strings too.
constexpr uint32_t kMe = 7001;
constexpr uint32_t kOther = 7002;
constexpr uint32_t kThird = 7003;
// Equals 0x06070001, which is why the logon and the game option expect the bytes 01 00 07 06.
constexpr uint32_t kVersion = 101122049;
// The number also stands as plain text at the end of the expected list in
// FrameMessagesReachTheirHooks, so the two have to change together.
constexpr uint16_t kBarrier = 250; // a frame sub id no rule knows: it comes back as onSocketFrameEvent

// Holds one scripted server and one client environment for a whole test, while the connection, the
// view and the game connection can be replaced in the middle of it by makeFrame(). A typical test
// calls enterRoom(), perhaps seatMe(), sends server frames, calls settle() and then looks at the
// picture, the view's events and the reports.
class GameFrameEngineTest : public ::testing::Test {
protected:
    // Fills the user data that the logon is built from. The room list has two rooms of kind 201:
    // the first leads to the scripted server's port, the second (server id 102, port 9) is there
    // to be named as a lock room and not to be connected to.
    GameFrameEngineTest() {
        auto& user = GlobalUserItem();
        // The user item is shared by the whole process, so values left by an earlier test would
        // otherwise show up here.
        user.reset();
        user.dwUserID = kMe;
        user.szDynamicPass = "DYN-PASS-0123";
        user.szMachine = "MACHINE-42";
        user.nCurGameKind = 201;
        user.nCurRoomIndex = 1;
        user.roomlist = {{201, {roomItem(201, 1, 101, server.port(), 1), roomItem(201, 2, 102, 9, 2)}}};
        makeFrame();
    }
    // The game connection goes first, while the view, the server and the environment it works with
    // still exist. The user item is cleared after that, so nothing is carried into the next test.
    ~GameFrameEngineTest() override {
        frame.reset();
        GlobalUserItem().reset();
    }

    // Starts a test or a table case afresh: the server's side of the old link is dropped, and the
    // view, the reports and the game connection are new. GlobalUserItem() is not reset, so a case
    // that depends on a user field has to set it itself. View switches such as takesLock must be
    // set after this call, because they belong to the new view.
    void makeFrame() {
        conn.reset();
        view = std::make_shared<RecordingView>();
        reports.clear();
        frame = GameFrameEngine::create(view, [this](int code, const json& data) {
            reports.push_back({code, data});
        });
        // Has to come before the logon, whose body opens with this kind and version.
        frame->setKindInfo(201, kVersion);
    }

    // Connects to the scripted room and gives the room logon the client sent.
    native::frame::Frame logon() {
        // Plays the connection in the order the client expects: accept, take the validation frame,
        // let the client run until its threadId() is 1, then read the logon. It returns a value,
        // so ASSERT macros cannot be used; failures are noted with EXPECT, and a missing frame
        // comes back as an empty one.
        frame->onLogonRoom();
        conn = server.accept();
        EXPECT_TRUE(conn);
        // The validation frame comes before the logon and must be taken off the link, or the next
        // read would return it in place of the logon.
        EXPECT_TRUE(conn && conn->readFrame()) << "the validation frame";
        EXPECT_TRUE(env.pumpUntil([&] { return frame->threadId() == 1; }));
        const auto f = conn ? conn->readFrame() : std::nullopt;
        EXPECT_TRUE(f) << "the room logon";
        return f.value_or(native::frame::Frame{});
    }

    // Needs a connection from logon(), since conn is used without a check.
    void send(uint16_t main, uint16_t sub, const Body& body = {}) { conn->sendFrame(main, sub, body); }

    // Everything sent before has been handled once the barrier frame comes back to the view.
    void settle() {
        // Counts barrier events instead of looking for one, because earlier calls leave theirs in
        // the list. With two already there, before is 2 and the wait ends at 3; it also works
        // after a test has cleared the events.
        const auto count = [&] {
            return std::count(view->events.begin(), view->events.end(),
                              "onSocketFrameEvent " + std::to_string(kBarrier));
        };
        const auto before = count();
        send(MDM_GF_FRAME, kBarrier);
        // Works only while the link is open. A test that expects the client to close it waits for
        // a report instead, since the barrier would not come back. A failed ASSERT here leaves
        // settle() but not the test that called it.
        ASSERT_TRUE(env.pumpUntil([&] { return count() > before; }));
    }

    // Logs on to a room of 10 tables of 5 chairs: success, configuration, the own record (not seated
    // unless given), the table list and the finish.
    void enterRoom(uint32_t rule = 0, uint16_t type = GAME_GENRE_GOLD, const Body& own = userRecord(kMe)) {
        // The order of the frames matters: other users are ignored until the own record is known,
        // and a finish without that record ends in a report.
        logon();
        localplatform::WireRecord success;
        success.set("dwUserRight", 0x55).set("dwMasterRight", 0);
        send(MDM_GR_LOGON, SUB_GR_LOGON_SUCCESS, success.body(CMD_GR_LogonSuccess));
        // Fixes the ranges that later seats are checked against: tables 0 to 9 and chairs 0 to 4.
        // It has to come before any record that names a seat.
        send(MDM_GR_CONFIG, SUB_GR_CONFIG_SERVER, configRecord(10, 5, type, rule));
        send(MDM_GR_CONFIG, SUB_GR_CONFIG_FINISH);
        send(MDM_GR_USER, SUB_GR_USER_ENTER, own);
        send(MDM_GR_STATUS, SUB_GR_TABLE_INFO, tableInfoRecord(10));
        send(MDM_GR_LOGON, SUB_GR_LOGON_FINISH);
        settle();
    }

    // Seats the own user at (0, chair) by a status message.
    void seatMe(uint16_t chair = 2) {
        // Goes through the same status path as a real seating, so the view also hears onEnterTable
        // and a status event. Tests that compare events clear the list after this call.
        send(MDM_GR_USER, SUB_GR_USER_STATUS, statusRecord(kMe, 0, chair, US_SIT));
        settle();
    }

    // Gives the next unread frame from the client. Frames come in the order they were sent, so a
    // request left unread would be taken for the answer to a later check.
    std::optional<native::frame::Frame> request() { return conn->readFrame(); }

    // What the view heard, without the barrier frames.
    std::vector<std::string> heard() const {
        // Leaves out the barrier events so that a test can compare the full list of hooks without
        // counting its own settle() calls.
        std::vector<std::string> out;
        for (const auto& e : view->events) {
            if (e != "onSocketFrameEvent " + std::to_string(kBarrier)) {
                out.push_back(e);
            }
        }
        return out;
    }

    // The environment and the server are declared first, so they outlive the members below, and
    // the server's port is already known when the constructor body builds the room list.
    testsupport::ClientEnvironment env;
    native::test::FrameServer server;
    std::unique_ptr<native::test::ServerConnection> conn;
    std::shared_ptr<RecordingView> view;
    std::shared_ptr<GameFrameEngine> frame;
    std::vector<Report> reports;
};

TEST_F(GameFrameEngineTest, TheRoomLogonGoesOutWhenConnected) {
    // Must be set before logon(), which reads the finished logon frame.
    GlobalUserItem().szRoomPasswd = "room-pw";
    const auto f = logon();
    EXPECT_EQ(f.main, MDM_GR_LOGON);
    EXPECT_EQ(f.sub, SUB_GR_LOGON_MOBILE);
    // Numbers are little-endian: 201 is 0x00c9 and becomes c9 00. Each text has a fixed width of
    // 33 two-byte characters, so a short password still takes 66 bytes.
    const Bytes expected = wiretest::cat({
        wiretest::hex("c900"),               // kind 201
        wiretest::hex("0100 0706"),          // version 101122049
        wiretest::hex("10"),                 // device type 16
        wiretest::hex("1100 ff00"),          // 17 and 255
        wiretest::hex("591b0000"),           // user 7001
        wiretest::text("DYN-PASS-0123", 33), // dynamic password
        wiretest::text("room-pw", 33),       // room password
        wiretest::text("MACHINE-42", 33),    // machine id
    });
    // The numbers take 2 + 4 + 1 + 4 + 4 = 15 bytes and the three texts 3 * 66 = 198, together
    // 213.
    EXPECT_EQ(f.body.size(), 213u);
    EXPECT_EQ(f.body, expected);
    EXPECT_EQ(frame->socket()->getwaittime(), 0.02);
    EXPECT_EQ(frame->socket()->getdelaytime(), 0);
    // The validation frame is not counted in this log; the logon is its one entry, with the body
    // size of 213.
    ASSERT_EQ(frame->sendsLog().size(), 1u);
    EXPECT_EQ(frame->sendsLog()[0], (BaseFrame::SendRecord{MDM_GR_LOGON, SUB_GR_LOGON_MOBILE, 213, 201}));
    EXPECT_TRUE(reports.empty());
    // The log may say that a logon was sent, but neither password nor the machine id may appear in
    // it.
    EXPECT_FALSE(env.logged("DYN-PASS-0123"));
    EXPECT_FALSE(env.logged("room-pw"));
    EXPECT_FALSE(env.logged("MACHINE-42"));
}

// Plays the logon by hand instead of through enterRoom(), so that records can arrive too early and
// twice. The first half checks the picture after the finish, the second half what a status message
// changes in it.
TEST_F(GameFrameEngineTest, LogonRepliesFillTheRoomPictureAndTheStatusSeatsTheUser) {
    logon();
    localplatform::WireRecord success;
    success.set("dwUserRight", 0x55).set("dwMasterRight", 0);
    send(MDM_GR_LOGON, SUB_GR_LOGON_SUCCESS, success.body(CMD_GR_LogonSuccess));
    send(MDM_GR_CONFIG, SUB_GR_CONFIG_SERVER, configRecord(10, 5, GAME_GENRE_GOLD, 0x10040));
    send(MDM_GR_CONFIG, SUB_GR_CONFIG_FINISH);
    // Another user before the own record: ignored.
    send(MDM_GR_USER, SUB_GR_USER_ENTER, userRecord(kThird, 4, 0, US_SIT));
    // A record without a seat: table and chair are both the invalid value, 65535 in the events
    // below. It enters the list but gives no onEventUserEnter.
    send(MDM_GR_USER, SUB_GR_USER_ENTER, userRecord(kMe, INVALID_TABLE, INVALID_CHAIR, US_FREE, 1000, "me"));
    // The own record again: ignored.
    send(MDM_GR_USER, SUB_GR_USER_ENTER, userRecord(kMe, 0, 0, US_SIT, 5, "again"));
    // Arrives after the own record and has a seat, so it is listed and reported as
    // "onEventUserEnter 0 1 7002".
    send(MDM_GR_USER, SUB_GR_USER_ENTER, userRecord(kOther, 0, 1, US_SIT, 300, "bot", true));
    send(MDM_GR_STATUS, SUB_GR_TABLE_INFO, tableInfoRecord(10, 0, 10));
    send(MDM_GR_LOGON, SUB_GR_LOGON_FINISH);
    settle();

    EXPECT_EQ(GlobalUserItem().dwUserRight, 0x55u);
    EXPECT_EQ(frame->GetTableCount(), 10);
    EXPECT_EQ(frame->GetChairCount(), 5);
    // The rule 0x10040 has two bits set. The three questions below are answered from it: the
    // anti-cheat mode and taking from the bank in the room are on, taking from the bank in the
    // game is off.
    EXPECT_EQ(frame->GetServerRule(), 0x10040u);
    EXPECT_EQ(GlobalUserItem().dwServerRule, 0x10040u);
    EXPECT_TRUE(frame->isEnterAntiCheatRoom());
    EXPECT_TRUE(frame->OnRoomAllowBankTake());
    EXPECT_FALSE(frame->OnGameAllowBankTake());
    // The own user and 7002 remain. 7003 came before the own record and was dropped, not kept for
    // later.
    ASSERT_EQ(frame->userList().size(), 2u);
    EXPECT_FALSE(frame->userList().contains(kThird));
    const auto me = frame->GetMeUserItem();
    ASSERT_TRUE(me);
    EXPECT_EQ(me->szNickName, "me");
    // Still 1000 and not 5, which shows that the second own record did not overwrite the first.
    EXPECT_EQ(me->lScore, 1000);
    EXPECT_EQ(frame->GetTableID(), INVALID_TABLE);
    EXPECT_EQ(frame->tableStatus().size(), 10u);
    // The table states are counted from 1, so a room of 10 tables has the indexes 1 to 10, and 0
    // and 11 give nothing.
    EXPECT_EQ(frame->getTableInfo(10), (GameFrameEngine::TableStatus{0, 0, 10}));
    EXPECT_FALSE(frame->getTableInfo(0));
    EXPECT_FALSE(frame->getTableInfo(11));
    EXPECT_FALSE(view->has("onEnterTable")) << "not seated at the finish";
    EXPECT_EQ(heard(), (std::vector<std::string>{"onEventUserEnter 0 1 7002", "onEnterRoom", "onGetTableInfo",
                                                 "onEventUserEnterRoom"}));

    view->events.clear();
    seatMe(2);
    // A status event reads as new table, chair and status, then the old ones. Here the user goes
    // from no seat (65535, 65535) and free (1) to table 0, chair 2, sitting (2). onEnterTable
    // comes before the status event.
    EXPECT_EQ(heard(),
              (std::vector<std::string>{"onEnterTable", "onEventUserStatus 7001 0,2,2 <- 65535,65535,1"}));
    EXPECT_EQ(frame->GetTableID(), 0);
    EXPECT_EQ(frame->GetChairID(), 2);
    // The seat map is keyed one above the numbers on the wire: table 0 is key 1, and chairs 1 and
    // 2 are keys 2 and 3. GetTableID(), GetChairID() and getTableUserItem() keep the wire numbers.
    EXPECT_EQ(frame->tableUserList().at(1).at(2), kOther);
    EXPECT_EQ(frame->tableUserList().at(1).at(3), kMe);
    // The item fetched before the seating is the one found at the seat, so a status message
    // updates the existing record and does not replace it.
    EXPECT_EQ(frame->getTableUserItem(0, 2), me);
    EXPECT_EQ(frame->getTableUserItem(0, 1)->szNickName, "bot");
    EXPECT_TRUE(frame->getTableUserItem(0, 1)->bIsAndroid);
    EXPECT_FALSE(frame->getTableUserItem(0, 3));
    EXPECT_TRUE(reports.empty());
}

TEST_F(GameFrameEngineTest, LogonFinishAtATableEntersItAndOtherwiseFollowsTheAbnormalMark) {
    // One way for the logon to finish: where the own record is seated, whether the abnormal mark
    // is set beforehand, and whether the view accepts the back step.
    struct Case {
        const char* what;
        uint16_t table;
        bool abnormal;
        bool viewTakesBack;
        std::vector<std::string> events;
        bool abnormalAfter;
    };
    // A seat wins over the mark: the table is entered and the mark is cleared without a back step.
    // Without a seat the mark leads to onKeyBack, and it is cleared only if the view takes that
    // step; otherwise it stays set. onEventUserEnterRoom follows in each case.
    const std::vector<Case> cases = {
        {"seated", 3, true, false, {"onEnterTable", "onEventUserEnterRoom"}, false},
        {"not seated, abnormal", INVALID_TABLE, true, true, {"onKeyBack", "onEventUserEnterRoom"}, false},
        {"not seated, abnormal, no back step",
         INVALID_TABLE,
         true,
         false,
         {"onKeyBack", "onEventUserEnterRoom"},
         true},
        {"not seated", INVALID_TABLE, false, true, {"onEventUserEnterRoom"}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        makeFrame();
        view->takesKeyBack = c.viewTakesBack;
        // Set for each case because the mark lives in the shared user item and one of the cases
        // leaves it set.
        GlobalUserItem().isAbnormal = c.abnormal;
        const uint16_t chair = c.table == INVALID_TABLE ? INVALID_CHAIR : 4;
        enterRoom(0, GAME_GENRE_GOLD,
                  userRecord(kMe, c.table, chair, c.table == INVALID_TABLE ? US_FREE : US_PLAYING));
        // Keeps just the three hooks in question, in their order, since entering a room also fires
        // others such as onGetTableInfo.
        std::vector<std::string> hooks;
        for (const auto& e : view->events) {
            if (e == "onEnterTable" || e == "onKeyBack" || e == "onEventUserEnterRoom") {
                hooks.push_back(e);
            }
        }
        EXPECT_EQ(hooks, c.events);
        EXPECT_EQ(GlobalUserItem().isAbnormal, c.abnormalAfter);
        if (c.table != INVALID_TABLE) {
            EXPECT_EQ(frame->GetTableID(), 3);
            EXPECT_EQ(frame->GetChairID(), 4);
            EXPECT_TRUE(view->has("onEventUserEnter 3 4 7001"));
        }
    }
}

// Covers both effects of the callback: it runs in place of the hooks for a seated finish, and for
// as long as it is set, user status and table state messages are dropped.
TEST_F(GameFrameEngineTest, ARunOnceCallbackTakesTheSeatedFinishAndHoldsBackStatusMessages) {
    int runs = 0;
    // Set before the logon, so it is already there when the finish finds the own user at table 1.
    frame->setReGameScoketCallback([&] { ++runs; });
    enterRoom(0, GAME_GENRE_GOLD, userRecord(kMe, 1, 1, US_PLAYING));
    EXPECT_EQ(runs, 1);
    EXPECT_FALSE(view->has("onEnterTable"));
    EXPECT_FALSE(view->has("onEventUserEnterRoom"));

    // Cleared once run: status messages count again.
    send(MDM_GR_USER, SUB_GR_USER_ENTER, userRecord(kOther, 1, 0, US_SIT));
    send(MDM_GR_USER, SUB_GR_USER_STATUS, statusRecord(kOther, 1, 0, US_PLAYING));
    settle();
    // The seat is the same on both sides; the change from sitting (2) to playing (5) is enough for
    // a status event.
    EXPECT_TRUE(view->has("onEventUserStatus 7002 1,0,5 <- 1,0,2"));

    // While set, user and table states are ignored.
    frame->setReGameScoketCallback([&] { ++runs; });
    send(MDM_GR_USER, SUB_GR_USER_STATUS, statusRecord(kOther, 1, 0, US_SIT));
    send(MDM_GR_STATUS, SUB_GR_TABLE_STATUS, tableStatusRecord(1, 0, 1, 5));
    settle();
    // The message asked for sitting, but the record still says playing: it was dropped, not put
    // off until later.
    EXPECT_EQ(frame->userList().at(kOther)->cbUserStatus, US_PLAYING);
    EXPECT_FALSE(view->hasPrefix("upDataTableStatus"));
}

TEST_F(GameFrameEngineTest, LogonFinishWithoutTheOwnRecordReports) {
    logon();
    // A configuration but no own record, and no earlier status that would have asked for one, so
    // the finish has nothing to wait for.
    send(MDM_GR_CONFIG, SUB_GR_CONFIG_SERVER, configRecord(10, 5));
    send(MDM_GR_LOGON, SUB_GR_LOGON_FINISH);
    // The barrier still comes back, so this report does not close the link.
    settle();
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].code, -1);
    EXPECT_EQ(reports[0].data, GameFrameEngine::kTextNoOwnRecord);
    EXPECT_FALSE(view->has("onEventUserEnterRoom"));
}

TEST_F(GameFrameEngineTest, RefusedLogonsReachTheViewFrameOrCloseAndReport) {
    // One refusal: its code, the room the user is locked in, whether the view takes the hook, and
    // what should be heard and happen to the link.
    struct Case {
        const char* what;
        int code;
        uint32_t lockServer;
        bool viewTakes;
        std::string hook; // what the view hears; empty: nothing
        bool open;        // the link stays open
    };
    // Code 100 offers the lock to the view when the named room is in the list, and 101 offers the
    // server's text. If the view does not take the hook, or there is none, as for code 2 or the
    // unknown room 177, the link is closed and the text is reported.
    const std::vector<Case> cases = {
        {"locked in a known room", 100, 102, true, "onLockReGameScoket", true},
        {"locked in a known room, no hook", 100, 102, false, "onLockReGameScoket", false},
        {"locked in a room not in the list", 100, 177, true, "", false},
        {"too little money", 101, 0, true, "onLogonRoomGoldFail You need 50.", true},
        {"too little money, no hook", 101, 0, false, "onLogonRoomGoldFail You need 50.", false},
        {"wrong password", 2, 0, true, "", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto& user = GlobalUserItem();
        // The first case makes room 2 current. Without this reset the next logon would go to that
        // room's port 9 and not to the scripted server.
        user.nCurGameKind = 201;
        user.nCurRoomIndex = 1;
        user.dwLockServerID = 0;
        makeFrame();
        view->takesLock = c.viewTakes;
        view->takesGoldFail = c.viewTakes;
        logon();
        // The refusal is the code, the kind, the lock room's server id and a text field of 40
        // characters. The server id is 0 when the user is not locked anywhere.
        native::CCmd_Data failure;
        failure.pushdword(c.code);
        failure.pushdword(201);
        failure.pushdword(c.lockServer);
        failure.pushstring(c.code == 101 ? "You need 50." : "Refused.", 40);
        send(MDM_GR_LOGON, SUB_GR_LOGON_FAILURE, {failure.body().begin(), failure.body().end()});
        if (c.open) {
            settle();
            EXPECT_TRUE(frame->isSocketServer());
            EXPECT_TRUE(reports.empty());
        } else {
            // Waits for the report, because a barrier cannot return over a link the client closes.
            ASSERT_TRUE(env.pumpUntil([&] { return !reports.empty(); }));
            EXPECT_FALSE(frame->isSocketServer());
            EXPECT_EQ(reports[0].code, c.code);
            EXPECT_EQ(reports[0].data, c.code == 101 ? "You need 50." : "Refused.");
            EXPECT_TRUE(conn->waitClosed());
        }
        if (c.hook.empty()) {
            EXPECT_FALSE(view->hasPrefix("onLock"));
            EXPECT_FALSE(view->hasPrefix("onLogonRoomGoldFail"));
        } else {
            EXPECT_TRUE(view->has(c.hook));
        }
        // The lock is stored even when its room is unknown, but the current room follows only if
        // the list has it: 102 makes index 2 current, 177 leaves index 1.
        if (c.code == 100) {
            EXPECT_EQ(user.dwLockServerID, c.lockServer);
            EXPECT_EQ(user.dwLockKindID, 201u);
            EXPECT_EQ(user.nCurRoomIndex, c.lockServer == 102 ? 2 : 1) << "the lock room becomes current";
        }
    }
}

// Uses the same code -1 as other failures, but with a text about the version, and it does not end
// the link.
TEST_F(GameFrameEngineTest, AnUpdateNoticeReportsTheVersionAndKeepsTheLink) {
    logon();
    send(MDM_GR_LOGON, SUB_GR_UPDATE_NOTIFY);
    ASSERT_TRUE(env.pumpUntil([&] { return !reports.empty(); }));
    EXPECT_EQ(reports[0].code, -1);
    EXPECT_EQ(reports[0].data, "Incorrect version information");
    EXPECT_TRUE(frame->isSocketServer());
}

TEST_F(GameFrameEngineTest, OwnStandUpFollowsTheRoomModeAndTheTableChange) {
    // Gives the room rule, whether a table change is under way, whether the view has an
    // onExitTable hook, and the one hook expected when the own user loses the seat.
    struct Case {
        const char* what;
        uint32_t rule;
        bool changeDesk;
        bool hasExitTable;
        const char* hook; // nullptr: none
    };
    // Leaving a seat normally leads to onExitTable. In an anti-cheat room, or while a table change
    // is under way, the user is expected to be seated again, so OnResetGameEngine is called and
    // the table is not left.
    const std::vector<Case> cases = {
        {"plain room", 0, false, true, "onExitTable"},
        {"anti-cheat room", SR_ALLOW_AVERT_CHEAT_MODE, false, true, "OnResetGameEngine"},
        {"table change under way", 0, true, true, "OnResetGameEngine"},
        {"a view frame without onExitTable", 0, false, false, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        makeFrame();
        view->hasExitTable = c.hasExitTable;
        enterRoom(c.rule);
        seatMe();
        if (c.changeDesk) {
            frame->QueryChangeDesk();
            // Reading the request keeps it from being taken for a later one, and its empty body
            // shows that a table change names no seat.
            const auto req = request();
            ASSERT_TRUE(req);
            EXPECT_EQ(req->sub, SUB_GR_USER_CHAIR_REQ);
            EXPECT_TRUE(req->body.empty());
            EXPECT_TRUE(frame->isChangeDesk());
        }
        view->events.clear();
        send(MDM_GR_USER, SUB_GR_USER_STATUS, statusRecord(kMe, INVALID_TABLE, INVALID_CHAIR, US_FREE));
        settle();
        // Both hooks are checked in each case, so calling the two together would fail as well. A
        // null hook makes both sides expect false.
        EXPECT_EQ(view->has("onExitTable"), c.hook && std::string(c.hook) == "onExitTable");
        EXPECT_EQ(view->has("OnResetGameEngine"), c.hook && std::string(c.hook) == "OnResetGameEngine");
        // The mark for a table change is gone once the stand-up has been handled, so a later
        // stand-up is treated as a plain one.
        EXPECT_FALSE(frame->isChangeDesk());
        EXPECT_EQ(frame->GetTableID(), INVALID_TABLE);
        // The own user sat at table 0, chair 2, which the seat map holds under the keys 1 and 3.
        EXPECT_FALSE(frame->tableUserList().at(1).contains(3)) << "the old seat is cleared";
    }
}

TEST_F(GameFrameEngineTest, StatusMessagesMoveLeaveAndStandInForUnknownUsers) {
    enterRoom();
    seatMe(2);
    send(MDM_GR_USER, SUB_GR_USER_ENTER, userRecord(kOther, 0, 1, US_SIT));
    settle();
    view->events.clear();

    // A user the list lacks, at a table: a stand-in record and a question for the seat's record.
    send(MDM_GR_USER, SUB_GR_USER_STATUS, statusRecord(kThird, 0, 4, US_SIT));
    settle();
    const auto query = request();
    ASSERT_TRUE(query);
    EXPECT_EQ(query->sub, SUB_GR_USER_CHAIR_INFO_REQ);
    // Two little-endian words: table 0 and chair 4, the seat whose occupant is not known yet.
    EXPECT_EQ(query->body, wiretest::hex("0000 0400"));
    ASSERT_TRUE(frame->userList().contains(kThird));
    EXPECT_EQ(frame->userList().at(kThird)->szNickName, "gamePlayer");
    EXPECT_EQ(frame->getTableUserItem(0, 4)->dwUserID, kThird);
    EXPECT_TRUE(heard().empty());
    // Its record replaces the stand-in's fields.
    send(MDM_GR_USER, SUB_GR_USER_ENTER, userRecord(kThird, 0, 4, US_SIT, 77, "third"));
    settle();
    EXPECT_EQ(frame->userList().at(kThird)->szNickName, "third");
    EXPECT_EQ(frame->userList().at(kThird)->lScore, 77);
    // The enter hook comes with the real record, so the view does not see a user with placeholder
    // data.
    EXPECT_TRUE(view->has("onEventUserEnter 0 4 7003"));

    // Another user moves, then leaves the room.
    send(MDM_GR_USER, SUB_GR_USER_STATUS, statusRecord(kOther, 0, 3, US_SIT));
    // Sent straight after the move, so the two events must chain: the second one starts from chair
    // 3, where the first one ended.
    send(MDM_GR_USER, SUB_GR_USER_STATUS, statusRecord(kOther, INVALID_TABLE, INVALID_CHAIR, US_NULL));
    settle();
    EXPECT_TRUE(view->has("onEventUserStatus 7002 0,3,2 <- 0,1,2"));
    EXPECT_TRUE(view->has("onEventUserStatus 7002 65535,65535,0 <- 0,3,2"));
    EXPECT_FALSE(frame->userList().contains(kOther));
    // Both seats the user held are free again: chair 1 (key 2) by the move and chair 3 (key 4) by
    // leaving the room.
    EXPECT_FALSE(frame->tableUserList().at(1).contains(2));
    EXPECT_FALSE(frame->tableUserList().at(1).contains(4));

    // A look-on status is ignored; a look-on user enters the list without a seat or a hook.
    send(MDM_GR_USER, SUB_GR_USER_STATUS, statusRecord(kThird, 0, 4, US_LOOKON));
    send(MDM_GR_USER, SUB_GR_USER_ENTER, userRecord(8001, 0, 0, US_LOOKON));
    settle();
    EXPECT_EQ(frame->userList().at(kThird)->cbUserStatus, US_SIT);
    EXPECT_TRUE(frame->userList().contains(8001));
    // Chair 0 would be key 1. The look-on user names that chair but does not occupy it.
    EXPECT_FALSE(frame->tableUserList().at(1).contains(1));
    EXPECT_FALSE(view->has("onEventUserEnter 0 0 8001"));

    // A table change ends with the own user placed elsewhere.
    frame->QueryChangeDesk();
    ASSERT_TRUE(request());
    view->events.clear();
    send(MDM_GR_USER, SUB_GR_USER_STATUS, statusRecord(kMe, 6, 0, US_SIT));
    settle();
    // No onExitTable and no OnResetGameEngine here: going straight from table 0 to table 6 is
    // reported as entering the new table.
    EXPECT_EQ(heard(), (std::vector<std::string>{"onEnterTable", "onEventUserStatus 7001 6,0,2 <- 0,2,2"}));
    EXPECT_EQ(frame->GetTableID(), 6);

    // The own user leaves the room.
    send(MDM_GR_USER, SUB_GR_USER_STATUS, statusRecord(kMe, INVALID_TABLE, INVALID_CHAIR, US_NULL));
    settle();
    EXPECT_TRUE(view->has("onExitRoom"));
}

// Two early status messages with different ends: the own status at a seat can be mended by asking
// for the record, while another user's status without a seat cannot and closes the link.
TEST_F(GameFrameEngineTest, AStatusBeforeTheOwnRecordWaitsForItOrEndsTheLink) {
    logon();
    send(MDM_GR_CONFIG, SUB_GR_CONFIG_SERVER, configRecord(10, 5));
    send(MDM_GR_USER, SUB_GR_USER_STATUS, statusRecord(kMe, 2, 3, US_SIT));
    settle();
    // The client notes that it waits for the own record and asks for the seat in the message,
    // table 2 and chair 3.
    EXPECT_TRUE(frame->isDelayEnter());
    const auto query = request();
    ASSERT_TRUE(query);
    EXPECT_EQ(query->body, wiretest::hex("0200 0300"));
    // Without the wait, this finish would report the missing own record as in the test above.
    send(MDM_GR_LOGON, SUB_GR_LOGON_FINISH);
    settle();
    EXPECT_TRUE(reports.empty()) << "the finish waits for the own record";
    EXPECT_FALSE(view->has("onEventUserEnterRoom"));
    send(MDM_GR_USER, SUB_GR_USER_ENTER, userRecord(kMe, 2, 3, US_SIT));
    settle();
    EXPECT_FALSE(frame->isDelayEnter());
    EXPECT_EQ(frame->GetTableID(), 2);

    // The second half needs a new connection, since the first one already knows the own user.
    makeFrame();
    logon();
    send(MDM_GR_USER, SUB_GR_USER_STATUS, statusRecord(kOther, INVALID_TABLE, INVALID_CHAIR, US_FREE));
    ASSERT_TRUE(env.pumpUntil([&] { return !reports.empty(); }));
    EXPECT_EQ(reports[0].code, -1);
    EXPECT_EQ(reports[0].data, "User information is incorrect, please log in again!");
    EXPECT_FALSE(frame->isSocketServer());
    EXPECT_TRUE(conn->waitClosed());
}

// The failure is passed to the view, and because a table change was under way the table is then
// left. The stored lock room is forgotten as well.
TEST_F(GameFrameEngineTest, ARequestFailureEndsATableChangeAndClearsTheLockRoom) {
    enterRoom();
    seatMe();
    GlobalUserItem().dwLockServerID = 102;
    GlobalUserItem().dwLockKindID = 201;
    frame->QueryChangeDesk();
    ASSERT_TRUE(request());
    view->events.clear();
    localplatform::WireRecord failure;
    failure.set("lErrorCode", 3).set("szDescribeString", "No other table");
    send(MDM_GR_USER, SUB_GR_REQUEST_FAILURE, failure.body(CMD_GR_RequestFailure));
    settle();
    // The order counts: the view hears the reason before it is told to leave the table.
    EXPECT_EQ(view->events[0], "onReQueryFailure 3 No other table");
    EXPECT_EQ(view->events[1], "onExitTable");
    EXPECT_FALSE(frame->isChangeDesk());
    EXPECT_EQ(GlobalUserItem().dwLockServerID, 0u);
    EXPECT_EQ(GlobalUserItem().dwLockKindID, 0u);
}

TEST_F(GameFrameEngineTest, ScoresReachTheUserAndTheHallScoreTheOwner) {
    // Gives the room type, whether the own user is seated, and the score the shared user item
    // should hold afterwards.
    struct Case {
        const char* what;
        uint16_t type;
        bool seated;
        double carriedAfter;
    };
    // The score in the room's user list changes in each case. The copy in the shared user item
    // follows only in a gold room, seated or not; the other two types leave it at 10.
    const std::vector<Case> cases = {
        {"gold room, seated", GAME_GENRE_GOLD, true, 1234.5},
        {"gold room, not seated", GAME_GENRE_GOLD, false, 1234.5},
        {"score room", GAME_GENRE_SCORE, true, 10},
        {"educational room", GAME_GENRE_EDUCATE, true, 10},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Put back for each case, since the gold room cases leave 1234.5 there.
        GlobalUserItem().lUserScore = 10;
        makeFrame();
        enterRoom(0, c.type);
        if (c.seated) {
            seatMe();
        }
        view->events.clear();
        localplatform::WireRecord score;
        // The value 1234.5 has an exact binary form, so it can be compared for equality after its
        // trip over the wire.
        score.set("dwUserID", int64_t{kMe})
            .set("lScore", 1234.5)
            .set("dwWinCount", 5)
            .set("dwLostCount", 6)
            .set("dwDrawCount", 7)
            .set("dwFleeCount", 8);
        send(MDM_GR_USER, SUB_GR_USER_SCORE, score.body(CMD_GR_UserScore));
        score.set("dwUserID", int64_t{9999}); // unknown: ignored
        send(MDM_GR_USER, SUB_GR_USER_SCORE, score.body(CMD_GR_UserScore));
        settle();
        EXPECT_EQ(frame->GetMeUserItem()->lScore, 1234.5);
        EXPECT_EQ(frame->GetMeUserItem()->dwFleeCount, 8u);
        EXPECT_EQ(GlobalUserItem().lUserScore, c.carriedAfter);
        // The view hears of a score only for a user with a seat, although the record is updated
        // without one too.
        EXPECT_EQ(view->has("onEventUserScore 7001"), c.seated);
        EXPECT_FALSE(view->has("onEventUserScore 9999"));
    }

    // The hall score goes to the report callback and not to the view, with the sub id as its code.
    // It uses the connection left by the last case.
    localplatform::WireRecord hall;
    hall.set("dwUserID", int64_t{kMe}).set("lUserScore", 88.25);
    send(MDM_GR_USER, SUB_GR_USER_HALL_SCORE, hall.body(CMD_GR_UserHallScore));
    ASSERT_TRUE(env.pumpUntil([&] { return !reports.empty(); }));
    EXPECT_EQ(reports[0].code, SUB_GR_USER_HALL_SCORE);
    EXPECT_EQ(reports[0].data, (json{{"dwUserID", kMe}, {"lUserScore", 88.25}}));
}

TEST_F(GameFrameEngineTest, TableStatesReplaceTheirIndexAndTellTheView) {
    enterRoom();
    // The message names table 0 of the wire; the view and getTableInfo() call the same table 1.
    send(MDM_GR_STATUS, SUB_GR_TABLE_STATUS, tableStatusRecord(0, 1, 1, 25));
    settle();
    EXPECT_TRUE(view->has("upDataTableStatus 1"));
    EXPECT_EQ(frame->getTableInfo(1), (GameFrameEngine::TableStatus{1, 1, 25}));
    // The neighbour still holds what the table list gave it, so one state message does not disturb
    // the others.
    EXPECT_EQ(frame->getTableInfo(2), (GameFrameEngine::TableStatus{0, 0, 1}));
}

TEST_F(GameFrameEngineTest, FrameMessagesReachTheirHooks) {
    enterRoom();
    send(MDM_GR_USER, SUB_GR_USER_ENTER, userRecord(kOther, 0, 1, US_SIT));
    send(MDM_GR_USER, SUB_GR_USER_ENTER, userRecord(kThird, 5, 0, US_SIT));
    localplatform::WireRecord chat;
    // The record is reused below with other senders, so just the changed field is set again.
    chat.set("dwSendUserID", int64_t{kOther}).set("wItemIndex", 105);
    // Not seated yet: the chat is dropped.
    send(MDM_GF_FRAME, SUB_GF_USER_CHAT, chat.body(CMD_GF_S_UserChat));
    settle();
    EXPECT_FALSE(view->hasPrefix("onUserChat"));
    seatMe(2);
    view->events.clear();

    localplatform::WireRecord status;
    status.set("cbGameStatus", 100).set("cbAllowLookon", 1);
    // Has to come before the scene, whose hook passes on the stored game status: "onEventGameScene
    // 100 12" is status 100 and a body of 12 bytes.
    send(MDM_GF_FRAME, SUB_GF_GAME_STATUS, status.body(CMD_GF_GameStatus));
    send(MDM_GF_FRAME, SUB_GF_GAME_SCENE, Bytes(12, 7));
    send(MDM_GF_FRAME, SUB_GF_SYSTEM_MESSAGE, messageRecord(CMD_GF_SystemMessage, 3, "Turn ran out"));
    // Type 1 is kept from the view while type 3 above reaches it.
    send(MDM_GF_FRAME, SUB_GF_SYSTEM_MESSAGE, messageRecord(CMD_GF_SystemMessage, 1, "Not for the view"));
    send(MDM_GF_FRAME, SUB_GF_USER_CHAT, chat.body(CMD_GF_S_UserChat));
    chat.set("dwSendUserID", int64_t{kThird}); // another table
    send(MDM_GF_FRAME, SUB_GF_USER_CHAT, chat.body(CMD_GF_S_UserChat));
    localplatform::WireRecord expression;
    expression.set("dwSendUserID", int64_t{kOther}).set("dwTargerUserID", int64_t{kMe}).set("wItemIndex", 3);
    send(MDM_GF_FRAME, SUB_GF_USER_EXPRESSION, expression.body(CMD_GF_S_UserExpression));
    // An expression whose target is the invalid user id gives no hook, so the list below has one
    // expression and not two.
    expression.set("dwTargerUserID", int64_t{INVALID_USERID});
    send(MDM_GF_FRAME, SUB_GF_USER_EXPRESSION, expression.body(CMD_GF_S_UserExpression));
    // Voice has no rule of its own and reaches the view as a general frame event with its sub id,
    // 12.
    send(MDM_GF_FRAME, SUB_GF_USER_VOICE, Bytes(3, 1));
    send(MDM_GR_INSURE, 7, Bytes(2, 0));
    send(MDM_GF_GAME, 101, Bytes(5, 1));
    send(MDM_GF_FRAME, SUB_GF_ACTION_MESSAGE, messageRecord(CMD_GF_ActionMessage, SMT_PROMPT, "Just a note"));
    settle();
    EXPECT_EQ(frame->GetGameStatus(), 100);
    EXPECT_EQ(frame->GetAllowLookon(), 1);
    // The chat event gives the item, the sender and the sender's chair. The expression event gives
    // the chairs of the sender (1) and the target (2), then item 3.
    const std::vector<std::string> expected = {
        "onEventGameScene 100 12",  "onSystemMessage 3 Turn ran out", "onUserChat 105 7002 1",
        "onUserExpression 1 2 3",   "onSocketFrameEvent 12",          "onSocketInsureEvent 7",
        "onEventGameMessage 101 5", "onSocketFrameEvent 250",
    };
    // Compares the raw list, barrier included, so a hook for one of the dropped messages would
    // show up as an extra entry. The prompt has none, and the link stays open after it.
    EXPECT_EQ(view->events, expected);
    EXPECT_TRUE(frame->isSocketServer());

    // A view that takes commands gets the game message through onCreateCommand, with the sub id
    // and the body size.
    view->takesCommand = true;
    view->events.clear();
    send(MDM_GF_GAME, 102, Bytes(4, 1));
    settle();
    EXPECT_EQ(view->events[0], "onCreateCommand 102 4");
}

// The close message calls onExitRoom in both cases. What the view answers decides who ends the
// link: if it takes the exit the link stays up, otherwise the client closes it. Neither way gives
// a report.
TEST_F(GameFrameEngineTest, AnActionMessageThatClosesTheRoomLeavesThroughTheViewFrameOrClosesTheLink) {
    for (const bool viewTakes : {true, false}) {
        SCOPED_TRACE(viewTakes ? "the view frame leaves" : "no hook");
        makeFrame();
        view->takesExitRoom = viewTakes;
        enterRoom(SR_ALLOW_AVERT_CHEAT_MODE);
        EXPECT_TRUE(frame->isEnterAntiCheatRoom());
        send(MDM_GF_FRAME, SUB_GF_ACTION_MESSAGE,
             messageRecord(CMD_GF_ActionMessage, SMT_CLOSE_GAME | SMT_EJECT, "The game is closed"));
        // Waits for the hook and not for a barrier, because in the second case the link is closed.
        ASSERT_TRUE(env.pumpUntil([&] { return view->has("onExitRoom"); }));
        EXPECT_FALSE(frame->isEnterAntiCheatRoom());
        EXPECT_EQ(frame->isSocketServer(), viewTakes);
        EXPECT_TRUE(reports.empty());
        if (!viewTakes) {
            EXPECT_TRUE(conn->waitClosed());
        }
    }
}

// Sends each request from the same seat, table 0 and chair 2, and compares the frame byte by byte.
// The stand-up bodies depend on that seat, so seatMe() must come first.
TEST_F(GameFrameEngineTest, RequestsGoOutInTheirLayouts) {
    enterRoom();
    seatMe(2);
    auto enter = std::make_shared<EnterGameInfo>();
    GlobalUserItem().m_tabEnterGame = enter;

    // The word 0x0102 goes out as 02 01, which tells the byte order apart from a plain copy of the
    // digits.
    auto ready = native::CCmd_Data::create(2);
    ready->pushword(0x0102);
    struct Case {
        const char* what;
        std::function<bool()> send;
        uint16_t main;
        uint16_t sub;
        Bytes body;
    };
    // A password adds a fixed field of 66 bytes to the seat; without one the body is just 4 bytes.
    // Stand-up is the current seat plus a byte that is 1 when forced. The game option is a zero
    // byte followed by the version twice, and a missing target is sent as user 0.
    const std::vector<Case> cases = {
        {"sit down", [&] { return frame->SitDown(4, 1); }, MDM_GR_USER, SUB_GR_USER_SITDOWN,
         wiretest::hex("0400 0100")},
        {"sit down with a password", [&] { return frame->SitDown(4, 1, std::string("pw")); }, MDM_GR_USER,
         SUB_GR_USER_SITDOWN, wiretest::cat({wiretest::hex("0400 0100"), wiretest::text("pw", 33)})},
        {"user info", [&] { return frame->QueryUserInfo(9, 4); }, MDM_GR_USER, SUB_GR_USER_CHAIR_INFO_REQ,
         wiretest::hex("0900 0400")},
        {"forced stand-up", [&] { return frame->StandUp(true); }, MDM_GR_USER, SUB_GR_USER_STANDUP,
         wiretest::hex("0000 0200 01")},
        {"stand-up", [&] { return frame->StandUp(false); }, MDM_GR_USER, SUB_GR_USER_STANDUP,
         wiretest::hex("0000 0200 00")},
        {"ready", [&] { return frame->SendUserReady(); }, MDM_GF_FRAME, SUB_GF_USER_READY, {}},
        {"ready with the game's body", [&] { return frame->SendUserReady(ready); }, MDM_GF_FRAME,
         SUB_GF_USER_READY, wiretest::hex("0201")},
        {"game option", [&] { return frame->SendGameOption(); }, MDM_GF_FRAME, SUB_GF_GAME_OPTION,
         wiretest::hex("00 01000706 01000706")},
        {"chat", [&] { return frame->sendChat(203); }, MDM_GF_FRAME, SUB_GF_USER_CHAT, wiretest::hex("cb00")},
        {"expression without a target", [&] { return frame->sendBrowChat(2); }, MDM_GF_FRAME,
         SUB_GF_USER_EXPRESSION, wiretest::hex("0200 00000000")},
        {"expression at a user", [&] { return frame->sendBrowChat(4, kOther); }, MDM_GF_FRAME,
         SUB_GF_USER_EXPRESSION, wiretest::hex("0400 5a1b0000")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_TRUE(c.send());
        const auto got = request();
        ASSERT_TRUE(got);
        EXPECT_EQ(got->main, c.main);
        EXPECT_EQ(got->sub, c.sub);
        EXPECT_EQ(got->body, c.body);
    }
    // The last seat asked for is remembered at once, here and in the entry data, though the server
    // has not answered.
    EXPECT_EQ(frame->requestedSeat(), std::make_pair(uint16_t{4}, uint16_t{1}));
    EXPECT_EQ(enter->nSitTable, 4);
    EXPECT_EQ(enter->nSitChair, 1);

    // Without a socket a request reports the abnormal network and sends nothing.
    frame->onCloseSocket();
    // Drops whatever closing may have reported, so the count below covers the failed request
    // alone.
    reports.clear();
    EXPECT_FALSE(frame->sendChat(101));
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].data, BaseFrame::kTextAbnormal);
}

// Each case damages one message in an otherwise working room. A message that is too short, out of
// range or not a finite number must not change the picture piece by piece; it ends the link with
// the abnormal network text.
TEST_F(GameFrameEngineTest, MalformedMessagesCloseTheLinkThroughTheErrorStep) {
    Bytes shortEnter = userRecord(kOther, 0, 1, US_SIT);
    shortEnter.resize(60);
    Bytes badTableInfo = tableInfoRecord(10);
    // The list is cut to its 2-byte head and three entries, while the count in the head still
    // promises ten.
    badTableInfo.resize(2 + 3 * SIZE_tagTableStatus);
    auto ownScore = [](double score) {
        localplatform::WireRecord r;
        r.set("dwUserID", int64_t{kMe})
            .set("lScore", score)
            .set("dwWinCount", 0)
            .set("dwLostCount", 0)
            .set("dwDrawCount", 0)
            .set("dwFleeCount", 0);
        return r.body(CMD_GR_UserScore);
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        const char* what;
        uint16_t main;
        uint16_t sub;
        Body body;
    };
    // The room has 10 tables and 5 chairs, so table 10 and chair 5 are the first values outside. A
    // table with an invalid chair is refused too, although table and chair both invalid is the
    // normal form for no seat.
    const std::vector<Case> cases = {
        {"a short status", MDM_GR_USER, SUB_GR_USER_STATUS, Bytes(3, 0)},
        {"a chair beyond the room", MDM_GR_USER, SUB_GR_USER_STATUS, statusRecord(kOther, 0, 5, US_SIT)},
        {"a table beyond the room", MDM_GR_USER, SUB_GR_USER_STATUS, statusRecord(kOther, 10, 0, US_SIT)},
        {"a table without a chair", MDM_GR_USER, SUB_GR_USER_STATUS,
         statusRecord(kOther, 1, INVALID_CHAIR, US_SIT)},
        {"an unknown status", MDM_GR_USER, SUB_GR_USER_STATUS, statusRecord(kOther, 0, 0, 9)},
        {"a short user record", MDM_GR_USER, SUB_GR_USER_ENTER, shortEnter},
        {"a user record beyond the room", MDM_GR_USER, SUB_GR_USER_ENTER, userRecord(kOther, 0, 7, US_SIT)},
        {"a short score", MDM_GR_USER, SUB_GR_USER_SCORE, Bytes(10, 0)},
        {"a score that is no number", MDM_GR_USER, SUB_GR_USER_SCORE, ownScore(nan)},
        {"an infinite score", MDM_GR_USER, SUB_GR_USER_SCORE, ownScore(-inf)},
        {"a user record whose score is no number", MDM_GR_USER, SUB_GR_USER_ENTER,
         userRecord(kOther, 0, 1, US_SIT, nan)},
        {"a short hall score", MDM_GR_USER, SUB_GR_USER_HALL_SCORE, Bytes(6, 0)},
        {"a short request failure", MDM_GR_USER, SUB_GR_REQUEST_FAILURE, Bytes(2, 0)},
        {"more tables than the room has", MDM_GR_STATUS, SUB_GR_TABLE_INFO, tableInfoRecord(11)},
        {"a table list cut short", MDM_GR_STATUS, SUB_GR_TABLE_INFO, badTableInfo},
        {"a table state beyond the room", MDM_GR_STATUS, SUB_GR_TABLE_STATUS, tableStatusRecord(10, 0, 0, 1)},
        {"a room without chairs", MDM_GR_CONFIG, SUB_GR_CONFIG_SERVER, configRecord(10, 0)},
        {"a short configuration", MDM_GR_CONFIG, SUB_GR_CONFIG_SERVER, Bytes(4, 0)},
        {"a short refusal", MDM_GR_LOGON, SUB_GR_LOGON_FAILURE, Bytes(3, 0)},
        {"a short logon success", MDM_GR_LOGON, SUB_GR_LOGON_SUCCESS, Bytes(2, 0)},
        {"a short game status", MDM_GF_FRAME, SUB_GF_GAME_STATUS, Bytes(1, 0)},
        {"a short system message", MDM_GF_FRAME, SUB_GF_SYSTEM_MESSAGE, Bytes(2, 0)},
        {"a short action message", MDM_GF_FRAME, SUB_GF_ACTION_MESSAGE, Bytes(6, 0)},
        {"a short chat", MDM_GF_FRAME, SUB_GF_USER_CHAT, Bytes(2, 0)},
        {"a short expression", MDM_GF_FRAME, SUB_GF_USER_EXPRESSION, Bytes(6, 0)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The case before closed its link, so each one needs a new connection and a full entry.
        makeFrame();
        enterRoom();
        seatMe();
        // Several cases share the same main and sub ids. Without this, a log line from an earlier
        // case could satisfy the check below.
        env.clearLines();
        send(c.main, c.sub, c.body);
        ASSERT_TRUE(env.pumpUntil([&] { return !reports.empty(); }));
        EXPECT_EQ(reports[0].code, -1);
        EXPECT_EQ(reports[0].data, BaseFrame::kTextAbnormal);
        EXPECT_FALSE(frame->isSocketServer());
        EXPECT_TRUE(env.logged("main==>" + std::to_string(c.main) + " sub==>" + std::to_string(c.sub)));
        EXPECT_TRUE(conn->waitClosed());
    }
}

// Follows a second connection to the same room: the user is marked offline, the old link is
// closed, and the new one reports code 6 before it logs on with an empty picture.
TEST_F(GameFrameEngineTest, AReconnectionReportsSixBeforeItsLogonAndStartsAnEmptyPicture) {
    enterRoom();
    send(MDM_GR_USER, SUB_GR_USER_ENTER, userRecord(kOther, 0, 1, US_SIT));
    settle();
    ASSERT_EQ(frame->userList().size(), 2u);

    size_t logonsAtSix = 0;
    bool offLineAtSix = false;
    // Takes the place of the fixture's callback in order to note the state at the moment of the
    // report. It refers to locals of this test, and the makeFrame() further down replaces the
    // connection before they go away.
    frame->setCallBack([&](int code, const json& data) {
        if (code == GameFrameEngine::kCodeReconnected) {
            logonsAtSix = frame->sendsLog().size();
            offLineAtSix = GlobalUserItem().isGameOffLine;
        }
        reports.push_back({code, data});
    });
    frame->reconnectToGameScoket();
    EXPECT_TRUE(GlobalUserItem().isGameOffLine);
    // Kept apart from conn, so the server's side of the old link is still there to be checked for
    // closing.
    auto again = server.accept();
    ASSERT_TRUE(again);
    ASSERT_TRUE(again->readFrame());
    ASSERT_TRUE(env.pumpUntil([&] { return frame->threadId() == 1; }));
    const auto logonFrame = again->readFrame();
    ASSERT_TRUE(logonFrame);
    EXPECT_EQ(logonFrame->sub, SUB_GR_LOGON_MOBILE);
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].code, 6);
    EXPECT_TRUE(offLineAtSix);
    // One logged send at that moment is the first logon; the second is added after the report,
    // which makes the 2 below.
    EXPECT_EQ(logonsAtSix, 1u) << "reported before the new logon is sent";
    EXPECT_EQ(frame->sendsLog().size(), 2u);
    EXPECT_TRUE(frame->userList().empty());
    // Zero until the new link brings its own configuration, so no ranges from the old one are
    // kept.
    EXPECT_EQ(frame->GetChairCount(), 0);
    EXPECT_TRUE(conn->waitClosed()) << "the old link is closed";

    // Without a room from an entry there is nothing to reconnect to.
    makeFrame();
    // This connection has not entered a room, so it reports and does not mark the user offline.
    frame->reconnectToGameScoket();
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].data, GameFrameEngine::kTextNoRoom);
    EXPECT_FALSE(GlobalUserItem().isGameOffLine);
    // The list has the indexes 1 and 2, so 5 finds no room, and the logon stops with a report
    // before it opens a socket.
    GlobalUserItem().nCurRoomIndex = 5;
    frame->onLogonRoom();
    ASSERT_EQ(reports.size(), 2u);
    EXPECT_EQ(reports[1].data, "Failed to get room information!");
    EXPECT_FALSE(frame->isSocketServer());
}

// The hall holding the game page, for the watchdog.
class HallNode : public engine::Node, public FakeHall {};
// A recording view that can also stand in the node tree, so the watchdog can get from the view
// frame to the hall above it.
class PageNode : public engine::Node, public RecordingView {};

TEST_F(GameFrameEngineTest, TheWatchdogAsksTheHallToReconnectOnceTheLinkIsGone) {
    auto hall = std::make_shared<HallNode>();
    auto page = std::make_shared<PageNode>();
    auto panel = engine::Node::create();
    // The panel stands between hall and page, so the hall is not the page's direct parent and has
    // to be found further up.
    hall->addChild(panel);
    panel->addChild(page);
    enterRoom();
    // The room was entered with the fixture's view; from here on the connection works with the
    // page in the tree.
    frame->setViewFrame(page);
    GlobalUserItem().bEnterGame = true;
    frame->offLineCheck();
    // Half a second with the link up gives no call, although the next check shows that less time
    // is enough once the link is gone.
    engine::Director::getInstance().advance(0.5);
    EXPECT_TRUE(hall->calls.empty()) << "the link is up";
    EXPECT_TRUE(frame->isOffLineCheckRunning());

    frame->onCloseSocket();
    engine::Director::getInstance().advance(0.15);
    // The hall shows the waiting sign first and is then asked to reconnect; the watchdog does not
    // reconnect by itself.
    EXPECT_EQ(hall->calls, (std::vector<std::string>{"showPopWait", "reconnectToGameScoket 0"}));
    EXPECT_TRUE(GlobalUserItem().isGameOffLine);
    EXPECT_TRUE(GlobalUserItem().isAbnormal);
    // The check stops after its one request, so the hall is not asked again while the reconnection
    // is under way.
    EXPECT_FALSE(frame->isOffLineCheckRunning());
}

TEST_F(GameFrameEngineTest, TheLastConnectionMadeIsTheInstance) {
    EXPECT_EQ(GameFrameEngine::getInstance(), frame.get());
    auto second = GameFrameEngine::create({}, nullptr);
    EXPECT_EQ(GameFrameEngine::getInstance(), second.get());
    // The setter returns the object itself, so calls can be chained.
    EXPECT_EQ(&second->setKindInfo(211, 3), second.get());
    EXPECT_EQ(second->kindId(), 211);
    second.reset();
    // The fixture's first connection is still alive here, but it does not become the instance
    // again once the later one is gone.
    EXPECT_EQ(GameFrameEngine::getInstance(), nullptr);
}

} // namespace
