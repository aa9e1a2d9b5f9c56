#pragma once

#include "client/public/Poker.h"
#include "engine/Scene.h"

#include <functional>
#include <memory>

namespace engine {
class Action;
class Sprite;
} // namespace engine

namespace game201 {

using client::CC_CLUBS;
using client::CC_DIAMONDS;
using client::CC_HEARTS;
using client::CC_SPADES;
using client::CC_WANG;

// One playing card of the table: a whole picture per card from the game's card sheet ("poker.plist",
// which the table view loads first). It shows its back (drawn above the face) until it is opened, turns
// face up with a short flip, can be greyed and restored, and can carry a mask over its face (the Joker
// table). The card is a layer anchored at its origin, on which every sprite is centred; it is told which
// face to show and knows no game rule.
class TPoker : public engine::Layer {
public:
    using Ptr = std::shared_ptr<TPoker>;

    static constexpr double kHalfFlipSeconds = 0.15;
    static constexpr const char* kBackFrame = "poker_bk.png";
    static constexpr const char* kBlankFrame = "poker_zm.png";
    static constexpr const char* kMaskFrame = "poker_mask.png";

    // A card showing its back over an empty face.
    static Ptr create();

    // The face of suit index 1 (diamonds) to 5 (jokers) and value 1 (ace) to 15 (big joker): the blank face,
    // then the card's picture. A greyed card shows the new face grey. Which side shows is not changed.
    void SetCard(int suit, int value);
    // Turns the card face up. An open card only shows its face and runs the callback at once. Animated:
    // every movement of the card and its parts stops (a flight too) and the flip runs, calling back at its
    // end. Not animated: the face shows at once and the callback is not run.
    void open(bool animated, std::function<void()> callback = {});
    // The flip: the back turns edge-on in t and hides, the face shows and turns flat in t; then the card
    // counts as open and the callback runs.
    std::shared_ptr<engine::Action> GetOpenAction(std::function<void()> callback,
                                                  double halfTime = kHalfFlipSeconds);
    // The back again, flat, over an empty face; the grey mark is cleared (a grey filter stays).
    void close();
    // Greys the face and the back.
    void gray();
    // Removes the grey and makes the face fully opaque.
    void normal();
    // Lays the mask over the blank face, under the picture; the next SetCard or close removes it.
    void cardMask();

    bool beopen = false; // the face shows
    bool inopen = false; // a flip runs
    bool ingray = false; // the card is greyed

    std::shared_ptr<engine::Sprite> BackSpr;
    std::shared_ptr<engine::Layer> FronFace;
    std::shared_ptr<engine::Sprite> FrontSpr;
    std::shared_ptr<engine::Sprite> MaskSpr;

    // The frame name of a face's picture.
    static std::string faceFrame(int suit, int value);

private:
    void build();
};

} // namespace game201
