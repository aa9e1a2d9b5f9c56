/*
 * Checks the HTTP helpers against a real server on the loopback address, and then the launch
 * settings, gate choice, host replacement and custom event helpers. Requests finish while the
 * environment is pumped, so each HTTP test starts a request, pumps until its callback has set a
 * flag, and only then looks at the reply. The server keeps the last query, target and body it
 * received, which lets a test compare what was sent as well as what came back.
 */
#include "base/app/models/AppDF.h"

#include "engine/Dns.h"
#include "engine/EventDispatcher.h"
#include "tests/support/ClientEnvironment.h"

#include <gtest/gtest.h>
#include <httplib.h>
#include <nlohmann/json.hpp>

#include <thread>

namespace {

// A loopback HTTP server that records what it was asked.
class LocalServer {
public:
    // The routes are set and the port is bound before the thread starts, so url() has its port as
    // soon as the constructor ends. The wait for is_running() keeps a test from sending, or the
    // destructor from stopping, before the server listens.
    LocalServer() {
        // One request per connection, so no idle connection keeps a server worker waiting when the
        // thread is joined.
        server_.set_keep_alive_max_count(1);
        server_.Get("/api", [this](const httplib::Request& req, httplib::Response& res) {
            // Without the check for parameters, a target with no "?" would be stored whole: npos +
            // 1 wraps to 0.
            lastQuery = req.params.empty() ? "" : req.target.substr(req.target.find('?') + 1);
            lastTarget = req.target;
            res.set_content(R"({"ok":true})", "application/json");
        });
        server_.Post("/api", [this](const httplib::Request& req, httplib::Response& res) {
            lastBody = req.body;
            res.set_content(R"({"posted":1})", "application/json");
        });
        server_.Get("/text", [](const httplib::Request&, httplib::Response& res) {
            res.set_content("hello", "text/plain");
        });
        server_.Get("/missing", [](const httplib::Request&, httplib::Response& res) { res.status = 404; });
        server_.Get("/file", [](const httplib::Request&, httplib::Response& res) {
            res.set_content("BYTES", "text/plain");
        });
        port_ = server_.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server_.listen_after_bind(); });
        while (!server_.is_running()) {
            std::this_thread::yield();
        }
    }
    // The thread must be joined here, because destroying a joinable std::thread ends the process.
    // stop() comes first, since listen_after_bind() does not return before it.
    ~LocalServer() {
        server_.stop();
        thread_.join();
    }
    std::string url(const std::string& path) const {
        return "http://127.0.0.1:" + std::to_string(port_) + path;
    }

    // Written on the server's threads without a lock. Read them only after the reply to the
    // request has arrived.
    std::string lastQuery, lastTarget, lastBody;

private:
    httplib::Server server_;
    int port_ = 0;
    std::thread thread_;
};

struct Reply {
    bool done = false;
    std::optional<nlohmann::json> table;
    std::optional<std::string> text;
};

// Copies whatever the callback was given, so the test can look at it after the callback has
// returned. With both pointers null only done is set, which is how a failed request shows. The
// Reply is held by reference and must outlive the request.
base::JsonCallback capture(Reply& r) {
    return [&r](const nlohmann::json* table, const std::string* text) {
        r.done = true;
        if (table) {
            r.table = *table;
        }
        if (text) {
            r.text = *text;
        }
    };
}

class AppDFTest : public ::testing::Test {
protected:
    // Declared before the server, so it is built first and is still there while the server shuts
    // down.
    testsupport::ClientEnvironment env;
    LocalServer server;
};

TEST_F(AppDFTest, JsonRequestsAddTheEditionSuffixOnlyToParameters) {
    Reply get;
    // With no parameters the target stays bare: no "?" and no suffix.
    base::onHttpJsionTable(server.url("/api"), "GET", "", capture(get));
    ASSERT_TRUE(env.pumpUntil([&] { return get.done; }));
    EXPECT_EQ(server.lastTarget, "/api");
    EXPECT_EQ(get.table->at("ok"), true);

    Reply post;
    // The method name is accepted in lower case too, and the leading "&" of the parameters is sent
    // as it is.
    base::onHttpJsionTable(server.url("/api"), "post", "&route=X&userid=1", capture(post));
    ASSERT_TRUE(env.pumpUntil([&] { return post.done; }));
    EXPECT_EQ(server.lastBody, "&route=X&userid=1&package=brelonix");
    EXPECT_EQ(post.table->at("posted"), 1);

    Reply query;
    base::onHttpJsionTable(server.url("/api"), "get", "route=Init", capture(query));
    ASSERT_TRUE(env.pumpUntil([&] { return query.done; }));
    EXPECT_EQ(server.lastQuery, "route=Init&package=brelonix");
    // The address is logged without its query; the parameters never are.
    EXPECT_TRUE(env.logged("appdf.onHttpJsionTable:" + server.url("/api")));
    EXPECT_FALSE(env.logged("route=Init"));
}

TEST_F(AppDFTest, FailedAndNonJsonRepliesStillCallBackOnce) {
    Reply text, missing, refused;
    base::onHttpJsionTable(server.url("/text"), "GET", "", capture(text));
    base::onHttpJsionTable(server.url("/missing"), "GET", "", capture(missing));
    // Nothing is expected to listen on port 1, so this stands for a refused connection.
    base::onHttpJsionTable("http://127.0.0.1:1/none", "GET", "", capture(refused));
    ASSERT_TRUE(env.pumpUntil([&] { return text.done && missing.done && refused.done; }));
    // Three outcomes are told apart: a body that is not JSON comes back as text, while a 404 and a
    // refused connection give neither table nor text.
    EXPECT_FALSE(text.table);
    EXPECT_EQ(text.text, "hello");
    EXPECT_FALSE(missing.table);
    EXPECT_FALSE(missing.text);
    EXPECT_FALSE(refused.table);
    EXPECT_FALSE(refused.text);
    EXPECT_TRUE(env.logged("onJsionTable http fail readyState:4#status:404"));
}

TEST_F(AppDFTest, DownloadWritesTheBodyIntoTheFolder) {
    std::optional<int> code;
    base::onHttpDownUrl(server.url("/file"), "a.txt", env.writable() + "sub/",
                        [&](int c, const std::string&) { code = c; });
    ASSERT_TRUE(env.pumpUntil([&] { return code.has_value(); }));
    EXPECT_EQ(*code, base::AppDF::DOWN_COMPELETED);
    EXPECT_EQ(testsupport::readFile(env.writable() + "sub/a.txt"), "BYTES");
    // Without the reset the next wait would end at once on the code of the first download.
    code.reset();
    base::onHttpDownUrl(server.url("/missing"), "b.txt", env.writable(),
                        [&](int c, const std::string&) { code = c; });
    ASSERT_TRUE(env.pumpUntil([&] { return code.has_value(); }));
    EXPECT_EQ(*code, base::AppDF::DOWN_ERROR_NET);
}

// The same settings are applied twice: first they are taken as given, with "$" turned into "/",
// and then, with Windows as the target, a fixed package and a loopback address take their place.
TEST_F(AppDFTest, LaunchParametersAndGates) {
    auto& a = base::appdf();
    base::ChannelSettings s{"edition", "http:$$host$$$$$$$$$$x", "http:$$opss", "http:$$dl", "true", 7};
    a.setHttpIP(s);
    EXPECT_EQ(a.package, "edition");
    EXPECT_EQ(a.HTTP_URL, "http://host////////$$x"); // twelve "$": the last two stay
    EXPECT_EQ(a.HTTP_OPSS, "http://opss");
    EXPECT_EQ(a.DOWNLOAD_URL, "http://dl");
    EXPECT_TRUE(a.isTest);
    EXPECT_EQ(a.appVersionCode, 7);

    a.load();
    engine::Director::getInstance().setTargetPlatform(engine::TargetPlatform::Windows);
    a.setHttpIP(s);
    EXPECT_EQ(a.package, "brelonix");
    EXPECT_EQ(a.HTTP_URL, "http://127.0.0.1:8081/");

    a.setGate({{"10.0.0.1", 9000}, {"10.0.0.2", 9001}}, {"http://b1/", "http://b2/"});
    EXPECT_EQ(a.TOTAL_COUNT, 2);
    // CURRENT_INDEX counts from 1, hence the subtraction when the list is indexed. The test
    // accepts either gate and either address, and asserts the range first so that the lookup stays
    // inside the list.
    ASSERT_GE(a.CURRENT_INDEX, 1);
    ASSERT_LE(a.CURRENT_INDEX, 2);
    EXPECT_EQ(a.LOGONSERVER, a.SERVER_LIST[static_cast<size_t>(a.CURRENT_INDEX) - 1]);
    EXPECT_TRUE(a.HTTP_URL == "http://b1/" || a.HTTP_URL == "http://b2/");
    a.setGate({}, {"http://b3/"}); // needs one of each: ignored
    EXPECT_EQ(a.TOTAL_COUNT, 2);
}

// Only the host is exchanged; scheme, port and path stay, and an address without a scheme works
// too. A loopback answer and a name that does not resolve both give no value.
TEST_F(AppDFTest, ReplaceHostByIpRefusesLoopbackAnswers) {
    engine::setResolver([](const std::string& host) -> std::optional<std::string> {
        if (host == "api.example.test") {
            return "203.0.113.7";
        }
        if (host == "local.example.test") {
            return "127.0.0.1";
        }
        return std::nullopt;
    });
    EXPECT_EQ(base::replaceHostbyIP("http://api.example.test:8081/interface"),
              "http://203.0.113.7:8081/interface");
    EXPECT_EQ(base::replaceHostbyIP("api.example.test/x"), "203.0.113.7/x");
    EXPECT_FALSE(base::replaceHostbyIP("http://local.example.test/"));
    EXPECT_FALSE(base::replaceHostbyIP("http://unknown.example.test/"));
    // The resolver is set outside the fixture, so it is put back here or later tests would get
    // these answers.
    engine::setResolver(nullptr);
}

TEST_F(AppDFTest, CustomEventHelpersWireFixedListeners) {
    int calls = 0;
    std::string seen;
    auto listeners = base::initListener(
        {"E1", "E2"},
        [&](const engine::EventCustom& e) {
            ++calls;
            seen = e.getEventName() + ":" + e.getData().value("obj", "");
        },
        nullptr);
    base::PostCustomEvent("E2", {{"obj", "x"}}, nullptr);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(seen, "E2:x");
    // The callback holds calls and seen by reference, so the listeners have to go before those
    // locals do. The post of E1 afterwards shows that both names were unhooked, not just the one
    // used above.
    base::removeListener(listeners);
    base::PostCustomEvent("E1", nlohmann::json::object(), nullptr);
    EXPECT_EQ(calls, 1);
}

} // namespace
