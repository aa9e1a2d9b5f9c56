/*
 * Checks how the seed's dataset gets into the store and what survives there. Loading replaces what
 * the seed owns, such as notices and rooms, and leaves scores, mails and check-ins of players
 * alone. The first tests run a whole platform through stop and start; the later ones call
 * loadDataset, Seed::fromText or Store directly to check refusals and the upgrade of an older
 * database file.
 */
#include "localplatform/Dataset.h"

#include "RouteFixture.h"

#include <sqlite3.h>

namespace {

using lptest::json;
using lptest::valid;

class DatasetTest : public lptest::RouteTest {};

TEST_F(DatasetTest, ARestartReloadsTheSeedsDataAndKeepsWhatPlayersDid) {
    const auto alice = player("alice", 70);
    ASSERT_EQ(get("/WS/activity.ashx", signedParams("action", "SignIn", alice))["code"], 0);
    // Damages two tables that belong to the seed, so that the restart has something visible to
    // repair. The score is taken after the check-in, so it includes the reward.
    platform.store().prepare("DELETE FROM notices").run();
    platform.store().prepare("UPDATE rooms SET enter_score = 123456").run();
    const double afterCheckIn = score(alice);

    platform.stop();
    start();
    EXPECT_EQ(interfaceGet("GetMobileRollNotice", alice)["data"]["notice"].size(),
              platform.seed().dataset()["notices"].size())
        << "the seed is where the notices live";
    const json rooms = get("/interface", {{"route", "getroominfo"}});
    for (const auto& room : rooms["data"]) {
        EXPECT_NE(room["lEnterScore"], 123456);
    }
    EXPECT_EQ(score(alice), afterCheckIn);
    // Welcome mails belong to the player once delivered: a restart that posted them again would
    // raise this count.
    EXPECT_EQ(interfaceGet("GetMobileRollNotice", alice)["data"]["email"].size(), 2u) << "the mails stay";
    const json state = get("/WS/activity.ashx", signedParams("action", "GetSignInInfo", alice));
    EXPECT_EQ(state["data"]["completedDay"], 1) << "the check-in stays";
    EXPECT_TRUE(valid(interfaceGet("GetScoreInfo", alice))) << "the logon's dynamic password stays";
}

TEST_F(DatasetTest, ASeedWithoutDataAnswersEmptyLists) {
    // Removes only the dataset; the rest of the default seed stays, so the platform can still
    // start from it.
    json seed = json::parse(localplatform::defaultSeedText());
    seed.erase("dataset");
    lptest::writeFile(dataDir / "bare.json", seed.dump());
    platform.stop();
    localplatform::Config config;
    // A folder of its own gives this run a new store, so no rows loaded earlier from the default
    // seed can fill the lists.
    config.dataDir = dataDir / "bare";
    config.seedFile = dataDir / "bare.json";
    config.clock = [this] {
        return now.load();
    };
    platform.start(config);
    const auto alice = player("alice");
    const json notices = interfaceGet("GetMobileRollNotice", alice);
    ASSERT_TRUE(valid(notices));
    EXPECT_TRUE(notices["data"]["notice"].empty());
    EXPECT_TRUE(notices["data"]["email"].empty()) << "no welcome mails";
    EXPECT_TRUE(get("/interface", {{"route", "getroominfo"}})["data"].empty());
    const json pay = get("/Phone/MobileInterface.ashx", {{"route", "getpaylist"}, {"userid", "1"}});
    EXPECT_TRUE(pay["Table"].empty());
    // Without channels the list is empty, but Config is still an object, so a reader of its fields
    // does not meet a null.
    EXPECT_TRUE(pay["Config"].is_object());
    const json activity =
        get("/interface", {{"route", "activityconfig"}, {"userid", std::to_string(alice.userId)}});
    // Activity sections without data are left out of the reply, not sent empty.
    EXPECT_FALSE(activity["data"].contains("CheckIn"));
    EXPECT_FALSE(activity["data"].contains("firstRecharge"));
}

TEST(Dataset, FaultyEntriesAreRefusedByNameAndLeaveTheTablesAsTheyWere) {
    const auto dir = lptest::freshDir("dataset");
    localplatform::Store store(dir / "s.sqlite");
    const json good = json::parse(localplatform::defaultSeedText())["dataset"];
    // Loads valid data first, so that the tables hold rows which a failed load could lose.
    localplatform::loadDataset(store, good);
    // Each case spoils one thing in a copy of the valid data; names is the text that the error
    // message must contain.
    struct Case {
        const char* name;
        std::function<void(json&)> spoil;
        const char* names;
    };
    // Most cases expect the name of the faulty field. For the repeated room id the message has to
    // mention the store instead.
    const Case cases[] = {
        {"room without a name", [](json& d) { d["rooms"][0].erase("szServerName"); }, "szServerName"},
        {"room id as a word", [](json& d) { d["rooms"][0]["wServerID"] = "secret-value"; }, "wServerID"},
        {"two rooms with one id", [](json& d) { d["rooms"][1]["wServerID"] = d["rooms"][0]["wServerID"]; },
         "store"},
        {"eight check-in days", [](json& d) { d["checkinRewards"].push_back(1); }, "checkinRewards"},
        {"negative reward", [](json& d) { d["checkinRewards"][0] = -1; }, "checkinRewards"},
        {"channels not a list", [](json& d) { d["payChannels"] = json::object(); }, "payChannels"},
    };
    for (const auto& c : cases) {
        json spoilt = good;
        c.spoil(spoilt);
        // Only a std::runtime_error counts as a proper refusal. Any other exception type leaves
        // the loop and fails the test.
        try {
            localplatform::loadDataset(store, spoilt);
            ADD_FAILURE() << c.name << " was accepted";
        } catch (const std::runtime_error& e) {
            EXPECT_NE(std::string(e.what()).find(c.names), std::string::npos) << c.name << ": " << e.what();
            // The second case plants this word as a room id; the message may name the field but
            // must not quote its content.
            EXPECT_EQ(std::string(e.what()).find("secret-value"), std::string::npos)
                << "no values in messages";
        }
        // Loading must be all or nothing. A fault in payChannels, for example, must not leave the
        // rooms deleted or half replaced, so their count has to match the valid data after every
        // refusal.
        auto rooms = store.prepare("SELECT COUNT(*) FROM rooms");
        rooms.step();
        EXPECT_EQ(rooms.integer(0), static_cast<int64_t>(good["rooms"].size())) << c.name;
    }
    std::filesystem::remove_all(dir);
}

// A seed may lack the dataset altogether, but one of the wrong type is an error. It is caught
// while the seed text is parsed, before any store is involved.
TEST(Dataset, ASeedWhoseDatasetIsNoObjectIsRefused) {
    json seed = json::parse(localplatform::defaultSeedText());
    seed["dataset"] = json::array();
    try {
        localplatform::Seed::fromText(seed.dump(), "test");
        ADD_FAILURE() << "accepted";
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find("dataset"), std::string::npos) << e.what();
    }
}

TEST(StoreSchema, AStoreOfTheFirstVersionGetsTheNewTablesWhenOpened) {
    const auto dir = lptest::freshDir("schema");
    const auto file = dir / "old.sqlite";
    {
        // Builds the old file through plain SQLite, since Store would create the current tables
        // itself. The connection is closed before Store opens the file.
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
        const char* v1 =
            "CREATE TABLE meta (key TEXT PRIMARY KEY, value TEXT NOT NULL);"
            "INSERT INTO meta VALUES ('schema_version', '1');"
            "CREATE TABLE accounts (user_id INTEGER PRIMARY KEY AUTOINCREMENT, game_id INTEGER NOT NULL "
            "UNIQUE, account TEXT NOT NULL UNIQUE, password_digest TEXT NOT NULL DEFAULT '', nickname "
            "TEXT NOT NULL DEFAULT '', machine_id TEXT NOT NULL DEFAULT '', face_id INTEGER NOT NULL "
            "DEFAULT 0, custom_id INTEGER NOT NULL DEFAULT 0, gender INTEGER NOT NULL DEFAULT 0, is_guest "
            "INTEGER NOT NULL DEFAULT 0, is_social INTEGER NOT NULL DEFAULT 0, social_platform INTEGER "
            "NOT NULL DEFAULT 0, mobile TEXT NOT NULL DEFAULT '', dynamic_password TEXT NOT NULL DEFAULT "
            "'', spreader_id INTEGER NOT NULL DEFAULT 0, created_at INTEGER NOT NULL DEFAULT 0, "
            "last_logon_at INTEGER NOT NULL DEFAULT 0);"
            "INSERT INTO accounts(game_id, account) VALUES (100001, 'old');";
        ASSERT_EQ(sqlite3_exec(db, v1, nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_close(db);
    }
    localplatform::Store store(file);
    // Opening alone has to bring the file up to the current version; the test calls no separate
    // upgrade.
    EXPECT_EQ(store.schemaVersion(), localplatform::Store::kSchemaVersion);
    // This insert works only if the upgrade created the mails table. User 1 is the old account, as
    // the first row of an autoincrement key gets 1.
    store.prepare("INSERT INTO mails(user_id, title) VALUES (1, 'hello')").run();
    // The join counts a mail only if its account still exists, so 1 proves both the new table and
    // the kept row.
    auto count = store.prepare("SELECT COUNT(*) FROM mails JOIN accounts USING (user_id)");
    ASSERT_TRUE(count.step());
    EXPECT_EQ(count.integer(0), 1) << "the old account keeps its data and gets a mailbox";
    std::filesystem::remove_all(dir);
}

} // namespace
