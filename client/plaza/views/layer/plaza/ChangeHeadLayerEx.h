#pragma once

#include "engine/Scene.h"

#include <memory>
#include <optional>

namespace engine {
class EventCustom;
}

namespace client {

class UserInfoLayer;

// The avatar chooser (class ChangeHeadLayer of module ChangeHeadLayerEx) over the profile popup: eight
// system faces in a grid with a large preview. Closing or confirming with a face chosen sends the head
// change to the logon server and waits for the result, which the profile popup hands back
// (onChangeEvnet); without a choice it closes. Layout "userinfo/quindalo_change.csb"
// (changeHeadImgLayerEx of appdf's layout table), widgets under "panel".
class ChangeHeadLayer : public engine::LayerColor {
public:
    using Ptr = std::shared_ptr<ChangeHeadLayer>;

    static constexpr const char* kModuleName = "client.plaza.views.layer.plaza.ChangeHeadLayerEx";
    static constexpr const char* kLayoutKey = "changeHeadImgLayerEx";
    static constexpr int kFaces = 8;
    // The face id that stands for the player's custom head.
    static constexpr int kCustomFace = 255;

    // Null when the layout does not load.
    static Ptr create(const std::shared_ptr<UserInfoLayer>& profile);

    // The preview shows the player's face; no cell is marked.
    void init();
    // The face of cell i (1 to 8) chosen.
    void choose(int cell);
    // The server accepted the head: the player's face changes, the heads show it, the change is
    // announced and the popup closes.
    void onChangeEvnet();
    // The answer of a custom event "CHANGEFACE" {result, msg}; no listener is registered for it.
    void customEventHandler(const engine::EventCustom& event);

    std::weak_ptr<UserInfoLayer> _scene;
    std::optional<int> newfaceId;

    const std::shared_ptr<engine::Node>& panel() const { return panel_; }

private:
    bool build();
    void sendOrClose();
    void showFace(int face);

    std::shared_ptr<engine::Node> panel_;
};

} // namespace client
