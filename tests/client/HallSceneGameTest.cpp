// The hall's road into a game and back against localplatform's logon and game servers: the room logon
// of kind 201, the seat, the game page made from the game's module (a stand-in here), the enter
// callback, the logon connection closed during the game and reopened after it, leaving the table; the
// refusals, the lock room, the reconnection run and the game's resource folder in the search paths.

#include "base/app/views/layer/other/QueryDialog.h"
#include "engine/FileUtils.h"
#include "engine/UserDefault.h"
#include "native/Callbacks.h"
#include "tests/client/HallSupport.h"

#include <any>

namespace {

using namespace halltest;

class HallGameTest : public HallTest {
public:
    // The room logon of the bronze room of kind 201 (entry score 50; a guest carries 1000).
    void startBronze() {
        auto& user = GlobalUserItem();
        hall->updateEnterGameInfo(hall->getGameInfo(201));
        user.nCurGameKind = 201;
        user.nCurRoomIndex = 2;
        user.nCurRoomID = 102;
        hall->onStartGame();
    }

    // Seated and on the game page, with the game scene received.
    void enterGame() {
        startBronze();
        ASSERT_TRUE(env.pumpUntil([&] { return hall->topPage() == YL::SCENE_GAME; }));
        director.advance(0.2); // the stand-in's table view has loaded
        ASSERT_TRUE(env.pumpUntil([&] {
            return journal().has("game scene 1") || journal().has("game scene 0") ||
                   journal().has("game scene 2");
        })) << "no game scene after the game option";
    }

    std::shared_ptr<StandInGame> game() const {
        return std::dynamic_pointer_cast<StandInGame>(hall->getPage(YL::SCENE_GAME));
    }

    bool logonSessions() { return !platform.logon().sessionsOf(userId()).empty(); }

    // The hall's last question dialog (a child of the hall), or none.
    std::shared_ptr<base::QueryDialog> dialog() const {
        std::shared_ptr<base::QueryDialog> found;
        for (const auto& child : hall->getChildren()) {
            if (auto d = std::dynamic_pointer_cast<base::QueryDialog>(child)) {
                found = d;
            }
        }
        return found;
    }
};

TEST_F(HallGameTest, AKind201RoomIsEnteredUpToTheGamePageAndTheTableIsLeftBackToTheGameList) {
    enterHall();
    ASSERT_TRUE(logon().isConnected());
    startBronze();
    // The room logon runs behind the waiting popup, with the hall as the connection's view frame.
    EXPECT_TRUE(hall->_popWait);
    EXPECT_EQ(hall->_gameFrame->getViewFrame().get(), static_cast<client::ViewFrame*>(hall.get()));
    EXPECT_EQ(GlobalUserItem().m_tabEnterGame->nEnterRoomIndex, 2);

    // The server seats the player: onEnterTable makes the game page from the game's module.
    ASSERT_TRUE(env.pumpUntil([&] { return hall->topPage() == YL::SCENE_GAME; }));
    EXPECT_EQ(hall->_sceneRecord, (std::vector<int>{YL::SCENE_ROOMLIST, YL::SCENE_GAME}));
    EXPECT_TRUE(journal().has("create game 201"));
    auto page = game();
    ASSERT_TRUE(page);
    EXPECT_EQ(page->getParent(), hall->panel.get());
    EXPECT_EQ(hall->_gameFrame->getViewFrame().get(), static_cast<client::ViewFrame*>(page.get()));
    EXPECT_TRUE(GlobalUserItem().bEnterGame);
    EXPECT_TRUE(engine::UserDefault::getInstance().getBool(HallScene::kHadEnterGame));
    // The game's folder stands first in the search paths; the room's entry is counted.
    EXPECT_EQ(engine::FileUtils::getInstance().getSearchPaths().front(),
              engine::FileUtils::getInstance().normalizeSearchPath(HallScene::gameFolder(201)));
    EXPECT_EQ(HallScene::readJsonObjectFile(HallScene::kEnterRoomFile), (json{{"102", 1}}));
    // The logon connection is closed while the game shows.
    EXPECT_FALSE(logon().isConnected());
    EXPECT_TRUE(env.pumpUntil([&] { return !logonSessions(); }));

    // The table view loads and calls the enter callback with 1 (the wait goes) and 0 (game option).
    director.advance(0.2);
    EXPECT_FALSE(hall->_popWait);
    EXPECT_EQ(HallScene::GlobalPopWaitCount(), 0);
    EXPECT_TRUE(env.pumpUntil([&] {
        return std::any_of(journal().lines.begin(), journal().lines.end(),
                           [](const std::string& l) { return l.rfind("game scene", 0) == 0; });
    }));

    // Leaving: a forced stand-up, 1 s later the room closes and the hall shows the game list again.
    page->onQueryExitGame(true);
    director.advance(1.05);
    EXPECT_EQ(hall->_sceneRecord, std::vector<int>{YL::SCENE_ROOMLIST});
    EXPECT_FALSE(hall->getPage(YL::SCENE_GAME));
    EXPECT_FALSE(GlobalUserItem().bEnterGame);
    EXPECT_TRUE(hall->getPage(YL::SCENE_ROOMLIST)->isVisible());
    const auto paths = engine::FileUtils::getInstance().getSearchPaths();
    EXPECT_EQ(std::count(paths.begin(), paths.end(),
                         engine::FileUtils::getInstance().normalizeSearchPath(HallScene::gameFolder(201))),
              0);
    // The logon connection opens again and logs on silently in the mode of the first logon.
    EXPECT_TRUE(logon().isConnected());
    EXPECT_TRUE(env.pumpUntil([&] { return logonSessions(); }));
    EXPECT_EQ(logon().logonMode(), 2);
}

TEST_F(HallGameTest, ThroughTheRoomPageTheGameReplacesItAndLeavingShowsTheSameGameList) {
    enterHall();
    const auto gameList = hall->getPage(YL::SCENE_ROOMLIST);
    hall->onChangeShowMode(YL::SCENE_ROOM, {}, hall->getGameInfo(201));
    director.advance(0.3);
    enterGame();
    EXPECT_EQ(hall->_sceneRecord, (std::vector<int>{YL::SCENE_ROOMLIST, YL::SCENE_ROOM, YL::SCENE_GAME}));
    EXPECT_FALSE(hall->getPage(YL::SCENE_ROOM));

    game()->onQueryExitGame(true);
    director.advance(1.05);
    EXPECT_EQ(hall->_sceneRecord, std::vector<int>{YL::SCENE_ROOMLIST});
    EXPECT_EQ(hall->getPage(YL::SCENE_ROOMLIST), gameList);
    EXPECT_TRUE(gameList->isVisible());
    EXPECT_EQ(journal().count("create client.plaza.views.layer.plaza.RoomListLayerEx"), 1u);
    EXPECT_TRUE(env.pumpUntil([&] { return logonSessions(); }));
}

TEST_F(HallGameTest, APopFromAGameWithoutARoomPageBelowShowsTheRoomPage) {
    enterHall();
    enterGame();
    hall->gameInfo = hall->getGameInfo(201);
    hall->onChangeShowMode(std::nullopt);
    director.advance(0.3);
    EXPECT_EQ(hall->_sceneRecord, (std::vector<int>{YL::SCENE_ROOMLIST, YL::SCENE_ROOM}));
    EXPECT_FALSE(hall->getPage(YL::SCENE_GAME));
    ASSERT_TRUE(hall->getPage(YL::SCENE_ROOM));
    EXPECT_TRUE(logon().isConnected());
}

TEST_F(HallGameTest, TheBackKeyOnTheGamePageGoesToTheGameControllerFirst) {
    enterHall();
    enterGame();
    director.pressBack();
    director.step(0);
    // The controller asks whether to leave a running hand; the page stays.
    EXPECT_TRUE(game()->exitQuery());
    EXPECT_EQ(hall->topPage(), YL::SCENE_GAME);
}

TEST_F(HallGameTest, BackgroundAndForegroundReachTheGameControllerOnlyOnTheGamePage) {
    enterHall();
    // On the game list going to the background only counts the waiting popup down.
    hall->showPopWait();
    native::raiseBackgroundNotice(false);
    director.step(0);
    EXPECT_FALSE(hall->_popWait);
    native::raiseBackgroundNotice(true);
    director.step(0);
    EXPECT_FALSE(journal().has("game background"));
    EXPECT_FALSE(journal().has("game foreground"));

    enterGame();
    native::raiseBackgroundNotice(false);
    director.step(0);
    EXPECT_TRUE(journal().has("game background"));
    native::raiseBackgroundNotice(true);
    director.step(0);
    EXPECT_TRUE(journal().has("game foreground"));
    EXPECT_TRUE(hall->_gameFrame->isSocketServer());
}

TEST_F(HallGameTest, ASeatWhileTheGamePageShowsHandsTheViewFrameToThatPage) {
    enterHall();
    enterGame();
    hall->_gameFrame->setViewFrame(std::weak_ptr<client::ViewFrame>(hall));
    const size_t games = journal().count("create game 201");
    hall->onEnterTable();
    EXPECT_EQ(journal().count("create game 201"), games);
    EXPECT_EQ(hall->_gameFrame->getViewFrame().get(), static_cast<client::ViewFrame*>(game().get()));
}

TEST_F(HallGameTest, ARoomLogonWithoutEnterInfoOrWhileTheGameUpdatesSendsNothing) {
    enterHall();
    auto& user = GlobalUserItem();
    user.nCurGameKind = 201;
    user.nCurRoomIndex = 2;
    hall->onStartGame(); // no enter info
    EXPECT_FALSE(hall->_gameFrame->isSocketServer());
    EXPECT_FALSE(hall->_popWait);

    hall->onChangeShowMode(YL::SCENE_ROOM, {}, hall->getGameInfo(201));
    director.advance(0.3);
    hall->updateEnterGameInfo(hall->getGameInfo(201));
    client::yl().updateList[201] = std::any(std::string("updater"));
    hall->onStartGame();
    EXPECT_FALSE(hall->_gameFrame->isSocketServer());
    EXPECT_EQ(hall->topPage(), YL::SCENE_ROOMLIST); // one page back
    // A finished update (0) no longer holds the room logon.
    client::yl().updateList[201] = std::any(0);
    hall->onStartGame();
    EXPECT_TRUE(hall->_gameFrame->isSocketServer());
}

TEST_F(HallGameTest, ARefusalForLackOfGoldShowsTheGameListAndThePayDialogWhoseConfirmOpensTheShop) {
    enterHall();
    hall->onChangeShowMode(YL::SCENE_ROOM, {}, hall->getGameInfo(201));
    director.advance(0.3);
    hall->showPopWait();
    hall->onGameCallBack(101, json("Your gold is not enough to enter the room"));
    director.advance(0.3);
    EXPECT_EQ(hall->topPage(), YL::SCENE_ROOMLIST);
    EXPECT_FALSE(hall->_popWait);
    auto pay = dialog();
    ASSERT_TRUE(pay);
    EXPECT_FALSE(pay->_canTouchOutside);
    pay->onButtonClickedEvent(base::QueryDialog::BT_CONFIRM, nullptr);
    director.advance(0.3);
    EXPECT_EQ(hall->topPage(), YL::SCENE_SHOP);

    // Ignored while a reconnection runs.
    hall->onKeyBack();
    director.advance(0.3);
    GlobalUserItem().isGameOffLine = true;
    const size_t dialogs = hall->getChildrenCount();
    hall->onGameCallBack(101, json("again"));
    EXPECT_EQ(hall->getChildrenCount(), dialogs);
}

TEST_F(HallGameTest, TheLockRoomDialogNamesTheGameAndItsConfirmLogsOnToThatRoom) {
    enterHall();
    auto& user = GlobalUserItem();
    user.dwLockKindID = 201;
    user.dwLockServerID = 102;
    // A lock room missing from the room list: the game list, and no question.
    user.dwLockServerID = 999;
    hall->onGameCallBack(100, json("seated elsewhere"));
    EXPECT_FALSE(dialog());
    EXPECT_EQ(hall->topPage(), YL::SCENE_ROOMLIST);

    user.dwLockServerID = 102;
    hall->onGameCallBack(100, json("seated elsewhere"));
    auto question = dialog();
    ASSERT_TRUE(question);
    EXPECT_EQ(user.nCurGameKind, 201);
    EXPECT_EQ(user.nCurRoomIndex, 2);
    question->onButtonClickedEvent(base::QueryDialog::BT_CONFIRM, nullptr);
    EXPECT_TRUE(hall->gameInfo);
    EXPECT_EQ(hall->gameInfo->gameid, 201);
    ASSERT_TRUE(user.m_tabEnterGame);
    EXPECT_EQ(user.m_tabEnterGame->entry->gameid, 201);
    EXPECT_EQ(hall->curgameid, 201);
    EXPECT_TRUE(hall->_popWait);
    // The room logon goes out and the server seats the player.
    ASSERT_TRUE(env.pumpUntil([&] { return hall->topPage() == YL::SCENE_GAME; }));
}

TEST_F(HallGameTest, EnteringTheHallWithALockRoomInTheRoomListAsksAtOnce) {
    for (const uint32_t server : {102u, 999u}) {
        SCOPED_TRACE(server);
        logonAsGuest();
        auto& user = GlobalUserItem();
        client::GameServerItem room;
        room.wKindID = 201;
        room.wServerID = 102;
        room._nRoomIndex = 2;
        user.roomlist = {{201, {room}}};
        user.dwLockKindID = 201;
        user.dwLockServerID = server;
        hall = std::dynamic_pointer_cast<HallScene>(
            app->enterSceneEx(base::appdf().CLIENT_SRC + "plaza.views.HallScene", "FADE", 1));
        ASSERT_TRUE(hall);
        director.advance(0.9);
        EXPECT_FALSE(dialog()); // the question comes once the fade has ended
        director.advance(0.2);
        EXPECT_EQ(dialog() != nullptr, server == 102);
        if (server == 102) {
            EXPECT_EQ(user.nCurGameKind, 201);
            EXPECT_EQ(user.nCurRoomIndex, 2);
        }
        hall.reset();
        client::ClientFrame::reset();
        logonCodes.clear();
    }
}

TEST_F(HallGameTest, TheLockRoomConfirmedWhileTheGameUpdatesGoesBackOnePage) {
    enterHall();
    auto& user = GlobalUserItem();
    user.dwLockKindID = 201;
    hall->onChangeShowMode(YL::SCENE_ROOM, {}, hall->getGameInfo(201));
    director.advance(0.3);
    hall->onLockReGameScoket();
    client::yl().updateList[201] = std::any(std::string("updater"));
    auto question = dialog();
    ASSERT_TRUE(question);
    question->onButtonClickedEvent(base::QueryDialog::BT_CONFIRM, nullptr);
    director.advance(0.3);
    EXPECT_EQ(hall->topPage(), YL::SCENE_ROOMLIST);
    EXPECT_FALSE(hall->_gameFrame->isSocketServer());
}

TEST_F(HallGameTest, AReconnectionRunTriesNineTimesThenGivesUpAndASuccessStopsIt) {
    enterHall();
    auto& user = GlobalUserItem();
    auto giveUps = [&] {
        size_t n = 0;
        for (const auto& child : hall->getChildren()) {
            n += std::dynamic_pointer_cast<base::QueryDialog>(child) && child->getLocalZOrder() == 1000;
        }
        return n;
    };

    // Code 6 (connected again) stops a run and resets the count.
    hall->onGameCallBack(404, json(0));
    director.advance(4.1);
    EXPECT_EQ(user.reconnectCount, 2);
    hall->onGameCallBack(client::GameFrameEngine::kCodeReconnected, json());
    EXPECT_EQ(user.reconnectCount, 0);
    director.advance(30);
    EXPECT_EQ(user.reconnectCount, 0);
    EXPECT_EQ(giveUps(), 0u);

    // Ten ticks 2 s apart: the tenth gives up with its dialog, whose confirm leaves the hall.
    user.isGameOffLine = true;
    hall->reconnectToGameScoket(0);
    EXPECT_TRUE(hall->_popWait);
    director.advance(19.9);
    EXPECT_EQ(user.reconnectCount, 9);
    EXPECT_EQ(giveUps(), 0u);
    director.advance(0.2);
    EXPECT_EQ(user.reconnectCount, 10);
    EXPECT_EQ(giveUps(), 1u);
    EXPECT_FALSE(user.isGameOffLine);
    EXPECT_FALSE(hall->_popWait);

    // The count stays at 10: the next run gives up at its first tick, without a second dialog.
    hall->reconnectToGameScoket(0);
    director.advance(2.05);
    EXPECT_EQ(user.reconnectCount, 11);
    EXPECT_EQ(giveUps(), 1u);
    EXPECT_FALSE(hall->_popWait);
}

TEST_F(HallGameTest, ALongLossEndsTheGameWithADialogBackToTheGameList) {
    enterHall();
    hall->onChangeShowMode(YL::SCENE_SHOP);
    director.advance(0.3);
    hall->reconnectToGameScoket(31);
    auto ended = dialog();
    ASSERT_TRUE(ended);
    EXPECT_EQ(ended->getLocalZOrder(), 1000);
    ended->onButtonClickedEvent(base::QueryDialog::BT_CONFIRM, nullptr);
    director.advance(0.3);
    EXPECT_EQ(hall->topPage(), YL::SCENE_ROOMLIST);
}

TEST_F(HallGameTest, AnotherGamesPageTakesTheFirstGamesFolderOutAndUnloadsItsModules) {
    enterHall();
    auto& registry = base::ModuleRegistry::instance();
    base::ModuleInfo extra;
    extra.name = "download.211.views.GameViewLayer";
    registry.add(extra);
    registry.require("download.211.src64.views.GameViewLayer");
    hall->addGameSearchpath(211);
    EXPECT_EQ(hall->curgameid, 211);
    auto& files = engine::FileUtils::getInstance();
    EXPECT_EQ(files.getSearchPaths().front(), files.normalizeSearchPath(HallScene::gameFolder(211)));

    // The game page of 201 (through the enter info) takes 211 out and puts 201 first.
    hall->updateEnterGameInfo(hall->getGameInfo(201));
    GlobalUserItem().nCurRoomID = 102;
    auto layer = hall->getTagLayer(YL::SCENE_GAME);
    ASSERT_TRUE(layer);
    EXPECT_EQ(files.getSearchPaths().front(), files.normalizeSearchPath(HallScene::gameFolder(201)));
    const auto paths = files.getSearchPaths();
    EXPECT_EQ(std::count(paths.begin(), paths.end(), files.normalizeSearchPath(HallScene::gameFolder(211))),
              0);
    EXPECT_FALSE(registry.isLoaded("download.211.views.GameViewLayer"));
    EXPECT_EQ(hall->_gameSearPathList.count(211), 0u);
    EXPECT_EQ(hall->_gameSearPathList.count(201), 1u);

    // Each game page made counts the room's entry once more.
    hall->getTagLayer(YL::SCENE_GAME);
    EXPECT_EQ(HallScene::readJsonObjectFile(HallScene::kEnterRoomFile), (json{{"102", 2}}));
}

TEST_F(HallGameTest, AGameWhosePackageIsMissingGivesNoGamePageAndLeavesTheHall) {
    enterHall();
    base::ModuleInfo missing;
    missing.name = "download.201.views.GameLayer";
    missing.present = [] {
        return false;
    };
    base::ModuleRegistry::instance().add(missing);
    hall->updateEnterGameInfo(hall->getGameInfo(201));
    hall->onEnterTable();
    director.step(0);
    EXPECT_TRUE(logged("not found"));
    EXPECT_TRUE(logged("dst_layer is nil"));
    EXPECT_TRUE(journal().has("create logon scene"));
}

TEST_F(HallGameTest, TheHallScoreOfTheGameServerUpdatesTheTopBarForTheOwnUserOnly) {
    enterHall();
    hall->onGameCallBack(client::SUB_GR_USER_HALL_SCORE,
                         json{{"dwUserID", userId() + 1}, {"lUserScore", 5.0}});
    EXPECT_NE(GlobalUserItem().lUserScore, 5.0);
    hall->onGameCallBack(client::SUB_GR_USER_HALL_SCORE, json{{"dwUserID", userId()}, {"lUserScore", 321.5}});
    EXPECT_EQ(GlobalUserItem().lUserScore, 321.5);
    EXPECT_EQ(textOf(hall->_gold), "321.50");
}

} // namespace
