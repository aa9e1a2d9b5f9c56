/*
 * Lets the player pick one of the system faces and carries the choice through to the shared user
 * record. create() builds the layout and wires the buttons, choose() keeps the pick in newfaceId
 * and previews it, and sendOrClose() sends it through ClientFrame. The user record is left alone
 * until a result arrives: onChangeEvnet() or customEventHandler() then writes newfaceId into
 * GlobalUserItem, redraws the heads of the profile and the hall, and removes the popup. An unset
 * newfaceId means nothing was chosen, which is different from face 0.
 */
#include "client/plaza/views/layer/plaza/ChangeHeadLayerEx.h"

#include "base/app/models/AppDF.h"
#include "base/logger.h"
#include "client/app/views/layer/other/Toast.h"
#include "client/external/ExternalFunLayout.h"
#include "client/external/HeadSprite.h"
#include "client/plaza/models/ClientFrame.h"
#include "client/plaza/models/GlobalUserItem.h"
#include "client/plaza/models/JsonFields.h"
#include "client/plaza/models/yl.h"
#include "client/plaza/views/HallScene.h"
#include "client/plaza/views/layer/plaza/PlazaWidgets.h"
#include "client/plaza/views/layer/plaza/UserInfoLayerEx.h"
#include "engine/Event.h"
#include "engine/Sprite.h"
#include "engine/SpriteFrameCache.h"

#include <fmt/format.h>

namespace client {

// The layer must already be owned by a shared_ptr when build() runs, because build() calls
// shared_from_this(); this is why the setup is not done in a constructor.
ChangeHeadLayer::Ptr ChangeHeadLayer::create(const std::shared_ptr<UserInfoLayer>& profile) {
    auto layer = std::make_shared<ChangeHeadLayer>();
    layer->_scene = profile;
    plaza::dim(*layer, 180);
    if (!layer->build()) {
        return nullptr;
    }
    return layer;
}

bool ChangeHeadLayer::build() {
    auto root = ExternalFun::loadCSB(base::appdf().csb_res[kLayoutKey], this);
    panel_ = root ? root->getChildByName("panel") : nullptr;
    if (!panel_) {
        base::print{"ChangeHeadLayer: the layout has no panel"};
        return false;
    }
    ExternalFun::FixTopUI(panel_);
    // The handlers are stored in children of this layer, so they hold it weakly; a strong pointer
    // would form a cycle and keep the popup alive after its removal.
    std::weak_ptr<ChangeHeadLayer> weak = std::static_pointer_cast<ChangeHeadLayer>(shared_from_this());
    // Both buttons run the same handler, so closing after a pick sends the change just as
    // confirming does.
    for (const char* name : {"closebt", "btn_sure"}) {
        plaza::onPress(panel_->getChildByName(name), [weak](engine::Widget*) {
            if (auto self = weak.lock()) {
                self->sendOrClose();
            }
        });
    }
    // Cells are named head1 to head8, and the handler captures i by value so that each button
    // keeps its own cell number.
    for (int i = 1; i <= kFaces; ++i) {
        plaza::onPress(
            plaza::child(panel_, {("head" + std::to_string(i)).c_str(), "btn"}),
            [weak, i](engine::Widget*) {
                if (auto self = weak.lock()) {
                    self->choose(i);
                }
            },
            plaza::Click::Silent);
    }
    init();
    return true;
}

void ChangeHeadLayer::init() {
    // showFace() looks frames up in the sprite frame cache by name, so the head frames are loaded
    // before the first preview.
    HeadSprite::loadAllHeadFrame();
    showFace(GlobalUserItem().wFaceID);
    for (int i = 1; i <= kFaces; ++i) {
        plaza::show(plaza::child(panel_, {("head" + std::to_string(i)).c_str(), "boxsp"}), false);
    }
}

void ChangeHeadLayer::showFace(int face) {
    auto preview = std::dynamic_pointer_cast<engine::Sprite>(panel_->getChildByName("userhead"));
    if (!preview) {
        return;
    }
    // A face without a frame leaves the preview as it is.
    if (auto frame = engine::SpriteFrameCache::getInstance().getSpriteFrame(fmt::format("Avatar{}.png", face))) {
        preview->setSpriteFrame(frame);
    }
    preview->setScale(2);
}

// Cells count from 1 and face ids from 0: cell 3 sets newfaceId to 2, marks only the box of head3
// and previews "Avatar2.png". A cell outside 1 to 8 leaves the earlier choice in place.
void ChangeHeadLayer::choose(int cell) {
    if (cell < 1 || cell > kFaces) {
        return;
    }
    newfaceId = cell - 1;
    for (int i = 1; i <= kFaces; ++i) {
        plaza::show(plaza::child(panel_, {("head" + std::to_string(i)).c_str(), "boxsp"}), i == cell);
    }
    showFace(*newfaceId);
}

void ChangeHeadLayer::sendOrClose() {
    if (!newfaceId) {
        removeFromParent();
        return;
    }
    // The popup stays until the result comes.
    ClientFrame::getInstance().sendModifySystemHead(*newfaceId);
}

void ChangeHeadLayer::onChangeEvnet() {
    auto& user = GlobalUserItem();
    // choose() yields 0 to 7, so 255 never comes from a cell. For the custom head only dwCustomID
    // is set, from db_dwCustomID or 0 when that is empty; a system face also clears dwCustomID.
    if (newfaceId == kCustomFace) {
        user.dwCustomID = user.db_dwCustomID.value_or(0);
    } else if (newfaceId) {
        user.wFaceID = static_cast<uint16_t>(*newfaceId);
        user.dwCustomID = 0;
    }
    // Profile and hall are held weakly and either may be gone by now; the user record has been
    // updated above, so only the redraw is skipped.
    auto profile = _scene.lock();
    if (profile) {
        profile->reSetHeadImg();
        if (auto hall = profile->_scene.lock(); hall && hall->_head) {
            hall->_head->updateHead(HeadRecord::of(user));
        }
    }
    base::PostCustomEvent(YL::QV_USERINFO_NOTIFY, nlohmann::json{{"obj", YL::QV_MSG_USERHEAD}}, this);
    removeFromParent();
}

void ChangeHeadLayer::customEventHandler(const engine::EventCustom& event) {
    const auto& data = event.getData();
    // Any event other than "CHANGEFACE" is shown as a failure, with its own msg if it has one, and
    // the popup stays open.
    if (event.getEventName() != "CHANGEFACE") {
        const auto msg = json::text(data, "msg");
        showToast(nullptr, msg && !msg->empty() ? *msg : yl().getLanguage("head_change_fail"));
        return;
    }
    // A missing result compares as an empty optional, so it is not equal to 1 and the user record
    // stays unchanged; the popup still closes below.
    if (json::number(data, "result") == std::optional<double>(1)) {
        const auto msg = json::text(data, "msg");
        showToast(nullptr, msg && !msg->empty() ? *msg : yl().getLanguage("head_change_sucess"));
        if (newfaceId) {
            GlobalUserItem().wFaceID = static_cast<uint16_t>(*newfaceId);
        }
        if (auto profile = _scene.lock()) {
            profile->reSetHeadImg();
            if (auto hall = profile->_scene.lock(); hall && hall->_head) {
                hall->_head->updateHead(HeadRecord::of(GlobalUserItem()));
            }
        }
    }
    removeFromParent();
}

} // namespace client
