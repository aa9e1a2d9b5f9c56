#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace localplatform {

class Store;

// The mails of localplatform's store: every mail push of the logon server (deposits, refused payouts,
// plain mails) is filed here first, so its id is the mail's id for good.
class Mails {
public:
    explicit Mails(Store& store);

    struct Mail {
        uint32_t id = 0;
        uint32_t userId = 0;
        std::string kind; // "recharge", "refuse", "mail"
        std::string title;
        std::string sender;
        std::string content;
        std::string sendTime; // "%Y-%m-%d %H:%M:%S", the server's local time
        int status = 0;       // 0 unread, 1 read
        int64_t amount = 0;
    };

    // Files a mail (its id and status are given by the store) and gives it back complete.
    Mail file(Mail mail);
    std::optional<Mail> find(uint32_t id);
    // The user's mails, newest first.
    std::vector<Mail> of(uint32_t userId);

private:
    Store& store_;
};

} // namespace localplatform
