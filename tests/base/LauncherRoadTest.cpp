#include "tests/base/LauncherFixture.h"

namespace {

using namespace launchertest;

constexpr const char* kLoading = "Loading resources, please wait patiently ...";

class LauncherRoadTest : public LauncherRoad {
protected:
    // Runs the launcher until it starts loading the client's sheets.
    void runToClient() {
        launch();
        ASSERT_TRUE(runUntil([&] { return status() == kLoading; })) << log();
    }
};

TEST_F(LauncherRoadTest, AFreshInstallUnpacksTheClientArchiveAndStoresTheVersions) {
    runToClient();
    auto* scene = mainScene();
    ASSERT_EQ(scene->_updateQueue.size(), 1u);
    EXPECT_TRUE(scene->_updateQueue[0].isClient);
    EXPECT_FALSE(scene->_needRestart);
    EXPECT_EQ(readFile(writable("client/res/plaza/hall.txt")), "hall v1");
    EXPECT_EQ(readFile(writable("client/res/filemd5List.json")), platform.publisher().manifestText("client"));
    EXPECT_FALSE(fs::exists(writable("client.zip")));
    EXPECT_EQ(storedBase(), 1);
    EXPECT_EQ(storedClient(), 1);
    const auto file = versionFile();
    EXPECT_EQ(base::Version::number(file.at("res_client")), 1);
    EXPECT_EQ(base::Version::number(file.at("res_base")), 1);
    EXPECT_EQ(base::Version::number(file.at("cid")), 1);
    EXPECT_EQ(base::Version::number(file.at("res_game_201")), 1);
    // The launch parameters and the start-up reply are in force.
    EXPECT_EQ(base::appdf().package, "brelonix");
    EXPECT_TRUE(base::appdf().isTest);
    EXPECT_EQ(scene->apptiplab->getString(), "Versions:1.1.0.1-test");
    EXPECT_EQ(base::appdf().TOTAL_COUNT, 1);
    const auto& games = base::currentApp()->_gameList;
    ASSERT_EQ(games.size(), 2u);
    EXPECT_EQ(games[0].KindID, "201");
    EXPECT_EQ(games[0].Module, "download/201/");
    EXPECT_EQ(base::currentApp()->serverConfig().value("resversion", 0), 1);
}

TEST_F(LauncherRoadTest, AClientUpdateGoesFileByFileAndWritesTheManifestLast) {
    runToClient();
    auto& publisher = platform.publisher();
    const int64_t v = publisher.publish("client", {{"Logon/old.txt", std::nullopt},
                                                   {"plaza/hall.txt", std::string("hall v2")},
                                                   {"plaza/new.txt", std::string("new")}});
    ASSERT_EQ(v, 2);

    newProcess();
    bool manifestOldDuringFiles = true;
    const std::string oldManifest = readFile(writable("client/res/filemd5List.json"));
    launch();
    ASSERT_TRUE(runUntil([&] {
        auto* scene = mainScene();
        if (scene && scene->m_progressLayer->isVisible()) {
            manifestOldDuringFiles =
                manifestOldDuringFiles && readFile(writable("client/res/filemd5List.json")) == oldManifest;
        }
        return status() == kLoading;
    })) << log();
    EXPECT_TRUE(manifestOldDuringFiles);
    EXPECT_FALSE(fs::exists(writable("client/res/Logon/old.txt")));
    EXPECT_EQ(readFile(writable("client/res/plaza/hall.txt")), "hall v2");
    EXPECT_EQ(readFile(writable("client/res/plaza/new.txt")), "new");
    EXPECT_EQ(readFile(writable("client/res/filemd5List.json")), publisher.manifestText("client"));
    EXPECT_TRUE(env->logged("热更新下载url：" + platform.filesBase() + "/client/res/plaza/hall.txt"));
    EXPECT_FALSE(env->logged("client.zip"));
    EXPECT_EQ(storedClient(), 2);
    EXPECT_EQ(storedBase(), 1);
    EXPECT_FALSE(mainScene()->_needRestart);
}

TEST_F(LauncherRoadTest, EverythingCurrentFetchesNothing) {
    runToClient();
    newProcess();
    runToClient();
    auto* scene = mainScene();
    EXPECT_TRUE(scene->_updateQueue.empty());
    EXPECT_FALSE(scene->m_progressLayer->isVisible());
    EXPECT_FALSE(env->logged("热更新下载url"));
    EXPECT_FALSE(env->logged("清除一次缓存"));
    EXPECT_EQ(storedClient(), 1);
}

TEST_F(LauncherRoadTest, ABaseUpdateRestartsTheApplicationAndRunsTheStartUpAgain) {
    runToClient();
    auto& publisher = platform.publisher();
    publisher.publish("base", {{"notes/base.txt", std::string("base v2")},
                               {"notes/one.txt", std::string("1")},
                               {"quindalo_12.png", png(600, 22)}});
    publisher.publish("client", {{"plaza/hall.txt", std::string("hall v2")}});

    newProcess();
    launch();
    std::weak_ptr<base::MyApp> firstApp;
    ASSERT_TRUE(runUntil([&] {
        if (!firstApp.lock() && base::currentApp()) {
            firstApp = base::currentApp();
        }
        return env->logged("重新启动一次");
    })) << log();
    // The base item fetched three files and set the restart; the client item came after it.
    ASSERT_TRUE(runUntil([&] { return status() == kLoading; })) << log();
    EXPECT_NE(base::currentApp(), firstApp.lock());
    EXPECT_TRUE(env->logged("k base.app.views.MainScene"));
    EXPECT_TRUE(env->logged("k app.MyApp"));
    EXPECT_TRUE(env->logged("k config_path"));
    EXPECT_EQ(readFile(writable("base/res/notes/base.txt")), "base v2");
    EXPECT_EQ(readFile(writable("base/res/notes/one.txt")), "1");
    EXPECT_EQ(readFile(writable("client/res/plaza/hall.txt")), "hall v2");
    EXPECT_EQ(storedBase(), 2);
    EXPECT_EQ(storedClient(), 2);
    // The second pass found everything current.
    auto* scene = mainScene();
    ASSERT_TRUE(scene);
    EXPECT_TRUE(scene->_updateQueue.empty());
    EXPECT_FALSE(scene->_needRestart);
}

TEST_F(LauncherRoadTest, ABaseItemWithNothingToFetchDoesNotRestart) {
    runToClient();
    // The launcher package in the writable folder is the served one.
    writeFile(writable("base/res/filemd5List.json"), platform.publisher().manifestText("base"));
    platform.publisher().bumpVersion("base");
    newProcess();
    runToClient();
    EXPECT_FALSE(env->logged("重新启动一次"));
    EXPECT_EQ(storedBase(), 2);
}

// The launch address names a host that the system resolves to another loopback address, where the
// platform listens: the first request fails, the second goes to the resolved address.
class LauncherOnResolvedAddress : public LauncherRoadTest {
protected:
    std::string platformHost() const override { return "127.0.0.2"; }
    void SetUp() override {
        LauncherRoadTest::SetUp();
        if (IsSkipped()) {
            return;
        }
        channel["HTTP_URL"] = "http:$$localhost:" + std::to_string(platform.httpPort());
        installHost();
        engine::setResolver([](const std::string& host) -> std::optional<std::string> {
            if (host == "localhost") {
                return std::string("127.0.0.2");
            }
            return std::nullopt;
        });
    }
};

TEST_F(LauncherOnResolvedAddress, AFailedStartUpRequestIsRepeatedOnceOnTheResolvedAddress) {
    runToClient();
    auto* scene = mainScene();
    EXPECT_TRUE(scene->checkip);
    EXPECT_EQ(scene->HTTP_URL, "http://127.0.0.2:" + std::to_string(platform.httpPort()));
    EXPECT_TRUE(env->logged("appdf.onHttpJsionTable:http://localhost:"));
    EXPECT_TRUE(env->logged("appdf.onHttpJsionTable:http://127.0.0.2:"));
    EXPECT_EQ(storedClient(), 1);
}

// Windows: no launch parameters (the default address, where the platform listens), the client package
// installed with the program, and no update.
class LauncherOnWindows : public LauncherRoadTest {
protected:
    engine::TargetPlatform targetPlatform() const override { return engine::TargetPlatform::Windows; }
    uint16_t platformHttpPort() const override { return 8081; }
    void SetUp() override {
        LauncherRoadTest::SetUp();
        if (IsSkipped()) {
            return;
        }
        for (const auto& entry : fs::recursive_directory_iterator(project.path() + "client/res/")) {
            if (entry.is_regular_file()) {
                const auto rel = fs::relative(entry.path(), project.path()).string();
                writeFile(env->resources() + rel, readFile(entry.path().string()));
            }
        }
        platform.publisher().setVersion("client", 3);
        // A newer program is known: Windows still shows no upgrade prompt.
        platform.httpFaults().setRouteEdit("Init",
                                           [](nlohmann::json& reply) { reply["data"]["clientversion"] = 2; });
    }
};

TEST_F(LauncherOnWindows, TheQueueIsBuiltButNothingIsFetched) {
    runToClient();
    auto* scene = mainScene();
    EXPECT_EQ(base::cpu_bit_name(), "src");
    EXPECT_EQ(scene->_updateQueue.size(), 1u);
    EXPECT_FALSE(scene->m_progressLayer->isVisible());
    EXPECT_FALSE(fs::exists(writable("client/res/plaza/hall.txt")));
    // Nothing downloaded, nothing stored beyond what the installation brings.
    EXPECT_EQ(storedClient(), 0);
    EXPECT_EQ(base::appdf().package, "brelonix");
}

} // namespace
