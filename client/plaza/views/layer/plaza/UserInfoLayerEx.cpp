/*
 * Shows the player's own record from GlobalUserItem in a popup and lets the player change it
 * through child popups and a Facebook logon. build loads the layout, wires the buttons and
 * registers for the user-info event; each such event runs init, which fills the texts and the head
 * again. The nickname and avatar popups are given this layer, and a server result reaching
 * onChangeCallBack goes on to the one opened last. Button, event and network callbacks hold the
 * layer weakly, so one that comes after it is gone does nothing.
 */
#include "client/plaza/views/layer/plaza/UserInfoLayerEx.h"

#include "base/app/models/AppDF.h"
#include "base/logger.h"
#include "client/app/views/layer/other/Toast.h"
#include "client/external/ExternalFunDevice.h"
#include "client/external/ExternalFunLayout.h"
#include "client/external/ExternalFunScore.h"
#include "client/external/ExternalFunSound.h"
#include "client/external/HeadSprite.h"
#include "client/external/Utils.h"
#include "client/external/platform/MultiPlatform.h"
#include "client/header/Protocol.h"
#include "client/plaza/models/GlobalSwitch.h"
#include "client/plaza/models/GlobalUserItem.h"
#include "client/plaza/models/JsonFields.h"
#include "client/plaza/models/yl.h"
#include "client/plaza/views/HallScene.h"
#include "client/plaza/views/layer/plaza/ChangeHeadLayerEx.h"
#include "client/plaza/views/layer/plaza/ModifyNickNameLayer.h"
#include "client/plaza/views/layer/plaza/PlazaWidgets.h"
#include "engine/Button.h"
#include "engine/Director.h"
#include "engine/Event.h"
#include "engine/EventDispatcher.h"
#include "engine/ImageView.h"

namespace client {

using Json = nlohmann::json;

namespace {

void toast(const std::optional<std::string>& text) {
    showToast(nullptr, text);
}

// Accepts a flag sent as a boolean or as a number: true and 1 give true, while 0, a missing key, a
// record that is no object and a value numberOf cannot read give false.
bool flagOf(const Json& record, const char* key) {
    if (!record.is_object() || !record.contains(key)) {
        return false;
    }
    const Json& value = record[key];
    if (value.is_boolean()) {
        return value.get<bool>();
    }
    return json::numberOf(value).value_or(0) != 0;
}

} // namespace

UserInfoLayer::Ptr UserInfoLayer::create(const std::shared_ptr<HallScene>& hall) {
    auto layer = std::make_shared<UserInfoLayer>();
    layer->_scene = hall;
    if (hall) {
        hall->getCustomid();
    }
    // build calls shared_from_this, so it can run only once a shared pointer owns the layer, not
    // from a constructor.
    if (!layer->build()) {
        return nullptr;
    }
    return layer;
}

bool UserInfoLayer::build() {
    auto root = ExternalFun::loadCSB(base::appdf().csb_res[kLayoutKey], this);
    panel_ = root ? root->getChildByName("panel_layout") : nullptr;
    // The other methods use panel_ without a check, so a layer without it must not get out of
    // create.
    if (!panel_) {
        base::print{"UserInfoLayer: the layout has no panel_layout"};
        return false;
    }
    // The buttons belong to this layer's own tree; a strong pointer in their callbacks would make
    // the layer keep itself alive for good.
    std::weak_ptr<UserInfoLayer> weak = std::static_pointer_cast<UserInfoLayer>(shared_from_this());
    const auto wire = [&](const std::shared_ptr<engine::Node>& button, void (UserInfoLayer::*act)()) {
        plaza::onPress(button, [weak, act](engine::Widget*) {
            if (auto self = weak.lock()) {
                ((*self).*act)();
            }
        });
    };
    wire(panel_->getChildByName("btn_modyname"), &UserInfoLayer::openModifyLayer);
    wire(panel_->getChildByName("btn_facebook"), &UserInfoLayer::bandingFaceBook);
    wire(panel_->getChildByName("btn_head"), &UserInfoLayer::openChangeHeadLayer);
    wire(plaza::child(panel_, {"Image_1", "head_bt"}), &UserInfoLayer::openChangeHeadLayer);
    plaza::onPress(panel_->getChildByName("btn_register"), [weak](engine::Widget*) {
        auto self = weak.lock();
        auto hall = self ? self->_scene.lock() : nullptr;
        if (hall) {
            hall->openBindingLayer(YL::SCENE_BINDING);
        }
    });
    // Hiding leaves the panel, the head and the listener in place, so user-info events go on
    // refreshing the popup while it is closed.
    plaza::onPress(panel_->getChildByName("btn_close"), [weak](engine::Widget*) {
        if (auto self = weak.lock()) {
            self->setVisible(false);
        }
    });
    m_listener = engine::Director::getInstance().getEventDispatcher().addCustomListener(
        YL::QV_USERINFO_NOTIFY,
        [weak](const engine::EventCustom&) {
            if (auto self = weak.lock()) {
                self->onUserInfoChange();
            }
        },
        1);
    init();
    return true;
}

void UserInfoLayer::onExit() {
    Layer::onExit();
    // The dispatcher outlives this layer, so the listener has to be taken out here. Clearing the
    // pointer makes a second exit skip the removal.
    if (m_listener) {
        engine::Director::getInstance().getEventDispatcher().removeEventListener(m_listener);
        m_listener = nullptr;
    }
}

// Runs at build and again on each user-info event, so it has to be repeatable. The nickname goes
// through Utils::stringFormat here, whereas reSetNickname shows it unchanged.
void UserInfoLayer::init() {
    const auto& user = GlobalUserItem();
    plaza::setText(panel_->getChildByName("text_nickname"), Utils::stringFormat(user.szNickName, 15));
    plaza::setText(panel_->getChildByName("text_id"), "ID:" + std::to_string(user.dwGameID));
    plaza::setText(panel_->getChildByName("text_money"), ExternalFun::ChangeScore(user.lUserScore));
    // The old head goes first; otherwise each refresh would leave one more sprite in the frame.
    if (head) {
        head->removeFromParent();
        head = nullptr;
    }
    if (auto frame = panel_->getChildByName("Image_1")) {
        head = HeadSprite::create(HeadSprite::CLIP, HeadRecord::of(user), kHeadSize, HeadSprite::kDefaultStencil);
        if (head) {
            const engine::Size size = frame->getContentSize();
            head->setAnchorPoint({0.5f, 0.5f});
            head->setPosition(size.width / 2, size.height / 2);
            // The negative order draws the head beneath siblings of order 0 or more.
            frame->addChild(head, -1);
        }
    }
    refreshLayer();
}

void UserInfoLayer::refreshLayer() {
    const auto& user = GlobalUserItem();
    auto facebook = panel_->getChildByName("btn_facebook");
    auto caption = panel_->getChildByName("Text_1");
    auto phone = panel_->getChildByName("btn_register");
    plaza::show(phone, false);
    // A stored Facebook id is the sole mark of a finished binding, so onFacebookLogon must set
    // szFaceBook before it calls refreshLayer.
    const bool bound = !user.szFaceBook.empty();
    plaza::show(facebook, !bound);
    plaza::show(caption, !bound);
    // This switch comes last so that it overrides the binding state: even an unbound player then
    // sees no Facebook button or caption.
    if (GlobalSwitch().getValue("is_google_play")) {
        plaza::show(facebook, false);
        plaza::show(phone, false);
        plaza::show(caption, false);
    }
}

void UserInfoLayer::onUserInfoChange() {
    init();
}

// No user-info event is posted here, so both labels have to be set by hand.
void UserInfoLayer::reSetNickname(const std::string& name) {
    plaza::setText(panel_->getChildByName("text_nickname"), name);
    GlobalUserItem().szNickName = name;
    if (auto hall = _scene.lock()) {
        plaza::setText(hall->nickNameText, name);
    }
}

// Updates the existing sprite in place instead of making a new one as init does; without a head
// there is nothing to do.
void UserInfoLayer::reSetHeadImg() {
    if (head) {
        head->updateHead(HeadRecord::of(GlobalUserItem()));
    }
}

// Each call makes a new popup and points modlayer at it, so a later nickname result reaches the
// newest one.
void UserInfoLayer::openModifyLayer() {
    modlayer = ModifyNickNameLayer::create(std::static_pointer_cast<UserInfoLayer>(shared_from_this()));
    if (modlayer) {
        addChild(modlayer);
    }
}

void UserInfoLayer::openChangeHeadLayer() {
    mname = ChangeHeadLayer::create(std::static_pointer_cast<UserInfoLayer>(shared_from_this()));
    if (mname) {
        addChild(mname);
    }
}

// First of two steps: the platform logon yields an id, which onFacebookLogon then sends to the
// server. Each step raises the hall's wait once and lowers it when its own answer comes, so the
// calls must stay paired.
void UserInfoLayer::bandingFaceBook() {
    auto hall = _scene.lock();
    if (!hall) {
        return;
    }
    hall->showPopWait();
    std::weak_ptr<UserInfoLayer> weak = std::static_pointer_cast<UserInfoLayer>(shared_from_this());
    // Whether the logon started does not matter here: without it no result comes and the wait ends by
    // its time-out.
    MultiPlatform::getInstance().thirdPartyLogin(YL::ThirdParty::FACEBOOK, [weak](const std::string& result) {
        if (auto self = weak.lock()) {
            self->onFacebookLogon(result);
        }
    });
}

void UserInfoLayer::onFacebookLogon(const std::string& result) {
    auto hall = _scene.lock();
    if (!hall) {
        return;
    }
    hall->dismissPopWait();
    // With exceptions turned off, unreadable text parses to a discarded value, which is no object.
    // Such a result therefore ends quietly below, after the wait has already been lowered.
    const Json parsed = Json::parse(result, nullptr, false);
    if (result.empty() || !parsed.is_object()) {
        return;
    }
    // The comparison is between optionals, so a missing code differs from 0 and counts as a
    // failure too. For example, code 1 with a msg shows that msg and sends nothing to the server.
    if (json::number(parsed, "code") != std::optional<double>(0)) {
        toast(json::text(parsed, "msg"));
        return;
    }
    const std::string id = json::text(parsed, "id").value_or("");
    hall->showPopWait();
    std::weak_ptr<UserInfoLayer> weak = std::static_pointer_cast<UserInfoLayer>(shared_from_this());
    // The id is captured by value because this function has returned by the time a later reply
    // arrives.
    Utils::bindingFaceBook(id, [weak, id](bool ok, const Json& reply) {
        auto self = weak.lock();
        auto owner = self ? self->_scene.lock() : nullptr;
        if (!owner) {
            return;
        }
        owner->dismissPopWait();
        if (!ok || !reply.is_object()) {
            toast(kBindFailed);
            return;
        }
        toast(json::text(reply, "msg"));
        // The message above shows for either outcome; only a true valid flag stores the id. The
        // contains test must come first, since reading a missing key of a constant Json with [] is
        // undefined.
        if (reply.contains("data") && flagOf(reply["data"], "valid")) {
            GlobalUserItem().szFaceBook = id;
            self->refreshLayer();
        }
    });
}

// Lowers the hall's wait once per call whatever the code, so the request behind the result must
// have raised it once.
void UserInfoLayer::onChangeCallBack(int code, const Json& result) {
    // The server's own reason is preferred; a missing or empty one falls back to the general text
    // of the language table.
    const auto refused = [&] {
        const auto reason = json::text(result, "szNotifyContent");
        toast(reason && !reason->empty() ? *reason : yl().getLanguage("change_fail"));
    };
    if (code == SUB_GP_INDIVIDUAL_RESULT) {
        if (!flagOf(result, "bSuccessed")) {
            refused();
        } else if (modlayer) {
            modlayer->onModifyCallBack();
        }
    } else if (code == SUB_GP_USER_FACE_INFO) {
        if (!flagOf(result, "bSuccessed")) {
            // A success with no popup ever opened has nobody to tell and is dropped.
            refused();
        } else if (mname) {
            mname->onChangeEvnet();
        }
    } else if (code == INVALID_SEND) {
        toast(yl().getLanguage("network_fail"));
    }
    dismissPopWait();
}

void UserInfoLayer::dismissPopWait() {
    if (auto hall = _scene.lock()) {
        hall->dismissPopWait();
    }
}

// --- Operations that no control reaches ----------------------------------------------------------------

void UserInfoLayer::copyId() {
    const auto reply = MultiPlatform::getInstance().copyToClipboard(Json(std::to_string(GlobalUserItem().dwGameID)));
    if (reply.isTrue()) {
        toast(yl().getLanguage("copy_sucess"));
    }
    // Tested apart from the success, so a reply with neither shows no toast.
    if (reply.error) {
        toast(*reply.error);
    }
}

void UserInfoLayer::bindMoneyInfo(int kind) {
    // Kinds 1 and 2 choose a module; any other kind leaves it null and the method returns before a
    // screen is made.
    const char* module = kind == 1   ? "plaza.views.layer.plaza.BindAlipayLayer"
                         : kind == 2 ? "plaza.views.layer.plaza.BindBankLayer"
                                     : nullptr;
    auto hall = _scene.lock();
    if (!module || !hall) {
        return;
    }
    if (auto popup = createScreen(clientModule(module), hall)) {
        addChild(popup);
    }
}

void UserInfoLayer::operateMusic(bool on) {
    GlobalUserItem().setVoiceAble(on);
    // Switching on also starts the music; switching off changes only the setting here.
    if (on) {
        ExternalFun::playPlazzBackgroudAudio();
    }
}

void UserInfoLayer::operateSound(bool on) {
    GlobalUserItem().setSoundAble(on);
}

void UserInfoLayer::changeNormalSp(const std::shared_ptr<engine::Node>& button, bool on) {
    if (auto b = std::dynamic_pointer_cast<engine::Button>(button)) {
        b->loadTextureNormal(on ? "userinfo/opensp.png" : "userinfo/closesp.png");
    }
}

void UserInfoLayer::setBtnVisible() {
    const auto& user = GlobalUserItem();
    // Hides both ways into the avatar popup. A third-party logon without a picture address, with
    // dwCustomID 0, keeps them. Nothing here shows them again.
    if ((user.bThirdPartyLogin && !user.szThirdPartyUrl.empty()) || user.dwCustomID != 0) {
        plaza::show(panel_->getChildByName("btn_head"), false);
        plaza::show(plaza::child(panel_, {"Image_1", "head_bt"}), false);
    }
}

void UserInfoLayer::hideChangeKindof() {
    const auto& user = GlobalUserItem();
    if (auto image = std::dynamic_pointer_cast<engine::ImageView>(panel_)) {
        image->loadTexture(user.onlyShowLand || user.safeChannle ? "userinfo/di_nochange.png" : "userinfo/dizi.png");
    }
}

// Keeps the first and last four bytes around a fixed run of stars, so the result does not tell the
// length: "abcdefghij" becomes "abcd******ghij".
std::string UserInfoLayer::limitAcountLen(const std::string& text) {
    if (text.empty()) {
        return {};
    }
    const std::string head = text.substr(0, 4);
    // The size test guards the subtraction, which would wrap round for a text shorter than four
    // and make substr throw.
    const std::string tail = text.size() > 4 ? text.substr(text.size() - 4) : text;
    return head + "******" + tail;
}

void UserInfoLayer::gameClear() {
    if (engine::Director::getInstance().getTargetPlatform() != engine::TargetPlatform::Windows) {
        ExternalFun::cleanGameCache();
    }
    // The cache is cleared before this call because it ends the application.
    engine::Director::getInstance().end(0);
}

} // namespace client
