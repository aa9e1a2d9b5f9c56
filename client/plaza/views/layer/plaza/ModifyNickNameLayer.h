#pragma once

#include "engine/Scene.h"

#include <memory>
#include <string>

namespace engine {
class EditBox;
class EventCustom;
class EventListenerCustom;
} // namespace engine

namespace client {

class UserInfoLayer;

// The nickname editor over the profile popup: one name box, checked as the player finishes typing and
// again on confirm, where the name goes to the logon server behind the hall's wait; the profile popup
// hands the accepted result back (onModifyCallBack). A name is at most 12 width units (stringLen of
// the toolkit: twelve letters or digits, or six three-byte characters). Layout
// "userinfo/quindalo_modifynick.csb" (modifynicknameLayerEx of appdf's layout table).
class ModifyNickNameLayer : public engine::LayerColor {
public:
    using Ptr = std::shared_ptr<ModifyNickNameLayer>;

    static constexpr const char* kModuleName = "client.plaza.views.layer.plaza.ModifyNickNameLayer";
    static constexpr const char* kLayoutKey = "modifynicknameLayerEx";
    static constexpr std::size_t kMaxWidth = 12;
    static constexpr int kMaxCharacters = 20;
    static constexpr const char* kChangeNickEvent = "CHANGENICK";

    // Null when the layout does not load.
    static Ptr create(const std::shared_ptr<UserInfoLayer>& profile);

    // The checks of a finished typing: the box keeps what may stand.
    void onNameReturned(const std::string& typed);
    // The confirm button's checks, then onConfirm.
    void onSure();
    void onConfirm();
    void tipsFaild();
    // The server accepted the name.
    void onModifyCallBack();
    // The answer of the custom event "CHANGENICK" {result, msg}; nothing posts it in this client.
    void customEventHandler(const engine::EventCustom& event);

    std::weak_ptr<UserInfoLayer> parentscene;
    std::shared_ptr<engine::EditBox> tf_newname;
    std::string newname;
    std::shared_ptr<engine::EventListenerCustom> tb_listen;

protected:
    void onExit() override;

private:
    bool build();
};

} // namespace client
