#pragma once

// The logon scene entered by its module name in a clean client with the staged packages, against a
// localplatform started in-process (the client's shared settings set to its own), with helpers that
// read what the player sees: the scene's view, its toasts and dialogs, the saved accounts.

#include "base/ClientSettings.h"
#include "base/app/MyApp.h"
#include "base/app/models/AppDF.h"
#include "base/app/views/layer/other/PopWait.h"
#include "base/app/views/layer/other/QueryDialog.h"
#include "base/logger.h"
#include "base/packages/mvc/AppBase.h"
#include "client/Modules.h"
#include "client/external/platform/MultiPlatform.h"
#include "client/plaza/models/ClientFrame.h"
#include "client/plaza/models/GlobalSwitch.h"
#include "client/plaza/models/GlobalUserItem.h"
#include "client/plaza/models/yl.h"
#include "client/plaza/views/LogonScene.h"
#include "client/plaza/views/layer/logon/LogonViewEx.h"
#include "engine/Button.h"
#include "engine/Director.h"
#include "engine/Label.h"
#include "engine/ListView.h"
#include "engine/Scene.h"
#include "host/Bridge.h"
#include "host/Callbacks.h"
#include "host/ScriptedHost.h"
#include "localplatform/Platform.h"
#include "native/Callbacks.h"
#include "native/ClientSocket.h"
#include "tests/support/ClientEnvironment.h"
#include "tests/support/StagedPackages.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace logontest {

using nlohmann::json;

class LogonSceneTest : public ::testing::Test {
protected:
    explicit LogonSceneTest(engine::TargetPlatform platform = engine::TargetPlatform::Linux)
        : env(platform) {
        testsupport::useStagedPackages();
        // The platform logs from its own threads.
        base::Logger::instance().setSink([this](std::string_view line) {
            std::lock_guard lock(linesMutex_);
            lines_.emplace_back(line);
        });
        host::Callbacks::instance().clear();
        client::registerClientModules();
        client::MultiPlatform::reset();
        client::yl().reset();
        client::GlobalUserItem().reset();
        client::GlobalSwitch().reset();
        client::ClientFrame::reset();
        native::CClientSocket::resetDefaults();
        if (platform == engine::TargetPlatform::Android || platform == engine::TargetPlatform::IPhone) {
            scripted = std::make_shared<host::ScriptedHost>();
            host::installHost(scripted);
        }
        app = base::MyApp::create();
    }

    ~LogonSceneTest() override {
        client::ClientFrame::reset();
        if (server.running()) {
            server.stop();
        }
        engine::Director::getInstance().reset();
        if (scripted) {
            host::uninstallHost();
        }
        host::Callbacks::instance().clear();
        native::clearCallbacks();
        base::bHandlePopErrorMsg = false;
        client::GlobalUserItem().reset();
        client::GlobalSwitch().reset();
        client::MultiPlatform::reset();
        client::yl().reset();
        base::Logger::instance().setSink([](std::string_view) {});
    }

    // localplatform on loopback, its server configuration given to the application, its logon server
    // as the gate, its HTTP interface as the client's.
    void startPlatform() {
        startPlatform(server, dataDir);
        usePlatform(server);
    }
    static void startPlatform(localplatform::Platform& platform, const testsupport::TempFolder& folder) {
        localplatform::Config config;
        config.dataDir = folder.path();
        config.writeLaunchFile = false;
        // Where the client's virtual clock starts: signatures carry the client's time.
        config.clock = [] {
            return engine::Clock::kVirtualStartEpoch;
        };
        platform.start(config);
    }
    void usePlatform(localplatform::Platform& platform) {
        auto& settings = base::clientSettings();
        settings.validate = platform.seed().setting("validate");
        settings.signatureKey = platform.seed().setting("signatureKey");
        settings.exchangePass = platform.seed().setting("exchangePass");
        settings.guestMarker = platform.seed().setting("guestMarker");
        auto& df = base::appdf();
        df.VALIDATE = settings.validate;
        df.HTTP_URL = platform.httpBase() + "/";
        app->serverConfig() = platform.serverConfig();
        setGate(platform.logonPort());
    }

    static void setGate(int port) {
        auto& df = base::appdf();
        df.SERVER_LIST = {{"127.0.0.1", port}};
        df.TOTAL_COUNT = 1;
        df.CURRENT_INDEX = 1;
        df.LOGONSERVER = df.SERVER_LIST.front();
    }

    // The scene as the launcher opens it: by its module name, no transition.
    std::shared_ptr<client::LogonScene> enter(const std::optional<std::string>& transition = std::nullopt) {
        app->enterSceneEx(base::appdf().CLIENT_SRC + "plaza.views.LogonScene", transition, 1);
        director.step(0);
        return scene();
    }

    // The view of the running scene when it is the logon scene.
    static std::shared_ptr<client::LogonScene> scene() {
        const auto& running = engine::Director::getInstance().getRunningScene();
        if (!running) {
            return nullptr;
        }
        const auto* view = std::any_cast<std::weak_ptr<base::ViewBase>>(&running->getView());
        return view ? std::dynamic_pointer_cast<client::LogonScene>(view->lock()) : nullptr;
    }

    bool viewShown() const {
        auto s = scene();
        return s && s->_logonView && s->_logonView->isVisible();
    }
    bool waiting() const {
        auto s = scene();
        return s && s->_popWait != nullptr;
    }

    template <class Pred>
    bool waitUntil(Pred done, int maxMillis = 5000) {
        return env.pumpUntil(done, maxMillis);
    }

    std::vector<std::string> logLines() {
        std::lock_guard lock(linesMutex_);
        return lines_;
    }
    bool logged(const std::string& fragment) {
        for (const auto& line : logLines()) {
            if (line.find(fragment) != std::string::npos) {
                return true;
            }
        }
        return false;
    }

    // The success path's hand-over: the hall's scene is the running (or incoming) one, or, where the
    // hall's module is not registered, the framework's "not found" error is logged.
    static std::string hallModule() { return base::appdf().CLIENT_SRC + "plaza.views.HallScene"; }
    static std::string hallNotFound() { return "AppBase:createView() - not found view \"" + hallModule() + "\""; }
    bool hallAttempted() {
        const auto& running = engine::Director::getInstance().getRunningScene();
        return logged(hallNotFound()) || (running && running->getName() == hallModule());
    }
    bool waitForHall() {
        return waitUntil([&] { return hallAttempted(); });
    }

    // The texts of the stacked toasts on the running scene, newest first.
    static std::vector<std::string> toasts() {
        std::vector<std::string> out;
        const auto& running = engine::Director::getInstance().getRunningScene();
        auto list = running ? running->getChildByName<engine::ListView>("listView") : nullptr;
        if (list) {
            for (const auto& item : list->getItems()) {
                if (auto label = item->getChildByName<engine::Label>("toast_lab")) {
                    out.push_back(label->getString());
                }
            }
        }
        return out;
    }
    static bool toasted(const std::string& text) {
        const auto all = toasts();
        return std::find(all.begin(), all.end(), text) != all.end();
    }

    // The open question dialogs on the scene with that message.
    static std::vector<std::shared_ptr<base::QueryDialog>> dialogs(const std::string& message) {
        std::vector<std::shared_ptr<base::QueryDialog>> out;
        auto s = scene();
        if (!s) {
            return out;
        }
        for (const auto& child : s->getChildren()) {
            auto dialog = std::dynamic_pointer_cast<base::QueryDialog>(child);
            if (!dialog || dialog->_dismiss) {
                continue;
            }
            for (const auto& part : dialog->getChildren()) {
                auto label = std::dynamic_pointer_cast<engine::Label>(part);
                if (label && label->getString() == message) {
                    out.push_back(dialog);
                }
            }
        }
        return out;
    }

    // A tap on a button of the logon view, at its place on the screen.
    void tapButton(const std::string& name) {
        auto s = scene();
        ASSERT_TRUE(s && s->_logonView && s->_logonView->panel_root_new);
        auto button = s->_logonView->panel_root_new->getChildByName<engine::Button>(name);
        ASSERT_TRUE(button);
        const auto at = button->convertToWorldSpaceAR({0, 0});
        director.tap(at.x, at.y);
        director.step(0);
    }

    // The saved account as a second start reads it: from the encrypted store.
    static std::vector<client::SavedAccount> stored() {
        return client::GlobalUserItem().getAccountListData();
    }

    // A saved entry as an earlier run left it.
    static void saveEntry(const std::string& account, const std::string& password) {
        auto& user = client::GlobalUserItem();
        user.szAccount = account;
        user.szPassword = password;
        ASSERT_TRUE(user.saveAccountToList());
        client::GlobalUserItem().reset();
    }

    // A new run of the program: the client's modules unloaded (the connection goes with its module),
    // the user's memory and the constant table fresh; the stores stay.
    void restart() {
        auto& registry = base::ModuleRegistry::instance();
        for (const auto& name : registry.loadedModules()) {
            if (name.rfind("client.", 0) == 0) {
                registry.unload(name);
            }
        }
        client::ClientFrame::reset();
        client::GlobalUserItem().reset();
        client::yl().reset();
        const json config = app->serverConfig();
        app = base::MyApp::create();
        app->serverConfig() = config;
    }

    testsupport::ClientEnvironment env;
    engine::Director& director = engine::Director::getInstance();
    std::shared_ptr<base::MyApp> app;
    std::shared_ptr<host::ScriptedHost> scripted;
    testsupport::TempFolder dataDir;
    localplatform::Platform server;

private:
    std::mutex linesMutex_;
    std::vector<std::string> lines_;
};

} // namespace logontest
