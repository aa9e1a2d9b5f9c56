/*
 * Checks the unsigned room list, activity and share text routes against the seed, the store and
 * the ports of a platform that runs in the test's own process. Each test class adds one GET helper
 * to the shared fixture, which starts a new platform before each test. A test changes state
 * directly through the platform object, by a new seed, the clock, an order or an account row, then
 * asks over HTTP and expects the reply to have followed.
 */
#include "RouteFixture.h"

#include <map>
#include <set>

namespace {

using lptest::json;
using lptest::valid;

class RoomsTest : public lptest::RouteTest {
protected:
    json rooms() {
        return get("/interface", {{"route", "getroominfo"}, {"userid", "1"}, {"timeStamp", "1768046400"}});
    }
};

TEST_F(RoomsTest, EveryKindHasAFreePracticeRoomFirstAndCashRoomsOnThisPlatformsGameServers) {
    const json reply = rooms();
    ASSERT_EQ(reply["code"], 0);
    std::map<int, std::vector<json>> byKind;
    std::map<int64_t, size_t> serverOf;
    // The reply does not tell which game server a room belongs to, so the index is read from the
    // store and turned into the expected port by gamePort below.
    auto seeded = platform.store().prepare("SELECT server_id, game_server FROM rooms");
    while (seeded.step()) {
        serverOf[seeded.integer(0)] = static_cast<size_t>(seeded.integer(1));
    }
    std::set<int> ports;
    for (const auto& room : reply["data"]) {
        for (const char* key : {"wSortID", "lEnterScore", "szServerAddr", "wServerID", "lCellScore",
                                "wServerPort", "wKindID", "szServerName"}) {
            ASSERT_TRUE(room.contains(key)) << key;
        }
        EXPECT_EQ(room["szServerAddr"], "127.0.0.1");
        // Each room has a game server of its own: the room logon names the kind, not the room.
        ASSERT_TRUE(serverOf.contains(room["wServerID"].get<int64_t>()));
        EXPECT_EQ(room["wServerPort"], platform.gamePort(serverOf[room["wServerID"].get<int64_t>()]));
        // The second member is false for a port already in the set, so two rooms on one game
        // server fail here.
        EXPECT_TRUE(ports.insert(room["wServerPort"].get<int>()).second);
        EXPECT_LE(room["szServerName"].get<std::string>().size(), 31u) << "a text of 32";
        byKind[room["wKindID"].get<int>()].push_back(room);
    }
    for (int kind : {201, 211}) {
        SCOPED_TRACE(kind);
        // The lookup makes an empty list for a kind that was not offered; the size check then
        // stops the test before list[0] and list[1] are read.
        auto& list = byKind[kind];
        ASSERT_GE(list.size(), 2u);
        std::sort(list.begin(), list.end(),
                  [](const json& a, const json& b) { return a["wSortID"] < b["wSortID"]; });
        EXPECT_EQ(list[0]["lEnterScore"], 0) << "the practice room is the first by sort id";
        EXPECT_GT(list[1]["lEnterScore"].get<double>(), 0) << "a cash room";
    }
}

TEST_F(RoomsTest, RoomsFollowTheSeedAndOnlyRoomsOfRunningGameServersAreOffered) {
    json seed = json::parse(localplatform::defaultSeedText());
    seed["dataset"]["rooms"] = json::array({
        {{"wServerID", 7}, {"wKindID", 201}, {"wSortID", 3}, {"szServerName", "Second"}, {"gameServer", 1}},
        {{"wServerID", 8}, {"wKindID", 201}, {"wSortID", 1}, {"szServerName", "Gone"}, {"gameServer", 5}},
    });
    lptest::writeFile(dataDir / "seed.json", seed.dump());
    // SetUp has already started the platform on the default seed, so it is stopped and started
    // again to read the new one from the same data directory.
    platform.stop();
    localplatform::Config config;
    config.dataDir = dataDir;
    // Two entries give the game servers 0 and 1. Room 7 on server 1 is therefore offered, while
    // room 8 on server 5 is left out although its sort id is lower.
    config.gamePorts = {0, 0};
    config.seedFile = dataDir / "seed.json";
    platform.start(config);
    const json list = rooms()["data"];
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0]["wServerID"], 7);
    EXPECT_EQ(list[0]["wServerPort"], platform.gamePort(1));
}

class ActivityTest : public lptest::RouteTest {
protected:
    json activity(const localplatform::Account& a) {
        return get("/interface", {{"route", "activityconfig"}, {"userid", std::to_string(a.userId)}});
    }
};

TEST_F(ActivityTest, OffersFollowThePlayer) {
    const auto alice = player("alice");
    const json offer = platform.seed().dataset()["firstRecharge"];
    json data = activity(alice)["data"];
    EXPECT_EQ(data["CheckIn"], true);
    EXPECT_EQ(data["RechargeGift"], true);
    EXPECT_EQ(data["bindPhoneGift"], true) << "no mobile number bound yet";
    ASSERT_TRUE(data.contains("firstRecharge"));
    EXPECT_EQ(data["firstRecharge"]["mimAmount"], offer["mimAmount"]);
    EXPECT_EQ(data["firstRecharge"]["reward"], offer["reward"]);
    EXPECT_EQ(data["firstRecharge"]["endTime"], offer["durationSeconds"]);

    advance(3600);
    EXPECT_EQ(activity(alice)["data"]["firstRecharge"]["endTime"],
              offer["durationSeconds"].get<int64_t>() - 3600)
        << "seconds left, counted from the account's creation";

    // A paid order ends the offer; a bound number ends the binding gift.
    const auto order = platform.orders().create(alice.userId, "shop", 100, 0, "UPI");
    // The order must be seen unpaid before complete() is called, as only the payment may take the
    // offer away.
    EXPECT_TRUE(activity(alice)["data"].contains("firstRecharge")) << "an order not paid yet";
    ASSERT_TRUE(platform.orders().complete(order.orderId));
    platform.store()
        .prepare("UPDATE accounts SET mobile = '9876543210' WHERE user_id = ?1")
        .bind(1, alice.userId)
        .run();
    data = activity(alice)["data"];
    EXPECT_FALSE(data.contains("firstRecharge"));
    EXPECT_FALSE(data.contains("bindPhoneGift"));
    EXPECT_EQ(data["CheckIn"], true);

    // Bob is created after the clock moved, so his window starts at the later time. He has no
    // order, which leaves the elapsed time as the only reason for his offer to end, at exactly
    // zero seconds left.
    const auto bob = player("bob");
    advance(offer["durationSeconds"].get<int64_t>());
    EXPECT_FALSE(activity(bob)["data"].contains("firstRecharge")) << "the window has passed";

    EXPECT_FALSE(valid(get("/interface", {{"route", "activityconfig"}, {"userid", "424242"}})))
        << "no such player";
}

TEST_F(ActivityTest, ShareTextsCarryThisPlatformsAddress) {
    const json reply = get("/interface", {{"route", "getsharetext"}});
    ASSERT_TRUE(valid(reply));
    for (const char* key : {"facebookShareText", "whatsAppShareText"}) {
        const std::string text = reply["data"][key];
        EXPECT_NE(text.find(platform.httpBase()), std::string::npos) << key;
        // The seed's placeholder must be gone from the text, not merely stand beside the real
        // address.
        EXPECT_EQ(text.find("{http}"), std::string::npos) << key;
    }
}

} // namespace
