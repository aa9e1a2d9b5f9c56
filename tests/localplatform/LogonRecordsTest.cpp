#include "client/header/CMD_LogonServer.h"
#include "localplatform/logon/Records.h"
#include "localplatform/logon/Rooms.h"
#include "native/CmdData.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <stdexcept>

namespace {

using localplatform::Record;
using nlohmann::json;

TEST(LogonRecords, AWrittenRecordReadsBackThroughItsTable) {
    Record r;
    r.set("nID", int64_t{7})
        .set("nStatus", int64_t{-1})
        .set("dRechargeScore", 12.75)
        .set("szTitle", "银行赠送")
        .set("szSender", "System")
        .set("szSendTime", "2026-03-10 17:30:00")
        .set("szContent", "a text past the fixed part 😀 to the end");
    native::CCmd_Data packet;
    r.write(packet, client::CMD_CS_S_RechageSuccess);
    // The fixed part, then the tail and its one zero unit.
    EXPECT_GT(packet.getlen(), client::SIZE_CMD_CS_S_RechageSuccess);

    const auto back = Record::read(packet, client::CMD_CS_S_RechageSuccess);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->integer("nID"), 7);
    EXPECT_EQ(back->integer("nStatus"), -1);
    EXPECT_EQ(back->real("dRechargeScore"), 12.75);
    EXPECT_EQ(back->text("szTitle"), "银行赠送");
    EXPECT_EQ(back->text("szSendTime"), "2026-03-10 17:30:00");
    EXPECT_EQ(back->text("szContent"), "a text past the fixed part 😀 to the end");
    EXPECT_EQ(packet.remaining(), 0u);
}

TEST(LogonRecords, AFieldLeftUnsetOrOfAnotherKindIsAServerFault) {
    Record missing;
    missing.set("lResultCode", int64_t{1});
    EXPECT_THROW(missing.body(client::CMD_MB_LogonFailure), std::logic_error);

    Record wrongKind;
    wrongKind.set("dwUserID", int64_t{1}).set("TradableScore", int64_t{5}); // a double field
    EXPECT_THROW(wrongKind.body(client::CMD_GP_UserTradableScore), std::logic_error);
}

TEST(LogonRecords, ABodyShorterThanTheFixedFieldsReadsNothing) {
    native::CCmd_Data packet;
    packet.pushdword(1);
    packet.pushdouble(2.0);
    packet.pushstring("m", 10); // 20 bytes where 66 are due
    EXPECT_FALSE(Record::read(packet, client::CMD_GP_UserSaveScore));
    EXPECT_TRUE(packet.overrun());
}

TEST(LogonRecords, SeededRoomsAreChecked) {
    const std::vector<std::string> kinds{"201", "211"};
    const json good =
        json::parse(R"([{"wServerID": 3, "wKindID": 201, "wSortID": 1, "szServerName": "Practice",
                                      "lCellScore": 1}])");
    const auto rooms = localplatform::roomsFromSeed(good, kinds, 1);
    ASSERT_EQ(rooms.size(), 1u);
    EXPECT_EQ(rooms[0].wServerType, client::GAME_GENRE_GOLD);
    EXPECT_EQ(rooms[0].wTableCount, 10);
    EXPECT_EQ(rooms[0].gameServer, 0u);
    EXPECT_TRUE(localplatform::roomsFromSeed(json(), kinds, 1).empty());
    // A room of a game that is not in the game list is left out.
    const json otherKind = json::parse(R"([{"wServerID": 1, "wKindID": 999, "wSortID": 1, "szServerName": "A",
                                           "lCellScore": 1}, {"wServerID": 2, "wKindID": 211, "wSortID": 1,
                                           "szServerName": "B", "lCellScore": 1}])");
    const auto kept = localplatform::roomsFromSeed(otherKind, kinds, 1);
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(kept[0].wServerID, 2);

    struct Case {
        const char* what;
        const char* rooms;
    };
    const Case bad[] = {
        {"duplicate id",
         R"([{"wServerID": 1, "wKindID": 201, "wSortID": 1, "szServerName": "A", "lCellScore": 1},
                             {"wServerID": 1, "wKindID": 211, "wSortID": 1, "szServerName": "B", "lCellScore": 1}])"},
        {"no name", R"([{"wServerID": 1, "wKindID": 201, "wSortID": 1, "lCellScore": 1}])"},
        {"no such game server",
         R"([{"wServerID": 1, "wKindID": 201, "wSortID": 1, "szServerName": "A", "lCellScore": 1, "gameServer": 1}])"},
        {"word out of range",
         R"([{"wServerID": 70000, "wKindID": 201, "wSortID": 1, "szServerName": "A", "lCellScore": 1}])"},
        {"negative entry score",
         R"([{"wServerID": 1, "wKindID": 201, "wSortID": 1, "szServerName": "A", "lCellScore": 1, "lEnterScore": -5}])"},
        {"not a list", R"({"wServerID": 1})"},
    };
    for (const auto& c : bad) {
        EXPECT_THROW(localplatform::roomsFromSeed(json::parse(c.rooms), kinds, 1), std::runtime_error)
            << c.what;
    }
}

} // namespace
