/*
 * Scripts a fake host and checks when its answers reach the client, what it records of each call
 * and what it can push in unasked. A test sets a script by method name, calls through
 * host::callStatic or host::callClass as client code would, and then moves virtual time with
 * step(). Answers pass through the shared completion queue, so the fixture's answers list stays
 * empty until a step runs that queue. Clock, queue, callback registry and host slot are
 * process-wide, which is why set-up and tear-down reset them around each test.
 */
#include "host/ScriptedHost.h"

#include "HostFixture.h"

#include <unistd.h>

#include <thread>

namespace {

using host::Callback;
using host::ScriptedHost;
using hosttest::HostTest;
using Timing = host::ScriptedHost::Timing;
using Script = host::ScriptedHost::Script;

constexpr int64_t kMs = 1000;

class ScriptedHostTest : public HostTest {
protected:
    // The base set-up must run first: it empties the host slot, so a host installed before it
    // would be gone when the test starts.
    void SetUp() override {
        HostTest::SetUp();
        scripted = std::make_shared<ScriptedHost>();
        host::installHost(scripted);
    }
    // The slot is emptied while the test still holds its own reference, then that reference goes,
    // and the base clears the callbacks and queued answers last.
    void TearDown() override {
        host::uninstallHost();
        scripted.reset();
        HostTest::TearDown();
    }

    // The signature declares two ints and no result, so the callback fills the place of the second
    // int.
    host::CallResult login(Callback cb) {
        return host::callStatic("org/x/Host", "thirdLogin", {int32_t{1}, cb}, "(II)V");
    }

    std::shared_ptr<ScriptedHost> scripted;
};

TEST_F(ScriptedHostTest, AnswersACallbackWhenTheScriptSays) {
    struct Case {
        const char* name;
        Timing timing;
        int64_t delayUs;
        // (advance, answers expected after that step)
        std::vector<std::pair<int64_t, size_t>> steps;
    };
    // Steps are relative. For the delayed case 0 + 499 + 1 ms reaches the 500 ms delay exactly,
    // and the further 1000 ms shows that the answer is not delivered twice.
    const Case cases[] = {
        // An answer given during the call still waits for the next completion phase.
        {"at once", Timing::AtOnce, 0, {{0, 1}, {10 * kMs, 1}}},
        {"delayed", Timing::Delayed, 500 * kMs, {{0, 0}, {499 * kMs, 0}, {1 * kMs, 1}, {1000 * kMs, 1}}},
        {"on demand", Timing::OnDemand, 0, {{0, 0}, {60'000 * kMs, 0}}},
        {"never", Timing::Never, 0, {{0, 0}, {60'000 * kMs, 0}}},
    };
    // The cases share one host and one running clock, so a delay counts from the call: the first
    // case ends at 10 ms, and the delayed answer is therefore due at 510 ms.
    for (const auto& c : cases) {
        answers.clear();
        scripted->script("thirdLogin", Script::answers("{\"code\":0}", c.timing, c.delayUs));
        const auto cb = recorder();
        ASSERT_TRUE(login(cb).ok) << c.name;
        EXPECT_TRUE(answers.empty()) << c.name << ": answers reach the client only in a completion phase";
        for (const auto& [advance, expected] : c.steps) {
            step(advance);
            EXPECT_EQ(answers.size(), expected)
                << c.name << " at " << engine::Clock::instance().engineTimeUs();
        }
        // An on-demand call stays listed as unanswered until answerNext, whose text replaces the
        // scripted one. Even then the answer needs a completion phase, hence step(0).
        if (c.timing == Timing::OnDemand) {
            EXPECT_EQ(scripted->unanswered("thirdLogin"), std::vector<host::HandlerId>{cb.id});
            EXPECT_TRUE(scripted->answerNext("thirdLogin", "later"));
            step(0);
            ASSERT_EQ(answers.size(), 1u);
            EXPECT_EQ(answers[0], "later");
        } else if (!answers.empty()) {
            EXPECT_EQ(answers[0], "{\"code\":0}") << c.name;
        }
        // Delivering an answer removes the callback from the registry, so only the case that never
        // answers leaves one pending.
        EXPECT_EQ(host::Callbacks::instance().isPending(cb.id), c.timing == Timing::Never) << c.name;
    }
}

// The script is taken at the time of the call: scripting "fast" does not change the "slow" answer
// already under way. Both calls happen at 0 ms, so the steps to 150 and 300 ms pass the due times
// of 100 and 300 ms one by one.
TEST_F(ScriptedHostTest, DelayedAnswersKeepTheirOrderInVirtualTime) {
    scripted->script("thirdLogin", Script::answers("slow", Timing::Delayed, 300 * kMs));
    ASSERT_TRUE(login(recorder()).ok);
    scripted->script("thirdLogin", Script::answers("fast", Timing::Delayed, 100 * kMs));
    ASSERT_TRUE(login(recorder()).ok);
    step(150 * kMs);
    EXPECT_EQ(answers, std::vector<std::string>{"fast"});
    step(150 * kMs);
    EXPECT_EQ(answers, (std::vector<std::string>{"fast", "slow"}));
}

// The method has no script here, so the callback stays open for the test to answer. The first
// answer claims it at once, before any delivery, and later ones are refused both through the host
// and directly at the registry.
TEST_F(ScriptedHostTest, ARepeatedOrUnknownAnswerIsLoggedAndDropped) {
    const auto cb = recorder();
    ASSERT_TRUE(login(cb).ok);
    EXPECT_TRUE(scripted->answer(cb.id, "first"));
    EXPECT_FALSE(scripted->answer(cb.id, "second"));
    EXPECT_FALSE(host::Callbacks::instance().answer(cb.id, "third"));
    EXPECT_FALSE(host::Callbacks::instance().answer(424242, "stray"));
    step(0);
    // A second phase shows that the queue does not keep an answer it has delivered.
    step(0);
    EXPECT_EQ(answers, std::vector<std::string>{"first"});
    EXPECT_TRUE(logged(engine::LogLevel::Warn, std::to_string(cb.id)));
    EXPECT_TRUE(logged(engine::LogLevel::Warn, "424242"));
    for (const auto& l : logs) {
        EXPECT_EQ(l.text.find("second"), std::string::npos) << "answer texts are never logged";
    }
}

TEST_F(ScriptedHostTest, AnswerFromAnotherThreadRunsOnTheMainThread) {
    const auto mainThread = std::this_thread::get_id();
    std::thread::id ranOn;
    const auto cb =
        host::Callbacks::instance().add([&](const std::string&) { ranOn = std::this_thread::get_id(); });
    ASSERT_TRUE(login(cb).ok);
    std::thread([&] { host::Callbacks::instance().answer(cb.id, "x"); }).join();
    // A default-constructed id belongs to no thread, so equality means the callback has not run.
    // The join above makes this read free of a race.
    EXPECT_EQ(ranOn, std::thread::id());
    step(0);
    EXPECT_EQ(ranOn, mainThread);
}

TEST_F(ScriptedHostTest, RecordsEveryCallWithShapeArgumentsAndEngineTime) {
    scripted->script("getUUID", Script::returns(std::string("device-1")));
    scripted->script("isPlatformInstalled", Script::returns(true));
    step(250 * kMs);
    EXPECT_EQ(host::callStatic("org/x/Host", "getUUID", {}, "()Ljava/lang/String;").value,
              host::Value(std::string("device-1")));
    step(250 * kMs);
    const auto cb = recorder();
    const host::Dict dict{{"str", std::string("share me")}, {"scriptHandler", cb}};
    EXPECT_TRUE(host::callClass("AppController", "thirdShare", dict).ok);
    EXPECT_EQ(
        host::callClass("AppController", "isPlatformInstalled", host::Dict{{"_nidx", int64_t{5}}}).value,
        host::Value(true));
    // Unscripted methods give the empty value of their result kind.
    EXPECT_EQ(host::callStatic("org/x/Host", "getHostAdress", {}, "()Ljava/lang/String;").value,
              host::Value(std::string()));
    // The result kind comes from the end of the signature: Z gives false here, as the String
    // return above gives an empty string.
    EXPECT_EQ(
        host::callStatic("org/x/Host", "copyToClipboard", {std::string("t")}, "(Ljava/lang/String;)Z").value,
        host::Value(false));

    // Calls are kept in the order made, Android and iOS shapes in one list: getUUID is 0,
    // thirdShare 1 and copyToClipboard 4.
    const auto& calls = scripted->calls();
    ASSERT_EQ(calls.size(), 5u);
    EXPECT_EQ(calls[0].shape, ScriptedHost::Shape::Android);
    EXPECT_EQ(calls[0].className, "org/x/Host");
    EXPECT_EQ(calls[0].method, "getUUID");
    EXPECT_EQ(calls[0].signature, "()Ljava/lang/String;");
    EXPECT_EQ(calls[0].timeUs, 250 * kMs);
    EXPECT_EQ(calls[1].shape, ScriptedHost::Shape::Ios);
    EXPECT_EQ(calls[1].className, "AppController");
    EXPECT_EQ(calls[1].method, "thirdShare");
    EXPECT_EQ(std::get<host::Dict>(calls[1].iosArg), dict);
    // The host finds the callback inside the dictionary, here under scriptHandler.
    EXPECT_EQ(calls[1].callback, cb);
    EXPECT_EQ(calls[1].timeUs, 500 * kMs);
    EXPECT_EQ(scripted->callsOf("isPlatformInstalled").size(), 1u);
    EXPECT_EQ(calls[4].args, std::vector<host::Arg>{std::string("t")});
}

// A callback may also sit under functionId or be the whole argument; the host has to find it in
// both places to answer. Both answers arrive in one phase, in the order of the calls.
TEST_F(ScriptedHostTest, LaunchParameterCallbackUnderFunctionIdAndLoneCallbacksAreAnswered) {
    scripted->script("channelName", Script::answers("{\"package\":\"x\"}"));
    scripted->script("adidInfo", Script::answers("{\"googleAdid\":\"a\"}"));
    EXPECT_TRUE(
        host::callClass(host::kIosLaunchClass, "channelName", host::Dict{{"functionId", recorder()}}).ok);
    EXPECT_TRUE(host::callClass("AppController", "adidInfo", recorder()).ok);
    step(0);
    EXPECT_EQ(answers, (std::vector<std::string>{"{\"package\":\"x\"}", "{\"googleAdid\":\"a\"}"}));
}

TEST_F(ScriptedHostTest, RaisesNoticesAndWritesStoreKeysThroughInjectedFunctions) {
    EXPECT_FALSE(scripted->raiseNotice(false)) << "nothing injected";
    std::vector<bool> notices;
    std::vector<std::pair<std::string, std::string>> writes;
    scripted->setNoticeRaiser([&](bool fg) { notices.push_back(fg); });
    scripted->setStoreWriter([&](const std::string& k, const std::string& v) { writes.emplace_back(k, v); });
    // Injected functions run within the call itself, so no step() is needed before looking at the
    // results.
    EXPECT_TRUE(scripted->raiseNotice(false));
    EXPECT_TRUE(scripted->raiseNotice(true));
    EXPECT_TRUE(scripted->writeStore("package_ver", "4.9"));
    EXPECT_EQ(notices, (std::vector<bool>{false, true}));
    ASSERT_EQ(writes.size(), 1u);
    EXPECT_EQ(writes[0], (std::pair<std::string, std::string>{"package_ver", "4.9"}));
}

} // namespace
