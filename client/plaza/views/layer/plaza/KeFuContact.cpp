/*
 * Builds the chat popup from its layout file and hangs a web page inside its frame. The factory
 * first puts the layer under a shared pointer, then runs the build step, and gives back null when
 * that step fails. Taps reach the popup through a weak pointer, so one that arrives after it is
 * gone does nothing.
 */
#include "client/plaza/views/layer/plaza/KeFuContact.h"

#include "base/app/models/AppDF.h"
#include "base/logger.h"
#include "client/external/ExternalFunLayout.h"
#include "client/plaza/views/HallScene.h"
#include "client/plaza/views/layer/plaza/PlazaWidgets.h"
#include "client/plaza/views/layer/plaza/WebPage.h"
#include "engine/CSLoader.h"
#include "engine/WebView.h"
#include "engine/Widget.h"

namespace client {

namespace {
constexpr float kWidth = 1334;
constexpr float kHeight = 750;
constexpr engine::Size kWebSize{950, 550};
} // namespace

KeFuContact::Ptr KeFuContact::create(const std::shared_ptr<HallScene>& scene) {
    auto layer = std::make_shared<KeFuContact>();
    layer->_scene = scene;
    if (!layer->build()) {
        return nullptr;
    }
    return layer;
}

bool KeFuContact::build() {
    setColor({0, 0, 0});
    setOpacity(180);
    setContentSize({kWidth, kHeight});
    auto root = engine::CSLoader::createNode(kLayoutFile);
    if (!root) {
        return false;
    }
    addChild(root);
    m_frame = root->getChildByName("bg");
    if (!m_frame) {
        base::print{"web-chat popup: the layout has no bg"};
        return false;
    }
    ExternalFun::FixScaleUI(m_frame, true);
    ExternalFun::playOpenLayerAnimation(m_frame);
    btn_Close = m_frame->getChildByName("btn_Close");
    // shared_from_this needs an owning shared pointer, so build must run from create and not from
    // a constructor.
    const std::weak_ptr<KeFuContact> weak = std::static_pointer_cast<KeFuContact>(shared_from_this());
    plaza::onPress(btn_Close, [weak](engine::Widget* sender) {
        if (auto self = weak.lock()) {
            self->onButtonClicked(sender->getTag(), sender);
        }
    });
    if (showsWebPages()) {
        loadWebView();
    }
    return true;
}

void KeFuContact::loadWebView() {
    // A second call leaves the existing web view alone; reloadWebView is the way to refresh it.
    if (!m_frame || m_webView) {
        return;
    }
    const auto inner = m_frame->getChildByName("bg");
    WebPageSpec spec;
    spec.size = kWebSize;
    spec.position = inner ? inner->getPosition() : engine::Vec2{};
    spec.url = base::appdf().HTTP_URL + kChatPath;
    spec.scheme = kPageScheme;
    m_webView = openWebPage(*m_frame, spec, _scene);
}

void KeFuContact::reloadWebView() {
    if (m_webView) {
        m_webView->reload();
    }
}

void KeFuContact::onButtonClicked(int /*tag*/, engine::Widget* button) {
    // The null check matters: without it a null sender would match a null btn_Close and remove the
    // popup.
    if (button && button == btn_Close.get()) {
        removeFromParent();
    }
}

} // namespace client
