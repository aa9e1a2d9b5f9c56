#pragma once

namespace engine {
class ScriptRunner;
}

namespace game201 {

// Script commands that reach the parts of the running Teen Patti table that no control of this edition
// shows (see docs/script.md):
//   tablemenu       the table's menu panel with the rules and settings buttons slides in
//   tableoverlays   from now on the table also shows its shows on the package's VS overlay and its hand
//                   results on the package's result board
// Both fail when no table is running. Added before the script is read.
void addTableScriptCommands(engine::ScriptRunner& runner);

} // namespace game201
