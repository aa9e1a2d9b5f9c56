#pragma once

#include "engine/Scene.h"

#include <memory>
#include <string>

namespace engine {
class Widget;
}

namespace client {

class HallScene;

// The invite popup (class ShareLayer of module plaza.views.layer.plaza.ShareLayerEx): the player's
// invite code (the game id) and two share buttons. The invitation texts are the server's, asked for
// each time a share button is pressed: WhatsApp opens its send link with the text, Facebook hands the
// text to the host's share behind the hall's wait. A plain full-screen layer that the hall adds on each
// tap of its right panel's first item; its close button removes it.
class ShareLayer : public engine::Layer {
public:
    using Ptr = std::shared_ptr<ShareLayer>;

    static constexpr const char* kModuleName = "client.plaza.views.layer.plaza.ShareLayerEx";
    static constexpr const char* kLayoutKey = "shareLayer";
    static constexpr const char* kWhatsAppSend = "whatsapp://send?text=";

    // Null when the layout is missing.
    static Ptr create(const std::shared_ptr<HallScene>& scene);

    // The dispatcher of the three buttons, told apart by identity.
    void onButtonClicked(int tag, engine::Widget* button);
    void onButtonPhone();
    void onButtonFaceBook();

    std::weak_ptr<HallScene> _scene;
    std::shared_ptr<engine::Node> node_item;
    std::shared_ptr<engine::Node> text_code;
    std::shared_ptr<engine::Node> btn_close;
    std::shared_ptr<engine::Node> btn_phone;
    std::shared_ptr<engine::Node> btn_facebook;

private:
    bool build();
};

} // namespace client
