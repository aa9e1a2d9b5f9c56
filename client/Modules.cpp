#include "client/Modules.h"

#include "client/app/controllers/HallUpdate.h"

namespace client {

void registerClientModules() {
    registerHallUpdateModule();
}

} // namespace client
