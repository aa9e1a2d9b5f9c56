// The many-player seat strip: where its six seats stand, seating and clearing players, the rising score
// change, the shake, and the rules by which the local player asks for a seat.

#include "client/public/SeatLayer.h"

#include "base/app/views/layer/other/QueryDialog.h"
#include "client/plaza/models/GlobalUserItem.h"
#include "client/plaza/models/yl.h"
#include "client/public/SitRoleNode2.h"
#include "engine/ArmatureDataManager.h"
#include "engine/Director.h"
#include "engine/Label.h"
#include "engine/LabelAtlas.h"
#include "engine/ListView.h"
#include "engine/Scene.h"
#include "engine/Sprite.h"
#include "engine/SpriteFrameCache.h"
#include "engine/Text.h"
#include "tests/client/SheetSupport.h"
#include "tests/support/ClientEnvironment.h"
#include "tests/support/StagedPackages.h"

#include <gtest/gtest.h>

namespace {

using client::SeatLayer;
using client::SitRoleNode;

// Drives the seat strip against a scripted host. The host holds the local user, the users by
// chair, the seat rule and the nodes of seated users, and it records seat requests without
// answering them. The fixture stages the art, makes layers on a running scene, and reads back the
// toasts, the question dialog and the looping effects. Seats are numbered from 1 on the layer,
// while the host's requests and the server-style calls count from 0, so most expectations turn on
// that shift. Timed tests advance the director by hand, so each position or opacity is checked at
// a known moment.
class Host : public client::SeatLayerHost {
public:
    client::UserItemPtr getMeUserItem() override { return me; }
    client::UserItemPtr GetTableUserItem(uint16_t chair) override {
        const auto found = chairs.find(chair);
        // A chair without an entry gives null; the seat list test relies on this for chair 9,
        // whose seat must stay empty.
        return found != chairs.end() ? found->second : nullptr;
    }
    // The request is only written down. No seat is filled by it, so a test that needs somebody
    // seated calls onSitDown or onGetSitDown itself.
    void sendSitDown(int seatIndex, uint16_t chair) override { requests.emplace_back(seatIndex, chair); }
    const client::SitDownConfig& sitDownConfig() const override { return rule; }
    // Handed out by reference, so an entry the layer erases is gone from this map too; the leave
    // test checks exactly that.
    std::map<int, std::shared_ptr<engine::Node>>& sitDownUsers() override { return users; }

    client::UserItemPtr me;
    std::map<uint16_t, client::UserItemPtr> chairs;
    std::vector<std::pair<int, uint16_t>> requests;
    client::SitDownConfig rule;
    std::map<int, std::shared_ptr<engine::Node>> users;
};

// Builds a user record with just the fields the seats show or compare. The member order is not set
// here; the seat rule test fills it in afterwards.
client::UserItemPtr user(uint32_t id, uint16_t chair, const std::string& name, double score,
                         uint16_t face = 1) {
    auto u = std::make_shared<client::ClientUserItem>();
    u->dwUserID = id;
    u->wChairID = chair;
    u->szNickName = name;
    u->lScore = score;
    u->wFaceID = face;
    return u;
}

class SeatLayerTest : public ::testing::Test {
protected:
    // The members below are already built when this body runs, so env.resources() can be written
    // to at once. The shared singletons are emptied before anything is loaded, so that frames and
    // armatures left by another test cannot satisfy a lookup here.
    SeatLayerTest() {
        testsupport::useStagedPackages();
        client::GlobalUserItem().reset();
        client::yl().reset();
        client::yl().load();
        engine::SpriteFrameCache::getInstance().reset();
        engine::ArmatureDataManager::getInstance().reset();
        std::vector<std::string> frames;
        // Ten heads, Avatar0 to Avatar9, cover the valid face ids; a face outside that range must
        // fall back to one of these frames.
        for (int face = 0; face <= 9; ++face) {
            frames.push_back("Avatar" + std::to_string(face) + ".png");
        }
        for (int rank = 1; rank <= 6; ++rank) {
            frames.push_back("sit_rank_" + std::to_string(rank) + ".png");
        }
        sheettest::writeSheet(env.resources(), "seat/seat", frames);
        // The sheet must be written to disk first, since the frame cache reads the plist from
        // there.
        engine::SpriteFrameCache::getInstance().addSpriteFrames(env.resources() + "seat/seat.plist");
        // The two Animation1 movements play once, 30 frames at 30 a second, so 1 s. The other four
        // loop and are the ones that loops() reports for the two upper seats.
        testsupport::writeFile(env.resources() + "seat/bairenniuniu_touxiangteiao.ExportJson",
                               R"({"armatures": [{
            "name": "bairenniuniu_touxiangteiao", "animations": [
              {"name": "Animation1_1", "frameCount": 30, "frameRate": 30},
              {"name": "Animation1_2", "frameCount": 30, "frameRate": 30},
              {"name": "Animation2_1", "frameCount": 20, "frameRate": 30, "loop": true},
              {"name": "Animation2_2", "frameCount": 20, "frameRate": 30, "loop": true},
              {"name": "Animation3_1", "frameCount": 20, "frameRate": 30, "loop": true},
              {"name": "Animation3_2", "frameCount": 20, "frameRate": 30, "loop": true}]}]})");
        engine::ArmatureDataManager::getInstance().addArmatureFileInfo(
            env.resources() + "seat/bairenniuniu_touxiangteiao.ExportJson");
        director.runWithScene(scene);
    }
    // The caches and the user and settings objects outlive the fixture, so they are emptied again
    // for the next test in the same process.
    ~SeatLayerTest() override {
        engine::SpriteFrameCache::getInstance().reset();
        engine::ArmatureDataManager::getInstance().reset();
        client::GlobalUserItem().reset();
        client::yl().reset();
    }

    // The layer joins the running scene because the director's steps must reach its actions. A
    // test may call this several times; earlier layers stay on the scene unless removed.
    SeatLayer::Ptr make(bool upward = false) {
        auto layer = SeatLayer::create(host, upward);
        scene->addChild(layer);
        return layer;
    }
    // The toasts shown, the newest last.
    std::vector<std::string> toasts() {
        std::vector<std::string> out;
        // Without a toast so far there may be no list at all; the result is then empty, so callers
        // compare sizes before they read the last entry.
        if (auto list = scene->getChildByName<engine::ListView>("listView")) {
            for (const auto& toast : list->getItems()) {
                // The list holds the newest toast first. Putting each one at the front of the
                // result turns the order round, so back() is the newest.
                out.insert(out.begin(), toast->getChildByName<engine::Label>("toast_lab")->getString());
            }
        }
        return out;
    }
    // Returns the first question among the layer's direct children, or null when none is open.
    std::shared_ptr<base::QueryDialog> dialog(const SeatLayer& layer) {
        for (const auto& child : layer.getChildren()) {
            if (auto d = std::dynamic_pointer_cast<base::QueryDialog>(child)) {
                return d;
            }
        }
        return nullptr;
    }
    // The looping effects a seat plays (armatures in player_info other than its win and star effects).
    static std::vector<std::string> loops(const SitRoleNode& seat) {
        std::vector<std::string> names;
        for (const auto& child : seat.playerInfo()->getChildren()) {
            auto armature = std::dynamic_pointer_cast<engine::Armature>(child);
            // The win and star effects are armatures in the same parent, so they are told apart by
            // identity and not by name. The names come out in child order, which the comparisons
            // depend on.
            if (armature && armature != seat.winEffect() && armature != seat.starEffect()) {
                names.push_back(armature->getCurrentMovementID());
            }
        }
        return names;
    }

    // Declared first, so it is built before the director is fetched and the scene is created, and
    // destroyed after the scene and the host.
    testsupport::ClientEnvironment env;
    engine::Director& director = engine::Director::getInstance();
    std::shared_ptr<engine::Scene> scene = engine::Scene::create();
    std::shared_ptr<Host> host = std::make_shared<Host>();
};

TEST_F(SeatLayerTest, SixSeatsStandAtTheirPlacesWithTheirOwnParts) {
    const std::vector<engine::Vec2> places = {{1169, 460}, {55, 460},   {55, 300},
                                              {55, 143},   {1212, 302}, {1156, 142}};
    auto layer = make();
    EXPECT_EQ(layer->seatpos, places);
    EXPECT_EQ(layer->seatgoldpos[0], (engine::Vec2{1239, 520}));
    for (int n = 1; n <= 6; ++n) {
        SCOPED_TRACE(n);
        auto seat = layer->seat(n);
        ASSERT_TRUE(seat);
        EXPECT_EQ(layer->getChildByTag(n), seat);
        EXPECT_EQ(seat->getIndex(), n);
        // Seat n has its place at index n - 1: seat 3 stands at {55, 300}.
        EXPECT_EQ(seat->getPosition(), places[static_cast<size_t>(n - 1)]);
        // Seats 1 and 2 are the upper kind, with a score text and two looping effects; seats 3 to
        // 6 have a rank badge instead.
        EXPECT_EQ(seat->isUpperSeat(), n <= 2);
        // This placeholder stands only until the first use: a reset leaves the name empty and does
        // not bring it back.
        EXPECT_EQ(seat->nameLabel()->getString(), "昵称");
        EXPECT_EQ(seat->headBg()->getImageName(), "public/default_head.png");
        EXPECT_FALSE(seat->winEffect()->isVisible());
        EXPECT_FALSE(seat->starEffect()->isVisible());
        if (n <= 2) {
            EXPECT_TRUE(seat->scoreText());
            EXPECT_EQ(loops(*seat), n == 1 ? (std::vector<std::string>{"Animation3_2", "Animation3_1"})
                                           : (std::vector<std::string>{"Animation2_2", "Animation2_1"}));
        } else {
            auto lower = std::dynamic_pointer_cast<client::SitRoleNode2>(seat);
            ASSERT_TRUE(lower);
            EXPECT_FALSE(seat->scoreText());
            EXPECT_TRUE(loops(*seat).empty());
            EXPECT_TRUE(lower->rankBadge()->isVisible());
            // The badge number is one below the seat number, so seat 3 shows sit_rank_2.png and
            // seat 6 shows sit_rank_5.png.
            EXPECT_EQ(lower->rankNumber()->getImageName(), "sit_rank_" + std::to_string(n - 1) + ".png");
        }
    }
    // The name label stands 2 higher on the lower seats.
    EXPECT_FLOAT_EQ(layer->seat(3)->nameLabel()->getPositionY(),
                    layer->seat(1)->nameLabel()->getPositionY() + 2);
}

TEST_F(SeatLayerTest, OnALowScreenThePlacesAreFittedDownOrUp) {
    // Set before any layer is made, as the test reads the fitted places straight after creation
    // without a further layout call.
    director.setVisibleSize({1334, 600});
    struct Case {
        bool upward;
        float factor;
    };
    for (const Case c : {Case{false, 0.8f}, Case{true, 1.2f}}) {
        SCOPED_TRACE(c.upward);
        auto layer = make(c.upward);
        // The height is scaled first and then lowered by 10: 460 gives 460 * 0.8 - 10 = 358
        // downward and 460 * 1.2 - 10 = 542 upward. The x value is left alone.
        EXPECT_FLOAT_EQ(layer->seatpos[0].y, 460 * c.factor - 10);
        EXPECT_FLOAT_EQ(layer->seatpos[0].x, 1169);
        // The gold places follow the same formula: 202 becomes 151.6 or 232.4.
        EXPECT_FLOAT_EQ(layer->seatgoldpos[5].y, 202 * c.factor - 10);
        EXPECT_FLOAT_EQ(layer->seat(4)->getPositionY(), 143 * c.factor - 10);
        // The seat itself shrinks to 0.8 in both cases; the direction changes only the height at
        // which it stands.
        EXPECT_FLOAT_EQ(layer->seat(4)->getScale(), 0.8f);
    }
}

TEST_F(SeatLayerTest, APlayerSitsWithHeadNameAndScoreAndAResetEmptiesTheSeat) {
    auto layer = make();
    auto seat = layer->seat(1);
    // Face 12 has no frame in the sheet. The seat writes the corrected 0 back into the caller's
    // record, so the shared user object changes as well as the picture.
    auto player = user(501, 3, "Priya", 1234.5, 12);
    seat->onSitDown(player);
    EXPECT_EQ(player->wFaceID, 0) << "a face id outside 0 to 9 becomes 0 in the record";
    EXPECT_EQ(seat->getChair(), 3);
    EXPECT_EQ(seat->getNickName(), "Priya");
    EXPECT_EQ(seat->headBg()->getImageName(), "Avatar0.png");
    ASSERT_TRUE(seat->head());
    EXPECT_EQ(seat->head()->getParent(), seat->headBg().get());
    EXPECT_EQ(seat->head()->getPosition(), (engine::Vec2{48, 48}));
    EXPECT_EQ(seat->head()->m_head->getContentSize(), (engine::Size{140, 140}));
    EXPECT_EQ(seat->nameLabel()->getString(), "Priya");
    EXPECT_EQ(seat->scoreText()->getString(), "1234.5");

    // A second player replaces the head; a score text over 18 characters is cut.
    seat->onSitDown(user(502, 4, "Kabir", 0, 5));
    // One child means that the first player's head was taken away and not just covered by the new
    // one.
    EXPECT_EQ(seat->headBg()->getChildrenCount(), 1u);
    EXPECT_EQ(seat->headBg()->getImageName(), "Avatar5.png");
    struct Score {
        double value;
        const char* shown;
    };
    // The text keeps 14 significant digits. The first value gives exactly 18 characters and stays
    // whole; the second would give 1.2345678901234e+15, which is 19, so its first 11 characters
    // are kept and three dots added. The last shows rounding to two decimals.
    for (const Score s : {Score{1234567890123000, "1.234567890123e+15"},
                          Score{1234567890123400, "1.234567890..."}, Score{-25.456, "-25.46"}}) {
        seat->updateScore(s.value);
        EXPECT_EQ(seat->scoreText()->getString(), s.shown);
    }
    // An absent score leaves the text as it was; it does not clear it.
    seat->updateScore(std::nullopt);
    EXPECT_EQ(seat->scoreText()->getString(), "-25.46");
    layer->seat(4)->onSitDown(user(503, 1, "Zoya", 99, 2));
    // Three calls that must simply return: a lower seat has no score text, seat 7 does not exist,
    // and the last names no seat.
    layer->updateScore(4, 10);
    layer->updateScore(7, 10);
    layer->updateScore(std::nullopt, 10);

    layer->resetSitDown();
    // One upper and one lower seat, since the reset has to empty both kinds. The chair becomes
    // absent and not 0, because 0 is a real chair.
    for (int n : {1, 4}) {
        auto emptied = layer->seat(n);
        EXPECT_EQ(emptied->nameLabel()->getString(), "");
        EXPECT_EQ(emptied->headBg()->getImageName(), "public/default_head.png");
        EXPECT_FALSE(emptied->head());
        EXPECT_EQ(emptied->headBg()->getChildrenCount(), 0u);
        EXPECT_FALSE(emptied->getChair());
    }
    EXPECT_EQ(seat->scoreText()->getString(), "");
}

TEST_F(SeatLayerTest, ASeatListFillsTheSeatsFromTheirChairsAndFindsTheLocalPlayer) {
    // The layer finds its own player by comparing this id with the users it seats, so it has to be
    // set before the list arrives.
    client::GlobalUserItem().dwUserID = 601;
    host->chairs = {
        {0, user(600, 0, "Anil", 10)}, {1, user(601, 1, "Me", 20)}, {3, user(603, 3, "Devi", 30)}};
    auto layer = make();
    // Seat 2 is occupied beforehand to show that a list replaces the old seating: its
    // INVALID_CHAIR entry must clear this player.
    layer->seat(2)->onSitDown(user(700, 7, "Earlier", 5));
    // Entry i belongs to seat i + 1. Chair 3 puts Devi in seat 1, chair 1 puts the local player in
    // seat 3, and chair 0 is a valid chair for seat 4.
    layer->onGetSitDownInfo({3, client::INVALID_CHAIR, 1, 0, 9});
    EXPECT_EQ(layer->seat(1)->getNickName(), "Devi");
    EXPECT_FALSE(layer->seat(2)->getChair()) << "INVALID_CHAIR leaves the seat empty";
    EXPECT_EQ(layer->seat(3)->getChair(), 1);
    EXPECT_EQ(layer->seat(4)->getChair(), 0);
    EXPECT_FALSE(layer->seat(5)->getChair()) << "no user at chair 9";
    EXPECT_EQ(layer->m_nSelfSitIdx, 3);

    // The local player's seat is left: its user node goes from the host's list and the screen.
    auto node = engine::Node::create();
    scene->addChild(node);
    // The host's map is keyed by the seat number counted from 1, while onGetSitDownLeave takes the
    // index from 0, so index 2 below removes key 3.
    host->users[3] = node;
    // An absent or negative index names no seat, so neither call may touch the map.
    layer->onGetSitDownLeave(std::nullopt);
    layer->onGetSitDownLeave(-1);
    EXPECT_EQ(host->users.size(), 1u);
    layer->onGetSitDownLeave(2);
    EXPECT_TRUE(host->users.empty());
    EXPECT_EQ(node->getParent(), nullptr);
    EXPECT_FALSE(layer->m_nSelfSitIdx);
}

TEST_F(SeatLayerTest, AScoreChangeRisesAndGoesAfterTwoPointEightSeconds) {
    auto layer = make();
    auto upper = layer->seat(1);
    upper->onSitDown(user(501, 3, "Priya", 100));
    director.step(0);

    auto gained = user(501, 3, "Priya", 105);
    // Index 0 is seat 1. The score text comes from the user record, 105, while the rising number
    // shows the change passed beside it, 5.
    layer->showNumberAct(0, gained, 5);
    EXPECT_EQ(upper->scoreText()->getString(), "105");
    auto change = upper->scoreChange();
    ASSERT_TRUE(change);
    EXPECT_EQ(change->getParent(), upper->playerInfo().get());
    EXPECT_EQ(std::dynamic_pointer_cast<engine::Sprite>(change)->getImageName(), "image/shuzi3.png");
    EXPECT_EQ(change->getPosition(), (engine::Vec2{40, 110}));
    auto number = std::dynamic_pointer_cast<engine::LabelAtlas>(change->getChildren().at(0));
    ASSERT_TRUE(number);
    EXPECT_EQ(number->getString(), "/5:");
    EXPECT_EQ(number->getCharMapFile(), "image/ui_win_count.png");
    // The cells count on from the full stop: the slash is the next character, cell 1, the digit 5
    // is cell 7 and the colon is cell 12. Having the full stop as cell 0 lets the font draw
    // changes such as 3.5.
    EXPECT_EQ(number->getCells(), (std::vector<int>{1, 7, 12}));
    EXPECT_FLOAT_EQ(number->getScale(), 0.8f);
    EXPECT_TRUE(upper->winEffect()->isVisible());
    EXPECT_TRUE(upper->starEffect()->isVisible());
    EXPECT_EQ(upper->winEffect()->getCurrentMovementID(), "Animation1_2");
    EXPECT_EQ(upper->starEffect()->getCurrentMovementID(), "Animation1_1");

    // The empty step lets the new actions take their first tick, so the 0.8 s is measured from
    // there. In that time the number rises 55, from 110 to 165.
    director.step(0);
    director.step(0.8);
    EXPECT_EQ(change->getPosition(), (engine::Vec2{40, 165}));
    // A second change while the first rises: both show, each for its own 2.8 s.
    layer->showNumberAct(0, gained, -2);
    auto second = upper->scoreChange();
    director.step(0);
    director.step(1.7);
    EXPECT_EQ(number->getOpacity(), 255);
    director.step(0.2);
    EXPECT_LT(number->getOpacity(), 255) << "the number fades from 2.5 s";
    EXPECT_EQ(change->getParent(), upper->playerInfo().get());
    // The first is now at 2.81 s and gone, while the second is at only 2.01 s and must still be
    // attached.
    director.step(0.11);
    EXPECT_EQ(change->getParent(), nullptr);
    EXPECT_FALSE(upper->winEffect()->isVisible());
    EXPECT_EQ(second->getParent(), upper->playerInfo().get());
    // The second reaches 2.81 s of its own here and goes too.
    director.step(0.8);
    EXPECT_EQ(second->getParent(), nullptr);

    // A loss on a lower seat: the lose art, no effects; a new change replaces the one showing.
    auto lower = layer->seat(4);
    lower->onSitDown(user(503, 1, "Zoya", 50));
    // A lower seat has no score text to refresh, and a null user is accepted. The number carries
    // no minus sign; the loss is told by the other image alone.
    layer->showNumberAct(3, nullptr, -3.5);
    auto first = lower->scoreChange();
    ASSERT_TRUE(first);
    EXPECT_EQ(std::dynamic_pointer_cast<engine::Sprite>(first)->getImageName(), "image/shuzi4.png");
    EXPECT_EQ(first->getPosition(), (engine::Vec2{60, 90}));
    EXPECT_EQ(std::dynamic_pointer_cast<engine::LabelAtlas>(first->getChildren().at(0))->getString(),
              "/3.5:");
    EXPECT_FALSE(lower->winEffect()->isVisible());
    layer->showNumberAct(3, nullptr, 7);
    // Unlike on an upper seat, the earlier change is detached at once and does not run out its
    // time.
    EXPECT_EQ(first->getParent(), nullptr);
    EXPECT_NE(lower->scoreChange(), first);

    // No change, or nobody seated: nothing.
    auto empty = layer->seat(5);
    // Index 4 is seat 5, where nobody sits, so even a change of 10 shows nothing.
    layer->showNumberAct(4, nullptr, 10);
    layer->showNumberAct(2, nullptr, 0);
    EXPECT_FALSE(empty->scoreChange());
    EXPECT_FALSE(layer->seat(3)->scoreChange());
}

TEST_F(SeatLayerTest, AShakeGoesThereAndBackAndASecondShakeMeanwhileIsIgnored) {
    auto layer = make();
    struct Case {
        int seat;
        float firstMove;
    };
    // Seat 2 stands on the left and moves right first; seat 5 stands on the right and moves left
    // first. Both therefore start towards the middle of the screen.
    for (const Case c : {Case{2, 30}, Case{5, -30}}) {
        SCOPED_TRACE(c.seat);
        auto seat = layer->seat(c.seat);
        const float home = seat->getPositionX();
        layer->shakechair(c.seat);
        director.step(0);
        director.step(0.03);
        // Called 0.03 s into the first shake, before the seat has reached its far point at 0.05 s.
        layer->shakechair(c.seat);
        director.step(0.02);
        EXPECT_FLOAT_EQ(seat->getPositionX(), home + c.firstMove);
        // The way back takes another 0.05 s, so the seat is home at 0.1 s. The step after that
        // would show any movement left over from the second call.
        director.step(0.05);
        EXPECT_FLOAT_EQ(seat->getPositionX(), home);
        director.step(0.1);
        EXPECT_FLOAT_EQ(seat->getPositionX(), home) << "the second shake was ignored";
    }
}

TEST_F(SeatLayerTest, ASeatRequestFollowsTheSeatRule) {
    constexpr int kPaid = 0, kVip = 1, kFree = 2;
    struct Case {
        const char* what;
        int type;
        double score;
        int memberOrder;
        std::optional<std::string> toast;
        bool sends;
    };
    // Both limits are inclusive: member order 3 passes a limit of 3, and a score of 10 passes a
    // limit of 10 while 9.5 fails. A VIP seat ignores the score, so 0 is enough there. A paid seat
    // with enough score is left to the next test, as it asks first.
    const Case cases[] = {
        {"paid seat, too little score", kPaid, 50, 0, "You need 100 to take this seat.", false},
        {"VIP seat, member order too low", kVip, 1000, 2, "This seat is for VIP 3 and above.", false},
        {"VIP seat, member order enough", kVip, 0, 3, std::nullopt, true},
        {"free seat, too little score", kFree, 9.5, 0, "You need at least 10 to take a free seat.", false},
        {"free seat, enough score", kFree, 10, 0, std::nullopt, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        host->requests.clear();
        // The fields are the seat type, the price of a paid seat, the lowest member order and the
        // lowest score for a free seat.
        host->rule = {c.type, 100, 3, 10};
        host->me = user(900, 2, "Me", c.score);
        host->me->cbMemberOrder = static_cast<uint8_t>(c.memberOrder);
        auto layer = make();
        // Toasts of earlier cases may still be in the scene's list, so a case is judged by the
        // growth of the list and not by its size.
        const size_t before = toasts().size();
        layer->onSitDownClick(5);
        const auto shown = toasts();
        if (c.toast) {
            ASSERT_EQ(shown.size(), before + 1);
            EXPECT_EQ(shown.back(), *c.toast);
        } else {
            EXPECT_EQ(shown.size(), before);
        }
        using Requests = std::vector<std::pair<int, uint16_t>>;
        // Seat 5 is sent as index 4, together with the local player's chair, 2.
        const Requests expected = c.sends ? Requests{{4, 2}} : Requests{};
        EXPECT_EQ(host->requests, expected);
        layer->removeFromParent();
    }
}

TEST_F(SeatLayerTest, APaidSeatAsksFirstAndTakenSeatsAreRefused) {
    host->rule = {0, 100, 0, 0};
    auto layer = make();
    layer->onSitDownClick(2);
    EXPECT_TRUE(host->requests.empty()) << "no local user: nothing";

    // 150 covers the price of 100, so the click gets past the score check and reaches the
    // question.
    host->me = user(900, 2, "Me", 150);
    layer->onSitDownClick(2);
    auto question = dialog(*layer);
    ASSERT_TRUE(question);
    EXPECT_FALSE(question->_canTouchOutside);
    EXPECT_TRUE(host->requests.empty());
    // Only the confirmation sends the request: seat 2 as index 1, with chair 2.
    question->onButtonClickedEvent(base::QueryDialog::BT_CONFIRM, nullptr);
    EXPECT_EQ(host->requests, (std::vector<std::pair<int, uint16_t>>{{1, 2}}));

    // Someone sits at the seat already.
    host->requests.clear();
    auto taken = layer->seat(6);
    taken->onSitDown(user(901, 4, "Meera", 10));
    // The seat is entered in the host's list as well as filled, as a seated user would be; the
    // toast then takes the name from the player.
    host->users[6] = taken;
    layer->onSitDownClick(6);
    EXPECT_EQ(toasts().back(), "Meera is sitting in this seat.");

    // The local player sits already: at this seat nothing, at another a toast naming the seat.
    client::GlobalUserItem().dwUserID = 900;
    layer->onGetSitDown(3, host->me);
    ASSERT_EQ(layer->m_nSelfSitIdx, 3);
    const size_t before = toasts().size();
    layer->onSitDownClick(3);
    EXPECT_EQ(toasts().size(), before);
    // Seat 1 is free, yet the request is refused because the player already holds seat 3.
    layer->onSitDownClick(1);
    EXPECT_EQ(toasts().back(), "You are already sitting in seat 3.");
    EXPECT_TRUE(host->requests.empty());
}

} // namespace
