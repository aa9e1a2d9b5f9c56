#pragma once

#include "engine/Scene.h"

#include <memory>
#include <optional>

namespace engine {
class ActionTimeline;
class EventListenerTouchOneByOne;
} // namespace engine

namespace client {

// The loading overlay the waiting layers show: a full-screen layer that swallows every touch, with the
// loading layout "Logon/quindalo_load.csb" (loadLayer of appdf's layout table) inside the design root,
// its timeline looping frames 0 to 60.
//
// Without a game kind the layer is dimmed (black at alpha 180), the picture "gameImgbg" is blank and
// the loading bar stands in the middle (y 375). With a kind the layer is plain, the picture is the
// kind's loading picture in the kind's style (tb_gameType of GlobalUserItem; style 1 when it has
// none), or a pad or splash image across the top of the screen; it is fitted to the screen height,
// and the bar stands at y 154. The bar is hidden in the store-review build.
class LoadingLayer : public engine::LayerColor {
public:
    static std::shared_ptr<LoadingLayer> create(std::optional<int> kind = std::nullopt, bool pad = false);

    // Hides the bar and makes the dimming fully transparent.
    void makeAzhezhao();

    // The layout's loading bar "loadbar".
    std::shared_ptr<engine::Node> bar;

    const std::shared_ptr<engine::Node>& layoutNode() const { return node_; }
    const std::shared_ptr<engine::ActionTimeline>& timeline() const { return timeline_; }

private:
    void build(std::optional<int> kind, bool pad);
    void showTopImage(const std::string& file);

    std::shared_ptr<engine::Node> node_;
    std::shared_ptr<engine::Node> gameImgbg_;
    std::shared_ptr<engine::ActionTimeline> timeline_;
    std::shared_ptr<engine::EventListenerTouchOneByOne> listener_;
};

} // namespace client
