// The hall with its real game-list and room pages against localplatform: a guest taps a game tile of
// the hall, the game is downloaded and unpacked, the next tap opens the room page, and a room chosen
// there leads through the room logon to the game page; a room the guest cannot afford ends in the
// hall's not-enough-gold dialog.

#include "base/app/views/layer/other/QueryDialog.h"
#include "client/plaza/views/layer/plaza/GameListModules.h"
#include "client/plaza/views/layer/plaza/RoomListLayerEx.h"
#include "client/plaza/views/layer/room/RoomLayerEx.h"
#include "tests/client/HallSupport.h"

#include <filesystem>

namespace {

using namespace halltest;
using client::RoomListLayer;

class HallGameListTest : public HallTest {
public:
    void SetUp() override {
        HallTest::SetUp();
        // The real pages instead of the stand-ins.
        client::registerGameListModules();
    }

    std::shared_ptr<engine::Node> tile(int n) const {
        return hall->roomPanel->getChildByName("btn_" + std::to_string(n));
    }
    std::shared_ptr<client::roomex::RoomLayer> roomPage() const {
        return std::dynamic_pointer_cast<client::roomex::RoomLayer>(hall->getPage(YL::SCENE_ROOM));
    }
    // Downloads and installs kind 201 from its tile.
    void install() {
        tap(tile(1));
        ASSERT_TRUE(RoomListLayer::isMarked(201));
        ASSERT_TRUE(env.pumpUntil([] { return !RoomListLayer::isMarked(201); }));
        ASSERT_EQ(app->getVersionMgr()->getGameVersion(201), platform.publisher().version("201"));
    }
    // The room page of kind 201, open on the cash tab.
    void openRooms() {
        tap(tile(1));
        director.advance(0.3);
        ASSERT_EQ(hall->topPage(), YL::SCENE_ROOM);
        ASSERT_TRUE(roomPage());
        ASSERT_EQ(roomPage()->mRoomViewIndex, 2);
    }
    void tapRoom(long row) {
        auto cell = roomPage()->tableView()->cellAtIndex(row);
        ASSERT_TRUE(cell);
        tap(cell->getChildByName("btn_enter"));
    }
};

TEST_F(HallGameListTest, ATileDownloadsTheGameAndItsRoomPageLeadsToTheGame) {
    enterHall();
    ASSERT_TRUE(std::dynamic_pointer_cast<RoomListLayer>(hall->getPage(YL::SCENE_ROOMLIST)));
    install();
    EXPECT_TRUE(std::filesystem::exists(env.writable() + "download/201/res/filemd5List.json"));
    EXPECT_EQ(hall->_sceneRecord, std::vector<int>{YL::SCENE_ROOMLIST});

    openRooms();
    EXPECT_EQ(hall->gameInfo->KindID, "201");
    ASSERT_TRUE(GlobalUserItem().m_tabEnterGame);
    EXPECT_EQ(GlobalUserItem().m_tabEnterGame->entry->KindID, "201");

    // The bronze room (entry 50): a guest carries more.
    tapRoom(0);
    EXPECT_EQ(GlobalUserItem().nCurRoomIndex, 2);
    EXPECT_EQ(GlobalUserItem().nCurRoomID, 102);
    ASSERT_TRUE(env.pumpUntil([&] { return hall->topPage() == YL::SCENE_GAME; }));
    EXPECT_EQ(hall->_sceneRecord, (std::vector<int>{YL::SCENE_ROOMLIST, YL::SCENE_ROOM, YL::SCENE_GAME}));
    EXPECT_TRUE(journal().has("create game 201"));
}

TEST_F(HallGameListTest, ARoomAboveTheGuestsScoreShowsTheHallsGoldDialog) {
    enterHall();
    install();
    openRooms();
    GlobalUserItem().lUserScore = 100; // below the silver room's 500
    tapRoom(1);
    std::shared_ptr<base::QueryDialog> dialog;
    for (const auto& child : hall->getChildren()) {
        if (auto d = std::dynamic_pointer_cast<base::QueryDialog>(child)) {
            dialog = d;
        }
    }
    ASSERT_TRUE(dialog);
    EXPECT_EQ(hall->topPage(), YL::SCENE_ROOM);
    EXPECT_FALSE(hall->_popWait);
    EXPECT_EQ(GlobalUserItem().nCurRoomIndex, -1);
}

} // namespace
