// The logon view: the live buttons and the switch table, the button feedback, and the panels no control
// opens (their checks, the code countdown, the password reset, the agreement page).

#include "client/plaza/views/layer/logon/LogonViewEx.h"
#include "client/plaza/views/layer/plaza/KeFuLayerEx.h"
#include "engine/CSLoader.h"
#include "engine/CheckBox.h"
#include "engine/EditBox.h"
#include "engine/Text.h"
#include "engine/TextField.h"
#include "tests/client/ClientFrameSupport.h"
#include "tests/client/LogonSceneSupport.h"

namespace {

using client::ClientFrame;
using client::GlobalUserItem;
using client::LogonScene;
using client::LogonView;
using client::yl;
using logontest::json;

// The fixture adds ways to reach the view and its buttons. They depend on an entered scene: view()
// reads the current scene and liveButton() reads view(), so enterOffline() or enter() has to come
// first in a test.
class LogonViewTest : public logontest::LogonSceneTest {
protected:
    // The scene with its view, against a gate that refuses (the view's own behaviour needs no server).
    std::shared_ptr<LogonScene> enterOffline() {
        // The gate must be set before enter(), which already tries to connect.
        setGate(refusing.port());
        auto logon = enter();
        // Entering leaves the popup up and the view hidden until the connection reports. Both are
        // put right by hand here, so a test starts with buttons it can tap and need not wait for
        // the refusal.
        logon->dismissPopWait();
        logon->setLoginViewVisible(true);
        return logon;
    }
    // Looked up at each call and not kept, so after a second enterOffline() it gives the new
    // scene's view.
    std::shared_ptr<LogonView> view() const { return scene()->_logonView; }
    std::shared_ptr<engine::Button> liveButton(const std::string& name) const {
        return view()->panel_root_new->getChildByName<engine::Button>(name);
    }
    // The inner node differs from panel to panel and must exist, since it is used without a check.
    // The reset panel's is called "sp_register", the same as the registration panel's.
    static std::shared_ptr<engine::Button> panelButton(const std::shared_ptr<engine::Node>& panel,
                                                       const std::string& inner, const std::string& name) {
        return panel->getChildByName(inner)->getChildByName<engine::Button>(name);
    }

    // Being a member, the port lasts as long as the test, so a later try of the connection meets
    // the same refusal.
    cftest::RefusingPort refusing;
};

TEST_F(LogonViewTest, TheSwitchTableDecidesWhetherTheFacebookButtonShows) {
    struct Case {
        const char* name;
        json userType; // null: absent
        bool facebook;
        float visitorX;
    };
    // Just the number 0 shows the button; the text "0" is not converted and counts as no table.
    // The places follow from that: with both buttons shown they stand at 417 and 917, evenly
    // around 667, and a lone guest button moves to 667 itself.
    const std::vector<Case> cases = {
        {"full edition", 0, true, 917},
        {"store review", 1, false, 667},
        {"no user type: no table, every switch on", nullptr, false, 667},
        {"a text: no table", "0", false, 667},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // An empty object removes the former case's user type, which the case without one depends
        // on.
        app->serverConfig() = json::object();
        if (!c.userType.is_null()) {
            app->serverConfig()["userType"] = c.userType;
        }
        // The scene is entered anew for each case, after the setting, because the buttons are
        // placed from the switch table while the view is built.
        enterOffline();
        EXPECT_EQ(liveButton("btn_facebook")->isVisible(), c.facebook);
        if (c.facebook) {
            EXPECT_EQ(liveButton("btn_facebook")->getPositionX(), 417);
        }
        EXPECT_EQ(liveButton("btn_visitor")->getPositionX(), c.visitorX);
        EXPECT_FALSE(view()->panel_root_new->getChildByName("img_2")->isVisible());
        EXPECT_EQ(view()->panel_root_new->getChildByName("img_3")->getPositionX(), 667);
        EXPECT_EQ(view()->panel_root_new->getScale(), 1);
    }
}

TEST_F(LogonViewTest, AButtonShrinksWhilePressedAndActsOnlyOnARelease) {
    auto logon = enterOffline();
    auto visitor = liveButton("btn_visitor");
    // This gives the world position of the button's anchor point; touches are given in world
    // coordinates, not in the button's own.
    const auto at = visitor->convertToWorldSpaceAR({0, 0});

    director.touchDown(at.x, at.y);
    // The touch takes effect on a frame. A step of zero seconds runs one without letting the
    // view's timers advance.
    director.step(0);
    EXPECT_FLOAT_EQ(visitor->getScale(), 0.96f);
    // Released away from the button: back to full size, nothing done.
    director.touchMove(at.x, at.y + 300);
    director.touchUp(at.x, at.y + 300);
    director.step(0);
    EXPECT_FLOAT_EQ(visitor->getScale(), 1);
    // Still empty: the press alone started nothing, and neither did the release 300 units away.
    EXPECT_FALSE(logon->_Operate);

    // The agreement tick, even unticked, blocks nothing.
    view()->initIcon();
    ASSERT_TRUE(view()->checkBoxAgreement);
    // Unticked on purpose, so the logon that follows shows that the tick is not consulted.
    view()->checkBoxAgreement->setSelected(false);
    director.tap(at.x, at.y);
    director.step(0);
    EXPECT_FLOAT_EQ(visitor->getScale(), 1);
    EXPECT_EQ(logon->_Operate, LogonScene::OP_GUEST);
    EXPECT_EQ(ClientFrame::getInstance().logonMode(), 2);
}

TEST_F(LogonViewTest, FacebookWithoutAHostShowsTheViewAndLeavesTheWaitToItsTimeOut) {
    app->serverConfig()["userType"] = 0;
    auto logon = enterOffline();
    auto facebook = liveButton("btn_facebook");
    ASSERT_TRUE(facebook->isVisible());
    const auto at = facebook->convertToWorldSpaceAR({0, 0});
    director.tap(at.x, at.y);
    director.step(0);
    EXPECT_TRUE(logon->_popWait);
    EXPECT_TRUE(viewShown());
    // The mark stays empty although the popup is up, so the mark cannot be used to tell whether a
    // social logon was tried.
    EXPECT_FALSE(logon->_Operate);
    // No answer will come, so the popup's own time-out has to end the wait, with the same toast as
    // for a silent server.
    director.advance(LogonScene::kWaitSeconds + 0.1);
    EXPECT_FALSE(logon->_popWait);
    EXPECT_TRUE(toasted(LogonScene::kNetworkAbnormal));
}

TEST_F(LogonViewTest, ThePanelChecksStopAtTheFirstFailure) {
    enterOffline();
    auto v = view();
    // The panels' input boxes are made by these calls, so they have to come before the first use
    // of login_phone and the others.
    v->initLogin();
    v->initRegister();
    v->initForget();
    ASSERT_TRUE(v->login_phone && v->login_pwd && v->register_code && v->forget_code);
    // The boxes took the fields' places and options.
    EXPECT_EQ(v->login_phone->getMaxLength(), client::LEN_MOBILE_PHONE - 1);
    EXPECT_EQ(v->login_phone->getPlaceHolder(), "+91 Mobile");
    EXPECT_EQ(v->login_phone->getInputMode(), engine::EditBox::InputMode::Numeric);
    EXPECT_EQ(v->login_pwd->getInputFlag(), engine::EditBox::InputFlag::Password);
    EXPECT_EQ(v->login_pwd->getMaxLength(), 12);
    EXPECT_EQ(v->register_code->getMaxLength(), 4);
    EXPECT_EQ(v->register_code->getPlaceHolder(), "Input Otp");
    // No text field answers to the name any more, so the box replaces the layout's field and does
    // not lie over it.
    EXPECT_FALSE(v->panel_login->getChildByName("sp_login")->getChildByName<engine::TextField>("mobile"));

    struct Case {
        const char* name;
        int kind;
        std::string phone, password, code;
        const char* toast; // nullptr: passes
    };
    // The checks run in the order number, empty password, password length, code. The row with
    // "5123456789" and no password has two errors and gets the number's text; thirteen bytes with
    // a code still fail on the length. Length counts bytes here: three wide characters at three
    // bytes each make 9, inside 6 to 12. A logon is not asked for a code.
    const std::vector<Case> cases = {
        {"logon passes without a code", LogonView::LOGIN, "9123456789", "secret", "", nullptr},
        {"a bad number first", LogonView::LOGIN, "5123456789", "", "", "input_error_phone"},
        {"an empty password", LogonView::LOGIN, "9123456789", "", "", "input_error_pwd2"},
        {"a lone blank", LogonView::REGISTER, "9123456789", " ", "", "input_error_pwd2"},
        {"five bytes", LogonView::LOGIN, "9123456789", "12345", "", "input_error_pwd"},
        {"thirteen bytes", LogonView::REGISTER, "9123456789", "thirteenchar1", "1234", "input_error_pwd"},
        {"bytes, not width: three wide characters are nine bytes", LogonView::LOGIN, "9123456789", "四五六",
         "", nullptr},
        {"registration needs a code", LogonView::REGISTER, "9123456789", "secret", "", "input_error_code"},
        {"reset needs a code", LogonView::FORGET, "9123456789", "secret", "", "input_error_code"},
        {"reset passes", LogonView::FORGET, "9123456789", "secret", "1234", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto& phone = c.kind == LogonView::LOGIN      ? v->login_phone
                            : c.kind == LogonView::REGISTER ? v->register_phone
                                                            : v->forget_phone;
        const auto& pwd = c.kind == LogonView::LOGIN      ? v->login_pwd
                          : c.kind == LogonView::REGISTER ? v->register_pwd
                                                          : v->forget_pwd;
        phone->setText(c.phone);
        pwd->setText(c.password);
        // The code goes into both boxes, so the one that belongs to the checked kind holds it and
        // a code from the former case is overwritten.
        v->register_code->setText(c.code);
        v->forget_code->setText(c.code);
        // The count shows that checking stopped: a second failed check would add a second toast,
        // and a passing input adds none.
        const size_t before = toasts().size();
        EXPECT_EQ(v->checkData(c.kind), c.toast == nullptr);
        if (c.toast) {
            ASSERT_EQ(toasts().size(), before + 1);
            EXPECT_EQ(toasts().front(), yl().getLanguage(c.toast));
        } else {
            EXPECT_EQ(toasts().size(), before);
        }
    }
}

TEST_F(LogonViewTest, ThePanelsSwitchAndTheirButtonsReachTheScene) {
    auto logon = enterOffline();
    auto v = view();
    v->initLogin();
    v->initRegister();
    v->initForget();
    // The phone button's handler is called directly, and it must leave the logon panel as the one
    // shown of these two.
    v->onMobile();
    EXPECT_TRUE(v->panel_login->isVisible());
    EXPECT_FALSE(v->panel_register->isVisible());
    // Showing a panel hides the one before it, so the caller need not hide it first.
    v->showPanel(LogonView::FORGET);
    EXPECT_FALSE(v->panel_login->isVisible());
    EXPECT_TRUE(v->panel_forget->isVisible());
    v->hideAllPanel();
    EXPECT_FALSE(v->panel_forget->isVisible());

    // The phone logon goes to the scene with the typed number and password.
    v->showPanel(LogonView::LOGIN);
    v->login_phone->typeText("9123456789");
    v->login_pwd->typeText("secret12");
    // This button is tapped at its place on the screen, so the panel has to be shown by now for
    // the touch to reach it.
    auto login = panelButton(v->panel_login, "sp_login", "btn_login");
    const auto at = login->convertToWorldSpaceAR({0, 0});
    director.tap(at.x, at.y);
    director.step(0);
    EXPECT_EQ(logon->_Operate, LogonScene::OP_ACCOUNT);
    EXPECT_EQ(logon->_szAccount, "9123456789");
    // The popup of the logon just started is removed before the next part of the test uses the
    // view.
    logon->dismissPopWait();

    // The registration panel shows the server's grant and registers.
    app->serverConfig()["registerGrantGold"] = 1000;
    // The grant is written into the panel when it is built, so a value set afterwards needs this
    // second call. The boxes are read through the view below, not kept from before, because
    // building the panel may replace them.
    v->initRegister();
    EXPECT_EQ(
        v->panel_register->getChildByName("sp_register")->getChildByName<engine::Text>("text")->getString(),
        "1000");
    v->register_phone->typeText("9123456780");
    v->register_pwd->typeText("secret12");
    v->register_code->typeText("4321");
    v->onRegister();
    EXPECT_EQ(logon->_Operate, LogonScene::OP_REGISTER);
    // Mode 1 in place of the phone logon's 0 shows that the registration took over on the same
    // connection object.
    EXPECT_EQ(ClientFrame::getInstance().logonMode(), 1);
}

TEST_F(LogonViewTest, TheCodeCountdownRunsOnBothButtonsAndASecondRequestRestartsIt) {
    enterOffline();
    auto v = view();
    v->initRegister();
    v->initForget();
    auto registerOtp = panelButton(v->panel_register, "sp_register", "btn_otp");
    auto forgetOtp = panelButton(v->panel_forget, "sp_register", "btn_otp");
    // One countdown drives both buttons, so a code asked for on one panel also locks the button on
    // the other.
    auto shows = [&](const std::string& text, bool enabled) {
        for (const auto& b : {registerOtp, forgetOtp}) {
            EXPECT_EQ(b->getTitleText(), text);
            EXPECT_EQ(b->isEnabled(), enabled);
        }
    };

    // The time and the flag are set by hand, as a successful request would leave them;
    // startCodeTimer() counts down from the value it finds.
    v->codeTime = LogonView::kCodeSeconds;
    v->isGettingCode = true;
    v->startCodeTimer();
    shows("60", false);
    // The extra 0.01 s takes the clock just past a tick: 60 becomes 59, and 20 more seconds give
    // 39.
    director.advance(1.01);
    shows("59", false);
    director.advance(20);
    shows("39", false);

    // A second request: the countdown starts again at 60.
    v->codeTime = LogonView::kCodeSeconds;
    // Started while the first timer is still running. Were that one left alive, the number would
    // fall by two each second, and the 1 expected after 59.01 s would not come out.
    v->startCodeTimer();
    shows("60", false);
    director.advance(59.01);
    shows("1", false);
    // The last tick brings the time to 0: the title returns, both buttons work again, and the flag
    // and the timer are released together.
    director.advance(1);
    shows("OTP", true);
    EXPECT_FALSE(v->isGettingCode);
    EXPECT_FALSE(v->schedulerCode);
    // Three more seconds must not take the time below 0, which shows that the timer has really
    // stopped.
    director.advance(3);
    EXPECT_EQ(v->codeTime, 0);

    // A countdown whose view has gone does nothing more.
    v->codeTime = LogonView::kCodeSeconds;
    v->isGettingCode = true;
    v->startCodeTimer();
    // The test still holds the view, so its time can be read after it has left the scene; the
    // unchanged 60 shows that the tick did nothing.
    v->removeFromParent();
    director.advance(2);
    EXPECT_EQ(v->codeTime, LogonView::kCodeSeconds);
}

// The platform's HTTP interface keeps its connections alive, and stopping it waits them out: the tests
// that make HTTP calls share one platform.
class LogonViewHttpTest : public LogonViewTest {
protected:
    // Runs once before the first test of the suite, so the accounts and codes that one test makes
    // are still there for the next; the tests use different numbers for that reason.
    static void SetUpTestSuite() {
        // The folder is made first, because the platform is started with it.
        folder_ = new testsupport::TempFolder();
        platform_ = new localplatform::Platform();
        startPlatform(*platform_, *folder_);
    }
    static void TearDownTestSuite() {
        // The platform is stopped before it is deleted, and the folder goes last, since the
        // platform was started on it.
        platform_->stop();
        delete platform_;
        delete folder_;
    }
    // Points each new fixture at the running platform instead of starting one.
    void SetUp() override { usePlatform(*platform_); }
    // A derived destructor runs before the base class's members are destroyed, so the connection
    // is dropped while the fixture it was used with still exists.
    ~LogonViewHttpTest() override { client::ClientFrame::reset(); }

    static localplatform::Platform& platform() { return *platform_; }

private:
    // Each test gets a fixture object of its own, so what they share has to be static. Plain
    // pointers leave the end to TearDownTestSuite(), where the order is fixed, and not to the end
    // of the program.
    static inline testsupport::TempFolder* folder_ = nullptr;
    static inline localplatform::Platform* platform_ = nullptr;
};

TEST_F(LogonViewHttpTest, ACodeRequestAsksThePlatformAndStartsTheCountdown) {
    auto logon = enter();
    ASSERT_TRUE(waitUntil([&] { return viewShown(); }));
    auto v = view();
    v->initRegister();
    v->initForget();
    auto registerOtp = panelButton(v->panel_register, "sp_register", "btn_otp");
    auto forgetOtp = panelButton(v->panel_forget, "sp_register", "btn_otp");

    // A bad number: no request, the wait goes at once.
    v->register_phone->setText("123");
    // The button passed in tells which panel is meant, and with it which number box is read and
    // which kind of code is asked for.
    v->onOtp(registerOtp);
    EXPECT_FALSE(logon->_popWait);
    EXPECT_EQ(toasts().front(), yl().getLanguage("input_error_phone"));

    // A new number for a registration (kind 2).
    v->register_phone->setText("9555000111");
    v->onOtp(registerOtp);
    // The popup stays up until the reply has been handled, so its removal is what the next line
    // waits for.
    EXPECT_TRUE(logon->_popWait);
    ASSERT_TRUE(waitUntil([&] { return !logon->_popWait; }));
    EXPECT_EQ(toasts().front(), yl().getLanguage("code_send_sucess"));
    EXPECT_TRUE(v->isGettingCode);
    EXPECT_EQ(registerOtp->getTitleText(), "60");

    // A password reset (kind 1) that the platform refuses: the server's text.
    platform().httpFaults().setRoute("/interface/code", localplatform::RouteFault::FailureReply, 1);
    v->forget_phone->setText("9555000222");
    // The first request's countdown is still running and has disabled this button too, so the
    // handler is called directly and not through a tap.
    v->onOtp(forgetOtp);
    ASSERT_TRUE(waitUntil([&] { return !logon->_popWait; }));
    // The newest toast is the text of the reply, which the client shows as it is in place of a
    // language text.
    EXPECT_EQ(toasts().front(), "service failure");
}

TEST_F(LogonViewHttpTest, APasswordResetLogsOnWithTheNewPassword) {
    localplatform::AccountSpec spec;
    spec.account = "9123456781";
    spec.mobile = "9123456781";
    spec.password = "old-pass-1";
    const auto account = platform().accounts().create(spec);
    enter();
    ASSERT_TRUE(waitUntil([&] { return viewShown(); }));
    auto v = view();
    v->initForget();
    // The code is issued on the platform directly, for this number and this purpose, so the test
    // needs neither a code request nor its countdown.
    const std::string code =
        platform().accounts().issueCode("9123456781", localplatform::CodePurpose::ForgottenPassword);

    v->forget_phone->typeText("9123456781");
    v->forget_pwd->typeText("new-pass-1");
    v->forget_code->typeText(code);
    // One call does two steps: the reset over HTTP, then an account logon with the new password,
    // and it is the second that leads to the hall.
    v->onForget();
    ASSERT_TRUE(waitForHall());
    EXPECT_EQ(GlobalUserItem().dwUserID, static_cast<uint32_t>(account.userId));
    // The new password is what gets saved, so the next automatic logon will not use the old one.
    EXPECT_EQ(stored(), (std::vector<client::SavedAccount>{{"9123456781", "new-pass-1"}}));

    // A refused reset toasts the route's text.
    v->forget_code->setText("0000");
    // The number and the password still stand in their boxes, so just the code is wrong. "0000"
    // has the length of a code and passes the view's own checks, which lets the request reach the
    // platform.
    v->onForget();
    ASSERT_TRUE(waitUntil([&] { return toasted("Modify your password failure"); }));
}

TEST_F(LogonViewTest, TheAgreementPagePopsInAndItsCloseButtonRemovesIt) {
    enterOffline();
    auto v = view();
    v->initIcon();
    auto textButton = v->panel_icon->getChildByName("text_1")->getChildByName<engine::Button>("text_btn");
    ASSERT_TRUE(textButton);
    // The tick and its text lie under a panel that enterOffline() does not show, and a tap reaches
    // no hidden button.
    v->panel_root->setVisible(true);
    const auto at = textButton->convertToWorldSpaceAR({0, 0});
    director.tap(at.x, at.y);
    director.step(0);
    ASSERT_TRUE(v->agreementLayer);
    EXPECT_EQ(v->agreementLayer->getParent(), v.get());
    auto item = v->agreementLayer->getChildByName("node_item");
    ASSERT_TRUE(item);
    // Read before any time has passed, this is the starting size of the pop-in; 0.6 s later the
    // action is over and the size is 1 within a small tolerance.
    EXPECT_FLOAT_EQ(item->getScale(), 0.7f);
    director.advance(0.6);
    EXPECT_NEAR(item->getScale(), 1, 1e-3);

    auto close = item->getChildByName<engine::Button>("btn_close");
    const auto closeAt = close->convertToWorldSpaceAR({0, 0});
    director.tap(closeAt.x, closeAt.y);
    director.step(0);
    EXPECT_FALSE(v->agreementLayer);
    // The cleared member alone would not show that the page has left the screen, so the view's
    // children are searched for its name as well.
    for (const auto& child : v->getChildren()) {
        EXPECT_NE(child->getName(), "quindalo_agreement");
    }
}

TEST_F(LogonViewTest, TheCustomerServiceButtonAddsThePopupTheHallInstalls) {
    enterOffline();
    auto v = view();
    v->initIcon();
    v->showKefuLayer(); // the product's popup
    // Counted after the first popup was added, so the difference of one belongs to the installed
    // factory alone.
    const size_t before = v->getChildrenCount();
    std::shared_ptr<LogonScene> madeWith;
    // The factory belongs to the class, not to this view, and the lambda refers to a local
    // variable.
    LogonView::setKefuLayerFactory([&](const std::shared_ptr<LogonScene>& s) {
        madeWith = s;
        auto layer = engine::Layer::create();
        layer->setName("kefu");
        return layer;
    });
    v->showKefuLayer();
    // Removed as soon as it has been used; left in place, it would serve later tests and write to
    // a variable that is gone.
    LogonView::setKefuLayerFactory(nullptr);
    EXPECT_EQ(v->getChildrenCount(), before + 1);
    EXPECT_TRUE(v->getChildByName("kefu"));
    EXPECT_EQ(madeWith, scene());
}

TEST_F(LogonViewTest, TheCustomerServiceButtonAddsTheWhatsAppPopupMadeWithTheLogonScene) {
    // Set before the view and its popup are made, so the number is there when the popup writes its
    // text.
    app->serverConfig()["whatsappAccount"] = "+91 98765 43210";
    enterOffline();
    auto v = view();
    v->initIcon();
    v->showKefuLayer();
    std::shared_ptr<client::KeFuLayer> popup;
    // The popup is found by its type, because showKefuLayer() hands nothing back and the view has
    // other children.
    for (const auto& child : v->getChildren()) {
        if (auto kefu = std::dynamic_pointer_cast<client::KeFuLayer>(child)) {
            popup = kefu;
        }
    }
    ASSERT_TRUE(popup);
    // The popup holds the scene weakly, so it does not keep the scene alive; lock() gives the
    // scene while it exists.
    EXPECT_EQ(popup->_scene.lock(), scene());
    EXPECT_EQ(std::dynamic_pointer_cast<engine::Text>(popup->text_phone)->getString(), "+91 98765 43210");
}

} // namespace

namespace {

// Every layout of the logon screens loads without a complaint and has the nodes its screen looks up.
TEST_F(LogonViewTest, TheLogonLayoutsLoadCleanlyWithTheNodesTheirScreensLookUp) {
    struct Case {
        const char* file;
        std::vector<std::vector<std::string>> paths; // names from the root down
    };
    // A renamed node would otherwise show up as a null pointer when a screen is built. The panels
    // share many child names, so a path is walked from the root and not searched for by its last
    // name.
    const std::vector<Case> cases = {
        {"Logon/quindalo_login.csb",
         {{"panel_root_new", "btn_facebook"},
          {"panel_root_new", "btn_visitor"},
          {"panel_root_new", "img_2"},
          {"panel_root_new", "img_3"},
          {"panel_root", "panel_icon", "checkBox"},
          {"panel_root", "panel_icon", "text_1", "text_btn"},
          {"panel_root", "panel_icon", "btn_kefu"},
          {"panel_login", "sp_login", "mobile"},
          {"panel_login", "sp_login", "password"},
          {"panel_login", "sp_login", "checkBox"},
          {"panel_login", "sp_login", "btn_login"},
          {"panel_login", "sp_login", "btn_close"},
          {"panel_login", "sp_login", "btn_register"},
          {"panel_login", "sp_login", "btn_forget"},
          {"panel_register", "sp_register", "mobile"},
          {"panel_register", "sp_register", "Image2"},
          {"panel_register", "sp_register", "otp"},
          {"panel_register", "sp_register", "btn_otp"},
          {"panel_register", "sp_register", "btn_register"},
          {"panel_register", "sp_register", "btn_login"},
          {"panel_register", "sp_register", "btn_close"},
          {"panel_register", "sp_register", "text"},
          {"panel_forget", "sp_register", "mobile"},
          {"panel_forget", "sp_register", "Image2"},
          {"panel_forget", "sp_register", "otp"},
          {"panel_forget", "sp_register", "btn_otp"},
          {"panel_forget", "sp_register", "btn_forget"},
          {"panel_forget", "sp_register", "btn_login"},
          {"panel_forget", "sp_register", "btn_close"}}},
        {"Logon/quindalo_agreement.csb", {{"node_item", "btn_close"}}},
        {"Logon/quindalo_band.csb",
         {{"registerBg", "TextField_phone"},
          {"registerBg", "TextField_code"},
          {"registerBg", "TextField_pwd"},
          {"registerBg", "TextField_repwd"},
          {"registerBg", "checkBox_pwd"},
          {"registerBg", "checkBox_repwd"},
          {"registerBg", "Button_1_0"},
          {"registerBg", "closebt"},
          {"registerBg", "btn_otp", "text"}}},
        {"popView/registLayer.csb", {{"closebt"}, {"Button_1_0"}, {"Button_1"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        // The log may already hold lines from entering or from a former file, so only those past
        // this count are blamed on the load.
        const size_t linesBefore = logLines().size();
        auto root = engine::CSLoader::createNode(c.file);
        ASSERT_TRUE(root);
        const auto lines = logLines();
        // Whatever the load logs counts as a complaint, and each line becomes a failure of its own
        // without ending the test.
        for (size_t i = linesBefore; i < lines.size(); ++i) {
            ADD_FAILURE() << lines[i];
        }
        for (const auto& path : c.paths) {
            auto node = root;
            for (const auto& name : path) {
                // Once a step finds nothing, the rest of the path stays null and is not followed.
                // The message gives the last name of the path, even when the missing node lies
                // higher up.
                node = node ? node->getChildByName(name) : nullptr;
            }
            EXPECT_TRUE(node) << path.back();
        }
    }
}

} // namespace
