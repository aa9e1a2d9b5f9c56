#pragma once

// One registration function per family of HTTP routes; Platform::registerRoutes calls them all.
namespace localplatform {

class Platform;
class HttpServer;

namespace routes {

void registerAccountRoutes(Platform& platform, HttpServer& http);  // score, custom id, bindings, codes
void registerNoticeRoutes(Platform& platform, HttpServer& http);   // notices and the mailbox
void registerMailRoutes(Platform& platform, HttpServer& http);     // read receipts and deletion
void registerActivityRoutes(Platform& platform, HttpServer& http); // activity offers, share texts
void registerCheckinRoutes(Platform& platform, HttpServer& http);  // daily check-in
void registerRoomRoutes(Platform& platform, HttpServer& http);     // room list
void registerPayRoutes(Platform& platform, HttpServer& http);      // catalogue, orders, payer details
void registerCashRoutes(Platform& platform, HttpServer& http);     // withdrawals
void registerReferralRoutes(Platform& platform, HttpServer& http); // referral centre
void registerHeadRoutes(Platform& platform, HttpServer& http);     // head image upload and download
void registerFeedbackRoutes(Platform& platform, HttpServer& http); // player feedback

} // namespace routes
} // namespace localplatform
