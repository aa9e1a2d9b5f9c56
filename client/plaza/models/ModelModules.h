#pragma once

namespace client {

// Registers the plaza's model modules (the constant table, the feature switches, the logged-on user,
// the logon and the game connections) and the game model base under their names. Their tables are
// global: unloading a module keeps its table, and loading it again runs its module body on the same
// table. The logon connection is the exception: unloading its module drops the connection.
void registerModelModules();

} // namespace client
