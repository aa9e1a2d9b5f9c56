#pragma once

namespace engine {
class ScriptRunner;
}

namespace client {

// Script commands that reach the hall's handlers which no control of this edition carries (see
// docs/script.md):
//   hallbutton ID   the running hall's button handler for the button id, as a widget carrying it would
//   hallpage ID     the running hall shows the page of that id (onChangeShowMode)
// Both fail when the running scene is not the hall. Added before the script is read.
void addHallScriptCommands(engine::ScriptRunner& runner);

} // namespace client
