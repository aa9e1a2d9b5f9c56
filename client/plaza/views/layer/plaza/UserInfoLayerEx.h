#pragma once

#include "client/plaza/views/ScreenModules.h"
#include "engine/Scene.h"

#include <nlohmann/json.hpp>

#include <memory>
#include <string>

namespace engine {
class EventListenerCustom;
}

namespace client {

class ChangeHeadLayer;
class HallScene;
class HeadSprite;
class ModifyNickNameLayer;

// The profile popup (class UserInfoLayer of module UserInfoLayerEx): the player's nickname, game id,
// carried money and head; the nickname and avatar popups; the Facebook binding. The hall makes it once
// as its child "userinfolayer" and shows it again on later presses; its close button only hides it.
// The hall routes the nickname and head results to onChangeCallBack. Layout "userinfo/quindalo_user.csb"
// (UserInfoLayerEx of appdf's layout table), widgets under "panel_layout".
class UserInfoLayer : public engine::Layer, public HallScreen {
public:
    using Ptr = std::shared_ptr<UserInfoLayer>;

    static constexpr const char* kModuleName = "client.plaza.views.layer.plaza.UserInfoLayerEx";
    static constexpr const char* kLayoutKey = "UserInfoLayerEx";
    static constexpr float kHeadSize = 128;
    static constexpr const char* kBindFailed = "Binding failed";

    // Null when the layout does not load.
    static Ptr create(const std::shared_ptr<HallScene>& hall);

    // Fills the popup from GlobalUserItem.
    void init();
    // Which binding buttons show.
    void refreshLayer();
    void onUserInfoChange();
    // The whole new name in the popup, in GlobalUserItem and on the hall's nickname label.
    void reSetNickname(const std::string& name);
    // The head shows the player's current head again.
    void reSetHeadImg();
    void openModifyLayer();
    void openChangeHeadLayer();
    void bandingFaceBook();
    // A nickname or head result routed by the hall; one count of the hall's wait goes after it.
    void onChangeCallBack(int code, const nlohmann::json& result) override;
    void dismissPopWait();

    // Not reached by any control of this client.
    void copyId();
    void bindMoneyInfo(int kind);
    void operateMusic(bool on);
    void operateSound(bool on);
    void changeNormalSp(const std::shared_ptr<engine::Node>& button, bool on);
    void setBtnVisible();
    void hideChangeKindof();
    static std::string limitAcountLen(const std::string& text);
    void gameClear();

    std::weak_ptr<HallScene> _scene;
    std::shared_ptr<HeadSprite> head;
    // The nickname and avatar popups opened last, kept after they close.
    std::shared_ptr<ModifyNickNameLayer> modlayer;
    std::shared_ptr<ChangeHeadLayer> mname;
    std::shared_ptr<engine::EventListenerCustom> m_listener;

    const std::shared_ptr<engine::Node>& panel() const { return panel_; }

protected:
    void onExit() override;

private:
    bool build();
    void onFacebookLogon(const std::string& result);

    std::shared_ptr<engine::Node> panel_;
};

} // namespace client
