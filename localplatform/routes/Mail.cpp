// Mailbox routes: the read receipt of one mail and the deletion of every read mail.
#include "localplatform/Platform.h"
#include "localplatform/routes/Routes.h"
#include "localplatform/routes/Support.h"

namespace localplatform::routes {

void registerMailRoutes(Platform& p, HttpServer& http) {
    http.route("CheckMobileEmail", [&p](const HttpRequest& r) {
        const auto account = signedAccount(p, r);
        if (!account) {
            return refusal("Signature check failed");
        }
        const auto mailId = integerParam(r, "emailID");
        if (!mailId) {
            return refusal("No such mail");
        }
        auto update = p.store().prepare("UPDATE mails SET status = 1 WHERE mail_id = ?1 AND user_id = ?2");
        update.bind(1, *mailId).bind(2, account->userId).run();
        if (update.changes() != 1) {
            return refusal("No such mail");
        }
        return success();
    });

    // Names no mail: removes every mail the player has read.
    http.route("DeleteMobileEmail", [&p](const HttpRequest& r) {
        const auto account = signedAccount(p, r);
        if (!account) {
            return refusal("Signature check failed");
        }
        auto remove = p.store().prepare("DELETE FROM mails WHERE user_id = ?1 AND status = 1");
        remove.bind(1, account->userId).run();
        return success({{"count", remove.changes()}});
    });
}

} // namespace localplatform::routes
