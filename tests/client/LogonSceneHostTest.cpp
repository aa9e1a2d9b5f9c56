// The logon scene's host-layer paths: the Google Play check and the Facebook logon on Android through
// the scripted host, and the fixed social result of a desktop build.

#include "engine/UserDefault.h"
#include "tests/client/ClientFrameSupport.h"
#include "tests/client/LogonSceneSupport.h"
#include "tests/client/PlatformTestSupport.h"

namespace {

using client::ClientFrame;
using client::GlobalUserItem;
using client::LogonScene;
using client::yl;
using logontest::json;

constexpr int kFacebook = client::YL::ThirdParty::FACEBOOK;

// Passing Android makes the base fixture install a scripted host, so scripted is set here. The
// base is complete before this constructor's body runs, which lets the folder answer be scripted
// before any scene is entered.
class AndroidLogonScene : public logontest::LogonSceneTest {
protected:
    AndroidLogonScene()
        : LogonSceneTest(engine::TargetPlatform::Android) {
        scripted->script("getSDCardDocPath", host::ScriptedHost::Script::returns(env.writable() + "sdcard/"));
    }

    // The host's answer to the advertising request, taken in by the next completion phase.
    void answerAdid(const std::string& text) {
        // Fails if no such request is waiting, so the scene must have been entered first. The step
        // then delivers the answer without moving the clock.
        ASSERT_TRUE(scripted->answerNext("adidInfo", text));
        director.step(0);
    }
    void answerLogin(const std::string& text) {
        // Needs a thirdPartyLogin() call beforehand, since that is what leaves a thirdLogin
        // request to answer.
        ASSERT_TRUE(scripted->answerNext("thirdLogin", text));
        director.step(0);
    }

    // Serves as the gate in tests that start no platform of their own.
    cftest::RefusingPort refusing;
};

TEST_F(AndroidLogonScene, TheStartWorkConfiguresFacebookAndOpensTheLogInTheSdCardFolder) {
    // The gate is set before the scene is entered, because entering begins the start work.
    setGate(refusing.port());
    enter();
    const auto config = scripted->callsOf("thirdPartyConfig");
    ASSERT_EQ(config.size(), 1u);
    EXPECT_EQ(platformtest::shape(config[0].args),
              (std::vector<std::string>{"I:" + std::to_string(kFacebook),
                                        R"(T:{"AppID":")" + yl().FACEBOOK_AppID + "\"}"}));
    EXPECT_EQ(scripted->callsOf("adidInfo").size(), 1u);
    // equivalent() compares the folders themselves and not their spelling, so the trailing slash
    // in the scripted path makes no difference.
    EXPECT_TRUE(std::filesystem::equivalent(native::LogAsset::getInstance().currentFile().parent_path(),
                                            env.writable() + "sdcard"));
}

TEST_F(AndroidLogonScene, ADeviceWithoutGooglePlayServicesMayNotPlay) {
    struct Case {
        const char* name;
        std::string answer;
        bool blocked;
        std::string adid, tracker; // kept in the user item
    };
    // Only a JSON object counts as an answer. Within one, a missing or empty googleAdid blocks the
    // device and a missing defaultTracker is stored as empty text. Anything else, such as "[1,
    // 2]", changes nothing and lets the player go on.
    const std::vector<Case> cases = {
        {"an advertising id", R"({"googleAdid":"ad-1","defaultTracker":"tr-1"})", false, "ad-1", "tr-1"},
        {"no tracker", R"({"googleAdid":"ad-2"})", false, "ad-2", ""},
        {"no JSON", "not json", false, "keep", "keep"},
        {"no object", "[1, 2]", false, "keep", "keep"},
        {"nothing", "", false, "keep", "keep"},
        {"an empty id", R"({"googleAdid":"","defaultTracker":"tr-3"})", true, "", "tr-3"},
        {"no id at all", R"({"defaultTracker":"tr-4"})", true, "", "tr-4"},
    };
    setGate(refusing.port());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A blocked case leaves the shared director paused, which would hold up the next one.
        director.resume();
        ClientFrame::reset();
        // A marker value tells "left alone" from "overwritten with empty text".
        GlobalUserItem().googleAdid = "keep";
        GlobalUserItem().defaultTracker = "keep";
        auto logon = enter();
        answerAdid(c.answer);
        EXPECT_EQ(GlobalUserItem().googleAdid, c.adid);
        EXPECT_EQ(GlobalUserItem().defaultTracker, c.tracker);
        const auto asked = dialogs(LogonScene::kNoGooglePlay);
        EXPECT_EQ(asked.size(), c.blocked ? 1u : 0u);
        EXPECT_EQ(director.isPaused(), c.blocked);
        if (c.blocked) {
            // Timed work stops at once: the wait never times out.
            director.advance(LogonScene::kWaitSeconds + 1);
            EXPECT_TRUE(logon->_popWait);
            // Whatever the answer, the app ends.
            asked.front()->onButtonClickedEvent(base::QueryDialog::BT_CANCEL, nullptr);
            EXPECT_TRUE(director.isEndRequested());
            EXPECT_EQ(director.getExitCode(), 0);
        }
    }
}

TEST_F(AndroidLogonScene, AnAnswerAfterTheSceneHasGoneStillStopsADeviceWithoutGooglePlay) {
    setGate(refusing.port());
    enter();
    // Another screen runs before the host answers.
    auto other = engine::Scene::create();
    director.replaceScene(other);
    // Lets the replacement take effect, so the other scene is the running one when the answer
    // arrives.
    director.step(0);
    answerAdid(R"({"googleAdid":""})");
    EXPECT_TRUE(director.isPaused());
    bool found = false;
    // The dialogs() helper looks only in a running logon scene and would find nothing here, so the
    // children of the new scene are searched directly.
    for (const auto& child : other->getChildren()) {
        found = found || std::dynamic_pointer_cast<base::QueryDialog>(child) != nullptr;
    }
    EXPECT_TRUE(found);
}

TEST_F(AndroidLogonScene, AFacebookLogonSavesItsRecordAndThePictureAddressAndASecondStartReplaysIt) {
    startPlatform();
    auto logon = enter();
    // A non-empty id keeps the device from being blocked, which would pause the director and stall
    // the logon.
    answerAdid(R"({"googleAdid":"ad-1","defaultTracker":"tr-1"})");
    ASSERT_TRUE(waitUntil([&] { return viewShown(); }));

    logon->thirdPartyLogin(kFacebook);
    EXPECT_TRUE(logon->_popWait);
    const auto login = scripted->callsOf("thirdLogin");
    ASSERT_EQ(login.size(), 1u);
    EXPECT_EQ(platformtest::shape(login[0].args),
              (std::vector<std::string>{"I:" + std::to_string(kFacebook), "CB"}));
    // The pictureUrl is a marker that must not turn up later: on Android the address is built from
    // the id.
    answerLogin(
        R"({"code":0,"msg":"","id":"10203040","name":"Fb Player","gender":"male","pictureUrl":"ignored"})");
    EXPECT_EQ(logon->_Operate, LogonScene::OP_SOCIAL);
    ASSERT_TRUE(waitForHall());

    const auto account = server.accounts().findBySocial(kFacebook, "10203040");
    ASSERT_TRUE(account);
    // "male" is stored as 1.
    EXPECT_EQ(account->gender, 1);
    const auto& user = GlobalUserItem();
    EXPECT_EQ(user.dwUserID, static_cast<uint32_t>(account->userId));
    EXPECT_EQ(user.szThirdPartyUrl, "https://graph.facebook.com/10203040/picture?type=large");
    EXPECT_TRUE(user.bThirdPartyLogin);
    EXPECT_FALSE(user.bVistor);
    // A social logon has no password of its own; the guest marker takes its place, in memory and
    // in the saved list.
    EXPECT_EQ(user.szPassword, base::clientSettings().guestMarker);
    const client::ThirdPartyData expected{"10203040", "Fb Player", 1, kFacebook};
    EXPECT_EQ(user.thirdPartyData, expected);
    // Both the record in memory and the one returned by the getter must match.
    EXPECT_EQ(user.getThirdPartyData(), expected);
    EXPECT_EQ(stored(),
              (std::vector<client::SavedAccount>{{account->account, base::clientSettings().guestMarker}}));
    EXPECT_TRUE(engine::UserDefault::getInstance().getBool("bThirdPartyLogin", false));

    // The next start logs on with the saved record, without asking the host.
    restart();
    // Forgets the first run's calls, so that an empty thirdLogin list speaks for the second start
    // alone.
    scripted->clearCalls();
    auto again = enter();
    // restart() clears the user item, so the id can only come from a new logon. Waiting for the
    // hall alone would not show that, as the collected log lines still include those of the first
    // run.
    ASSERT_TRUE(
        waitUntil([&] { return GlobalUserItem().dwUserID == static_cast<uint32_t>(account->userId); }));
    ASSERT_TRUE(waitForHall());
    EXPECT_TRUE(scripted->callsOf("thirdLogin").empty());
    // The replay reaches logon mode 3 without setting _Operate, unlike a logon through
    // thirdPartyLogin().
    EXPECT_FALSE(again->_Operate);
    EXPECT_EQ(ClientFrame::getInstance().logonMode(), 3);
}

TEST_F(AndroidLogonScene, TheSocialResultDecidesTheGenderOrIsShownAsAFailure) {
    setGate(refusing.port());
    auto logon = enter();
    // Entering the scene leaves a wait open; it is closed so that _popWait reflects the social
    // logon only.
    logon->dismissPopWait();
    struct Case {
        const char* name;
        std::string result;
        std::optional<int> gender; // the logon made with it, or nothing
        std::string toast;
    };
    // The comparison is exact: "male" gives 1, while "female", no gender and "Male" all give 0. A
    // non-zero code or text that is not JSON makes no logon.
    const std::vector<Case> cases = {
        {"male", R"({"code":0,"id":"1","name":"a","gender":"male"})", 1, ""},
        {"female", R"({"code":0,"id":"2","name":"b","gender":"female"})", 0, ""},
        {"no gender", R"({"code":0,"id":"3","name":"c"})", 0, ""},
        {"other spelling", R"({"code":0,"id":"4","gender":"Male"})", 0, ""},
        {"a failure with its message", R"({"code":2,"msg":"Facebook refused"})", std::nullopt,
         "Facebook refused"},
        {"no JSON", "cancelled", std::nullopt, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The scene is reused for all cases, so connection, operation and view are put back by
        // hand. The view is hidden so that finding it shown after a failure means something.
        ClientFrame::reset();
        logon->_Operate.reset();
        logon->_logonView->showLoninView(false);
        logon->thirdPartyLogin(kFacebook);
        answerLogin(c.result);
        if (c.gender) {
            ASSERT_TRUE(logon->_tThirdData);
            EXPECT_EQ(logon->_tThirdData->cbGender, *c.gender);
            EXPECT_EQ(logon->_Operate, LogonScene::OP_SOCIAL);
            EXPECT_EQ(ClientFrame::getInstance().logonMode(), 3);
            EXPECT_TRUE(logon->_popWait);
        } else {
            // The test never clears this itself. The cases before filled it, so the logon has to
            // drop the old record.
            EXPECT_FALSE(logon->_tThirdData);
            EXPECT_FALSE(logon->_Operate);
            EXPECT_FALSE(logon->_popWait);
        }
        if (!c.toast.empty()) {
            // Toasts are listed newest first, so the front one belongs to this case.
            EXPECT_EQ(toasts().front(), c.toast);
            EXPECT_TRUE(viewShown());
        }
        // A successful result leaves its wait open, which must not carry over into the next case.
        logon->dismissPopWait();
    }
}

// The base fixture installs a scripted host only for Android and iPhone, so scripted stays null
// here and the social result has to come without it.
class WindowsLogonScene : public logontest::LogonSceneTest {
protected:
    WindowsLogonScene()
        : LogonSceneTest(engine::TargetPlatform::Windows) {}
};

TEST_F(WindowsLogonScene, ADesktopBuildLogsOnWithTheFixedSocialResult) {
    startPlatform();
    // Must follow startPlatform(), which replaces the whole server configuration.
    app->serverConfig()["userType"] = 0;
    auto logon = enter();
    ASSERT_TRUE(waitUntil([&] { return viewShown(); }));
    tapButton("btn_facebook");
    ASSERT_TRUE(waitForHall());
    ASSERT_TRUE(GlobalUserItem().thirdPartyData);
    const auto& data = *GlobalUserItem().thirdPartyData;
    EXPECT_FALSE(data.szAccount.empty());
    // The account name is not spelled out here; it is enough that the server knows the same one
    // the client kept.
    EXPECT_TRUE(server.accounts().findBySocial(kFacebook, data.szAccount));
    // The result's own picture address is used on the desktop.
    EXPECT_EQ(GlobalUserItem().szThirdPartyUrl, "");
    EXPECT_EQ(logon->_Operate, LogonScene::OP_SOCIAL);
}

} // namespace
