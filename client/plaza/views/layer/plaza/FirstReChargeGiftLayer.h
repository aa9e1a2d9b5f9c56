#pragma once

#include "engine/Scene.h"

#include <nlohmann/json_fwd.hpp>

#include <memory>

namespace client {

class HallScene;

// The first-recharge popup, opened from the hall's offer icon: the amount to recharge, the coins it
// brings with the bonus, the bonus percentage and the time the offer has left, counted down once a
// second on the popup's own copy of the seconds; at zero the popup closes itself. Its recharge button
// opens the shop.
class FirstReChargeGiftLayer : public engine::Layer {
public:
    static constexpr const char* kModuleName = "client.plaza.views.layer.plaza.FirstReChargeGiftLayer";
    enum Button { BT_CLOSE = 1, BT_RECHARGE = 2 };

    // The record is the hall's offer {endTime, mimAmount, reward}; only its values at this moment count.
    static std::shared_ptr<FirstReChargeGiftLayer> create(const std::shared_ptr<HallScene>& hall,
                                                          const nlohmann::json& record);

    void initView(const nlohmann::json& record);
    // Shows the seconds in the three digit labels and counts them down; nothing runs without seconds.
    void showTime(double seconds);
    void onButtonClicked(int tag);

    double time = 0;

private:
    void drawTime();

    std::weak_ptr<HallScene> _scene;
    std::shared_ptr<engine::Node> node_item;
    std::shared_ptr<engine::Node> btn_close;
    std::shared_ptr<engine::Node> btn_recharge;
};

} // namespace client
