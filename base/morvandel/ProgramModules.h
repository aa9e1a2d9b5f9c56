#pragma once

namespace morvandel {

// The program's module table: the launcher's, the client's and every game package's modules, as the
// program registers them at start.
void registerProgramModules();

} // namespace morvandel
