#pragma once

// What the hall's money screens share beside the feature screens' widgets (PlazaWidgets.h): the
// hall's wait, toasts, touch blocking, the money result of the logon server, and the checks of what a
// player types on these screens.

#include "client/plaza/views/layer/plaza/PlazaWidgets.h"

#include <nlohmann/json_fwd.hpp>

#include <functional>
#include <initializer_list>
#include <utility>
#include <memory>
#include <optional>
#include <string>

namespace engine {
class LayerColor;
class Node;
} // namespace engine

namespace client {

class HallScene;

namespace plaza {

// A node that acts on a release inside it only: no press scale, no sound (the shop's grid entries).
void releaseButton(const std::shared_ptr<engine::Node>& node, std::function<void()> onRelease);

// Makes the node take every touch that reaches it, so nothing below a popup or page reacts to taps on
// its empty parts. The node's own widgets still take their touches first.
void swallowTouches(engine::Node& node);

// A full-screen popup or page of the design size, dimmed black to the opacity, taking every touch.
void makeDimmedScreen(engine::LayerColor& layer, int opacity);

// Wires each named child of the parent as a pressed button (onPress) carrying its tag; a release calls
// act with the tag.
void wireTaggedButtons(const std::shared_ptr<engine::Node>& parent,
                       std::initializer_list<std::pair<const char*, int>> buttons, const std::function<void(int tag)>& act);

// One count of the hall's wait up or down; nothing once the hall is gone.
void showHallWait(const std::weak_ptr<HallScene>& hall);
void dismissHallWait(const std::weak_ptr<HallScene>& hall);

// A white 3 s toast on the running scene; an empty text shows nothing.
void toast(const std::string& text);
// The toast of the language table's text for the key.
void toastKey(const std::string& key);

// The layout file of the key in appdf's layout table, or "" when the table has none.
std::string layoutFile(const std::string& key);

// The bonus percentage of a first-recharge offer: the reward as a share of the amount, in whole
// percent rounded up. Computed as reward x 100 / amount, so that the rounding up does not catch the
// remainder of a division (10 on 100 is 10 %, the bonus the offer pays). 0 for an amount of 0 or less.
long long firstRechargeBonus(double reward, double amount);

// The money result of a bank deposit, a bank take or a payout (bSuccess, lUserScore, lUserInsure,
// szError). A success stores the two balances in GlobalUserItem (a balance that is missing or not a
// finite number keeps its value) and posts the wealth notice QV_USERINFO_NOTIFY.
struct MoneyResult {
    bool success = false;
    std::string error; // szError, "" when none
};
MoneyResult applyMoneyResult(const nlohmann::json& record);

// True for a non-empty text of decimal digits only.
bool isDigits(const std::string& text);
// A payout or payer phone number: exactly ten characters, the first 6, 7, 8 or 9, the rest digits.
bool isIndianMobile(const std::string& text);
// Whether the text holds, anywhere, an e-mail address: one or more of letters, digits, ".", "%", "+"
// and "-", an "@", one or more of the same, a "." and two letters or digits. (An address whose last
// part runs on holds one as well: the match may end anywhere.)
bool holdsEmailAddress(const std::string& text);
// The check of a form's e-mail address and then its phone number (both trimmed): the language key of
// the first that fails ("input_error_mail", "input_error_phone"), or nothing.
std::optional<std::string> contactError(const std::string& email, const std::string& phone);

} // namespace plaza
} // namespace client
