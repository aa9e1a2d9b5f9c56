// The notice route: the platform's notices and the player's mailbox in one reply.
#include "localplatform/Platform.h"
#include "localplatform/routes/Routes.h"
#include "localplatform/routes/Support.h"

namespace localplatform::routes {

void registerNoticeRoutes(Platform& p, HttpServer& http) {
    http.route("GetMobileRollNotice", [&p](const HttpRequest& r) {
        const auto account = signedAccount(p, r);
        if (!account) {
            return refusal("Signature check failed");
        }
        json notices = json::array();
        // Notices are the same for every player: the query has no user filter and sends the status
        // along instead of selecting by it. The indexes below follow the order of the columns in
        // the SELECT, so the two must change together.
        auto n = p.store().prepare(
            "SELECT title, pop, scroll, content, date, status FROM notices ORDER BY notice_id");
        while (n.step()) {
            notices.push_back({{"title", n.text(0)},
                               {"pop", n.integer(1)},
                               {"scroll", n.integer(2)},
                               {"content", n.text(3)},
                               {"date", n.text(4)},
                               {"status", n.integer(5)}});
        }
        json mails = json::array();
        // Only the signed player's mails, newest id first. Listing them changes no status; a mail
        // is marked as read by CheckMobileEmail.
        auto m = p.store().prepare("SELECT mail_id, title, sender, content, sent_at, status FROM mails "
                                   "WHERE user_id = ?1 ORDER BY mail_id DESC");
        m.bind(1, account->userId);
        while (m.step()) {
            // The sending time is stored as a number and formatted here, whereas a notice's date
            // is passed on as the text in its column.
            mails.push_back({{"id", m.integer(0)},
                             {"title", m.text(1)},
                             {"sender", m.text(2)},
                             {"content", m.text(3)},
                             {"date", p.calendar().text(m.integer(4))},
                             {"status", m.integer(5)}});
        }
        return success({{"notice", std::move(notices)}, {"email", std::move(mails)}});
    });
}

} // namespace localplatform::routes
