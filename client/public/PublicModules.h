#pragma once

namespace client {

// Registers the shared table components of the card games (client.public.*) and makes the table heads
// open the player info popup (see base/ModuleRegistry.h and client/external/HeadInfo.h).
void registerPublicModules();

} // namespace client
