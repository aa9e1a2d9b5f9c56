// The two calls of the outside short-link service, against a scripted service on loopback.

#include "base/ClientSettings.h"
#include "client/external/Utils.h"
#include "client/plaza/models/GlobalUserItem.h"
#include "engine/Director.h"
#include "engine/Label.h"
#include "engine/Scene.h"
#include "tests/client/HttpRouteFixture.h"
#include "tests/native/HttpServer.h"

#include <mutex>

namespace {

using routetest::json;
using routetest::Outcome;
namespace utils = client::Utils;

// Runs the short-link calls against a loopback server that records the parameters of the latest
// request and sends back whatever text the test chose. A test sets the reply with answer(), makes
// the call with an Outcome as its callback, pumps until that is called, and then reads the result
// and the recorded parameters. The handler runs on the server's side while the test thread changes
// the reply and reads the query, so both are reached only under the mutex.
class ShortLinkTest : public ::testing::Test {
protected:
    void SetUp() override {
        service.server().Get("/short", [this](const httplib::Request& req, httplib::Response& res) {
            std::lock_guard lock(mutex);
            query = req.params;
            res.set_content(reply, "application/json");
        });
        service.start();
        auto& settings = base::clientSettings();
        settings.shortLinkUrl = service.url("/short");
        settings.shortLinkAccount = "svc-account";
        // The space and the ampersand here, and those in the nickname below, arrive intact only if
        // the client encodes its parameters.
        settings.shortLinkPass = "svc pass&1";
        settings.spreadTargetUrl = "http://target.example/in";
        settings.spreadLandingUrl = "http://landing.example/r";
        auto& user = client::GlobalUserItem();
        user.reset();
        user.dwGameID = 88001;
        user.szNickName = "Ravi & Co";
        // Set so that a test can prove it stays out of the request and the log.
        user.szPassword = "players-own-password";
        engine::Director::getInstance().runWithScene(engine::Scene::create());
        engine::Director::getInstance().step(0);
    }
    // Settings and user are global, and are put back so that later tests do not call this service.
    void TearDown() override {
        base::clientSettings() = {};
        client::GlobalUserItem().reset();
    }

    void answer(std::string text) {
        std::lock_guard lock(mutex);
        reply = std::move(text);
    }
    std::string param(const std::string& key) {
        std::lock_guard lock(mutex);
        const auto it = query.find(key);
        return it == query.end() ? "<none>" : it->second;
    }
    void await(const Outcome& outcome) {
        ASSERT_TRUE(env.pumpUntil([&] { return outcome.called; }));
    }

    testsupport::ClientEnvironment env;
    native::test::HttpServer service;
    std::mutex mutex;
    httplib::Params query;
    std::string reply = "{}";
};

// The code in the reply is not looked at: "500" without a msg still succeeds, with an empty
// message. Only a reply that is not JSON fails, and then there is no message at all.
TEST_F(ShortLinkTest, TheSpreadAddressIsAskedForTheGameIdAndGivesTheMessage) {
    struct Case {
        const char* reply;
        bool ok;
        std::optional<std::string> message;
    };
    for (const auto& c : {Case{R"({"msg":"http://s.example/Ab1"})", true, "http://s.example/Ab1"},
                          Case{R"({"code":"500"})", true, ""}, Case{"not json", false, std::nullopt}}) {
        SCOPED_TRACE(c.reply);
        answer(c.reply);
        Outcome outcome;
        utils::getSpreadUrl(outcome.text());
        await(outcome);
        EXPECT_EQ(outcome.ok, c.ok);
        EXPECT_EQ(outcome.message, c.message);
        EXPECT_EQ(param("account"), "svc-account");
        EXPECT_EQ(param("url"), "http://target.example/in");
        EXPECT_EQ(param("g"), "88001");
    }
}

TEST_F(ShortLinkTest, ThePopularizeLinkIsAskedUnderTheNicknameAndTheServicePass) {
    answer(R"({"code":"200","msg":"http://s.example/P"})");
    Outcome good;
    EXPECT_TRUE(utils::reqPopularize(good.text()));
    await(good);
    EXPECT_TRUE(good.ok);
    EXPECT_EQ(good.message, "http://s.example/P");
    EXPECT_EQ(param("name"), "Ravi & Co");
    EXPECT_EQ(param("pass"), "svc pass&1");
    // The landing address carries the game id in its own query, and comes back whole as one
    // parameter.
    EXPECT_EQ(param("url"), "http://landing.example/r?g=88001");
    EXPECT_EQ(param("password"), "<none>");

    // Another code: the service's message as a toast, and the fixed failure text.
    answer(R"({"code":200,"msg":"busy"})");
    // The code must be the string "200"; the number 200 counts as a refusal.
    Outcome refused;
    EXPECT_TRUE(utils::reqPopularize(refused.text()));
    await(refused);
    EXPECT_FALSE(refused.ok);
    EXPECT_EQ(refused.message, "推广链接获取异常");
    auto list = engine::Director::getInstance().getRunningScene()->getChildByName("listView");
    ASSERT_TRUE(list);

    // No reply, no service, no callback.
    answer("<html>");
    Outcome none;
    EXPECT_TRUE(utils::reqPopularize(none.text()));
    await(none);
    EXPECT_FALSE(none.ok);
    EXPECT_EQ(none.message, std::nullopt);
    // With no service address the callback still has to come, as a failure, or a caller would wait
    // forever.
    base::clientSettings().shortLinkUrl.clear();
    Outcome unconfigured;
    utils::getSpreadUrl(unconfigured.text());
    await(unconfigured);
    EXPECT_FALSE(unconfigured.ok);
    const int before = service.requests();
    // With no callback to answer, the call returns false and sends nothing.
    EXPECT_FALSE(utils::reqPopularize({}));
    EXPECT_EQ(service.requests(), before);
    // Neither the service pass nor the player's password may show up in the lines gathered during
    // these calls, failed ones included.
    for (const auto& line : env.lines()) {
        EXPECT_EQ(line.find("svc pass"), std::string::npos) << line;
        EXPECT_EQ(line.find("players-own-password"), std::string::npos) << line;
    }
}

} // namespace
