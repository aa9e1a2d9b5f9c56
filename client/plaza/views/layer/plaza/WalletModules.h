#pragma once

namespace client {

// Registers the hall's money screens under their module names, each with the factory the hall makes
// it with: the relief popup, the bank safe, the withdrawal page with its payout account, the two
// payout-binding popups, the recharge shop and the first-recharge popup.
void registerWalletModules();

} // namespace client
