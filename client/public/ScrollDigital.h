#pragma once

#include "engine/Node.h"

#include <array>
#include <memory>
#include <optional>
#include <string>

namespace engine {
class ClippingNode;
class Sprite;
} // namespace engine

namespace client {

// A rolling-digit counter for a prize pool: nine places (six whole digits, the point, two decimals), each
// digit a vertical strip of digit art seen through a clipping window. A pool update rolls only the
// digits that change into place, one after another from the right, 0.3 s apart; a full spin spins every
// digit and stops them one by one from the right, 0.6 s apart. Pool values below 30000 are not shown.
// Its timed steps are actions of the counter and of its strips.
class ScrollDigital : public engine::Node {
public:
    using Ptr = std::shared_ptr<ScrollDigital>;

    static constexpr int kPlaces = 9;
    static constexpr int kPointPlace = 7;
    static constexpr float kDefaultSpacing = 29.5f;
    static constexpr float kFirstX = -112;
    // A strip shows digit d at y = kDigitBaseY + kDigitStep x d.
    static constexpr float kDigitBaseY = -361;
    static constexpr float kDigitStep = 38;
    static constexpr float kPointY = -437;
    static constexpr float kSpinBottomY = -400;
    static constexpr float kBounce = 70;
    static constexpr double kPoolMinimum = 30000;
    static constexpr double kPoolRollGap = 0.3;
    static constexpr double kSpinStopGap = 0.6;
    static constexpr const char* kStripImage = "public/scroll_digital3.png";
    static constexpr const char* kPointImage = "public/scroll_digital2.png";
    static constexpr const char* kWindowImage = "public/scroll_digital_bg2.png";

    // Builds the window, the point and eight strips standing at 9, then shows the number as a pool
    // number (setDigital_pool); getNum gives the number in any case. Strip spacing 29.5 when none.
    static Ptr create(double number, std::optional<float> spacing = std::nullopt);

    double getNum() const { return mNum; }
    // Shows a pool number at once, without movement (ignored below 30000, while isStopPool is set, or
    // when it is the number shown).
    void setDigital_pool(double number);
    // A pool update: the changed digits roll into place from the right, 0.3 s apart. After an outside
    // full spin it spins back to the pool instead (speed 2) and refuses pool updates until that ends.
    void updateDigital_pool(double number);
    // A full spin to the number (mNum when none) at the speed (1 when none); fromPool marks a spin that
    // a pool update started. Cancels every waiting step of the counter first.
    void updateDigital(std::optional<double> number = std::nullopt,
                       std::optional<double> speed = std::nullopt, bool fromPool = false);

    // The steps of the two movements: the spin's stop chain (after the lead, a place every 0.6 s from
    // the place leftwards, the point passed over), one strip's spin (runs down until it is flagged), and
    // the pool roll over the text's characters from the place leftwards (a roll every 0.3 s). Each chain
    // is one action of the counter, so its steps keep their spacing whatever the frame rate.
    void runAnimationTonum(int place, double lead);
    void runDigitalAction(int place);
    void runDigitalAction__pool(int place, const std::string& text);

    // The digit a place shows or is to show (nothing for the point, or while a spin has not stopped it).
    std::optional<int> digitAt(int place) const;
    // The strip of a digit place (null for the point place).
    std::shared_ptr<engine::Sprite> stripAt(int place) const;
    const std::shared_ptr<engine::Sprite>& point() const { return point_; }
    const std::shared_ptr<engine::ClippingNode>& window() const { return window_; }
    // The y at which a strip shows the digit.
    static float digitY(int digit) { return kDigitBaseY + kDigitStep * static_cast<float>(digit); }

    double mNum = 0;
    bool isStopPool = false;
    bool lastisBigPrice = false;

private:
    struct Strip {
        std::shared_ptr<engine::Sprite> sprite;
        std::optional<int> digit;
        bool stopFlag = false;
        int target = 0; // the digit a spin stops at
        double runSeconds = 0.25;
    };

    void build(float spacing);
    Strip* strip(int place);
    void putAt(Strip& s, int digit);
    void onRunEnd(int place);
    void rollTo(int place, int digit);
    void zeroPlacesLeftOf(size_t textLength);

    std::shared_ptr<engine::ClippingNode> window_;
    std::shared_ptr<engine::Sprite> point_;
    std::array<Strip, kPlaces> strips_{};
    float spacing_ = kDefaultSpacing;
    bool hasNumber_ = false;
};

} // namespace client
