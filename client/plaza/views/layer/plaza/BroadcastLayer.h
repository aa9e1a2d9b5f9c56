#pragma once

#include "engine/Scene.h"

#include <nlohmann/json_fwd.hpp>

#include <memory>
#include <string>
#include <vector>

namespace engine {
class Label;
}

namespace client {

// An owner of a marquee bar that decides itself whether its bar shows. The marquee calls
// setLabaVisible(true) when a scroll starts and setLabaVisible(false) when nothing is left to show; an
// owner that answers false (or is no LabaOwner) leaves it to the marquee, which then shows or hides the
// bar itself.
class LabaOwner {
public:
    virtual ~LabaOwner() = default;
    virtual bool setLabaVisible(bool /*show*/) { return false; }
};

// The marquee: one line at a time scrolls from right to left through a bar, the owner's system notices
// in a cycle and, queued between them, game-win broadcasts. A transparent layer that the owner puts
// inside a clipping area of the bar. Each item is laid out once when it starts and moved by one action
// (tag 128) at a constant speed: from its start x to -W in 10 + W / 172 seconds, W being the item's
// width. Main thread only; the marquee lives in its owner's bar.
class BroadcastLayer : public engine::LayerColor {
public:
    using Ptr = std::shared_ptr<BroadcastLayer>;

    static constexpr int kScrollTag = 128;
    static constexpr float kPlainStartX = 1334; // plain notices start at the design width
    static constexpr const char* kFont = "fonts/round_body.ttf";
    static constexpr float kFontSize = 24;
    static constexpr const char* kCoinImage = "public/goldnumJinbi.png";
    static constexpr const char* kDigitsImage = "plaza/plazz/goldnum.png";

    // The owner (the hall or a table view) and the bar whose visibility the marquee controls and whose
    // width starts most scrolls. Nothing scrolls until setNoticeData or setGameNoticeData; a first list
    // given here is only kept.
    static Ptr create(std::weak_ptr<engine::Node> owner, const std::shared_ptr<engine::Node>& bar,
                      std::shared_ptr<nlohmann::json> notices = nullptr);

    // Replaces the system list (the caller's list itself: the marquee edits each notice's content as it
    // starts it). A non-empty list starts its first notice at once, dropping what scrolls now (a
    // broadcast that was scrolling does not come back); _sysIndex keeps its value. An empty or absent
    // list empties the label and reports nothing to show.
    void setNoticeData(std::shared_ptr<nlohmann::json> notices);
    // Queues a win broadcast {game_id, card_type, gold, name}; it starts at once when nothing scrolls.
    // A null record is ignored.
    void setGameNoticeData(const nlohmann::json& broadcast);
    // Empties the queue of broadcasts.
    void removeGamenotice();

    // State, for the owner and tests.
    std::weak_ptr<engine::Node> scene;
    std::weak_ptr<engine::Node> _notify;
    float lababgWidth = 0;
    std::shared_ptr<nlohmann::json> m_tabSystemNotice; // list of {content}
    std::shared_ptr<nlohmann::json> m_tabGameTips;     // queue of broadcasts
    int _sysIndex = 1;
    bool finishSystemNotice = false;
    std::shared_ptr<engine::Label> _notifyText;

    // The width W of the item now laid out, and where its scroll started.
    float itemWidth() const { return width_; }
    float startX() const { return startX_; }

    BroadcastLayer();
    ~BroadcastLayer() override;

protected:
    engine::Node::Ptr cloneSelf() const override;

private:
    void onChangeNotify(nlohmann::json* notice);
    void onChangeScorllNotify(const std::string& text);
    void onChangeScorllNotifyList(const std::vector<std::string>& parts);
    void onChangeGameNotify(nlohmann::json broadcast);
    void startScroll(float fromX);
    void onScrollEnd();
    void clearPieces();
    void showBar(bool show);
    // Adds a piece (a label of the marquee's font, or an image) at the running width; gives its width.
    float addTextPiece(const std::string& text, const std::string& colour, bool systemFont = false);
    float addImagePiece(const std::string& file, float scale = 1, float advanceLess = 0);

    float width_ = 0;
    float startX_ = 0;
};

} // namespace client
