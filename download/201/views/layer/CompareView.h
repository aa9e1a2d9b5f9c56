#pragma once

#include "client/plaza/models/ViewFrame.h"
#include "client/plaza/models/yl.h"
#include "engine/Math.h"
#include "engine/Scene.h"

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace engine {
class Label;
class Sprite;
} // namespace engine

namespace client {
class HeadSprite;
}

namespace game201 {

// The VS overlay of a show between two players, drawn over a dimmed table from the game's sheets: both
// heads and names, both hands face down, a clash animation with two pulsing balls, then the loser's mark
// and the loser's cards broken, then the caller's callback. The first player stands on the left, the
// second on the right. The overlay never hides itself; its host hides or removes it after the callback.
//
// A comparison with N clash frames takes 2 x N x 0.1 s for the clash, 0.3 s for the mark to land and
// 0.5 s more before the callback.
class CompareView : public engine::LayerColor {
public:
    using Ptr = std::shared_ptr<CompareView>;
    using Callback = std::function<void()>;

    static constexpr const char* kFont = "fonts/round_body.ttf";
    static constexpr float kFontSize = 24;
    static constexpr double kNameWidth = 125;
    static constexpr const char* kNoName = "gamePlayer";
    static constexpr double kClashFrameSeconds = 0.1;
    static constexpr unsigned kClashLoops = 2;
    static constexpr double kBallPulseSeconds = 0.3;
    static constexpr double kMarkSeconds = 0.3;
    static constexpr double kCallbackDelay = 0.5;

    static constexpr engine::Vec2 kBackdropPos{667, 400};
    static constexpr engine::Vec2 kVsPos{667, 500};
    static constexpr std::array<engine::Vec2, 2> kFramePos{{{417, 475}, {917, 475}}};
    static constexpr std::array<engine::Vec2, 2> kHeadPos{{{417, 493}, {917, 493}}};
    static constexpr std::array<engine::Vec2, 2> kNamePos{{{417, 412}, {917, 412}}};
    static constexpr std::array<float, 2> kHandX{345, 845};
    static constexpr float kCardStep = 26;
    static constexpr float kHandY = 365;
    static constexpr std::array<engine::Vec2, 2> kBallPos{{{928.5f, 315}, {405.5f, 315}}};
    static constexpr engine::Vec2 kClashPos{667, 295};
    // The loser's mark over the first (left) or the second (right) player.
    static constexpr std::array<engine::Vec2, 2> kLoseMarkPos{{{416, 315}, {916, 315}}};

    // Builds the overlay with the balls, the clash and the mark hidden. The font widths are those of the
    // names' font (getConfig of yl); names are cut to 125 units with them.
    static Ptr create(std::optional<client::EllipsisConfig> fontConfig);

    // Runs one comparison: the first and the second user (either may be missing), two ignored
    // arguments, whether the first player wins, and the callback that runs 0.5 s after the loser's
    // cards break (none: the comparison ends without one).
    void CompareCard(const client::UserItemPtr& first, const client::UserItemPtr& second, int, int, bool firstWins,
                     Callback callback);
    // Stops and hides the clash, the balls and the mark; the callback does not run.
    void StopCompareCard();

    // The overlay's parts, for its host and tests.
    std::shared_ptr<engine::Sprite> backdrop, vsMark, clash, loseMark;
    std::array<std::shared_ptr<engine::Sprite>, 2> frames{}, balls{};
    std::array<std::shared_ptr<client::HeadSprite>, 2> heads{};
    std::array<std::shared_ptr<engine::Label>, 2> names{};
    std::array<std::array<std::shared_ptr<engine::Sprite>, 3>, 2> cards{};
    bool firstWins() const { return firstWins_; }

    explicit CompareView(std::optional<client::EllipsisConfig> fontConfig);

private:
    void build();
    void onClashDone();
    std::string cutName(const client::UserItemPtr& user) const;

    std::optional<client::EllipsisConfig> config_;
    Callback callback_;
    bool firstWins_ = true;
};

// The name an overlay shows for a user: the nickname cut to the width, or "gamePlayer" without a user.
std::string overlayName(const client::UserItemPtr& user, double width, const std::optional<client::EllipsisConfig>& config);

} // namespace game201
