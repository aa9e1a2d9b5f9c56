#pragma once

#include "engine/Scene.h"

#include <memory>
#include <optional>
#include <string>

namespace engine {
class WebView;
class Widget;
} // namespace engine

namespace client {

class HallScene;

// The feedback pages (module plaza.views.layer.plaza.FeedbackLayer), hall pages that no control of
// this edition shows. The feedback page shows the platform's feedback web page already signed in as the
// player (phones only); the feedback-list page is its layout and a back button.
class FeedbackLayer : public engine::Layer {
public:
    using Ptr = std::shared_ptr<FeedbackLayer>;

    static constexpr const char* kModuleName = "client.plaza.views.layer.plaza.FeedbackLayer";
    static constexpr const char* kLayoutFile = "feedback/FeedbackSendLayer.csb";
    // Button tags of both pages.
    static constexpr int BT_BACK = 101;
    static constexpr int BT_PICK_IMAGE = 102;
    static constexpr int BT_NONE = 103;
    static constexpr int BT_LIST = 104;

    // Null when the layout is missing.
    static Ptr create(const std::shared_ptr<HallScene>& scene);
    // A new feedback-list page for the scene.
    static std::shared_ptr<engine::Layer> createFeedbackList(const std::shared_ptr<HallScene>& scene);

    // The page address: HTTP_URL of appdf, "/SyncLogin.aspx?userid=" and the user id, "&time=" and the
    // time, "&signature=" and the request signature over that same time, and "&url=/Mobile/Feedback.aspx".
    // Nothing before a logon. It carries the signature: never log it.
    static std::optional<std::string> pageAddress(long long epochSeconds);

    // The dispatcher by tag: 101 back, 102 pick an image, 103 nothing, 104 the feedback-list page.
    void onButtonClickedEvent(int tag, engine::Widget* button);

    std::weak_ptr<HallScene> _scene;
    std::shared_ptr<engine::Node> m_csbNode;
    std::shared_ptr<engine::WebView> m_webView;

private:
    bool build();
};

// The feedback-list page: its layout and a back button (tag 101) that goes back one hall page.
class FeedbackListLayer : public engine::Layer {
public:
    using Ptr = std::shared_ptr<FeedbackListLayer>;

    static constexpr const char* kLayoutFile = "feedback/FeedbackListLayer.csb";

    static Ptr create(const std::shared_ptr<HallScene>& scene);

    // 101: the hall goes back one page.
    void onButtonClickedEvent(int tag, engine::Widget* button);

    std::weak_ptr<HallScene> _scene;
    std::shared_ptr<engine::Node> m_csbNode;

private:
    bool build();
};

} // namespace client
