// The player info popup over a table head: what it shows, the four expression throws, their shared
// cooldown counted on the running scene in ticks of 0.1 s, and the touch outside that closes it.

#include "client/public/GameRoleInfo.h"

#include "client/external/HeadInfo.h"
#include "client/external/HeadSprite.h"
#include "client/plaza/models/GlobalUserItem.h"
#include "client/plaza/models/yl.h"
#include "client/public/PublicModules.h"
#include "engine/Button.h"
#include "engine/Director.h"
#include "engine/Label.h"
#include "engine/ListView.h"
#include "engine/ProgressTimer.h"
#include "engine/Scene.h"
#include "engine/Text.h"
#include "tests/support/ClientEnvironment.h"
#include "tests/support/StagedPackages.h"

#include <gtest/gtest.h>

namespace {

using client::GameRoleInfo;

constexpr int kFull = client::YL::CHAT_WIAT_MAX;

// The table view: performs the throws the popup asks for.
class TableView : public engine::Node, public client::GameRoleInfoHost {
public:
    // One throw as the popup asked for it. The defaulted comparison lets a test compare the whole
    // list at once, so an extra or a missing throw fails as well as a wrong one.
    struct Throw {
        uint32_t userId;
        uint16_t chair;
        int type;
        bool operator==(const Throw&) const = default;
    };
    void sendBiaoQingAni(uint32_t userId, uint16_t chair, int type) override {
        throws.push_back({userId, chair, type});
    }
    std::vector<Throw> throws;
};

client::ClientUserItem player(uint32_t id, uint16_t chair, double score, const std::string& name = "Ravi") {
    client::ClientUserItem user;
    user.dwUserID = id;
    user.wChairID = chair;
    user.lScore = score;
    user.szNickName = name;
    user.wFaceID = 2;
    return user;
}

// The members are initialised in the order they are declared, and before the constructor body
// runs. That puts env first, ahead of the director, the scene and the table, and they are torn
// down in the reverse order.
class GameRoleInfoTest : public ::testing::Test {
protected:
    // The cooldown count lives in the global client::yl() and the user in GlobalUserItem(), so
    // both are put back to their start before each test; otherwise a throw in one test would leave
    // the next one cooling down. The table covers the whole visible area, which lets touches
    // beside the popup land on its children.
    GameRoleInfoTest() {
        testsupport::useStagedPackages();
        client::GlobalUserItem().reset();
        client::yl().reset();
        client::yl().load();
        director.runWithScene(scene);
        table->setContentSize(director.getVisibleSize());
        scene->addChild(table);
    }
    // The popup factory of HeadInfo is static and would outlive the test that registers the public
    // modules, so it is cleared here for all of them.
    ~GameRoleInfoTest() override {
        client::HeadInfo::setPopupFactory(nullptr);
        client::GlobalUserItem().reset();
        client::yl().reset();
    }

    // Opens on whatever scene runs at the moment, which is how a test gets a popup on a replaced
    // scene. The step has length zero: it lets the ticker start without counting a tick, so the
    // popup comes back in its state before the first tick.
    GameRoleInfo::Ptr open(const client::ClientUserItem& user, engine::Vec2 at = {667, 375}) {
        auto popup = GameRoleInfo::create(director.getRunningScene(), user, at, table);
        director.step(0); // its ticker starts in the next action pass
        return popup;
    }
    std::shared_ptr<engine::Node> frame(const GameRoleInfo& popup) {
        return popup.layoutRoot()->getChildByName("bg_kuang");
    }
    // Centre of expression button n (1 to 4) in world coordinates, as a touch needs it. Half the
    // content size is a point in the button's own space, so the result does not depend on where
    // the popup was placed.
    engine::Vec2 button(const GameRoleInfo& popup, int n) {
        auto b = frame(popup)->getChildByName("biaoqing_btn" + std::to_string(n));
        const engine::Size size = b->getContentSize();
        return b->convertToWorldSpace({size.width / 2, size.height / 2});
    }
    // The extra frame of zero length lets the effects of the touch run while the clock stands
    // still, so tapping uses up none of the cooldown.
    void tap(engine::Vec2 at) {
        director.tap(at.x, at.y);
        director.step(0);
    }
    // Makes one frame per tick instead of a single long one: ticks(10) is ten frames of 0.1 s, so
    // the ticker gets a frame for each count it has to take off.
    void ticks(int n) {
        for (int i = 0; i < n; ++i) {
            director.step(0.1);
        }
    }
    // A reference to the live global count, not a copy, so each call reads what the ticker has
    // left at that moment.
    int& count() { return client::yl().CHAT_WIAT_TIME; }
    bool tickerRuns() {
        return director.getRunningScene()->getChildByName(GameRoleInfo::kTickerName) != nullptr;
    }
    // Texts of the refusal toasts in list order. The list is looked up on the running scene, and a
    // scene without one gives an empty vector, which tests read as no refusal so far.
    std::vector<std::string> toasts() {
        std::vector<std::string> out;
        if (auto list = director.getRunningScene()->getChildByName<engine::ListView>("listView")) {
            for (const auto& toast : list->getItems()) {
                out.push_back(toast->getChildByName<engine::Label>("toast_lab")->getString());
            }
        }
        return out;
    }
    // Reads the first of the four rings, in percent: 100 is a full cooldown and 0 is none left.
    static float ring(const GameRoleInfo& popup) { return popup.rings()[0]->getPercentage(); }

    testsupport::ClientEnvironment env;
    engine::Director& director = engine::Director::getInstance();
    std::shared_ptr<engine::Scene> scene = engine::Scene::create();
    std::shared_ptr<TableView> table = std::make_shared<TableView>();
    const std::string refusal = "Please wait a moment before throwing again.";
};

TEST_F(GameRoleInfoTest, ThePopupShowsThePlayerAndItsRings) {
    auto popup = open(player(7001, 4, 12.5, "Ananya"));
    EXPECT_EQ(popup->getParent(), scene.get());
    EXPECT_EQ(GameRoleInfo::current(), popup);
    // No time has passed since the popup was made, so it is still fully transparent here.
    EXPECT_EQ(popup->getOpacity(), 0);
    EXPECT_EQ(popup->layoutRoot()->getPosition(), (engine::Vec2{667, 375}));
    auto info = frame(*popup);
    ASSERT_TRUE(info);
    EXPECT_EQ(info->getChildByName<engine::Text>("nick_text")->getString(), "Ananya");
    EXPECT_EQ(info->getChildByName<engine::Text>("role_gold")->getString(), "12.5");
    auto headBg = info->getChildByName("head_bg");
    ASSERT_EQ(headBg->getChildrenCount(), 1u);
    auto head = std::dynamic_pointer_cast<client::HeadSprite>(headBg->getChildren()[0]);
    ASSERT_TRUE(head);
    EXPECT_EQ(head->getContentSize(), (engine::Size{100, 100}));
    EXPECT_EQ(head->getPosition(), (engine::Vec2{0, 0}));
    for (int n = 1; n <= 4; ++n) {
        SCOPED_TRACE(n);
        // The rings are stored from 0 while the button names count from 1, so ring 0 belongs to
        // biaoqing_btn1.
        const auto& r = popup->rings()[static_cast<size_t>(n - 1)];
        ASSERT_TRUE(r);
        EXPECT_EQ(r->getParent(), info->getChildByName("biaoqing_btn" + std::to_string(n)).get());
        EXPECT_EQ(r->getType(), engine::ProgressTimerType::Radial);
        EXPECT_EQ(r->getScaleX(), -1) << "mirrored: it sweeps counter-clockwise";
        EXPECT_EQ(r->getSprite()->getImageName(), "GameRoleInfo/ptimer.png");
        EXPECT_EQ(r->getPercentage(), 0) << "no cooldown left";
    }
    // A long name is cut and a two-decimal score keeps its shortest form.
    popup->close();
    auto other = open(player(7002, 1, 100, "Venkataramanan"));
    // The name has 14 letters; the first 10 are kept and two dots are added.
    EXPECT_EQ(frame(*other)->getChildByName<engine::Text>("nick_text")->getString(), "Venkataram..");
    // A whole number shows no decimals at all, while 12.5 above kept its one.
    EXPECT_EQ(frame(*other)->getChildByName<engine::Text>("role_gold")->getString(), "100");
}

TEST_F(GameRoleInfoTest, TheButtonsAnswerOnlyAfterTheFirstTickAndAThrowClosesThePopup) {
    auto popup = open(player(7001, 4, 50));
    // open() has not counted a tick yet, so the popup still refuses although the shared count has
    // nothing left to run down.
    tap(button(*popup, 2));
    EXPECT_TRUE(table->throws.empty());
    EXPECT_EQ(toasts(), (std::vector<std::string>{refusal}));
    EXPECT_EQ(popup->getParent(), scene.get()) << "a refused throw leaves the popup open";

    ticks(1);
    EXPECT_FALSE(popup->isCoolingDown());
    EXPECT_FALSE(tickerRuns());
    EXPECT_EQ(count(), 0);
    tap(button(*popup, 3));
    // The button number arrives as the type, next to the user id and the chair of the player the
    // popup was opened for.
    EXPECT_EQ(table->throws, (std::vector<TableView::Throw>{{7001, 4, 3}}));
    EXPECT_EQ(popup->getParent(), nullptr);
    EXPECT_EQ(GameRoleInfo::current(), nullptr);
    EXPECT_EQ(count(), kFull);
    // The popup is gone but its ticker goes on, because it hangs on the running scene; otherwise
    // the count would stop with the popup that started it.
    EXPECT_TRUE(tickerRuns());

    // The count falls once every 0.1 s and stops at 0 with its ticker.
    director.step(0);
    // One tick short of the full cooldown has to leave exactly 1. Checking both sides of the last
    // tick catches a count that ends one too early or one too late.
    ticks(kFull - 1);
    EXPECT_EQ(count(), 1);
    EXPECT_TRUE(tickerRuns());
    ticks(1);
    EXPECT_EQ(count(), 0);
    EXPECT_FALSE(tickerRuns());
    // Further ticks must not push the count below 0.
    ticks(5);
    EXPECT_EQ(count(), 0);
}

TEST_F(GameRoleInfoTest, APopupOpenedDuringTheCooldownShowsWhatIsLeftAndRefusesUntilItEnds) {
    auto first = open(player(7001, 4, 50));
    ticks(1);
    tap(button(*first, 1));
    ASSERT_EQ(table->throws.size(), 1u);
    director.step(0);
    // Ten ticks use up the first ten counts, so the next popup opens in the middle of the
    // cooldown.
    ticks(10);
    ASSERT_EQ(count(), kFull - 10);

    // A different player is chosen on purpose: the cooldown belongs to the one who throws, not to
    // the player thrown at.
    auto popup = open(player(7003, 0, 80));
    EXPECT_TRUE(popup->isCoolingDown());
    // The ring opens at the share that is left, not at 100, and then falls by 100 / kFull with
    // each tick.
    EXPECT_FLOAT_EQ(ring(*popup), 100.0f * (kFull - 10) / kFull);
    ticks(1);
    EXPECT_EQ(count(), kFull - 11);
    EXPECT_FLOAT_EQ(ring(*popup), 100.0f * (kFull - 11) / kFull);
    // The taps add no time, so all four fall into the same tick. Each gives its own toast and none
    // reaches the table, which keeps the one throw from before.
    for (int n = 1; n <= 4; ++n) {
        tap(button(*popup, n));
    }
    EXPECT_EQ(table->throws.size(), 1u);
    EXPECT_EQ(toasts().size(), 4u);

    // 11 ticks are gone by now, so kFull - 12 more leave exactly 1, the last count at which a
    // throw is still refused.
    ticks(kFull - 12);
    EXPECT_EQ(count(), 1);
    EXPECT_TRUE(popup->isCoolingDown());
    ticks(1);
    EXPECT_EQ(count(), 0);
    EXPECT_FALSE(popup->isCoolingDown());
    EXPECT_EQ(ring(*popup), 0);
    tap(button(*popup, 4));
    // The throw names the player of the second popup, with nothing left over from the first.
    EXPECT_EQ(table->throws.back(), (TableView::Throw{7003, 0, 4}));
}

TEST_F(GameRoleInfoTest, ReopeningWithinOneCooldownNeverShortensIt) {
    auto popup = open(player(7001, 4, 50));
    ticks(1);
    tap(button(*popup, 1));
    const double thrown = engine::Clock::instance().engineSeconds();
    // Open and close again and again at times that fall between ticks.
    for (int i = 0; i < 12; ++i) {
        // The steps grow from 0.037 s to 0.147 s, about 1.1 s together, so the reopenings land at
        // changing points within a tick.
        director.step(0.037 + 0.01 * i);
        open(player(7003, 0, 80))->close();
    }
    double ended = 0;
    // Polls in steps of 0.01 s, finer than a tick, for at most 6 s. An ended of 0 means the count
    // has not run out, which the assertion after the loop turns into a failure.
    for (int i = 0; i < 600 && ended == 0; ++i) {
        director.step(0.01);
        if (count() == 0) {
            ended = engine::Clock::instance().engineSeconds();
        }
    }
    ASSERT_GT(ended, 0);
    // The small tolerance covers rounding in the summed steps. Upwards, each of the 12 reopenings
    // may cost up to one tick, which gives 1.2 s on top.
    EXPECT_GE(ended - thrown, kFull * 0.1 - 1e-9);
    EXPECT_LE(ended - thrown, kFull * 0.1 + 12 * 0.1);
}

TEST_F(GameRoleInfoTest, TheCountIsSharedAcrossTablesAndWaitsWhileNoSceneCountsIt) {
    auto popup = open(player(7001, 4, 50));
    ticks(1);
    tap(button(*popup, 1));
    director.step(0);
    ticks(5);
    ASSERT_EQ(count(), kFull - 5);

    // Another table: the ticker went with the old scene, the count stays.
    auto next = engine::Scene::create();
    // With the old scene its ticker stops being stepped, so the ten ticks below change nothing.
    director.replaceScene(next);
    director.step(0);
    ticks(10);
    EXPECT_EQ(count(), kFull - 5);

    auto other = open(player(8001, 2, 10));
    EXPECT_TRUE(other->isCoolingDown());
    // The new popup brought a ticker to this scene, and it takes up the count where it stood:
    // kFull - 5 ticks bring it to 0.
    ticks(kFull - 5);
    EXPECT_EQ(count(), 0);
    EXPECT_FALSE(other->isCoolingDown());
}

TEST_F(GameRoleInfoTest, ATouchOutsideClosesThePopupLaterAndReachesTheTable) {
    int tableTaps = 0;
    auto control = engine::Button::create("GameChat/chat_item.png");
    control->setPosition(300, 60);
    control->addClickEventListener([&](engine::Widget*) { ++tableTaps; });
    table->addChild(control);
    auto popup = open(player(7001, 4, 50));

    // Inside the frame: left alone.
    const engine::Vec2 corner = frame(*popup)->convertToWorldSpace({4, 4});
    // The point lies 4 units inside the frame's corner, so it also checks that the frame's own
    // area, and not just its buttons, counts as inside.
    tap(corner);
    director.advance(0.5);
    EXPECT_EQ(popup->getParent(), scene.get());

    tap({300, 60});
    // The touch that will close the popup still clicks the button beneath it: the popup does not
    // swallow it.
    EXPECT_EQ(tableTaps, 1);
    EXPECT_EQ(popup->getParent(), scene.get());
    // The delay starts with the next frame after the touch ended.
    director.advance(0.09);
    EXPECT_EQ(popup->getParent(), scene.get());
    // Together with the 0.09 s before, 0.13 s have passed. The close has to fall between those two
    // times.
    director.advance(0.04);
    EXPECT_EQ(popup->getParent(), nullptr);
    EXPECT_EQ(GameRoleInfo::current(), nullptr);
}

TEST_F(GameRoleInfoTest, HeadsOpenOnePopupAndATapOnAnotherHeadOnlyClosesIt) {
    client::registerPublicModules();
    // Puts a head on the table whose popup opens 250 to the right of it at height 400. The head at
    // x = 200 thus opens its popup at (450, 400), which is checked below.
    auto place = [&](const client::ClientUserItem& user, float x) {
        auto made = client::HeadInfo::createClip(user, 100, {}, table);
        made.node->setPosition(x, 600);
        table->addChild(made.node);
        made.node->enableInfoPop(true, engine::Vec2{x + 250, 400});
        return made.node;
    };
    auto left = place(player(7001, 1, 10, "Left"), 200);
    auto right = place(player(7002, 2, 20, "Right"), 1100);
    director.step(0);

    tap({200, 600});
    auto popup = GameRoleInfo::current();
    ASSERT_TRUE(popup);
    EXPECT_EQ(popup->getName(), client::HeadInfo::kGamePopName);
    EXPECT_EQ(popup->user().dwUserID, 7001u);
    EXPECT_EQ(popup->layoutRoot()->getPosition(), (engine::Vec2{450, 400}));

    // For the open popup this tap is a touch outside, so it closes after its delay. The right head
    // needs a second tap once the name is free again.
    tap({1100, 600});
    EXPECT_EQ(GameRoleInfo::current(), popup) << "the name is taken: nothing opens";
    director.advance(0.2);
    EXPECT_EQ(GameRoleInfo::current(), nullptr);
    EXPECT_EQ(scene->getChildByName(client::HeadInfo::kGamePopName), nullptr);

    tap({1100, 600});
    ASSERT_TRUE(GameRoleInfo::current());
    EXPECT_EQ(GameRoleInfo::current()->user().dwUserID, 7002u);
    // More than one tick has to pass first, since a fresh popup refuses throws until its first
    // tick.
    director.advance(0.15);
    tap(button(*GameRoleInfo::current(), 2));
    EXPECT_EQ(table->throws, (std::vector<TableView::Throw>{{7002, 2, 2}}));

    // A head that leaves hides its popup, which stays on the scene.
    director.step(0.1);
    tap({200, 600});
    auto hidden = GameRoleInfo::current();
    ASSERT_TRUE(hidden);
    left->removeFromParent();
    EXPECT_FALSE(hidden->isVisible());
    EXPECT_EQ(hidden->getParent(), scene.get());
    // The popup was opened by the left head, yet switching popups off on the right one removes it.
    right->enableInfoPop(false);
    EXPECT_EQ(hidden->getParent(), nullptr);
    EXPECT_EQ(GameRoleInfo::current(), nullptr);
}

TEST_F(GameRoleInfoTest, WithoutAHostAThrowSendsNothingButStillCoolsDown) {
    // The host argument is left out. The table is still on the scene, which shows that the popup
    // does not look for a host by itself.
    auto popup = GameRoleInfo::create(scene, player(7001, 4, 50), {667, 375});
    director.step(0);
    ticks(1);
    tap(button(*popup, 1));
    EXPECT_TRUE(table->throws.empty());
    EXPECT_EQ(popup->getParent(), nullptr);
    EXPECT_EQ(count(), kFull);
}

} // namespace
