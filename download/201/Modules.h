#pragma once

namespace game201 {

// Registers the Teen Patti package's modules under their names (see base/ModuleRegistry.h).
void registerGameModules();

} // namespace game201
