/*
 * Checks that the client turns packet bytes into room and user records correctly, and that rooms
 * can also be read from an entry of a JSON list. Two builders assemble complete wire records with
 * a few adjustable fields; a packet made from those bytes goes to a decoder, and the tests compare
 * the decoded fields and how far the packet was read. A decoder answers with an empty result when
 * the input is short, out of range or null, and several of these refusals are also looked up in
 * the log kept by the test environment. The last test joins both sides: a server record is filled
 * by field name, written out with the client's own layout table and decoded again.
 */
#include "localplatform/logon/Records.h"

#include "client/header/CMD_GameServer.h"
#include "client/header/CMD_LogonServer.h"
#include "client/plaza/models/ClientUserItem.h"
#include "client/plaza/models/GameServerItem.h"
#include "client/plaza/models/GlobalUserItem.h"
#include "tests/client/WireBytes.h"
#include "tests/support/ClientEnvironment.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace {

using namespace wiretest;
using client::GameServerItem;

// One room record: kind 201, node 2, sort 3, server 4004, kind bits 2, genre 1, level 6, port 8601,
// cell 1.5, member 9, entry 100, sit-down 0.25, rule 0x40, 17 online, 3 robots, 500 full,
// "127.0.0.1", "Gold Room", support 5, 60 tables, dummy 1.
Bytes roomRecord(uint8_t kindLow = 0xc9, uint8_t genre = 0x01) {
    // Numbers go out low byte first, so the port bytes 99 21 mean 0x2199, which is 8601. The order
    // of the pieces is the layout itself: moving or resizing one shifts the fields behind it. The
    // kind is passed as its low byte with the high byte fixed at zero, so 0xc9 gives 201 and 0xd3
    // gives 211.
    return cat({
        Bytes{kindLow, 0x00},                       // wKindID
        hex("0200 0300 a40f 0200"),                 // wNodeID wSortID wServerID wServerKind
        Bytes{genre, 0x00},                         // wServerType
        hex("0600 9921"),                           // wServerLevel wServerPort
        hex("000000000000f83f"),                    // lCellScore 1.5
        hex("09"),                                  // cbEnterMember
        hex("0000000000005940"),                    // lEnterScore 100
        hex("000000000000d03f"),                    // lSitDownScore 0.25
        hex("40000000 11000000 03000000 f4010000"), // rule, online, robots, full
        text("127.0.0.1", 32),                      // szServerAddr
        text("Gold Room", 32),                      // szServerName
        hex("05000000 3c00 01000000"),              // dwSurportType wTableCount dwDummyCount
    });
}

TEST(RoomRecord, ReadsTheWholeWireRecord) {
    testsupport::ClientEnvironment env;
    const Bytes body = roomRecord();
    // The numeric fields take 67 bytes, which leaves 128 for the two texts. A text of length 32
    // therefore fills 64 bytes, two per character unit, however short the string in it is.
    ASSERT_EQ(body.size(), 195u);
    auto p = packet(body);
    const auto room = GameServerItem::onInit(p.get());
    ASSERT_TRUE(room);
    EXPECT_EQ(room->wKindID, 201);
    EXPECT_EQ(room->wNodeID, 2);
    EXPECT_EQ(room->wSortID, 3);
    EXPECT_EQ(room->wServerID, 4004);
    EXPECT_EQ(room->wServerKind, 2);
    EXPECT_EQ(room->wServerType, 1);
    EXPECT_EQ(room->wServerLevel, 6);
    EXPECT_EQ(room->wServerPort, 8601);
    EXPECT_EQ(room->lCellScore, 1.5);
    EXPECT_EQ(room->cbEnterMember, 9);
    EXPECT_EQ(room->lEnterScore, 100);
    EXPECT_EQ(room->lSitDownScore, 0.25);
    EXPECT_EQ(room->dwServerRule, 0x40u);
    EXPECT_EQ(room->dwOnLineCount, 17u);
    EXPECT_EQ(room->dwAndroidCount, 3u);
    EXPECT_EQ(room->dwFullCount, 500u);
    EXPECT_EQ(room->szServerAddr, "127.0.0.1");
    EXPECT_EQ(room->szServerName, "Gold Room");
    EXPECT_EQ(room->dwSurportType, 5u);
    EXPECT_EQ(room->wTableCount, 60);
    EXPECT_EQ(room->dwDummyCount, 1u);
    // The room index is not among the wire fields, so decoding must leave it unset.
    EXPECT_FALSE(room->_nRoomIndex);
    // The position equals the body size, which shows that the decoder consumed the whole record.
    // In a list, one byte too few or too many would misplace the next room.
    EXPECT_EQ(p->readPosition(), 195u);
}

// A room list carries its records without separators, so one packet is handed to the decoder
// repeatedly and each call continues where the last one stopped. With 195 bytes per record, two
// good reads end at 390 and leave 194 bytes for the third.
TEST(RoomRecord, RecordsOfAListReadBackToBackAndAShortOneIsRefused) {
    testsupport::ClientEnvironment env;
    Bytes list = cat({roomRecord(0xc9), roomRecord(0xd3), roomRecord(0xc9)});
    list.resize(list.size() - 1); // the third record is one byte short
    auto p = packet(list, 101, 100);
    const auto first = GameServerItem::onInit(p.get());
    const auto second = GameServerItem::onInit(p.get());
    ASSERT_TRUE(first && second);
    EXPECT_EQ(first->wKindID, 201);
    EXPECT_EQ(second->wKindID, 211);
    EXPECT_EQ(p->readPosition(), 390u);
    // The short record gives an empty result instead of a partly filled room, and the packet
    // remembers that a read went past its end. The log line names the main and sub command that
    // were given to the packet, here 101 and 100.
    EXPECT_FALSE(GameServerItem::onInit(p.get()));
    EXPECT_TRUE(p->overrun());
    EXPECT_TRUE(env.logged("GameServerItem-onInit-short main==>101 sub==>100"));
    EXPECT_FALSE(GameServerItem::onInit(nullptr));
    EXPECT_TRUE(env.logged("GameServerItem-onInit-null"));
}

// The entry's keys are in a different order from the wire record, and numbers may come as JSON
// numbers or as text: "3001" becomes 3001 and "50.5" becomes 50.5. A key the room does not know,
// such as roomid, does no harm.
TEST(RoomRecord, FromTheHttpList) {
    testsupport::ClientEnvironment env;
    const auto entry = nlohmann::json::parse(R"({
        "wSortID": 2, "lEnterScore": "50.5", "szServerAddr": "10.0.0.7", "wServerID": "3001",
        "lCellScore": 0.5, "wServerPort": 8600, "wKindID": 201, "szServerName": "Silver",
        "wServerType": 16, "wServerKind": 2, "dwServerRule": 64, "roomid": 9})");
    // The decoder takes a pointer, which is what lets the null case at the end of this test be
    // expressed.
    const auto room = GameServerItem::onInitFromHTTP(&entry);
    ASSERT_TRUE(room);
    EXPECT_EQ(room->wSortID, 2);
    EXPECT_EQ(room->lEnterScore, 50.5);
    EXPECT_EQ(room->szServerAddr, "10.0.0.7");
    EXPECT_EQ(room->wServerID, 3001);
    EXPECT_EQ(room->lCellScore, 0.5);
    EXPECT_EQ(room->wServerPort, 8600);
    EXPECT_EQ(room->wKindID, 201);
    EXPECT_EQ(room->szServerName, "Silver");
    // Whatever the list says, these keep their values at creation.
    EXPECT_EQ(room->wServerType, 0);
    EXPECT_EQ(room->wServerKind, 0);
    EXPECT_EQ(room->dwServerRule, 0u);

    // Missing keys are not an error. The fields they would have filled keep their initial values,
    // so a lone server id is enough for a room.
    const auto partial = nlohmann::json::parse(R"({"wServerID": 7})");
    const auto sparse = GameServerItem::onInitFromHTTP(&partial);
    ASSERT_TRUE(sparse);
    EXPECT_EQ(sparse->wServerID, 7);
    EXPECT_EQ(sparse->szServerAddr, "");

    // One unusable value refuses the entire entry. The port 70000 is above 65535, the largest
    // 16-bit value; the others are text that is no number, a negative kind, an array where a score
    // belongs, and an entry that is an array instead of an object.
    for (const char* bad : {R"({"wServerPort": 70000})", R"({"wServerPort": "port"})", R"({"wKindID": -1})",
                            R"({"lEnterScore": [1]})", R"([1, 2])"}) {
        const auto e = nlohmann::json::parse(bad);
        EXPECT_FALSE(GameServerItem::onInitFromHTTP(&e)) << bad;
    }
    EXPECT_FALSE(GameServerItem::onInitFromHTTP(nullptr));
    EXPECT_TRUE(env.logged("GameServerItem-onInitFromHTTP-null"));
}

// One user record: game id 88001, user id 1001, face 5, custom 0, "Ravi", gender 1, member 2,
// table 3, chair 4, status 5 (playing), score 1234.5, counts 10 / 9 / 8 / 7, robot.
Bytes userRecord(uint16_t table = 3, uint16_t chair = 4, uint8_t status = 5) {
    // Table and chair are split by hand into low and high byte so that a case can use the full 16
    // bits: table 300 is 0x012C and goes out as 2C 01.
    return cat({
        hex("c1570100 e9030000 0500 00000000"),
        text("Ravi", 32),
        hex("01 02"),
        Bytes{static_cast<uint8_t>(table), static_cast<uint8_t>(table >> 8)},
        Bytes{static_cast<uint8_t>(chair), static_cast<uint8_t>(chair >> 8)},
        Bytes{status},
        hex("00000000004a9340"),
        hex("0a000000 09000000 08000000 07000000"),
        hex("01"),
    });
}

// A fresh user must not look seated. Table 0 and chair 0 are real places, so the "nowhere" state
// needs its own marker values instead of zero.
TEST(UserRecord, DefaultsPlaceTheUserAtNoTable) {
    const client::ClientUserItem user;
    EXPECT_EQ(user.wTableID, client::INVALID_TABLE);
    EXPECT_EQ(user.wChairID, client::INVALID_CHAIR);
    EXPECT_EQ(user.cbUserStatus, 0);
    EXPECT_EQ(user.cbGender, client::GENDER_MANKIND);
    EXPECT_FALSE(user.bIsAndroid);
}

TEST(UserRecord, ReadsTheWireRecord) {
    testsupport::ClientEnvironment env;
    const Bytes body = userRecord();
    // 14 bytes of ids and face, 64 for the name, 2 for gender and member order, 4 for table and
    // chair, 1 for status, 8 for the score, 16 for the four counts and 1 for the robot flag make
    // 110.
    ASSERT_EQ(body.size(), 110u);
    auto p = packet(body);
    // The limits are the number of tables, then the chairs per table. Chair 4 is thus the last
    // valid one of 5.
    const auto user = client::readUserRecord(*p, {10, 5});
    ASSERT_TRUE(user);
    EXPECT_EQ(user->dwGameID, 88001u);
    EXPECT_EQ(user->dwUserID, 1001u);
    EXPECT_EQ(user->wFaceID, 5);
    EXPECT_EQ(user->dwCustomID, 0u);
    EXPECT_EQ(user->szNickName, "Ravi");
    EXPECT_EQ(user->cbGender, 1);
    EXPECT_EQ(user->cbMemberOrder, 2);
    EXPECT_EQ(user->wTableID, 3);
    EXPECT_EQ(user->wChairID, 4);
    EXPECT_EQ(user->cbUserStatus, client::US_PLAYING);
    EXPECT_EQ(user->lScore, 1234.5);
    EXPECT_EQ(user->dwWinCount, 10u);
    EXPECT_EQ(user->dwLostCount, 9u);
    EXPECT_EQ(user->dwDrawCount, 8u);
    EXPECT_EQ(user->dwFleeCount, 7u);
    EXPECT_TRUE(user->bIsAndroid);
    // This amount is not carried by the record, so it stays at its default.
    EXPECT_EQ(user->lInsure, 0);
    EXPECT_EQ(p->remaining(), 0u);
}

// Limits are counts while seats are numbered from zero: with {10, 5}, table 9 and chair 4 pass,
// table 10 or chair 5 is refused. Empty limits switch the seat check off, which lets table 300
// through before the room's size is known.
TEST(UserRecord, RangeChecksDropBadRecords) {
    testsupport::ClientEnvironment env;
    struct Case {
        const char* name;
        Bytes body;
        client::SeatLimits limits;
        bool accepted;
    };
    Bytes shortRecord = userRecord();
    shortRecord.pop_back();
    const std::vector<Case> cases = {
        {"at no table", userRecord(0xFFFF, 0xFFFF, 1), {10, 5}, true},
        {"room not configured yet", userRecord(300, 40), {}, true},
        {"last table and chair", userRecord(9, 4), {10, 5}, true},
        {"table outside the room", userRecord(10, 4), {10, 5}, false},
        {"chair outside the table", userRecord(3, 5), {10, 5}, false},
        {"unknown status", userRecord(3, 4, 7), {10, 5}, false},
        {"one byte short", shortRecord, {10, 5}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Without clearing, the line logged for an earlier refused case would still be found and
        // would satisfy the check for a later one.
        env.clearLines();
        auto p = packet(c.body, 3, 100);
        EXPECT_EQ(client::readUserRecord(*p, c.limits).has_value(), c.accepted);
        // The log line and the result must agree in both directions: a dropped record is reported,
        // and an accepted one leaves no such report.
        EXPECT_EQ(env.logged("user record dropped"), !c.accepted);
        if (!c.accepted) {
            EXPECT_TRUE(env.logged("main==>3 sub==>100"));
        }
    }
}

// The rule can be tested without a packet. The pair of "nowhere" markers passes although both lie
// far outside the limits; otherwise table and chair must each be below their count, so one bad
// half is enough to refuse the seat.
TEST(UserRecord, SeatRule) {
    EXPECT_TRUE(client::seatInRange(client::INVALID_TABLE, client::INVALID_CHAIR, {4, 3}));
    EXPECT_TRUE(client::seatInRange(3, 2, {4, 3}));
    EXPECT_FALSE(client::seatInRange(4, 2, {4, 3}));
    EXPECT_FALSE(client::seatInRange(0, 3, {4, 3}));
}

// The records localplatform's servers write read back through the client's decoders: both sides use
// the same header tables.
TEST(SharedLayouts, ServerRecordsReadBackInTheClient) {
    testsupport::ClientEnvironment env;
    // Fields are set by name, so the byte layout comes from the table passed to body() and not
    // from this chain of calls. A name or width that differs between the two sides would show up
    // in the values read back.
    localplatform::Record room;
    room.set("wKindID", int64_t{211})
        .set("wNodeID", int64_t{0})
        .set("wSortID", int64_t{1})
        .set("wServerID", int64_t{5005})
        .set("wServerKind", int64_t{0})
        .set("wServerType", int64_t{1})
        .set("wServerLevel", int64_t{0})
        .set("wServerPort", int64_t{9100})
        .set("lCellScore", 2.0)
        .set("cbEnterMember", int64_t{0})
        .set("lEnterScore", 20.0)
        .set("lSitDownScore", 0.0)
        .set("dwServerRule", int64_t{0})
        .set("dwOnLineCount", int64_t{4})
        .set("dwAndroidCount", int64_t{2})
        .set("dwFullCount", int64_t{100})
        .set("szServerAddr", "127.0.0.1")
        .set("szServerName", "Joker Table")
        .set("dwSurportType", int64_t{0})
        .set("wTableCount", int64_t{30})
        .set("dwDummyCount", int64_t{0});
    auto p = packet(room.body(client::tagGameServer));
    const auto item = GameServerItem::onInit(p.get());
    ASSERT_TRUE(item);
    EXPECT_EQ(item->wServerID, 5005);
    EXPECT_EQ(item->szServerName, "Joker Table");
    EXPECT_EQ(item->wTableCount, 30);
    // Nothing may be left over, so writer and reader agree on the total length as well as on the
    // fields compared above.
    EXPECT_EQ(p->remaining(), 0u);

    localplatform::Record user;
    user.set("dwGameID", int64_t{7})
        .set("dwUserID", int64_t{8})
        .set("wFaceID", int64_t{1})
        .set("dwCustomID", int64_t{0})
        .set("szNickName", "Bot")
        .set("cbGender", int64_t{0})
        .set("cbMemberOrder", int64_t{0})
        .set("wTableID", int64_t{0})
        .set("wChairID", int64_t{2})
        .set("cbUserStatus", int64_t{client::US_SIT})
        .set("lScore", 9.5)
        .set("dwWinCount", int64_t{0})
        .set("dwLostCount", int64_t{0})
        .set("dwDrawCount", int64_t{0})
        .set("dwFleeCount", int64_t{0})
        .set("bIsAndroid", int64_t{1});
    auto u = packet(user.body(client::CMD_GR_UserEnter));
    // The seat check applies here too: table 0 and chair 2 lie within 30 tables of 5 chairs. The
    // robot flag was written as the number 1 and comes back as true.
    const auto read = client::readUserRecord(*u, {30, 5});
    ASSERT_TRUE(read);
    EXPECT_EQ(read->szNickName, "Bot");
    EXPECT_EQ(read->wChairID, 2);
    EXPECT_TRUE(read->bIsAndroid);
}

} // namespace
