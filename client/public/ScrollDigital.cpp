/*
 * Shows an amount by sliding strips of digit art up and down, the height of a strip choosing its
 * digit. A pool number is either placed directly or rolled in by one sequence on the counter. A
 * full spin instead gives each strip an endless run of its own, while a sequence on the counter
 * raises their stop flags one by one; onRunEnd reads the flag at the end of a run and settles the
 * strip. The recorded digits and mNum are what the next pool number is compared with, and
 * lastisBigPrice and isStopPool decide whether a pool update rolls, spins back or is ignored.
 */
#include "client/public/ScrollDigital.h"

#include "engine/Actions.h"
#include "engine/ClippingNode.h"
#include "engine/Ease.h"
#include "engine/Random.h"
#include "engine/Sprite.h"

#include <fmt/printf.h>

#include <cctype>
#include <vector>

namespace client {
namespace {

constexpr double kBounceSeconds = 0.2;
constexpr double kSettleSeconds = 0.01;
// Stands in for the lead when the speed is 1 or less, since the lead is the speed minus 1.
constexpr double kShortestLead = 0.01;
constexpr int kRunMinMs = 200;
constexpr int kRunMaxMs = 300;
// A run starts at y = -361 + 38 x 9 = -19 and goes down to -400, a little past digit 0 at -361.
constexpr int kSpinTopDigit = 9;

bool isDigit(char c) {
    // The cast is needed because isdigit is undefined for negative char values.
    return std::isdigit(static_cast<unsigned char>(c)) != 0;
}

// Two decimals.
std::string poolText(double number) {
    return fmt::sprintf("%.2f", number);
}

// Two decimals with the whole part padded to six digits: nine characters.
std::string spinText(double number) {
    std::string text = poolText(number);
    const size_t point = text.find('.');
    const size_t whole = point == std::string::npos ? text.size() : point;
    if (whole < 6) {
        // 1234.5 becomes 1234.50 and then 001234.50, so that place n is the character at index n -
        // 1.
        text.insert(0, 6 - whole, '0');
    }
    return text;
}

// The move is relative: callers first put the strip kBounce below its digit, and the bounce then
// ends exactly on it.
std::shared_ptr<engine::ActionInterval> bounceUp() {
    return engine::EaseElasticOut::create(
        engine::MoveBy::create(kBounceSeconds, {0, ScrollDigital::kBounce}));
}

} // namespace

ScrollDigital::Ptr ScrollDigital::create(double number, std::optional<float> spacing) {
    auto counter = std::make_shared<ScrollDigital>();
    counter->build(spacing.value_or(kDefaultSpacing));
    counter->setDigital_pool(number);
    // setDigital_pool returns without storing a number below the minimum, so it is stored here as
    // well: after create(20000) the strips stand at 9 while getNum gives 20000.
    counter->mNum = number;
    counter->hasNumber_ = true;
    return counter;
}

void ScrollDigital::build(float spacing) {
    spacing_ = spacing;
    window_ = engine::ClippingNode::create(engine::Sprite::create(kWindowImage));
    window_->setAlphaThreshold(0);
    window_->setInverted(false);
    addChild(window_);
    for (int place = 1; place <= kPlaces; ++place) {
        // With the default spacing place 1 stands at -112 and place 9 at -112 + 29.5 x 8 = 124.
        const float x = kFirstX + spacing_ * static_cast<float>(place - 1);
        // The point's slot in strips_ keeps a null sprite, so code walking the array has to test
        // for it or go through strip().
        if (place == kPointPlace) {
            point_ = engine::Sprite::create(kPointImage);
            point_->setAnchorPoint({0, 0});
            point_->setPosition(x, kPointY);
            window_->addChild(point_);
            continue;
        }
        Strip& s = strips_[static_cast<size_t>(place - 1)];
        s.sprite = engine::Sprite::create(kStripImage);
        s.sprite->setAnchorPoint({0, 0});
        s.sprite->setPosition(x, digitY(kSpinTopDigit));
        s.digit = kSpinTopDigit;
        window_->addChild(s.sprite);
    }
}

ScrollDigital::Strip* ScrollDigital::strip(int place) {
    if (place < 1 || place > kPlaces || place == kPointPlace) {
        return nullptr;
    }
    return &strips_[static_cast<size_t>(place - 1)];
}

std::shared_ptr<engine::Sprite> ScrollDigital::stripAt(int place) const {
    if (place < 1 || place > kPlaces || place == kPointPlace) {
        return nullptr;
    }
    return strips_[static_cast<size_t>(place - 1)].sprite;
}

std::optional<int> ScrollDigital::digitAt(int place) const {
    if (place < 1 || place > kPlaces || place == kPointPlace) {
        return std::nullopt;
    }
    return strips_[static_cast<size_t>(place - 1)].digit;
}

void ScrollDigital::putAt(Strip& s, int digit) {
    s.sprite->setPositionY(digitY(digit));
    s.digit = digit;
}

void ScrollDigital::zeroPlacesLeftOf(size_t textLength) {
    // 30000.00 has eight characters, so place 1 is set to 0; the loops over the text would not
    // reach it. The length is cast to int because an unsigned subtraction would wrap for a text
    // longer than nine.
    for (int place = 1; place <= kPlaces - static_cast<int>(textLength); ++place) {
        if (Strip* s = strip(place)) {
            putAt(*s, 0);
        }
    }
}

void ScrollDigital::setDigital_pool(double number) {
    if (number < kPoolMinimum || isStopPool || (hasNumber_ && number == mNum)) {
        return;
    }
    mNum = number;
    hasNumber_ = true;
    const std::string text = poolText(number);
    zeroPlacesLeftOf(text.size());
    int place = kPlaces;
    // Text and places are aligned at the right, with the last decimal on place 9. The place moves
    // on in the loop header, so the point uses up its place although the body skips it.
    for (size_t i = text.size(); i-- > 0 && place >= 1; --place) {
        const char c = text[i];
        if (!isDigit(c)) {
            continue;
        }
        Strip* s = strip(place);
        const int digit = c - '0';
        if (s && s->digit != digit) {
            putAt(*s, digit);
        }
    }
}

void ScrollDigital::updateDigital_pool(double number) {
    if (number < kPoolMinimum || isStopPool) {
        return;
    }
    // Tested before the comparison with mNum, so the counter spins back even to an equal number.
    // Speed 2 gives a lead of 1 s, and the last strip is flagged after 1 + 7 x 0.6 = 5.2 s.
    if (lastisBigPrice) {
        updateDigital(number, 2, true);
        isStopPool = true;
        return;
    }
    if (hasNumber_ && number == mNum) {
        return;
    }
    mNum = number;
    hasNumber_ = true;
    const std::string text = poolText(number);
    zeroPlacesLeftOf(text.size());
    runDigitalAction__pool(kPlaces, text);
}

void ScrollDigital::rollTo(int place, int digit) {
    Strip* s = strip(place);
    if (!s) {
        return;
    }
    // A roll still under way is cut off. Digit 3 then starts at -247 - 70 = -317 and bounces up to
    // -247.
    s->sprite->stopAllActions();
    s->sprite->setPositionY(digitY(digit) - kBounce);
    s->sprite->runAction(bounceUp());
}

void ScrollDigital::runDigitalAction__pool(int place, const std::string& text) {
    // Walks the text from its last character and the places from `place` leftwards: a digit that
    // differs from the one its place shows or is to show rolls, and the next place follows 0.3 s later;
    // an unchanged digit and the point cost no time. The first roll starts at once.
    std::vector<std::shared_ptr<engine::FiniteTimeAction>> steps;
    // A strong reference in the callbacks would keep the counter alive for as long as its own
    // action waits.
    std::weak_ptr<engine::Node> weak = shared_from_this();
    bool first = true;
    for (size_t i = text.size(); i-- > 0 && place >= 1; --place) {
        const char c = text[i];
        Strip* s = isDigit(c) ? strip(place) : nullptr;
        const int digit = c - '0';
        if (!s || s->digit == digit) {
            continue;
        }
        // Recorded when the roll is planned, so an update arriving before it starts compares with
        // the coming digit and does not plan it again. From 30000.00 to 30012.50, place 8 rolls at
        // once, place 6 after 0.3 s and place 5 after 0.6 s.
        s->digit = digit;
        if (first) {
            rollTo(place, digit);
            first = false;
            continue;
        }
        steps.push_back(engine::DelayTime::create(kPoolRollGap));
        steps.push_back(engine::CallFunc::create([weak, place, digit] {
            if (auto self = std::static_pointer_cast<ScrollDigital>(weak.lock())) {
                self->rollTo(place, digit);
            }
        }));
    }
    if (!steps.empty()) {
        runAction(engine::Sequence::create(std::move(steps)));
    }
}

void ScrollDigital::updateDigital(std::optional<double> number, std::optional<double> speed, bool fromPool) {
    const double target = number.value_or(mNum);
    lastisBigPrice = !fromPool;
    // Waiting rolls, an older stop chain and the endless runs of the strips must all end here, or
    // they would go on moving the strips beside the new spin.
    stopAllActions();
    for (auto& s : strips_) {
        if (s.sprite) {
            s.sprite->stopAllActions();
        }
    }
    mNum = target;
    hasNumber_ = true;
    const std::string text = spinText(target);
    auto& random = engine::Random::getInstance();
    for (int place = 1; place <= kPlaces; ++place) {
        Strip* s = strip(place);
        if (!s) {
            continue;
        }
        s->sprite->setPositionY(digitY(kSpinTopDigit));
        // No digit counts as shown until onRunEnd records the target.
        s->digit.reset();
        s->stopFlag = false;
        const size_t index = static_cast<size_t>(place - 1);
        // For 4567.8 the text is 004567.80, so place 3 stops at 4.
        s->target = index < text.size() && isDigit(text[index]) ? text[index] - '0' : 0;
        s->runSeconds = static_cast<double>(random.integer(kRunMinMs, kRunMaxMs)) / 1000.0;
    }
    for (int place = 1; place <= kPlaces; ++place) {
        if (strip(place)) {
            runDigitalAction(place);
        }
    }
    // A higher speed means a longer spin: 1 gives the shortest lead of 0.01 s, 2 gives 1 s before
    // the first stop.
    const double lead = speed.value_or(1) - 1;
    runAnimationTonum(kPlaces, lead > 0 ? lead : kShortestLead);
}

void ScrollDigital::runAnimationTonum(int place, double lead) {
    std::vector<std::shared_ptr<engine::FiniteTimeAction>> steps;
    std::weak_ptr<engine::Node> weak = shared_from_this();
    double wait = lead;
    for (; place >= 1; --place) {
        if (place == kPointPlace) {
            continue;
        }
        steps.push_back(engine::DelayTime::create(wait));
        steps.push_back(engine::CallFunc::create([weak, place] {
            auto self = std::static_pointer_cast<ScrollDigital>(weak.lock());
            if (!self) {
                return;
            }
            if (Strip* s = self->strip(place)) {
                // Raises the flag only; the strip goes on to the end of its current run, at most
                // 0.3 s more.
                s->stopFlag = true;
            }
            // Place 1 comes last in the chain, so its step ends the refusal of pool updates.
            if (place == 1) {
                self->isStopPool = false;
            }
        }));
        wait = kSpinStopGap;
    }
    if (!steps.empty()) {
        runAction(engine::Sequence::create(std::move(steps)));
    }
}

void ScrollDigital::runDigitalAction(int place) {
    Strip* s = strip(place);
    if (!s) {
        return;
    }
    const float x = s->sprite->getPositionX();
    std::weak_ptr<engine::Node> weak = shared_from_this();
    auto spin = engine::RepeatForever::create(engine::Sequence::create(
        engine::MoveTo::create(s->runSeconds, {x, kSpinBottomY}), engine::CallFunc::create([weak, place] {
            if (auto self = std::static_pointer_cast<ScrollDigital>(weak.lock())) {
                self->onRunEnd(place);
            }
        })));
    s->sprite->runAction(spin);
}

void ScrollDigital::onRunEnd(int place) {
    Strip* s = strip(place);
    if (!s) {
        return;
    }
    // The run down has ended: the strip jumps back to the top and runs again, unless it was flagged.
    s->sprite->setPositionY(digitY(kSpinTopDigit));
    if (!s->stopFlag) {
        return;
    }
    s->stopFlag = false;
    // This is called from within the endless run, which has to end before the settling sequence
    // starts; stopping afterwards would cancel both.
    s->sprite->stopAllActions();
    s->digit = s->target;
    const float x = s->sprite->getPositionX();
    const float y = digitY(s->target);
    // For target 4 the strip slides to -209, drops to -279 and bounces back to -209.
    s->sprite->runAction(engine::Sequence::create(engine::MoveTo::create(kSettleSeconds, {x, y}),
                                                  engine::Place::create({x, y - kBounce}), bounceUp()));
}

} // namespace client
