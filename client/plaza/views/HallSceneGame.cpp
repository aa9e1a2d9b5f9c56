// From a chosen room into a downloaded game and back: the room logon through the game connection, the
// hall as the connection's view frame until the player is seated, the game page, the game's resource
// folder in the search paths, the lock room, the refusals and the reconnection to a lost game server.

#include "base/ModuleRegistry.h"
#include "base/NumberText.h"
#include "base/app/MyApp.h"
#include "base/app/models/AppDF.h"
#include "base/app/views/layer/other/QueryDialog.h"
#include "base/external/ExternalFun.h"
#include "base/logger.h"
#include "base/main.h"
#include "client/app/views/layer/other/QueryDialog.h"
#include "client/external/ExternalFunScore.h"
#include "client/header/Protocol.h"
#include "client/plaza/models/GameFrameEngine.h"
#include "client/plaza/models/GlobalUserItem.h"
#include "client/plaza/models/JsonFields.h"
#include "client/plaza/models/yl.h"
#include "client/plaza/views/HallScene.h"
#include "client/plaza/views/HallScenePrivate.h"
#include "engine/Actions.h"
#include "engine/FileUtils.h"
#include "engine/SpriteFrameCache.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <any>
#include <cstdint>
#include <cstdlib>

namespace client {

using base::print;
using Json = nlohmann::json;

namespace {

// Whether the game's updater runs: its entry in updateList is present and not 0.
bool isUpdating(int gameId) {
    const auto& list = yl().updateList;
    const auto it = list.find(gameId);
    // A game without an entry, or with an empty one, has no updater running.
    if (it == list.end() || !it->second.has_value()) {
        return false;
    }
    // The pointer form of any_cast returns null for another type and does not throw. An int counts
    // by its value, and an entry of any other type means the updater is running.
    if (const auto* done = std::any_cast<int>(&it->second)) {
        return *done != 0;
    }
    return true;
}

// The kind's client version text as a number (0 when it is none).
uint32_t kindVersionOf(const std::string& text) {
    const auto number = json::numberOf(Json(text));
    // The range is checked before the cast because converting a double that does not fit into 32
    // bits is undefined. A negative number or 5000000000 gives 0, just like text that is no
    // number.
    return number && *number >= 0 && *number <= 4294967295.0 ? static_cast<uint32_t>(*number) : 0;
}

} // namespace

std::string HallScene::gameFolder(int gameId) {
    // For game 123 this is gamepath followed by "123/res/". Adding and removing the search path
    // both build the folder here, so they refer to the same one.
    return base::appdf().gamepath + std::to_string(gameId) + "/res/";
}

std::string HallScene::gameModule(int gameId) {
    // The game id is part of the module name, which is how cleanPackageLoaded finds the modules of
    // a game.
    return base::appdf().gamecodepath + std::to_string(gameId) + "." + base::cpu_bit_name() +
           ".views.GameLayer";
}

void HallScene::updateEnterGameInfo(std::shared_ptr<base::GameListItem> entry) {
    if (!entry) {
        GlobalUserItem().m_tabEnterGame = nullptr;
        return;
    }
    // A fresh object is made on each call, so nothing such as the room index carries over from the
    // previous game. The entry itself is shared, not copied.
    auto info = std::make_shared<EnterGameInfo>();
    info->entry = std::move(entry);
    GlobalUserItem().m_tabEnterGame = std::move(info);
}

std::shared_ptr<EnterGameInfo> HallScene::getEnterGameInfo() const {
    return GlobalUserItem().m_tabEnterGame;
}

std::shared_ptr<base::GameListItem> HallScene::getGameInfo(int kind) const {
    auto app = myApp();
    if (!app) {
        return nullptr;
    }
    for (const auto& entry : app->_gameList) {
        // KindID goes through a number conversion before the comparison. An entry whose KindID is
        // not a whole number from 0 to 65535 gives an empty optional and matches no kind.
        if (base::wholeWithin(json::numberOf(Json(entry.KindID)), 0, 0xFFFF) ==
            std::optional<long long>(kind)) {
            // The caller gets a copy of the entry, but its room list is a shared pointer, so rooms
            // that setRooms writes later show up in the copy too.
            return std::make_shared<base::GameListItem>(entry);
        }
    }
    return nullptr;
}

// --- Room logon ---------------------------------------------------------------------------------------

void HallScene::onStartGame() {
    auto& user = GlobalUserItem();
    const auto info = user.m_tabEnterGame;
    if (!info || !info->entry) {
        hallToast(yl().getLanguage("gameinfo_fail"), 3);
        return;
    }
    // A game whose files are still being updated is not entered; the player gets a message and
    // goes one step back.
    if (isUpdating(info->entry->gameid)) {
        hallToast(yl().getLanguage("update_game_tip1"), 1);
        onKeyBack();
        return;
    }
    // The retry count starts over only for a fresh start. onReStartGame, which lockRoomConfirmed
    // calls directly, leaves it alone.
    retryTime = 0;
    info->nEnterRoomIndex = user.nCurRoomIndex;
    showPopWait();
    onReStartGame();
}

void HallScene::onReStartGame() {
    auto& user = GlobalUserItem();
    const auto info = user.m_tabEnterGame;
    // Checked again here because lockRoomConfirmed comes in without passing through onStartGame.
    if (!info || !info->entry) {
        hallToast(yl().getLanguage("gameinfo_fail"), 3);
        return;
    }
    info->nEnterRoomIndex = user.nCurRoomIndex;
    _gameFrame->onInitData();
    // The logon call takes no arguments, so the kind, the version and the view frame have to be
    // set on the connection first. A socket left from an earlier room is closed before the new
    // logon begins.
    _gameFrame->setKindInfo(user.nCurGameKind, kindVersionOf(info->entry->KindVersion));
    // The hall receives the connection's events only until onEnterTable hands that role to the
    // game page. The pointer is weak, so the connection does not keep the hall alive.
    _gameFrame->setViewFrame(std::weak_ptr<ViewFrame>(self()));
    _gameFrame->onCloseSocket();
    _gameFrame->onLogonRoom();
}

// --- View-frame hooks ---------------------------------------------------------------------------------

void HallScene::onEnterTable() {
    auto& user = GlobalUserItem();
    const auto info = user.m_tabEnterGame;
    // The wait display appears for the games listed in GAME_TYPE_BAIREN, and also when it is not
    // known which game is being entered.
    if (!info || !info->entry || yl().GAME_TYPE_BAIREN.contains(info->entry->gameid)) {
        showPopWait();
    }
    _gameFrame->startHearbeat();
    // If the game page is already on top, it only takes over as the view frame. Otherwise the page
    // is opened first through the usual page change.
    if (topPage() == YL::SCENE_GAME) {
        if (auto page = std::dynamic_pointer_cast<ViewFrame>(getPage(YL::SCENE_GAME))) {
            _gameFrame->setViewFrame(page);
        }
    } else {
        onChangeShowMode(YL::SCENE_GAME);
    }
    // From here on leaveForGameList and the give-up branch of reconnectToGameScoket close the game
    // socket; while this is false they leave it alone.
    user.bEnterGame = true;
}

void HallScene::onReQueryFailure(int /*code*/, const std::string& text) {
    // The wait display goes away even when there is no text to show, so the player is not left
    // behind it.
    dismissPopWait();
    if (!text.empty()) {
        hallToast(text, 2);
    }
}

bool HallScene::onLogonRoomGoldFail(const std::string& text) {
    dismissPopWait();
    showGoldDialog(text);
    return true;
}

void HallScene::showGoldDialog(const std::string& text) {
    const std::weak_ptr<HallScene> weak = self();
    auto dialog = QueryDialog::create(
        text,
        [weak](bool ok, std::optional<int>) {
            // Only a confirming answer leads to the shop page. Any other answer changes nothing in
            // the hall.
            if (auto hall = weak.lock(); hall && ok) {
                hall->onChangeShowMode(YL::SCENE_SHOP);
            }
        },
        true);
    dialog->setCanTouchOutside(false);
    addChild(dialog, YL::MAX_INT);
}

bool HallScene::onLockReGameScoket() {
    const auto& user = GlobalUserItem();
    std::string name;
    // For a kind that has no name in the table the sentence is filled in with an empty name.
    if (const auto it = yl().GAME_NOTICE_TYPE.find(static_cast<int>(user.dwLockKindID));
        it != yl().GAME_NOTICE_TYPE.end()) {
        name = it->second;
    }
    base::PostCustomEvent(YL::EVENT_REMOVE_GAME_LOADING, Json::object(), this);
    const std::weak_ptr<HallScene> weak = self();
    auto dialog = QueryDialog::create(
        fillTemplate(yl().getLanguage("playing_game"), name),
        [weak](bool ok, std::optional<int>) {
            // Nothing is entered before the player agrees. The current kind and room index that
            // the logon will use were already set by the kRefusedLocked case of onGameCallBack.
            if (auto hall = weak.lock(); hall && !hall->gone() && ok) {
                hall->lockRoomConfirmed();
            }
        },
        false, QueryDialog::QUERY_SURE_CANCEL);
    dialog->setCanTouchOutside(false);
    addChild(dialog, YL::MAX_INT);
    return true;
}

void HallScene::lockRoomConfirmed() {
    // With a game page already open there is nothing to return to, so a late answer to the dialog
    // does not start a second logon.
    if (getPage(YL::SCENE_GAME)) {
        return;
    }
    const int kind = static_cast<int>(GlobalUserItem().dwLockKindID);
    auto entry = getGameInfo(kind);
    // The locked game is not in the app's list, so there is neither a folder nor a version to
    // enter it with.
    if (!entry) {
        return;
    }
    if (isUpdating(entry->gameid)) {
        hallToast(yl().getLanguage("update_game_tip1"), 1);
        onKeyBack();
        return;
    }
    gameInfo = entry;
    // The order matters. Resetting drops the old path and unloads the game's modules; adding then
    // puts the folder at the front exactly once. The other way round, the path just added would be
    // removed again.
    reSetGameSearchPath(entry->gameid);
    addGameSearchpath(entry->gameid);
    // onReStartGame takes the game from the enter info, so this has to be in place before it is
    // called.
    updateEnterGameInfo(entry);
    showPopWait();
    onReStartGame();
}

// --- The game connection's callback -------------------------------------------------------------------

void HallScene::onGameCallBack(int code, const nlohmann::json& data) {
    auto& user = GlobalUserItem();
    // The score message is handled ahead of the switch, which deals with the connection's own
    // result codes.
    if (code == SUB_GR_USER_HALL_SCORE) {
        const auto id = json::number(data, "dwUserID");
        // The message counts only for the player's own id. If it carries no score, the known one
        // is kept.
        if (id && user.dwUserID && static_cast<uint32_t>(*id) == *user.dwUserID) {
            user.lUserScore = json::number(data, "lUserScore").value_or(user.lUserScore);
            updateInfomation();
        }
        return;
    }
    switch (code) {
    case GameFrameEngine::kCodeReconnected:
        // The pending ticks are stopped by their tag. Left running, they would go on counting and
        // finally announce a lost network although the connection is back.
        stopActionByTag(kReconnectActionTag);
        user.isGameOffLine = false;
        user.reconnectCount = 0;
        // The engine is reset only while the socket is still connected to the server.
        if (_gameFrame->isSocketServer()) {
            _gameFrame->OnResetGameEngine();
        }
        return;
    case GameFrameEngine::kRefusedLocked: {
        // While the game is offline a refusal does not move the player; the reconnection decides
        // what happens next.
        if (user.isGameOffLine) {
            return;
        }
        // The player is taken back first, so the question about the locked room appears over the
        // lists and not over a game page.
        leaveForGameList();
        // Both ids have to fit into 16 bits before they are looked up. Larger ones end here, with
        // the player already back in the lists.
        if (user.dwLockServerID <= 0xFFFF && user.dwLockKindID <= 0xFFFF) {
            if (const auto room = user.GetGameRoomInfo(static_cast<int>(user.dwLockServerID),
                                                       static_cast<int>(user.dwLockKindID))) {
                user.nCurGameKind = static_cast<int>(user.dwLockKindID);
                // A room without an index leaves the current room index as it was.
                if (room->_nRoomIndex) {
                    user.nCurRoomIndex = *room->_nRoomIndex;
                }
                onLockReGameScoket();
            }
        }
        return;
    }
    case GameFrameEngine::kRefusedNoScore:
        if (user.isGameOffLine) {
            return;
        }
        leaveForGameList();
        // For this code the data is the message text itself, not an object. Without text the
        // dialog opens empty.
        onLogonRoomGoldFail(json::textOf(data).value_or(""));
        return;
    case 404:
        // Here the data is a plain number that is compared with the give-up limit. Anything that
        // is not a whole int counts as 0.
        reconnectToGameScoket(
            static_cast<int>(base::wholeWithin(json::numberOf(data), INT32_MIN, INT32_MAX).value_or(0)));
        return;
    default:
        // -1 with an error text, the heartbeat: not shown.
        return;
    }
}

void HallScene::leaveForGameList() {
    if (GlobalUserItem().bEnterGame) {
        _gameFrame->onCloseSocket();
    }
    dismissPopWait();
    // A room page may handle the return itself: when its onExitRoom says true, the hall changes
    // nothing. If there is no room page, the cast yields null and the room list opens.
    if (auto* room = dynamic_cast<ViewFrame*>(getPage(YL::SCENE_ROOM).get()); room && room->onExitRoom()) {
        return;
    }
    onChangeShowMode(YL::SCENE_ROOMLIST);
}

// --- Reconnection -------------------------------------------------------------------------------------

void HallScene::reconnectToGameScoket(int n) {
    const std::weak_ptr<HallScene> weak = self();
    // Past this limit no further attempt is made. The socket is closed and the player is sent back
    // to the lists after confirming.
    if (n > kReconnectGiveUpAfter) {
        if (GlobalUserItem().bEnterGame) {
            _gameFrame->onCloseSocket();
        }
        auto dialog = base::QueryDialog::create(
            "You have been disconnected from the game for a long time. The current game has ended. Please "
            "return to the game hall to start the game again.",
            [weak](bool ok, std::optional<int>) {
                if (auto hall = weak.lock(); hall && !hall->gone() && ok) {
                    hall->leaveForGameList();
                }
            },
            false, base::QueryDialog::QUERY_SURE);
        dialog->setCanTouchOutside(false);
        addChild(dialog, 1000);
        return;
    }
    showPopWait();
    // The delay comes first, so the first attempt is made one period after the loss and not at
    // once.
    auto tick = engine::Sequence::create(engine::DelayTime::create(kReconnectPeriod),
                                         engine::CallFunc::create([weak] {
                                             if (auto hall = weak.lock()) {
                                                 hall->reconnectTick();
                                             }
                                         }));
    auto run = engine::Repeat::create(tick, kReconnectTicks);
    // The tag is what the kCodeReconnected case uses to find and stop this action.
    run->setTag(kReconnectActionTag);
    runAction(run);
}

void HallScene::reconnectTick() {
    auto& user = GlobalUserItem();
    user.reconnectCount += 1;
    // The last tick gives up and makes no attempt. If kReconnectTicks were 5 and the count started
    // at 0, ticks 1 to 4 would reconnect and the fifth would show the dialog.
    if (user.reconnectCount >= kReconnectTicks) {
        // The dialog is remembered weakly, so no second one opens while it exists, and a new one
        // is possible once it has been closed and freed.
        if (!d_->giveUpDialog.lock()) {
            const std::weak_ptr<HallScene> weak = self();
            auto dialog = base::QueryDialog::create(
                "The network cannot be connected, please confirm the network and login again",
                [weak](bool ok, std::optional<int>) {
                    if (auto hall = weak.lock(); hall && !hall->gone() && ok) {
                        hall->ExitClient();
                    }
                },
                false, base::QueryDialog::QUERY_SURE);
            dialog->setCanTouchOutside(false);
            addChild(dialog, 1000);
            d_->giveUpDialog = dialog;
        }
        dismissPopWait();
        // Clearing the flag lets onGameCallBack act on refusals again, which it ignores while the
        // game is offline.
        user.isGameOffLine = false;
        return;
    }
    _gameFrame->reconnectToGameScoket();
}

// --- Search path --------------------------------------------------------------------------------------

void HallScene::addGameSearchpath(std::optional<int> gameId) {
    std::optional<int> id = gameId;
    // A given id wins; otherwise the game being entered is used. With neither, the search paths
    // stay as they are.
    if (!id) {
        if (const auto info = GlobalUserItem().m_tabEnterGame; info && info->entry) {
            id = info->entry->gameid;
        }
    }
    if (!id) {
        return;
    }
    // Remembered so that reSetGameSearchPath can later be called without an id and still find this
    // game.
    curgameid = *id;
    const std::string folder = gameFolder(*id);
    // Being first in the list, the game's folder is searched before the hall's, so a file of the
    // same name is taken from the game.
    engine::FileUtils::getInstance().insertSearchPathFront(folder);
    _gameSearPathList[*id] = folder;
}

void HallScene::reSetGameSearchPath(std::optional<int> gameId) {
    const auto info = GlobalUserItem().m_tabEnterGame;
    // The id is chosen in this order: the argument, the game whose folder was added last, then the
    // game being entered.
    std::optional<int> id = gameId ? gameId : curgameid;
    if (!id && info && info->entry) {
        id = info->entry->gameid;
    }
    if (!id) {
        return;
    }
    auto& files = engine::FileUtils::getInstance();
    const std::string folder = files.normalizeSearchPath(gameFolder(*id));
    auto paths = files.getSearchPaths();
    // Both sides are normalized before they are compared, because the stored path may be written
    // differently from the one gameFolder builds. Each matching path is removed, so a folder that
    // was added twice disappears completely.
    std::erase_if(paths, [&](const std::string& path) { return files.normalizeSearchPath(path) == folder; });
    files.setSearchPaths(paths);
    // Unloading the modules along with the path means the next entry loads the game's code anew.
    cleanPackageLoaded(*id);
    _gameSearPathList.erase(*id);
}

void HallScene::cleanPackageLoaded(int gameId) {
    auto& registry = base::ModuleRegistry::instance();
    const std::string digits = std::to_string(gameId);
    for (const auto& name : registry.loadedModules()) {
        if (name.find(digits) != std::string::npos) {
            registry.unload(name);
        }
    }
    // This comes after the unloading and drops only cached frames that nothing else refers to.
    // Frames still shown by the hall stay.
    engine::SpriteFrameCache::getInstance().removeUnusedSpriteFrames();
}

void HallScene::saveEnterCountWithRoomid(std::optional<int> roomId) {
    if (!roomId) {
        print{"HallScene: no room id to count the entry for"};
        return;
    }
    // The file holds one count per room id. For room 7, {"7":3} becomes {"7":4}; a room not yet
    // listed, or one whose value is no number, starts again at 1. The other counts are written
    // back unchanged.
    Json counts = readJsonObjectFile(kEnterRoomFile);
    const std::string key = std::to_string(*roomId);
    const double before = counts.contains(key) ? json::numberOf(counts[key]).value_or(0) : 0;
    counts[key] = static_cast<long long>(before) + 1;
    writeJsonFile(kEnterRoomFile, counts);
}

// --- Operations no control of this edition reaches ----------------------------------------------------

void HallScene::quickStartGame() {
    auto& user = GlobalUserItem();
    const auto info = user.m_tabEnterGame;
    if (!info || !info->entry) {
        return;
    }
    const int kind = info->entry->gameid;
    const auto index = user.canJoinMaxRoomIndex(kind);
    // Without a room the player can join, the current room index keeps its old value.
    if (!index) {
        hallToast(yl().getLanguage("room_info_fail"), 2);
        return;
    }
    user.nCurRoomIndex = *index;
    // A true answer ends the quick start here, with the room index already set but the current
    // kind not yet changed.
    if (updateGame(kind)) {
        return;
    }
    user.nCurGameKind = kind;
    const auto room = user.GetRoomInfo(*index, kind);
    if (!room) {
        return;
    }
    // The score is checked before the kind of room, so a player who has too little gets the shop
    // dialog even for a match room.
    if (room->lEnterScore > user.lUserScore) {
        onLogonRoomGoldFail(
            fillTemplate(yl().getLanguage("room_join_tips_1"), ExternalFun::ChangeScore(room->lEnterScore)));
        return;
    }
    // onStartGame takes no arguments. It relies on the room index and kind stored above.
    if (roomEnterCheck(*room)) {
        onStartGame();
    }
}

bool HallScene::roomEnterCheck(const GameServerItem& room) {
    // Both fields are bit sets, so single flags are tested. A password room is refused with a log
    // line only, a match room with a message to the player.
    if (room.wServerKind & SERVER_GENRE_PASSWD) {
        print{"HallScene: the room asks for a password, which this client cannot enter"};
        return false;
    }
    if (room.wServerType & GAME_GENRE_MATCH) {
        hallToast(yl().getLanguage("room_match_tips1"), 1);
        return false;
    }
    return true;
}

bool HallScene::updateGame(int /*kind*/) {
    // No update is started here. The answer is just whether a SCENE_GAMELIST page exists, and
    // quickStartGame stops when it does.
    return getPage(YL::SCENE_GAMELIST) != nullptr;
}

bool HallScene::loadGameList(int /*kind*/) {
    // Gives the same answer as updateGame and loads nothing; the kind is ignored.
    return getPage(YL::SCENE_GAMELIST) != nullptr;
}

} // namespace client
