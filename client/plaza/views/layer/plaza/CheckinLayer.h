#pragma once

#include "engine/Scene.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <memory>

namespace engine {
class Widget;
}

namespace client {

class HallScene;

// The daily check-in popup: seven day cells with their rupee rewards, the days already done ticked,
// today's cell and the check-in button while today is not done, and the countdown to the next
// check-in once it is (layout "Checkin/quindalo_checkin.csb", CheckinLayer of appdf's layout table).
// The server keeps the run of days and pays; the popup shows the state it sends and sends the
// check-in. Nothing shows until the first state arrives; a failed first request removes the popup.
class CheckinLayer : public engine::Layer {
public:
    using Ptr = std::shared_ptr<CheckinLayer>;

    static constexpr const char* kModuleName = "client.plaza.views.layer.plaza.CheckinLayer";
    static constexpr const char* kLayoutKey = "CheckinLayer";
    // The tag of the day cells and of the check-in button.
    static constexpr int BT_CHECKIN = 1;
    static constexpr int BT_CLOSE = 2;
    static constexpr int BT_SHOP = 3;
    static constexpr int kDays = 7;
    static constexpr int kCountdownTag = 100;
    static constexpr const char* kInfoFailed = "Failed to get daily bonus information";
    static constexpr const char* kCheckinFailed = "Failed to check in, please try again";

    // Asks for the check-in state; the popup is built when it arrives.
    static Ptr create(const std::shared_ptr<HallScene>& hall);

    void init();
    void initCSB();
    void initCheckin();
    void refreshCheckin();
    void showTime(bool counting, int64_t seconds);
    void showBtnCheckin(bool shown);
    void sendCheckinData(int day);
    void onButtonClicked(int tag, engine::Widget* button);

    std::weak_ptr<HallScene> _scene;
    nlohmann::json checkinData;
    int index = 0;
    std::shared_ptr<engine::Node> node_item;
    std::shared_ptr<engine::Node> btn_close;
    std::shared_ptr<engine::Node> btn_shop;
    std::shared_ptr<engine::Node> btn_checkin;
    std::shared_ptr<engine::Node> node_time;
    std::shared_ptr<engine::Node> txt_next_time;
    int64_t time = 0;

private:
    // Asks for the state; a good one is kept and drawn (built the first time), a bad one is reported.
    void requestState(bool first);
    // A reply that carries a state: code 0 and a data object.
    static bool goodReply(bool ok, const nlohmann::json& reply);
    void drawState();
    void tick();
};

} // namespace client
