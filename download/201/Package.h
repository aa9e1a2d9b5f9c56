#pragma once

#include "base/ModuleRegistry.h"

#include <string>

namespace game201 {

// Whether the game package of the kind is installed: its folder download/<kind>/ in the writable folder.
bool packageInstalled(int kind);

// A module of the kind's package by its width-free name: present once the package is installed.
base::ModuleInfo packageModule(int kind, std::string name);

} // namespace game201
