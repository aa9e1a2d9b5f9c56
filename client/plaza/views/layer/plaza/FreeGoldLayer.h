#pragma once

#include "client/plaza/views/ScreenModules.h"
#include "engine/Scene.h"

#include <nlohmann/json_fwd.hpp>

#include <memory>

namespace client {

class HallScene;

// The relief popup: a registered player whose money has run low takes a fixed amount of free score a
// few times a day. It shows the server configuration's threshold, the claims left today and the amount
// per claim, and sends the claim on the logon connection behind the hall's wait. The hall handles the
// result (it removes this popup, its child "freegold", on success). Made for the hall only.
class FreeGoldLayer : public engine::LayerColor, public HallScreen {
public:
    static constexpr const char* kModuleName = "client.plaza.views.layer.plaza.FreeGoldLayer";
    static constexpr const char* kLayout = "popView/getfreeLayer.csb";
    // The claim messages.
    static constexpr const char* kGuestRefused = "注册成为正式账号后即可每日免费领取！";
    static constexpr const char* kNoneLeft = "今日免费金币已领完，请明日再来！";

    enum Button { BT_CLOSE = 1, BT_GET = 2 };

    static std::shared_ptr<FreeGoldLayer> create(const std::shared_ptr<HallScene>& hall);

    void onButtonClicked(int tag);

private:
    void build();
    // The start-up configuration of the hall's application (an empty object without one).
    nlohmann::json serverConfig() const;

    std::weak_ptr<HallScene> _scene;
    std::shared_ptr<engine::Node> m_bg;
};

} // namespace client
