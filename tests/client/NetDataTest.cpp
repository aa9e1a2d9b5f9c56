/*
 * Checks how field descriptors drive the reading and sizing of network packets. read_netdata walks
 * a descriptor in order, takes bytes from the packet for the fields it knows and returns a JSON
 * object under the field keys. create_netdata adds up sizes from a descriptor and returns an empty
 * packet, which the caller then fills with push calls. descriptorOf turns the constexpr tables of
 * the protocol headers into the same descriptors. Since nothing in the body marks where a field
 * starts, one wrong width shifts what follows; many tests therefore check the read position or a
 * trailing field as well as the values.
 */
#include "client/external/ExternalFunNetData.h"
#include "client/header/CMD_LogonServer.h"
#include "tests/client/WireBytes.h"
#include "tests/support/ClientEnvironment.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace {

using client::NetDataDescriptor;
using client::NetDataField;
using client::ExternalFun::create_netdata;
using client::ExternalFun::read_netdata;
using nlohmann::json;
using namespace wiretest;

// json::parse throws on malformed text, so a typing error in an expected value fails the test
// instead of comparing against something else.
json J(const char* text) {
    return json::parse(text);
}

// s is a length in characters and l lists the length of each row. A bare {} for l means no array
// at all and gives a plain value, whereas std::vector<int>{} is an array with no rows and gives
// []. Mixing the two up changes the shape of the result.
NetDataField f(std::string t, std::string k, std::optional<int> s = std::nullopt,
               std::optional<std::vector<int>> l = std::nullopt, NetDataDescriptor d = {}) {
    return NetDataField{std::move(t), std::move(k), s, std::move(l), std::move(d)};
}

TEST(NetData, ReadsEveryValueTypeInWireOrder) {
    testsupport::ClientEnvironment env;
    // Numbers are little-endian, so the bytes 34 12 are the word 0x1234, and text takes two bytes
    // per character. Altogether the body has 46 bytes: 34 for the numbers, 8 for the padded "Hi"
    // and 4 for "OK".
    const Bytes body = cat({
        hex("fe"),               // byte 254
        hex("01"),               // bool true
        hex("3412"),             // word 0x1234
        hex("feff"),             // short -2
        hex("faffffff"),         // int -6
        hex("78563412"),         // dword 0x12345678
        hex("0000c03f"),         // float 1.5
        hex("000000000000f4bf"), // double -1.25
        hex("00e40b5402000000"), // score 10000000000
        text("Hi", 4),           // string of 4 characters
        hex("4f004b00"),         // the rest: "OK"
    });
    // The type names are in mixed case because matching ignores case. A string without a length
    // takes the rest of the body, so it can only stand last.
    const NetDataDescriptor d = {f("byte", "b"),   f("BOOL", "o"),      f("Word", "w"),     f("short", "s"),
                                 f("int", "i"),    f("dword", "dw"),    f("float", "fl"),   f("double", "db"),
                                 f("score", "sc"), f("string", "t", 4), f("STRING", "rest")};
    auto p = packet(body);
    const json r = read_netdata(d, *p);
    // 1.5 and -1.25 have exact binary forms, which is why the float and double can be compared
    // without a tolerance.
    EXPECT_EQ(r, (json{{"b", 254},
                       {"o", true},
                       {"w", 0x1234},
                       {"s", -2},
                       {"i", -6},
                       {"dw", 0x12345678},
                       {"fl", 1.5},
                       {"db", -1.25},
                       {"sc", 10000000000LL},
                       {"t", "Hi"},
                       {"rest", "OK"}}));
    EXPECT_FALSE(p->overrun());
    // Nothing left over and no overrun together prove that the widths add up to the whole body.
    EXPECT_EQ(p->remaining(), 0u);
}

TEST(NetData, ArraysAndNestedTables) {
    testsupport::ClientEnvironment env;
    struct Case {
        const char* name;
        NetDataDescriptor d;
        Bytes body;
        json expected;
        size_t consumed;
    };
    // One seat record takes 3 bytes, a word and a byte, which gives the byte counts of the nested
    // cases below.
    const NetDataDescriptor seat = {f("word", "id"), f("byte", "st")};
    // Arrays come back as a list of rows even when there is only one row, hence the double
    // brackets. With rows {2,1} of seats, two records go into the first row and one into the
    // second, 3 * 3 = 9 bytes. The "after" fields show that empty rows and tables without a
    // description take no bytes. Two texts of 2 characters take 2 * 2 * 2 = 8 bytes.
    const std::vector<Case> cases = {
        {"flat array of five",
         {f("word", "w", {}, std::vector<int>{5})},
         hex("0100 0200 0300 0400 0500"),
         J(R"({"w":[[1,2,3,4,5]]})"),
         10},
        {"rows of three",
         {f("byte", "m", {}, std::vector<int>{3, 3})},
         hex("010203 040506"),
         J(R"({"m":[[1,2,3],[4,5,6]]})"),
         6},
        {"one empty row",
         {f("dword", "z", {}, std::vector<int>{0}), f("byte", "after")},
         hex("07"),
         J(R"({"z":[[]],"after":7})"),
         1},
        {"no rows",
         {f("dword", "z", {}, std::vector<int>{}), f("byte", "after")},
         hex("07"),
         J(R"({"z":[],"after":7})"),
         1},
        {"one nested record",
         {f("table", "seat", {}, {}, seat), f("byte", "after")},
         hex("0900 02 05"),
         J(R"({"seat":{"id":9,"st":2},"after":5})"),
         4},
        {"rows of nested records",
         {f("Table", "seats", {}, std::vector<int>{2, 1}, seat)},
         hex("0100 0a 0200 0b 0300 0c"),
         J(R"({"seats":[[{"id":1,"st":10},{"id":2,"st":11}],[{"id":3,"st":12}]]})"),
         9},
        {"table without a description reads empty records",
         {f("table", "e", {}, std::vector<int>{2}), f("byte", "b")},
         hex("05"),
         J(R"({"e":[[{},{}]],"b":5})"),
         1},
        {"array of texts",
         {f("string", "names", 2, std::vector<int>{2})},
         cat({text("a", 2), text("bc", 2)}),
         J(R"({"names":[["a","bc"]]})"),
         8},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto p = packet(c.body);
        EXPECT_EQ(read_netdata(c.d, *p), c.expected);
        // The position is checked too, because a read that took too many bytes after the last
        // field would still give the right JSON.
        EXPECT_EQ(p->readPosition(), c.consumed);
    }
}

TEST(NetData, TwoScoresAreIndependentNumbers) {
    testsupport::ClientEnvironment env;
    // Each score is a signed 64-bit number of 8 bytes; fb followed by seven ff bytes is -5 in
    // two's complement.
    auto p = packet(hex("0500000000000000 fbffffffffffffff"));
    const json r = read_netdata({f("score", "a"), f("score", "b")}, *p);
    EXPECT_EQ(r["a"], 5);
    EXPECT_EQ(r["b"], -5);
}

TEST(NetData, UnknownTypesAreLoggedSkippedAndReadNothing) {
    testsupport::ClientEnvironment env;
    auto p = packet(hex("0200 03"));
    // An unknown type adds no key and does not move the read position, so w still starts at the
    // first byte. The s values of tchar and ptr are not used to skip bytes. Both types are known
    // to create_netdata but not to the reader, and the log shows the type in lower case.
    const json r = read_netdata(
        {f("tchar", "name", 32), f("ptr", "p", 4), f("Gizmo", "g"), f("word", "w"), f("byte", "b")}, *p);
    EXPECT_EQ(r, (json{{"w", 2}, {"b", 3}}));
    EXPECT_TRUE(env.logged("read_netdata error: key==>name; type==>tchar"));
    EXPECT_TRUE(env.logged("read_netdata error: key==>p; type==>ptr"));
    EXPECT_TRUE(env.logged("read_netdata error: key==>g; type==>gizmo"));
}

TEST(NetData, ReadsPastTheEndGiveZerosAndMarkTheOverrun) {
    testsupport::ClientEnvironment env;
    // The word uses two of the three bytes, leaving one for a dword that needs four. It reads as
    // 0, not as the 2 that is left, and the later fields are still present with 0 or "". The
    // values alone cannot show the shortage, so a caller has to ask overrun().
    auto p = packet(hex("0100 02"));
    const json r = read_netdata(
        {f("word", "w"), f("dword", "d"), f("string", "s", 8), f("double", "x"), f("string", "rest")}, *p);
    EXPECT_EQ(r, (json{{"w", 1}, {"d", 0}, {"s", ""}, {"x", 0.0}, {"rest", ""}}));
    EXPECT_TRUE(p->overrun());
}

TEST(NetData, EmptyDescriptor) {
    testsupport::ClientEnvironment env;
    auto p = packet(hex("01"));
    // The result must be an empty object; a default json would be null and would not compare
    // equal.
    EXPECT_EQ(read_netdata({}, *p), json::object());
    EXPECT_EQ(p->readPosition(), 0u);
    const auto made = create_netdata({});
    ASSERT_TRUE(made);
    EXPECT_EQ(made->getlen(), 0u);
    EXPECT_TRUE(env.logged("net len ==> 0"));
}

TEST(NetData, CreateSumsTheByteCounts) {
    testsupport::ClientEnvironment env;
    struct Case {
        NetDataDescriptor d;
        const char* line;
    };
    // The sum goes by type: a string counts one byte per character, a tchar two. An array counts
    // as a single element, so five words add 2. The last case is 1 + 1 + 2 + 4 + 4 + 8 + 8 = 28,
    // plus 4 for the ptr.
    const std::vector<Case> cases = {
        {{f("string", "s", 32)}, "net len ==> 32"},
        {{f("tchar", "s", 32)}, "net len ==> 64"},
        {{f("word", "w", {}, std::vector<int>{5})}, "net len ==> 2"},
        {{f("BYTE", "a"), f("bool", "b"), f("short", "c"), f("int", "d"), f("float", "e"), f("score", "g"),
          f("double", "h"), f("ptr", "p", 4)},
         "net len ==> 32"},
    };
    for (const auto& c : cases) {
        // The first and last cases expect the same line, "net len ==> 32". Without clearing, the
        // line left by the first would satisfy the check for the last.
        env.clearLines();
        const auto made = create_netdata(c.d);
        ASSERT_TRUE(made);
        EXPECT_EQ(made->getlen(), 0u); // nothing pushed yet
        EXPECT_TRUE(env.logged(c.line)) << c.line;
    }
    env.clearLines();
    // Types without a known size are logged and add nothing, so only the 2 bytes of the word
    // remain in the sum.
    create_netdata({f("table", "t"), f("word", "w"), f("thing", "x")});
    EXPECT_TRUE(env.logged("error keytype==>table"));
    EXPECT_TRUE(env.logged("error keytype==>thing"));
    EXPECT_TRUE(env.logged("net len ==> 2"));
}

TEST(NetData, APacketSizedAtOneBytePerCharacterStillSendsTheWholeText) {
    testsupport::ClientEnvironment env;
    const NetDataDescriptor d = {f("dword", "id"), f("string", "name", 8), f("word", "tail")};
    // The sum is 4 + 8 + 2 = 14, but the text goes out with two bytes per character, so the fields
    // need 4 + 16 + 2 = 22. The packet has to grow during the pushes, or the name would be cut
    // short and the tail lost.
    const auto p = create_netdata(d); // room for 14 bytes; the fields take 22
    p->setcmdinfo(3, 7);
    p->pushdword(0x01020304);
    p->pushstring("Seven77", 8);
    p->pushword(0xBEEF);
    // The body holds just the pushed fields; the numbers given to setcmdinfo are not in it.
    // "Seven77" has 7 characters and is padded to 8.
    EXPECT_EQ(bodyOf(*p), cat({hex("04030201"), text("Seven77", 8), hex("efbe")}));
    auto back = packet(bodyOf(*p));
    // Reading back with the same descriptor drops the padding of the name and finds the tail right
    // behind it.
    EXPECT_EQ(read_netdata(d, *back), (json{{"id", 0x01020304}, {"name", "Seven77"}, {"tail", 0xBEEF}}));
}

TEST(NetData, DescriptorsOfTheProtocolHeaderTables) {
    const auto d = client::descriptorOf(client::CMD_MB_LogonFailure);
    ASSERT_EQ(d.size(), 2u);
    EXPECT_EQ(d[0].t, "int");
    EXPECT_EQ(d[0].k, "lResultCode");
    EXPECT_FALSE(d[0].s);
    EXPECT_EQ(d[1].t, "string");
    EXPECT_FALSE(d[1].s); // a text to the end of the body
    const auto room = client::descriptorOf(client::tagGameServer);
    // The index is the field's place in the header table, so a field added or removed before it
    // breaks this check even if the name stays.
    EXPECT_EQ(room[16].k, "szServerAddr");
    EXPECT_EQ(room[16].s, client::LEN_SERVER);

    testsupport::ClientEnvironment env;
    // 0x65 is 101. The text ends with a zero character, which must not appear in the result, while
    // "OK" in the first test had none; text to the end of the body is read correctly either way.
    auto p = packet(cat({hex("65000000"), hex("42006100640021000000")}));
    EXPECT_EQ(read_netdata(d, *p), (json{{"lResultCode", 101}, {"szDescribeString", "Bad!"}}));
}

TEST(NetData, ArrayFieldsOfTheHeaderTablesBecomeRows) {
    testsupport::ClientEnvironment env;
    static constexpr client::WireField table[] = {
        client::wireArray("byte", "status", 3),
        client::wireMatrix("word", "cards", 2, 2),
        {"dword", "after"},
    };
    const auto d = client::descriptorOf(table);
    // A wire array becomes one row of its length and a matrix becomes one entry per row. A plain
    // field gets no l, so it is read as a single value and not as a list.
    EXPECT_EQ(d[0].l, (std::vector<int>{3}));
    EXPECT_EQ(d[1].l, (std::vector<int>{2, 2}));
    EXPECT_FALSE(d[2].l);
    // 3 bytes of status, 4 * 2 = 8 of cards and 4 of the dword make 15, so nothing may remain at
    // the end.
    auto p = packet(hex("010203 0a000b00 0c000d00 05000000"));
    EXPECT_EQ(read_netdata(d, *p), J(R"({"status":[[1,2,3]],"cards":[[10,11],[12,13]],"after":5})"));
    EXPECT_EQ(p->remaining(), 0u);
}

} // namespace
