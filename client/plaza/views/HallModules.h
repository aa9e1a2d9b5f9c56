#pragma once

namespace client {

// Registers the hall scene and its marquee under their module names.
void registerHallModules();

} // namespace client
