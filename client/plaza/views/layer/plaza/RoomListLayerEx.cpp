/*
 * Drives the hall's game tiles: a tap looks the game up in the app's list and then enters it,
 * downloads its whole archive or updates it file by file. Control runs from wireTile through
 * onTileReleased and btnTouched to loadGame, which picks the way; entering ends in enterGameinfo.
 * Download marks and the update list are process-wide and outlive the page, so every start must be
 * matched by an unmark, even when the page has gone. A finished download or update does not enter
 * the game; the player taps again.
 */
#include "client/plaza/views/layer/plaza/RoomListLayerEx.h"

#include "base/ModuleRegistry.h"
#include "base/NumberText.h"
#include "base/app/MyApp.h"
#include "base/app/models/AppDF.h"
#include "base/app/views/layer/other/Toast.h"
#include "base/external/ExternalFun.h"
#include "base/logger.h"
#include "client/external/ExternalFunSound.h"
#include "client/plaza/models/GlobalUserItem.h"
#include "client/plaza/models/JsonFields.h"
#include "client/plaza/models/yl.h"
#include "client/plaza/views/HallScene.h"
#include "client/plaza/views/layer/plaza/HallPages.h"
#include "client/plaza/views/layer/room/GameRooms.h"
#include "engine/Actions.h"
#include "engine/Director.h"
#include "engine/FileUtils.h"
#include "engine/Label.h"
#include "engine/ProgressTimer.h"
#include "engine/Random.h"
#include "engine/Sprite.h"
#include "engine/Widget.h"
#include "native/Download.h"
#include "native/SafePath.h"
#include "native/Unzip.h"

#include <fmt/printf.h>
#include <nlohmann/json.hpp>

#include <any>
#include <utility>

namespace client {

using base::print;

namespace {

constexpr const char* kMaskName = "download_mask";
constexpr const char* kMaskBackground = "downbg";
constexpr const char* kMaskTimer = "download_mask_sp";
constexpr const char* kMaskLabel = "download_mask_tip";
constexpr const char* kMaskArrow = "download_mask_jt";
constexpr const char* kRoomStripModule = "client.plaza.views.layer.room.RoomLayer";
constexpr const char* kScrollDigitalModule = "client.public.ScrollDigital";

bool onWindows() {
    return engine::Director::getInstance().getTargetPlatform() == engine::TargetPlatform::Windows;
}

std::string writable() {
    return engine::FileUtils::getInstance().getWritablePath();
}

// The kind as a number, from the entry's kind id text.
std::optional<int> kindOf(const base::GameListItem& entry) {
    // The number must lie in 0 to 65535, so a text of 70000 gives no kind. Callers then fall back
    // to gameid or treat the game as having no version on record.
    const auto n = base::wholeWithin(json::numberOf(nlohmann::json(entry.KindID)), 0, 0xFFFF);
    if (!n) {
        return std::nullopt;
    }
    return static_cast<int>(*n);
}

std::shared_ptr<engine::Node> maskOf(const std::shared_ptr<engine::Node>& tile) {
    return tile ? tile->getChildByName(kMaskName) : nullptr;
}

// Timer, label and arrow hang under the background sprite, not directly under the mask, so the
// lookup takes two steps; it must match the tree that buildMask makes.
std::shared_ptr<engine::Node> maskPart(const std::shared_ptr<engine::Node>& mask, const char* name) {
    if (!mask) {
        return nullptr;
    }
    auto background = mask->getChildByName(kMaskBackground);
    return background ? background->getChildByName(name) : nullptr;
}

} // namespace

// ---- Marks ------------------------------------------------------------------------------------------

void RoomListLayer::markDownload(int kind) {
    auto& user = GlobalUserItem();
    // The index adds an unset mark for a new kind, and the count rises only when a mark goes from
    // unset to set. Marking the same kind twice therefore leaves the count at 1.
    auto& mark = user.tabDownloadList[kind];
    if (!mark) {
        mark = true;
        ++user.nDownloadListCount;
    }
    if (user.nDownloadListCount > 0) {
        user.bIsGameListDownload = true;
    }
}

void RoomListLayer::unmarkDownload(int kind) {
    auto& user = GlobalUserItem();
    const auto it = user.tabDownloadList.find(kind);
    // Only a set mark lowers the count, so a second unmark of the same kind changes nothing and
    // the count stays equal to the number of set marks.
    if (it != user.tabDownloadList.end() && it->second) {
        it->second = false;
        --user.nDownloadListCount;
    }
    // The flag falls with the last mark: of two running downloads, the first to end leaves it set.
    if (user.nDownloadListCount <= 0) {
        user.bIsGameListDownload = false;
    }
}

bool RoomListLayer::isMarked(int kind) {
    const auto& list = GlobalUserItem().tabDownloadList;
    const auto it = list.find(kind);
    return it != list.end() && it->second;
}

// A kind is idle when it has no entry, an empty one or the integer 0. Any other content, such as
// the HallUpdate pointer stored by onGameZipUpdate, counts as a running update.
bool RoomListLayer::isUpdating(int kind) {
    const auto& list = yl().updateList;
    const auto it = list.find(kind);
    if (it == list.end() || !it->second.has_value()) {
        return false;
    }
    const int* done = std::any_cast<int>(&it->second);
    return !(done && *done == 0);
}

bool RoomListLayer::isSafeModuleFolder(const std::string& module) {
    static const std::string prefix = "download/";
    // The folder must start with the prefix and go on for at least two characters, the last of
    // them a slash: "download/7/" has 11 characters and passes, "download//" has 10 and is
    // refused. downloadGame relies on this shape when it cuts the name apart.
    if (module.size() <= prefix.size() + 1 || module.compare(0, prefix.size(), prefix) != 0 ||
        module.back() != '/') {
        return false;
    }
    return native::isSafeRelativePath(std::string_view(module).substr(0, module.size() - 1));
}

// ---- Construction -----------------------------------------------------------------------------------

RoomListLayer::Ptr RoomListLayer::create(std::shared_ptr<HallPages> hall, bool quickStart) {
    // The tiles are wired here and not in the constructor, because wireTile calls
    // shared_from_this, which needs an object already owned by a shared pointer.
    auto layer = std::make_shared<RoomListLayer>(std::move(hall), quickStart);
    const auto app = layer->hall_->getApp();
    const nlohmann::json config = app ? app->serverConfig() : nlohmann::json::object();
    // The loading overlay of the feature screens looks up a game's loading picture here.
    if (const auto it = config.find("name_type"); it != config.end() && it->is_object()) {
        GlobalUserItem().tb_gameType = std::make_shared<nlohmann::json>(*it);
    } else {
        GlobalUserItem().tb_gameType = std::make_shared<nlohmann::json>(nlohmann::json::object());
    }
    // value() throws on JSON that is not an object, hence the check; without it a malformed
    // configuration would stop the page from being made.
    if (config.is_object()) {
        *layer->m_downUrlLsit = config.value("downUrlLsit", nlohmann::json());
        *layer->m_game_ver_list = config.value("game_ver_list", nlohmann::json());
    }
    layer->loadEnterRoomCounts();

    if (auto panel = layer->hall_->roomPanel()) {
        // The tiles are named btn_1 to btn_4. A missing one is logged and skipped, and the rest
        // are still set up.
        for (int i = 1; i <= 4; ++i) {
            auto tile = panel->getChildByName("btn_" + std::to_string(i));
            if (!tile) {
                print{"game list: the hall has no tile", i};
                continue;
            }
            // The size is set before buildMask runs, because the mask copies the tile's size and
            // centres its parts by it.
            if (i <= 3) {
                tile->setContentSize({kTileWidth, kTileHeight});
            }
            if (const auto live = liveTiles().find(i); live != liveTiles().end()) {
                layer->wireTile(tile, live->second);
            }
            layer->buildMask(tile);
        }
    }
    return layer;
}

RoomListLayer::RoomListLayer(std::shared_ptr<HallPages> hall, bool quickStart)
    : hall_(std::move(hall))
    , quickStart_(quickStart)
    , m_downUrlLsit(std::make_unique<nlohmann::json>())
    , m_game_ver_list(std::make_unique<nlohmann::json>()) {}

RoomListLayer::~RoomListLayer() {
    // An update schedules each next file on this layer and stops without a report once the layer is
    // gone: the kinds it was updating are free again, and the next tap starts a new update.
    for (const auto& [kind, started] : updaters_) {
        auto& list = yl().updateList;
        const auto it = list.find(kind);
        if (it == list.end()) {
            continue;
        }
        const auto* running = std::any_cast<std::shared_ptr<HallUpdate>>(&it->second);
        // The entry is erased only when it holds the very updater this page started. A later
        // update stored for the same kind stays untouched, and so does an entry of another type,
        // for which the cast gives null.
        if (running && *running && *running == started.lock()) {
            print{"game update abandoned with its page, kind", kind};
            list.erase(it);
            unmarkDownload(kind);
        }
    }
}

// Maps the number in a tile's name to the game kind it opens. A tile that is not in the map still
// gets a mask but no touch listener.
const std::map<int, int>& RoomListLayer::liveTiles() {
    static const std::map<int, int> tiles = {{1, YL::tp}, {2, YL::tp_joker}};
    return tiles;
}

void RoomListLayer::wireTile(const std::shared_ptr<engine::Node>& tile, int kind) {
    auto widget = std::dynamic_pointer_cast<engine::Widget>(tile);
    if (!widget) {
        print{"game list: tile is not a button, kind", kind};
        return;
    }
    // Page and tile are both held weakly. The listener is stored on the tile itself, so a strong
    // tile pointer inside it would keep the tile alive for good, and a strong page pointer would
    // keep the page alive as long as the hall's tile.
    std::weak_ptr<RoomListLayer> weak = std::static_pointer_cast<RoomListLayer>(shared_from_this());
    std::weak_ptr<engine::Node> weakTile = tile;
    widget->addTouchEventListener(
        [weak, weakTile, kind](engine::Widget* sender, engine::Widget::TouchEventType type) {
            using Type = engine::Widget::TouchEventType;
            switch (type) {
            case Type::Began:
                sender->setScale(static_cast<float>(YL::btscale));
                break;
            case Type::Canceled:
                sender->setScale(1);
                break;
            case Type::Ended:
                sender->setScale(1);
                if (auto self = weak.lock()) {
                    self->onTileReleased(kind, weakTile.lock());
                }
                break;
            case Type::Moved:
                break;
            }
        });
}

void RoomListLayer::onTileReleased(int kind, const std::shared_ptr<engine::Node>& tile) {
    // The previous choice is cleared first, so a tap that finds no game does not leave the last
    // game selected.
    hall_->setGameInfo(nullptr);
    const std::string kindText = std::to_string(kind);
    if (const auto app = hall_->getApp()) {
        for (const auto& item : app->_gameList) {
            if (item.KindID == kindText) {
                // The entry is copied into a shared object, so the hall and a running download
                // keep a valid one even if the app's list is replaced meanwhile.
                auto entry = std::make_shared<base::GameListItem>(item);
                hall_->setGameInfo(entry);
                btnTouched(entry, tile);
                return;
            }
        }
    }
    toast(kNoGameInfoText);
}

void RoomListLayer::buildMask(const std::shared_ptr<engine::Node>& tile) {
    // The tiles belong to the hall and can outlast a page, so an existing mask is kept rather than
    // stacked twice. With APPSTORE_VERSION set there is no mask, and showStartMask then returns
    // without recording a display.
    if (base::appdf().APPSTORE_VERSION || tile->getChildByName(kMaskName)) {
        return;
    }
    const auto size = tile->getContentSize();
    const engine::Vec2 centre{size.width / 2, size.height / 2};

    auto mask = engine::Node::create();
    mask->setName(kMaskName);
    mask->setContentSize(size);
    mask->setVisible(false);

    auto oval = engine::Sprite::create("GameList/tuoyuan.png");
    oval->setPosition(centre);
    mask->addChild(oval);

    auto background = engine::Sprite::create("GameList/timerbg.png");
    background->setName(kMaskBackground);
    background->setPosition(centre);
    mask->addChild(background);
    // The parts below are children of the background, so they are centred by its size and not by
    // the tile's.
    const auto inner = background->getContentSize();
    const engine::Vec2 innerCentre{inner.width / 2, inner.height / 2};

    auto timer = engine::ProgressTimer::create(engine::Sprite::create("GameList/timesp.png"));
    timer->setName(kMaskTimer);
    timer->setType(engine::ProgressTimerType::Radial);
    timer->setPercentage(0);
    timer->setPosition(innerCentre);
    background->addChild(timer);

    auto label = engine::Label::createWithSystemFont("0", "Arial", 32);
    label->setName(kMaskLabel);
    label->setPosition(innerCentre);
    label->setVisible(false);
    background->addChild(label);

    auto arrow = engine::Sprite::create("GameList/jiantou.png");
    arrow->setName(kMaskArrow);
    arrow->setPosition(innerCentre);
    arrow->setVisible(true);
    background->addChild(arrow);

    tile->addChild(mask);
}

void RoomListLayer::loadEnterRoomCounts() {
    enterRoomCounts_.clear();
    const auto counts = HallScene::readJsonObjectFile(HallScene::kEnterRoomFile);
    for (const auto& [room, count] : counts.items()) {
        // Counts that are not numbers are left out, and checkSeverCloseTiyan then treats such a
        // room as one with no recorded entries. The keys are room ids as text.
        if (const auto n = json::numberOf(count)) {
            enterRoomCounts_[room] = *n;
        }
    }
}

// ---- Tap --------------------------------------------------------------------------------------------

void RoomListLayer::btnTouched(const Entry& entry, const std::shared_ptr<engine::Node>& tile) {
    ExternalFun::playClickEffect();
    std::weak_ptr<RoomListLayer> weak = std::static_pointer_cast<RoomListLayer>(shared_from_this());
    // The callback runs when loadGame finds the game ready to play; on the download and update
    // ways it is dropped without being called.
    loadGame(entry, tile, [weak](const Entry& ready) {
        if (auto self = weak.lock()) {
            self->enterGameinfo(ready);
        }
    });
}

// Picks the way for a tapped game. With no version on record the whole archive is fetched; with 3
// on record and 5 on the server the files are updated; with equal versions the game is entered,
// provided its folder exists. The mark is tested before all of this, so a game is not entered or
// fetched again while its files are being written.
void RoomListLayer::loadGame(const Entry& entry, const std::shared_ptr<engine::Node>& tile,
                             const ReadyFn& ready) {
    if (!entry) {
        toast(language("game_tips_1"));
        return;
    }
    const auto kind = kindOf(*entry);
    if (kind && isMarked(*kind)) {
        toast(entry->GameName + language("game_tips_2"));
        return;
    }
    const auto versions = versionStore();
    // A kind that cannot be read or a missing version store counts as version 0, which leads to
    // the whole download below.
    const double stored = kind && versions ? versions->getGameVersion(*kind) : 0;
    // On Windows the game is entered whatever version is on record, so nothing is downloaded or
    // updated from here.
    if (onWindows()) {
        ready(entry);
        return;
    }
    if (stored <= 0) {
        downloadGame(entry, tile);
        return;
    }
    // With APPSTORE_VERSION set an older version is not updated; it goes on to the folder check
    // like a current one.
    if (stored < entry->ServerResVersion && !base::appdf().APPSTORE_VERSION) {
        updateGame(entry, tile);
        return;
    }
    // A current version on record whose package is not in the writable folder (the installation records
    // the versions of the games it names at its first start) is no game to play: it is fetched like a
    // new one.
    if (!kind || !engine::FileUtils::getInstance().isDirectoryExist(base::appdf().gamepath +
                                                                   std::to_string(*kind) + "/")) {
        downloadGame(entry, tile);
        return;
    }
    ready(entry);
}

// ---- Whole-archive download -------------------------------------------------------------------------

std::optional<std::string> RoomListLayer::pickMirror() const {
    const char* key = base::appdf().typeID == 1 ? "game_res_downloadUrl_64" : "game_res_downloadUrl";
    const auto app = hall_->getApp();
    if (!app || !app->serverConfig().is_object()) {
        return std::nullopt;
    }
    const auto& config = app->serverConfig();
    const auto it = config.find(key);
    if (it == config.end() || !it->is_array()) {
        return std::nullopt;
    }
    std::vector<std::string> mirrors;
    for (const auto& m : *it) {
        // Empty and non-text entries are dropped before the draw, so the random pick cannot land
        // on an unusable mirror.
        if (m.is_string() && !m.get_ref<const std::string&>().empty()) {
            mirrors.push_back(m.get<std::string>());
        }
    }
    if (mirrors.empty()) {
        return std::nullopt;
    }
    // The draw runs from 1 to the number of mirrors, both included, so one is taken off for the
    // index: with three mirrors a draw of 3 gives index 2. The empty list is turned away above
    // because it would leave no valid range.
    const auto pick = engine::Random::getInstance().integer(1, static_cast<int64_t>(mirrors.size()));
    return mirrors[static_cast<size_t>(pick - 1)];
}

void RoomListLayer::showStartMask(int kind, const std::shared_ptr<engine::Node>& tile) {
    auto mask = maskOf(tile);
    if (!mask) {
        return;
    }
    mask->setVisible(true);
    if (auto background = mask->getChildByName(kMaskBackground)) {
        background->setVisible(true);
    }
    auto label = std::dynamic_pointer_cast<engine::Label>(maskPart(mask, kMaskLabel));
    auto arrow = maskPart(mask, kMaskArrow);
    if (label) {
        // The label is built hidden: a starting download shows its "0%".
        label->setString("0%");
        label->setVisible(true);
    }
    // Arrow and label sit on the same centre point, so one is hidden while the other shows.
    if (arrow) {
        arrow->setVisible(false);
    }
    // The record lets later progress reports find the tile by kind. It holds the nodes weakly, so
    // parts that have gone are skipped by the display methods.
    displays_[kind] = KindDisplay{mask, label, arrow};
}

void RoomListLayer::downloadGame(const Entry& entry, const std::shared_ptr<engine::Node>& tile) {
    // This number keys the mark, the display and the stored version. It is worked out as in
    // loadGame, with gameid as the fallback, so that the mark set here is the one loadGame tests.
    const int kind = kindOf(*entry).value_or(entry->gameid);
    if (isUpdating(kind)) {
        toast(language("game_tips_3"));
        return;
    }
    const std::string failText = " “" + entry->GameName + "” " + language("game_tips_5");
    // The module folder comes from the server and names where the archive is stored and unpacked.
    if (!isSafeModuleFolder(entry->Module)) {
        print{"game download refused, the module folder is unsafe, kind", kind};
        toast(failText);
        return;
    }
    // From here on every way out has to take the mark off again: no mirror, a failed transfer and
    // the end of the unpacking each do so.
    markDownload(kind);
    const auto mirror = pickMirror();
    if (!mirror) {
        print{"game download: no game mirror in the server configuration, kind", kind};
        unmarkDownload(kind);
        toast(failText);
        return;
    }
    const std::string& module = entry->Module;
    // For the module "download/7/" the folder name is "download/7", the address ends in
    // "/download/7.zip" and the file name is "7.zip". The archive is stored and unpacked in the
    // writable "download/" folder.
    const std::string folderName = module.substr(0, module.size() - 1);
    const std::string address = *mirror + "/" + folderName + ".zip";
    const std::string fileName = folderName.substr(folderName.find('/') + 1) + ".zip";
    const std::string folder = writable() + "download/";

    showStartMask(kind, tile);

    std::weak_ptr<RoomListLayer> weak = std::static_pointer_cast<RoomListLayer>(shared_from_this());
    // The version is taken when the download starts. If the server's version rises during the
    // transfer, the lower number is recorded and the next tap leads to an update.
    const double version = entry->ServerResVersion;
    const std::string name = entry->GameName;
    // The version store outlives a page; the mark is process-wide and must end with the download even
    // when the page is gone, or the hall would refuse log-out for good.
    auto versions = versionStore();
    native::downFileAsync(address, fileName, folder, [=](int code, const native::CallbackValue& value) {
        // Progress reports come before the final one and leave the mark in place. Any other code
        // except DOWN_COMPELETED is handled as a failure.
        if (code == base::AppDF::DOWN_PRO_INFO) {
            if (auto self = weak.lock()) {
                // A report that carries no integer is shown as 0 percent.
                const auto* percent = std::get_if<int64_t>(&value);
                self->showGameProgress(kind, percent ? static_cast<double>(*percent) : 0);
            }
            return;
        }
        if (code != base::AppDF::DOWN_COMPELETED) {
            unmarkDownload(kind);
            if (auto self = weak.lock()) {
                self->hideGameProgress(kind, false);
                self->toast(failText);
            }
            return;
        }
        const std::string archive = folder + fileName;
        // The mark stays set while the archive is unpacked, so a tap in that time is answered with
        // the message of loadGame and the half-written folder is not entered.
        native::unZipAsync(archive, folder, [=](int result) {
            unmarkDownload(kind);
            engine::FileUtils::getInstance().removeFile(archive);
            // The version is recorded only after a successful unpacking, so a broken archive does
            // not pass as an installed game. This comes before the page check, because the
            // installation counts even when the page has been closed.
            if (result == 1 && versions) {
                versions->setGameVersion(engine::PlistValue(version), kind);
            }
            auto self = weak.lock();
            if (!self) {
                return;
            }
            if (result == 1) {
                self->hideGameProgress(kind, true);
                self->toast(name + " " + self->language("game_tips_4"));
            } else {
                // A refused or broken archive: nothing was installed; the tile offers the download again.
                print{"game archive not installed, kind", kind};
                self->hideGameProgress(kind, false);
                self->toast(failText);
            }
        });
    });
}

// ---- Per-file update --------------------------------------------------------------------------------

void RoomListLayer::updateGame(const Entry& entry, const std::shared_ptr<engine::Node>& tile) {
    const int kind = kindOf(*entry).value_or(entry->gameid);
    if (isUpdating(kind)) {
        toast(language("game_tips_3"));
        return;
    }
    // The mask has to be shown first: onGameZipUpdate can fail at once, and onUpdateResult then
    // needs the recorded display to bring the tile back.
    showStartMask(kind, tile);
    onGameZipUpdate(entry);
}

void RoomListLayer::onGameZipUpdate(const Entry& entry) {
    if (!entry) {
        return;
    }
    const int kind = kindOf(*entry).value_or(entry->gameid);
    // Tested again because this method can also be called without updateGame; a second updater
    // would write into the same folder as the first.
    if (isUpdating(kind)) {
        return;
    }
    markDownload(kind);
    // onUpdateResult receives just the kind, so the entry is kept here to find the game in the
    // list again.
    _downgameinfo[kind] = entry;
    const auto mirror = pickMirror();
    if (!mirror || !isSafeModuleFolder(entry->Module)) {
        print{mirror ? "game update refused, the module folder is unsafe, kind"
                     : "game update: no game mirror in the server configuration, kind",
              kind};
        // An early refusal takes the same way as a failed update, which clears the mark, shows the
        // message and resets the tile.
        onUpdateResult(false, "", kind);
        return;
    }
    const std::string& module = entry->Module;
    const std::string base = writable();
    // The module already ends in a slash, so none is added after it: "download/7/" gives
    // "/download/7/res/filemd5List.json" behind the mirror, and the same path below the writable
    // folder for the local list.
    auto updater =
        HallUpdate::create(*mirror + "/" + module + "res/filemd5List.json", base + module,
                           base + module + "res/filemd5List.json", *mirror + "/download/", entry->gameid);
    // Recorded before the start, so that a failure reported at once leaves the kind free.
    yl().updateList[kind] = updater;
    // The update list owns the updater, while the page keeps a weak reference, by which the
    // destructor recognises its own updates.
    updaters_[kind] = updater;
    updater->upDateClient(std::static_pointer_cast<RoomListLayer>(shared_from_this()));
}

void RoomListLayer::onUpdateProgress(double /*filePercent*/, const std::string& /*fileName*/,
                                     double totalPercent, int kind) {
    // The tile shows the progress of the whole update; the percentage and name of the single file
    // are not used.
    showGameProgress(kind, totalPercent);
}

void RoomListLayer::onUpdateResult(bool good, const std::string& message, int kind) {
    base::dismissTouchFilter();
    // Done before the outcome is looked at, so success and failure both free the mark.
    unmarkDownload(kind);
    if (good) {
        hideGameProgress(kind, true);
        const auto remembered = _downgameinfo.find(kind);
        const auto app = hall_->getApp();
        const auto versions = versionStore();
        if (app && versions && remembered != _downgameinfo.end() && remembered->second) {
            // The version comes from the app's present list rather than from the remembered entry,
            // whose KindID serves only to find the game there.
            for (const auto& item : app->_gameList) {
                if (item.KindID == remembered->second->KindID) {
                    versions->setGameVersion(engine::PlistValue(item.ServerResVersion), kind);
                    break;
                }
            }
        }
        // A kind without a name in this table is announced with a general word for a game.
        const auto& names = yl().GAME_NOTICE_TYPE;
        const auto name = names.find(kind);
        toast((name != names.end() ? name->second : std::string("游戏")) + language("game_tips_4"));
        return;
    }
    toast(message.empty() ? language("game_tips_5") : message);
    // Without this the updater would stay in the list, isUpdating would remain true and each new
    // tap on the game would be refused.
    yl().updateList.erase(kind);
    if (engine::Director::getInstance().getRunningScene()) {
        failureDisplay(kind);
        // For a kind that was never displayed the index creates an empty record; its label locks
        // to null and nothing is written.
        if (auto label = displays_[kind].label.lock()) {
            label->setString("");
        }
    }
}

// ---- Tile display -----------------------------------------------------------------------------------

void RoomListLayer::showGameProgress(int kind, double percent) {
    // An update started without a tile has no display record, and its reports end here.
    const auto it = displays_.find(kind);
    if (it == displays_.end()) {
        return;
    }
    if (auto label = it->second.label.lock()) {
        // The format rounds to a whole number: 41.7 is shown as "42%".
        label->setString(fmt::sprintf("%.f%%", percent));
        label->setVisible(true);
    }
    if (auto arrow = it->second.arrow.lock()) {
        arrow->setVisible(false);
    }
    if (auto timer =
            std::dynamic_pointer_cast<engine::ProgressTimer>(maskPart(it->second.mask.lock(), kMaskTimer))) {
        timer->setPercentage(static_cast<float>(percent));
    }
}

void RoomListLayer::hideGameProgress(int kind, bool success) {
    // The two outcomes look different: a failure keeps the mask on the tile and shows the arrow,
    // while a success hides the mask and so uncovers the tile.
    if (!success) {
        failureDisplay(kind);
        return;
    }
    const auto it = displays_.find(kind);
    if (it == displays_.end()) {
        return;
    }
    if (auto mask = it->second.mask.lock()) {
        mask->setVisible(false);
    }
    if (auto label = it->second.label.lock()) {
        label->setVisible(false);
    }
    // Label and arrow go back to the state buildMask gave them, although the hidden mask covers
    // both for now.
    if (auto arrow = it->second.arrow.lock()) {
        arrow->setVisible(true);
    }
}

// Leaves the tile masked with the arrow showing and the ring at 0, the sign that the game can be
// fetched again. The parts are checked one by one, since any of them may have gone with the tile.
void RoomListLayer::failureDisplay(int kind) {
    const auto it = displays_.find(kind);
    if (it == displays_.end()) {
        return;
    }
    auto mask = it->second.mask.lock();
    if (mask) {
        mask->setVisible(true);
        if (auto background = mask->getChildByName(kMaskBackground)) {
            background->setVisible(true);
        }
    }
    if (auto label = it->second.label.lock()) {
        label->setVisible(false);
    }
    if (auto arrow = it->second.arrow.lock()) {
        arrow->setVisible(true);
    }
    if (auto timer = std::dynamic_pointer_cast<engine::ProgressTimer>(maskPart(mask, kMaskTimer))) {
        timer->setPercentage(0);
    }
}

// ---- Entry ------------------------------------------------------------------------------------------

void RoomListLayer::enterGameinfo(const Entry& entry) {
    hall_->updateEnterGameInfo(entry);
    hall_->addGameSearchpath(entry->gameid);
    // The first room of this order is the default: it becomes the current room below or is entered
    // directly.
    const auto rooms = sortedRooms(*entry);
    if (rooms.empty()) {
        toast(language("room_maintenance"));
        hall_->refreshRoomList();
        return;
    }
    auto& user = GlobalUserItem();
    const int kind = entry->gameid;
    // For these kinds the first room is made the current one before the room page opens, and the
    // number of rooms plays no part. A room without an index counts as index 1.
    if (yl().GAME_TYPE_BAIREN.count(kind)) {
        const auto& first = rooms.front();
        user.nCurRoomIndex = first._nRoomIndex.value_or(1);
        user.nCurGameKind = first.wKindID;
        user.nCurRoomID = first.wServerID;
        hall_->onChangeShowMode(YL::SCENE_ROOM, quickStart_, entry);
        user.bNoroomList = false;
        return;
    }
    // With two or more rooms the player chooses on the room page; otherwise the page is skipped
    // and the first room is entered.
    if (user.GetGameRoomCount(kind) >= 2) {
        hall_->onChangeShowMode(YL::SCENE_ROOM, quickStart_, entry);
        user.bNoroomList = false;
        return;
    }
    user.nCurGameKind = kind;
    // The status is tested on the direct way only; the two ways through the room page return
    // before this point.
    if (entry->status != 0) {
        toast(language("room_maintenance"));
        hall_->refreshRoomList();
        return;
    }
    onEnterGame(rooms.front(), false);
    // True marks the one way that skipped the room page; the ways through that page set it to
    // false.
    user.bNoroomList = true;
}

void RoomListLayer::onEnterGame(const GameServerItem& room, bool /*quick*/) {
    auto& user = GlobalUserItem();
    // The room has to be stored before the start, because onStartGame of the hall takes no room as
    // an argument.
    user.nCurRoomIndex = room._nRoomIndex.value_or(1);
    user.nCurGameKind = room.wKindID;
    user.nCurRoomID = room.wServerID;
    hall_->onStartGame();
}

// ---- Dormant operations -----------------------------------------------------------------------------

bool RoomListLayer::isShowDownload(const base::GameListItem* entry) const {
    // Follows the version rules of loadGame but starts nothing. A missing entry or an unreadable
    // kind counts as needing a download, and this is tested before the Windows exception.
    if (!entry) {
        return true;
    }
    const auto kind = kindOf(*entry);
    if (!kind) {
        return true;
    }
    if (onWindows()) {
        return false;
    }
    const auto versions = versionStore();
    const double stored = versions ? versions->getGameVersion(*kind) : 0;
    // A recorded version is not enough for a false answer: for kind 7 the module
    // "download.7.views.RoomView" must also exist.
    if (stored <= 0 || stored < entry->ServerResVersion) {
        return true;
    }
    // The game's room view is present once its package is installed.
    return !base::ModuleRegistry::instance().exists("download." + entry->KindID + ".views.RoomView");
}

bool RoomListLayer::checkSeverCloseTiyan(int roomId) const {
    const auto app = hall_->getApp();
    double limit = 0;
    if (app && app->serverConfig().is_object()) {
        const auto& config = app->serverConfig();
        if (const auto it = config.find("experienceLimit"); it != config.end() && it->is_object()) {
            limit = json::number(*it, std::to_string(roomId)).value_or(0);
        }
    }
    // Zero means no limit, and it is also what a missing app, configuration or room entry leaves
    // here.
    if (limit == 0) {
        return true;
    }
    const auto count = enterRoomCounts_.find(std::to_string(roomId));
    // The limit itself is still allowed: with a limit of 3, a count of 3 gives true and a count of
    // 4 gives false. A room with no recorded count gives true.
    return !(count != enterRoomCounts_.end() && limit < count->second);
}

bool RoomListLayer::comperEnterWithRoomid(int roomId) const {
    return checkSeverCloseTiyan(roomId);
}

void RoomListLayer::btnanimation(const std::vector<std::shared_ptr<engine::Node>>& tiles) {
    for (size_t i = 0; i < tiles.size(); ++i) {
        if (!tiles[i]) {
            continue;
        }
        // Each tile starts 0.1 seconds after the one before: the third has index 2, waits 0.2 +
        // 0.1 seconds and then pulses for 0.35 seconds, ending at scale 1. A null tile is skipped
        // but keeps its place in the timing.
        tiles[i]->runAction(engine::Sequence::create(
            engine::DelayTime::create(0.1 * static_cast<double>(i)), engine::DelayTime::create(0.1),
            engine::ScaleTo::create(0.1, 0.98f), engine::ScaleTo::create(0.1, 1.02f),
            engine::ScaleTo::create(0.1, 0.98f), engine::ScaleTo::create(0.05, 1.0f)));
    }
}

void RoomListLayer::onUpdataNotify() {
    toast(language("game_tips_7"));
}

void RoomListLayer::showGameUpdateWait() {}

void RoomListLayer::showPopWait(std::optional<int> kind) {
    hall_->showPopWait(kind);
}

void RoomListLayer::dismissPopWait() {
    hall_->dismissPopWait();
}

void RoomListLayer::onStartGame(int roomIndex) {
    // An index that GetRoomInfo does not know starts nothing, and no message is shown.
    if (GlobalUserItem().GetRoomInfo(roomIndex)) {
        hall_->onStartGame();
    }
}

void RoomListLayer::updateEnterGameInfo(const Entry& entry) {
    hall_->updateEnterGameInfo(entry);
}

// ---- Helpers ----------------------------------------------------------------------------------------

std::shared_ptr<base::Version> RoomListLayer::versionStore() const {
    const auto app = hall_->getApp();
    // The result is null when there is no app, so callers test it before reading or writing a
    // version.
    return app ? app->getVersionMgr() : nullptr;
}

std::string RoomListLayer::language(const std::string& key) const {
    return yl().getLanguage(key);
}

void RoomListLayer::toast(const std::string& text) {
    base::showToast(this, text);
}

void RoomListLayer::loadModule() {
    auto& registry = base::ModuleRegistry::instance();
    registry.require(kRoomStripModule);
    // The room strip is required outright, while this module is loaded only when the registry
    // knows it, so its absence does not stop the page.
    if (registry.exists(kScrollDigitalModule)) {
        registry.require(kScrollDigitalModule);
    }
}

} // namespace client
