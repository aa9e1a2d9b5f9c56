#pragma once

#include "engine/Scene.h"

#include <memory>

namespace engine {
class WebView;
class Widget;
} // namespace engine

namespace client {

class HallScene;

// The web-chat customer-service popup (class KeFuContact of module plaza.views.layer.plaza.KeFuContact):
// a dimmed frame showing the platform's chat page ("/chat/" below HTTP_URL of appdf) in a web view, on
// phones only; elsewhere it is its frame and close button. The hall adds it as its child "kefuContact"
// (openKeFuContactLayer); the close button removes it.
class KeFuContact : public engine::LayerColor {
public:
    using Ptr = std::shared_ptr<KeFuContact>;

    static constexpr const char* kModuleName = "client.plaza.views.layer.plaza.KeFuContact";
    static constexpr const char* kLayoutFile = "kefu/kefuContactLayer.csb";
    static constexpr const char* kChatPath = "/chat/";
    static constexpr const char* kPageScheme = "qvweb";

    // Null when the layout is missing.
    static Ptr create(const std::shared_ptr<HallScene>& scene);

    // Makes and loads the web view (while building; phones only).
    void loadWebView();
    // Reloads the chat page when there is a web view; no caller in this edition.
    void reloadWebView();
    // The close button.
    void onButtonClicked(int tag, engine::Widget* button);

    std::weak_ptr<HallScene> _scene;
    std::shared_ptr<engine::Node> m_frame;
    std::shared_ptr<engine::Node> btn_Close;
    std::shared_ptr<engine::WebView> m_webView;

private:
    bool build();
};

} // namespace client
