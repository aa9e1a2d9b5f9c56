#pragma once

namespace client {

// Registers the hall's account, notice and settings screens under their module names, each with the
// factory the hall makes it with: rules, settings, newcomer popup, check-in, mailbox, profile with its
// avatar and nickname popups, and both mobile-binding popups.
void registerAccountScreens();

} // namespace client
