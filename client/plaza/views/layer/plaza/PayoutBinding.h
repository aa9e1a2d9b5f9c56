#pragma once

#include <nlohmann/json_fwd.hpp>

namespace client {

// A screen that shows the payout account bound to the player: the payout-binding popups hand it the
// record of a binding made ({type, bindid, ...}; type 1 an e-wallet, 2 a bank card).
class PayoutBindingOwner {
public:
    virtual ~PayoutBindingOwner() = default;
    virtual void reSetBindingInfo(const nlohmann::json& info) = 0;
};

} // namespace client
