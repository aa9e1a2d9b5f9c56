#pragma once

#include "engine/Scene.h"

#include <memory>
#include <string>

namespace engine {
class CheckBox;
class EditBox;
} // namespace engine

namespace client {

class LogonScene;

// An older registration form of the logon scene (module plaza.views.layer.logon.RegisterView): the
// root layout "popView/registLayer.csb" with a back, a register and a code button, a number box and a
// masked code box. No screen of this edition shows it; the scene slides it in (onShowRegister) only
// from the agreement page's buttons.
//
// The form also carries what its register button reads and the layout lacks: a masked password box,
// a spreader box and the agreement tick (CBT_AGREEMENT, ticked while bAgreement). It reaches the
// scene as its parent's parent (the scene's back layer holds it).
class RegisterView : public engine::Layer {
public:
    static constexpr int BT_REGISTER = 1;
    static constexpr int BT_RETURN = 2;
    static constexpr int BT_AGREEMENT = 3;
    static constexpr int CBT_AGREEMENT = 4;
    static constexpr int BT_CODE = 5;
    static constexpr const char* kLayoutFile = "popView/registLayer.csb";
    static constexpr const char* kInputBackground = "popView/inputicon.png";

    static std::shared_ptr<RegisterView> create();

    // On release of a button: BT_RETURN shows the logon view again, BT_AGREEMENT opens the agreement
    // page, BT_CODE asks for a code for the typed number, BT_REGISTER checks the account (letters,
    // digits, "_" and bytes 128..254; else the toast input_error_account) and registers with the
    // account, the password and the code, blanks removed.
    void onButtonClickedEvent(int tag);
    void setAgreement(bool on);

    // One or more characters, each a letter, a digit, "_" or a byte from 128 to 254.
    static bool isAccountText(const std::string& account);

    bool bAgreement = true;
    std::shared_ptr<engine::Node> m_csbNode;
    std::shared_ptr<engine::EditBox> edit_Account;
    std::shared_ptr<engine::EditBox> edit_Password; // the code box
    std::shared_ptr<engine::EditBox> edit_RePassword;
    std::shared_ptr<engine::EditBox> edit_Spreader;
    std::shared_ptr<engine::CheckBox> cbt_Agreement;

private:
    void build();
    LogonScene* scene() const;
    std::shared_ptr<engine::EditBox> addEditBox(float x, float y, int maxLength, bool masked,
                                                const std::string& placeholder);
};

} // namespace client
