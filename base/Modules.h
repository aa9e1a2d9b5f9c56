#pragma once

namespace base {

// Registers the launcher package's modules under their names (see ModuleRegistry).
void registerBaseModules();

} // namespace base
