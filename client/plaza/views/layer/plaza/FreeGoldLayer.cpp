/*
 * Offers the daily free score and sends the claim. build first brings today's count up to date,
 * then draws the limits from the server configuration and wires the buttons. onButtonClicked
 * checks the player and the claims left before it sends anything. The count lives in
 * GlobalUserItem, shared with the rest of the client, and a claim sent from here does not raise
 * it.
 */
#include "client/plaza/views/layer/plaza/FreeGoldLayer.h"

#include "base/NumberText.h"
#include "base/app/MyApp.h"
#include "base/app/models/AppDF.h"
#include "client/external/ExternalFunLayout.h"
#include "client/plaza/models/ClientFrame.h"
#include "client/plaza/models/GlobalUserItem.h"
#include "client/plaza/models/JsonFields.h"
#include "client/plaza/models/yl.h"
#include "client/plaza/views/HallScene.h"
#include "client/plaza/views/layer/plaza/WalletKit.h"
#include "engine/Clock.h"
#include "engine/Director.h"
#include "engine/UserDefault.h"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

namespace client {

std::shared_ptr<FreeGoldLayer> FreeGoldLayer::create(const std::shared_ptr<HallScene>& hall) {
    auto layer = std::make_shared<FreeGoldLayer>();
    layer->_scene = hall;
    layer->build();
    return layer;
}

void FreeGoldLayer::build() {
    plaza::makeDimmedScreen(*this, 180);

    // A new day of the month starts the count of today's claims again (the marker holds the day of the
    // last successful claim; a missing one never matches).
    auto& user = GlobalUserItem();
    // Padded to two digits because the comparison is between texts: day 7 gives "07". The default
    // "0" has one character and so can never equal it.
    const std::string today = fmt::format("{:02d}", engine::Clock::instance().localTime().day);
    if (engine::UserDefault::getInstance().getString(HallScene::kFreegoldDay, "0") != today) {
        user.TodayAlmsCount = 0;
    }

    auto csb = ExternalFun::loadCSB(kLayout, this);
    m_bg = plaza::child(csb, {"bg2_1"});
    if (m_bg) {
        ExternalFun::FixScaleUI(m_bg);
        ExternalFun::playOpenLayerAnimation(m_bg);
    }

    const nlohmann::json config = serverConfig();
    const double bili = base::appdf().bili;
    const double limit = json::number(config, "subsistenceCondition").value_or(0);
    const double number = json::number(config, "subsistenceNumber").value_or(0);
    const double gold = json::number(config, "subsistenceGold").value_or(0);
    plaza::setText(plaza::child(m_bg, {"limit"}), base::numberToText(limit / bili));
    // Needs the reset above to have run, or yesterday's claims would be taken off today's number.
    // This is a count, so unlike the two scores around it, it is not divided by bili.
    plaza::setText(plaza::child(m_bg, {"cangettime"}), base::numberToText(number - user.TodayAlmsCount));
    // Scores are shown divided by bili: with a bili of 100, a subsistenceGold of 1000 reads 10.
    plaza::setText(plaza::child(m_bg, {"getcount"}), base::numberToText(gold / bili));

    const std::weak_ptr<FreeGoldLayer> weak = std::static_pointer_cast<FreeGoldLayer>(shared_from_this());
    plaza::wireTaggedButtons(m_bg, {{"btn_close", BT_CLOSE}, {"togetBtn", BT_GET}}, [weak](int tag) {
        if (auto self = weak.lock()) {
            self->onButtonClicked(tag);
        }
    });
}

nlohmann::json FreeGoldLayer::serverConfig() const {
    if (auto hall = _scene.lock()) {
        if (auto app = hall->myApp()) {
            return app->serverConfig();
        }
    }
    // With the empty object every limit reads as 0, so the popup shows zeros and a claim by a
    // registered player ends at kNoneLeft.
    return nlohmann::json::object();
}

void FreeGoldLayer::onButtonClicked(int tag) {
    if (tag == BT_CLOSE) {
        removeFromParent();
        return;
    }
    if (tag != BT_GET) {
        return;
    }
    const auto& user = GlobalUserItem();
    // Guests are turned away before the count is looked at, so they get the message about
    // registering even when no claims are left.
    if (user.bVistor) {
        plaza::toast(kGuestRefused);
        return;
    }
    const double number = json::number(serverConfig(), "subsistenceNumber").value_or(0);
    // With 3 claims allowed and 2 taken, 1 is left and the claim goes out; with 3 taken, the
    // difference is 0 and it is refused.
    if (number - user.TodayAlmsCount <= 0) {
        plaza::toast(kNoneLeft);
        return;
    }
    ClientFrame::getInstance().sendBaseEnsureTake();
    // The claim is already sent here; without a hall only the wait display is left out.
    if (auto hall = _scene.lock()) {
        hall->showPopWait();
    }
}

} // namespace client
