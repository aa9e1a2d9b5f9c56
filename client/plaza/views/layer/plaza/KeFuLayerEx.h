#pragma once

#include "engine/Scene.h"

#include <memory>
#include <string>

namespace base {
class ViewBase;
}

namespace engine {
class Widget;
}

namespace client {

// The WhatsApp customer-service popup (class KeFuLayer of module plaza.views.layer.plaza.KeFuLayerEx):
// the service's WhatsApp number from the server configuration, a copy button and a button that opens
// the service's WhatsApp chat. Made with the scene that shows it (the hall, or the logon scene for the
// logon view's button); the caller adds it on every tap. A plain full-screen layer; its close button
// removes it. It keeps no chat: customer-service messages stay with the hall.
class KeFuLayer : public engine::Layer {
public:
    using Ptr = std::shared_ptr<KeFuLayer>;

    static constexpr const char* kModuleName = "client.plaza.views.layer.plaza.KeFuLayerEx";
    static constexpr const char* kLayoutKey = "kefuLayer";

    // Null when the layout is missing.
    static Ptr create(const std::shared_ptr<base::ViewBase>& scene);

    // The dispatcher of the three buttons, told apart by identity.
    void onButtonClicked(int tag, engine::Widget* button);
    // Copies the number shown.
    void copyPhone();
    // Asks for the share texts first; once they answer, opens the WhatsApp link when WhatsApp is there.
    void onButtonPhone();
    // No control calls it.
    void onButtonFaceBook();

    std::weak_ptr<base::ViewBase> _scene;
    std::string whatsappAccount;
    std::string whatsappUrl;
    std::shared_ptr<engine::Node> node_item;
    std::shared_ptr<engine::Node> text_phone;
    std::shared_ptr<engine::Node> btn_copy;
    std::shared_ptr<engine::Node> btn_phone;
    std::shared_ptr<engine::Node> btn_close;

private:
    bool build(const std::shared_ptr<base::ViewBase>& scene);
};

} // namespace client
