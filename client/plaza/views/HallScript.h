#pragma once

namespace engine {
class ScriptRunner;
}

namespace client {

// The hall's verb of the input scripts (docs/script.md):
//   press ID   the hall's handler of the button id ID runs, as it would for a released button that
//              carries the id (after the hall's debounce). It reaches what a button id opens when no
//              widget of this edition carries it (9 the bank safe, 24 the relief popup). Fails when
//              the running scene is not the hall.
void addHallScriptCommands(engine::ScriptRunner& runner);

} // namespace client
