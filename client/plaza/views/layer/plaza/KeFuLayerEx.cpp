/*
 * Shows the service's WhatsApp number and turns taps on its three buttons into a copy, a link or a
 * close. The number and the link are read from the server configuration once, while the layer is
 * built, so a later change there does not reach an open popup. All three buttons share one handler
 * that holds the layer weakly.
 */
#include "client/plaza/views/layer/plaza/KeFuLayerEx.h"

#include "base/app/MyApp.h"
#include "base/app/models/AppDF.h"
#include "base/logger.h"
#include "base/packages/mvc/ViewBase.h"
#include "client/app/views/layer/other/Toast.h"
#include "client/external/ExternalFunLayout.h"
#include "client/external/Utils.h"
#include "client/external/platform/MultiPlatform.h"
#include "client/plaza/models/JsonFields.h"
#include "client/plaza/models/yl.h"
#include "client/plaza/views/layer/plaza/PlazaWidgets.h"
#include "engine/UrlOpener.h"
#include "engine/Widget.h"

#include <nlohmann/json.hpp>

namespace client {

namespace {

// The server configuration of the scene's application (the running one when the scene has none).
const nlohmann::json* serverConfigOf(const std::shared_ptr<base::ViewBase>& scene) {
    // A null scene and an application of another type both end in the fallback. The result points
    // into the application, so the caller must not free it or keep it beyond the application's
    // life.
    auto* app = scene ? dynamic_cast<base::MyApp*>(&scene->getApp()) : nullptr;
    if (!app) {
        const auto running = base::currentApp();
        app = running.get();
    }
    return app ? &app->serverConfig() : nullptr;
}

} // namespace

KeFuLayer::Ptr KeFuLayer::create(const std::shared_ptr<base::ViewBase>& scene) {
    auto layer = std::make_shared<KeFuLayer>();
    if (!layer->build(scene)) {
        return nullptr;
    }
    return layer;
}

bool KeFuLayer::build(const std::shared_ptr<base::ViewBase>& scene) {
    _scene = scene;
    const auto& layouts = base::appdf().csb_res;
    const auto file = layouts.find(kLayoutKey);
    // Looked up with find, so a missing key falls back to the fixed path and adds no empty entry
    // to the shared layout table.
    auto root = ExternalFun::loadCSB(file != layouts.end() ? file->second : "plaza/quindalo_kefu.csb", this);
    if (!root) {
        return false;
    }
    node_item = plaza::child(root, {"node_item"});
    if (!node_item) {
        base::print{"customer-service popup: the layout has no node_item"};
        return false;
    }
    ExternalFun::playOpenLayerAnimation(node_item);
    if (const auto* config = serverConfigOf(scene)) {
        // A missing field becomes an empty string, and onButtonPhone then opens nothing.
        whatsappAccount = json::text(*config, "whatsappAccount").value_or("");
        whatsappUrl = json::text(*config, "whatsappUrl").value_or("");
    }
    text_phone = plaza::child(node_item, {"text_phone"});
    plaza::setText(text_phone, whatsappAccount);
    btn_copy = plaza::child(node_item, {"btn_copy"});
    btn_phone = plaza::child(node_item, {"btn_phone"});
    btn_close = plaza::child(node_item, {"btn_close"});
    const std::weak_ptr<KeFuLayer> weak = std::static_pointer_cast<KeFuLayer>(shared_from_this());
    for (const auto& button : {btn_close, btn_copy, btn_phone}) {
        plaza::onPress(button, [weak](engine::Widget* sender) {
            if (auto self = weak.lock()) {
                self->onButtonClicked(sender->getTag(), sender);
            }
        });
    }
    return true;
}

void KeFuLayer::onButtonClicked(int /*tag*/, engine::Widget* button) {
    // A null sender would otherwise equal the first button the layout lacks, and run its action.
    if (!button) {
        return;
    }
    if (button == btn_close.get()) {
        removeFromParent();
    } else if (button == btn_copy.get()) {
        copyPhone();
    } else if (button == btn_phone.get()) {
        onButtonPhone();
    }
}

void KeFuLayer::copyPhone() {
    // Takes the text from the label, not from whatsappAccount, so the player gets exactly what is
    // on screen. A reply that is neither true nor carries an error shows no toast.
    const auto reply = MultiPlatform::getInstance().copyToClipboard(plaza::textOf(text_phone));
    if (reply.isTrue()) {
        showToast(nullptr, yl().getLanguage("copy_sucess"));
    } else if (reply.error) {
        showToast(nullptr, *reply.error);
    }
}

void KeFuLayer::onButtonPhone() {
    // The callback owns a copy of the link and does not touch the layer, so it still works when
    // the popup was closed before the answer came.
    const std::string url = whatsappUrl;
    Utils::getShareText([url](bool ok, const nlohmann::json&) {
        if (!ok) {
            return;
        }
        if (Utils::checkAPPInstalled("whatsapp") && !url.empty()) {
            engine::openURL(url);
        }
    });
}

void KeFuLayer::onButtonFaceBook() {
    showToast(nullptr, std::string("点击了btn_facebook"));
}

} // namespace client
