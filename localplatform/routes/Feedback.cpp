// Player feedback: a text kept for the platform's staff.
#include "localplatform/Platform.h"
#include "localplatform/routes/Routes.h"
#include "localplatform/routes/Support.h"

namespace localplatform::routes {

void registerFeedbackRoutes(Platform& p, HttpServer& http) {
    http.route("PublishFeedback", [&p](const HttpRequest& r) {
        const auto account = signedAccount(p, r);
        if (!account) {
            return refusal("Signature check failed");
        }
        const std::string content = trimmed(r.param("content"));
        // The limit is in bytes of the trimmed text, so writing outside ASCII reaches it with
        // fewer than 2000 characters. Empty and overlong texts share one refusal.
        if (content.empty() || content.size() > 2000) {
            return refusal("Please write your feedback");
        }
        // Each message becomes a new row with its sender and time; nothing earlier from the player
        // is replaced.
        p.store()
            .prepare("INSERT INTO feedback(user_id, content, sent_at) VALUES (?1, ?2, ?3)")
            .bind(1, account->userId)
            .bind(2, content)
            .bind(3, p.calendar().now())
            .run();
        return success(json::object(), "Thank you for your feedback");
    });
}

} // namespace localplatform::routes
