#include "client/public/ScrollDigital.h"

#include "base/external/ExternalFun.h"
#include "engine/Actions.h"
#include "engine/ClippingNode.h"
#include "engine/Ease.h"
#include "engine/Random.h"
#include "engine/Sprite.h"

#include <fmt/printf.h>

#include <cctype>

namespace client {
namespace {

constexpr double kBounceSeconds = 0.2;
constexpr double kSettleSeconds = 0.01;
constexpr double kShortestLead = 0.01;
constexpr int kRunMinMs = 200;
constexpr int kRunMaxMs = 300;
constexpr int kSpinTopDigit = 9;

bool isDigit(char c) {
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
        text.insert(0, 6 - whole, '0');
    }
    return text;
}

std::shared_ptr<engine::ActionInterval> bounceUp() {
    return engine::EaseElasticOut::create(
        engine::MoveBy::create(kBounceSeconds, {0, ScrollDigital::kBounce}));
}

} // namespace

ScrollDigital::Ptr ScrollDigital::create(double number, std::optional<float> spacing) {
    auto counter = std::make_shared<ScrollDigital>();
    counter->build(spacing.value_or(kDefaultSpacing));
    counter->setDigital_pool(number);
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
        const float x = kFirstX + spacing_ * static_cast<float>(place - 1);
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
    runDigitalAction__pool(kPlaces, text, static_cast<int>(text.size()) - 1);
}

void ScrollDigital::runDigitalAction__pool(int place, const std::string& text, int charIndex) {
    for (; charIndex >= 0 && place >= 1; --charIndex, --place) {
        const char c = text[static_cast<size_t>(charIndex)];
        Strip* s = isDigit(c) ? strip(place) : nullptr;
        const int digit = c - '0';
        if (!s || s->digit == digit) {
            continue;
        }
        s->sprite->stopAllActions();
        s->sprite->setPositionY(digitY(digit) - kBounce);
        s->sprite->runAction(bounceUp());
        s->digit = digit;
        if (charIndex > 0 && place > 1) {
            std::weak_ptr<engine::Node> weak = shared_from_this();
            base::performWithDelay(
                shared_from_this(),
                [weak, place, text, charIndex] {
                    if (auto self = std::static_pointer_cast<ScrollDigital>(weak.lock())) {
                        self->runDigitalAction__pool(place - 1, text, charIndex - 1);
                    }
                },
                kPoolRollGap);
        }
        return;
    }
}

void ScrollDigital::updateDigital(std::optional<double> number, std::optional<double> speed, bool fromPool) {
    const double target = number.value_or(mNum);
    lastisBigPrice = !fromPool;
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
        s->digit.reset();
        s->stopFlag = false;
        const size_t index = static_cast<size_t>(place - 1);
        s->target = index < text.size() && isDigit(text[index]) ? text[index] - '0' : 0;
        s->runSeconds = static_cast<double>(random.integer(kRunMinMs, kRunMaxMs)) / 1000.0;
    }
    for (int place = 1; place <= kPlaces; ++place) {
        if (strip(place)) {
            runDigitalAction(place);
        }
    }
    const double lead = speed.value_or(1) - 1;
    std::weak_ptr<engine::Node> weak = shared_from_this();
    base::performWithDelay(
        shared_from_this(),
        [weak, text] {
            if (auto self = std::static_pointer_cast<ScrollDigital>(weak.lock())) {
                self->runAnimationTonum(kPlaces, text);
            }
        },
        lead > 0 ? lead : kShortestLead);
}

void ScrollDigital::runAnimationTonum(int place, const std::string& text) {
    if (place == kPointPlace) {
        --place;
    }
    if (Strip* s = strip(place)) {
        s->stopFlag = true;
    }
    if (place <= 1) {
        isStopPool = false;
        return;
    }
    std::weak_ptr<engine::Node> weak = shared_from_this();
    base::performWithDelay(
        shared_from_this(),
        [weak, place, text] {
            if (auto self = std::static_pointer_cast<ScrollDigital>(weak.lock())) {
                self->runAnimationTonum(place - 1, text);
            }
        },
        kSpinStopGap);
}

void ScrollDigital::runDigitalAction(int place) {
    Strip* s = strip(place);
    if (!s) {
        return;
    }
    const float x = s->sprite->getPositionX();
    std::weak_ptr<engine::Node> weak = shared_from_this();
    s->sprite->runAction(engine::Sequence::create(
        engine::MoveTo::create(s->runSeconds, {x, kSpinBottomY}), engine::CallFunc::create([weak, place] {
            if (auto self = std::static_pointer_cast<ScrollDigital>(weak.lock())) {
                self->onRunEnd(place);
            }
        })));
}

void ScrollDigital::onRunEnd(int place) {
    Strip* s = strip(place);
    if (!s) {
        return;
    }
    s->sprite->setPositionY(digitY(kSpinTopDigit));
    if (!s->stopFlag) {
        runDigitalAction(place);
        return;
    }
    s->stopFlag = false;
    s->digit = s->target;
    const float x = s->sprite->getPositionX();
    const float y = digitY(s->target);
    s->sprite->runAction(engine::Sequence::create(engine::MoveTo::create(kSettleSeconds, {x, y}),
                                                  engine::Place::create({x, y - kBounce}), bounceUp()));
}

} // namespace client
