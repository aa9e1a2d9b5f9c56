#pragma once

// The hall against localplatform started in-process (one platform for a suite of tests, a new guest
// for each test): the client set up as the launcher and the logon scene leave it (settings, server
// configuration and game list in the application object, the logon connection logged on as a guest),
// then the hall entered with the logon scene's 1 s fade. The screens that other parts of the client
// make are stand-ins registered under their module names; each records what the hall asks of it. A
// test that sets `standIns` to false runs the hall on the product's own module table.

#include "base/ClientSettings.h"
#include "base/ModuleRegistry.h"
#include "base/app/MyApp.h"
#include "base/app/models/AppDF.h"
#include "base/logger.h"
#include "base/packages/mvc/ViewBase.h"
#include "client/Modules.h"
#include "client/external/platform/MultiPlatform.h"
#include "client/gamemodel/GameModel.h"
#include "client/header/Protocol.h"
#include "client/plaza/models/ClientFrame.h"
#include "client/plaza/models/GameFrameEngine.h"
#include "client/plaza/models/GlobalSwitch.h"
#include "client/plaza/models/GlobalUserItem.h"
#include "client/plaza/models/JsonFields.h"
#include "client/plaza/models/yl.h"
#include "client/plaza/views/HallScene.h"
#include "client/plaza/views/ScreenModules.h"
#include "engine/Clock.h"
#include "engine/Director.h"
#include "engine/HttpClient.h"
#include "engine/Scene.h"
#include "engine/Text.h"
#include "engine/TextAtlas.h"
#include "engine/Widget.h"
#include "host/Callbacks.h"
#include "localplatform/Platform.h"
#include "native/ClientSocket.h"
#include "tests/support/ClientEnvironment.h"
#include "tests/support/StagedPackages.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace halltest {

using client::GlobalUserItem;
using client::HallScene;
using client::YL;
using nlohmann::json;

// What the stand-ins saw, in order: "create <module>", "mail_tab", "loadMail", "exchange <code>", ...
struct Journal {
    std::vector<std::string> lines;
    void note(std::string line) { lines.push_back(std::move(line)); }
    bool has(const std::string& line) const {
        return std::find(lines.begin(), lines.end(), line) != lines.end();
    }
    size_t count(const std::string& line) const {
        return static_cast<size_t>(std::count(lines.begin(), lines.end(), line));
    }
};
inline Journal& journal() {
    static Journal j;
    return j;
}

// A feature screen or page that only records the hall's calls.
class StandInScreen : public engine::Layer, public client::HallScreen {
public:
    explicit StandInScreen(std::string module)
        : module_(std::move(module)) {}
    void onBankCallBack(int code, const json&) override { journal().note("bank " + std::to_string(code)); }
    void refreshMoney() override { journal().note("refreshMoney"); }
    void onExchangeCallBack(int code, const json&) override {
        journal().note("exchange " + std::to_string(code));
    }
    void refreshUserScore() override { journal().note("refreshUserScore"); }
    void onChangeCallBack(int code, const json&) override {
        journal().note("change " + std::to_string(code));
    }
    void loadMail() override { journal().note("loadMail"); }
    void onSceneAniFinish() override { journal().note("slid " + module_); }
    const std::string& module() const { return module_; }

private:
    std::string module_;
};

// The game controller of kind 201: a game model that, once made, calls the enter callback with 1 and
// then 0 as the table view does after loading its resources, and records the hall's hooks.
class StandInGame : public client::GameModel, public client::HallScreen {
public:
    StandInGame(std::shared_ptr<client::GameFrameEngine> frame, std::weak_ptr<client::GameHall> hall)
        : GameModel(std::move(frame), std::move(hall)) {}
    void onEventGameScene(int status, const native::CmdDataPtr&) override {
        journal().note("game scene " + std::to_string(status));
    }
    void applicationDidEnterBackground() override { journal().note("game background"); }
    void applicationWillEnterForeground() override { journal().note("game foreground"); }
    void onEnterTable() override { journal().note("game onEnterTable"); }
};

inline constexpr const char* kLogonSceneModule = "client.plaza.views.LogonScene";

// The logon scene the hall leaves for.
class StandInLogon : public base::ViewBase {
public:
    using ViewBase::ViewBase;
    void onCreate() override { journal().note("create logon scene"); }
};

// Every screen module the hall makes, as a stand-in.
inline void registerStandIns() {
    using namespace client::screens;
    for (const char* relative :
         {RoomListLayer, RoomLayer, NoticeLayer, ExchangeLayer, ShopLayer, BankLayer, AgentsLayer, KeFuLayer,
          KeFuContact, BindingLayer, BindingGiftLayer, UserInfoLayer, RuleLayer, SettingLayer, ShareLayer,
          FreeGoldLayer, CheckinLayer, FirstReChargeGiftLayer}) {
        const std::string module = std::string("client.") + relative;
        base::ModuleInfo info;
        info.name = module;
        client::registerScreenModule(
            info, [module](const std::shared_ptr<base::ViewBase>&, const client::ScreenArgs& args) {
                journal().note("create " + module);
                if (args.game) {
                    journal().note("with game " + args.game->KindID);
                }
                return std::make_shared<StandInScreen>(module);
            });
    }
    base::ModuleInfo game;
    game.name = "download.201.views.GameLayer";
    client::registerGameLayerModule(game, [](std::shared_ptr<client::GameFrameEngine> frame,
                                             std::shared_ptr<HallScene> hall,
                                             std::function<void(int)> enter) {
        journal().note("create game 201");
        auto layer = client::GameModel::create<StandInGame>(frame, std::weak_ptr<client::GameHall>(hall));
        base::performWithDelay(
            layer,
            [enter] {
                enter(1);
                enter(0);
            },
            0.1);
        return layer;
    });
    base::ModuleInfo logon;
    logon.name = kLogonSceneModule;
    logon.createView = [](base::AppBase& app, const std::string& name) -> std::shared_ptr<base::ViewBase> {
        return base::ViewBase::make<StandInLogon>(app, name);
    };
    base::ModuleRegistry::instance().add(logon);
}

// A view standing in for the logon scene while the guest logs on.
class LogonStage : public base::ViewBase {
public:
    using ViewBase::ViewBase;
};

// The game list of the start-up reply, as the launcher records it.
inline void fillGameList(base::MyApp& app) {
    app._gameList.clear();
    for (const auto& entry : app.serverConfig()["gamelist"]) {
        base::GameListItem item;
        item.KindID = client::json::text(entry, "KindID").value_or("");
        item.gameid = static_cast<int>(client::json::number(entry, "KindID").value_or(0));
        item.status = static_cast<int>(client::json::number(entry, "Nullity").value_or(1));
        item.GameName = client::json::text(entry, "KindName").value_or("");
        item.KindName = client::json::text(entry, "ModuleName").value_or("") + ".";
        item.Module = item.KindName;
        std::replace(item.Module.begin(), item.Module.end(), '.', '/');
        item.KindVersion = client::json::text(entry, "ClientVersion").value_or("");
        item.ServerResVersion = client::json::number(entry, "ResVersion").value_or(0);
        item.roomls = std::make_shared<json>(json::array());
        app._gameList.push_back(std::move(item));
    }
}

class HallTest : public ::testing::Test {
public:
    static void SetUpTestSuite() { startPlatform(false); }
    // Starts the suite's platform; with a stepped clock its time is platformNow, which tests step.
    static void startPlatform(bool steppedClock) {
        data_ = new testsupport::TempFolder();
        platform_ = new localplatform::Platform();
        localplatform::Config config;
        config.dataDir = data_->path();
        config.writeLaunchFile = false;
        if (steppedClock) {
            platformNow = kPlatformStart;
            config.clock = [] {
                return platformNow.load();
            };
        } else {
            // The platform's clock stands where the client's virtual clock starts: signatures carry the
            // client's time and are refused far from the platform's.
            config.clock = [] {
                return engine::Clock::kVirtualStartEpoch;
            };
        }
        platform_->start(config);
    }
    // 2026-01-10 12:00:00 UTC.
    static constexpr int64_t kPlatformStart = 1768046400;
    static inline std::atomic<int64_t> platformNow{kPlatformStart};
    static void TearDownTestSuite() {
        platform_->stop();
        delete platform_;
        delete data_;
        platform_ = nullptr;
        data_ = nullptr;
    }

    void SetUp() override {
        // The platform logs from its own threads.
        base::Logger::instance().setSink([this](std::string_view line) {
            std::lock_guard lock(linesMutex_);
            lines_.emplace_back(line);
        });
        testsupport::useStagedPackages();
        host::Callbacks::instance().clear();
        client::registerClientModules();
        if (standIns) {
            registerStandIns();
        }
        journal().lines.clear();
        client::MultiPlatform::reset();
        client::yl().reset();
        client::yl().load();
        GlobalUserItem().reset();
        client::GlobalSwitch().reset();
        client::GlobalSwitch().onLoad();
        client::ClientFrame::reset();
        native::CClientSocket::resetDefaults();
        HallScene::GlobalPopWaitCount() = 0;

        auto& settings = base::clientSettings();
        settings.validate = platform.seed().setting("validate");
        settings.signatureKey = platform.seed().setting("signatureKey");
        settings.exchangePass = platform.seed().setting("exchangePass");
        settings.guestMarker = platform.seed().setting("guestMarker");
        auto& df = base::appdf();
        df.VALIDATE = settings.validate;
        df.HTTP_URL = platform.httpBase() + "/";
        df.SERVER_LIST = {{"127.0.0.1", platform.logonPort()}};
        df.TOTAL_COUNT = 1;
        df.CURRENT_INDEX = 1;
        df.LOGONSERVER = df.SERVER_LIST.front();

        // This client's desktop machine id is fixed, and a guest is one account per machine: the
        // guests of earlier tests are retired so that each test logs on as a new player.
        platform.store()
            .prepare("UPDATE accounts SET machine_id = 'retired-' || user_id WHERE machine_id = ?1")
            .bind(1, client::MultiPlatform::getInstance().getMachineId())
            .run();

        app = base::MyApp::create();
        app->serverConfig() = platform.serverConfig();
        fillGameList(*app);
    }

    void TearDown() override {
        hall.reset();
        client::ClientFrame::reset();
        engine::Director::getInstance().reset();
        GlobalUserItem().reset();
        client::yl().reset();
        client::MultiPlatform::reset();
        HallScene::GlobalPopWaitCount() = 0;
        base::Logger::instance().setSink([](std::string_view) {});
    }

    static client::ClientFrame& logon() { return client::ClientFrame::getInstance(); }

    // The logon scene's part: a guest logon to its end on the running logon stage.
    void logonAsGuest() {
        logonWith([] { logon().sendVisitor(); }, base::clientSettings().guestMarker);
    }
    // An account logon (the password in clear) to its end on the running logon stage.
    void logonAsAccount(const std::string& account, const std::string& password) {
        logonWith([&] { logon().sendLogon(account, password); }, password);
    }
    void logonWith(const std::function<void()>& send, const std::string& password) {
        auto stage = base::ViewBase::make<LogonStage>(*app, "LogonStage");
        stage->showWithScene();
        director.step(0);
        logon().setViewCallBack([this](int code, const json&) { logonCodes.push_back(code); });
        logon().reSetAndLogin();
        ASSERT_TRUE(waitCode(client::CONNECT_OK));
        send();
        ASSERT_TRUE(waitCode(client::SUCCESS_LOGIN));
        GlobalUserItem().szPassword = password;
        ASSERT_TRUE(GlobalUserItem().dwUserID);
    }

    bool waitCode(int code, size_t times = 1) {
        return env.pumpUntil([&] {
            return std::count(logonCodes.begin(), logonCodes.end(), code) >= static_cast<long>(times);
        });
    }

    // Logs on as a guest and enters the hall with the 1 s fade, then waits for the hall's HTTP data and
    // (unless asked not to) closes the notice that pops up over the game list.
    void enterHall(bool closeNotice = true) {
        logonAsGuest();
        enterHallLoggedOn(closeNotice);
    }
    // The same after a logon the test has made itself.
    void enterHallLoggedOn(bool closeNotice = true) {
        std::shared_ptr<base::ViewBase> view;
        try {
            view = app->enterSceneEx(base::appdf().CLIENT_SRC + "plaza.views.HallScene", "FADE", 1);
        } catch (const std::exception& e) {
            FAIL() << e.what() << "\n" << env.nativeLog();
        }
        hall = std::dynamic_pointer_cast<HallScene>(view);
        ASSERT_TRUE(hall);
        director.advance(1.05);
        ASSERT_TRUE(env.pumpUntil([&] {
            return hall->m_tabSystemNotice && !GlobalUserItem().roomlist.empty() && client::yl().payChannel &&
                   GlobalUserItem().db_dwCustomID && hall->firstRechargeData;
        }));
        if (closeNotice) {
            hall->removeChildByName("quindalo_pop");
        }
        settle();
    }

    // Waits until no HTTP request of the client is on its way and every reply has been delivered, so
    // that a late reply (a page switch's silent score query) cannot overwrite what a test sets up.
    void settle() {
        ASSERT_TRUE(
            env.pumpUntil([] { return engine::HttpClient::getInstance().transfersInProgress() == 0; }));
        director.step(0);
        director.step(0);
    }

    uint32_t userId() const { return GlobalUserItem().dwUserID.value_or(0); }

    // The centre of a node in world coordinates, for taps.
    static engine::Vec2 centreOf(const std::shared_ptr<engine::Node>& node) {
        const engine::Size size = node->getContentSize();
        return node->convertToWorldSpace({size.width / 2, size.height / 2});
    }
    void tap(const std::shared_ptr<engine::Node>& node) {
        const auto at = centreOf(node);
        director.tap(at.x, at.y);
        director.step(0);
    }

    std::shared_ptr<engine::Node> bottom(const std::string& name) const {
        return hall->_AreaBottom ? hall->_AreaBottom->getChildByName(name) : nullptr;
    }
    std::shared_ptr<engine::Node> top(const std::string& name) const {
        return hall->_AreaTop ? hall->_AreaTop->getChildByName(name) : nullptr;
    }

    // The text of a Text or TextAtlas node.
    static std::string textOf(const std::shared_ptr<engine::Node>& node) {
        if (auto t = std::dynamic_pointer_cast<engine::Text>(node)) {
            return t->getString();
        }
        if (auto a = std::dynamic_pointer_cast<engine::TextAtlas>(node)) {
            return a->getString();
        }
        return "<no text>";
    }

    std::vector<std::string> logLines() {
        std::lock_guard lock(linesMutex_);
        return lines_;
    }
    bool logged(const std::string& fragment) {
        const auto lines = logLines();
        return std::any_of(lines.begin(), lines.end(),
                           [&](const std::string& l) { return l.find(fragment) != std::string::npos; });
    }

    // False (set in a test's constructor): the hall runs on the product's module table alone.
    bool standIns = true;
    testsupport::ClientEnvironment env;
    engine::Director& director = engine::Director::getInstance();
    localplatform::Platform& platform = *platform_;
    std::shared_ptr<base::MyApp> app;
    std::shared_ptr<HallScene> hall;
    std::vector<int> logonCodes;

private:
    static inline testsupport::TempFolder* data_ = nullptr;
    static inline localplatform::Platform* platform_ = nullptr;
    std::mutex linesMutex_;
    std::vector<std::string> lines_;
};

} // namespace halltest
