// The older register view and agreement page of the logon scene: their slides, the register view's
// checks and the agreement page's buttons.

#include "client/plaza/views/layer/logon/RegisterView.h"

#include "client/plaza/views/layer/other/ServiceLayer.h"
#include "engine/CheckBox.h"
#include "engine/EditBox.h"
#include "engine/FileUtils.h"
#include "engine/ScrollView.h"
#include "tests/client/ClientFrameSupport.h"
#include "tests/client/LogonSceneSupport.h"

namespace {

using client::ClientFrame;
using client::LogonScene;
using client::RegisterView;
using client::ServiceLayer;
using client::yl;

// A slide's 0.3 s, and the frame in which a new action starts.
constexpr double kSlide = 0.3 + 1.0 / 30;

// Starts each test in an entered logon scene whose gate address points at a port held by the
// fixture, with any waiting popup already closed.
class RegisterViewTest : public logontest::LogonSceneTest {
protected:
    void SetUp() override {
        // The gate has to be set before the scene is entered, so that whatever entering starts
        // already uses the test's port.
        setGate(refusing.port());
        logon = enter();
        logon->dismissPopWait();
    }
    // Members are destroyed in reverse order, so the fixture lets go of the scene before the port
    // it was pointed at goes away. Keep this declaration first.
    cftest::RefusingPort refusing;
    std::shared_ptr<LogonScene> logon;
};

// Positions are x offsets on a stage 1334 wide: 0 is in view, and plus or minus 1334 is just
// outside on the right or left. The form enters from the left and pushes the logon view to the
// right, while the agreement page enters from the right.
TEST_F(RegisterViewTest, TheViewsSlideInAndOutInAThirdOfASecond) {
    logon->onShowRegister();
    auto form = logon->_registerView;
    ASSERT_TRUE(form);
    EXPECT_EQ(form->getParent(), logon->_backLayer.get());
    // Read before any time passes, so this is the starting place the view was put at. Later
    // positions are results of an action and are compared as floats.
    EXPECT_EQ(form->getPositionX(), -1334);
    director.advance(kSlide);
    EXPECT_FLOAT_EQ(form->getPositionX(), 0);
    EXPECT_FLOAT_EQ(logon->_logonView->getPositionX(), 1334);

    logon->onShowService();
    auto page = logon->_serviceView;
    ASSERT_TRUE(page);
    EXPECT_EQ(page->getPositionX(), 1334);
    director.advance(kSlide);
    EXPECT_FLOAT_EQ(page->getPositionX(), 0);
    // The form leaves to the right when the agreement page covers it, the side opposite to the one
    // it first came from. Its back button sends it out on the left again.
    EXPECT_FLOAT_EQ(form->getPositionX(), 1334);

    // The same two layers are reused.
    logon->onShowRegister();
    director.advance(kSlide);
    EXPECT_EQ(logon->_registerView, form);
    EXPECT_FLOAT_EQ(form->getPositionX(), 0);
    EXPECT_FLOAT_EQ(page->getPositionX(), 1334);

    // The form's back button brings the logon view back.
    form->onButtonClickedEvent(RegisterView::BT_RETURN);
    director.advance(kSlide);
    EXPECT_FLOAT_EQ(form->getPositionX(), -1334);
    EXPECT_FLOAT_EQ(logon->_logonView->getPositionX(), 0);
    EXPECT_TRUE(viewShown());
}

TEST_F(RegisterViewTest, TheAgreementPageSetsTheTickAndReturnsToTheForm) {
    logon->onShowRegister();
    logon->onShowService();
    auto page = logon->_serviceView;
    auto form = logon->_registerView;
    // The tick is on from the start, so the first case below, which turns it off, makes a visible
    // change.
    EXPECT_TRUE(form->bAgreement);

    struct Case {
        int tag;
        bool tick;
    };
    // The order of the cases matters. Cancel takes the tick from on to off, confirm then brings it
    // back, and exit runs with the tick already on and must end with it on. Whichever button is
    // used, the form is back in view and the page is outside on the right.
    for (const auto& c : {Case{ServiceLayer::BT_CANCEL, false}, Case{ServiceLayer::BT_CONFIRM, true},
                          Case{ServiceLayer::BT_EXIT, true}}) {
        SCOPED_TRACE(c.tag);
        logon->onShowService();
        director.advance(kSlide);
        page->onButtonClickedEvent(c.tag);
        director.advance(kSlide);
        // The flag and the check box hold the same state in two places, and both have to follow
        // the page's buttons.
        EXPECT_EQ(form->bAgreement, c.tick);
        EXPECT_EQ(form->cbt_Agreement->isSelected(), c.tick);
        EXPECT_FLOAT_EQ(form->getPositionX(), 0);
        EXPECT_FLOAT_EQ(page->getPositionX(), 1334);
    }

    // The page holds the whole agreement text, the scroll area as high as the text.
    const auto text = engine::FileUtils::getInstance().getStringFromFile(ServiceLayer::kTextFile);
    ASSERT_FALSE(text.empty());
    EXPECT_EQ(page->_strLabel->getString(), text);
    EXPECT_TRUE(page->_strLabel->isLineBreakWithoutSpace());
    // A text shorter than the view would otherwise give an inner area smaller than its window, so
    // the larger of the two heights is expected.
    EXPECT_EQ(page->_scrollView->getInnerContainerSize().height,
              std::max(page->_strLabel->getContentSize().height, page->_scrollView->getContentSize().height));
    EXPECT_FALSE(page->_scrollView->isScrollBarEnabled());
    EXPECT_TRUE(page->_scrollView->isBounceEnabled());
}

// The button applies two checks in turn. The form first refuses an account that is empty or holds
// a dash or blank; what passes goes on to the scene, which demands a phone number. "abc_12" passes
// the first and fails the second, so the message shown tells which check stopped it.
TEST_F(RegisterViewTest, TheRegisterButtonChecksTheAccountCharacters) {
    logon->onShowRegister();
    auto form = logon->_registerView;
    ASSERT_TRUE(form->edit_Account && form->edit_Password && form->edit_RePassword);
    EXPECT_EQ(form->edit_Account->getMaxLength(), 31);
    // Despite its name, this field takes the verification code, as its placeholder says. The
    // password itself is typed into edit_RePassword, which is why the cases below put "secret12"
    // there and expect it in _szPassword.
    EXPECT_EQ(form->edit_Password->getMaxLength(), 26);
    EXPECT_EQ(form->edit_Password->getInputFlag(), engine::EditBox::InputFlag::Password);
    EXPECT_EQ(form->edit_Account->getPlaceHolder(), "请输入手机号");
    EXPECT_EQ(form->edit_Password->getPlaceHolder(), "请输入验证码");

    enum class Then { AccountRefused, PhoneRefused, Registered };
    struct Case {
        const char* name;
        std::string account;
        std::string code;
        Then then;
    };
    const std::vector<Case> cases = {
        {"empty", "", "1234", Then::AccountRefused},
        {"a dash", "ab-c", "1234", Then::AccountRefused},
        {"a blank", "9123 456789", "1234", Then::AccountRefused},
        {"letters, digits and underscore pass, then the scene's number rule", "abc_12", "1234",
         Then::PhoneRefused},
        {"multi-byte characters pass", "名字", "1234", Then::PhoneRefused},
        {"a phone number registers", "9123456789", " 12 34 ", Then::Registered},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ClientFrame::reset();
        // The operation is emptied before each case, so a value found afterwards was set by this
        // click.
        logon->_Operate.reset();
        form->edit_Account->setText(c.account);
        form->edit_RePassword->setText("secret12");
        form->edit_Password->setText(c.code);
        // The toast list is not emptied between cases. The size is compared with the count from
        // before the click, and the newest toast is read from the front.
        const size_t before = toasts().size();
        form->onButtonClickedEvent(RegisterView::BT_REGISTER);
        switch (c.then) {
        case Then::AccountRefused:
            ASSERT_EQ(toasts().size(), before + 1);
            EXPECT_EQ(toasts().front(), yl().getLanguage("input_error_account"));
            EXPECT_FALSE(logon->_Operate);
            break;
        case Then::PhoneRefused:
            ASSERT_EQ(toasts().size(), before + 1);
            EXPECT_EQ(toasts().front(), yl().getLanguage("input_error_phone"));
            EXPECT_FALSE(logon->_Operate);
            break;
        // The blanks typed around and inside the code do not stop the registration.
        case Then::Registered:
            EXPECT_EQ(toasts().size(), before);
            EXPECT_EQ(logon->_Operate, LogonScene::OP_REGISTER);
            EXPECT_EQ(logon->_szAccount, "9123456789");
            EXPECT_EQ(logon->_szPassword, "secret12");
            EXPECT_EQ(ClientFrame::getInstance().logonMode(), 1);
            break;
        }
        // Closes a wait popup that the case may have opened, so that it neither covers the next
        // case nor disturbs the final check that none is open.
        logon->dismissPopWait();
    }

    // The code button asks for a code for the typed number; a bad one is refused at once.
    form->edit_Account->setText("12345");
    form->onButtonClickedEvent(RegisterView::BT_CODE);
    EXPECT_EQ(toasts().front(), yl().getLanguage("input_error_phone"));
    EXPECT_FALSE(logon->_popWait);
}

} // namespace
