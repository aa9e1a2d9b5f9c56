/*
 * Keeps a web view's state as plain data: a current URL, a list of requests and a set of hooks.
 * loadURL moves the current URL and records a request, while an allowed simulateNavigation moves
 * the URL without recording one. Hooks run through guarded, with a shared pointer held so the view
 * outlives its own removal.
 */
#include "engine/WebView.h"

#include "engine/Guard.h"
#include "engine/Log.h"

namespace engine {
namespace {

// The URL up to its query: enough to tell what was loaded without writing parameters to the log.
std::string withoutQuery(const std::string& url) {
    // With no '?', find returns npos and the whole URL is kept; "page?id=7" gives "page".
    return url.substr(0, url.find('?'));
}

} // namespace

WebView::WebView() {
    setAnchorPoint({0.5f, 0.5f});
}

WebView::Ptr WebView::create() {
    return std::make_shared<WebView>();
}

void WebView::loadURL(const std::string& url) {
    url_ = url;
    requests_.push_back(url);
    log(LogLevel::Info, "web view loads " + withoutQuery(url));
}

void WebView::reload() {
    ++reloads_;
    requests_.push_back(url_);
}

bool WebView::isScriptCall(const std::string& url) const {
    // The size test demands text after the colon and keeps the index valid: for scheme "app",
    // "app:x" (5 > 4) passes, "app:" does not, and "apple:x" fails on the colon.
    return !scheme_.empty() && url.size() > scheme_.size() + 1 &&
           url.compare(0, scheme_.size(), scheme_) == 0 && url[scheme_.size()] == ':';
}

bool WebView::simulateNavigation(const std::string& url) {
    const Node::Ptr keep = weak_from_this().lock(); // a hook may remove the view
    if (isScriptCall(url)) {
        if (scriptCall_) {
            guarded("web view script call", [&] { scriptCall_(*this, url); });
        }
        return false;
    }
    bool allowed = true;
    if (shouldStart_) {
        // Refusal is set first, so a hook that throws before answering leaves the navigation
        // refused.
        allowed = false;
        guarded("web view should-start", [&] { allowed = shouldStart_(*this, url); });
    }
    if (allowed) {
        url_ = url;
    }
    return allowed;
}

void WebView::simulateDidFinish(const std::string& url) {
    const Node::Ptr keep = weak_from_this().lock();
    if (didFinish_) {
        guarded("web view did-finish", [&] { didFinish_(*this, url); });
    }
}

void WebView::simulateDidFail(const std::string& url) {
    const Node::Ptr keep = weak_from_this().lock();
    if (didFail_) {
        guarded("web view did-fail", [&] { didFail_(*this, url); });
    }
}

Node::Ptr WebView::cloneSelf() const {
    auto copy = std::make_shared<WebView>();
    copy->copyNodeState(*this);
    // Only settings are carried over; the copy starts with no URL, requests or hooks.
    copy->scalesPageToFit_ = scalesPageToFit_;
    copy->scheme_ = scheme_;
    return copy;
}

} // namespace engine
