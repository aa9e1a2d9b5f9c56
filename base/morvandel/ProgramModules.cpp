/*
 * Registers the launcher, client and game modules, before base::runMain() requires modules by
 * name.
 */
#include "base/morvandel/ProgramModules.h"

#include "base/Modules.h"
#include "client/Modules.h"
#include "download/201/Modules.h"

namespace morvandel {

void registerProgramModules() {
    base::registerBaseModules();
    client::registerClientModules();
    game201::registerGameModules();
}

} // namespace morvandel
