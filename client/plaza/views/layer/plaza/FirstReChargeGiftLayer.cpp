/*
 * Shows the first-recharge offer and counts its remaining time down. create finds the layout's
 * nodes, wires the two buttons and then calls initView, which fills the texts and starts the
 * countdown through showTime. A repeating action on node_item lowers the member time once a second
 * and redraws it through drawTime. The popup ends by removing itself from its parent, either from
 * a button or from the tick that finds the time already at zero.
 */
#include "client/plaza/views/layer/plaza/FirstReChargeGiftLayer.h"

#include "base/NumberText.h"
#include "client/external/ExternalFunLayout.h"
#include "client/external/Utils.h"
#include "client/plaza/models/JsonFields.h"
#include "client/plaza/models/yl.h"
#include "client/plaza/views/HallScene.h"
#include "client/plaza/views/layer/plaza/WalletKit.h"
#include "engine/Actions.h"

#include <nlohmann/json.hpp>

#include <cmath>

namespace client {

namespace {
constexpr const char* kLayoutKey = "firstChargeLayer";
constexpr int kCountdownTag = 1;
} // namespace

std::shared_ptr<FirstReChargeGiftLayer> FirstReChargeGiftLayer::create(const std::shared_ptr<HallScene>& hall,
                                                                       const nlohmann::json& record) {
    auto layer = std::make_shared<FirstReChargeGiftLayer>();
    layer->setContentSize({static_cast<float>(YL::WIDTH), static_cast<float>(YL::HEIGHT)});
    layer->_scene = hall;
    plaza::swallowTouches(*layer);
    auto csb = ExternalFun::loadCSB(plaza::layoutFile(kLayoutKey), layer.get());
    // Has to be found before the buttons and initView, which look up their nodes below it.
    layer->node_item = plaza::child(csb, {"node_item"});
    if (layer->node_item) {
        ExternalFun::playOpenLayerAnimation(layer->node_item);
    }
    const std::weak_ptr<FirstReChargeGiftLayer> weak = layer;
    layer->btn_close = plaza::child(layer->node_item, {"btn_close"});
    layer->btn_recharge = plaza::child(layer->node_item, {"btn_recharge"});
    plaza::wireTaggedButtons(layer->node_item, {{"btn_close", BT_CLOSE}, {"btn_recharge", BT_RECHARGE}}, [weak](int tag) {
        if (auto self = weak.lock()) {
            self->onButtonClicked(tag);
        }
    });
    layer->initView(record);
    return layer;
}

void FirstReChargeGiftLayer::initView(const nlohmann::json& record) {
    // endTime is taken as the seconds left, not as a clock time. A missing field counts as 0,
    // which hides the countdown.
    showTime(json::number(record, "endTime").value_or(0));
    const double amount = json::number(record, "mimAmount").value_or(0);
    const double reward = json::number(record, "reward").value_or(0);
    const std::string amountText = base::numberToText(amount);
    plaza::setText(plaza::child(node_item, {"text_3"}), amountText);
    plaza::setText(plaza::child(node_item, {"text_4"}), std::string(YL::UNIT) + amountText);
    // Amount and bonus together: a mimAmount of 500 with a reward of 100 shows 600 here and 500 in
    // the other amount texts.
    plaza::setText(plaza::child(node_item, {"text_1"}), base::numberToText(amount + reward));
    plaza::setText(plaza::child(node_item, {"text_2"}), std::string(YL::UNIT) + amountText);
    plaza::setText(plaza::child(node_item, {"text_6"}), "+" + std::to_string(plaza::firstRechargeBonus(reward, amount)) + "%");
}

void FirstReChargeGiftLayer::showTime(double seconds) {
    if (!node_item) {
        return;
    }
    // Stops a countdown from an earlier call first. Two running at once would take two seconds off
    // for each real one.
    node_item->stopActionByTag(kCountdownTag);
    // Written as a negated comparison so that NaN also lands here, along with zero and negative
    // values.
    if (!(seconds > 0)) {
        for (const char* name : {"atlasLabel_1", "atlasLabel_2", "atlasLabel_3"}) {
            if (auto label = plaza::child(node_item, {name})) {
                label->setVisible(false);
            }
        }
        return;
    }
    // Drops the fraction, so 90.7 starts at 90, and 0.5 starts at 0 and closes on the first tick.
    time = std::floor(seconds);
    drawTime();
    const std::weak_ptr<FirstReChargeGiftLayer> weak =
        std::static_pointer_cast<FirstReChargeGiftLayer>(shared_from_this());
    // The delay comes before the call, so the starting value stays for a full second. Starting at
    // 3, the labels show 3, 2, 1 and 0 at seconds 0 to 3, and the popup goes at second 4.
    auto tick = engine::RepeatForever::create(engine::Sequence::create(
        engine::DelayTime::create(1), engine::CallFunc::create([weak] {
            auto self = weak.lock();
            if (!self) {
                return;
            }
            if (self->time > 0) {
                self->time -= 1;
                self->drawTime();
            } else {
                self->removeFromParent();
            }
        })));
    // The tag is what lets stopActionByTag above find this action on a later call.
    tick->setTag(kCountdownTag);
    node_item->runAction(tick);
}

// Cuts the text at its first two colons and so depends on secondsToTime giving both. In "01:02:03"
// they are at 2 and 5, which yields "01", "02" and "03".
void FirstReChargeGiftLayer::drawTime() {
    const std::string text = Utils::secondsToTime(static_cast<int64_t>(time));
    const auto first = text.find(':');
    const auto second = text.find(':', first + 1);
    plaza::setText(plaza::child(node_item, {"atlasLabel_1"}), text.substr(0, first));
    plaza::setText(plaza::child(node_item, {"atlasLabel_2"}), text.substr(first + 1, second - first - 1));
    plaza::setText(plaza::child(node_item, {"atlasLabel_3"}), text.substr(second + 1));
}

void FirstReChargeGiftLayer::onButtonClicked(int tag) {
    if (tag == BT_RECHARGE) {
        if (auto hall = _scene.lock()) {
            hall->onChangeShowMode(YL::SCENE_SHOP);
        }
    }
    // Runs last because removal may drop the parent's hold on the popup; the button callback's
    // locked pointer keeps the object alive until this method returns.
    if (tag == BT_CLOSE || tag == BT_RECHARGE) {
        removeFromParent();
    }
}

} // namespace client
