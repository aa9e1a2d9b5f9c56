#pragma once

#include "base/ModuleRegistry.h"

#include <string>

namespace game201 {

// Whether the game package of the kind is installed: its folder download/<kind>/ in the writable folder.
bool packageInstalled(int kind);

// A module of the kind's package by its width-free name: present once the package is installed.
base::ModuleInfo packageModule(int kind, std::string name);

// The width-free name of a module of the kind's package: "download.<kind>." and the module's path.
std::string packageModuleName(int kind, const std::string& path);

// Paths of the table's modules that its view loads with it.
inline constexpr const char* kCompareViewModule = "views.layer.CompareView";
inline constexpr const char* kGameEndViewModule = "views.layer.GameEndView";
inline constexpr const char* kRuleLayerModule = "views.layer.RuleLayer";

// Registers the VS overlay, the result board and the rules popup (the hall's rules popup under the
// package's name) as modules of the kind's package.
void registerTableSideModules(int kind);

} // namespace game201
