/*
 * Shows the platform's own pages in a web view that stays hidden until its page is ready.
 * openWebPage starts the load, hides the view and raises the hall's wait; the load callbacks end
 * that wait, and only a finished load makes the view visible. Page requests are filtered by
 * isPlatformPage, which compares the origin of the address with that of HTTP_URL. The hall is held
 * weakly, so the callbacks skip the wait once the hall is gone.
 */
#include "client/plaza/views/layer/plaza/WebPage.h"

#include "base/app/models/AppDF.h"
#include "base/logger.h"
#include "client/external/ExternalFunDevice.h"
#include "client/plaza/views/HallScene.h"
#include "engine/Director.h"
#include "engine/WebView.h"

#include <algorithm>
#include <cctype>

namespace client {
namespace {

std::string lower(std::string text) {
    // The unsigned char parameter matters: std::tolower is undefined for negative values, which a
    // plain char can hold for non-ASCII bytes.
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// "scheme://host[:port]" of an address, in lower case; "" when it has none.
std::string originOf(const std::string& url) {
    const auto schemeEnd = url.find("://");
    if (schemeEnd == std::string::npos || schemeEnd == 0) {
        return {};
    }
    const auto hostStart = schemeEnd + 3;
    const auto hostEnd = url.find_first_of("/?#", hostStart);
    const std::string origin = url.substr(0, hostEnd);
    // An empty host, or an '@' that puts user info ahead of the host, counts as no origin.
    if (origin.size() == hostStart || origin.find('@') != std::string::npos) {
        return {};
    }
    return lower(origin);
}

} // namespace

bool showsWebPages() {
    const auto platform = engine::Director::getInstance().getTargetPlatform();
    return platform == engine::TargetPlatform::Android || platform == engine::TargetPlatform::IPhone ||
           platform == engine::TargetPlatform::IPad;
}

bool isPlatformPage(const std::string& url) {
    const std::string platform = originOf(base::appdf().HTTP_URL);
    // Without the empty check, two addresses that both lack an origin would compare equal. Ports
    // are compared as text, so a written-out default port does not match an omitted one.
    return !platform.empty() && originOf(url) == platform;
}

std::shared_ptr<engine::WebView> openWebPage(engine::Node& parent, const WebPageSpec& spec,
                                             const std::weak_ptr<HallScene>& hall) {
    auto view = engine::WebView::create();
    view->setContentSize(spec.size);
    view->setPosition(spec.position);
    view->setScalesPageToFit(true);
    view->loadURL(spec.url);
    if (!spec.scheme.empty()) {
        view->setJavascriptInterfaceScheme(spec.scheme);
    }
    ExternalFun::visibleWebView(view, false);
    if (auto h = hall.lock()) {
        h->showPopWait();
    }
    view->setOnShouldStartLoading([](engine::WebView&, const std::string& url) {
        if (isPlatformPage(url)) {
            return true;
        }
        base::print{"web view: a page outside the platform is not opened"};
        return false;
    });
    view->setOnDidFinishLoading([hall](engine::WebView& v, const std::string&) {
        if (auto h = hall.lock()) {
            h->dismissPopWait();
        }
        // The callback receives a reference, so the shared pointer is recovered from the view
        // itself. Capturing the pointer in the view's own callback would make the view keep itself
        // alive.
        ExternalFun::visibleWebView(std::static_pointer_cast<engine::WebView>(v.shared_from_this()), true);
    });
    view->setOnDidFailLoading([hall](engine::WebView&, const std::string&) {
        if (auto h = hall.lock()) {
            h->dismissPopWait();
        }
    });
    view->setOnJSCallback([](engine::WebView&, const std::string&) {});
    parent.addChild(view);
    return view;
}

} // namespace client
