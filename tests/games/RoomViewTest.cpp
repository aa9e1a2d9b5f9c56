// The Teen Patti package's room chooser (the strip of room buttons, the entry check, the moves) and its
// table-list parameters.

#include "download/201/views/RoomView.h"

#include "client/plaza/models/GlobalSwitch.h"
#include "client/plaza/models/GlobalUserItem.h"
#include "client/plaza/models/yl.h"
#include "download/201/views/GameRoomLayer.h"
#include "download/201/views/RoomModules.h"
#include "engine/Button.h"
#include "engine/Director.h"
#include "engine/Label.h"
#include "engine/Scene.h"
#include "engine/ScrollView.h"
#include "engine/Sprite.h"
#include "engine/Text.h"
#include "tests/support/ClientEnvironment.h"
#include "tests/support/StagedPackages.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

using game201::RoomLayer;

// A hall that carries nothing out and notes what the room chooser asks of it, so the tests can
// check both the calls made and the calls left out.
class RecordingHall : public game201::RoomViewHall {
public:
    void onChangeShowMode(int page) override { pages.push_back(page); }
    void onLogonRoomGoldFail(const std::string& text) override { refusals.push_back(text); }
    void setRetryTime(int count) override { retryTime = count; }
    void onStartGame() override { ++starts; }
    void updateEnterGameInfo(const std::shared_ptr<client::EnterGameInfo>& info) override { entered = info; }

    std::vector<int> pages;
    std::vector<std::string> refusals;
    // Starts at -1 so that a call with 0 can be told from no call at all.
    int retryTime = -1;
    int starts = 0;
    std::shared_ptr<client::EnterGameInfo> entered;
};

// Builds a room of kind 201 whose server id follows from its sort id: sort id 2 gives server 302.
// The tests pass an index equal to the sort id, and that index is what entering the room stores as
// the current one.
client::GameServerItem room(uint16_t sortId, double cell, double enter, int index) {
    client::GameServerItem r;
    r.wKindID = 201;
    r.wSortID = sortId;
    r.wServerID = static_cast<uint16_t>(300 + sortId);
    r.lCellScore = cell;
    r.lEnterScore = enter;
    r._nRoomIndex = index;
    return r;
}

// The user, the texts, the switch, the search paths and the director are shared by the whole
// process, so the fixture sets them up before each test and resets the first three afterwards.
class RoomViewTest : public ::testing::Test {
protected:
    // The members further down are constructed before this body runs, env first, so the client
    // environment already stands when the packages and texts are loaded.
    RoomViewTest() {
        testsupport::useStagedPackages();
        // The package's own pictures are found through this path; the last test takes it away to
        // see what happens without them.
        engine::FileUtils::getInstance().addSearchPath("download/201/res/");
        client::GlobalUserItem().reset();
        client::yl().reset();
        client::yl().load();
        client::GlobalSwitch().reset();
        client::GlobalSwitch().onLoad();
        director.runWithScene(scene);
    }
    ~RoomViewTest() override {
        client::GlobalSwitch().reset();
        client::GlobalUserItem().reset();
        client::yl().reset();
    }

    // The list is taken by reference because creating the layer sorts it; a caller sees its own
    // vector reordered. The layer joins the scene so that touches can reach it.
    RoomLayer::Ptr make(std::vector<client::GameServerItem>& rooms) {
        auto layer = RoomLayer::create(hall, rooms);
        scene->addChild(layer);
        return layer;
    }
    // The room buttons in the strip, in order.
    static std::vector<std::shared_ptr<engine::Widget>> buttons(const RoomLayer& layer) {
        std::vector<std::shared_ptr<engine::Widget>> out;
        // Children that are not widgets are skipped, so the count covers buttons only. The order
        // is that of the container's children.
        for (const auto& child : layer.strip()->getInnerContainer()->getChildren()) {
            if (auto widget = std::dynamic_pointer_cast<engine::Widget>(child)) {
                out.push_back(widget);
            }
        }
        return out;
    }
    // The button must have a text under this name, since the pointer is used without a check.
    static std::string text(const engine::Node& button, const char* name) {
        return button.getChildByName<engine::Text>(name)->getString();
    }
    // The button's centre on the screen.
    static engine::Vec2 centre(const engine::Node& node) {
        // Half the size is a point in the button's own space; converting it takes in the scroll
        // offset and scale of its parents, which gives the coordinates the director's touches use.
        const engine::Size size = node.getContentSize();
        return node.convertToWorldSpace({size.width / 2, size.height / 2});
    }

    testsupport::ClientEnvironment env;
    engine::Director& director = engine::Director::getInstance();
    std::shared_ptr<engine::Scene> scene = engine::Scene::create();
    std::shared_ptr<RecordingHall> hall = std::make_shared<RecordingHall>();
};

TEST_F(RoomViewTest, TheSwitchChoosesThePracticeRoomOrEveryOtherRoom) {
    struct Case {
        const char* what;
        // The index given to the switch: 1 turns it off and 0 turns it on.
        long long edition;
        std::vector<uint16_t> sortIds;
        std::vector<int> tags;
    };
    const Case cases[] = {
        {"switch off: the lowest sort id alone", 1, {1}, {1}},
        {"switch on: every room but the first", 0, {2, 3}, {2, 3}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        client::GlobalSwitch().setIndex(c.edition);
        // Given as 3, 1, 2 on purpose, so that the checks below fail if the list is not sorted by
        // sort id.
        std::vector<client::GameServerItem> rooms = {room(3, 5, 500, 3), room(1, 1, 0, 1),
                                                     room(2, 2, 100, 2)};
        auto layer = make(rooms);
        // The entry's list is sorted in place and kept.
        ASSERT_EQ(rooms.size(), 3u);
        EXPECT_EQ(rooms[0].wSortID, 1);
        EXPECT_EQ(rooms[2].wSortID, 3);
        EXPECT_EQ(layer->rooms()[1].wSortID, 2);

        const auto shown = buttons(*layer);
        ASSERT_EQ(shown.size(), c.sortIds.size());
        for (size_t k = 0; k < shown.size(); ++k) {
            const auto& button = *shown[k];
            // A button's tag is the room's place in the sorted list counted from 1, so tag 2
            // belongs to rooms[1]. With the switch on the first button therefore has tag 2, not 1.
            const auto& expected = rooms[static_cast<size_t>(c.tags[k] - 1)];
            EXPECT_EQ(expected.wSortID, c.sortIds[k]);
            EXPECT_EQ(button.getTag(), c.tags[k]);
            // Buttons stand 260 apart from 20 on: 20, then 280. The anchor is the middle of the
            // left edge, so x is where the button begins and y its vertical centre. Positions
            // count the buttons shown and leave no gap for the room left out.
            EXPECT_EQ(button.getPosition(), (engine::Vec2{20 + 260.0f * static_cast<float>(k), 149}));
            EXPECT_EQ(button.getAnchorPoint(), (engine::Vec2{0, 0.5f}));
            EXPECT_TRUE(button.isVisible());
            EXPECT_EQ(text(button, "label"), base::numberToText(expected.lCellScore));
            EXPECT_EQ(text(button, "txt_score"), base::numberToText(expected.lEnterScore));
            EXPECT_FALSE(button.getChildByName("shade")->isVisible());
            EXPECT_FALSE(button.getChildByName("sp_lock")->isVisible());
        }
        // Takes the layer off the scene so that the next case does not have two choosers in it.
        layer->removeFromParent();
    }
}

TEST_F(RoomViewTest, TheStripIsWideEnoughForEveryRoomAndEmptyWithoutRooms) {
    std::vector<client::GameServerItem> many;
    for (uint16_t i = 1; i <= 7; ++i) {
        many.push_back(room(i, i, 10.0 * i, i));
    }
    auto layer = make(many);
    // The width is 40 + 260 * 7 = 1860 and counts all seven rooms, although the first one gets no
    // button while the switch is on.
    EXPECT_EQ(layer->strip()->getInnerContainerSize(), (engine::Size{40 + 260 * 7, 318}));
    EXPECT_EQ(buttons(*layer).size(), 6u);

    std::vector<client::GameServerItem> single = {room(1, 1, 0, 1)};
    EXPECT_TRUE(buttons(*make(single)).empty()) << "switch on with one room";
    // Switched off, the chooser wants the first room of the list, so an empty list is the edge
    // case here.
    client::GlobalSwitch().setIndex(1);
    std::vector<client::GameServerItem> none;
    EXPECT_TRUE(buttons(*make(none)).empty()) << "switch off without rooms";
}

TEST_F(RoomViewTest, TheEntryScoreDecidesWhetherTheRoomLogonStarts) {
    struct Case {
        double score;
        bool enters;
    };
    // The room asks for 100, and exactly 100 is enough; 99 is one short.
    const Case cases[] = {{100, true}, {99, false}, {250.5, true}};
    // The recording is cleared by assigning to the object and not by making a new one, so the
    // fixture goes on using the same hall.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.score);
        *hall = RecordingHall{};
        auto& user = client::GlobalUserItem();
        user.lUserScore = c.score;
        // None of the rooms has index 7 or kind 0, so a refused entry that still wrote the current
        // room would show.
        user.nCurRoomIndex = 7;
        user.nCurGameKind = 0;
        user.nCurRoomID.reset();
        std::vector<client::GameServerItem> rooms = {room(1, 1, 0, 1), room(2, 2, 100, 2)};
        auto layer = make(rooms);
        // The second argument asks for a quick start, and the layer takes it over only when the
        // entry check passes.
        layer->onEnterGame(layer->rooms()[1], true);
        if (c.enters) {
            EXPECT_EQ(hall->starts, 1);
            // Entering sets the retry count to 0 in place of the recording's initial -1.
            EXPECT_EQ(hall->retryTime, 0);
            EXPECT_TRUE(hall->refusals.empty());
            EXPECT_EQ(user.nCurRoomIndex, 2);
            EXPECT_EQ(user.nCurGameKind, 201);
            EXPECT_EQ(user.nCurRoomID, 302);
            EXPECT_TRUE(layer->m_bQuickStart);
        } else {
            EXPECT_EQ(hall->starts, 0);
            EXPECT_EQ(hall->refusals,
                      (std::vector<std::string>{"You need at least 100 to enter this room."}));
            EXPECT_EQ(user.nCurRoomIndex, 7) << "no current room is set";
            EXPECT_EQ(user.nCurGameKind, 0);
            EXPECT_FALSE(user.nCurRoomID);
            EXPECT_FALSE(layer->m_bQuickStart);
        }
        layer->removeFromParent();
    }
}

TEST_F(RoomViewTest, ARoomButtonEntersOnReleaseAndNotWhenTheTouchSlidesOff) {
    // More than the dearest room's 500, so the entry check cannot be the reason why nothing is
    // entered.
    client::GlobalUserItem().lUserScore = 1000;
    std::vector<client::GameServerItem> rooms = {room(1, 1, 0, 1), room(2, 2, 100, 2), room(3, 5, 500, 3)};
    auto layer = make(rooms);
    // A step of zero seconds runs a frame without moving any animation forward.
    director.step(0);
    const auto shown = buttons(*layer);
    ASSERT_EQ(shown.size(), 2u);
    // With the switch on, the first room has no button, so shown[1] is the room with index 3, the
    // value expected after the tap.
    const engine::Vec2 at = centre(*shown[1]);

    // Pressed, then slid up off the button and released: cancelled, back at 1, nothing entered.
    director.touchDown(at.x, at.y);
    director.step(0);
    EXPECT_FLOAT_EQ(shown[1]->getScale(), 0.96f);
    // The finger leaves the button before it is lifted, so the release must count as a cancel and
    // only undo the press scale of 0.96.
    director.touchMove(at.x, at.y + 200);
    director.touchUp(at.x, at.y + 200);
    director.step(0);
    EXPECT_FLOAT_EQ(shown[1]->getScale(), 1);
    EXPECT_EQ(hall->starts, 0);

    director.tap(at.x, at.y);
    director.step(0);
    EXPECT_FLOAT_EQ(shown[1]->getScale(), 1);
    EXPECT_EQ(hall->starts, 1);
    EXPECT_EQ(client::GlobalUserItem().nCurRoomIndex, 3);

    // The backdrop sends the hall back to the game list.
    director.tap(667, 740);
    director.step(0);
    // Exactly one page change also proves that neither the slide nor the tap on the button got
    // through to the backdrop.
    EXPECT_EQ(hall->pages, (std::vector<int>{client::YL::SCENE_ROOMLIST}));
}

TEST_F(RoomViewTest, TheStripFitsALowScreenAndMovesInAndOut) {
    director.setVisibleSize({1334, 600});
    std::vector<client::GameServerItem> rooms = {room(1, 1, 0, 1), room(2, 2, 100, 2)};
    auto layer = make(rooms);
    layer->autoScale();
    const float s = 0.8f;
    for (const char* name : {"scrollView", "bg_scrollView", "btn_1", "btn_2", "btn_3"}) {
        SCOPED_TRACE(name);
        EXPECT_FLOAT_EQ(layer->node(name)->getScale(), s);
    }
    // The strip is widened to 1334 / 0.8 = 1667.5 so that it still covers the screen's 1334 once
    // scaled. Its height stays 318 and is drawn as 254.4.
    EXPECT_FLOAT_EQ(layer->node("scrollView")->getContentSize().width, 1334 / s);
    EXPECT_FLOAT_EQ(layer->node("scrollView")->getContentSize().height, 318);
    EXPECT_FLOAT_EQ(layer->node("bg_scrollView")->getContentSize().width, 1334 / s);
    // The scaled strip leaves 600 - 254.4 = 345.6 free, half of it above: 600 - 172.8 = 427.2, the
    // upper edge of a strip centred on the screen.
    EXPECT_FLOAT_EQ(layer->node("btn_2")->getPositionY(), 600 - (600 - 318 * s) / 2);

    // The button's place before the move; showing raises it by 120 and hiding has to bring it back
    // exactly here.
    const float tileY = layer->node("btn_1")->getPositionY();
    // autoScale has already set 0.8, so the scale is put to 1 first; otherwise the check after
    // showAni would pass without any scaling.
    layer->node("btn_1")->setScale(1);
    layer->showAni();
    // The starting state is set by the call itself, before any time has passed: the strip 400
    // below its place and the panel fully transparent.
    EXPECT_FLOAT_EQ(layer->node("scrollView")->getPositionY(), -400);
    EXPECT_EQ(layer->node("panel")->getOpacity(), 0);
    // Partway through only the range is checked, which leaves the curve of the movement open. The
    // further 0.3 makes 0.55 seconds in all, enough for the end values to be exact.
    director.advance(0.25);
    EXPECT_GT(layer->node("scrollView")->getPositionY(), -400);
    EXPECT_LT(layer->node("scrollView")->getPositionY(), 0);
    director.advance(0.3);
    EXPECT_EQ(layer->node("scrollView")->getPosition(), (engine::Vec2{0, 0}));
    EXPECT_EQ(layer->node("bg_scrollView")->getPosition(), (engine::Vec2{0, 0}));
    EXPECT_FLOAT_EQ(layer->node("btn_1")->getPositionY(), tileY + 120);
    EXPECT_FLOAT_EQ(layer->node("btn_1")->getScale(), s);
    // The panel ends at 209 of 255, so what lies behind it still shows through.
    EXPECT_EQ(layer->node("panel")->getOpacity(), 209);

    layer->hideAni();
    director.advance(0.55);
    EXPECT_EQ(layer->node("scrollView")->getPosition(), (engine::Vec2{0, -400}));
    EXPECT_FLOAT_EQ(layer->node("btn_1")->getPositionY(), tileY);
    // Hiding ends at scale 1 and not at the 0.8 of autoScale, so showAni has to shrink the button
    // again each time.
    EXPECT_FLOAT_EQ(layer->node("btn_1")->getScale(), 1);
    EXPECT_EQ(layer->node("panel")->getOpacity(), 0);
}

TEST_F(RoomViewTest, TheModulesArePresentOnceThePackageIsInstalled) {
    // Registering alone does not make the modules exist: they are reported only once the package's
    // directory is there, which the two checks around its creation show.
    game201::registerRoomViewModules();
    auto& registry = base::ModuleRegistry::instance();
    EXPECT_FALSE(registry.exists("download.201.src64.views.RoomView"));
    std::filesystem::create_directories(env.writable() + "download/201/");
    EXPECT_TRUE(registry.exists("download.201.src64.views.RoomView"));
    EXPECT_NO_THROW(registry.require("download.201.src64.views.GameRoomLayer"));
}

TEST_F(RoomViewTest, TheTableParametersGiveTheChairPlacesWithOrWithoutThePicture) {
    const std::vector<engine::Vec2> chairs = {{-3, 160}, {170, 220}, {342, 160}, {310, 6}, {30, 6}};
    game201::GameRoomLayer layer;
    EXPECT_EQ(layer.getShowCount(), 3);
    // The picture and the chair places come as a pair, and each can be empty without the other.
    auto [table, places] = layer.getTableParam();
    ASSERT_TRUE(table);
    ASSERT_TRUE(places);
    EXPECT_EQ(*places, chairs);
    // The number and the waiting flag are centred on the picture, so their expected x is half its
    // width; a width of zero would make those checks meaningless.
    const float w = table->getContentSize().width;
    EXPECT_GT(w, 0);
    auto number = table->getChildByTag<engine::Label>(game201::GameRoomLayer::kNumberTag);
    ASSERT_TRUE(number);
    // The label is made empty here; the table's number is not part of these parameters.
    EXPECT_EQ(number->getString(), "");
    EXPECT_EQ(number->getPosition(), (engine::Vec2{w / 2, 12}));
    EXPECT_EQ(number->getTextColor(), (engine::Color4B{255, 193, 200, 255}));
    auto flag = table->getChildByTag<engine::Sprite>(game201::GameRoomLayer::kWaitFlagTag);
    ASSERT_TRUE(flag);
    EXPECT_EQ(flag->getPosition(), (engine::Vec2{w / 2, 98}));

    // Without the path the picture cannot be found, yet the same layer still gives the five
    // places, so a table list keeps its seats. The fixture's constructor adds the path again for
    // the next test.
    engine::FileUtils::getInstance().removeSearchPath("download/201/res/");
    auto [missing, stillPlaces] = layer.getTableParam();
    EXPECT_FALSE(missing);
    ASSERT_TRUE(stillPlaces);
    EXPECT_EQ(*stillPlaces, chairs);
}

} // namespace
