// Device services of the toolkit: what the cache clearing removes and keeps, and the install
// attribution read from the host's install data or an invite marker on the clipboard.
#include "client/external/ExternalFunDevice.h"

#include "client/plaza/models/GlobalUserItem.h"
#include "engine/UserDefault.h"
#include "tests/client/PlatformTestSupport.h"

#include <nlohmann/json.hpp>

#include <filesystem>

namespace {

namespace fun = client::ExternalFun;
using nlohmann::json;
namespace fs = std::filesystem;
using S = host::ScriptedHost::Script;

TEST(CleanGameCache, RemovesTheDownloadedStateAndKeepsTheRest) {
    testsupport::ClientEnvironment env;
    const std::string w = env.writable();
    for (const char* file : {"baseupdate/base/res/a.csb", "download/201/res/b.png", "command/x.json",
                             "version.plist", "face/5/5_custom_9.qv", "face/5/face.qv",
                             "user_gameconfig.plist", "myMail.txt", "enterRoomidInfo.txt"}) {
        testsupport::writeFile(w + file, "x");
    }
    auto& store = engine::UserDefault::getInstance();
    store.setString("extra_command_version", "3");
    store.setString("bindSuccess", "true");
    store.setString("package_ver", "6.5");
    store.setBool("sound", true);
    const std::string storeFile = store.path();

    fun::cleanGameCache();

    for (const char* gone : {"baseupdate", "download", "command", "version.plist"}) {
        EXPECT_FALSE(fs::exists(w + gone)) << gone;
    }
    for (const char* kept : {"face/5/5_custom_9.qv", "face/5/face.qv", "user_gameconfig.plist", "myMail.txt",
                             "enterRoomidInfo.txt"}) {
        EXPECT_TRUE(fs::exists(w + kept)) << kept;
    }
    // The store is emptied through the store itself: its file stays and it goes on working.
    EXPECT_EQ(store.path(), storeFile);
    EXPECT_TRUE(fs::exists(storeFile));
    for (const char* key : {"extra_command_version", "bindSuccess", "package_ver"}) {
        EXPECT_EQ(store.getString(key, "none"), "none") << key;
    }
    EXPECT_FALSE(store.getBool("sound"));
    store.setString("after", "1");
    // After reset() the store is fetched again through getInstance(), not through the old
    // reference; the values read then show that the write made after the cleaning lasts and that
    // the removed keys do not come back.
    store.reset();
    EXPECT_EQ(engine::UserDefault::getInstance().getString("after"), "1");
    EXPECT_EQ(engine::UserDefault::getInstance().getString("package_ver", "none"), "none");

    // Nothing to remove is no failure.
    fun::cleanGameCache();
}

// A JSON text of the value, `times` over.
std::string wrap(const json& value, int times) {
    std::string text = value.dump();
    // dump() is already the first layer, so the loop starts at 1; wrap(v, 2) gives a quoted JSON
    // text that holds the object's text.
    for (int i = 1; i < times; ++i) {
        text = json(text).dump();
    }
    return text;
}

TEST(BindData, InstallDataIsUnwrappedAtMostTwice) {
    const json inner = {{"code", "123"}, {"type", 2}};
    const json deeper = {{"code", 9}, {"data", "left as it is"}};
    // Makes a chain of three data keys: the outer one decodes to middle, the data of middle to
    // deeper, and there the limit of two ends it, leaving deeper's own data as plain text.
    const json middle = {{"data", wrap(deeper, 2)}};
    // expected is nullopt where no object comes out. Where data can be unwrapped, its object
    // replaces the outer one entirely, so the x beside it is gone. Quoted text is decoded only
    // inside data: the bare text "{}" at the top is refused.
    struct Case {
        const char* name;
        std::string text;
        std::optional<json> expected;
    } cases[] = {
        {"plain object", inner.dump(), inner},
        {"data as a text of a text", json{{"data", wrap(inner, 2)}, {"x", 1}}.dump(), inner},
        {"data as a text", json{{"data", inner.dump()}}.dump(), inner},
        {"data as an object", json{{"data", inner}}.dump(), inner},
        {"unwrapped twice, not a third time", json{{"data", wrap(middle, 2)}}.dump(), deeper},
        {"empty", "", std::nullopt},
        {"not JSON", "code=123", std::nullopt},
        {"a list", "[1,2]", std::nullopt},
        {"a text", R"("{}")", std::nullopt},
        {"data that decodes to no object", json{{"data", "oops"}}.dump(), std::nullopt},
        {"data that is a number", json{{"data", 5}}.dump(), std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(fun::parseBindData(c.text), c.expected);
    }
}

TEST(BindData, TheInviteMarkerGivesTheCode) {
    // The code runs from behind the marker's hyphen to the next dot or the end of the text, so
    // doruqagent-1.2.3 gives 1. A marker with nothing behind it gives an empty code, which differs
    // from nullopt, the answer when the marker or its hyphen is absent.
    struct Case {
        const char* text;
        std::optional<std::string> code;
    } cases[] = {
        {"https://invite.example/doruqagent-12345.html", "12345"},
        {"doruqagent-77", "77"},
        {"see doruqagent-1.2.3", "1"},
        {"doruqagent-", ""},
        {"doruqagent-.html", ""},
        {"no marker here 12345", std::nullopt},
        {"", std::nullopt},
        {"doruqagent12345", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(fun::inviteCode(c.text), c.code);
    }
}

struct Found {
    json value;
    bool installData = false;
};

class BindDataTest : public platformtest::PlatformTest {
protected:
    // The platform is a parameter so that the iPhone fixture can reuse everything here; there the
    // clipboard text is the direct result of the host call and needs no drain().
    explicit BindDataTest(engine::TargetPlatform platform = engine::TargetPlatform::Android)
        : PlatformTest(platform) {
        engine::UserDefault::getInstance().setString("package_ver", "6.5");
    }
    fun::BindDataCallback collect() {
        return [this](const json& value, bool installData) {
            found.push_back({value, installData});
        };
    }
    std::vector<Found> found;
};

TEST_F(BindDataTest, InstallDataComesFirst) {
    // The Android host's text has its dots turned into slashes, so the data here has none.
    scripted->script("getBindData",
                     S::returns(json{{"data", wrap({{"code", "123"}, {"type", 1}}, 2)}}.dump()));
    fun::getBindData(collect());
    // No drain() is needed: install data is the direct result of the host call, and the callback
    // runs inside getBindData(). The clipboard is then left unasked.
    ASSERT_EQ(found.size(), 1u);
    EXPECT_TRUE(found[0].installData);
    EXPECT_EQ(found[0].value, (json{{"code", "123"}, {"type", 1}}));
    EXPECT_TRUE(scripted->callsOf("getClipboard").empty());
}

TEST_F(BindDataTest, WithoutInstallDataTheClipboardIsAsked) {
    // answers() delivers the text through a later callback, hence drain(), while returns() is the
    // result of the call itself. The text is passed on whole; the marker is looked for in
    // checkBindCode().
    scripted->script("getClipboard", S::answers("https://invite/doruqagent-555"));
    fun::getBindData(collect());
    drain();
    ASSERT_EQ(found.size(), 1u);
    EXPECT_FALSE(found[0].installData);
    EXPECT_EQ(found[0].value, "https://invite/doruqagent-555");

    // Install data that is not an object counts as none.
    found.clear();
    scripted->script("getBindData", S::returns(std::string("[1,2]")));
    fun::getBindData(collect());
    drain();
    ASSERT_EQ(found.size(), 1u);
    EXPECT_FALSE(found[0].installData);
}

TEST_F(BindDataTest, NothingAtAllNeverCallsBack) {
    scripted->script("getClipboard", S::answers(""));
    fun::getBindData(collect());
    drain();
    // The clipboard was asked once and its empty text ends the matter in silence, so a caller
    // can't count on a callback.
    EXPECT_EQ(scripted->callsOf("getClipboard").size(), 1u);
    EXPECT_TRUE(found.empty());
}

class IosBindDataTest : public BindDataTest {
protected:
    IosBindDataTest()
        : BindDataTest(engine::TargetPlatform::IPhone) {}
};

TEST_F(IosBindDataTest, TheClipboardTextIsTheHostsResult) {
    scripted->script("getClipboard", S::returns(std::string("doruqagent-42.x")));
    fun::getBindData(collect());
    ASSERT_EQ(found.size(), 1u);
    EXPECT_FALSE(found[0].installData);
    EXPECT_EQ(found[0].value, "doruqagent-42.x");
}

TEST(BindDataDesktop, TheDesktopHasNeitherSource) {
    testsupport::ClientEnvironment env;
    client::registerClientModules();
    std::vector<Found> found;
    fun::getBindData([&](const json& v, bool i) { found.push_back({v, i}); });
    // One frame gives a callback put off to the next step the chance to show up before the list is
    // checked.
    engine::Director::getInstance().step(0);
    EXPECT_TRUE(found.empty());
}

class CheckBindCodeTest : public BindDataTest {
protected:
    // The user id lives in a global and goes into the request parameters, so the destructor resets
    // it for the tests that follow.
    CheckBindCodeTest() { client::GlobalUserItem().dwUserID = 3001; }
    ~CheckBindCodeTest() override { client::GlobalUserItem().reset(); }

    struct Sent {
        std::string route;
        json params;
    };
    // Requests that record what they send and answer with repeat_request `repeat`.
    fun::BindRequests requests(std::optional<int> repeat = 0) {
        // Makes one request handler per route. The handlers capture repeat and route by value,
        // because they run after requests() has returned; the fixture is shared through this. An
        // empty repeat stands for a request without a usable reply and answers with a null
        // pointer.
        auto answer = [this, repeat](const char* route) {
            return [this, repeat, route](const json& params, fun::BindReply reply) {
                sent.push_back({route, params});
                if (repeat) {
                    const json r = {{"repeat_request", *repeat}};
                    // The reply gets a pointer to a local object, valid just for the length of
                    // this call.
                    reply(&r);
                } else {
                    reply(nullptr);
                }
            };
        };
        return {answer("bindTuiJiaRen"), answer("bindIntrodution")};
    }
    std::vector<std::string> routes() const {
        std::vector<std::string> out;
        for (const auto& s : sent) {
            out.push_back(s.route);
        }
        return out;
    }
    std::vector<Sent> sent;
};

TEST_F(CheckBindCodeTest, InstallDataChoosesTheRequestByType) {
    struct Case {
        json type;
        const char* route;
    } cases[] = {
        {1, "bindTuiJiaRen"}, {"1", "bindTuiJiaRen"}, {2, "bindIntrodution"}, {json(), "bindIntrodution"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type.dump());
        sent.clear();
        // A successful bind sets bindSuccess, which would silence the next case, so the key is
        // removed each time.
        engine::UserDefault::getInstance().deleteKey("bindSuccess");
        // The code arrives as the number 123 and is sent as the text "123". A null type in the
        // table means that the key is left out, which picks the same request as type 2.
        json data = {{"code", 123}};
        if (!c.type.is_null()) {
            data["type"] = c.type;
        }
        scripted->script("getBindData", S::returns(data.dump()));
        fun::checkBindCode(requests());
        ASSERT_EQ(routes(), std::vector<std::string>{c.route});
        EXPECT_EQ(sent[0].params, (json{{"invitecode", "123"}, {"machine_code", ""}, {"user_id", 3001}}));
        EXPECT_EQ(engine::UserDefault::getInstance().getString("bindSuccess"), "true");
    }
    // Once bound, nothing more is sent.
    sent.clear();
    fun::checkBindCode(requests());
    EXPECT_TRUE(sent.empty());
}

TEST_F(CheckBindCodeTest, AClipboardMarkerSendsBothAndOnlyARepeatOfZeroCounts) {
    scripted->script("getClipboard", S::answers("join me: doruqagent-8080.html"));
    // A clipboard code carries no type, so both requests go out with it. A repeat_request of 1 or
    // a null reply leaves bindSuccess unset, and for that reason the following checkBindCode()
    // sends both again; a 0 sets it to "true".
    fun::checkBindCode(requests(1));
    drain();
    EXPECT_EQ(routes(), (std::vector<std::string>{"bindTuiJiaRen", "bindIntrodution"}));
    EXPECT_EQ(sent[0].params["invitecode"], "8080");
    EXPECT_EQ(engine::UserDefault::getInstance().getString("bindSuccess"), "");

    sent.clear();
    fun::checkBindCode(requests(std::nullopt));
    drain();
    EXPECT_EQ(sent.size(), 2u);
    EXPECT_EQ(engine::UserDefault::getInstance().getString("bindSuccess"), "");

    sent.clear();
    fun::checkBindCode(requests(0));
    drain();
    EXPECT_EQ(sent.size(), 2u);
    EXPECT_EQ(engine::UserDefault::getInstance().getString("bindSuccess"), "true");

    // A clipboard without the marker sends nothing.
    engine::UserDefault::getInstance().deleteKey("bindSuccess");
    sent.clear();
    // With the bound mark deleted, an empty list can come only from the text having no marker.
    scripted->script("getClipboard", S::answers("just some text"));
    fun::checkBindCode(requests(0));
    drain();
    EXPECT_TRUE(sent.empty());
}

} // namespace
