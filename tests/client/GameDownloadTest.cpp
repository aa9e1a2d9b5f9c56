// The game list against localplatform's package mirror: a game never installed is fetched as one
// archive and unpacked, a game whose stored version is behind is brought up to date file by file, and
// refused downloads, broken archives and unsafe module folders install nothing.

#include "client/plaza/views/layer/plaza/RoomListLayerEx.h"
#include "localplatform/Platform.h"
#include "tests/client/GameListSupport.h"
#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <any>
#include <chrono>
#include <filesystem>
#include <ostream>
#include <string>

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using client::RoomListLayer;
using client::YL;
using gamelisttest::maskLook;
using gamelisttest::toasted;
using testsupport::readFile;

constexpr const char* kDownloadedText = "Teen Patti  is ready to play!";
constexpr const char* kUpdatedText = "TeenPatti is ready to play!";
constexpr const char* kDownloadFailedText = " “Teen Patti” could not be downloaded. Please try again.";
constexpr const char* kBusyText = "Teen Patti is being downloaded, please wait.";

class GameDownloadTest : public gamelisttest::PagesTest {
protected:
    // One platform for the suite: stopping one waits for the mirror's idle connections to time out.
    static void SetUpTestSuite() {
        data_ = new testsupport::TempFolder();
        shared_ = new localplatform::Platform();
        localplatform::Config config;
        config.dataDir = data_->path();
        config.writeLaunchFile = false;
        shared_->start(config);
    }
    static void TearDownTestSuite() {
        shared_->stop();
        delete shared_;
        delete data_;
        shared_ = nullptr;
        data_ = nullptr;
    }

    GameDownloadTest()
        : platform(*shared_) {
        platform.httpFaults().clear();
        // A package with some content besides its manifest.
        platform.publisher().publish("201", {{"plaza/table.txt", "felt"}, {"plaza/old.txt", "going"}});
        loadGameList();
        layer = RoomListLayer::create(hall);
        scene->addChild(layer);
        director.step(0);
    }
    ~GameDownloadTest() override {
        layer.reset();
        platform.httpFaults().clear();
    }

    // The game list and server configuration as the launcher keeps them from the start-up reply.
    void loadGameList() {
        const auto config = platform.serverConfig();
        hall->app->serverConfig() = config;
        auto& games = hall->app->_gameList;
        const auto old = games;
        games.clear();
        for (const auto& g : config["gamelist"]) {
            base::GameListItem item;
            item.KindID = g["KindID"].get<std::string>();
            item.gameid = std::stoi(item.KindID);
            item.status = g["Nullity"].get<int>();
            item.GameName = g["KindName"].get<std::string>();
            item.KindName = g["ModuleName"].get<std::string>() + ".";
            item.Module = "download/" + item.KindID + "/";
            item.KindVersion = std::to_string(g["ClientVersion"].get<long long>());
            item.ServerResVersion = g["ResVersion"].get<double>();
            games.push_back(item);
        }
        gamelisttest::giveRooms(games[0], gamelisttest::teenPattiRooms());
    }

    std::shared_ptr<engine::Node> tile(int n) const {
        return hall->panel->getChildByName("btn_" + std::to_string(n));
    }

    void tap(int n) {
        const auto at = tile(n)->getPosition();
        director.tap(at.x, at.y);
        director.step(0);
    }

    // Waits for the kind's download or update to end.
    bool settle(int kind = 201) {
        return env.pumpUntil([&] { return !RoomListLayer::isMarked(kind); });
    }

    double storedVersion(int kind = 201) const { return hall->app->getVersionMgr()->getGameVersion(kind); }
    std::string gameFile(const std::string& path) const {
        return env.writable() + "download/201/res/" + path;
    }

    // A first download of kind 201, ended.
    void install() {
        tap(1);
        ASSERT_TRUE(settle());
        ASSERT_EQ(storedVersion(), platform.publisher().version("201"));
        hall->calls.clear();
    }

    static inline testsupport::TempFolder* data_ = nullptr;
    static inline localplatform::Platform* shared_ = nullptr;
    localplatform::Platform& platform;
    engine::Director& director = engine::Director::getInstance();
    RoomListLayer::Ptr layer;
};

TEST_F(GameDownloadTest, AGameNeverInstalledIsFetchedUnpackedAndEnteredOnTheNextTap) {
    // The archive is held back a little so that the second tap finds the download running.
    platform.httpFaults().setFileDelay("download/201.zip", 300ms, 1);
    tap(1);
    ASSERT_TRUE(hall->game);
    EXPECT_EQ(hall->game->KindID, "201");
    auto look = maskLook(tile(1));
    ASSERT_TRUE(look);
    EXPECT_TRUE(look->shown);
    EXPECT_EQ(look->label, "0%");
    EXPECT_TRUE(look->labelShown);
    EXPECT_FALSE(look->arrowShown);
    EXPECT_TRUE(RoomListLayer::isMarked(201));
    EXPECT_TRUE(client::GlobalUserItem().bIsGameListDownload);
    // The configuration's picture variants, for the loading overlays of the feature screens.
    ASSERT_TRUE(client::GlobalUserItem().tb_gameType);
    EXPECT_EQ((*client::GlobalUserItem().tb_gameType)["211"], 2);

    tap(1);
    EXPECT_TRUE(toasted(kBusyText));
    // A progress report: the whole percent on the label, the timer at the percent.
    layer->showGameProgress(201, 42.6);
    look = maskLook(tile(1));
    EXPECT_EQ(look->label, "43%");
    EXPECT_TRUE(look->labelShown);
    EXPECT_FALSE(look->arrowShown);
    EXPECT_FLOAT_EQ(look->percent, 42.6f);

    ASSERT_TRUE(settle());
    EXPECT_EQ(readFile(gameFile("plaza/table.txt")), "felt");
    EXPECT_TRUE(fs::exists(gameFile("filemd5List.json")));
    EXPECT_FALSE(fs::exists(env.writable() + "download/201.zip"));
    EXPECT_EQ(storedVersion(), platform.publisher().version("201"));
    EXPECT_TRUE(toasted(kDownloadedText));
    look = maskLook(tile(1));
    EXPECT_FALSE(look->shown);
    EXPECT_FALSE(look->labelShown);
    EXPECT_TRUE(look->arrowShown);
    EXPECT_FALSE(client::GlobalUserItem().bIsGameListDownload);
    EXPECT_EQ(client::GlobalUserItem().nDownloadListCount, 0);
    // A finished download does not go on into the game.
    EXPECT_TRUE(hall->calls.empty());

    tap(1);
    EXPECT_EQ(hall->ops(),
              (std::vector<std::string>{"updateEnterGameInfo", "addGameSearchpath", "onChangeShowMode"}));
    EXPECT_EQ(hall->last("addGameSearchpath")->number, 201);
    EXPECT_EQ(hall->last("onChangeShowMode")->number, YL::SCENE_ROOM);
    EXPECT_EQ(hall->last("onChangeShowMode")->entry->KindID, "201");
    EXPECT_FALSE(client::GlobalUserItem().bNoroomList);
}

// The installation records a version for the games it names; a game so recorded whose package is not in
// the writable folder is fetched like one never installed.
TEST_F(GameDownloadTest, AGameOnRecordButNotUnpackedIsFetched) {
    hall->app->getVersionMgr()->setGameVersion(engine::PlistValue("1"), 201);
    tap(1);
    EXPECT_TRUE(RoomListLayer::isMarked(201)) << "the download runs";
    ASSERT_TRUE(settle());
    EXPECT_EQ(readFile(gameFile("plaza/table.txt")), "felt");
    EXPECT_TRUE(hall->calls.empty()) << "not yet into the game";
    tap(1);
    EXPECT_EQ(hall->last("onChangeShowMode")->number, YL::SCENE_ROOM);
}

TEST_F(GameDownloadTest, APublishedChangeIsFetchedFileByFile) {
    install();
    platform.publisher().publish(
        "201", {{"plaza/table.txt", "baize"}, {"sound/deal.txt", "swish"}, {"plaza/old.txt", std::nullopt}});
    loadGameList();
    const double newest = static_cast<double>(platform.publisher().version("201"));
    ASSERT_GT(newest, storedVersion());

    tap(1);
    EXPECT_TRUE(RoomListLayer::isUpdating(201));
    EXPECT_EQ(maskLook(tile(1))->label, "0%");
    // A second tap while the update runs only says so.
    tap(1);
    EXPECT_TRUE(toasted(kBusyText));

    ASSERT_TRUE(settle());
    EXPECT_EQ(readFile(gameFile("plaza/table.txt")), "baize");
    EXPECT_EQ(readFile(gameFile("sound/deal.txt")), "swish");
    EXPECT_FALSE(fs::exists(gameFile("plaza/old.txt")));
    EXPECT_EQ(storedVersion(), newest);
    EXPECT_FALSE(RoomListLayer::isUpdating(201));
    ASSERT_TRUE(client::yl().updateList.count(201));
    EXPECT_EQ(std::any_cast<int>(client::yl().updateList[201]), 0);
    EXPECT_TRUE(toasted(kUpdatedText));
    EXPECT_FALSE(maskLook(tile(1))->shown);
    EXPECT_TRUE(hall->calls.empty());

    tap(1);
    EXPECT_EQ(hall->last("onChangeShowMode")->number, YL::SCENE_ROOM);
}

TEST_F(GameDownloadTest, AFailedUpdateLeavesTheKindFreeAndTheNextTapTriesAgain) {
    install();
    const double installed = storedVersion();
    // The suite's platform keeps what earlier tests published: this content is new to it.
    const std::string sound = "swish of a failed update";
    platform.publisher().publish("201", {{"sound/deal.txt", sound}});
    loadGameList();
    platform.httpFaults().setFile("download/201/res/sound/deal.txt", localplatform::FileFault::Missing, 1);

    tap(1);
    ASSERT_TRUE(settle());
    EXPECT_TRUE(toasted("Download failed, please try again later"));
    EXPECT_FALSE(client::yl().updateList.count(201));
    EXPECT_EQ(storedVersion(), installed);
    const auto look = maskLook(tile(1));
    EXPECT_TRUE(look->shown);
    EXPECT_EQ(look->label, "");
    EXPECT_TRUE(look->arrowShown);
    EXPECT_EQ(look->percent, 0);

    tap(1);
    ASSERT_TRUE(settle());
    EXPECT_EQ(readFile(gameFile("sound/deal.txt")), sound);
    EXPECT_GT(storedVersion(), installed);
}

struct ArchiveFault {
    const char* name;
    localplatform::FileFault fault;
};

// Named by its case in test listings.
void PrintTo(const ArchiveFault& c, std::ostream* os) {
    *os << c.name;
}

class ArchiveFaultTest : public GameDownloadTest, public ::testing::WithParamInterface<ArchiveFault> {};

// A refused download, a cut-off transfer, a damaged archive and an archive with an entry that climbs
// out of its folder: nothing is installed, no version is stored, the archive is gone, the tile shows
// the failure and the next tap downloads again.
TEST_P(ArchiveFaultTest, InstallsNothingAndTheNextTapDownloadsAgain) {
    // Enough content that the damage lands inside a file's data.
    std::string big;
    for (int i = 0; i < 20000; ++i) {
        big += std::to_string(i * 7919 % 10007) + (i % 13 == 0 ? "\n" : " ");
    }
    platform.publisher().publish("201", {{"plaza/big.txt", big}});
    loadGameList();
    platform.httpFaults().setFile("download/201.zip", GetParam().fault, 1);

    tap(1);
    ASSERT_TRUE(settle());
    EXPECT_EQ(storedVersion(), 0);
    EXPECT_FALSE(fs::exists(env.writable() + "download/201"));
    EXPECT_FALSE(fs::exists(env.writable() + "download/201.zip"));
    EXPECT_FALSE(fs::exists(env.writable() + "escaped-from-archive.txt"));
    EXPECT_TRUE(toasted(kDownloadFailedText));
    const auto look = maskLook(tile(1));
    EXPECT_TRUE(look->shown);
    EXPECT_FALSE(look->labelShown);
    EXPECT_TRUE(look->arrowShown);
    EXPECT_EQ(look->percent, 0);
    EXPECT_FALSE(client::GlobalUserItem().bIsGameListDownload);
    EXPECT_TRUE(hall->calls.empty());

    tap(1);
    ASSERT_TRUE(settle());
    EXPECT_EQ(readFile(gameFile("plaza/big.txt")), big);
    EXPECT_EQ(storedVersion(), platform.publisher().version("201"));
}

INSTANTIATE_TEST_SUITE_P(Faults, ArchiveFaultTest,
                         ::testing::Values(ArchiveFault{"Missing", localplatform::FileFault::Missing},
                                           ArchiveFault{"Truncate", localplatform::FileFault::Truncate},
                                           ArchiveFault{"Corrupt", localplatform::FileFault::Corrupt},
                                           ArchiveFault{"Hostile", localplatform::FileFault::Hostile}),
                         [](const auto& p) { return std::string(p.param.name); });

TEST_F(GameDownloadTest, AnUnsafeModuleFolderFromTheServerIsRefusedBeforeAnyTransfer) {
    const std::vector<std::string> unsafe = {"download/../../outside/",
                                             "download/201/../../x/",
                                             "/tmp/201/",
                                             "client/",
                                             "download/",
                                             "download\\201/",
                                             "download//"};
    for (const bool installed : {false, true}) {
        for (const auto& module : unsafe) {
            SCOPED_TRACE(module + (installed ? " (update)" : " (download)"));
            hall->app->_gameList[0].Module = module;
            if (installed) {
                // Behind the server: the tap asks for a file-by-file update.
                hall->app->_gameList[0].ServerResVersion = 2;
                hall->app->getVersionMgr()->setGameVersion(engine::PlistValue(1), 201);
            }
            tap(1);
            director.step(0);
            EXPECT_FALSE(RoomListLayer::isMarked(201));
            EXPECT_FALSE(RoomListLayer::isUpdating(201));
            EXPECT_FALSE(client::yl().updateList.count(201));
            EXPECT_TRUE(
                toasted(installed ? "could not be downloaded. Please try again." : kDownloadFailedText));
            EXPECT_FALSE(fs::exists(env.writable() + "download"));
            EXPECT_FALSE(fs::exists(env.writable() + "outside"));
            EXPECT_TRUE(hall->calls.empty());
            director.advance(4); // the toasts leave
        }
    }
}

TEST_F(GameDownloadTest, AConfigurationWithoutGameMirrorsEndsTheDownloadAtOnce) {
    hall->app->serverConfig().erase("game_res_downloadUrl");
    hall->app->serverConfig().erase("game_res_downloadUrl_64");
    tap(1);
    EXPECT_FALSE(RoomListLayer::isMarked(201));
    EXPECT_FALSE(client::GlobalUserItem().bIsGameListDownload);
    EXPECT_TRUE(toasted(kDownloadFailedText));
    EXPECT_EQ(storedVersion(), 0);
}

// The marks are the whole process's: a download that ends after its page is gone still clears its
// mark (or the hall would refuse log-out for good) and installs what it fetched.
TEST_F(GameDownloadTest, ADownloadOutlivingItsPageStillEndsItsMarkAndStoresItsVersion) {
    platform.httpFaults().setFileDelay("download/201.zip", 200ms, 1);
    tap(1);
    ASSERT_TRUE(RoomListLayer::isMarked(201));
    layer->removeFromParent();
    layer.reset();
    ASSERT_TRUE(settle());
    EXPECT_FALSE(client::GlobalUserItem().bIsGameListDownload);
    EXPECT_EQ(storedVersion(), platform.publisher().version("201"));
    EXPECT_FALSE(fs::exists(env.writable() + "download/201.zip"));
    EXPECT_FALSE(toasted(kDownloadedText));
}

TEST_F(GameDownloadTest, AnUpdateAbandonedWithItsPageFreesTheKind) {
    install();
    platform.publisher().publish("201", {{"sound/abandoned.txt", "never fetched"}});
    loadGameList();
    platform.httpFaults().setFileDelay("download/201/res/sound/abandoned.txt", 300ms, 1);
    tap(1);
    ASSERT_TRUE(RoomListLayer::isUpdating(201));
    layer->removeFromParent();
    layer.reset();
    EXPECT_FALSE(RoomListLayer::isUpdating(201));
    EXPECT_FALSE(RoomListLayer::isMarked(201));
    EXPECT_FALSE(client::GlobalUserItem().bIsGameListDownload);

    // A new page updates the kind again.
    layer = RoomListLayer::create(hall);
    scene->addChild(layer);
    tap(1);
    ASSERT_TRUE(settle());
    EXPECT_EQ(readFile(gameFile("sound/abandoned.txt")), "never fetched");
    EXPECT_EQ(storedVersion(), platform.publisher().version("201"));
}

TEST_F(GameDownloadTest, TwoGamesDownloadAtOnceEachOnItsOwnTile) {
    platform.httpFaults().setFileDelay("download/201.zip", 200ms, 1);
    // The second archive is held back well past the end of the first.
    platform.httpFaults().setFileDelay("download/211.zip", 1000ms, 1);
    tap(1);
    tap(2);
    EXPECT_EQ(client::GlobalUserItem().nDownloadListCount, 2);
    EXPECT_TRUE(maskLook(tile(1))->shown);
    EXPECT_TRUE(maskLook(tile(2))->shown);
    EXPECT_FALSE(maskLook(tile(3))->shown);

    ASSERT_TRUE(settle(201));
    // The hall still refuses log-out while the other one runs.
    ASSERT_TRUE(RoomListLayer::isMarked(211));
    EXPECT_TRUE(client::GlobalUserItem().bIsGameListDownload);
    EXPECT_TRUE(maskLook(tile(2))->shown);
    EXPECT_FALSE(maskLook(tile(1))->shown);
    ASSERT_TRUE(settle(211));
    EXPECT_FALSE(client::GlobalUserItem().bIsGameListDownload);
    EXPECT_EQ(client::GlobalUserItem().nDownloadListCount, 0);
    EXPECT_GT(storedVersion(201), 0);
    EXPECT_GT(storedVersion(211), 0);
    EXPECT_TRUE(fs::exists(env.writable() + "download/211/res/filemd5List.json"));
}

} // namespace
