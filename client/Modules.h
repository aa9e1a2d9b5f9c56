#pragma once

namespace client {

// Registers the client package's modules under their names (see base/ModuleRegistry.h).
void registerClientModules();

} // namespace client
