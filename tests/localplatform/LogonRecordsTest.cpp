/*
 * Tests the records and field tables that turn logon messages into bytes, and the room list built
 * on them, without a running server. A record is filled by field name, written through its table
 * and read back through the same table, so a name, kind or width that does not fit shows at once.
 * The room test fills a store of its own and follows its rows through listRooms to the bytes of a
 * list record.
 */
#include "Fixture.h"
#include "client/header/CMD_LogonServer.h"
#include "localplatform/Store.h"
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
    // Integers are set as int64_t whatever their width on the wire, and the -1 below shows that
    // the sign survives the narrower field.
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
    // Only the code is set and not the text that goes with it. A field left out throws rather than
    // being sent as zero.
    missing.set("lResultCode", int64_t{1});
    EXPECT_THROW(missing.body(client::CMD_MB_LogonFailure), std::logic_error);

    Record wrongKind;
    wrongKind.set("dwUserID", int64_t{1}).set("TradableScore", int64_t{5}); // a double field
    EXPECT_THROW(wrongKind.body(client::CMD_GP_UserTradableScore), std::logic_error);
}

TEST(LogonRecords, ABodyShorterThanTheFixedFieldsReadsNothing) {
    native::CCmd_Data packet;
    // The body holds 4 + 8 + 20 = 32 bytes. The two numbers could be read, but the table asks for
    // the machine field as well, so no half-filled record comes back.
    packet.pushdword(1);
    packet.pushdouble(2.0);
    packet.pushstring("m", 10); // 20 bytes where 66 are due
    EXPECT_FALSE(Record::read(packet, client::CMD_GP_UserSaveScore));
    EXPECT_TRUE(packet.overrun());
}

TEST(LogonRecords, TheServerListOffersTheRoomsOfTheRunningGameServers) {
    const auto dir = lptest::freshDir("rooms");
    {
        localplatform::Store store(dir / "s.sqlite");
        // Each pair is a server id and the index of its game server. The sort id is 10 minus the
        // server id, so rooms 7, 8 and 9 get 3, 2 and 1, and sorted order is the reverse of
        // insertion order.
        for (const auto& [id, server] : {std::pair{7, 0}, std::pair{8, 1}, std::pair{9, 0}}) {
            store
                .prepare("INSERT INTO rooms(server_id, kind_id, sort_id, name, cell_score, enter_score, "
                         "game_server) "
                         "VALUES (?1, 201, ?2, 'Room', 5, 50, ?3)")
                .bind(1, id)
                .bind(2, 10 - id)
                .bind(3, server)
                .run();
        }
        // One port means one running game server, index 0. Room 8 is on index 1 and falls out,
        // which leaves 9 with sort id 1 and then 7 with sort id 3.
        const auto rooms = localplatform::listRooms(store, "127.0.0.1", {4567});
        ASSERT_EQ(rooms.size(), 2u) << "the room on a second game server is left out";
        EXPECT_EQ(rooms[0].wServerID, 9) << "by sort id";
        EXPECT_EQ(rooms[1].wServerID, 7);
        for (const auto& r : rooms) {
            EXPECT_EQ(r.wServerPort, 4567);
            EXPECT_EQ(r.szServerAddr, "127.0.0.1");
            EXPECT_EQ(r.wServerType, client::GAME_GENRE_GOLD);
            EXPECT_EQ(r.lSitDownScore, 50.0);
            EXPECT_EQ(r.lCellScore, 5.0);
            EXPECT_GT(r.wTableCount, 0);
            EXPECT_EQ(r.record().body(client::tagGameServer).size(),
                      static_cast<size_t>(client::LEN_GAME_SERVER_ITEM));
        }
    }
    // The block above has closed the store by now, so its folder can go.
    std::filesystem::remove_all(dir);
}

} // namespace
