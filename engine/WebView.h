#pragma once

#include "engine/Node.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace engine {

// An embedded web page. Headless: the view records what it is asked to load, and the page's side of
// the conversation (a navigation, the end of a load, a failure, a call through the script scheme) is
// raised by the host or by a test through the simulate* calls, which run the hooks on the main thread.
// Anchor (0.5, 0.5).
class WebView : public Node {
public:
    using Ptr = std::shared_ptr<WebView>;
    using ShouldStart = std::function<bool(WebView& view, const std::string& url)>;
    using UrlHandler = std::function<void(WebView& view, const std::string& url)>;

    static Ptr create();
    WebView();

    // Each call is recorded (getLoadRequests); the URL becomes the current one.
    void loadURL(const std::string& url);
    // Records a reload of the current URL.
    void reload();
    const std::string& getURL() const { return url_; }
    const std::vector<std::string>& getLoadRequests() const { return requests_; }
    int getReloadCount() const { return reloads_; }

    void setScalesPageToFit(bool on) { scalesPageToFit_ = on; }
    bool getScalesPageToFit() const { return scalesPageToFit_; }
    // Navigations to URLs of this scheme ("scheme://...") are script calls, not page loads.
    void setJavascriptInterfaceScheme(const std::string& scheme) { scheme_ = scheme; }
    const std::string& getJavascriptInterfaceScheme() const { return scheme_; }

    void setOnShouldStartLoading(ShouldStart fn) { shouldStart_ = std::move(fn); }
    void setOnDidFinishLoading(UrlHandler fn) { didFinish_ = std::move(fn); }
    void setOnDidFailLoading(UrlHandler fn) { didFail_ = std::move(fn); }
    void setOnJSCallback(UrlHandler fn) { scriptCall_ = std::move(fn); }

    // The page asks to open a URL. A URL of the script scheme goes to the script-call hook and loads
    // nothing; any other asks should-start (allowed when there is no hook, or when the hook throws: no)
    // and, when allowed, becomes the current URL. Returns whether a page load goes ahead.
    bool simulateNavigation(const std::string& url);
    void simulateDidFinish(const std::string& url);
    void simulateDidFail(const std::string& url);

protected:
    Node::Ptr cloneSelf() const override;

private:
    bool isScriptCall(const std::string& url) const;

    std::string url_;
    std::vector<std::string> requests_;
    int reloads_ = 0;
    bool scalesPageToFit_ = false;
    std::string scheme_;
    ShouldStart shouldStart_;
    UrlHandler didFinish_;
    UrlHandler didFail_;
    UrlHandler scriptCall_;
};

} // namespace engine
