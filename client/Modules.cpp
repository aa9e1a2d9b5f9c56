#include "client/Modules.h"

#include "client/external/ToolkitModules.h"
#include "client/external/platform/MultiPlatform.h"
#include "client/plaza/models/ModelModules.h"
#include "client/plaza/views/layer/other/RichLabel.h"

namespace client {

void registerClientModules() {
    registerModelModules();
    registerToolkitModules();
    registerPlatformModules();
    registerRichLabelModule();
}

} // namespace client
