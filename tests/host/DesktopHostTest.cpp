/*
 * Runs DesktopHost behind the bridge and checks what it answers to the Android shape (callStatic
 * with a signature) and the iOS shape (callClass with a Dict or a lone callback). A test builds
 * and installs a host with make(), calls it, and reads direct results from the call itself.
 * Results sent to a callback are collected in answers, which the tests read after step() has run.
 * A later make() replaces the installed host but, by default, keeps the same folder, which is how
 * restarts are played out.
 */
#include "host/DesktopHost.h"

#include "HostFixture.h"

#include <nlohmann/json.hpp>
#include <unistd.h>

#include <fstream>

namespace {

using host::Callback;
using host::Error;
using hosttest::HostTest;
using hosttest::TempDir;
using nlohmann::json;

// make() gives this name to the host by default and android() always calls it, so a host made with
// another class would answer android() with NoSuchClass.
constexpr const char* kClass = "org/morvandel/AppActivity";
// The signature form of a string. Callers join it to a std::string, since two plain character
// pointers cannot be added.
constexpr const char* kText = "Ljava/lang/String;";

class DesktopHostTest : public HostTest {
protected:
    // The caller's changes run first and the gaps are filled afterwards, so a test sets only the
    // options it cares about. An empty class or writable path therefore cannot be tested through
    // this helper.
    std::shared_ptr<host::DesktopHost> make(const std::function<void(host::DesktopOptions&)>& set = {}) {
        host::DesktopOptions options;
        // Calling an empty std::function throws, so the default argument has to be skipped.
        if (set) {
            set(options);
        }
        if (options.androidClass.empty()) {
            options.androidClass = kClass;
        }
        if (options.writablePath.empty()) {
            options.writablePath = dir.path();
        }
        auto h = std::make_shared<host::DesktopHost>(std::move(options));
        host::installHost(h);
        return h;
    }

    // For calls that must succeed: a failure is reported but the test goes on with an empty
    // string. Calls expected to fail, or whose boolean result matters, use host::callStatic
    // directly.
    std::string android(const char* method, std::vector<host::Arg> args, const std::string& signature) {
        const auto r = host::callStatic(kClass, method, args, signature);
        EXPECT_TRUE(r.ok) << method << " failed with " << r.code;
        // get_if yields null when the result holds something other than text, so void and boolean
        // methods end in the empty string below.
        if (const auto* s = std::get_if<std::string>(&r.value)) {
            return *s;
        }
        return {};
    }

    // One folder for the whole test, shared by the hosts it makes unless a test sets another path.
    TempDir dir;
};

TEST_F(DesktopHostTest, ChannelNameAnswersTheLaunchFilesChannelObject) {
    // The validate text is a marker: it lies outside the channel object, and the loop at the end
    // searches every answer for it.
    const json launch = {
        {"channel", {{"package", "brelonix"}, {"HTTP_URL", "http:$$127.0.0.1:9000"}, {"isTest", "true"}}},
        {"settings", {{"validate", "not-for-the-host"}, {"androidHostClass", kClass}}},
    };
    const auto file = dir.path() / "launch.json";
    // The stream is a temporary, closed at the end of this statement, so the file is complete
    // before it is read back.
    std::ofstream(file) << launch.dump(2);
    const auto parsed = host::readLaunchFile(file);
    ASSERT_TRUE(parsed);
    EXPECT_EQ(parsed->androidHostClass, kClass);
    make([&](auto& o) {
        o.channel = parsed->channel;
        o.androidClass = parsed->androidHostClass;
    });

    // Android passes the callback as the only integer, iOS under the functionId key; both must
    // lead to the same answer.
    android("channelName", {recorder()}, "(I)V");
    EXPECT_TRUE(
        host::callClass(host::kIosLaunchClass, "channelName", host::Dict{{"functionId", recorder()}}).ok);
    step(0);
    // The count is asserted first because the loop below would pass without checking anything if
    // no answer had come.
    ASSERT_EQ(answers.size(), 2u);
    for (const auto& a : answers) {
        EXPECT_EQ(json::parse(a), launch["channel"]);
        EXPECT_EQ(a.find("not-for-the-host"), std::string::npos) << "the settings are not launch parameters";
    }
}

TEST_F(DesktopHostTest, LaunchParametersFromTheCommandLineOrTheDefault) {
    // Only a JSON object will do: text that does not parse and a well-formed array both give an
    // empty result.
    EXPECT_FALSE(host::channelFromCommandLine("not json"));
    EXPECT_FALSE(host::channelFromCommandLine("[1,2]"));
    EXPECT_EQ(json::parse(*host::channelFromCommandLine(R"({"package":"x"})")), json({{"package", "x"}}));

    const json def = json::parse(host::defaultChannel());
    for (const char* key : {"package", "HTTP_URL", "HTTP_OPSS", "DOWNLOAD_URL", "isTest"}) {
        EXPECT_TRUE(def.contains(key) && def[key].is_string()) << key;
    }
    EXPECT_EQ(def["HTTP_URL"], "http:$$127.0.0.1:8081") << "localplatform on loopback";

    // This file is valid JSON but has no channel object, and it is refused just like a file that
    // does not exist.
    const auto bad = dir.path() / "bad.json";
    std::ofstream(bad) << R"({"settings":{}})";
    EXPECT_FALSE(host::readLaunchFile(bad));
    EXPECT_FALSE(host::readLaunchFile(dir.path() / "missing.json"));
}

TEST_F(DesktopHostTest, DeviceIdIsMadeOnceAndSurvivesRestarts) {
    auto first = make();
    const std::string id = android("getUUID", {}, std::string("()") + kText);
    // A UUID in text form has 36 characters: 32 hex digits and 4 hyphens.
    EXPECT_EQ(id.size(), 36u);
    EXPECT_EQ(android("getUUID", {}, std::string("()") + kText), id);
    EXPECT_EQ(std::get<std::string>(host::callClass("AppController", "getUUID").value), id)
        << "both shapes agree";

    // A new host on the same folder plays the restart; it shares no object with the first, so the
    // id must come from the disk.
    auto restarted = make();
    EXPECT_EQ(android("getUUID", {}, std::string("()") + kText), id) << "kept in the writable folder";

    TempDir other;
    make([&](auto& o) { o.writablePath = other.path(); });
    EXPECT_NE(android("getUUID", {}, std::string("()") + kText), id) << "another install, another id";

    // Spoils the stored id, then makes a host on dir again, since the last one used the other
    // folder. The unusable text must be replaced by a new id, not handed out.
    std::ofstream(dir.path() / "device_id", std::ios::trunc) << "garbage";
    make();
    const std::string renewed = android("getUUID", {}, std::string("()") + kText);
    EXPECT_EQ(renewed.size(), 36u);
    EXPECT_NE(renewed, "garbage");
}

TEST_F(DesktopHostTest, DesktopFallbackAnswers) {
    auto h = make();
    EXPECT_EQ(android("getHostAdress", {}, std::string("()") + kText), "127.0.0.1");
    const std::string doc = android("getSDCardDocPath", {}, std::string("()") + kText);
    // rfind with position 0 can match only at the start, so this checks that the document path
    // begins with the writable folder.
    EXPECT_EQ(doc.rfind(dir.path().string(), 0), 0u) << doc;
    EXPECT_TRUE(std::filesystem::is_directory(doc));

    // The outcome of a share comes through the callback as the text "true", not as the call's
    // return value.
    android("thirdShare", {std::string("come and play"), recorder()}, std::string("(") + kText + "I)V");
    EXPECT_TRUE(host::callClass("AppController", "thirdShare",
                                host::Dict{{"str", std::string("x")}, {"scriptHandler", recorder()}})
                    .ok);
    step(0);
    EXPECT_EQ(answers, (std::vector<std::string>{"true", "true"}));

    const auto copied =
        host::callStatic(kClass, "copyToClipboard", {std::string("12345")}, std::string("(") + kText + ")Z");
    EXPECT_EQ(copied.value, host::Value(true));
    EXPECT_EQ(h->clipboard(), "12345");

    EXPECT_EQ(host::callStatic(kClass, "isPlatformInstalled", {int32_t{5}}, "(I)Z").value,
              host::Value(false));
    // Integers in an iOS Dict are int64_t, while the Android arguments are int32_t.
    EXPECT_EQ(
        host::callClass("AppController", "isPlatformInstalled", host::Dict{{"_nidx", int64_t{5}}}).value,
        host::Value(false));

    android("addAdjustEvent", {std::string("500")}, std::string("(") + kText + ")V");
    android("addLogonModeEvent", {std::string("1")}, std::string("(") + kText + ")V");
    // Events are kept as method:value in the order of the calls.
    EXPECT_EQ(h->events(), (std::vector<std::string>{"addAdjustEvent:500", "addLogonModeEvent:1"}));
    EXPECT_TRUE(logged(engine::LogLevel::Info, "addAdjustEvent"));
}

TEST_F(DesktopHostTest, AdvertisingIdAndSocialLogonResults) {
    make([](auto& o) {
        o.adid = "adid-1";
        o.defaultTracker = "tracker-1";
    });
    android("adidInfo", {recorder()}, "(I)V");
    EXPECT_TRUE(host::callClass("AppController", "adidInfo", recorder()).ok)
        << "iOS passes the lone callback";
    android("thirdLogin", {int32_t{1}, recorder()}, "(II)V");
    step(0);
    ASSERT_EQ(answers.size(), 3u);
    // Answers come in the order of the calls: the first two are the Android and iOS adidInfo, and
    // the third, read below, is the logon.
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(json::parse(answers[i]), json({{"googleAdid", "adid-1"}, {"defaultTracker", "tracker-1"}}));
    }
    const json refused = json::parse(answers[2]);
    EXPECT_NE(refused["code"], 0) << "no social logon outside test builds";
    EXPECT_FALSE(refused["msg"].get<std::string>().empty());

    // A test identity alone is not enough: only test builds answer with it.
    answers.clear();
    const host::ThirdIdentity who{"fb-1", "Asha", "male", "http://127.0.0.1/p.png"};
    make([&](auto& o) { o.testIdentity = who; });
    android("thirdLogin", {int32_t{1}, recorder()}, "(II)V");
    // This host replaces the previous one before step() runs, yet the earlier logon is still
    // answered. So answers[0] is the refusal and answers[1] the identity.
    make([&](auto& o) {
        o.testBuild = true;
        o.testIdentity = who;
    });
    EXPECT_TRUE(host::callClass("AppController", "thirdLogin",
                                host::Dict{{"_nidx", int64_t{1}}, {"scriptHandler", recorder()}})
                    .ok);
    step(0);
    ASSERT_EQ(answers.size(), 2u);
    EXPECT_NE(json::parse(answers[0])["code"], 0);
    const json ok = json::parse(answers[1]);
    EXPECT_EQ(ok["code"], 0);
    EXPECT_EQ(ok["id"], "fb-1");
    EXPECT_EQ(ok["name"], "Asha");
    EXPECT_EQ(ok["gender"], "male");
    EXPECT_EQ(ok["pictureUrl"], "http://127.0.0.1/p.png");
}

TEST_F(DesktopHostTest, ShopAnswersOnlyWhenConfigured) {
    make();
    const auto quiet = recorder();
    android("shopCallBack", {std::string("pay"), quiet}, std::string("(") + kText + "I)V");
    // A step far longer than the others, so that an answer merely delayed would show up too. The
    // call itself succeeded, which is why its callback stays pending.
    step(1'000'000);
    EXPECT_TRUE(answers.empty());
    EXPECT_TRUE(host::Callbacks::instance().isPending(quiet.id));

    make([](auto& o) { o.shopAnswer = R"({"code":-1})"; });
    android("shopCallBack", {std::string("pay"), recorder()}, std::string("(") + kText + "I)V");
    step(0);
    // One answer, passed on exactly as configured: setting shopAnswer on a new host does not
    // answer the earlier callback.
    EXPECT_EQ(answers, std::vector<std::string>{R"({"code":-1})"});
}

TEST_F(DesktopHostTest, UnknownClassesMethodsAndSignatures) {
    make();
    struct Case {
        const char* name;
        host::CallResult result;
        Error expected;
    };
    // The calls run while this table is being filled, so the host must already be installed. The
    // signature is part of the lookup: getUUID with "()Z" is an unknown method. In the last row 7
    // fits the integer slot and passes the bridge's check, but it is not a callback, so the answer
    // is still BadArguments.
    const Case cases[] = {
        {"other Android class", host::callStatic("com/other/Base", "getUUID", {}, std::string("()") + kText),
         Error::NoSuchClass},
        {"unknown Android method", host::callStatic(kClass, "Meiqia", {}, "()V"), Error::NoSuchMethod},
        {"known method, other signature", host::callStatic(kClass, "getUUID", {}, "()Z"),
         Error::NoSuchMethod},
        {"unknown iOS class", host::callClass("Nope", "getUUID"), Error::NoSuchClass},
        {"no document folder on iOS", host::callClass("AppController", "getSDCardDocPath"),
         Error::NoSuchMethod},
        {"no attribution events on iOS", host::callClass("AppController", "addAdjustEvent"),
         Error::NoSuchMethod},
        {"no media on the desktop", host::callClass(host::kIosMediaClass, "play"), Error::NoSuchMethod},
        {"iOS share without its text",
         host::callClass("AppController", "thirdShare", host::Dict{{"scriptHandler", recorder()}}),
         Error::BadArguments},
        {"plain integer where a callback belongs",
         host::callStatic(kClass, "thirdLogin", {int32_t{1}, int32_t{7}}, "(II)V"), Error::BadArguments},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.result, host::CallResult::failure(c.expected)) << c.name;
    }
    // The share without its text is the row that carries a real callback, so it is the one this
    // count would catch.
    EXPECT_EQ(host::Callbacks::instance().pendingCount(), 0u) << "failed calls leave no handler behind";
}

TEST_F(DesktopHostTest, WritesPackageVersionAtStartAndRaisesNotices) {
    // The option lambdas below hold references to these two vectors, so both must outlive any call
    // the host makes to them.
    std::vector<std::pair<std::string, std::string>> writes;
    std::vector<bool> notices;
    auto h = make([&](auto& o) {
        o.packageVersion = "6.0";
        o.storeWriter = [&](const std::string& k, const std::string& v) {
            writes.emplace_back(k, v);
        };
        o.noticeRaiser = [&](bool fg) {
            notices.push_back(fg);
        };
    });
    h->start();
    ASSERT_EQ(writes.size(), 1u);
    EXPECT_EQ(writes[0], (std::pair<std::string, std::string>{"package_ver", "6.0"}));
    h->raiseNotice(false);
    h->raiseNotice(true);
    EXPECT_EQ(notices, (std::vector<bool>{false, true}));
    // The address has to appear in the log for tracing, but the signature value in its query must
    // not.
    h->openURL("http://127.0.0.1:8081/page?userid=1&signature=secret");
    EXPECT_TRUE(logged(engine::LogLevel::Info, "http://127.0.0.1:8081/page"));
    EXPECT_FALSE(logged(engine::LogLevel::Info, "secret"));
}

} // namespace
