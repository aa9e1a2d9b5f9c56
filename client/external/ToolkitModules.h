#pragma once

namespace client {

// Registers the toolkit modules ExternalFun, Utils, HeadSprite and HeadInfo (see base/ModuleRegistry.h).
void registerToolkitModules();

} // namespace client
