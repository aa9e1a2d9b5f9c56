/*
 * Tests what the platform tells a client before any logon: the Init reply, the routing of HTTP
 * requests, the launch file and the seed that feeds them. The fixture starts a platform in its own
 * data folder, and the tests compare its answers with the ports it really listens on and with the
 * seed it was started from. Seeds are also parsed on their own, each spoiled in one place, to see
 * which are refused and what the error text gives away. The last test starts platforms by hand, to
 * cover a seed file and a start that fails halfway.
 */
#include "Fixture.h"

namespace {

using lptest::json;
using lptest::PlatformTest;
namespace fs = std::filesystem;

TEST_F(PlatformTest, InitAnswersTheSeededConfigurationWithItsRealAddresses) {
    const json reply = init();
    ASSERT_TRUE(reply.is_object());
    ASSERT_TRUE(reply.contains("data"));
    const json& data = reply["data"];
    EXPECT_EQ(data["valid"], true);

    // The expected addresses are built from the running platform's ports, so the test does not
    // depend on fixed port numbers.
    const std::string http = "http://127.0.0.1:" + std::to_string(platform.httpPort());
    const std::string files = http + "/packages";
    EXPECT_EQ(data["gatelist"], json::array({json::array({"127.0.0.1", platform.logonPort()})}));
    EXPECT_EQ(data["http_api"], json::array({http}));
    for (const char* key :
         {"res_downloadUrl", "res_downloadUrl_64", "game_res_downloadUrl", "game_res_downloadUrl_64"}) {
        EXPECT_EQ(data[key], json::array({files})) << key;
    }
    EXPECT_EQ(data["pack_downloadUrl"], http + "/download") << "seed templates are filled in";

    // Everything else is the seed's, versions included before anything was published.
    const json& seeded = platform.seed().serverConfig();
    // Walks the whole seed, so a key added to it later is checked without a change here. A text
    // with "{" in it is a template that the reply carries filled in, so it cannot be compared as
    // it stands and is skipped.
    for (const auto& [key, value] : seeded.items()) {
        if (value.is_string() && value.get<std::string>().find('{') != std::string::npos) {
            continue;
        }
        EXPECT_EQ(data[key], value) << key;
    }
    ASSERT_EQ(data["gamelist"].size(), 2u);
    const json& tp = data["gamelist"][0];
    EXPECT_EQ(tp["KindID"], "201") << "the client compares the kind id as a text";
    EXPECT_EQ(tp["ModuleName"], "download.201");
    EXPECT_EQ(data["gamelist"][1]["KindID"], "211");
    for (const char* key : {"Nullity", "KindName", "ClientVersion", "ResVersion"}) {
        EXPECT_TRUE(tp.contains(key)) << key;
    }
    for (const char* key :
         {"clientversion", "baseversion", "resversion", "userType", "name_type", "subsistenceGold",
          "whatsappAccount", "whatsappUrl", "connectWC", "connectQQ", "registerGrantGold"}) {
        EXPECT_TRUE(data.contains(key)) << key;
    }
}

TEST_F(PlatformTest, InitAnswersTheRequestShapesTheClientSends) {
    // The default base address ends in "/", so the client may ask for "//interface"; the edition suffix
    // and the time are extra parameters.
    for (const char* target : {"/interface?route=Init&TypeID=2&timeStamp=1&package=brelonix",
                               "//interface?route=Init&TypeID=1&timeStamp=1&package=brelonix",
                               "/interface/?route=Init", "/Interface?route=Init"}) {
        // Doubled slash, trailing slash and capital letter all have to reach the same Init route.
        const json reply = getJson(target);
        ASSERT_TRUE(reply.is_object()) << target;
        EXPECT_EQ(reply["data"]["valid"], true) << target;
    }
}

TEST_F(PlatformTest, UnknownRoutesAnswerAJsonFailure) {
    // The cases are an unknown route name, no route at all, a known route under an unknown path,
    // and the bare root. The client gets JSON for each of them, so it never has to cope with an
    // HTML error page.
    for (const char* target : {"/interface?route=NoSuchRoute", "/interface", "/nowhere?route=Init", "/"}) {
        const json reply = getJson(target);
        ASSERT_TRUE(reply.is_object()) << target;
        EXPECT_EQ(reply["data"]["valid"], false) << target;
        EXPECT_NE(reply["code"], 0) << target;
    }
}

TEST_F(PlatformTest, AddingARouteIsOneLineAndSeesQueryAndFormParameters) {
    // path() answers for a whole path, while route() below answers for one action under a path
    // that several actions can share.
    platform.http().path("/interface/Code", [](const localplatform::HttpRequest& r) {
        return json{{"method", r.method}, {"Mobile", r.param("Mobile")}, {"Type", r.param("Type")}};
    });
    platform.http().route("/ws/pay.ashx", "getpayinfo", [](const localplatform::HttpRequest& r) {
        return json{{"amount", r.param("amount")}};
    });
    auto c = client();
    // The same body is sent under both content types, because form fields have to be read even
    // when the request calls itself plain text.
    for (const char* type : {"application/x-www-form-urlencoded", "text/plain"}) {
        auto res = c.Post("/interface/Code", "&Mobile=%2B91+9000&Type=2&package=brelonix", type);
        ASSERT_TRUE(res) << type;
        const json reply = json::parse(res->body);
        EXPECT_EQ(reply["method"], "POST") << type;
        // Decoding turns "%2B" into "+" and a bare "+" into a space, so "%2B91+9000" becomes "+91
        // 9000". The body's leading "&" makes an empty first pair, which has to do no harm.
        EXPECT_EQ(reply["Mobile"], "+91 9000") << type;
        EXPECT_EQ(reply["Type"], "2") << type;
    }
    EXPECT_EQ(getJson("/ws/pay.ashx?action=getpayinfo&amount=100")["amount"], "100");
}

TEST_F(PlatformTest, LaunchFileCarriesTheChannelAndTheSharedSettings) {
    const json launch = json::parse(lptest::readFile(platform.launchFilePath()));
    const json& channel = launch["channel"];
    const std::string base = "http:$$127.0.0.1:" + std::to_string(platform.httpPort());
    EXPECT_EQ(channel["HTTP_URL"], base) << "addresses carry \"$\" for \"/\"";
    EXPECT_EQ(channel["HTTP_OPSS"], base);
    EXPECT_EQ(channel["DOWNLOAD_URL"], base + "$download");
    for (const char* key : {"package", "isTest"}) {
        EXPECT_TRUE(channel[key].is_string()) << key;
    }
    const json& settings = launch["settings"];
    for (const char* key : {"validate", "signatureKey", "exchangePass", "guestMarker", "androidHostClass"}) {
        ASSERT_TRUE(settings[key].is_string()) << key;
        EXPECT_EQ(settings[key], platform.seed().setting(key)) << key;
    }
    EXPECT_EQ(settings["validate"].get<std::string>().size(), 36u);
}

// The store holds the accounts' credentials and the launch file the shared secrets: owner-only, also
// when an older run left them readable by others.
TEST_F(PlatformTest, TheStoreAndTheLaunchFileAreReadableByTheirOwnerOnly) {
    // Any group or other bit counts, write and execute included, not just the read bits.
    auto othersMayRead = [](const fs::path& p) {
        return (fs::status(p).permissions() & (fs::perms::group_all | fs::perms::others_all)) != fs::perms::none;
    };
    const fs::path store = dataDir / "localplatform.sqlite";
    // The first pass checks files the platform has just created. It then loosens them and
    // restarts, so the second pass shows that a start tightens files that already exist.
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run == 0 ? "a new data folder" : "files an older run left open to all");
        for (const fs::path& p : {store, fs::path(store.string() + "-wal"), platform.launchFilePath()}) {
            ASSERT_TRUE(fs::exists(p)) << p;
            EXPECT_FALSE(othersMayRead(p)) << p;
        }
        platform.stop();
        // The write-ahead log is not in this list, as SQLite normally removes it when the last
        // connection closes, and setting permissions on a missing file throws.
        for (const fs::path& p : {store, platform.launchFilePath()}) {
            fs::permissions(p, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                                   fs::perms::others_read);
        }
        start();
    }
}

TEST(Seed, RejectsSeedsTheClientCouldNotUseWithoutShowingValues) {
    const json good = json::parse(localplatform::defaultSeedText());
    struct Case {
        const char* name;
        std::function<void(json&)> spoil;
        const char* names;
    };
    // Each entry spoils one value of a good seed and gives the name that the error has to mention.
    const Case cases[] = {
        {"lower-case validation text",
         [](json& s) { s["settings"]["validate"] = "5e3a9c1b-7d24-4f86-b0e1-29c7a4d86f13"; },
         "settings.validate"},
        {"short validation text", [](json& s) { s["settings"]["validate"] = "5E3A9C1B"; },
         "settings.validate"},
        {"exchange pass of nine", [](json& s) { s["settings"]["exchangePass"] = "123456789"; },
         "settings.exchangePass"},
        {"guest marker missing", [](json& s) { s["settings"].erase("guestMarker"); }, "settings.guestMarker"},
        {"no server configuration", [](json& s) { s.erase("serverConfig"); }, "serverConfig"},
        {"numeric kind id", [](json& s) { s["serverConfig"]["gamelist"][0]["KindID"] = 201; }, "KindID"},
        {"module outside download/",
         [](json& s) { s["serverConfig"]["gamelist"][0]["ModuleName"] = "games.201"; }, "ModuleName"},
    };
    // The unspoiled seed has to pass first; otherwise the refusals below could come from something
    // else in it.
    EXPECT_NO_THROW(localplatform::Seed::fromText(good.dump(), "test"));
    for (const auto& c : cases) {
        // A fresh copy for each case keeps one spoiled value from leaking into the next.
        json seed = good;
        c.spoil(seed);
        try {
            localplatform::Seed::fromText(seed.dump(), "test");
            ADD_FAILURE() << c.name << " was accepted";
        } catch (const std::runtime_error& e) {
            const std::string what = e.what();
            // The message names the setting at fault, so whoever edits the seed can find it, but
            // the two checks below keep the refused value itself out of it.
            EXPECT_NE(what.find(c.names), std::string::npos) << c.name << ": " << what;
            EXPECT_EQ(what.find("5e3a9c1b"), std::string::npos) << "values never reach the message";
            EXPECT_EQ(what.find("123456789"), std::string::npos);
        }
    }
    // The JSON library's parse error does not derive from std::runtime_error, so fromText has to
    // turn it into one for this to pass.
    EXPECT_THROW(localplatform::Seed::fromText("{not json", "test"), std::runtime_error);
}

TEST(PlatformStart, ASeedFileReplacesTheDefaultAndAFailedStartLeavesNothingRunning) {
    const auto data = lptest::freshDir("seeded");
    json seed = json::parse(localplatform::defaultSeedText());
    seed["serverConfig"]["userType"] = 1;
    // Drops the second game and leaves one, so the size checked below can only come from the seed
    // file and not from the default.
    seed["serverConfig"]["gamelist"].erase(1);
    lptest::writeFile(data / "seed.json", seed.dump());

    localplatform::Platform p;
    localplatform::Config config;
    config.dataDir = data / "run";
    config.seedFile = data / "seed.json";
    // Port 0 lets the system pick a free port. Two entries mean two game servers, and they have to
    // end up on different ports.
    config.gamePorts = {0, 0};
    p.start(config);
    EXPECT_EQ(p.serverConfig()["userType"], 1);
    EXPECT_EQ(p.serverConfig()["gamelist"].size(), 1u);
    EXPECT_EQ(p.gameServerCount(), 2u);
    EXPECT_NE(p.gamePort(0), p.gamePort(1));

    // A second platform on the same HTTP port cannot start, and stops what it had started.
    localplatform::Platform clash;
    localplatform::Config taken = config;
    taken.dataDir = data / "clash";
    // The copied configuration gets its own data folder, so the HTTP port that p already holds is
    // the clash under test.
    taken.httpPort = p.httpPort();
    EXPECT_THROW(clash.start(taken), std::runtime_error);
    EXPECT_FALSE(clash.running());
    // Stopped before its folder is removed, so that no file in it is still in use.
    p.stop();
    std::filesystem::remove_all(data);
}

} // namespace
