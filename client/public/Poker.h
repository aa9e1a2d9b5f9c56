#pragma once

#include "engine/Scene.h"

#include <memory>

namespace engine {
class Action;
class Node;
class Sprite;
} // namespace engine

namespace client {

// Suit numbers of the card sprites: a card byte's suit plus 1.
inline constexpr int CC_DIAMONDS = 1;
inline constexpr int CC_CLUBS = 2;
inline constexpr int CC_HEARTS = 3;
inline constexpr int CC_SPADES = 4;
inline constexpr int CC_WANG = 5; // jokers

// A card that builds its face from parts: a blank face, a suit pip, a value glyph and, for jacks,
// queens, kings and jokers, a picture. It shows its back ("poker_bk.png", drawn above the face) until
// it is opened, opens with a quick turn or an emphasised reveal, and closes back to the back. Every
// picture is a sprite frame the host has put into the sprite-frame cache. The card is an invisible
// colour layer anchored at its origin, drawn at scale 0.38; the face's parts sit around that origin.
class TPoker : public engine::LayerColor {
public:
    using Ptr = std::shared_ptr<TPoker>;

    static constexpr float kCardScale = 0.38f;
    static constexpr double kTurnSeconds = 0.15;
    static constexpr double kRevealSeconds = 0.3;
    static constexpr const char* kBackFrame = "poker_bk.png";
    static constexpr const char* kBlankFrame = "poker_zmbj.png";

    // A card showing its back, with an empty face.
    static Ptr create();

    // Replaces the face's parts by those of the card: suit number 1 to 5 (CC_DIAMONDS .. CC_WANG), value
    // 1 (ace) to 13 (king), 14 and 15 the jokers. The blank face is laid first whatever the suit; a joker
    // suit with another value, or a suit outside 1 to 5, shows the blank face only. A value glyph the
    // frame cache lacks is left out.
    void SetCard(int suit, int value);
    // Shows the face: at once, or (animated) with the quick turn, which first stops every movement of
    // the card, its face and its back.
    void open(bool animated);
    // The same with the emphasised reveal.
    void open2(bool animated);
    // Removes the face's parts and shows the back again, flat and at scale 1; a turn still running stops.
    void close();

    // The quick turn (d = 0.15 s when none): the back turns from flat to edge-on in d and hides, the face
    // shows and turns from edge-on to flat in d. Ready to run on the card.
    std::shared_ptr<engine::Action> GetOpenAction(double duration = kTurnSeconds);
    // The emphasised reveal (d = 0.3 s when none): the back grows to 1.3 in 0.4 s and turns edge-on in d,
    // seen 2 degrees off the turning axis; the face, at 1.3, turns flat in d and 0.2 s later shrinks back
    // to 1 in 0.15 s: 0.4 + 2 d + 0.35 s in all.
    std::shared_ptr<engine::Action> GetOpenAction2(double duration = kRevealSeconds);

    const std::shared_ptr<engine::Sprite>& back() const { return back_; }
    const std::shared_ptr<engine::Node>& face() const { return face_; }

private:
    void build();
    void addPart(const std::shared_ptr<engine::Sprite>& part, engine::Vec2 position, float scale);
    void stopMovements();

    std::shared_ptr<engine::Sprite> back_;
    std::shared_ptr<engine::Node> face_;
};

} // namespace client
