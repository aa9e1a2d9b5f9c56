#pragma once

#include "base/app/models/GameListItem.h"
#include "client/app/controllers/HallUpdate.h"
#include "client/plaza/models/GameServerItem.h"
#include "engine/Scene.h"

#include <nlohmann/json_fwd.hpp>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace base {
class Version;
}

namespace engine {
class Label;
class PageView;
class ProgressTimer;
class Sprite;
} // namespace engine

namespace client {

class HallPages;

// The hall's home page, the game list: an empty full-screen layer that gives the hall layout's game
// tiles their behaviour. A tap on a live tile makes sure the game's package is on the device and
// current (a whole-archive download for a game never installed, a file-by-file update through
// HallUpdate for one whose stored version is below the server's) and then opens the game's room page
// or enters its only room. While a kind downloads or updates, its tile shows a circular progress mask.
class RoomListLayer : public engine::Layer, public HallUpdateListener {
public:
    using Ptr = std::shared_ptr<RoomListLayer>;
    using Entry = std::shared_ptr<base::GameListItem>;
    using ReadyFn = std::function<void(const Entry& entry)>;

    static constexpr const char* kModuleName = "client.plaza.views.layer.plaza.RoomListLayerEx";
    // The tile size given to tiles 1 to 3.
    static constexpr float kTileWidth = 334;
    static constexpr float kTileHeight = 496;
    // The text of a tile whose kind has no game-list entry.
    static constexpr const char* kNoGameInfoText = "Game room information was not obtained successfully!";
    // The tag of the jackpot number on a tile.
    static constexpr int kJackpotTag = 100;

    // Made by the hall's page stack for the game-list page; the quick-start flag is handed on to the
    // room page.
    static Ptr create(std::shared_ptr<HallPages> hall, bool quickStart = false);

    RoomListLayer(std::shared_ptr<HallPages> hall, bool quickStart);
    ~RoomListLayer() override;

    // ---- Tiles ---------------------------------------------------------------------------------------
    // The live tiles: tile number (1, 2) to the kind it stands for (201, 211).
    static const std::map<int, int>& liveTiles();
    // Plays the click sound and runs loadGame with enterGameinfo as the ready operation.
    void btnTouched(const Entry& entry, const std::shared_ptr<engine::Node>& tile);
    // Decides per tap: refuse, download, update, or go on with the ready operation.
    void loadGame(const Entry& entry, const std::shared_ptr<engine::Node>& tile, const ReadyFn& ready);

    // ---- Download and update -------------------------------------------------------------------------
    void downloadGame(const Entry& entry, const std::shared_ptr<engine::Node>& tile);
    void updateGame(const Entry& entry, const std::shared_ptr<engine::Node>& tile);
    void onGameZipUpdate(const Entry& entry);
    void showGameProgress(int kind, double percent);
    void hideGameProgress(int kind, bool success);

    void onUpdateProgress(double filePercent, const std::string& fileName, double totalPercent,
                          int kind) override;
    void onUpdateResult(bool good, const std::string& message, int kind) override;

    // ---- Entry ---------------------------------------------------------------------------------------
    // Once the package is current: the room page, or the only room directly.
    void enterGameinfo(const Entry& entry);
    void onEnterGame(const GameServerItem& room, bool quick = false);

    // ---- Operations no path of the client reaches ----------------------------------------------------
    // Whether a tile should show its mask.
    bool isShowDownload(const base::GameListItem* entry) const;
    // The trial limit of a room: false when its entries counted in "enterRoomidInfo.txt" exceed the
    // limit the server configuration's experienceLimit gives for it.
    bool checkSeverCloseTiyan(int roomId) const;
    bool comperEnterWithRoomid(int roomId) const;
    // Staggered bounce of the tiles.
    void btnanimation(const std::vector<std::shared_ptr<engine::Node>>& tiles);
    void initDonwLoadList() {}
    void onUpdataNotify();
    void showGameUpdateWait();
    void showPopWait(std::optional<int> kind = std::nullopt);
    void dismissPopWait();
    void onStartGame(int roomIndex);
    void updateEnterGameInfo(const Entry& entry);

    // The jackpot number of kind 119 (fruitslot): rolling digits of the hall's jackpot divided by 1000
    // and cut toward zero to two decimals, strip spacing 27.5, tagged kJackpotTag; nothing for another
    // kind. The table is not read.
    std::shared_ptr<engine::Node> iconSpecilCreate(int kind, const nlohmann::json& table);
    // Adds that number to the tile, hidden, at scale 0.8 near its centre, unless the tile has a child
    // tagged kJackpotTag already.
    void iconSpecilAdd(int kind, const nlohmann::json& table, const std::shared_ptr<engine::Node>& tile);
    void iconSpecilUpdate() {}
    // With onlyShowLand of GlobalUserItem: the list view hidden and the room view of kind 100 (land) as
    // the hall panel's child "landnode" at height 53; otherwise the list view shown and "landnode"
    // removed. No game of kind 100 exists in this edition, so the room view is the room strip layer.
    void onlyshow100();

    // ---- The cycling page view (nothing creates it) ---------------------------------------------------
    // A page view of the download, copy and agent pages with a row of page dots; the next page follows
    // 0, 1, 2, 0.
    void initCyclePageview();
    void addPageItem(const std::shared_ptr<engine::Node>& page);
    // One dot per page ("plaza/plazz/pointl.png"), 20 apart for one page, else 30, under the view.
    void initPagePoint();
    // The dot of the page shows "plaza/plazz/pointh.png", the others "plaza/plazz/pointl.png".
    void selectPageBall(long index);
    void playNextPage();
    // Pages cloned from the share templates; nothing when there is no template.
    // The download page: its button opens downurl of URLconfig in GlobalUserItem.
    std::shared_ptr<engine::Node> clone_toDownGameWeb();
    // The copy page, with the armature "datingdonghua_fenxiangyingdajiang".
    std::shared_ptr<engine::Node> clone_copyLayer();
    void add_copyLayer();
    // The agent page, with four looping skeleton animations from "plaza/Aram/angent/" (or
    // "plaza/Aram/angent_%d/" with the configuration's agentIconType).
    std::shared_ptr<engine::Node> clone_AngentLayer();
    void addShareAgent();
    // The customer-service page with the looping "plaza/Aram/KeFuContact/zaixiankf.csb".
    void add_kefuContactLayer();

    // The templates of those pages and the list view that onlyshow100 hides; nothing sets them.
    struct ShareTemplates {
        std::shared_ptr<engine::Node> downGameWeb;
        std::shared_ptr<engine::Node> copyLayer;
        std::shared_ptr<engine::Node> agentLayer;
        std::shared_ptr<engine::Node> kefuContact;
    };
    ShareTemplates shareTemplates;
    std::shared_ptr<engine::Node> m_listView;
    std::shared_ptr<engine::PageView> m_pageView;
    std::vector<std::shared_ptr<engine::Sprite>> m_pagePoints;

    // ---- Download marks and update state (process-wide) ----------------------------------------------
    // Marks a kind as downloading or updating in GlobalUserItem's tabDownloadList.
    static void markDownload(int kind);
    static void unmarkDownload(int kind);
    static bool isMarked(int kind);
    // Whether a per-file update of the kind runs: its entry in yl().updateList is present and not 0.
    static bool isUpdating(int kind);

    // Whether a module folder from the server is one this layer may download into: "download/", then
    // a plain relative folder, ending with "/".
    static bool isSafeModuleFolder(const std::string& module);

    // What the page keeps of the server configuration.
    const nlohmann::json& downUrlList() const { return *m_downUrlLsit; }
    const nlohmann::json& gameVersionList() const { return *m_game_ver_list; }
    // The room entry counts loaded at construction.
    const std::map<std::string, double>& enterRoomCounts() const { return enterRoomCounts_; }

    // The module: loads the room strip layer (and the rolling digits when present).
    static void loadModule();

private:
    struct KindDisplay {
        std::weak_ptr<engine::Node> mask;
        std::weak_ptr<engine::Label> label;
        std::weak_ptr<engine::Node> arrow;
    };

    void wireTile(const std::shared_ptr<engine::Node>& tile, int kind);
    void onTileReleased(int kind, const std::shared_ptr<engine::Node>& tile);
    void buildMask(const std::shared_ptr<engine::Node>& tile);
    // Shows the tile's mask with "0%" and remembers its nodes for the kind.
    void showStartMask(int kind, const std::shared_ptr<engine::Node>& tile);
    void failureDisplay(int kind);
    // A uniformly random mirror of the build's game mirror list, drawn anew each time.
    std::optional<std::string> pickMirror() const;
    void loadEnterRoomCounts();
    std::shared_ptr<base::Version> versionStore() const;
    std::string language(const std::string& key) const;
    void toast(const std::string& text);

    std::shared_ptr<HallPages> hall_;
    bool quickStart_ = false;
    // m_spDownloadMask<kind>, m_labDownloadTip<kind>, m_labDownloadjt<kind>.
    std::map<int, KindDisplay> displays_;
    // _downgameinfo<kind>: the entry being updated.
    std::map<int, Entry> _downgameinfo;
    // The updaters this page started, by kind.
    std::map<int, std::weak_ptr<HallUpdate>> updaters_;
    std::unique_ptr<nlohmann::json> m_downUrlLsit;
    std::unique_ptr<nlohmann::json> m_game_ver_list;
    std::map<std::string, double> enterRoomCounts_;
};

} // namespace client
