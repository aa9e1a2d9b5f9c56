#pragma once

namespace client {

// Registers the logon scene and its layers under their module names: the scene (a view, entered by
// name), the logon view, the register view and the agreement page. Loading the scene's module loads
// the constant table, the switches, the logged-on user and the logon connection when they are not
// loaded yet, the three layers, and installs the script-error hook; unloading it removes the hook.
void registerLogonModules();

} // namespace client
