#pragma once

// The hall's own state that no other code touches, shared by the hall's source files.

#include "client/plaza/views/HallScene.h"

#include <memory>
#include <optional>

namespace engine {
class ActionTimeline;
class EditBox;
class EventListenerKeyboard;
class Layer;
} // namespace engine

namespace client {

struct HallScene::Private {
    // The hall layout's root node and its timeline.
    std::shared_ptr<engine::Node> csb;
    std::shared_ptr<engine::ActionTimeline> timeline;
    // The empty full-screen layer that receives the back key, and its listener.
    std::shared_ptr<engine::Layer> backKeyLayer;
    std::shared_ptr<engine::EventListenerKeyboard> backKeyListener;
    // EVENT_REMOVE_GAME_LOADING (fixed priority 1) and QV_USERINFO_NOTIFY (bound to the hall).
    std::shared_ptr<engine::EventListenerCustom> loadingListener;
    std::shared_ptr<engine::EventListenerCustom> userInfoListener;
    // The waiting popup's timer slot: the self-dismissal started last.
    std::shared_ptr<engine::Action> waitTimer;
    // The touch filter raised while a page slides in.
    std::weak_ptr<engine::Node> slideFilter;
    // Set when the hall leaves the screen: replies and pushes then change nothing.
    bool left = false;
    // The reconnection's give-up dialog while it is open.
    std::weak_ptr<engine::Node> giveUpDialog;
    // The referrer popup (openBindIntroduct) and its edit box.
    std::weak_ptr<engine::Node> referrerPopup;
    std::weak_ptr<engine::EditBox> referrerEdit;
    // The check-in icon on the top bar.
    std::weak_ptr<engine::Node> checkinIcon;
};

// Layout lookups: the direct child of that name, or null.
std::shared_ptr<engine::Node> childOf(const std::shared_ptr<engine::Node>& parent, const std::string& name);
// Sets the text of a Text, Label or TextAtlas node.
void setNodeText(const std::shared_ptr<engine::Node>& node, const std::string& text);
// Today's day of the month (local time of the engine clock).
int todayOfMonth();
// The first "%s" of the template replaced by the value.
std::string fillTemplate(const std::string& templ, const std::string& value);
// A white toast on the running scene.
void hallToast(const std::string& text, double seconds);

} // namespace client
