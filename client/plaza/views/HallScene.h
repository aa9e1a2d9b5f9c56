#pragma once

#include "base/packages/mvc/ViewBase.h"
#include "client/gamemodel/GameHall.h"
#include "client/plaza/models/ViewFrame.h"
#include "client/plaza/views/ScreenModules.h"
#include "client/plaza/views/layer/plaza/BroadcastLayer.h"
#include "engine/Math.h"

#include <nlohmann/json_fwd.hpp>

#include <any>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace base {
class AppBase;
class MyApp;
class PopWait;
struct GameListItem;
} // namespace base

namespace engine {
class Action;
class Button;
class EventCustom;
class EventListenerCustom;
class Widget;
} // namespace engine

namespace client {

class GameFrameEngine;
class HeadSprite;
struct EnterGameInfo;
struct GameServerItem;

// The hall: the scene the player sees from a successful logon until log-out (module
// "client.plaza.views.HallScene"; the logon scene enters it with a 1 s fade). It shows the hall layout
// with its four bars and the game tiles, keeps one page at a time in its page container `panel` (a
// stack of page ids, _sceneRecord), owns the game connection (for which it is the first view frame)
// and is the view callback of the logon connection, routing results and pushes to the open screens.
// It loads the hall's HTTP data, holds the counted waiting popup every screen uses while it runs, and
// makes the marquee bars of the game views.
//
// Screens and game controllers reach it as their owner (hold it by std::weak_ptr); the game connection
// reaches it as its view frame (ViewFrame), a game model through GameHall, the logon connection as the
// running scene's view. Everything runs on the main thread; replies and pushes that arrive after the
// hall has left the screen change nothing.
class HallScene : public base::ViewBase, public ViewFrame, public GameHall, public LabaOwner {
public:
    using Ptr = std::shared_ptr<HallScene>;

    // The module name, without the width word.
    static constexpr const char* kModuleName = "client.plaza.views.HallScene";

    // --- Button ids -----------------------------------------------------------------------------------
    static constexpr int BT_EXIT = 1;
    static constexpr int BT_RECHARGE = 4;
    static constexpr int BT_BANK = 9;
    static constexpr int BT_EXCHANGE = 15;
    static constexpr int BT_TRUMPET = 18;
    static constexpr int BT_PERSON = 19;
    static constexpr int BT_KEFU = 21;
    static constexpr int BT_NOTIC = 23;
    static constexpr int BT_RELIEF = 24;
    static constexpr int BT_BINGDINGMOBILE = 25;
    static constexpr int BT_Kefu_Bubble = 26;
    static constexpr int BT_Mail_Bubble = 27;
    static constexpr int BT_TUIG = 28;
    static constexpr int BT_bindIntru = 29;
    static constexpr int BT_bindIntru_ok = 30;
    static constexpr int BT_GIVEMONEY = 31;
    static constexpr int BT_CHECKIN = 32;
    static constexpr int BT_BINGDINGMOBILEGIFT = 33;
    static constexpr int BT_FIRSTRECHARDEGIFT = 34;

    // --- Fixed values ---------------------------------------------------------------------------------
    static constexpr double kDebounceSeconds = 1.0;  // per button, on the monotonic clock
    static constexpr double kPopWaitSeconds = 10.0;  // the waiting popup's default self-dismissal
    static constexpr double kSlideSeconds = 0.2;     // pages and bars
    static constexpr double kBubbleSeconds = 20.0;   // both bubbles hidden after construction
    static constexpr int kReconnectActionTag = 9999; // the game reconnection's action
    static constexpr int kReconnectTicks = 10;       // ticks of a reconnection run, 2 s apart
    static constexpr double kReconnectPeriod = 2.0;
    static constexpr int kReconnectGiveUpAfter = 30; // reconnectToGameScoket(n) with n above it gives up
    static constexpr float kMoveBottomBtnBy = 330;   // the customer-service button shift
    // Key-value store keys of the hall.
    static constexpr const char* kMailBubbleDay = "mailBubbleDay";
    static constexpr const char* kKefuBubbleDay = "kefuBubbleDay";
    static constexpr const char* kFreegoldDay = "freegoldDay";
    static constexpr const char* kHadEnterGame = "hadEnterGame";
    static constexpr const char* kHasRechargeCount = "hasRechargeCount";
    // Files of the hall in the writable folder.
    static constexpr const char* kMyMailFile = "myMail.txt";
    static constexpr const char* kNoticeMailFile = "noticeMail.txt";
    static constexpr const char* kKefuFeedbackFile = "kefuFeedback.txt";
    static constexpr const char* kEnterRoomFile = "enterRoomidInfo.txt";

    HallScene(base::AppBase& app, std::string name);
    ~HallScene() override;

    // The application object as the client's MyApp (the version store, the game list, the server
    // configuration); the running one when the view's own application is no MyApp; may be null.
    std::shared_ptr<base::MyApp> myApp() const;
    // The hall as a shared pointer.
    Ptr self();

    // --- Data other code reads or writes ----------------------------------------------------------------
    // Notices and mails: the last notice reply, with pushed mails put in front of its mail list. The
    // mail list is shared with the mailbox page (mail_tab), which changes it in place.
    struct SystemNotice {
        std::shared_ptr<nlohmann::json> noticelist; // [{title, pop, scroll, content, date, status}]
        std::shared_ptr<nlohmann::json> emaillist;  // [{idx, title, sender, content, createtime, status}]
    };
    // A bottom-bar button that shifts left, with its position at construction.
    struct MoveBtn {
        std::shared_ptr<engine::Node> button;
        engine::Vec2 position;
    };

    std::shared_ptr<GameFrameEngine> _gameFrame;
    std::vector<int> _sceneRecord; // page ids, bottom first
    std::shared_ptr<engine::Node> panel;
    std::shared_ptr<engine::Node> roomPanel;
    std::shared_ptr<engine::Node> _AreaTop;
    std::shared_ptr<engine::Node> _AreaBottom;
    std::shared_ptr<engine::Node> panel_left;
    std::shared_ptr<engine::Node> panel_right;
    std::shared_ptr<engine::Node> _notify;
    std::shared_ptr<BroadcastLayer> broadcast;
    std::shared_ptr<BroadcastLayer> gamebroadcast;
    std::optional<SystemNotice> m_tabSystemNotice;
    std::shared_ptr<engine::Node> msgRedPointSp;
    std::shared_ptr<engine::Node> kefuRedPointSp;
    std::shared_ptr<engine::Node> mail_bubble;
    std::shared_ptr<engine::Node> kefu_bubble;
    std::shared_ptr<engine::Node> nickNameText;
    std::shared_ptr<engine::Node> playIDText;
    std::shared_ptr<engine::Node> _gold;
    std::shared_ptr<HeadSprite> _head;
    // The first-recharge offer {endTime, mimAmount, reward}, counted down in place; none without one.
    std::shared_ptr<nlohmann::json> firstRechargeData;
    // The game last chosen in the game list; the room page is built for it.
    std::shared_ptr<base::GameListItem> gameInfo;
    // The layer of the page SCENE_ROOMLIST, reused while it lives.
    std::weak_ptr<engine::Node> m_gameListLayer;
    // The game whose resource folder was put into the search paths last.
    std::optional<int> curgameid;
    // Game id -> the folder the hall put into the search paths for it.
    std::map<int, std::string> _gameSearPathList;
    // The enter callback handed to game controllers: 1 loaded, 0 send the game option, -1 drop the wait.
    std::function<void(int code)> enterCallFun;
    std::shared_ptr<base::PopWait> _popWait;
    bool m_bEnableKeyBack = true;
    std::vector<MoveBtn> needMoveBtn;
    // The room-logon retry count.
    int retryTime = 0;
    // The configuration's exchange count (RefreshmoveBottomBtn).
    double exchangeCount = 0;
    // Read and written by the referral centre only.
    bool is_qmagent = false;
    bool isgetYongjin = false;

    // --- Waiting popup ---------------------------------------------------------------------------------
    // Shows the waiting popup or counts it up. Without a game kind (or below 1) the call (re)starts the
    // one self-dismissal timer: after `timeout` seconds (10 when none) one dismissPopWait runs. A call
    // made while the slot holds a timer stops it and takes its count back.
    void showPopWait(std::optional<double> timeout, std::optional<int> kind = std::nullopt,
                     std::optional<bool> pad = std::nullopt);
    // showPopWait with no arguments (the scene view's, the view frame's and GameHall's hook).
    bool showPopWait() override;
    // Counts down; at 0 the popup and its timer go. Harmless with no popup.
    bool dismissPopWait() override;
    // The counter, one for the whole process (it outlives a hall).
    static int& GlobalPopWaitCount();

    // --- Bars, buttons, popups -------------------------------------------------------------------------
    // Redraws the top bar (gold "%.2f", nickname cut to 10 bytes, "ID:" and the game id) and the open
    // bank and withdrawal pages.
    void updateInfomation();
    // Shows or hides the hall's broadcast bar (the switch "plaza_sp_trumpet_bg" decides); gives true.
    bool setLabaVisible(bool show) override;
    // A copy of the hall's bar for a game view, with its own (empty) marquee owned by the view; the
    // marquee becomes gamebroadcast. The game places the bar in its view.
    std::pair<std::shared_ptr<BroadcastLayer>, std::shared_ptr<engine::Node>>
    createLaba(const std::shared_ptr<engine::Node>& gameView);
    void resetgameBroadcast() { gamebroadcast.reset(); }
    // The common handler of the buttons that carry a button id (after the debounce).
    void onButtonClickedEvent(int tag, engine::Widget* sender);
    void openBindingLayer(int tag, std::optional<bool> flag = std::nullopt);
    void openBindingGiftLayer(int tag, std::optional<bool> flag = std::nullopt);
    void openFreeGoldLayer();
    void openKeFuContactLayer();
    void openBindIntroduct();
    // The background (false) and foreground (true) hook.
    void onBackgroundCallBack(bool foreground);
    // Frees the animation cache and the textures and sprite frames no longer in use.
    void releasePublicRes();
    // The customer-service button shift, run each time the game list is requested.
    void RefreshmoveBottomBtn();
    // Removes the referrer popup once the player has a referrer.
    void refreshLayer();
    void ShowgamelistLayerBack(bool hide);
    double getJackPotNum() const { return 0; }
    const std::vector<int>& getSceneRecord() const { return _sceneRecord; }

    // --- Page stack ------------------------------------------------------------------------------------
    // Switches the page: push a new page, cut back to one in the stack, nothing when it is on top, or,
    // without a page id, go back one page (leaving the hall from the last one).
    void onChangeShowMode(std::optional<int> page, std::any param = {},
                          std::shared_ptr<base::GameListItem> game = nullptr);
    void onChangeShowMode(int page) override; // GameHall
    // The page factory; null when the page has no layer.
    std::shared_ptr<engine::Node> getTagLayer(int page, const std::any& param = {},
                                              std::shared_ptr<base::GameListItem> game = nullptr);
    // Back navigation (pages' close buttons, the game model, the game connection); true.
    bool onKeyBack() override;
    // The device's back key on the hall.
    void onDeviceBack();
    // Leaves for the logon scene (refused with a toast while a game download runs).
    void ExitClient();
    // The page layer of that id in the page container, or null.
    std::shared_ptr<engine::Node> getPage(int page) const;
    std::optional<int> topPage() const;

    // --- Logon connection --------------------------------------------------------------------------
    void onLogonCallBack(int code, const nlohmann::json& data);
    // HTTP score query: behind the waiting popup unless silent; posts the wealth event on a reply.
    void queryUserScoreInfo(std::function<void(bool changed)> callback, bool silent) override;
    void onUserInfoChange(const engine::EventCustom& event);

    // --- Game entry ------------------------------------------------------------------------------------
    void onStartGame();
    void onReStartGame();
    void updateEnterGameInfo(std::shared_ptr<base::GameListItem> entry);
    std::shared_ptr<EnterGameInfo> getEnterGameInfo() const;
    // The game-list entry of that kind, or null.
    std::shared_ptr<base::GameListItem> getGameInfo(int kind) const;
    void addGameSearchpath(std::optional<int> gameId = std::nullopt);
    void reSetGameSearchPath(std::optional<int> gameId = std::nullopt);
    void cleanPackageLoaded(int gameId);
    void saveEnterCountWithRoomid(std::optional<int> roomId);
    void onGameCallBack(int code, const nlohmann::json& data);
    void reconnectToGameScoket(int n) override;
    // Not reached by any control of this edition.
    void quickStartGame();
    bool roomEnterCheck(const GameServerItem& room);
    bool updateGame(int kind);
    bool loadGameList(int kind);
    // The game folder of the writable path: gamepath of appdf + id + "/res/".
    static std::string gameFolder(int gameId);
    // The game module: gamecodepath of appdf + id + "." + the width word + ".views.GameLayer".
    static std::string gameModule(int gameId);

    // --- View-frame hooks -------------------------------------------------------------------------------
    void onEnterTable() override;
    void onEnterRoom() override {}
    void onReQueryFailure(int code, const std::string& text) override;
    bool onLockReGameScoket() override;
    bool onLogonRoomGoldFail(const std::string& text) override;

    // --- HTTP data -------------------------------------------------------------------------------------
    void getPayChannel();
    void requestSpreadUrl();
    void requestNotice();
    void CheckNotic();
    void getSocketNewMassge();
    void sendTradableScore();
    void getCustomid();
    void getActivityConfig();
    void refreshRoomList();
    void openPopLayer(const std::string& text);
    // Keeps the record and adds the first-recharge item to the list.
    void showFirstRecharge(const std::shared_ptr<engine::Node>& list, std::shared_ptr<nlohmann::json> record);

    // JSON files of the writable folder ("myMail.txt", "noticeMail.txt", "kefuFeedback.txt",
    // "enterRoomidInfo.txt"): a missing, empty or unreadable file reads as an empty list or object; a
    // write goes through a temporary file, so a crash never leaves half a file. The mailbox page keeps
    // its mail list with these too.
    static nlohmann::json readJsonListFile(const std::string& name);
    static nlohmann::json readJsonObjectFile(const std::string& name);
    static bool writeJsonFile(const std::string& name, const nlohmann::json& value);

    // The rooms of a game-list entry: `roomls` holds them as a JSON list of room records (the HTTP room
    // fields wKindID, wSortID, wServerID, wServerPort, wServerKind, wServerType, lCellScore, lEnterScore,
    // szServerAddr, szServerName, and _nRoomIndex), sorted by wSortID. The hall replaces the list's
    // content in place at every room-list reply, so copies of an entry see the new rooms.
    static nlohmann::json roomsToJson(const std::vector<GameServerItem>& rooms);
    static std::vector<GameServerItem> roomsOf(const base::GameListItem& entry);
    static void setRooms(base::GameListItem& entry, const std::vector<GameServerItem>& rooms);

    // Replies of the HTTP data, applied as they arrive (tests drive them directly too).
    void onNoticeReply(bool ok, const nlohmann::json& value);
    void onActivityReply(bool ok, const nlohmann::json& value);
    void onRoomListReply(bool ok, const nlohmann::json& value);

protected:
    void onCreate() override;
    void onEnterTransitionFinish() override;
    void onExit() override;

private:
    struct Private;
    void buildBars();
    void buildBroadcastBar();
    void wireButton(const std::shared_ptr<engine::Node>& node, int tag);
    void wirePlainButton(const std::shared_ptr<engine::Node>& node, std::function<void()> onRelease);
    bool gone() const;
    void leaveForGameList();
    void addPushedMail(const nlohmann::json& record);
    void showPage(int target, std::optional<int> oldTop, bool isNew,
                  const std::shared_ptr<engine::Node>& layer);
    void slideBars(int target);
    void setBackKey(bool on);
    void showGoldDialog(const std::string& text);
    void lockRoomConfirmed();
    void reconnectTick();
    void firstRechargeTick(const std::weak_ptr<engine::Node>& item);

    std::unique_ptr<Private> d_;
};

} // namespace client
