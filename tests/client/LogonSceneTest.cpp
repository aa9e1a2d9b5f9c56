// The logon scene against localplatform: entered by name, the guest logon to the hand-over, the
// automatic logon of a second start, refusals, connection failures, the wait's time-out and the back
// key.

#include "client/header/CMD_LogonServer.h"
#include "client/header/Protocol.h"
#include "engine/UserDefault.h"
#include "localplatform/logon/Records.h"
#include "native/LogAsset.h"
#include "native/Platform.h"
#include "tests/client/ClientFrameSupport.h"
#include "tests/client/LogonSceneSupport.h"

namespace {

using client::ClientFrame;
using client::GlobalUserItem;
using client::LogonScene;
using client::SavedAccount;
using client::yl;
using logontest::json;

// The tests share the helpers of logontest::LogonSceneTest and add no state of their own. A test
// first chooses what the client will meet (startPlatform(), or setGate() with a port of its own)
// and the saved account or server settings, and then calls enter(), because entering already
// starts the connection and reads those settings.
class LogonScene_ : public logontest::LogonSceneTest {};

// The body of a logon-success record for the user.
std::vector<uint8_t> logonRecord(int64_t userId) {
    // Every field of the table first gets a default of the type it declares, so the encoder finds
    // a value for each and a new field in the table needs no change here.
    localplatform::Record r;
    for (const auto& f : client::CMD_MB_LogonSuccess) {
        if (f.t == "string") {
            r.set(f.k, std::string());
        } else if (f.t == "double") {
            r.set(f.k, 0.0);
        } else {
            r.set(f.k, int64_t{0});
        }
    }
    // These calls have to stay after the loop; before it, the defaults would replace the values
    // with zero and empty texts.
    r.set("dwUserID", userId).set("szAccount", "peer-guest").set("szDynamicPass", std::string(32, 'a'));
    return r.body(client::CMD_MB_LogonSuccess);
}

TEST_F(LogonScene_, EnteredByNameItIsBuiltHiddenAndWaitsForTheConnection) {
    // A server that never answers the connect, so the scene stays in its wait.
    cftest::SilentPort silent;
    setGate(silent.port());
    // Set before entering, because the scene picks its switch table from this value while it
    // starts; the index 1 checked below comes from it.
    app->serverConfig()["userType"] = 1;
    GlobalUserItem().bThirdPartyLogin = true; // LoadData on entering reads the store instead
    auto logon = enter();
    ASSERT_TRUE(logon);
    const auto& running = director.getRunningScene();
    // The scene carries the full dotted name it was entered by, prefix included.
    EXPECT_EQ(running->getName(), base::appdf().CLIENT_SRC + "plaza.views.LogonScene");
    EXPECT_EQ(logon->getName(), running->getName());

    // The view hidden at (0, 0) in the back layer, the wait on the top layer above it.
    ASSERT_TRUE(logon->_logonView);
    EXPECT_EQ(logon->_logonView->getParent(), logon->_backLayer.get());
    EXPECT_EQ(logon->_logonView->getPosition(), (engine::Vec2{0, 0}));
    // The order of the two layers is what puts the wait over the view; both are compared rather
    // than fixed, so other z values pass as long as the order holds.
    EXPECT_LT(logon->_backLayer->getLocalZOrder(), logon->_topLayer->getLocalZOrder());
    EXPECT_FALSE(viewShown());
    ASSERT_TRUE(logon->_popWait);
    EXPECT_EQ(logon->_popWait->getParent(), logon->_topLayer.get());
    // This already holds although the server has not answered: it tells that a connection was
    // begun, not that one is up.
    EXPECT_TRUE(ClientFrame::getInstance().isConnected());
    // _Operate is an optional, and empty means that no kind of logon has been started.
    EXPECT_FALSE(logon->_Operate);

    // The start work: the switch table of the user type, the file cache reset, the settings loaded, the
    // native log opened in the host's document folder.
    EXPECT_EQ(client::GlobalSwitch().index, 1);
    // Presence is asserted before the content is read: a cache that was reset is present and
    // empty, which differs from one that was not set.
    ASSERT_TRUE(yl().isFileExit);
    EXPECT_TRUE(yl().isFileExit->empty());
    EXPECT_FALSE(GlobalUserItem().bThirdPartyLogin);
    // equivalent() asks whether both paths lead to the same folder, so a different spelling of the
    // path does not fail the test.
    EXPECT_TRUE(std::filesystem::equivalent(native::LogAsset::getInstance().currentFile().parent_path(),
                                            client::MultiPlatform::getInstance().getExtralDocPath()));
}

TEST_F(LogonScene_, AConnectWithNothingSavedShowsTheViewAndStopsTheWaitAndTheReveal) {
    startPlatform();
    auto logon = enter();
    ASSERT_TRUE(waitUntil([&] { return viewShown(); }));
    EXPECT_FALSE(logon->_popWait);
    // With no action left, neither the time-out nor the delayed reveal can fire later and toast or
    // change a view that is already shown.
    EXPECT_EQ(logon->getNumberOfRunningActions(), 0u);
    EXPECT_FALSE(logon->_Operate);
}

TEST_F(LogonScene_, AGuestLogonSavesTheAccountWithTheMarkerAndHandsOverToTheHall) {
    startPlatform();
    base::GameListItem teenPatti;
    teenPatti.KindID = "201";
    // The game goes in before the logon, so the success has an entry whose rooms it must fill;
    // with an empty list the room check below would have nothing to look at.
    app->_gameList = {teenPatti};
    auto logon = enter();
    ASSERT_TRUE(waitUntil([&] { return viewShown(); }));

    tapButton("btn_visitor");
    // The mark and the popup are set within the tap itself, so they are checked before the wait
    // for the server's answer, which takes the popup away again.
    EXPECT_EQ(logon->_Operate, LogonScene::OP_GUEST);
    EXPECT_TRUE(logon->_popWait);
    ASSERT_TRUE(waitForHall());

    // The expected id and name come from the platform's own account, found by the machine id the
    // client logs on with, since the server makes both up during the test.
    const auto account = server.accounts().findGuest(ClientFrame::getInstance().machineId());
    ASSERT_TRUE(account);
    const auto& user = GlobalUserItem();
    const std::string& marker = base::clientSettings().guestMarker;
    EXPECT_EQ(user.dwUserID, static_cast<uint32_t>(account->userId));
    // A guest types no password. The configured marker is saved in its place, and a later start
    // recognises a guest entry by it.
    EXPECT_EQ(user.szPassword, marker);
    EXPECT_TRUE(user.bVistor);
    EXPECT_FALSE(user.bThirdPartyLogin);
    // Saved through the encrypted store, as the next start reads it.
    EXPECT_EQ(stored(), (std::vector<SavedAccount>{{account->account, marker}}));
    auto& store = engine::UserDefault::getInstance();
    // The index counts from 1, so 1 is the first entry. The default passed in each of these three
    // reads differs from the expected value, so a key that was not written fails the check instead
    // of passing by its default.
    EXPECT_EQ(store.getInt("loginAccountIdx", 0), 1);
    EXPECT_TRUE(store.getBool("bVistor", false));
    EXPECT_FALSE(store.getBool("bThirdPartyLogin", true));
    // Every game gets its kind's rooms (none: the hall fills them later).
    ASSERT_TRUE(app->_gameList[0].roomls);
    EXPECT_EQ(*app->_gameList[0].roomls, json::array());
    // The popup went with the success; the marker never reached the log.
    EXPECT_FALSE(logon->_popWait);
    for (const auto& line : logLines()) {
        EXPECT_EQ(line.find(marker), std::string::npos) << line;
    }
}

TEST_F(LogonScene_, ASecondStartLogsOnAutomaticallyFromTheSavedAccount) {
    startPlatform();
    enter();
    ASSERT_TRUE(waitUntil([&] { return viewShown(); }));
    tapButton("btn_visitor");
    ASSERT_TRUE(waitForHall());
    // Kept now because the guest case below has to end with this same user after its restart.
    const auto firstUser = GlobalUserItem().dwUserID;

    // An account logon saved by another run, the current entry: its password is used.
    localplatform::AccountSpec spec;
    spec.account = "9876543210";
    spec.password = "right-pass-1";
    // Creating the account gives the user id that the second case expects.
    const auto phone = server.accounts().create(spec);

    struct Case {
        const char* name;
        std::function<void()> save;
        uint32_t user;
        int mode;
    };
    // The order matters. The guest case saves nothing and relies on what the first start stored;
    // the phone case then makes its own entry the current one. The last number is the logon mode:
    // 2 for a guest, 0 for an account.
    const std::vector<Case> cases = {
        {"the saved guest", [] {}, *firstUser, 2},
        {"a saved phone account", [] { saveEntry("9876543210", "right-pass-1"); },
         static_cast<uint32_t>(phone.userId), 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Saving comes before the restart, so that the new start finds the entry in the store as
        // it would after a real one.
        c.save();
        restart();
        // Lines of the previous start are dropped, so what is found from here on belongs to this
        // one.
        env.clearLines();
        auto logon = enter();
        ASSERT_TRUE(logon);
        // No tap: the connect logs on by itself and the hand-over follows.
        ASSERT_TRUE(waitUntil([&] { return GlobalUserItem().dwUserID == c.user; }));
        // The scene's mark and the connection's mode use the same numbers for these two kinds of
        // logon, so one expected value serves both.
        EXPECT_EQ(logon->_Operate, c.mode);
        EXPECT_EQ(ClientFrame::getInstance().logonMode(), c.mode);
        ASSERT_TRUE(waitForHall());
        // The view has stayed hidden: an automatic logon that succeeds goes to the hall without
        // showing the buttons.
        EXPECT_FALSE(viewShown());
    }
}

TEST_F(LogonScene_, ARefusedLogonToastsTheServersTextAndTurnsTheAutomaticLogonOff) {
    startPlatform();
    localplatform::AccountSpec spec;
    spec.account = "9876543210";
    spec.password = "right-pass-1";
    server.accounts().create(spec);
    // The account exists and just the password differs, so the entry passes the client's own
    // checks and it is the server that refuses.
    saveEntry("9876543210", "wrong-pass-1");

    auto logon = enter();
    // The refusal clears this flag, which makes it the sign that the answer has been handled; the
    // toast and the view can be checked after it without another wait.
    ASSERT_TRUE(waitUntil([&] { return !yl().CAN_JUMP_LOGONSCENE; }));
    EXPECT_TRUE(toasted(localplatform::LogonServer::kTextCredentials));
    EXPECT_TRUE(viewShown());
    EXPECT_FALSE(logon->_popWait);
    EXPECT_FALSE(hallAttempted());

    // For the rest of the run a connect only shows the view, even with a good password saved.
    GlobalUserItem().accountList = {{"9876543210", "right-pass-1"}};
    // Hidden again by hand, so that the view being visible afterwards can only come from the next
    // report.
    logon->_logonView->showLoninView(false);
    // The report is handed in directly, with no connection behind it. Had the automatic logon run,
    // it would have put up the popup and started a connection, and both are checked as absent.
    logon->onLogonCallBack(client::CONNECT_OK, nullptr);
    EXPECT_TRUE(viewShown());
    EXPECT_FALSE(logon->_popWait);
    EXPECT_FALSE(ClientFrame::getInstance().isConnected());
}

TEST_F(LogonScene_, ARefusalWithoutATextToastsTheLanguageText) {
    startPlatform();
    auto logon = enter();
    ASSERT_TRUE(waitUntil([&] { return viewShown(); }));
    // An empty text and a null both count as no text, and each code then has its own fallback.
    // toasts() lists the newest first: the second call's "network_fail" stands before the first
    // call's "login_fail".
    logon->onLogonCallBack(client::INVALID_LOGIN, "");
    logon->onLogonCallBack(client::INVALID_SEND, nullptr);
    EXPECT_EQ(toasts(),
              (std::vector<std::string>{yl().getLanguage("network_fail"), yl().getLanguage("login_fail")}));
    // Keeps the comparison above from passing on two empty texts.
    EXPECT_FALSE(yl().getLanguage("login_fail").empty());
}

TEST_F(LogonScene_, WithoutALogonServerOneRetryDialogAsksAndConfirmingLogsOnAgain) {
    startPlatform();
    saveEntry("guest-account", base::clientSettings().guestMarker);
    // Cleared before entering, so the connection fails inside enter() and the dialog is there on
    // the next line without a wait.
    base::appdf().LOGONSERVER.reset();

    auto logon = enter();
    EXPECT_EQ(dialogs(LogonScene::kConnectFailed).size(), 1u);
    EXPECT_TRUE(viewShown());
    EXPECT_FALSE(logon->_popWait);

    // The connection reports the failure again on each tick of its retry timer.
    director.advance(ClientFrame::kRetrySeconds * 2 + 0.1);
    ASSERT_EQ(dialogs(LogonScene::kConnectFailed).size(), 1u);

    // Confirming runs the automatic logon: the saved guest.
    dialogs(LogonScene::kConnectFailed).front()->onButtonClickedEvent(base::QueryDialog::BT_CONFIRM, nullptr);
    // The dialog was confirmed with the server address still absent, so these values show that the
    // guest logon was started, not that it reached a server.
    EXPECT_EQ(logon->_Operate, LogonScene::OP_GUEST);
    EXPECT_EQ(ClientFrame::getInstance().logonMode(), 2);
    EXPECT_TRUE(GlobalUserItem().bVistor);

    // Once that dialog is gone the next failure asks again.
    director.advance(ClientFrame::kRetrySeconds + 0.1);
    EXPECT_EQ(dialogs(LogonScene::kConnectFailed).size(), 1u);
}

TEST_F(LogonScene_, NoAnswerWithinSixSecondsToastsAndLeavesTheViewHiddenUntilTheConnectionReports) {
    cftest::SilentPort silent;
    setGate(silent.port());
    auto logon = enter();
    ASSERT_TRUE(logon->_popWait);

    // The two steps stand on either side of the limit: 5.9 s, where the popup is still up and
    // nothing was toasted, then 6.1 s, where it has gone.
    director.advance(LogonScene::kWaitSeconds - 0.1);
    EXPECT_TRUE(logon->_popWait);
    EXPECT_TRUE(toasts().empty());
    director.advance(0.2);
    EXPECT_FALSE(logon->_popWait);
    EXPECT_EQ(toasts(), (std::vector<std::string>{LogonScene::kNetworkAbnormal}));
    // The time-out ran first and its removal of the popup cancelled the reveal.
    director.advance(1);
    EXPECT_FALSE(viewShown());

    // The back key now offers the exit question.
    director.pressBack();
    // A step of zero seconds lets the key be handled without moving the clock, so no timer can run
    // in between and change the result.
    director.step(0);
    EXPECT_EQ(dialogs(LogonScene::kQueryExit).size(), 1u);

    // A later report shows the view.
    logon->onLogonCallBack(client::CONNECT_FAIL, nullptr);
    EXPECT_TRUE(viewShown());
}

TEST_F(LogonScene_, TheBackKeyAsksOnceAndConfirmingEndsTheAppWithCodeZero) {
    startPlatform();
    auto logon = enter();
    ASSERT_TRUE(waitUntil([&] { return viewShown(); }));
    // While the wait is shown the back key does nothing.
    logon->showPopWait(LogonScene::kWaitSeconds, true);
    director.pressBack();
    director.step(0);
    EXPECT_TRUE(dialogs(LogonScene::kQueryExit).empty());
    // The popup must go before the next press, or that press would be ignored as well.
    logon->dismissPopWait();

    director.pressBack();
    director.step(0);
    // The second press comes while the question is open and must not add another; the count of one
    // below covers both presses.
    director.pressBack();
    director.step(0);
    auto asked = dialogs(LogonScene::kQueryExit);
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked.front()->getTag(), LogonScene::DG_QUERYEXIT);

    // Closing it ends nothing; the next back key asks again, and confirming ends with code 0.
    asked.front()->onButtonClickedEvent(base::QueryDialog::BT_CANCEL, nullptr);
    // A short advance lets the closed dialog leave the scene before it is looked up by its tag.
    director.advance(0.1);
    EXPECT_FALSE(director.isEndRequested());
    EXPECT_FALSE(logon->getChildByTag(LogonScene::DG_QUERYEXIT));
    director.pressBack();
    director.step(0);
    asked = dialogs(LogonScene::kQueryExit);
    ASSERT_EQ(asked.size(), 1u);
    asked.front()->onButtonClickedEvent(base::QueryDialog::BT_CONFIRM, nullptr);
    // Confirming just requests the end. The director is still there afterwards, so the exit code
    // can be read from it.
    EXPECT_TRUE(director.isEndRequested());
    EXPECT_EQ(director.getExitCode(), 0);
}

TEST_F(LogonScene_, BackFromTheHallWithTheConnectionUpShowsTheViewAtOnce) {
    startPlatform();
    enter();
    ASSERT_TRUE(waitUntil([&] { return viewShown(); }));
    // The socket is kept to be compared by identity later: the same object after the return means
    // that the scene took over the open connection and did not make a new one.
    const auto socket = ClientFrame::getInstance().socket();
    ASSERT_TRUE(socket);

    // The hall returns here with a 1 s fade.
    auto back = enter(std::string("FADE"));
    ASSERT_TRUE(back);
    // 1.05 s is just past the 1 s fade, so the transition is over and the new scene is the running
    // one when its view is checked.
    director.advance(1.05);
    ASSERT_FALSE(director.isInTransition());
    EXPECT_TRUE(back->_logonView->isVisible());
    EXPECT_FALSE(back->_popWait);
    EXPECT_EQ(ClientFrame::getInstance().socket(), socket);
    // The new scene is the connection's callback now.
    back->_logonView->showLoninView(false);
    ClientFrame::getInstance().reSetAndLogin();
    ASSERT_TRUE(waitUntil([&] { return back->_logonView->isVisible(); }));
}

TEST_F(LogonScene_, ALateSuccessAfterTheTimeOutStillSavesAndOpensTheHall) {
    // A peer driven by hand takes the platform's place, because the test itself has to decide when
    // the answer goes out.
    native::test::FrameServer peer;
    setGate(peer.port());
    auto logon = enter();
    auto link = peer.accept();
    ASSERT_TRUE(link);
    // Taken off the link first; otherwise the next readFrame() would return this frame in place of
    // the guest request.
    ASSERT_TRUE(link->readFrame()); // the validation frame
    ASSERT_TRUE(waitUntil([&] { return viewShown(); }));
    tapButton("btn_visitor");
    const auto request = link->readFrame();
    ASSERT_TRUE(request);
    EXPECT_EQ(request->sub, client::SUB_MB_LOGON_VISITOR);

    // The popup's time-out passes before the server answers.
    director.advance(LogonScene::kWaitSeconds + 0.1);
    EXPECT_FALSE(logon->_popWait);
    EXPECT_TRUE(toasted(LogonScene::kNetworkAbnormal));

    // The answer has two parts, the logon record and then the end of the server list. Both are
    // sent before the hall is awaited, because the hand-over belongs to the finished list.
    link->sendFrame(client::MDM_MB_LOGON, client::SUB_MB_LOGON_SUCCESS, logonRecord(4242));
    link->sendFrame(client::MDM_MB_SERVER_LIST, client::SUB_MB_LIST_FINISH);
    ASSERT_TRUE(waitForHall());
    EXPECT_EQ(GlobalUserItem().dwUserID, 4242u);
    EXPECT_EQ(stored(), (std::vector<SavedAccount>{{"peer-guest", base::clientSettings().guestMarker}}));
}

TEST_F(LogonScene_, TheAutomaticLogonFollowsTheSavedEntry) {
    startPlatform();
    // One scene serves all the cases, so the loop puts back whatever a former case may have
    // changed before it calls onQuickLogon().
    auto logon = enter();
    ASSERT_TRUE(waitUntil([&] { return viewShown(); }));
    const std::string marker = base::clientSettings().guestMarker;
    client::ThirdPartyData social{"fb-user-7", "Fb Seven", 1, client::YL::ThirdParty::FACEBOOK};

    // A case describes the saved state on one side and the logon mode on the other; list and index
    // go together, and account and password are the user item's own.
    struct Case {
        const char* name;
        std::vector<SavedAccount> list;
        int index;
        bool thirdParty;
        std::optional<client::ThirdPartyData> data;
        std::string account; // the user item's own (no list)
        std::string password;
        std::optional<int> mode; // the logon sent, or nothing: the view shown
        bool canJump = true;
    };
    // The index counts from 1: with two entries, 2 takes the second, while 0, or 2 with one entry,
    // takes none and shows the view. The first entry of that pair, "x", is no phone number, so
    // picking it by mistake could not produce the expected mode 0.
    const std::vector<Case> cases = {
        {"guest marker: guest logon, the account not used", {{"somebody", marker}}, 1, false, {}, "", "", 2},
        {"phone entry", {{"9123456789", "secret12"}}, 1, false, {}, "", "", 0},
        {"second entry", {{"x", "y"}, {"9123456780", "secret12"}}, 2, false, {}, "", "", 0},
        {"index 0", {{"9123456789", "secret12"}}, 0, false, {}, "", "", std::nullopt},
        {"index past the list", {{"9123456789", "secret12"}}, 2, false, {}, "", "", std::nullopt},
        {"social flag with its record", {{"fb", marker}}, 1, true, social, "", "", 3},
        {"social flag without a record", {{"fb", marker}}, 1, true, {}, "", "", std::nullopt},
        {"no list, the user's guest", {}, 0, false, {}, "guest-1", marker, 2},
        {"no list, the user's social logon", {}, 0, true, social, "fb", marker + "x", 3},
        {"no list, another password", {}, 0, false, {}, "someone", "secret12", std::nullopt},
        {"nothing at all", {}, 0, false, {}, "", "", std::nullopt},
        {"flag cleared", {{"somebody", marker}}, 1, false, {}, "", "", std::nullopt, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh connection has no logon mode, so a mode left by the former case cannot pass for
        // this one's.
        client::ClientFrame::reset();
        auto& user = GlobalUserItem();
        user.accountList = c.list;
        user.loginAccountIdx = c.index;
        user.bThirdPartyLogin = c.thirdParty;
        user.thirdPartyData = c.data;
        user.szAccount = c.account;
        user.szPassword = c.password;
        // Cleared, so a guest logon has to set it again for the check below to hold.
        user.bVistor = false;
        yl().CAN_JUMP_LOGONSCENE = c.canJump;
        logon->_Operate.reset();
        // Starting from a hidden view makes its being visible a result of the call under test.
        logon->_logonView->showLoninView(false);

        logon->onQuickLogon();
        // Both sides are optionals: an expected nullopt matches only when no logon was prepared,
        // and mode 0 is a real logon, not an absent one.
        EXPECT_EQ(ClientFrame::getInstance().logonMode(), c.mode);
        // The negation asks whether a mode is present, not whether it is zero. For the phone
        // entry, mode 0 gives false, so the view must stay hidden.
        EXPECT_EQ(viewShown(), !c.mode);
        if (c.mode == 2) {
            EXPECT_TRUE(user.bVistor);
            EXPECT_EQ(logon->_Operate, LogonScene::OP_GUEST);
        }
        if (c.mode == 3) {
            // A replay: no popup, the mark of the scene untouched.
            EXPECT_FALSE(logon->_Operate);
        }
        logon->dismissPopWait();
    }
}

TEST_F(LogonScene_, TheScriptErrorHookArmsTheMessageBoxOfTheNextViewLoadError) {
    startPlatform();
    enter();
    std::vector<std::string> boxes;
    // The sink writes into a local vector by reference, so it must be taken out again before the
    // test returns.
    native::setMessageBoxSink([&](const std::string& text, const std::string&) { boxes.push_back(text); });
    native::setIsDebug(true);
    // The flag is a global, so its starting value is checked first; had it been set already, the
    // hook would prove nothing.
    EXPECT_FALSE(base::bHandlePopErrorMsg);
    native::invokeNamed(LogonScene::kScriptErrorHook, {std::string("error in a script")});
    EXPECT_TRUE(base::bHandlePopErrorMsg);
    // A second call leaves the flag set: the hook arms it and does not toggle it.
    EXPECT_TRUE(LogonScene::onScriptError());

    // Two failed loads follow one arming. The first uses it up and shows the box, the second
    // throws just the same but without a box, which gives the count of one below.
    EXPECT_THROW(app->enterSceneEx(base::appdf().CLIENT_SRC + "plaza.views.NoSuchScene"), std::runtime_error);
    EXPECT_THROW(app->enterSceneEx(base::appdf().CLIENT_SRC + "plaza.views.NoSuchScene"), std::runtime_error);
    EXPECT_EQ(boxes.size(), 1u);
    // A sink left in place would write to a vector that no longer exists.
    native::setMessageBoxSink(nullptr);
}

} // namespace

namespace {

// What an account logon or a registration did with its input.
enum class Outcome { Sent, BadPhone, BadPassword, Nothing };

// The same rows serve the logon and the registration, so a changed rule must hold for both. A
// nullopt stands for an argument that was not passed, which is handled differently from a wrong
// one: nothing happens at all.
struct InputCase {
    const char* name;
    std::optional<std::string> account;
    std::optional<std::string> password;
    Outcome outcome;
};

// A number has ten digits and begins with 6 to 9. "9123 56789" and "+919123456" are ten characters
// long too, so a length check alone would let them through. A password must be 6 to 12 columns
// wide, with a wide character counting as two: four make 8 and pass, seven make 14 and fail, two
// with "ab" make 6 and just pass.
std::vector<InputCase> inputCases() {
    return {
        {"six to nine, then nine digits; six characters", "9123456789", "secret", Outcome::Sent},
        {"twelve characters", "6000000000", "twelvechars1", Outcome::Sent},
        {"starts with 5", "5123456789", "secret", Outcome::BadPhone},
        {"eleven digits", "91234567890", "secret", Outcome::BadPhone},
        {"nine digits", "912345678", "secret", Outcome::BadPhone},
        {"a blank inside", "9123 56789", "secret", Outcome::BadPhone},
        {"with the country code", "+919123456", "secret", Outcome::BadPhone},
        {"five characters", "9123456789", "12345", Outcome::BadPassword},
        {"thirteen characters", "9123456789", "thirteenchar1", Outcome::BadPassword},
        {"four wide characters: width 8", "9123456789", "四五六七", Outcome::Sent},
        {"seven wide characters: width 14", "9123456789", "四五六七八九十", Outcome::BadPassword},
        {"two wide and two narrow: width 6", "9123456789", "四五ab", Outcome::Sent},
        {"no account", std::nullopt, "secret", Outcome::Nothing},
        {"no password", "9123456789", std::nullopt, Outcome::Nothing},
    };
}

TEST_F(LogonScene_, TheAccountLogonChecksTheNumberAndTheDisplayWidthOfThePassword) {
    startPlatform();
    auto logon = enter();
    ASSERT_TRUE(waitUntil([&] { return viewShown(); }));
    for (const auto& c : inputCases()) {
        SCOPED_TRACE(c.name);
        ClientFrame::reset();
        logon->_Operate.reset();
        logon->_logonView->showLoninView(false);
        // Toasts of former cases stay in the list, so the silent outcome is proved by an unchanged
        // count.
        const size_t toastsBefore = toasts().size();

        logon->onLogon(c.account, c.password, true, false);
        // Both sides are truth values that must agree. An absent mode does not equal 0, so a
        // refused input gives false here.
        EXPECT_EQ(ClientFrame::getInstance().logonMode() == 0, c.outcome == Outcome::Sent);
        EXPECT_EQ(logon->_popWait != nullptr, c.outcome == Outcome::Sent);
        switch (c.outcome) {
        case Outcome::Sent:
            EXPECT_EQ(logon->_Operate, LogonScene::OP_ACCOUNT);
            EXPECT_EQ(logon->_szAccount, *c.account);
            EXPECT_EQ(logon->_szPassword, *c.password);
            break;
        // The newest toast stands first, and a refused input also brings the view back so that the
        // user can correct it.
        case Outcome::BadPhone:
            EXPECT_EQ(toasts().front(), yl().getLanguage("input_error_phone"));
            EXPECT_TRUE(viewShown());
            break;
        case Outcome::BadPassword:
            EXPECT_EQ(toasts().front(), yl().getLanguage("input_error_pwd"));
            EXPECT_TRUE(viewShown());
            break;
        // A missing argument ends the call before its checks: no toast, and the view stays as it
        // was.
        case Outcome::Nothing:
            EXPECT_EQ(toasts().size(), toastsBefore);
            EXPECT_FALSE(viewShown());
            break;
        }
        logon->dismissPopWait();
    }
    // A missing flag is a missing argument too.
    ClientFrame::reset();
    // The number and password are valid here, so the absent flag alone stops the logon.
    logon->onLogon("9123456789", "secret", true, std::nullopt);
    EXPECT_FALSE(ClientFrame::getInstance().logonMode());
}

TEST_F(LogonScene_, ARegistrationChecksTheSameWithoutShowingTheView) {
    startPlatform();
    auto logon = enter();
    ASSERT_TRUE(waitUntil([&] { return viewShown(); }));
    for (const auto& c : inputCases()) {
        SCOPED_TRACE(c.name);
        ClientFrame::reset();
        logon->_Operate.reset();
        logon->_logonView->showLoninView(false);

        logon->onRegister(c.account, c.password, std::string("1234"));
        // Mode 1 is the registration; as in the logon test, an absent mode compares unequal and so
        // counts as not sent.
        EXPECT_EQ(ClientFrame::getInstance().logonMode() == 1, c.outcome == Outcome::Sent);
        EXPECT_EQ(logon->_Operate == LogonScene::OP_REGISTER, c.outcome == Outcome::Sent);
        // This holds for each outcome, refused inputs included, which is where a registration
        // differs from an account logon.
        EXPECT_FALSE(viewShown());
        if (c.outcome == Outcome::BadPhone) {
            EXPECT_EQ(toasts().front(), yl().getLanguage("input_error_phone"));
        } else if (c.outcome == Outcome::BadPassword) {
            EXPECT_EQ(toasts().front(), yl().getLanguage("input_error_pwd"));
        }
        logon->dismissPopWait();
    }
}

TEST_F(LogonScene_, TheOriginGameListIsKeptByTheTableAndSortedByItsSortIdFromHighToLow) {
    startPlatform();
    auto logon = enter();
    auto game = [](const char* kind) {
        base::GameListItem item;
        item.KindID = kind;
        return item;
    };
    GlobalUserItem().m_tabOriginGameList = {game("201"), game("202"), game("211"), game("221")};
    // Kind 202 is in the list but not in the table, so it is dropped. The sort id of 221 is the
    // text "3" and must count as a number: 5, 3, 1 give the order 211, 221, 201.
    logon->arrangeGameList(
        json{{"201", {{"SortID", 1}}}, {"211", {{"SortID", 5}}}, {"221", {{"SortID", "3"}}}});
    std::vector<std::string> kinds;
    for (const auto& entry : app->_gameList) {
        kinds.push_back(entry.KindID);
    }
    EXPECT_EQ(kinds, (std::vector<std::string>{"211", "221", "201"}));
}

} // namespace
