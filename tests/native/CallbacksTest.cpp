/*
 * Checks how calls made by name, possibly from another thread, reach their registered handlers. A
 * call is queued with loosely typed arguments, and the handler is looked up and its arguments
 * matched when the completions run. The background notice uses a single replaceable slot in place
 * of a name, but is delivered in the same phase. Registrations are shared by the process, so the
 * fixture clears them before and after each test.
 */
#include "native/Callbacks.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

class CallbacksTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Calls still queued from an earlier test are run first, so they cannot reach the handlers
        // registered next.
        engine::Completions::instance().run();
        native::clearCallbacks();
    }
    void TearDown() override { native::clearCallbacks(); }
};

TEST_F(CallbacksTest, NamedCallsRunInTheCompletionPhaseWithTypedArguments) {
    std::vector<std::string> seen;
    native::registerCallback(native::kFaceDownloadListener,
                             std::function<void(int, std::string, std::string)>(
                                 [&](int code, std::string message, std::string file) {
                                     seen.push_back(std::to_string(code) + "|" + message + "|" + file);
                                 }));
    std::thread worker([] {
        // The code is passed as a 64-bit integer while the handler takes an int, so matching
        // allows this conversion.
        native::callNamed(native::kFaceDownloadListener,
                          {int64_t{0}, std::string("ok"), std::string("5_custom_9.qv")});
    });
    // Joining first makes sure the call has been made, so the empty list below shows deferral and
    // not just a slow thread.
    worker.join();
    EXPECT_TRUE(seen.empty()); // nothing runs off the main thread or outside the completion phase
    engine::Completions::instance().run();
    EXPECT_EQ(seen, (std::vector<std::string>{"0|ok|5_custom_9.qv"}));
}

TEST_F(CallbacksTest, UnregisteredNamesAndMismatchedArgumentsAreLoggedAndDropped) {
    native::test::LogCapture log;
    int calls = 0;
    native::registerCallback(native::kNativeToast,
                             std::function<void(std::string)>([&](std::string) { ++calls; }));
    // Of these four calls, one has no handler, one passes a number for a string and one passes an
    // argument too many. Only the last fits, so the counter ends at 1.
    native::callNamed(native::kNativeRecord, {std::string("record error")});
    native::callNamed(native::kNativeToast, {int64_t{3}});
    native::callNamed(native::kNativeToast, {std::string("a"), std::string("b")});
    native::callNamed(native::kNativeToast, {std::string("fine")});
    engine::Completions::instance().run();
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(log.contains("not registered: g_NativeRecord"));
    EXPECT_TRUE(log.contains("do not match: g_NativeToast"));

    // The name is looked up when the call runs: unregistering in between drops it.
    native::callNamed(native::kNativeToast, {std::string("late")});
    native::unregisterCallback(native::kNativeToast);
    engine::Completions::instance().run();
    EXPECT_EQ(calls, 1);
}

TEST_F(CallbacksTest, BackgroundNoticesGoToTheCurrentSlot) {
    std::vector<std::string> seen;
    native::setbackgroundcallback([&](bool fg) { seen.push_back(fg ? "first:fg" : "first:bg"); });
    native::raiseBackgroundNotice(false);
    engine::Completions::instance().run();
    // Setting a callback replaces the one before it, so the next notice is seen once, by the
    // second lambda.
    native::setbackgroundcallback([&](bool fg) { seen.push_back(fg ? "second:fg" : "second:bg"); });
    native::raiseBackgroundNotice(true);
    engine::Completions::instance().run();
    native::raiseBackgroundNotice(false);
    // The slot is emptied while the notice is still queued, so the notice is dropped and the list
    // stays at two entries.
    native::removebackgroundcallback();
    engine::Completions::instance().run();
    EXPECT_EQ(seen, (std::vector<std::string>{"first:bg", "second:fg"}));
}

} // namespace
