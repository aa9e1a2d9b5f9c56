/*
 * Lets the player type a new nickname, checks it and sends it to the server. Finishing the typing
 * corrects the text in the box, while the confirm button only accepts or refuses it. The name sent
 * is remembered in the layer, because an accepted answer comes later and the profile popup is then
 * updated from that copy. Both the profile popup and its hall are held weakly, so either may be
 * gone by then.
 */
#include "client/plaza/views/layer/plaza/ModifyNickNameLayer.h"

#include "base/app/models/AppDF.h"
#include "base/external/ExternalFun.h"
#include "base/logger.h"
#include "client/app/views/layer/other/Toast.h"
#include "client/external/ExternalFunLayout.h"
#include "client/external/ExternalFunText.h"
#include "client/plaza/models/ClientFrame.h"
#include "client/plaza/models/JsonFields.h"
#include "client/plaza/models/yl.h"
#include "client/plaza/views/HallScene.h"
#include "client/plaza/views/layer/plaza/PlazaWidgets.h"
#include "client/plaza/views/layer/plaza/UserInfoLayerEx.h"
#include "engine/Director.h"
#include "engine/EditBox.h"
#include "engine/Event.h"
#include "engine/EventDispatcher.h"

#include <algorithm>

namespace client {
namespace {

void tip(const char* key) {
    showToast(nullptr, yl().getLanguage(key));
}

std::string withoutBlanks(std::string text) {
    // Removes every space character, inside the name as well as at its ends; tabs and other white
    // space stay.
    text.erase(std::remove(text.begin(), text.end(), ' '), text.end());
    return text;
}

} // namespace

ModifyNickNameLayer::Ptr ModifyNickNameLayer::create(const std::shared_ptr<UserInfoLayer>& profile) {
    auto layer = std::make_shared<ModifyNickNameLayer>();
    layer->parentscene = profile;
    plaza::dim(*layer, 180);
    if (!layer->build()) {
        return nullptr;
    }
    return layer;
}

bool ModifyNickNameLayer::build() {
    auto root = ExternalFun::loadCSB(base::appdf().csb_res[kLayoutKey], this);
    auto bg = plaza::child(root, {"Panel_1", "bg"});
    if (!bg) {
        base::print{"ModifyNickNameLayer: the layout has no Panel_1/bg"};
        return false;
    }
    ExternalFun::playOpenLayerAnimation(bg);
    plaza::EditSpec spec;
    // This limits the characters the box takes; the width limit kMaxWidth is a separate measure,
    // checked in onNameReturned and onSure.
    spec.maxLength = kMaxCharacters;
    spec.fontSize = 28;
    spec.placeholder = yl().getLanguage("nickname_tips_1");
    tf_newname = plaza::replaceTextField(bg->getChildByName("tf_newname"), spec);
    std::weak_ptr<ModifyNickNameLayer> weak = std::static_pointer_cast<ModifyNickNameLayer>(shared_from_this());
    if (tf_newname) {
        tf_newname->setEventHandler([weak](engine::EditBox::EventType type, engine::EditBox* box) {
            if (type != engine::EditBox::EventType::Return) {
                return;
            }
            if (auto self = weak.lock()) {
                self->onNameReturned(box->getText());
            }
        });
    }
    for (const char* name : {"btn_close", "btn_close1"}) {
        plaza::onPress(bg->getChildByName(name), [weak](engine::Widget*) {
            if (auto self = weak.lock()) {
                self->removeFromParent();
            }
        });
    }
    plaza::onPress(bg->getChildByName("btn_sure"), [weak](engine::Widget*) {
        if (auto self = weak.lock()) {
            self->onSure();
        }
    });
    // Registered after the last failure return, so a layer that fails to build leaves no listener
    // behind. The dispatcher holds it independently of the layer, which is why onExit has to
    // remove it.
    tb_listen = engine::Director::getInstance().getEventDispatcher().addCustomListener(
        kChangeNickEvent,
        [weak](const engine::EventCustom& event) {
            if (auto self = weak.lock()) {
                self->customEventHandler(event);
            }
        },
        1);
    return true;
}

void ModifyNickNameLayer::onExit() {
    LayerColor::onExit();
    if (tb_listen) {
        engine::Director::getInstance().getEventDispatcher().removeEventListener(tb_listen);
        // Clearing the pointer makes a second exit skip the removal.
        tb_listen = nullptr;
    }
}

void ModifyNickNameLayer::onNameReturned(const std::string& typed) {
    if (base::trim(typed).empty()) {
        tip("nickname_tips_2");
        return;
    }
    const auto filtered = ExternalFun::filter_spec_chars(typed);
    std::string kept = filtered.text;
    // A name with special characters gets the filtered text back, without a width check in this
    // pass; onSure measures it before anything is sent.
    if (filtered.hadSpecial || kept.empty()) {
        tip("nickname_tips_3");
    } else {
        const auto cut = ExternalFun::getMaxStringLen(kept, kMaxWidth);
        // A cut index means the text was too wide: fourteen letters measure 14 against the limit
        // of 12, so the box keeps only the prefix that fits.
        if (cut.cutIndex) {
            tip("nickname_tips_4");
            kept = cut.prefix;
        }
    }
    if (tf_newname) {
        tf_newname->setText(kept);
    }
}

void ModifyNickNameLayer::onSure() {
    const std::string typed = tf_newname ? tf_newname->getText() : std::string();
    // The copy without spaces serves the checks only: "ab cd" counts as 4. onConfirm reads the box
    // again and sends its text.
    const std::string compact = withoutBlanks(typed);
    if (base::trim(compact).empty()) {
        tip("nickname_tips_2");
        return;
    }
    // A width of exactly 12 passes.
    if (ExternalFun::stringLen(compact) > kMaxWidth) {
        tipsFaild();
        return;
    }
    onConfirm();
}

void ModifyNickNameLayer::tipsFaild() {
    tip("nickname_tips_6");
}

void ModifyNickNameLayer::onConfirm() {
    // Stored before sending, since onModifyCallBack and customEventHandler pass newname on to the
    // profile popup.
    newname = tf_newname ? tf_newname->getText() : std::string();
    ClientFrame::getInstance().sendModifyUserInfo(newname);
    auto profile = parentscene.lock();
    // The request is already out here; a profile or hall that is gone only means that no waiting
    // popup is shown.
    if (auto hall = profile ? profile->_scene.lock() : nullptr) {
        hall->showPopWait();
    }
}

void ModifyNickNameLayer::onModifyCallBack() {
    if (auto profile = parentscene.lock()) {
        profile->reSetNickname(newname);
    }
    // Removal comes last, after the members have been used, because it can release the layer.
    removeFromParent();
}

void ModifyNickNameLayer::customEventHandler(const engine::EventCustom& event) {
    if (event.getEventName() != kChangeNickEvent) {
        return;
    }
    const auto& data = event.getData();
    const auto msg = json::text(data, "msg");
    // A missing result is an empty optional, which does not equal 1, so it counts as a refusal.
    if (json::number(data, "result") == std::optional<double>(1)) {
        showToast(nullptr, msg);
        if (auto profile = parentscene.lock()) {
            profile->reSetNickname(newname);
        }
        removeFromParent();
        return;
    }
    // A refusal leaves the editor open for another try, and an absent or empty message is replaced
    // by the standard text.
    showToast(nullptr, msg && !msg->empty() ? *msg : yl().getLanguage("nickname_tips_5"));
}

} // namespace client
