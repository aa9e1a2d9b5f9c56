#pragma once

#include "client/external/HeadSprite.h"
#include "client/plaza/models/ClientUserItem.h"
#include "engine/Node.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace engine {
class Scene;
}

namespace client {

// A popup that can be hidden without being removed (the player-info popup of the card games offers it).
class HidablePopup {
public:
    virtual ~HidablePopup() = default;
    virtual void hide() = 0;
};

// The head at the card tables: a plain node holding one head, which opens the card games' player-info
// popup over it when tapped. The popup belongs to the running scene and is found again there by a fixed
// name, so there is at most one at a time.
class HeadInfo : public engine::Node {
public:
    using Ptr = std::shared_ptr<HeadInfo>;

    static constexpr const char* kGamePopName = "pop_headinfo_layer_game";
    static constexpr const char* kPopName = "pop_headinfo_layer";

    // Makes the player-info popup on the scene (the popup adds itself to it) for the user, its layout at
    // the position, reporting expression throws to the root parent (the scene when none). The card
    // games' package installs it.
    using PopupFactory = std::function<std::shared_ptr<engine::Node>(
        engine::Scene& scene, const ClientUserItem& user, engine::Vec2 position,
        const std::shared_ptr<engine::Node>& rootParent)>;
    static void setPopupFactory(PopupFactory factory);

    struct Made {
        Ptr node;
        HeadSprite::Ptr head;
    };
    // A NORMAL head of the size for the user (an empty user when none).
    static Made createNormal(const std::optional<ClientUserItem>& user, float size,
                             const std::shared_ptr<engine::Node>& rootParent = nullptr);
    // A CLIP head of the size with the stencil (the head's default stencil when empty).
    static Made createClip(const std::optional<ClientUserItem>& user, float size, const std::string& stencil,
                           const std::shared_ptr<engine::Node>& rootParent = nullptr);

    void setRootParent(const std::shared_ptr<engine::Node>& rootParent);
    void setIsGamePop(bool gamePop) { m_bIsGamePop = gamePop; }
    // Keeps the user and shows its head; nothing for no user.
    void updateHead(const std::optional<ClientUserItem>& user);
    // Remembers where the popup goes (defaults below) and turns tap reporting of the head on or off;
    // turning it off also removes an open popup of this node's name from the running scene.
    void enableInfoPop(bool enable, std::optional<engine::Vec2> position = std::nullopt,
                       std::optional<engine::Vec2> anchor = std::nullopt);
    void enableHeadFrame(bool enable, const std::optional<HeadFrameParam>& param = std::nullopt);
    // Opens the popup unless one of this node's name is open on the running scene.
    void onTouchHead();
    // 11 % of the window's width and 26 % of its height; anchor (0, 0).
    engine::Vec2 getInfoLayerPos() const;
    engine::Vec2 getInfoLayerAnchor() const { return {0, 0}; }
    const char* popupName() const { return m_bIsGamePop ? kGamePopName : kPopName; }

    HeadSprite::Ptr m_head;
    std::optional<ClientUserItem> m_useritem;
    bool m_bIsGamePop = true;
    std::weak_ptr<engine::Node> _rootParent;
    engine::Vec2 m_popPos;
    engine::Vec2 m_popAnchor;

protected:
    // Hides an open popup of this node's name (it stays on the scene).
    void onExit() override;

private:
    static Made make(const std::optional<ClientUserItem>& user, HeadSprite::Ptr head,
                     const std::shared_ptr<engine::Node>& rootParent);
};

} // namespace client
