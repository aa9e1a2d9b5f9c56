// The rolling-digit counter: the number shown at once, the pool roll from the right, and the full spin
// that stops its places one by one, on virtual time.

#include "client/public/ScrollDigital.h"

#include "engine/ClippingNode.h"
#include "engine/Director.h"
#include "engine/Random.h"
#include "engine/Scene.h"
#include "engine/Sprite.h"
#include "tests/support/ClientEnvironment.h"
#include "tests/support/StagedPackages.h"

#include <gtest/gtest.h>

namespace {

using client::ScrollDigital;

class ScrollDigitalTest : public ::testing::Test {
protected:
    ScrollDigitalTest() {
        // The packages are set up before any counter is made, as its pictures come from them. The
        // running scene is needed too: actions only advance on nodes below it.
        testsupport::useStagedPackages();
        director.runWithScene(scene);
    }

    // Adds the counter to the running scene, without which its strips would not roll. Leaving
    // spacing empty lets the counter use its own.
    ScrollDigital::Ptr make(double number, std::optional<float> spacing = std::nullopt) {
        auto counter = ScrollDigital::create(number, spacing);
        scene->addChild(counter);
        return counter;
    }
    // The digits the places show (-1 for the point or a place still spinning), read from the strips'
    // heights where they rest.
    static std::vector<int> shown(const ScrollDigital& counter) {
        std::vector<int> digits;
        for (int place = 1; place <= ScrollDigital::kPlaces; ++place) {
            auto strip = counter.stripAt(place);
            if (!strip) {
                digits.push_back(-1);
                continue;
            }
            // Turns the height back into a digit: each step above the base is one digit more. A
            // strip between two digits gives a fraction beyond the tolerance and is read as -1, so
            // a place in mid-roll is not taken for a resting one.
            const float d = (strip->getPositionY() - ScrollDigital::kDigitBaseY) / ScrollDigital::kDigitStep;
            const int rounded = static_cast<int>(std::lround(d));
            digits.push_back(std::fabs(d - static_cast<float>(rounded)) < 1e-3f ? rounded : -1);
        }
        return digits;
    }
    // Places whose strip is moving.
    static std::vector<int> moving(const ScrollDigital& counter) {
        std::vector<int> places;
        for (int place = 1; place <= ScrollDigital::kPlaces; ++place) {
            if (auto strip = counter.stripAt(place); strip && strip->getNumberOfRunningActions() > 0) {
                places.push_back(place);
            }
        }
        return places;
    }

    testsupport::ClientEnvironment env;
    // The members are initialised in this order, so the environment exists before the director and
    // the scene are first used.
    engine::Director& director = engine::Director::getInstance();
    std::shared_ptr<engine::Scene> scene = engine::Scene::create();
};

TEST_F(ScrollDigitalTest, CreationBuildsTheWindowAndShowsAPoolNumberAtOnce) {
    struct Case {
        double number;
        std::vector<int> digits;
    };
    // Six whole places filled with zeros, the point at place 7, then two decimals: 45000 reads
    // 045000.00. Below 30000 the places show 999999.99 instead, as in the first case, while
    // getNum() still returns the number given.
    const Case cases[] = {
        {29999.99, {9, 9, 9, 9, 9, 9, -1, 9, 9}},
        {45000, {0, 4, 5, 0, 0, 0, -1, 0, 0}},
        {123456.78, {1, 2, 3, 4, 5, 6, -1, 7, 8}},
        {30000.5, {0, 3, 0, 0, 0, 0, -1, 5, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.number);
        auto counter = make(c.number);
        EXPECT_DOUBLE_EQ(counter->getNum(), c.number);
        EXPECT_EQ(shown(*counter), c.digits);
        EXPECT_TRUE(moving(*counter).empty());
    }

    auto counter = make(45000, 27.5f);
    ASSERT_TRUE(counter->window());
    EXPECT_EQ(counter->window()->getAlphaThreshold(), 0);
    EXPECT_FALSE(counter->window()->isInverted());
    EXPECT_EQ(std::dynamic_pointer_cast<engine::Sprite>(counter->window()->getStencil())->getImageName(),
              ScrollDigital::kWindowImage);
    for (int place = 1; place <= 9; ++place) {
        SCOPED_TRACE(place);
        auto node = place == 7 ? counter->point() : counter->stripAt(place);
        EXPECT_EQ(node->getParent(), counter->window().get());
        // Places are laid out from the left at even distances, the point taking a full place: with
        // 27.5 the last one stands at -112 + 27.5 * 8 = 108.
        EXPECT_FLOAT_EQ(node->getPositionX(), -112 + 27.5f * static_cast<float>(place - 1));
        EXPECT_EQ(node->getAnchorPoint(), (engine::Vec2{0, 0}));
    }
    EXPECT_FLOAT_EQ(counter->point()->getPositionY(), -437);
}

TEST_F(ScrollDigitalTest, APoolUpdateRollsTheChangedDigitsFromTheRight) {
    auto counter = make(45000);
    // From 045000.00 to 045012.50 places 8, 6 and 5 change. From right to left they start at 0,
    // 0.3 and 0.6 s, which the steps below straddle at 0.29, 0.31 and 0.61 s. getNum() has the new
    // number before anything has moved.
    counter->updateDigital_pool(45012.5);
    EXPECT_DOUBLE_EQ(counter->getNum(), 45012.5);
    // Place 9 is unchanged and the point costs no time: place 8 starts at once, 70 below its digit.
    EXPECT_FLOAT_EQ(counter->stripAt(8)->getPositionY(), ScrollDigital::digitY(5) - 70);
    EXPECT_FLOAT_EQ(counter->stripAt(6)->getPositionY(), ScrollDigital::digitY(0));
    director.step(0);
    director.step(0.29);
    EXPECT_FLOAT_EQ(counter->stripAt(6)->getPositionY(), ScrollDigital::digitY(0)) << "waits 0.3 s";
    director.step(0.02);
    EXPECT_FLOAT_EQ(counter->stripAt(6)->getPositionY(), ScrollDigital::digitY(2) - 70);
    EXPECT_FLOAT_EQ(counter->stripAt(5)->getPositionY(), ScrollDigital::digitY(0));
    director.step(0.3);
    EXPECT_FLOAT_EQ(counter->stripAt(5)->getPositionY(), ScrollDigital::digitY(1) - 70);
    director.advance(1);
    EXPECT_EQ(shown(*counter), (std::vector<int>{0, 4, 5, 0, 1, 2, -1, 5, 0}));
    EXPECT_TRUE(moving(*counter).empty());

    // The number already shown, and numbers below 30000, change nothing.
    counter->updateDigital_pool(45012.5);
    counter->updateDigital_pool(29000);
    EXPECT_TRUE(moving(*counter).empty());
    EXPECT_DOUBLE_EQ(counter->getNum(), 45012.5);
}

TEST_F(ScrollDigitalTest, AFullSpinStopsThePlacesFromTheRightAtItsDigits) {
    auto counter = make(45000);
    // Resets the generator so that the random run lengths do not depend on what was drawn before
    // this test.
    engine::Random::getInstance().reset();
    counter->updateDigital(123456.78);
    EXPECT_TRUE(counter->lastisBigPrice);
    for (int place : {1, 2, 3, 4, 5, 6, 8, 9}) {
        EXPECT_FLOAT_EQ(counter->stripAt(place)->getPositionY(), -19) << place;
        // digitAt() holds no value while a place spins. The checks ask whether there is a value,
        // so a place resting on 0 still counts as stopped.
        EXPECT_FALSE(counter->digitAt(place)) << place;
    }
    // Speed 1 flags place 9 after 0.01 s; then a place every 0.6 s, the point passed over.
    const std::vector<std::pair<double, int>> flags = {{0.01, 9}, {0.61, 8}, {1.21, 6}, {1.81, 5},
                                                       {2.41, 4}, {3.01, 3}, {3.61, 2}, {4.21, 1}};
    director.step(0);
    double now = 0;
    for (const auto& [at, place] : flags) {
        SCOPED_TRACE(place);
        // Steps to 5 ms before the flag, then over it to 5 ms after. The 0.35 s that follow
        // outlast the longest run, 0.3 s, and end well before the next flag, 0.6 s after this one.
        director.step(at - 0.005 - now);
        EXPECT_FALSE(counter->digitAt(place)) << "not flagged yet";
        director.step(0.01);
        now = at + 0.005;
        // Flagged: it stops when its current run down ends (runs last 0.2 to 0.3 s).
        director.step(0.35);
        now += 0.35;
        EXPECT_TRUE(counter->digitAt(place)) << "stopped within one run";
    }
    director.advance(1);
    EXPECT_EQ(shown(*counter), (std::vector<int>{1, 2, 3, 4, 5, 6, -1, 7, 8}));
    EXPECT_TRUE(moving(*counter).empty());
}

TEST_F(ScrollDigitalTest, APoolUpdateAfterAnOutsideSpinSpinsBackAndHoldsOtherUpdates) {
    auto counter = make(45000);
    counter->updateDigital(99999);
    // Long enough for the outside spin to finish, its last place being flagged at 4.21 s. A
    // finished outside spin must leave the pool updates open.
    director.advance(6);
    ASSERT_FALSE(counter->isStopPool);

    counter->updateDigital_pool(30000);
    // An outside number was shown last, so the pool update becomes a full spin instead of a roll.
    // Until its last place is flagged, isStopPool turns other pool updates away.
    EXPECT_TRUE(counter->isStopPool);
    EXPECT_FALSE(counter->lastisBigPrice);
    director.step(0);
    director.step(0.99);
    EXPECT_FALSE(counter->digitAt(9).has_value()) << "a lead of 1 s at speed 2";
    director.step(0.02);
    // Now 5.11 s into the spin: the lead of 1 s and seven intervals of 0.6 s put the last flag at
    // 5.2 s, so the update below comes just before the hold ends.
    director.advance(4.1);
    counter->updateDigital_pool(31000);
    EXPECT_DOUBLE_EQ(counter->getNum(), 30000) << "refused while the spin back runs";
    director.advance(0.15); // place 1 is flagged 5.2 s after the spin began
    // The hold ends when place 1 is flagged, not when its strip comes to rest, so the digits are
    // read only after another second.
    EXPECT_FALSE(counter->isStopPool);
    director.advance(1);
    EXPECT_EQ(shown(*counter), (std::vector<int>{0, 3, 0, 0, 0, 0, -1, 0, 0}));

    counter->updateDigital_pool(31000);
    EXPECT_DOUBLE_EQ(counter->getNum(), 31000);
    // With the pool number back on show an update rolls again, and from 030000 to 031000 only
    // place 3 differs.
    EXPECT_EQ(moving(*counter), (std::vector<int>{3}));
}

TEST_F(ScrollDigitalTest, AnOutsideSpinCancelsARollingPoolUpdateAndTheSameNumberSpinsBack) {
    auto counter = make(45000);
    counter->updateDigital_pool(98765.43);
    director.step(0);
    // At 0.31 s the roll is under way, with places 9 and 8 started and the others still waiting.
    // The outside spin has to cancel both kinds, or a late roll would disturb its digits.
    director.step(0.31);
    counter->updateDigital(50000);
    director.advance(6);
    EXPECT_EQ(shown(*counter), (std::vector<int>{0, 5, 0, 0, 0, 0, -1, 0, 0}));
    // The outside spin came last: a pool update with the number shown spins back all the same.
    counter->updateDigital_pool(50000);
    EXPECT_TRUE(counter->isStopPool);
    director.step(0);
    director.step(0.1);
    // The eight digit places move, the point being the ninth. A plain pool update with an
    // unchanged number would move none.
    EXPECT_EQ(moving(*counter).size(), 8u);
}

} // namespace
