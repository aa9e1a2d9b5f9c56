// Head images: the signed upload of a player's picture, which becomes the account's custom head, and
// the download of a custom head by its id.
#include "localplatform/Platform.h"
#include "localplatform/routes/Routes.h"
#include "localplatform/routes/Support.h"

namespace localplatform::routes {
namespace {

constexpr size_t kMaxImageBytes = size_t{2} << 20;

// The picture's type from its first bytes; empty for anything but PNG and JPEG.
std::string imageType(const std::string& bytes) {
    if (bytes.size() >= 8 && bytes.compare(0, 8, "\x89PNG\r\n\x1a\n") == 0) {
        return "image/png";
    }
    if (bytes.size() >= 3 && bytes.compare(0, 3, "\xff\xd8\xff") == 0) {
        return "image/jpeg";
    }
    return {};
}

} // namespace

void registerHeadRoutes(Platform& p, HttpServer& http) {
    http.route("/WS/Account.ashx", "uploadface", [&p](const HttpRequest& r) {
        // The upload signs the milliseconds since the logon, not a clock time.
        const auto account = signedAccount(p, r, {"userID", "signature", false});
        if (!account) {
            return refusal("Signature check failed");
        }
        const auto file = r.files.find("file");
        if (file == r.files.end() || file->second.content.empty()) {
            return refusal("No picture");
        }
        const std::string& image = file->second.content;
        const std::string type = imageType(image);
        if (image.size() > kMaxImageBytes || type.empty()) {
            return refusal("The picture must be a PNG or JPEG image of at most 2 MiB");
        }
        int64_t customId = 0;
        p.store().transaction([&] {
            auto insert = p.store().prepare(
                "INSERT INTO head_images(user_id, content_type, image, uploaded_at) VALUES (?1, ?2, ?3, ?4)");
            insert.bind(1, account->userId)
                .bind(2, type)
                .bindBlob(3, image)
                .bind(4, p.calendar().now())
                .run();
            customId = insert.lastInsertId();
            p.store()
                .prepare("UPDATE accounts SET custom_id = ?2 WHERE user_id = ?1")
                .bind(1, account->userId)
                .bind(2, customId)
                .run();
        });
        return success({{"customid", customId}}, "upload completed");
    });

    http.rawPath("/WS/UserFace.ashx", [&p](const HttpRequest& r) {
        const auto customId = integerParam(r, "customid");
        RawReply reply;
        if (customId) {
            auto row = p.store().prepare("SELECT content_type, image FROM head_images WHERE custom_id = ?1");
            row.bind(1, *customId);
            if (row.step()) {
                reply.contentType = row.text(0);
                reply.body = row.blob(1);
                return reply;
            }
        }
        reply.status = 404;
        reply.contentType = "text/plain";
        reply.body = "not found";
        return reply;
    });
}

} // namespace localplatform::routes
