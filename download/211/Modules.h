#pragma once

namespace game211 {

// Registers the Joker package's modules under their names (see base/ModuleRegistry.h).
void registerGameModules();

} // namespace game211
