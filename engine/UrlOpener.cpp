#include "engine/UrlOpener.h"

#include "engine/Log.h"

namespace engine {

UrlOpener& UrlOpener::getInstance() {
    static UrlOpener instance;
    return instance;
}

bool UrlOpener::openURL(const std::string& url) {
    // The query may carry tokens: only the part before it is logged.
    log(LogLevel::Info, "open URL " + url.substr(0, url.find('?')));
    std::lock_guard lock(mutex_);
    requests_.push_back(url);
    return answer_;
}

void UrlOpener::setAnswer(bool answer) {
    std::lock_guard lock(mutex_);
    answer_ = answer;
}

std::vector<std::string> UrlOpener::requests() const {
    std::lock_guard lock(mutex_);
    return requests_;
}

void UrlOpener::reset() {
    std::lock_guard lock(mutex_);
    requests_.clear();
    answer_ = true;
}

} // namespace engine
