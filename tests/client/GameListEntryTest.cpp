// The game list's tiles once a game's package is current: the tap rules, the room page for games with
// two or more rooms, direct entry into a game's only room, and the maintenance cases.

#include "base/ModuleRegistry.h"
#include "client/plaza/views/layer/plaza/RoomListLayerEx.h"
#include "client/plaza/views/layer/room/RoomLayer.h"
#include "client/public/ScrollDigital.h"
#include "engine/Button.h"
#include "engine/Layout.h"
#include "engine/PageView.h"
#include "engine/Sprite.h"
#include "engine/UrlOpener.h"
#include "tests/client/GameListSupport.h"
#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

namespace {

using client::GlobalUserItem;
using client::RoomListLayer;
using client::YL;
using gamelisttest::room;
using gamelisttest::toasted;
using nlohmann::json;

// The toast is compared in both directions: EntryCaseTest expects it in the cases that end in
// refreshRoomList and expects it absent in the others.
constexpr const char* kMaintenance = "The room is under maintenance, please try again later.";

// Builds a list entry whose kind appears in four forms: 201 gives KindID "201", gameid 201,
// KindName "download.201." and Module "download/201/". The version is the server's side of the
// comparison; the stored side is set through the version manager.
base::GameListItem gameEntry(int kind, const std::string& name, double version) {
    base::GameListItem item;
    item.KindID = std::to_string(kind);
    item.gameid = kind;
    item.GameName = name;
    item.KindName = "download." + item.KindID + ".";
    item.Module = "download/" + item.KindID + "/";
    item.ServerResVersion = version;
    return item;
}

// Puts two current games in the hall's list and a RoomListLayer in the scene. The tiles are
// children of the hall's panel, not of the layer, so tests reach them by name through tile() and
// drive them with real touches. What a tap led to is then read from the calls the hall recorded.
class GameListEntryTest : public gamelisttest::PagesTest {
protected:
    // The platform goes to the base fixture. With installed false, no version is stored and no
    // package folder is made, so every kind starts as not downloaded.
    explicit GameListEntryTest(engine::TargetPlatform platform = engine::TargetPlatform::Linux,
                               bool installed = true)
        : PagesTest(platform) {
        // The order matters: teenPatti() returns index 0, and one test drops kind 211 with
        // pop_back(). The versions 3 and 2 equal the ones stored below, so neither game needs an
        // update unless a test changes one side.
        hall->app->_gameList = {gameEntry(201, "Teen Patti", 3), gameEntry(211, "Vire Ravod Adaze", 2)};
        if (installed) {
            // Both packages are current and unpacked.
            hall->app->getVersionMgr()->setGameVersion(engine::PlistValue(3), 201);
            hall->app->getVersionMgr()->setGameVersion(engine::PlistValue(2), 211);
            for (const char* kind : {"201", "211"}) {
                std::filesystem::create_directories(env.writable() + "download/" + kind + "/res");
            }
        }
        layer = RoomListLayer::create(hall);
        scene->addChild(layer);
        director.step(0);
    }

    // Returns a reference into the hall's own list, so a change to rooms, status or version is
    // seen by the next tap. Tests that need a separate entry copy it into a new shared pointer.
    base::GameListItem& teenPatti() { return hall->app->_gameList[0]; }
    std::shared_ptr<engine::Node> tile(int n) const {
        return hall->panel->getChildByName("btn_" + std::to_string(n));
    }
    // Uses the tile's position as the touch point directly, which holds only while the panel's
    // coordinates match the world's. The step afterwards lets the result of the tap arrive before
    // the caller checks it.
    void tap(int n) {
        const auto at = tile(n)->getPosition();
        director.tap(at.x, at.y);
        director.step(0);
    }

    // Initialized after the base fixture is built but before this class's constructor body, which
    // already steps it.
    engine::Director& director = engine::Director::getInstance();
    RoomListLayer::Ptr layer;
};

TEST_F(GameListEntryTest, TilesAreSizedAndCarryAHiddenMask) {
    EXPECT_FALSE(env.logged("image not found"));
    for (int n = 1; n <= 4; ++n) {
        SCOPED_TRACE(n);
        const auto look = gamelisttest::maskLook(tile(n));
        ASSERT_TRUE(look);
        EXPECT_FALSE(look->shown);
        EXPECT_FALSE(look->labelShown);
        EXPECT_TRUE(look->arrowShown);
        const auto size = tile(n)->getContentSize();
        // Tiles 1 to 3 are set to the common tile size when the page is created; the fourth is the
        // exception, although it carries a mask like the others.
        if (n <= 3) {
            EXPECT_EQ(size.width, RoomListLayer::kTileWidth);
            EXPECT_EQ(size.height, RoomListLayer::kTileHeight);
        } else {
            EXPECT_EQ(size.width, 300); // tile 4 keeps its layout size
        }
    }
    // A second page over the same tiles adds no second mask.
    auto again = RoomListLayer::create(hall);
    // The layer is created a second time on the same panel, so the tile has already been given its
    // mask by the first. Counting children by name shows a duplicate that a lookup by name would
    // hide.
    int masks = 0;
    for (const auto& child : tile(1)->getChildren()) {
        masks += child->getName() == "download_mask" ? 1 : 0;
    }
    EXPECT_EQ(masks, 1);
}

TEST_F(GameListEntryTest, ATilePressScalesDownAndOnlyLiveTilesAnswer) {
    const auto at = tile(1)->getPosition();
    // Several rooms make the release lead to the room page, which is how the test sees that the
    // press was answered.
    gamelisttest::giveRooms(teenPatti(), gamelisttest::teenPattiRooms());
    // Down and up are sent separately, with a step after each, so the pressed scale can be read
    // before the release restores it to 1.
    director.touchDown(at.x, at.y);
    director.step(0);
    EXPECT_FLOAT_EQ(tile(1)->getScale(), static_cast<float>(YL::btscale));
    director.touchUp(at.x, at.y);
    director.step(0);
    EXPECT_FLOAT_EQ(tile(1)->getScale(), 1);
    EXPECT_EQ(hall->last("onChangeShowMode")->number, YL::SCENE_ROOM);

    // The press on tile 1 has already recorded calls; clearing them makes the empty check speak
    // for tiles 3 and 4 alone.
    hall->calls.clear();
    tap(3);
    tap(4);
    EXPECT_TRUE(hall->calls.empty());
    EXPECT_FLOAT_EQ(tile(3)->getScale(), 1);
}

// What a tap on a current game does with the rooms its entry holds.
struct EntryCase {
    const char* name;
    json rooms;
    // 0 is open and 1 is under maintenance. It decides the outcome for a game with a single room,
    // while the room page opens with either value.
    int status;
    // The complete list of hall calls in order, so an extra, missing or swapped call fails the
    // case.
    std::vector<std::string> ops;
    std::optional<int> roomIndex; // of onStartGame
    // Kind and room id joined by a slash, as in "201/105".
    std::string kindAndServer;    // of onStartGame
    bool maintenanceToast;
    // bNoroomList afterwards; none: left as it was.
    std::optional<bool> noRoomList;
};

// Named by its case in test listings.
void PrintTo(const EntryCase& c, std::ostream* os) {
    *os << c.name;
}

// Adds the case parameter to the full fixture, so each case starts with a new layer and a new
// list.
class EntryCaseTest : public GameListEntryTest, public ::testing::WithParamInterface<EntryCase> {};

TEST_P(EntryCaseTest, TheTapLeadsWhereTheRoomsSay) {
    const auto& c = GetParam();
    gamelisttest::giveRooms(teenPatti(), c.rooms);
    teenPatti().status = c.status;
    // The flag starts as the opposite of what the case expects, so it passes only if the tap wrote
    // it. A case expecting false starts at true. A case with no expectation also starts at true,
    // and the last check wants it still true.
    GlobalUserItem().bNoroomList = c.noRoomList ? !*c.noRoomList : true;

    tap(1);
    EXPECT_EQ(hall->ops(), c.ops);
    // The game is recorded and its folder put in front first, whatever follows.
    ASSERT_GE(hall->calls.size(), 2u);
    EXPECT_EQ(hall->calls[0].entry->KindID, "201");
    EXPECT_EQ(hall->calls[1].number, 201);
    // The lookup gives null when the call was not made, and these checks are then skipped. That
    // the call had to happen is already settled by the comparison of the operations above.
    if (const auto* start = hall->last("onStartGame")) {
        EXPECT_EQ(start->number, c.roomIndex);
        EXPECT_EQ(start->text, c.kindAndServer);
    }
    if (const auto* show = hall->last("onChangeShowMode")) {
        EXPECT_EQ(show->number, YL::SCENE_ROOM);
        EXPECT_EQ(show->entry->KindID, "201");
    }
    EXPECT_EQ(toasted(kMaintenance), c.maintenanceToast);
    EXPECT_EQ(GlobalUserItem().bNoroomList, c.noRoomList.value_or(true));
}

// The three sequences share their first two steps and differ in the last, which is where the
// number of rooms and the status take effect.
const std::vector<std::string> kRoomPage = {"updateEnterGameInfo", "addGameSearchpath", "onChangeShowMode"};
const std::vector<std::string> kDirect = {"updateEnterGameInfo", "addGameSearchpath", "onStartGame"};
const std::vector<std::string> kRefresh = {"updateEnterGameInfo", "addGameSearchpath", "refreshRoomList"};

// Three rooms open the room page whatever the status. One room is entered directly at status 0 but
// gives a refresh and the maintenance toast at status 1. No rooms give that same refresh and toast
// even at status 0. The final function turns the case name into the test name, so names must be
// unique and made of letters and digits without spaces.
INSTANTIATE_TEST_SUITE_P(
    Rooms, EntryCaseTest,
    ::testing::Values(
        EntryCase{
            "ThreeRoomsOpenTheRoomPage", gamelisttest::teenPattiRooms(), 0, kRoomPage, {}, "", false, false},
        EntryCase{"TheRoomPageOpensUnderMaintenanceToo",
                  gamelisttest::teenPattiRooms(),
                  1,
                  kRoomPage,
                  {},
                  "",
                  false,
                  false},
        EntryCase{"TheOnlyRoomIsEnteredDirectly", json::array({room(105, 201, 4, "Crowd", 1, 10, 1)}), 0,
                  kDirect, 1, "201/105", false, true},
        EntryCase{"TheOnlyRoomUnderMaintenance",
                  json::array({room(105, 201, 4, "Crowd", 1, 10, 1)}),
                  1,
                  kRefresh,
                  {},
                  "",
                  true,
                  std::nullopt},
        EntryCase{"NoRoomsYet", json::array(), 0, kRefresh, {}, "", true, std::nullopt}),
    [](const auto& p) { return std::string(p.param.name); });

TEST_F(GameListEntryTest, TheOnlyRoomIsEnteredWithoutAnEntryScoreCheck) {
    // The room logon's own answer tells a player without enough score.
    GlobalUserItem().lUserScore = 1;
    // The room is built with 1000 where the case above has 10, against a player score of 1. The
    // tap must still reach onStartGame and leave the kind and room id recorded as current.
    gamelisttest::giveRooms(teenPatti(), json::array({room(105, 201, 4, "Crowd", 1, 1000, 1)}));
    tap(1);
    EXPECT_TRUE(hall->last("onStartGame"));
    EXPECT_FALSE(hall->last("onLogonRoomGoldFail"));
    EXPECT_EQ(GlobalUserItem().nCurGameKind, 201);
    EXPECT_EQ(GlobalUserItem().nCurRoomID, 105);
}

TEST_F(GameListEntryTest, ACrowdGameTakesItsFirstRoomAndOpensTheRoomPage) {
    // No tile stands for a crowd game; the ready operation is reached directly.
    const int kind = YL::oxbattle;
    // Stops here if the kind is not in the crowd set, since the expectations below would then
    // describe the wrong branch.
    ASSERT_TRUE(client::yl().GAME_TYPE_BAIREN.count(kind));
    auto entry = std::make_shared<base::GameListItem>(gameEntry(kind, "Crowd", 1));
    gamelisttest::giveRooms(*entry, json::array({room(301, kind, 1, "Hall", 1, 0, 1)}));
    // This entry holds one room, which for Teen Patti would mean direct entry. A crowd game
    // instead records that room as current, at index 1 with id 301, and still opens the room page
    // with bNoroomList false.
    layer->enterGameinfo(entry);
    EXPECT_EQ(hall->ops(), kRoomPage);
    EXPECT_EQ(GlobalUserItem().nCurRoomIndex, 1);
    EXPECT_EQ(GlobalUserItem().nCurGameKind, kind);
    EXPECT_EQ(GlobalUserItem().nCurRoomID, 301);
    EXPECT_FALSE(GlobalUserItem().bNoroomList);
}

TEST_F(GameListEntryTest, ATileWhoseKindHasNoEntryOnlySaysSo) {
    hall->app->_gameList.pop_back(); // no 211
    // A game is selected beforehand so that the null check below proves the failed tap cleared it,
    // rather than finding it empty from the start. The copy is taken from index 0, which the
    // removal above leaves in place.
    hall->game = std::make_shared<base::GameListItem>(teenPatti());
    tap(2);
    EXPECT_TRUE(toasted(RoomListLayer::kNoGameInfoText));
    EXPECT_FALSE(hall->game);
    EXPECT_TRUE(hall->calls.empty());
}

TEST_F(GameListEntryTest, AStoredVersionAboveTheServersEntersAtOnce) {
    gamelisttest::giveRooms(teenPatti(), gamelisttest::teenPattiRooms());
    // Stored 3 against server 2: the versions differ, yet no update may start. A test for mere
    // inequality would mark the kind and download the older package; the checks below want no mark
    // and the stored 3 unchanged.
    teenPatti().ServerResVersion = 2; // below the stored 3
    tap(1);
    EXPECT_EQ(hall->ops(), kRoomPage);
    EXPECT_FALSE(RoomListLayer::isMarked(201));
    EXPECT_EQ(hall->app->getVersionMgr()->getGameVersion(201), 3);
}

TEST_F(GameListEntryTest, ATapOnAKindThatIsBusyOnlySaysSo) {
    gamelisttest::giveRooms(teenPatti(), gamelisttest::teenPattiRooms());
    // Marks the kind by hand, as if a download were running. The tap must then stop before its
    // first hall call, so not even updateEnterGameInfo is recorded.
    RoomListLayer::markDownload(201);
    tap(1);
    EXPECT_TRUE(toasted("Teen Patti is being downloaded, please wait."));
    EXPECT_TRUE(hall->calls.empty());
    // The mark is taken away first, so the refusals that follow can come only from the entry in
    // updateList.
    RoomListLayer::unmarkDownload(201);

    // An update recorded for the kind refuses another download or update of it.
    client::yl().updateList[201] = std::string("an updater");
    // Both operations are called directly, past the tap's own checks, to show that each refuses by
    // itself. A refused call must leave no mark and no visible mask, or the tile would look busy
    // with nothing running.
    layer->downloadGame(std::make_shared<base::GameListItem>(teenPatti()), tile(1));
    layer->updateGame(std::make_shared<base::GameListItem>(teenPatti()), tile(1));
    director.step(0);
    EXPECT_EQ(gamelisttest::toasts().front(), "The game is being updated, please wait.");
    EXPECT_FALSE(RoomListLayer::isMarked(201));
    EXPECT_FALSE(gamelisttest::maskLook(tile(1))->shown);
}

// Marks behave as a set of kinds, not as a counter of calls. Marking 201 twice and 211 once gives
// 2, and unmarking 201 twice takes away just one. The download flag stays on until the count
// reaches 0.
TEST(DownloadMarks, CountTheKindsMarkedAndClearTheFlagWithTheLast) {
    // There is no fixture here, and the user item is shared by the whole process, so it is reset
    // before the counts are read and again at the end.
    client::GlobalUserItem().reset();
    auto& user = GlobalUserItem();
    RoomListLayer::markDownload(201);
    RoomListLayer::markDownload(201);
    RoomListLayer::markDownload(211);
    EXPECT_EQ(user.nDownloadListCount, 2);
    EXPECT_TRUE(user.bIsGameListDownload);
    RoomListLayer::unmarkDownload(201);
    RoomListLayer::unmarkDownload(201);
    EXPECT_EQ(user.nDownloadListCount, 1);
    EXPECT_TRUE(user.bIsGameListDownload);
    // Unmarking an unknown kind must not lower the count; otherwise the flag would go off while
    // 211 is still downloading.
    RoomListLayer::unmarkDownload(999); // never marked
    EXPECT_EQ(user.nDownloadListCount, 1);
    RoomListLayer::unmarkDownload(211);
    EXPECT_EQ(user.nDownloadListCount, 0);
    EXPECT_FALSE(user.bIsGameListDownload);
    client::GlobalUserItem().reset();
}

TEST(UpdateState, AKindUpdatesOnlyWhileItsEntryIsPresentAndNotZero) {
    auto& list = client::yl().updateList;
    // The table is global, so it is emptied on entry and on exit to keep this test apart from
    // others that record updates.
    list.clear();
    EXPECT_FALSE(RoomListLayer::isUpdating(201));
    list[201] = std::string("an updater");
    EXPECT_TRUE(RoomListLayer::isUpdating(201));
    // Zero means finished even though the key is still present, so looking for the key alone would
    // give the wrong answer. A string or a nonzero number counts as updating.
    list[201] = 0;
    EXPECT_FALSE(RoomListLayer::isUpdating(201));
    list[201] = 1;
    EXPECT_TRUE(RoomListLayer::isUpdating(201));
    list.clear();
}

// The same tiles and entries on the Windows platform, with nothing stored or unpacked.
class WindowsEntryTest : public GameListEntryTest {
protected:
    WindowsEntryTest()
        : GameListEntryTest(engine::TargetPlatform::Windows, false) {}
};

TEST_F(WindowsEntryTest, TheDesktopBuildEntersWithoutAnyVersionCheck) {
    gamelisttest::giveRooms(teenPatti(), gamelisttest::teenPattiRooms());
    // Confirms the starting point: stored 0 against server 3 would call for a download on the
    // other platform, so reaching the room page shows that the versions played no part.
    ASSERT_EQ(hall->app->getVersionMgr()->getGameVersion(201), 0);
    tap(1);
    EXPECT_EQ(hall->ops(), kRoomPage);
    EXPECT_FALSE(RoomListLayer::isMarked(201));
}

TEST(SafeModuleFolder, OnlyPlainFoldersBelowTheDownloadFolder) {
    // An accepted folder starts with "download/", ends with a slash and has at least one named
    // part between; deeper nesting is allowed.
    for (const char* good : {"download/201/", "download/a/b/"}) {
        EXPECT_TRUE(RoomListLayer::isSafeModuleFolder(good)) << good;
    }
    // Each entry breaks one of the rules: no closing slash, nothing below the download folder, an
    // empty part, a "." or ".." part, a leading slash, another root, a backslash, or a drive
    // prefix. "download/201/../../x/" shows that ".." is refused further down the path too, not
    // just right after the root.
    for (const char* bad :
         {"download/201", "download/", "download//", "download/../x/", "download/201/../../x/",
          "/download/201/", "client/", "download\\201/", "C:/download/201/", "download/./../x/"}) {
        EXPECT_FALSE(RoomListLayer::isSafeModuleFolder(bad)) << bad;
    }
}

} // namespace

namespace {

// Checks no control reaches: the trial limit of a room and whether a tile should show its mask.
class DormantChecksTest : public GameListEntryTest {};

TEST_F(DormantChecksTest, TheTrialLimitComparesTheRoomsEntryCountWithItsLimit) {
    struct Case {
        const char* name;
        // The file's content is a JSON object from room id to number of entries, such as {"102":
        // 3} for three entries into room 102.
        const char* countsFile; // "enterRoomidInfo.txt"; null: none
        json limits;
        bool allowed;
    };
    // Entry is allowed while the count is not above the limit: 2 of 2 passes, 3 of 2 does not. A
    // limit that is absent or 0 allows any count, here 9. The limit may also come as text, as "2"
    // does in the refused case. A missing or unparsable file counts as no entries, so it allows
    // entry.
    const std::vector<Case> cases = {
        {"no limit", R"({"102": 9})", json::object(), true},
        {"limit 0 means none", R"({"102": 9})", {{"102", 0}}, true},
        {"at the limit", R"({"102": 2})", {{"102", 2}}, true},
        {"over the limit", R"({"102": 3})", {{"102", "2"}}, false},
        {"another room's count", R"({"103": 3})", {{"102", 2}}, true},
        {"no file", nullptr, {{"102", 2}}, true},
        {"unreadable file", "{not json", {{"102", 2}}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string file = env.writable() + "enterRoomidInfo.txt";
        // Removes what the previous case wrote; without this the "no file" case would read an old
        // count. Removing a file that does not exist is not an error.
        std::filesystem::remove(file);
        if (c.countsFile) {
            testsupport::writeFile(file, c.countsFile);
        }
        hall->app->serverConfig()["experienceLimit"] = c.limits;
        // A new page is created after the file and the limits are in place, so nothing an earlier
        // page may hold can affect the case. Both methods must give the same answer.
        auto page = RoomListLayer::create(hall);
        EXPECT_EQ(page->checkSeverCloseTiyan(102), c.allowed);
        EXPECT_EQ(page->comperEnterWithRoomid(102), c.allowed);
    }
}

TEST_F(DormantChecksTest, AMaskShowsForAGameThatIsMissingOrBehind) {
    auto entry = gameEntry(201, "Teen Patti", 3);
    // A null entry counts as missing and shows the mask.
    EXPECT_TRUE(layer->isShowDownload(nullptr));
    // Stored 3, server 3, but no room view of the game is installed.
    EXPECT_TRUE(layer->isShowDownload(&entry));
    base::ModuleInfo roomView;
    // The name is the entry's KindName, "download.201.", followed by "views.RoomView". The match
    // with the entry is by this text.
    roomView.name = "download.201.views.RoomView";
    bool installed = true;
    // Presence is a function that reads the local variable, so changing installed further down
    // changes the answer without registering the module again.
    roomView.present = [&] {
        return installed;
    };
    base::ModuleRegistry::instance().add(roomView);
    EXPECT_FALSE(layer->isShowDownload(&entry));
    // The two conditions are tried one at a time: first server 4 against stored 3 with the view
    // present, then equal versions with the view gone. Either one alone brings the mask back.
    entry.ServerResVersion = 4;
    EXPECT_TRUE(layer->isShowDownload(&entry));
    entry.ServerResVersion = 3;
    installed = false;
    EXPECT_TRUE(layer->isShowDownload(&entry));
    auto unknown = gameEntry(999, "Unknown", 1);
    EXPECT_TRUE(layer->isShowDownload(&unknown));
}

TEST_F(WindowsEntryTest, NoTileShowsAMaskOnTheDesktopBuild) {
    auto entry = gameEntry(201, "Teen Patti", 3);
    // Nothing is stored and no room view is registered here, which would show the mask on the
    // other platform; on this one the answer is false.
    EXPECT_FALSE(layer->isShowDownload(&entry));
}

// The jackpot number of kind 119: the hall's jackpot in thousands, cut to two decimals, hidden on the
// tile, once.
TEST_F(DormantChecksTest, TheJackpotNumberStandsHiddenOnItsTileOnce) {
    // Divided by 1000 this is 123.456789, which is cut to 123.45; rounding would give 123.46.
    // Kinds other than 119 get no node, as the call for 201 shows.
    hall->jackpot = 123456.789;
    EXPECT_FALSE(layer->iconSpecilCreate(201, json::object()));
    auto number =
        std::dynamic_pointer_cast<client::ScrollDigital>(layer->iconSpecilCreate(119, json::object()));
    ASSERT_TRUE(number);
    EXPECT_DOUBLE_EQ(number->getNum(), 123.45);
    EXPECT_EQ(number->getTag(), RoomListLayer::kJackpotTag);

    auto target = tile(3);
    // Added twice to the same tile to show that the second call finds the number by its tag and
    // leaves it alone. The call for kind 201 must leave tile 4 without one.
    layer->iconSpecilAdd(119, json::object(), target);
    layer->iconSpecilAdd(119, json::object(), target);
    layer->iconSpecilAdd(201, json::object(), tile(4));
    size_t numbers = 0;
    for (const auto& child : target->getChildren()) {
        numbers += child->getTag() == RoomListLayer::kJackpotTag;
    }
    EXPECT_EQ(numbers, 1u);
    auto added = target->getChildByTag(RoomListLayer::kJackpotTag);
    EXPECT_FALSE(added->isVisible());
    EXPECT_FLOAT_EQ(added->getScale(), 0.8f);
    const auto size = target->getContentSize();
    EXPECT_EQ(added->getPosition(), (engine::Vec2{size.width / 2, size.height / 2}));
    EXPECT_FALSE(tile(4)->getChildByTag(RoomListLayer::kJackpotTag));
}

// Kind 100 only: the room strip as the panel's "landnode" 53 up, and back.
TEST_F(DormantChecksTest, OnlyLandShowsTheRoomStripAsTheLandNodeAndTakesItAway) {
    // A plain node stands in for the list, giving onlyshow100() something to hide and show again.
    layer->m_listView = engine::Node::create();
    layer->onlyshow100();
    EXPECT_FALSE(scene->getChildByName("landnode"));
    EXPECT_TRUE(layer->m_listView->isVisible());

    GlobalUserItem().onlyShowLand = true;
    // Called twice with the flag set, because a repeated call must keep the one strip. The name
    // lookup would find just the first of two, so the children are counted below.
    layer->onlyshow100();
    layer->onlyshow100();
    auto land = scene->getChildByName("landnode");
    ASSERT_TRUE(land);
    EXPECT_TRUE(std::dynamic_pointer_cast<client::roomstrip::RoomLayer>(land));
    EXPECT_FLOAT_EQ(land->getPositionY(), 53);
    EXPECT_FALSE(layer->m_listView->isVisible());
    size_t lands = 0;
    for (const auto& child : scene->getChildren()) {
        lands += child->getName() == "landnode";
    }
    EXPECT_EQ(lands, 1u);

    // Clearing the flag has no effect by itself; the next call removes the strip and makes the
    // list visible again.
    GlobalUserItem().onlyShowLand = false;
    layer->onlyshow100();
    EXPECT_FALSE(scene->getChildByName("landnode"));
    EXPECT_TRUE(layer->m_listView->isVisible());
}

// The page view cycles 0, 1, 2, 0 with its dots following; its pages come from the share templates,
// so without templates it has none.
TEST_F(DormantChecksTest, TheCyclingPageViewTurnsThroughItsClonedPagesWithItsDots) {
    // Without templates the page view is still created, but with no pages and no dots. Turning it
    // must then do nothing, since there is no page count to wrap around.
    layer->initCyclePageview();
    ASSERT_TRUE(layer->m_pageView);
    EXPECT_EQ(layer->m_pageView->getPageCount(), 0u);
    EXPECT_TRUE(layer->m_pagePoints.empty());
    layer->playNextPage(); // nothing to turn

    auto page = [](const char* name) {
        auto node = engine::Layout::create();
        node->setName(name);
        node->setContentSize({400, 200});
        auto button = engine::Button::create();
        button->setName("btn");
        button->setContentSize({100, 50});
        button->setPosition(200, 100);
        node->addChild(button);
        return node;
    };
    // The order follows the fields of shareTemplates, the first being downGameWeb. Four templates
    // are given, but with agentIconType 2 the view ends up with three pages.
    layer->shareTemplates = {page("down"), page("copy"), page("agent"), page("kefu")};
    hall->app->serverConfig()["agentIconType"] = 2;
    GlobalUserItem().URLconfig = std::make_shared<json>(json{{"downurl", "http://dl.example/app"}});
    layer->initCyclePageview();
    ASSERT_EQ(layer->m_pageView->getPageCount(), 3u);
    EXPECT_EQ(layer->m_pageView->getPages()[0]->getName(), "down");
    // The page has the template's name but is a different node: templates are cloned, so they stay
    // available for another build.
    EXPECT_NE(layer->m_pageView->getPages()[0], layer->shareTemplates.downGameWeb);
    ASSERT_EQ(layer->m_pagePoints.size(), 3u);
    EXPECT_FLOAT_EQ(layer->m_pagePoints[1]->getPositionX() - layer->m_pagePoints[0]->getPositionX(), 30);

    auto dots = [&] {
        std::vector<std::string> images;
        for (const auto& point : layer->m_pagePoints) {
            images.push_back(point->getImageName());
        }
        return images;
    };
    const std::string on = "plaza/plazz/pointh.png";
    const std::string off = "plaza/plazz/pointl.png";
    EXPECT_EQ(dots(), (std::vector<std::string>{on, off, off}));
    // The view starts at page 0, so the turns lead to 1, 2, back to 0 and on to 1, which shows the
    // wrap and that it keeps going afterwards.
    for (const long expected : {1L, 2L, 0L, 1L}) {
        layer->playNextPage();
        // The index and dots are read after 0.4 of director time, so a turn has to be complete
        // within it.
        director.advance(0.4);
        EXPECT_EQ(layer->m_pageView->getCurrentPageIndex(), expected);
        std::vector<std::string> want(3, off);
        // All dots are off except the one at the current index, so a dot left lit from the
        // previous page fails the comparison.
        want[static_cast<size_t>(expected)] = on;
        EXPECT_EQ(dots(), want);
    }

    // The download page's button opens the configured download page.
    engine::UrlOpener::getInstance().reset();
    // The loop ended on page 1, so the download page has to be brought back before its button can
    // be tapped.
    layer->m_pageView->setCurrentPageIndex(0);
    auto button = layer->m_pageView->getPages()[0]->getChildByName<engine::Button>("btn");
    ASSERT_TRUE(button);
    // The button sits inside a page inside the view, so its own position is not a screen position.
    // {50, 25} is the middle of its 100 by 50 area, converted to world coordinates for the tap.
    const auto at = button->convertToWorldSpace({50, 25});
    director.tap(at.x, at.y);
    director.step(0);
    EXPECT_EQ(engine::UrlOpener::getInstance().requests(), std::vector<std::string>{"http://dl.example/app"});

    // One page alone: its dot stands 20 from where a second would be.
    layer->m_pageView->removeAllPages();
    layer->add_kefuContactLayer();
    // The dots are built from the pages present, so the contact page has to be added first. The
    // old three dots must be gone, leaving one.
    layer->initPagePoint();
    EXPECT_EQ(layer->m_pagePoints.size(), 1u);
}

} // namespace
