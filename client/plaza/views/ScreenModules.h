#pragma once

// The hall's screens by module name. The hall makes its pages (game list, room choice, mailbox, shop,
// withdrawal, ...), its popups (profile, settings, rules, check-in, binding, ...) and the game page
// through the module names of the client and game packages. Each screen module registers a factory
// here together with its module entry; the hall asks for a screen by its full module name (with or
// without the width word) and gets nothing, with a "not found" log line, when the module is not
// registered or not present (a game whose package is not installed).

#include "base/ModuleRegistry.h"

#include <nlohmann/json_fwd.hpp>

#include <any>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace base {
class Version;
class ViewBase;
struct GameListItem;
} // namespace base

namespace engine {
class Node;
}

namespace client {

class GameFrameEngine;
class HallScene;

// What a screen is made with besides its owner scene (the hall; the logon view's customer-service
// popup is made with the logon scene). Each screen reads the fields its own creation takes.
struct ScreenArgs {
    // The page switch's parameter (the game list's quick-start flag, the shop's parameter).
    std::any param;
    // The game entry of a page switch: the game list's entry, the room page's game.
    std::shared_ptr<base::GameListItem> game;
    // The phone-binding popups' flag; the settings popup's log-out button (shown unless false).
    std::optional<bool> flag;
    // The node that owns the screen when it is not the scene itself: a table view for the settings
    // popup a table's menu opens.
    std::shared_ptr<engine::Node> owner;
    // The first-recharge popup's offer record {endTime, mimAmount, reward}: the hall's own record,
    // whose endTime the hall counts down in place.
    std::shared_ptr<nlohmann::json> record;
};

// Makes the screen for its owner scene; null when it cannot be made.
using ScreenFactory = std::function<std::shared_ptr<engine::Node>(
    const std::shared_ptr<base::ViewBase>& scene, const ScreenArgs& args)>;

// A game's controller, made for the hall's game page with (game connection, hall, enter callback).
using GameLayerFactory = std::function<std::shared_ptr<engine::Node>(
    std::shared_ptr<GameFrameEngine> gameFrame, std::shared_ptr<HallScene> hall,
    std::function<void(int code)> enterCallback)>;

// Registers the module (base::ModuleRegistry) and its factory under the module's width-free name; a
// second registration replaces the first.
void registerScreenModule(base::ModuleInfo module, ScreenFactory factory);
void registerGameLayerModule(base::ModuleInfo module, GameLayerFactory factory);
// The module entry of a screen: its name and its body (run once, when the module is first loaded).
base::ModuleInfo screenModuleInfo(const std::string& name, std::function<void()> load = {});
// The owner scene as the hall, or null (with a log line naming the screen) when the screen is asked
// for by another scene.
std::shared_ptr<HallScene> hallOf(const std::shared_ptr<base::ViewBase>& scene, const char* screen);

// Forgets a factory (tests).
void unregisterScreenModule(const std::string& name);

// Loads the module (running its body the first time) and makes the screen. Null, with the log line
// "<name> not found", when the module is unknown, not present, its body failed, or it has no factory
// of that kind.
std::shared_ptr<engine::Node> createScreen(const std::string& moduleName,
                                           const std::shared_ptr<base::ViewBase>& scene,
                                           const ScreenArgs& args = {});
std::shared_ptr<engine::Node> createGameLayer(const std::string& moduleName,
                                              std::shared_ptr<GameFrameEngine> gameFrame,
                                              std::shared_ptr<HallScene> hall,
                                              std::function<void(int code)> enterCallback);

// Module names of the hall's screens, relative to the client package's prefix (CLIENT_SRC of appdf).
namespace screens {
inline constexpr const char* RoomListLayer = "plaza.views.layer.plaza.RoomListLayerEx";
inline constexpr const char* RoomLayer = "plaza.views.layer.room.RoomLayerEx";
inline constexpr const char* NoticeLayer = "plaza.views.layer.plaza.NoticeLayerEx";
inline constexpr const char* ExchangeLayer = "plaza.views.layer.plaza.ExchangeLayerEx";
inline constexpr const char* ShopLayer = "plaza.views.layer.plaza.ShopLayerEx";
inline constexpr const char* BankLayer = "plaza.views.layer.plaza.BankLayer";
inline constexpr const char* AgentsLayer = "plaza.views.layer.plaza.AgentsLayer";
inline constexpr const char* KeFuLayer = "plaza.views.layer.plaza.KeFuLayerEx";
inline constexpr const char* KeFuContact = "plaza.views.layer.plaza.KeFuContact";
inline constexpr const char* FeedbackLayer = "plaza.views.layer.plaza.FeedbackLayer";
inline constexpr const char* BindingLayer = "plaza.views.layer.plaza.BindingLayer";
inline constexpr const char* BindingGiftLayer = "plaza.views.layer.plaza.BindingGiftLayer";
inline constexpr const char* UserInfoLayer = "plaza.views.layer.plaza.UserInfoLayerEx";
inline constexpr const char* RuleLayer = "plaza.views.layer.plaza.RuleLayerEx";
inline constexpr const char* SettingLayer = "plaza.views.layer.plaza.SettingLayer";
inline constexpr const char* ShareLayer = "plaza.views.layer.plaza.ShareLayerEx";
inline constexpr const char* FreeGoldLayer = "plaza.views.layer.plaza.FreeGoldLayer";
inline constexpr const char* CheckinLayer = "plaza.views.layer.plaza.CheckinLayer";
inline constexpr const char* FirstReChargeGiftLayer = "plaza.views.layer.plaza.FirstReChargeGiftLayer";
inline constexpr const char* BroadcastLayer = "plaza.views.layer.plaza.BroadcastLayer";
inline constexpr const char* BindAlipayLayer = "plaza.views.layer.plaza.BindAlipayLayer";
inline constexpr const char* BindBankLayer = "plaza.views.layer.plaza.BindBankLayer";
} // namespace screens

// The full module name of a hall screen: CLIENT_SRC of appdf followed by the relative name.
std::string clientModule(const std::string& relative);

// Optional hooks of the hall's screens that the hall calls on the open page or popup. A screen derives
// from it and overrides what it has; the defaults do nothing, and the hooks whose absence changes the
// hall's behaviour answer false ("not handled").
class HallScreen {
public:
    virtual ~HallScreen() = default;

    // The back key on the top page: true when the page handled it. (The game page's back key goes to
    // the controller's ViewFrame::onKeyBack.)
    virtual bool onKeyBack() { return false; }
    // The page has slid into place.
    virtual void onSceneAniFinish() {}

    // The bank page: a deposit or take result; the figures redrawn.
    virtual void onBankCallBack(int /*code*/, const nlohmann::json& /*result*/) {}
    virtual void refreshMoney() {}
    // The withdrawal page: a withdrawal result, the withdrawable score or the refused-withdrawal push;
    // the balance redrawn.
    virtual void onExchangeCallBack(int /*code*/, const nlohmann::json& /*result*/) {}
    virtual void refreshUserScore() {}
    // The profile popup: a nickname or head result.
    virtual void onChangeCallBack(int /*code*/, const nlohmann::json& /*result*/) {}
    // The mailbox page: the hall sets mail_tab to its own mail list (the same list) and reloads it.
    std::shared_ptr<nlohmann::json> mail_tab;
    virtual void loadMail() {}
    // The customer-service page: a customer-service message. False: the page has no chat list.
    virtual bool updataChatListview(const nlohmann::json& /*message*/) { return false; }
    // The game controller: the app goes to the background and comes back while the game page shows.
    virtual void applicationDidEnterBackground() {}
    virtual void applicationWillEnterForeground() {}
    // The settings popup: the application's version store and, at a table, the game's kind.
    virtual void setVersions(const std::shared_ptr<base::Version>& /*versions*/, std::optional<int> /*kind*/) {}
};

} // namespace client
