#pragma once

// Emotes, thrown props and table effects of the card tables.
//
// An emote (ids 201 to 212, n = id - 200) stands 2 s at a seat: a skeletal animation of
// "Armature/Emoji/<name>/<name>.ExportJson" (showEmoji) or a frame animation of the sheet
// "plist/emoji.plist" (showEmojiEx). A prop (ids 1 to 4) is thrown from one seat to another: it flies on
// a curve for 0.4 s and plays its arrival at the target; everything of it is gone 3.4 s after the throw
// at the latest. Timed steps run as actions of the nodes involved, so they stop when the table goes.

#include "engine/Armature.h"
#include "engine/Math.h"
#include "engine/Sprite.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace engine {
class BezierTo;
class Node;
} // namespace engine

namespace client::ExternalFun {

// How long an emote stands at its seat, in seconds.
inline constexpr double kEmojiSeconds = 2;
// The flight of a prop: seconds and height of the curve.
inline constexpr double kPropFlightSeconds = 0.4;
inline constexpr float kPropFlightHeight = 40;
// Drawing order of emotes and fliers.
inline constexpr int kEmoteZOrder = 1000;

// The armature name of emote n (1 to 12) and of prop id (1 to 4); empty outside.
std::string emojiArmatureName(int n);
std::string propArmatureName(int id);
// "Armature/Emoji/<name>/<name>.ExportJson" and "Armature/biaoqing/<name>/<name>.ExportJson".
std::string emojiArmatureFile(int n);
std::string propArmatureFile(int id);

// The name of the sheet emote standing at the point: "showEmojiEx" followed by its x and y in their
// shortest form ("showEmojiEx667120.5"). A table removes its child of that name before showing a new
// emote at the seat.
std::string emojiExName(engine::Vec2 position);

// The skeletal emote of the id at the position on the parent (z 1000), removed after 2 s. The armature
// file is loaded synchronously first. Nothing for an id outside 201..212 or no parent; the armature
// otherwise.
engine::Armature::Ptr showEmoji(int id, const std::shared_ptr<engine::Node>& parent, engine::Vec2 position);

// The sheet emote of the id: "plist/emoji.plist" is added to the frame cache, a sprite of the frame
// "bq_<n>_1.png" named emojiExName(position) stands at the position on the parent (z 1000) and shows
// the frames "bq_<n>_1.png" to "bq_<n>_12.png" (missing ones skipped) at 0.15 s a frame, repeated; it is
// removed after 2 s. Nothing for an id outside 201..212 or no parent; the sprite otherwise.
engine::Sprite::Ptr showEmojiEx(int id, const std::shared_ptr<engine::Node>& parent, engine::Vec2 position);

// Throws prop id (1 to 4) on the parent from one point to another: its sound "GameChatSound/ani<id>.mp3"
// when effects are on, the flier on a 0.4 s curve rising 40, and its arrival:
//   1: 1 s after landing the flier goes and "Animation2" (z 999) and "Animation3" (z 998) play at the
//      target for 2 s;
//   2, 3: the flier, held at frame 1 while flying, plays from frame 1 at the target and goes 2 s after
//      landing;
//   4: the flier flies with "Animation2"; on landing "Animation1" starts at the target (z 999); the flier
//      goes 1 s after landing, the arrival 2 s after landing.
// Nothing for an id outside 1..4 or no parent. Gives the flier.
engine::Armature::Ptr showBiaoQing(int id, const std::shared_ptr<engine::Node>& parent, engine::Vec2 from,
                                   engine::Vec2 to);

// A cubic Bezier move to `to` in `seconds`, with the control points (from.x + dx, from.y + height / 2)
// and (from.x + 2 dx, from.y + height), dx = (to.x - from.x) / 3.
std::shared_ptr<engine::BezierTo> getMoveBezierAction(engine::Vec2 from, engine::Vec2 to, float height = 80,
                                                      double seconds = 1.5);

// Slides a seat node horizontally by 400 from (entering) or to (leaving) its home position begpos in
// 0.4 s, then calls done: +400 when b < a, else -400. Nothing (and done is not called) when the node
// already stands within 5 of where it would end.
void addSitdownAnimal(const std::shared_ptr<engine::Node>& node, engine::Vec2 begpos, double a, double b,
                      bool leaving, std::function<void()> done = {});

// The strip that waits for the next game: a waiting-tip overlay (TipLayer) on the parent (the running
// scene when none) at the z-order, whose picture shows 645 + (step - 1) x 20 of its width, step 1 to 4
// growing every second while the picture is visible. One strip at a time.
void showWaitingTip(const std::shared_ptr<engine::Node>& parent = nullptr, int zOrder = 1000);
void waitNextGame(int step = 1);
void closeWaitingTip();
// The picture of the strip while one is alive.
engine::Sprite::Ptr waitingTipSprite();

// True for the web game kind (football, 108); nothing for any other kind.
std::optional<bool> isWebGame(int kind);
// False for the crowd games (GAME_TYPE_BAIREN of yl) and the fishing game; true otherwise.
bool enterGameAction(int kind);

} // namespace client::ExternalFun
