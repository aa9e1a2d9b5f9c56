/*
 * Builds the two feedback pages from their layout files and passes their button events to the hall
 * by tag. Each create makes the object with make_shared, stores the hall and only then runs build,
 * because build calls shared_from_this, which needs an owning shared_ptr. A layout that does not
 * load makes build return false and create return null. Both pages hold the hall weakly and lock
 * it for each event, so a press after the hall is gone changes no page.
 */
#include "client/plaza/views/layer/plaza/FeedbackLayer.h"

#include "base/NumberText.h"
#include "base/app/models/AppDF.h"
#include "base/logger.h"
#include "client/external/ExternalFunLayout.h"
#include "client/external/platform/MultiPlatform.h"
#include "client/plaza/models/GlobalUserItem.h"
#include "client/plaza/models/yl.h"
#include "client/plaza/views/HallScene.h"
#include "client/plaza/views/layer/plaza/PlazaWidgets.h"
#include "client/plaza/views/layer/plaza/WebPage.h"
#include "engine/Clock.h"
#include "engine/Director.h"
#include "engine/Layout.h"
#include "engine/WebView.h"
#include "engine/Widget.h"

namespace client {

namespace {
constexpr engine::Size kWebSize{1260, 580};
constexpr engine::Vec2 kWebPosition{667, 322};
} // namespace

FeedbackLayer::Ptr FeedbackLayer::create(const std::shared_ptr<HallScene>& scene) {
    auto layer = std::make_shared<FeedbackLayer>();
    // Set before build runs, since build passes the hall on to openWebPage.
    layer->_scene = scene;
    if (!layer->build()) {
        return nullptr;
    }
    return layer;
}

std::shared_ptr<engine::Layer> FeedbackLayer::createFeedbackList(const std::shared_ptr<HallScene>& scene) {
    return FeedbackListLayer::create(scene);
}

std::optional<std::string> FeedbackLayer::pageAddress(long long epochSeconds) {
    const auto& user = GlobalUserItem();
    // Tests that an id is present, not its value, so an id of 0 would still get an address.
    if (!user.dwUserID) {
        return std::nullopt;
    }
    // The signature covers the same seconds that go into "&time=" below; signing one time and
    // sending another would make the two disagree. For user 1234 at 1700000000 the query starts
    // "userid=1234&time=1700000000&signature=".
    auto signature = user.getSignature(static_cast<double>(epochSeconds));
    if (!signature) {
        return std::nullopt;
    }
    return base::appdf().HTTP_URL +
           "/SyncLogin.aspx?userid=" + base::numberToText(static_cast<long long>(*user.dwUserID)) +
           "&time=" + base::numberToText(epochSeconds) + "&signature=" + *signature +
           "&url=/Mobile/Feedback.aspx";
}

bool FeedbackLayer::build() {
    auto [holder, node] = ExternalFun::loadRootCSB(kLayoutFile, this);
    if (!node) {
        return false;
    }
    m_csbNode = node;
    // The callback is stored in a child of m_csbNode, which this page owns. A strong pointer in it
    // would close a ring of owners and keep the page alive for good.
    const std::weak_ptr<FeedbackLayer> weak = std::static_pointer_cast<FeedbackLayer>(shared_from_this());
    // A layout without "btn_back" still gives a page, only without that way out; build fails on a
    // missing root alone.
    if (auto back = m_csbNode->getChildByName("btn_back")) {
        back->setTag(BT_BACK);
        plaza::onRelease(
            back,
            [weak](engine::Widget* sender) {
                if (auto self = weak.lock()) {
                    self->onButtonClickedEvent(sender->getTag(), sender);
                }
            },
            plaza::Click::Silent);
    }
    if (showsWebPages()) {
        // One time value for the address and its signature.
        const auto now = static_cast<long long>(engine::Clock::instance().epochSeconds());
        // Without a logon or a signature there is no address: the page still opens, m_webView
        // stays null and build reports success.
        if (const auto address = pageAddress(now)) {
            WebPageSpec spec;
            spec.size = kWebSize;
            spec.position = kWebPosition;
            spec.url = *address;
            m_webView = openWebPage(*this, spec, _scene);
        }
    }
    return true;
}

// The hall is locked once for all cases, and the cases that use it check it. Tags without a case,
// BT_NONE among them, fall to the default and do nothing.
void FeedbackLayer::onButtonClickedEvent(int tag, engine::Widget* /*button*/) {
    auto hall = _scene.lock();
    switch (tag) {
    case BT_BACK:
        if (hall) {
            hall->onKeyBack();
        }
        break;
    case BT_PICK_IMAGE:
        // The picked image's path comes back as a text; the page does nothing further with it.
        MultiPlatform::getInstance().pickImg([](const std::string&) {});
        break;
    case BT_LIST:
        if (hall) {
            hall->onChangeShowMode(std::optional<int>(YL::SCENE_FEEDBACKLIST));
        }
        break;
    default:
        break;
    }
}

FeedbackListLayer::Ptr FeedbackListLayer::create(const std::shared_ptr<HallScene>& scene) {
    auto layer = std::make_shared<FeedbackListLayer>();
    layer->_scene = scene;
    if (!layer->build()) {
        return nullptr;
    }
    return layer;
}

bool FeedbackListLayer::build() {
    auto [holder, node] = ExternalFun::loadRootCSB(kLayoutFile, this);
    if (!node) {
        return false;
    }
    m_csbNode = node;
    ExternalFun::FixScaleUI(m_csbNode);
    const float visibleHeight = engine::Director::getInstance().getVisibleSize().height;
    // Moves the layout down by half of the visible height beyond 750: a height of 850 gives -50,
    // 750 gives 0, and 650 would move it up by 50.
    m_csbNode->setPositionY(-(visibleHeight - 750) / 2);
    const std::weak_ptr<FeedbackListLayer> weak =
        std::static_pointer_cast<FeedbackListLayer>(shared_from_this());
    if (auto back = m_csbNode->getChildByName("btn_back")) {
        // The tag comes from FeedbackLayer, as both pages share one set of button tags;
        // onButtonClickedEvent below compares with the same constant.
        back->setTag(FeedbackLayer::BT_BACK);
        plaza::onPress(
            back,
            [weak](engine::Widget* sender) {
                if (auto self = weak.lock()) {
                    self->onButtonClickedEvent(sender->getTag(), sender);
                }
            },
            plaza::Click::Silent);
    }
    return true;
}

void FeedbackListLayer::onButtonClickedEvent(int tag, engine::Widget* /*button*/) {
    if (tag != FeedbackLayer::BT_BACK) {
        return;
    }
    if (auto hall = _scene.lock()) {
        hall->onKeyBack();
    }
}

} // namespace client
