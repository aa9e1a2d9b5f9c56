#pragma once

#include "engine/Scene.h"

#include <memory>
#include <string>

namespace engine {
class Label;
class ScrollView;
} // namespace engine

namespace client {

class LogonScene;

// An older user-agreement page of the logon scene (module plaza.views.layer.other.ServiceLayer): the
// agreement text "Service/Service.txt" in a scroll view, with a back, a confirm and a cancel button.
// No screen of this edition shows it; the register view's BT_AGREEMENT (which no control carries)
// would. Confirm and cancel set or clear the register view's agreement tick, then every button slides
// the register view back in. It reaches the scene as its parent's parent.
class ServiceLayer : public engine::Layer {
public:
    static constexpr int BT_EXIT = 5;
    static constexpr int BT_CONFIRM = 8;
    static constexpr int BT_CANCEL = 9;
    static constexpr const char* kTextFile = "Service/Service.txt";
    static constexpr const char* kFont = "fonts/round_body.ttf";

    static std::shared_ptr<ServiceLayer> create();

    void onButtonClickedEvent(int tag);

    std::shared_ptr<engine::ScrollView> _scrollView;
    std::shared_ptr<engine::Label> _strLabel;

private:
    void build();
    LogonScene* scene() const;
    void addButton(const std::string& normal, const std::string& pressed, bool frames, float x, float y,
                   int tag);
};

} // namespace client
