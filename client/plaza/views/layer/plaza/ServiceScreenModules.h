#pragma once

namespace client {

// Registers the hall's service screens under their module names: the invite popup (ShareLayerEx), the
// customer-service popups (KeFuLayerEx, KeFuContact), the feedback pages (FeedbackLayer) and the
// referral centre (AgentsLayer); and gives the logon view its customer-service popup.
void registerServiceScreenModules();

} // namespace client
