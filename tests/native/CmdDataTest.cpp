/*
 * Checks a packet's typed pushes and reads against exact bytes. Some tests push values and compare
 * the body byte by byte. Others hand a raw body to fromBody and read it back. Numbers are
 * little-endian, and texts go in as UTF-8 and are stored as zero-padded UTF-16 units. Reads share
 * one cursor and one overrun mark, so the order of reads matters, and resetread puts both back to
 * the start.
 */
#include "native/CmdData.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstring>

using native::CCmd_Data;
using native::Integer64;

namespace {

std::vector<uint8_t> bytesOf(const native::CmdDataPtr& p) {
    return {p->body().begin(), p->body().end()};
}

// Joins byte pairs low byte first, so 0x3D 0xD8 becomes 0xD83D. An odd last byte is left out,
// which is why the caller also checks getlen.
std::vector<uint16_t> unitsOf(const native::CmdDataPtr& p) {
    std::vector<uint16_t> units;
    auto b = p->body();
    for (size_t i = 0; i + 1 < b.size(); i += 2) {
        units.push_back(static_cast<uint16_t>(b[i] | (b[i + 1] << 8)));
    }
    return units;
}

// The command numbers 9 and 9 are arbitrary, as the tests that use this helper look at the body
// alone.
native::CmdDataPtr bodyOf(std::vector<uint8_t> bytes) {
    return CCmd_Data::fromBody(9, 9, std::move(bytes));
}

TEST(CmdData, PushesWriteLittleEndianFieldsAndGrowPastTheHint) {
    // The hint of 4 is far below the 23 bytes pushed (1 + 2 + 4 + 8 + 8), so the buffer has to
    // grow.
    auto p = CCmd_Data::create(4);
    p->setcmdinfo(0x0102, 0x0304);
    p->pushbyte(0xAB);
    p->pushword(0x1234);
    p->pushdword(0xDEADBEEF);
    p->pushdouble(1.5);
    // The width counts 16-bit units, so 4 means 8 bytes: two letters and two zero units.
    p->pushstring("Ab", 4);
    const std::vector<uint8_t> expected{0xAB, 0x34, 0x12, 0xEF, 0xBE, 0xAD, 0xDE, 0, 0, 0, 0, 0,
                                        0,    0xF8, 0x3F, 'A',  0,    'b',  0,    0, 0, 0, 0};
    EXPECT_EQ(bytesOf(p), expected);
    EXPECT_EQ(p->getlen(), expected.size());
    EXPECT_EQ(p->getmain(), 0x0102);
    EXPECT_EQ(p->getsub(), 0x0304);
}

TEST(CmdData, AbsentAndWideValuesPushTheFieldWidth) {
    auto p = CCmd_Data::create();
    // An absent value still takes its full width in zeros; otherwise the fields after it would
    // shift.
    p->pushbyte(std::nullopt);
    p->pushword(std::nullopt);
    p->pushdword(std::nullopt);
    p->pushdouble(std::nullopt);
    p->pushstring(std::nullopt, 2);
    EXPECT_EQ(bytesOf(p), std::vector<uint8_t>(1 + 2 + 4 + 8 + 4, 0));

    auto w = CCmd_Data::create();
    // Values that are too wide keep their low bits: 0x1FF becomes 0xFF, and 0x12345 becomes
    // 0x2345, stored as 0x45 0x23.
    w->pushbyte(0x1FF);
    w->pushword(0x12345);
    w->pushdword(-1);
    EXPECT_EQ(bytesOf(w), (std::vector<uint8_t>{0xFF, 0x45, 0x23, 0xFF, 0xFF, 0xFF, 0xFF}));
}

TEST(CmdData, TextFieldsAreCutPaddedAndNeverSplitASurrogatePair) {
    struct Case {
        const char* name;
        std::string text;
        // Field width in UTF-16 units, with the closing zero counted in, so at most n - 1 units
        // hold text. With n = 4, "ab" leaves one free unit; a surrogate pair needs two and is left
        // out whole.
        int n;
        std::vector<uint16_t> units;
    };
    const Case cases[] = {
        {"empty pads", "", 3, {0, 0, 0}},
        {"cut to n-1", "abc", 3, {'a', 'b', 0}},
        {"fits", "abc", 4, {'a', 'b', 'c', 0}},
        {"pair that does not fit is dropped whole", "ab\xF0\x9F\x98\x80", 4, {'a', 'b', 0, 0}},
        {"pair that fits is kept", "a\xF0\x9F\x98\x80", 4, {'a', 0xD83D, 0xDE00, 0}},
        {"two- and three-byte forms", "\xC3\xA9\xE4\xB8\xAD", 3, {0xE9, 0x4E2D, 0}},
        {"invalid byte replaced",
         "a\xFF"
         "b",
         4,
         {'a', 0xFFFD, 'b', 0}},
        {"cut-short sequence replaced", "a\xE4\xB8", 4, {'a', 0xFFFD, 0, 0}},
        {"encoded surrogate replaced", "\xED\xA0\x80z", 3, {0xFFFD, 'z', 0}},
        {"width one holds only the zero", "x", 1, {0}},
        {"width zero writes nothing", "x", 0, {}},
        {"negative width writes nothing", "x", -2, {}},
    };
    for (const auto& c : cases) {
        auto p = CCmd_Data::create();
        p->pushstring(c.text, c.n);
        EXPECT_EQ(unitsOf(p), c.units) << c.name;
        EXPECT_EQ(p->getlen(), 2 * c.units.size()) << c.name;
    }
}

TEST(CmdData, TextsRoundTripAndReadsStopAtTheFirstZero) {
    auto p = CCmd_Data::create();
    p->pushstring("h\xC3\xA9llo \xF0\x9F\x98\x80", 16);
    // The word behind the text shows that reading the 16-unit field moves the cursor over its
    // padding too.
    p->pushword(7);
    EXPECT_EQ(p->readstring(16), "h\xC3\xA9llo \xF0\x9F\x98\x80");
    EXPECT_EQ(p->readword(), 7);
    EXPECT_FALSE(p->overrun());

    // Units after the first zero are not part of the text; the cursor still moves the whole width.
    auto q = bodyOf({'a', 0, 0, 0, 'b', 0, 5});
    EXPECT_EQ(q->readstring(3), "a");
    EXPECT_EQ(q->readbyte(), 5);

    // A lone surrogate on the wire reads as U+FFFD.
    auto r = bodyOf({0x00, 0xD8, 'A', 0});
    EXPECT_EQ(r->readstring(2), "\xEF\xBF\xBD"
                                "A");
}

TEST(CmdData, TextToTheEndTakesTheRestOfTheBody) {
    // Without a width, readstring uses up the body: after the first byte it returns "xy" and also
    // skips the second zero-ended part and the odd byte.
    auto p = bodyOf({1, 'x', 0, 'y', 0, 0, 0, 'z', 0, 7});
    EXPECT_EQ(p->readbyte(), 1);
    EXPECT_EQ(p->readstring(), "xy"); // stops at the zero unit; the odd last byte is ignored
    EXPECT_EQ(p->remaining(), 0u);
    // At the end of the body this form gives an empty text without marking an overrun, unlike a
    // read with a fixed width.
    EXPECT_EQ(p->readstring(), "");
    EXPECT_FALSE(p->overrun());
}

TEST(CmdData, ReadsDecodeEveryKind) {
    auto p = CCmd_Data::create();
    p->pushbyte(2);
    p->pushword(0xFFFF);
    p->pushdword(0xFFFFFFFE);
    p->pushdword(std::bit_cast<uint32_t>(1.25f));
    p->pushdouble(-2.5);
    // A score is two dwords, low half first. For -5 these are 0xFFFFFFFB and 0xFFFFFFFF, and the
    // cast through uint32_t keeps the low half from being sign-extended.
    p->pushdword(static_cast<int64_t>(static_cast<uint32_t>(-5)));
    p->pushdword(-1); // high half of the score -5
    p->pushbyte(0);
    EXPECT_TRUE(p->readbool());
    // readbool has used up the first byte, so the cursor goes back for the same byte to be read as
    // the number 2.
    p->resetread();
    EXPECT_EQ(p->readbyte(), 2);
    EXPECT_EQ(p->readshort(), -1);
    EXPECT_EQ(p->readint(), -2);
    EXPECT_FLOAT_EQ(p->readfloat(), 1.25f);
    EXPECT_DOUBLE_EQ(p->readdouble(), -2.5);
    Integer64 holder = Integer64::create();
    EXPECT_EQ(holder.getvalue(), 0);
    // readscore fills the holder it is given and returns a reference to that same object.
    EXPECT_EQ(&p->readscore(holder), &holder);
    EXPECT_EQ(holder.getvalue(), -5);
    EXPECT_DOUBLE_EQ(holder.getdouble(), -5.0);
    EXPECT_FALSE(p->readbool());
    EXPECT_FALSE(p->overrun());

    auto u = bodyOf({0xFF, 0xFF, 0xFE, 0xFF, 0xFF, 0xFF});
    EXPECT_EQ(u->readword(), 0xFFFF);
    EXPECT_EQ(u->readdword(), 0xFFFFFFFEu);
}

TEST(CmdData, ReadPastTheEndGivesZeroAndMarksThePacket) {
    struct Case {
        const char* name;
        std::function<bool(CCmd_Data&)> readIsEmpty;
    };
    const Case cases[] = {
        {"byte",
         [](CCmd_Data& p) {
             return p.readbyte() == 0;
         }},
        {"word",
         [](CCmd_Data& p) {
             return p.readword() == 0;
         }},
        {"dword",
         [](CCmd_Data& p) {
             return p.readdword() == 0;
         }},
        {"int",
         [](CCmd_Data& p) {
             return p.readint() == 0;
         }},
        {"double",
         [](CCmd_Data& p) {
             return p.readdouble() == 0.0;
         }},
        {"score",
         [](CCmd_Data& p) {
             return p.readscore().getvalue() == 0;
         }},
        {"text",
         [](CCmd_Data& p) {
             return p.readstring(3).empty();
         }},
    };
    for (const auto& c : cases) {
        // Three bytes left after the first byte: enough for a word, too few for the field under test
        // when it is wider than what is left.
        auto p = bodyOf({1, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77});
        // One byte and three words use 7 of the 8 bytes, which leaves a single byte, too few for
        // each field but the byte.
        p->readbyte();
        p->readword();
        p->readword();
        p->readword();
        ASSERT_EQ(p->remaining(), 1u);
        // A byte would still fit, so this case first takes the last one.
        if (std::string(c.name) == "byte") {
            p->readbyte();
        }
        EXPECT_TRUE(c.readIsEmpty(*p)) << c.name;
        EXPECT_TRUE(p->overrun()) << c.name;
        // A failed read moves the cursor to the end, so a later, narrower read cannot pick up the
        // leftover byte.
        EXPECT_EQ(p->readPosition(), p->getlen()) << c.name;
        // Stays marked, and later reads give zero too.
        EXPECT_EQ(p->readbyte(), 0) << c.name;
        EXPECT_TRUE(p->overrun()) << c.name;
        p->resetread();
        EXPECT_FALSE(p->overrun()) << c.name;
        EXPECT_EQ(p->readbyte(), 1) << c.name;
    }

    auto empty = CCmd_Data::create();
    EXPECT_EQ(empty->readword(), 0);
    EXPECT_TRUE(empty->overrun());
}

TEST(CmdData, AWideTextFieldThatDoesNotFitOverrunsWithoutReadingPartOfIt) {
    // Three units need 6 bytes and the body has 5, so not even the complete "a" and "b" are
    // returned.
    auto p = bodyOf({'a', 0, 'b', 0, 'c'});
    EXPECT_EQ(p->readstring(3), "");
    EXPECT_TRUE(p->overrun());
    EXPECT_EQ(p->remaining(), 0u);
}

TEST(CmdData, CloneIsIndependent) {
    auto p = CCmd_Data::create();
    p->setcmdinfo(3, 4);
    p->pushword(10);
    p->pushword(20);
    // Moves the cursor past 10 before cloning, so that the copy's first read shows where its own
    // cursor starts.
    p->readword();
    auto c = p->clone();
    c->pushword(30);
    c->setcmdinfo(5, 6);
    EXPECT_EQ(p->getlen(), 4u);
    EXPECT_EQ(p->getmain(), 3);
    EXPECT_EQ(c->getlen(), 6u);
    EXPECT_EQ(c->readword(), 20); // the cursor came along
    EXPECT_EQ(c->readword(), 30);
    EXPECT_EQ(p->readword(), 20);
}

} // namespace
