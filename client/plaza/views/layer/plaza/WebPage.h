#pragma once

// The platform's web pages inside the app (the customer-service chat, the feedback page): a web view
// made on phones only, hidden behind the hall's wait until its page has loaded.

#include "engine/Math.h"

#include <memory>
#include <string>

namespace engine {
class Node;
class WebView;
} // namespace engine

namespace client {

class HallScene;

// Whether this platform shows web pages inside the app: Android, iPhone and iPad. Desktop builds show
// neither the view nor its wait.
bool showsWebPages();

// Whether a web view may open the address: pages of the platform itself, that is of the scheme, host
// and port of HTTP_URL of appdf (letter case aside). Nothing else is loaded inside the app.
bool isPlatformPage(const std::string& url);

struct WebPageSpec {
    engine::Size size;
    engine::Vec2 position;
    std::string url;
    // The scheme of the page's calls to the client; none when empty. Every call is ignored.
    std::string scheme;
};

// Makes a web view of the size at the position, scaling its page to fit, loads the address, hides the
// view (visibleWebView of ExternalFun) and shows the hall's wait. The view goes only to the platform's
// own pages. When a page has loaded the wait ends and the view shows; when loading fails the wait ends
// and the view stays hidden. The view is added to the parent and returned.
std::shared_ptr<engine::WebView> openWebPage(engine::Node& parent, const WebPageSpec& spec,
                                             const std::weak_ptr<HallScene>& hall);

} // namespace client
