/*
 * Exercises the bridge that carries calls to the host: parsing signatures, matching arguments
 * against them, and settling callbacks and results when a call fails. Calls take two shapes,
 * callStatic with a Java-style signature and callClass with a class, a method and at most one
 * argument. ScriptedHost sits behind the bridge, records the calls that reach it and answers by
 * method name. The installed host is state shared between calls, and two tests expect NoHost
 * before they install one, so a test must start with none installed.
 */
#include "HostFixture.h"
#include "host/ScriptedHost.h"

#include <unistd.h>

namespace {

using host::Arg;
using host::Callback;
using host::Error;
using hosttest::HostTest;

TEST(Signature, ParsesTheKindsTheBridgeCarries) {
    struct Case {
        const char* text;
        bool valid;
        std::vector<host::Kind> params;
        host::Kind result;
    };
    using K = host::Kind;
    // In the rows marked false the params and result are placeholders that are not compared. A
    // valid row lists its kinds in order: "(I)Z" gives one Integer parameter and a Boolean result.
    const Case cases[] = {
        {"()V", true, {}, K::Void},
        {"()Ljava/lang/String;", true, {}, K::Text},
        {"(I)Z", true, {K::Integer}, K::Boolean},
        {"(Ljava/lang/String;I)V", true, {K::Text, K::Integer}, K::Void},
        {"(ILjava/lang/String;Ljava/lang/String;)V", true, {K::Integer, K::Text, K::Text}, K::Void},
        {"", false, {}, K::Void},
        {"V", false, {}, K::Void},
        {"(I", false, {}, K::Void},
        {"(I)", false, {}, K::Void},
        {"()I", true, {}, K::Integer},
        {"(Z)V", false, {}, K::Void}, // booleans are results only
        {"(V)V", false, {}, K::Void},
        {"()Ljava/lang/String", false, {}, K::Void}, // missing ';'
        {"(Ljava/lang/Object;)V", false, {}, K::Void},
        {"()VV", false, {}, K::Void}, // trailing text
        {"(I) V", false, {}, K::Void},
    };
    for (const auto& c : cases) {
        auto sig = host::parseSignature(c.text);
        // A wrong verdict ends the whole test here, while a wrong kind below lets the remaining
        // rows run. The check on sig below is needed because a rejected signature leaves no value
        // to read.
        ASSERT_EQ(sig.has_value(), c.valid) << c.text;
        if (sig) {
            EXPECT_EQ(sig->params, c.params) << c.text;
            EXPECT_EQ(sig->result, c.result) << c.text;
        }
    }
}

TEST_F(HostTest, SignatureIsCheckedAgainstTheArgumentsBeforeTheHost) {
    auto scripted = std::make_shared<host::ScriptedHost>();
    host::installHost(scripted);
    struct Case {
        const char* signature;
        std::vector<Arg> args;
        bool ok;
    };
    const Case cases[] = {
        {"()V", {}, true},
        {"(Ljava/lang/String;I)V", {std::string("share"), Callback{77}}, true},
        {"(Ljava/lang/String;I)V", {std::string("share"), int32_t{3}}, true},
        {"(II)V", {int32_t{1}, Callback{78}}, true},
        {"(Ljava/lang/String;I)V", {int32_t{3}, std::string("share")}, false}, // swapped
        {"(Ljava/lang/String;I)V", {std::string("share")}, false},             // too few
        {"(I)V", {int32_t{1}, int32_t{2}}, false},                             // too many
        {"(Ljava/lang/String;)V", {Callback{79}}, false},                      // callback in a text slot
        {"(I)V", {std::string("1")}, false},                                   // text in an integer slot
        {"(I)X", {int32_t{1}}, false},                                         // bad signature
    };
    for (const auto& c : cases) {
        // Clearing before each row ties the recorded calls to that row alone; without it the
        // second accepted row would count two calls instead of one.
        scripted->clearCalls();
        const auto result = host::callStatic("org/x/Host", "m", c.args, c.signature);
        EXPECT_EQ(result.ok, c.ok) << c.signature;
        if (!c.ok) {
            EXPECT_EQ(result.code, static_cast<int>(Error::BadArguments)) << c.signature;
            EXPECT_TRUE(scripted->calls().empty())
                << "a rejected call must not reach the host: " << c.signature;
        } else {
            EXPECT_EQ(scripted->calls().size(), 1u) << c.signature;
        }
    }
}

// The order of the cases matters: the first three need no host installed, and the last two need
// the scripted one. Each takes a fresh callback, so its id speaks for that call only.
TEST_F(HostTest, FailedCallsReleaseTheirCallbacks) {
    // Bad signature, no host, and a host failure: nothing will ever answer the ids, so none stays pending.
    const auto a = recorder();
    // No host is installed, yet the answer is BadArguments and not NoHost, because the signature
    // is checked first.
    EXPECT_EQ(host::callStatic("C", "m", {a}, "(Ljava/lang/String;)V").code,
              static_cast<int>(Error::BadArguments));
    EXPECT_FALSE(host::Callbacks::instance().isPending(a.id));

    const auto b = recorder();
    EXPECT_EQ(host::callStatic("C", "m", {b}, "(I)V").code, static_cast<int>(Error::NoHost));
    EXPECT_FALSE(host::Callbacks::instance().isPending(b.id));

    const auto c = recorder();
    // Here the callback is a value inside the Dict, so releasing it means looking into the
    // dictionary and not only at the argument itself.
    EXPECT_EQ(host::callClass("AppController", "thirdLogin", host::Dict{{"scriptHandler", c}}).code,
              static_cast<int>(Error::NoHost));
    EXPECT_FALSE(host::Callbacks::instance().isPending(c.id));

    auto scripted = std::make_shared<host::ScriptedHost>();
    host::installHost(scripted);
    // This time the call reaches a host, which refuses it; the host's own error code must come
    // back unchanged.
    scripted->script("thirdLogin", host::ScriptedHost::Script::fails(static_cast<int>(Error::NoSuchMethod)));
    const auto d = recorder();
    const auto result = host::callClass("AppController", "thirdLogin", host::Dict{{"scriptHandler", d}});
    EXPECT_EQ(result.code, static_cast<int>(Error::NoSuchMethod));
    EXPECT_FALSE(host::Callbacks::instance().isPending(d.id));
    // A call that went through keeps its callback for the host's answer.
    const auto e = recorder();
    EXPECT_TRUE(host::callClass("AppController", "adidInfo", e).ok);
    EXPECT_TRUE(host::Callbacks::instance().isPending(e.id));
}

// The host accepts these calls; what fails is the match between the value it returns and the
// result kind the signature declares.
TEST_F(HostTest, AResultOfTheWrongKindIsAHostFailure) {
    auto scripted = std::make_shared<host::ScriptedHost>();
    host::installHost(scripted);
    scripted->script("getUUID", host::ScriptedHost::Script::returns(true));
    EXPECT_EQ(host::callStatic("C", "getUUID", {}, "()Ljava/lang/String;").code,
              static_cast<int>(Error::HostFailure));
    scripted->script("getUUID", host::ScriptedHost::Script::returns(std::string("abc")));
    EXPECT_EQ(host::callStatic("C", "getUUID", {}, "()Ljava/lang/String;"),
              host::CallResult::success(std::string("abc")));
    // The script from above still answers "abc", and a text is as wrong for a V result as a
    // boolean is for a text one.
    EXPECT_EQ(host::callStatic("C", "getUUID", {}, "()V").code, static_cast<int>(Error::HostFailure));
}

TEST_F(HostTest, NoHostInstalledAnswersMinusFive) {
    EXPECT_EQ(host::callStatic("C", "getUUID", {}, "()Ljava/lang/String;"),
              host::CallResult::failure(Error::NoHost));
    EXPECT_EQ(host::callClass("AppController", "getUUID"), host::CallResult::failure(Error::NoHost));
    // The same call goes from NoHost to ok and back to NoHost as the host is installed and
    // removed, so uninstalling must leave nothing behind that still answers.
    auto scripted = std::make_shared<host::ScriptedHost>();
    host::installHost(scripted);
    EXPECT_TRUE(host::callClass("AppController", "getUUID").ok);
    host::uninstallHost();
    EXPECT_EQ(host::callClass("AppController", "getUUID").code, static_cast<int>(Error::NoHost));
}

} // namespace
