#pragma once

namespace client {

// Registers the toolkit modules ExternalFun and Utils (see base/ModuleRegistry.h).
void registerToolkitModules();

} // namespace client
