#pragma once

#include "engine/Scene.h"
#include "engine/Widget.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace engine {
class Button;
class EventListenerTouchOneByOne;
} // namespace engine

namespace client {

// What the chat panel needs of the view that hosts it: the chosen item goes there to be sent.
class GameChatHost {
public:
    virtual ~GameChatHost() = default;
    // A phrase (101 to 108) or an emoji (201 to 212) was chosen.
    virtual void onSendEmoji(int item) = 0;
};

// The quick-chat panel of a card table. It lies parked beyond the right edge of the screen and comes
// out when the table's chat button calls showView; it offers eight stock phrases and twelve emojis on
// two pages. Tapping an item parks the panel and hands the item's number to the host, which sends it
// to the game server; the panel draws nothing of what is sent. A touch that begins outside the emoji
// page parks the panel when it ends (the touch also reaches whatever lies below).
//
// Layout "GameChat/GameChat.csb": the tabs "chat_btn" and "emoji_btn", the emoji page "emoji_bg" with
// the buttons "emoji1" to "emoji12", the phrase page "chat_bg" with the buttons "chatText1" to
// "chatText8", each with an optional text child "Text_val".
class GameChatLayer : public engine::LayerColor {
public:
    using Ptr = std::shared_ptr<GameChatLayer>;
    using ButtonHandler = std::function<void(engine::Widget* button)>;

    static constexpr const char* kName = "GameChat";
    static constexpr const char* kLayoutFile = "GameChat/GameChat.csb";
    static constexpr int kZOrder = 1000;
    // Numbers of the tabs (never sent) and the first numbers of the items.
    static constexpr int kChatTab = -1;
    static constexpr int kEmojiTab = -2;
    static constexpr int kPhraseBase = 100;
    static constexpr int kEmojiBase = 200;
    static constexpr int kPhraseButtons = 8;
    static constexpr int kEmojiButtons = 12;
    // The layout root's x relative to the screen's right edge: parked and shown.
    static constexpr float kParkedOffset = 85;
    static constexpr float kShownOffset = -500;
    // The emoji page's touch area is its own rectangle moved this far to the left.
    static constexpr float kOutsideAreaShift = 82;
    static constexpr const char* kChatOn = "GameChat/chat_on.png";
    static constexpr const char* kChatOff = "GameChat/chat_off.png";
    static constexpr const char* kEmojiOn = "GameChat/bq_on.png";
    static constexpr const char* kEmojiOff = "GameChat/bq_off.png";

    // Builds the panel parked, names it "GameChat" and adds it to the host at z-order 1000. The host
    // must be a GameChatHost (the table view); the phrases are the list given (at most eight are used,
    // the buttons beyond it hidden) or, without one or with an empty one, CHAT_LAB_LIST of yl.
    static Ptr create(const std::shared_ptr<engine::Node>& host,
                      std::optional<std::vector<std::string>> phrases = std::nullopt);

    // Moves the panel out. For kind 101 (zjh of yl) and 201 (tp) both tabs hide and the emoji page shows;
    // for any other kind the tabs and the page stay as they are.
    void showView(int kind);
    // The phrase page (or the emoji page) shows, the other hides, the tabs take their images. The panel
    // does not move.
    void showChatView();
    void showEmojiView();
    // Parks the panel beyond the right edge.
    void hideView();
    bool isShown() const { return shown_; }

    // Wires the named button of the page: while pressed its image child is drawn at 1.1, on release it
    // goes back to 1 and the handler runs with the button.
    void ToBtn(const std::shared_ptr<engine::Node>& page, const std::string& name, ButtonHandler handler);
    // Watches touches that begin outside the named widget of the layout root (its rectangle moved 82 to
    // the left) and calls the handler with "end" when such a touch ends. Never swallows.
    void ToSpriteOutArea(const std::shared_ptr<engine::Node>& root, const std::string& name,
                         std::function<void(const std::string& phase)> handler);

    // The layout root and the number of phrase buttons in use.
    const std::shared_ptr<engine::Node>& layoutRoot() const { return csbNode_; }
    int phraseCount() const { return phraseCount_; }

private:
    void build(const std::shared_ptr<engine::Node>& host, std::optional<std::vector<std::string>> phrases);
    void onItem(engine::Widget* button);
    void place(float offset);
    std::shared_ptr<engine::Node> child(const std::string& name) const;

    std::weak_ptr<engine::Node> host_;
    std::shared_ptr<engine::Node> csbNode_;
    std::shared_ptr<engine::Button> chatTab_;
    std::shared_ptr<engine::Button> emojiTab_;
    std::shared_ptr<engine::Node> emojiPage_;
    std::shared_ptr<engine::Node> chatPage_;
    std::shared_ptr<engine::EventListenerTouchOneByOne> outsideListener_;
    int phraseCount_ = kPhraseButtons;
    bool shown_ = false;
};

} // namespace client
