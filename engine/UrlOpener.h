#pragma once

#include <mutex>
#include <string>
#include <vector>

namespace engine {

// Opening an address outside the program (the system browser, a store page). The engine only records
// what it was asked and answers as configured: the desktop program has no browser hand-off of its own,
// and tests read the record.
class UrlOpener {
public:
    static UrlOpener& getInstance();

    // Records the address and gives the configured answer (true unless set otherwise).
    bool openURL(const std::string& url);
    void setAnswer(bool answer);
    std::vector<std::string> requests() const;
    // Empty record, answer true.
    void reset();

private:
    UrlOpener() = default;

    mutable std::mutex mutex_;
    std::vector<std::string> requests_;
    bool answer_ = true;
};

inline bool openURL(const std::string& url) {
    return UrlOpener::getInstance().openURL(url);
}

} // namespace engine
