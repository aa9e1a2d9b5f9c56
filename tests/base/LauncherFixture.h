#pragma once

// The launcher road against localplatform started in-process: an installed app (the launcher package
// with its "version.plist"), a small project tree served as the base and client packages, the desktop
// host answering the launch parameters, and the client started from its entry point. Virtual time:
// the director is stepped by the test; only real I/O is waited for on the wall clock.

#include "base/ModuleRegistry.h"
#include "base/app/MyApp.h"
#include "base/app/models/AppDF.h"
#include "base/app/views/MainScene.h"
#include "base/app/views/layer/other/QueryDialog.h"
#include "base/main.h"
#include "base/packages/mvc/AppBase.h"
#include "engine/Dns.h"
#include "engine/FileUtils.h"
#include "engine/Label.h"
#include "engine/LabelAtlas.h"
#include "engine/LoadingBar.h"
#include "engine/PngImage.h"
#include "engine/Scene.h"
#include "engine/SpriteFrameCache.h"
#include "engine/UrlOpener.h"
#include "host/Bridge.h"
#include "host/Callbacks.h"
#include "host/DesktopHost.h"
#include "localplatform/Platform.h"
#include "native/Download.h"
#include "tests/support/ClientEnvironment.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace launchertest {

namespace fs = std::filesystem;
using nlohmann::json;
using testsupport::readFile;
using testsupport::writeFile;

inline std::string png(int width, int height) {
    const auto bytes = engine::encodeSolidPng(width, height, 90, 120, 200, 255);
    return std::string(bytes.begin(), bytes.end());
}

// A sprite sheet of one frame: its description and its image.
inline std::string sheetPlist(const std::string& image, const std::string& frame) {
    return R"(<?xml version="1.0" encoding="UTF-8"?>
<plist version="1.0"><dict>
  <key>frames</key><dict>
    <key>)" +
           frame +
           R"(</key><dict>
      <key>frame</key><string>{{0,0},{16,16}}</string>
      <key>rotated</key><false/>
      <key>offset</key><string>{0,0}</string>
      <key>sourceSize</key><string>{16,16}</string>
    </dict>
  </dict>
  <key>metadata</key><dict>
    <key>format</key><integer>2</integer>
    <key>textureFileName</key><string>)" +
           image + R"(</string>
  </dict>
</dict></plist>
)";
}

// A view standing in for the logon scene in tests that look at the hand-over.
class StandInLogonScene : public base::ViewBase {
public:
    using ViewBase::ViewBase;
};

class LauncherRoad : public ::testing::Test {
protected:
    virtual engine::TargetPlatform targetPlatform() const { return engine::TargetPlatform::Linux; }
    // Where the platform listens: loopback on a free port unless a test needs otherwise.
    virtual std::string platformHost() const { return "127.0.0.1"; }
    virtual uint16_t platformHttpPort() const { return 0; }

    void SetUp() override {
        env = std::make_unique<testsupport::ClientEnvironment>(targetPlatform());
        installApp();
        buildProject();

        localplatform::Config config;
        config.dataDir = data.path();
        config.packagesRoot = project.path();
        config.writeLaunchFile = false;
        config.host = platformHost();
        config.httpPort = platformHttpPort();
        try {
            platform.start(config);
        } catch (const std::exception& e) {
            GTEST_SKIP() << "localplatform cannot start here: " << e.what();
        }

        native::setTransferLimits(
            {std::chrono::milliseconds(3000), std::chrono::milliseconds(200), std::chrono::milliseconds(0)});
        channel = platform.channel();
        installHost();
    }

    void TearDown() override {
        host::uninstallHost();
        host::Callbacks::instance().clear();
        engine::setResolver({});
        engine::UrlOpener::getInstance().reset();
        engine::SpriteFrameCache::getInstance().removeSpriteFrames();
        native::resetTransferLimits();
        env.reset();
        // Stopping waits for the server's idle kept-alive connections to time out: done beside the next
        // tests, on its own thread, with the folders it uses.
        stoppers().emplace_back(
            [p = std::move(platformPtr), d = std::move(dataPtr), q = std::move(projectPtr)] { p->stop(); });
    }

    static void TearDownTestSuite() {
        for (auto& t : stoppers()) {
            t.join();
        }
        stoppers().clear();
    }

    static std::vector<std::thread>& stoppers() {
        static std::vector<std::thread> threads;
        return threads;
    }

    // A folder the build made, named by the environment of the test run.
    static std::string builtFolder(const char* variable) {
        const char* value = std::getenv(variable);
        if (!value || !*value) {
            ADD_FAILURE() << variable << " is not set: run the tests through ctest";
            return "";
        }
        return std::string(value) + "/";
    }

    static void copyTree(const std::string& from, const std::string& to) {
        std::error_code ec;
        fs::create_directories(to, ec);
        fs::copy(from, to, fs::copy_options::recursive | fs::copy_options::overwrite_existing, ec);
        ASSERT_FALSE(ec) << from << ": " << ec.message();
    }

    // The installed app as the build stages it: the launcher package with its "version.plist" (cid 1,
    // base 1, client 0), images and font.
    void installApp() { copyTree(builtFolder("MORVANDEL_APP_DIR") + "base", env->resources() + "base"); }

    // The served packages as the build stages them, with a few more files the tests change.
    void buildProject() {
        const std::string p = project.path();
        const std::string staged = builtFolder("MORVANDEL_PACKAGES_DIR");
        copyTree(staged + "base", p + "base");
        copyTree(staged + "client", p + "client");
        writeFile(p + "base/res/notes/base.txt", "base v1");
        writeFile(p + "client/res/plaza/hall.txt", "hall v1");
        writeFile(p + "client/res/Logon/old.txt", "old");
    }

    void installHost() {
        host::DesktopOptions options;
        options.channel = channel.dump();
        options.androidClass = base::appdf().BRIDGE_ANDROID_CLASS;
        options.writablePath = env->writable();
        desktop = std::make_shared<host::DesktopHost>(options);
        host::installHost(desktop);
    }

    void registerLogonScene() {
        base::ModuleInfo info;
        info.name = "client.plaza.views.LogonScene";
        info.createView = [](base::AppBase& app, const std::string& name) -> std::shared_ptr<base::ViewBase> {
            return base::ViewBase::make<StandInLogonScene>(app, name);
        };
        base::ModuleRegistry::instance().add(std::move(info));
    }

    // Starts the client from its entry point.
    void launch() { base::runMain(); }

    // A new process on the same folders: nothing of the last run is kept but its files and store.
    void newProcess() {
        const std::string writable = env->writable();
        const std::string resources = env->resources();
        engine::Director::getInstance().reset();
        engine::Director::getInstance().setTargetPlatform(targetPlatform());
        engine::Completions::instance().clear();
        host::Callbacks::instance().clear();
        auto& files = engine::FileUtils::getInstance();
        files.reset();
        files.setResourceRoot(resources);
        files.setWritablePath(writable);
        base::resetCurrentApp();
        base::ModuleRegistry::instance().clear();
        base::registerBaseModules();
        engine::SpriteFrameCache::getInstance().removeSpriteFrames();
        env->clearLines();
    }

    base::MainScene* mainScene() const {
        auto scene = engine::Director::getInstance().getRunningScene();
        if (!scene) {
            return nullptr;
        }
        for (const auto& child : scene->getChildren()) {
            if (auto* view = dynamic_cast<base::MainScene*>(child.get())) {
                return view;
            }
        }
        return nullptr;
    }

    std::string runningSceneName() const {
        auto scene = engine::Director::getInstance().getRunningScene();
        return scene ? scene->getName() : "";
    }

    // The question dialog the launcher shows, or null.
    std::shared_ptr<base::QueryDialog> dialog() const {
        auto* scene = mainScene();
        if (!scene) {
            return nullptr;
        }
        std::shared_ptr<base::QueryDialog> found;
        for (const auto& child : scene->getChildren()) {
            if (auto d = std::dynamic_pointer_cast<base::QueryDialog>(child); d && !d->_dismiss) {
                found = d;
            }
        }
        return found;
    }

    int dialogCount() const {
        auto* scene = mainScene();
        int n = 0;
        for (const auto& child : scene ? scene->getChildren() : std::vector<engine::Node::Ptr>{}) {
            n += std::dynamic_pointer_cast<base::QueryDialog>(child) != nullptr;
        }
        return n;
    }

    // The message of the dialog shown.
    std::string dialogText() const {
        auto d = dialog();
        if (!d) {
            return "";
        }
        for (const auto& child : d->getChildren()) {
            if (auto label = std::dynamic_pointer_cast<engine::Label>(child)) {
                return label->getString();
            }
        }
        return "";
    }

    // Waits for the pop-in to end, then taps the visible button of the dialog with that tag.
    void press(int tag) {
        auto d = dialog();
        ASSERT_TRUE(d);
        engine::Director::getInstance().advance(0.6);
        for (const auto& child : d->getChildren()) {
            if (child->getTag() == tag && child->isVisible()) {
                const auto size = child->getContentSize();
                const auto at = child->convertToWorldSpace({size.width / 2, size.height / 2});
                engine::Director::getInstance().tap(at.x, at.y);
                engine::Director::getInstance().step(0);
                return;
            }
        }
        FAIL() << "the dialog has no visible button " << tag;
    }

    // Waits for the pop-in to end, then taps the screen's corner, outside the dialog's background.
    void tapOutside() {
        engine::Director::getInstance().advance(0.6);
        engine::Director::getInstance().tap(5, 5);
        engine::Director::getInstance().step(0);
    }

    template <class Pred>
    bool runUntil(Pred done, int maxMillis = 15000) {
        return env->pumpUntil(done, maxMillis);
    }

    bool handedOver() const {
        return runningSceneName() == base::appdf().CLIENT_SRC + "plaza.views.LogonScene";
    }

    // The launcher's status text, or "" while no launcher scene runs.
    std::string status() const {
        auto* scene = mainScene();
        return scene ? scene->_txtTips->getString() : std::string();
    }

    // The log so far, for failure messages.
    std::string log() const {
        std::string out;
        for (const auto& line : env->lines()) {
            out += line + "\n";
        }
        return out;
    }

    std::optional<double> storedBase() const { return base::currentApp()->getVersionMgr()->getBaseVersion(); }
    std::optional<double> storedClient() const {
        return base::currentApp()->getVersionMgr()->getClientVersion();
    }
    // The versions in the writable "version.plist", read back from the file.
    engine::PlistDict versionFile() const {
        return engine::FileUtils::getInstance().readPlist(env->writable() + "version.plist");
    }

    std::string writable(const std::string& rel) const { return env->writable() + rel; }

    std::unique_ptr<testsupport::ClientEnvironment> env;
    std::unique_ptr<testsupport::TempFolder> dataPtr = std::make_unique<testsupport::TempFolder>();
    std::unique_ptr<testsupport::TempFolder> projectPtr = std::make_unique<testsupport::TempFolder>();
    std::unique_ptr<localplatform::Platform> platformPtr = std::make_unique<localplatform::Platform>();
    testsupport::TempFolder& data = *dataPtr;
    testsupport::TempFolder& project = *projectPtr;
    localplatform::Platform& platform = *platformPtr;
    json channel;
    std::shared_ptr<host::DesktopHost> desktop;
};

} // namespace launchertest
