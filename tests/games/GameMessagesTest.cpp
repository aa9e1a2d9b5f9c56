// Reading the table's game messages through their field descriptions.

#include "download/201/models/GameMessages.h"

#include "client/header/Protocol.h"
#include "download/201/header/CMD_Game.h"
#include "localplatform/game/WireRecord.h"
#include "tests/support/ClientEnvironment.h"

#include <gtest/gtest.h>

namespace {

using game201::Record;

// Wraps a body as a game message and puts the read position back to the start, so that readRecord
// begins at the first field.
native::CmdDataPtr packetOf(uint16_t sub, std::vector<uint8_t> body) {
    auto p = native::CCmd_Data::fromBody(client::MDM_GF_GAME, sub, std::move(body));
    p->resetread();
    return p;
}

// A valid start message for five chairs in which only the player to act varies. Chairs 1 and 3
// have status 0 and no score; the banker is chair 4.
std::vector<uint8_t> gameStart(uint16_t current) {
    localplatform::WireRecord r;
    r.setArray("cbPlayStatus", std::vector<int64_t>{1, 0, 2, 0, 1})
        .setArray("lPlayerRestScore", std::vector<double>{100, 0, 50.5, 0, 10})
        .set("wCurrentUser", current)
        .set("wBankerUser", 4)
        .set("lMinScore", 1.0)
        .set("lUserMaxScore", 99.0);
    return r.body(tp201::CMD_S_GameStart);
}

TEST(GameMessages, ArraysReadPerChairAndPerHand) {
    testsupport::ClientEnvironment env;
    auto start = packetOf(tp201::SUB_S_GAME_START, gameStart(2));
    const auto record = game201::readRecord(tp201::CMD_S_GameStart, *start);
    ASSERT_TRUE(record);
    // The index is the chair itself, counted from 0, so 2 picks the third entry of each array.
    EXPECT_EQ(game201::numberAt(*record, "cbPlayStatus", 2), 2);
    EXPECT_EQ(game201::numberAt(*record, "lPlayerRestScore", 2), 50.5);
    EXPECT_EQ(game201::chairOf(*record, "wCurrentUser"), 2);
    EXPECT_EQ(game201::chairOf(*record, "wBankerUser"), 4);

    localplatform::WireRecord end;
    end.set("lPlayerScore", 105.0)
        .setArray("lGameScore", std::vector<double>{5, -5, 0, 0, 0})
        .setArray("cbCardData", std::vector<int64_t>{0x31, 0x21, 0x11, 0x02, 0x03, 0x04, 0, 0, 0, 0, 0, 0, 0, 0, 0})
        .setArray("cbCardType", std::vector<int64_t>{6, 4, 0, 0, 0});
    auto packet = packetOf(tp201::SUB_S_GAME_END, end.body(tp201::CMD_S_GameEnd));
    const auto ended = game201::readRecord(tp201::CMD_S_GameEnd, *packet);
    ASSERT_TRUE(ended);
    // The fifteen card bytes are five rows of three. Row 1 starts at byte 1 * 3 = 3 and yields
    // 0x02, 0x03, 0x04.
    EXPECT_EQ(game201::cardsAt(*ended, "cbCardData", 1), (game201::GameLogic::CardList{0x02, 0x03, 0x04}));
    // With two indexes the first is the chair and the second the card: 0 * 3 + 2 is byte 2, which
    // is 0x11.
    EXPECT_EQ(game201::numberAt(*ended, "cbCardData", 0, 2), 0x11);
}

TEST(GameMessages, AShortBodyLeavesItsLastFieldsAbsent) {
    testsupport::ClientEnvironment env;
    localplatform::WireRecord r;
    r.set("lCellScore", 10.0)
        .set("lPlayerScore", 250.0)
        .set("lChaalLimit", 1280.0)
        .set("cbMaxBlinds", 4)
        .set("lPotLimit", 10240.0)
        .set("nMaxRound", 20)
        .set("nTimeLeave", 0)
        .set("nTotalTime", 15);
    auto body = r.body(tp201::CMD_S_StatusFree);
    // The sum is 33 bytes: three scores of 8, the one-byte blind limit and the pot limit of 8. The
    // cut falls exactly between two fields.
    body.resize(8 + 8 + 8 + 1 + 8); // through lPotLimit: nMaxRound and the rest are missing
    auto packet = packetOf(0, body);
    const auto record = game201::readRecord(tp201::CMD_S_StatusFree, *packet);
    ASSERT_TRUE(record);
    EXPECT_EQ(game201::number(*record, "lChaalLimit"), 1280);
    // Absent means an empty optional and not 0, so a reader can tell a field that was never sent
    // from one sent as zero.
    EXPECT_FALSE(game201::number(*record, "nMaxRound"));
    EXPECT_FALSE(game201::number(*record, "nTotalTime"));
}

TEST(GameMessages, ARecordOutsideTheTablesRangesIsRefused) {
    testsupport::ClientEnvironment env;
    struct Case {
        const char* what;
        std::vector<uint8_t> body;
        std::span<const client::WireField> table;
        bool read;
    };
    // This record and the next differ only in wGiveUpUser, 7 against 3, so that field alone
    // decides the refusal. INVALID_CHAIR stands in wCurrentUser in both and is accepted there.
    localplatform::WireRecord badChair;
    badChair.set("wGiveUpUser", 7).set("wCurrentUser", client::INVALID_CHAIR).set("cbGameTurns", 1);
    localplatform::WireRecord noChair;
    noChair.set("wGiveUpUser", 3).set("wCurrentUser", client::INVALID_CHAIR).set("cbGameTurns", 1);
    // 0x0E would be value 14 in suit 0, but the suits end at 13; 14 and 15 occur only with colour
    // 4, as 0x4E and 0x4F. A zero byte is allowed and stands for a hidden card.
    localplatform::WireRecord badCard;
    badCard.set("wOpenUser", 1).setArray("cbCardData", std::vector<int64_t>{0x31, 0x0E, 0x02});
    localplatform::WireRecord jokers;
    jokers.set("wOpenUser", 1).setArray("cbCardData", std::vector<int64_t>{0x4F, 0x4E, 0});
    // Starts from a body that reads well and spoils a single byte, so nothing else can cause the
    // refusal. The statuses come first in the message, one byte per chair, which makes the offset
    // equal to the chair.
    auto badStatus = gameStart(1);
    badStatus[1] = 9; // chair 1's status
    const Case cases[] = {
        {"a chair beyond the table", badChair.body(tp201::CMD_S_GiveUp), tp201::CMD_S_GiveUp, false},
        {"no chair to act", noChair.body(tp201::CMD_S_GiveUp), tp201::CMD_S_GiveUp, true},
        {"a byte that is no card", badCard.body(tp201::CMD_S_OpenCard), tp201::CMD_S_OpenCard, false},
        {"the jokers and a hidden card", jokers.body(tp201::CMD_S_OpenCard), tp201::CMD_S_OpenCard, true},
        {"a status no chair can have", badStatus, tp201::CMD_S_GameStart, false},
    };
    for (const auto& c : cases) {
        // All cases use the same subcommand, because the table handed to readRecord decides how
        // the body is read.
        auto packet = packetOf(1, c.body);
        // One value out of range costs the whole record; no partly filled record is returned.
        EXPECT_EQ(game201::readRecord(c.table, *packet).has_value(), c.read) << c.what;
    }
}

TEST(GameMessages, TheShownHandTypeIsOneForAnythingOutsideOneToSix) {
    // A fraction is not cut down to a type: 2.5 gives 1 and not 2. A missing type and the
    // out-of-range 0, 7 and 255 fall back to 1 too.
    const std::pair<std::optional<double>, int> cases[] = {
        {0, 1}, {1, 1}, {2, 2}, {6, 6}, {7, 1}, {255, 1}, {std::nullopt, 1}, {2.5, 1},
    };
    for (const auto& [type, shown] : cases) {
        // The -1 only labels the missing type in a failure message; it is not passed to the
        // function.
        EXPECT_EQ(game201::shownCardType(type), shown) << type.value_or(-1);
    }
}

} // namespace
