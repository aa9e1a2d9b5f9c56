// The invite popup, the customer-service popups and the feedback pages on the product's module table,
// in the hall against localplatform: what they show, the server's texts they send on, the host's answers
// and the web pages with their signed address.

#include "client/plaza/views/layer/plaza/FeedbackLayer.h"
#include "client/plaza/views/layer/plaza/KeFuContact.h"
#include "client/plaza/views/layer/plaza/KeFuLayerEx.h"
#include "client/plaza/views/layer/plaza/ShareLayerEx.h"
#include "engine/Clock.h"
#include "engine/WebView.h"
#include "native/Digest.h"
#include "tests/client/ServiceScreensSupport.h"

namespace {

using namespace servicetest;
using client::FeedbackLayer;
using client::KeFuContact;
using client::KeFuLayer;
using client::ShareLayer;
using halltest::json;
using localplatform::RouteFault;

// Opens the service popups and pages from the hall and checks what reaches the outside: addresses
// opened, host calls made, pages loaded. The share texts come from localplatform, whose answers
// are edited or dropped per case, while a scripted host stands in for the phone. Each test enters
// the hall first and does its desktop part before phone(), because nothing in a test turns the
// program back into a desktop. Requests finish in settle(), so the wait count is read before it to
// see whether a tap blocks the screen and after it to see that the wait was lifted.
class ServiceScreens : public ServiceHallTest {
public:
    // Taps the first entry of the list in the hall's right panel, as a player would, and returns
    // the newest share popup, or null if none opened.
    std::shared_ptr<ShareLayer> openInvite() {
        auto list =
            std::dynamic_pointer_cast<engine::ListView>(hall->panel_right->getChildByName("listView"));
        tap(list->getItem(0));
        return popup<ShareLayer>();
    }
    // The share texts the platform answers with from now on.
    void shareTexts(json data) {
        // The edit runs later, when a request is answered, so it holds its own copy of the data.
        // It replaces the whole data object, so a text that a case leaves out is truly absent.
        platform.httpFaults().setRouteEdit("getsharetext", [data](json& reply) { reply["data"] = data; });
    }
    // Searches the whole running scene and not just the hall, so a dialog placed beside the hall
    // is found as well.
    bool dialogSays(const std::string& text) { return findText(director.getRunningScene(), text) != nullptr; }
};

TEST_F(ServiceScreens, TheInvitePopupShowsTheGameIdAndSendsTheServersTextToWhatsAppUnchanged) {
    enterHall();
    // Spaces, an ampersand, a question mark, a hash and a non-ASCII currency sign: each would look
    // different if the text were encoded on the way, so the plain comparison proves that it was
    // not.
    const std::string text = "Play with me & win \u20b9 50: http://127.0.0.1/?g=7 #now";
    struct Case {
        const char* what;
        bool phone;
        bool installed;
        json data;
        std::vector<std::string> urls;
        bool dialog;
    };
    // The desktop case has to stay first, since the host installed for the second case remains for
    // the rest. In the last case WhatsApp is there but its text is not, so neither a link nor a
    // dialog may appear.
    const Case cases[] = {
        {"desktop: no WhatsApp", false, false, {{"valid", true}, {"whatsAppShareText", text}}, {}, true},
        {"phone with WhatsApp",
         true,
         true,
         {{"valid", true}, {"whatsAppShareText", text}},
         {std::string(ShareLayer::kWhatsAppSend) + text},
         false},
        {"phone without WhatsApp", true, false, {{"valid", true}, {"whatsAppShareText", text}}, {}, true},
        {"no WhatsApp text", true, true, {{"valid", true}, {"facebookShareText", text}}, {}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.phone && !scripted) {
            phone();
        }
        if (scripted) {
            installed(c.installed);
        }
        shareTexts(c.data);
        // The opener keeps its requests, so they are cleared to make the comparison below cover
        // this case alone.
        engine::UrlOpener::getInstance().reset();
        auto invite = openInvite();
        ASSERT_TRUE(invite);
        director.advance(0.6);
        EXPECT_EQ(textOf(invite->text_code), std::to_string(GlobalUserItem().dwGameID));
        tap(invite->btn_phone);
        EXPECT_EQ(waits(), 0); // no wait for WhatsApp
        settle();
        EXPECT_EQ(opened(), c.urls);
        EXPECT_EQ(dialogSays("whatsapp is not install"), c.dialog);
        // The dialog outlives the popup. Left in place, it would be found again by dialogSays in
        // the next case.
        for (const auto& child : director.getRunningScene()->getChildren()) {
            if (findText(child, "whatsapp is not install")) {
                child->removeFromParent();
            }
        }
        tap(invite->btn_close);
        EXPECT_FALSE(invite->getParent());
    }
}

TEST_F(ServiceScreens, TheFacebookShareWaitsForTheTextAndSaysHowTheShareWent) {
    enterHall();
    phone();
    struct Case {
        const char* what;
        json data;
        // Null here also means that no toast is expected, as the share is never started.
        const char* answer; // the host's answer; none: no share
        const char* toast;
    };
    const Case cases[] = {
        {"shared", {{"valid", true}, {"facebookShareText", "Join me!"}}, "true", "share_sucess"},
        {"refused", {{"valid", true}, {"facebookShareText", "Join me!"}}, "cancel", "share_fail_tips"},
        {"no Facebook text", {{"valid", true}, {"whatsAppShareText", "Join me!"}}, nullptr, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Calls add up in the scripted host, and the count of shares below must be that of this
        // case.
        scripted->clearCalls();
        shareTexts(c.data);
        if (c.answer) {
            scripted->script("thirdShare", host::ScriptedHost::Script::answers(c.answer));
        }
        auto invite = openInvite();
        director.advance(0.6);
        tap(invite->btn_facebook);
        // Unlike the WhatsApp button, this one puts up a wait at the tap, and it must be gone in
        // every case, also when no text came and nothing was shared.
        EXPECT_EQ(waits(), 1);
        settle();
        director.step(0);
        EXPECT_EQ(waits(), 0);
        const auto shares = scripted->callsOf("thirdShare");
        // Has to stop the test on a mismatch, because the first call's arguments are read next.
        ASSERT_EQ(shares.size(), c.answer ? 1u : 0u);
        if (c.answer) {
            EXPECT_EQ(std::get<std::string>(shares[0].args[0]), "Join me!");
            EXPECT_TRUE(toasted(client::yl().getLanguage(c.toast))) << client::yl().getLanguage(c.toast);
        }
        invite->removeFromParent();
    }
    // An unknown key could yield an empty text, and finding an empty toast would prove nothing, so
    // the language entry itself is checked.
    EXPECT_FALSE(client::yl().getLanguage("share_sucess").empty());
}

TEST_F(ServiceScreens, TheWhatsAppPopupShowsTheConfiguredNumberAndOpensItsLinkOnlyAfterTheServerAnswers) {
    enterHall();
    // The expected number and link are read from the server's own configuration, so the test
    // follows a changed setting. A missing number falls back to an empty string, which the
    // assertion below rejects.
    const auto& config = app->serverConfig();
    const std::string number = config.value("whatsappAccount", "");
    const std::string link = config.value("whatsappUrl", "");
    ASSERT_FALSE(number.empty());
    phone();
    installed(true);
    // The success toast depends on the host reporting that the copy worked.
    scripted->script("copyToClipboard", host::ScriptedHost::Script::returns(true));

    tap(bottom("btn_kefu"));
    auto kefu = popup<KeFuLayer>();
    ASSERT_TRUE(kefu);
    director.advance(0.6);
    EXPECT_EQ(textOf(kefu->text_phone), number);

    tap(kefu->btn_copy);
    const auto copies = scripted->callsOf("copyToClipboard");
    ASSERT_EQ(copies.size(), 1u);
    EXPECT_EQ(std::get<std::string>(copies[0].args[0]), number);
    EXPECT_TRUE(toasted(client::yl().getLanguage("copy_sucess")));

    // The interface unreachable: nothing at all, though WhatsApp is there and the link is set.
    platform.httpFaults().setRoute("getsharetext", RouteFault::NoReply, 1);
    tap(kefu->btn_phone);
    settle();
    EXPECT_TRUE(opened().empty());
    // Whatever the share texts hold, the configured link opens.
    platform.httpFaults().setRouteEdit(
        "getsharetext", [](json& reply) { reply["data"] = json::object(); }, 1);
    tap(kefu->btn_phone);
    settle();
    EXPECT_EQ(opened(), std::vector<std::string>{link});

    tap(kefu->btn_close);
    EXPECT_FALSE(kefu->getParent());
}

TEST_F(ServiceScreens, TheWebChatPopupLoadsTheChatPageHiddenBehindTheWaitOnPhonesOnly) {
    enterHall();
    // A desktop build: the frame and its close button, no web view and no wait.
    hall->onButtonClickedEvent(HallScene::BT_GIVEMONEY, nullptr);
    auto desktop = std::dynamic_pointer_cast<KeFuContact>(hall->getChildByName("kefuContact"));
    ASSERT_TRUE(desktop);
    EXPECT_EQ(desktop->getLocalZOrder(), 6);
    EXPECT_FALSE(desktop->m_webView);
    EXPECT_EQ(waits(), 0);
    director.advance(0.6);
    tap(desktop->btn_Close);
    EXPECT_FALSE(hall->getChildByName("kefuContact"));

    // The web view is decided when the popup is made. The desktop popup has been closed by now,
    // and the ones opened below are built as on a phone.
    phone(engine::TargetPlatform::IPhone);
    struct Case {
        const char* what;
        bool loads;
    };
    for (const Case c : {Case{"the page loads", true}, Case{"the page fails", false}}) {
        SCOPED_TRACE(c.what);
        hall->openKeFuContactLayer();
        auto chat = std::dynamic_pointer_cast<KeFuContact>(hall->getChildByName("kefuContact"));
        ASSERT_TRUE(chat && chat->m_webView);
        auto& view = *chat->m_webView;
        EXPECT_EQ(view.getLoadRequests(), std::vector<std::string>{base::appdf().HTTP_URL + "/chat/"});
        EXPECT_EQ(view.getContentSize().width, 950);
        // The view stays hidden behind the wait until the page reports back, so an unfinished page
        // is not shown.
        EXPECT_FALSE(view.isVisible());
        EXPECT_EQ(waits(), 1);
        // The platform's own pages only; the page's calls are taken and do nothing.
        EXPECT_TRUE(view.simulateNavigation(base::appdf().HTTP_URL + "/chat/room?id=1"));
        EXPECT_FALSE(view.simulateNavigation("https://elsewhere.example/chat/"));
        EXPECT_FALSE(view.simulateNavigation("qvweb://close"));
        if (c.loads) {
            view.simulateDidFinish(view.getURL());
        } else {
            view.simulateDidFail(view.getURL());
        }
        // Both outcomes must lift the wait, or a failed page would leave the hall blocked; only a
        // loaded page becomes visible.
        EXPECT_EQ(waits(), 0);
        EXPECT_EQ(view.isVisible(), c.loads);
        chat->removeFromParent();
    }
}

TEST_F(ServiceScreens, TheFeedbackAddressSignsTheOneTimeValueItCarries) {
    enterHall();
    const auto& user = GlobalUserItem();
    // Two times one second apart must give two different signatures, which shows that the address
    // is worked out afresh for each value.
    for (const long long time : {1700000000LL, 1700000001LL}) {
        const auto address = FeedbackLayer::pageAddress(time);
        ASSERT_TRUE(address);
        // The signed text is the user id, the dynamic password, the time and the key, joined in
        // this order without separators. Any other order gives a different digest.
        const std::string signature = native::md5(std::to_string(*user.dwUserID) + user.szDynamicPass +
                                                  std::to_string(time) + base::clientSettings().signatureKey);
        EXPECT_EQ(*address, base::appdf().HTTP_URL + "/SyncLogin.aspx?userid=" +
                                std::to_string(*user.dwUserID) + "&time=" + std::to_string(time) +
                                "&signature=" + signature + "&url=/Mobile/Feedback.aspx");
    }
    // Without a logged-in user there is nothing to sign, so the result is absent and not an
    // address with an empty id.
    GlobalUserItem().dwUserID.reset();
    EXPECT_FALSE(FeedbackLayer::pageAddress(1700000000));
}

TEST_F(ServiceScreens, TheFeedbackPagesAreHallPagesWithTheSignedPageOnPhonesOnly) {
    enterHall();
    // Desktop: the layout and its back button, no web view and no wait.
    hall->onChangeShowMode(YL::SCENE_FEEDBACK);
    director.advance(0.3);
    auto page = std::dynamic_pointer_cast<FeedbackLayer>(hall->getPage(YL::SCENE_FEEDBACK));
    ASSERT_TRUE(page);
    EXPECT_FALSE(page->m_webView);
    EXPECT_EQ(waits(), 0);
    // The list page over it, and back through both.
    hall->onChangeShowMode(YL::SCENE_FEEDBACKLIST);
    director.advance(0.3);
    auto list = std::dynamic_pointer_cast<client::FeedbackListLayer>(hall->getPage(YL::SCENE_FEEDBACKLIST));
    ASSERT_TRUE(list);
    tap(list->m_csbNode->getChildByName("btn_back"));
    director.advance(0.3);
    EXPECT_EQ(hall->topPage(), YL::SCENE_FEEDBACK);
    // Going back builds a new page, so the pointer fetched earlier no longer belongs to the one on
    // screen and has to be looked up again.
    page = std::dynamic_pointer_cast<FeedbackLayer>(hall->getPage(YL::SCENE_FEEDBACK)); // made anew
    ASSERT_TRUE(page);
    tap(page->m_csbNode->getChildByName("btn_back"));
    director.advance(0.3);
    EXPECT_EQ(hall->topPage(), YL::SCENE_ROOMLIST);
    settle();

    // A phone: the signed page, hidden until it has loaded.
    phone(engine::TargetPlatform::Android);
    // Taken before the page opens, so that it is a lower bound for the time found in the address.
    const auto before = engine::Clock::instance().epochSeconds();
    hall->onChangeShowMode(YL::SCENE_FEEDBACK);
    page = std::dynamic_pointer_cast<FeedbackLayer>(hall->getPage(YL::SCENE_FEEDBACK));
    ASSERT_TRUE(page && page->m_webView);
    auto& view = *page->m_webView;
    ASSERT_EQ(view.getLoadRequests().size(), 1u);
    const std::string url = view.getLoadRequests()[0];
    // 6 is the length of the time parameter's prefix, so this is the position of its first digit;
    // the number ends at the next ampersand.
    const auto timeAt = url.find("&time=") + 6;
    const long long time = std::stoll(url.substr(timeAt, url.find('&', timeAt) - timeAt));
    EXPECT_GE(time, before);
    // Rebuilding the address from the time it carries checks the signature without having to stop
    // the clock.
    EXPECT_EQ(url, *FeedbackLayer::pageAddress(time));
    EXPECT_EQ(view.getContentSize().width, 1260);
    EXPECT_EQ(view.getPosition(), (engine::Vec2{667, 322}));
    EXPECT_FALSE(view.isVisible());
    EXPECT_EQ(waits(), 1);
    view.simulateDidFinish(url);
    EXPECT_TRUE(view.isVisible());
    EXPECT_EQ(waits(), 0);
    // The address carries the signature: no log line has it.
    const std::string signature = url.substr(url.find("&signature=") + 11, 32);
    EXPECT_FALSE(logged(signature));
}

} // namespace
