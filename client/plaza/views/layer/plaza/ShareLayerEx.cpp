/*
 * Shows the player's game id as an invite code and sends the server's invitation text to WhatsApp
 * or Facebook. create builds the layer from its layout, and the three buttons share one press
 * handler that leads to onButtonClicked. Each share button requests the text anew and goes on in
 * the reply's callback, which may run after the popup has closed. For that reason the callbacks
 * hold no strong pointer to the layer or the hall.
 */
#include "client/plaza/views/layer/plaza/ShareLayerEx.h"

#include "base/NumberText.h"
#include "base/app/models/AppDF.h"
#include "base/logger.h"
#include "client/app/views/layer/other/Toast.h"
#include "client/external/ExternalFunLayout.h"
#include "client/external/Utils.h"
#include "client/external/platform/MultiPlatform.h"
#include "client/plaza/models/GlobalUserItem.h"
#include "client/plaza/models/JsonFields.h"
#include "client/plaza/models/yl.h"
#include "client/plaza/views/HallScene.h"
#include "client/plaza/views/layer/plaza/PlazaWidgets.h"
#include "engine/UrlOpener.h"
#include "engine/Widget.h"

#include <nlohmann/json.hpp>

namespace client {

namespace {

// The text of that key in the share-text reply's data, when it is a text.
std::optional<std::string> shareText(const nlohmann::json& reply, const char* key) {
    // On a reply that is not an object, find gives end(), so that case, a missing "data" and a
    // "data" of another type all end in nullopt.
    const auto data = reply.find("data");
    if (data == reply.end() || !data->is_object()) {
        return std::nullopt;
    }
    const auto text = data->find(key);
    if (text == data->end() || !text->is_string()) {
        return std::nullopt;
    }
    return text->get<std::string>();
}

} // namespace

ShareLayer::Ptr ShareLayer::create(const std::shared_ptr<HallScene>& scene) {
    auto layer = std::make_shared<ShareLayer>();
    layer->_scene = scene;
    // build calls shared_from_this, so it can run only once the shared pointer exists, not from a
    // constructor.
    if (!layer->build()) {
        return nullptr;
    }
    return layer;
}

bool ShareLayer::build() {
    const auto& layouts = base::appdf().csb_res;
    const auto file = layouts.find(kLayoutKey);
    // The fixed path is used when the layout table has no entry for the key.
    auto root = ExternalFun::loadCSB(file != layouts.end() ? file->second : "plaza/quindalo_share.csb", this);
    if (!root) {
        return false;
    }
    node_item = plaza::child(root, {"node_item"});
    if (!node_item) {
        base::print{"invite popup: the layout has no node_item"};
        return false;
    }
    ExternalFun::playOpenLayerAnimation(node_item);
    text_code = plaza::child(node_item, {"text_code"});
    plaza::setText(text_code, base::numberToText(static_cast<long long>(GlobalUserItem().dwGameID)));
    btn_close = plaza::child(node_item, {"btn_close"});
    btn_phone = plaza::child(node_item, {"btn_phone"});
    btn_facebook = plaza::child(node_item, {"btn_facebook"});
    const std::weak_ptr<ShareLayer> weak = std::static_pointer_cast<ShareLayer>(shared_from_this());
    for (const auto& button : {btn_close, btn_phone, btn_facebook}) {
        plaza::onPress(button, [weak](engine::Widget* sender) {
            if (auto self = weak.lock()) {
                self->onButtonClicked(sender->getTag(), sender);
            }
        });
    }
    return true;
}

void ShareLayer::onButtonClicked(int /*tag*/, engine::Widget* button) {
    // A button the layout lacks is kept as a null pointer, so a null sender would match it in the
    // comparisons below.
    if (!button) {
        return;
    }
    if (button == btn_close.get()) {
        removeFromParent();
    } else if (button == btn_phone.get()) {
        onButtonPhone();
    } else if (button == btn_facebook.get()) {
        onButtonFaceBook();
    }
}

void ShareLayer::onButtonPhone() {
    // The callback captures nothing, so the share still goes through when the popup is closed
    // before the reply comes.
    Utils::getShareText([](bool ok, const nlohmann::json& reply) {
        if (!ok) {
            return;
        }
        // The app is looked for only after a good reply, and without it the press ends with no
        // message.
        if (!Utils::checkAPPInstalled("whatsapp")) {
            return;
        }
        // The server's text goes out exactly as it came.
        if (const auto text = shareText(reply, "whatsAppShareText")) {
            engine::openURL(kWhatsAppSend + *text);
        }
    });
}

void ShareLayer::onButtonFaceBook() {
    auto hall = _scene.lock();
    if (hall) {
        hall->showPopWait();
    }
    std::weak_ptr<HallScene> weakHall = hall;
    Utils::getShareText([weakHall](bool ok, const nlohmann::json& reply) {
        // The wait is taken down before the result is looked at, so a failed request or a reply
        // without text does not leave it up.
        if (auto h = weakHall.lock()) {
            h->dismissPopWait();
        }
        if (!ok) {
            return;
        }
        const auto text = shareText(reply, "facebookShareText");
        if (!text) {
            return;
        }
        MultiPlatform::getInstance().thirdShare(*text, [](const std::string& answer) {
            // Only the exact answer "true" counts as success. Any other text, such as "True" or
            // "1", shows the failure toast.
            const char* key = answer == "true" ? "share_sucess" : "share_fail_tips";
            showToast(nullptr, yl().getLanguage(key));
        });
    });
}

} // namespace client
