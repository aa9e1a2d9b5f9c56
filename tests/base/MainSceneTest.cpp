/*
 * Drives the launcher scene against scripted hosts and a local HTTP server, and checks its
 * progress display, update queue, game list, launch parameters, maintenance dialog and package
 * download. The fixture writes the images, creates the app and leaves the scene to makeScene,
 * because stored versions, platform and host have to be in place before the scene starts. Showing
 * the scene asks the host for its launch text; a readable answer fills the addresses, while a
 * failure or an unreadable one opens a dialog whose confirm button asks again. Settings, director,
 * host and callbacks are shared by the process, so tests set the values they depend on and the
 * fixture removes the host and callbacks afterwards.
 */
#include "base/app/views/MainScene.h"

#include "base/ModuleRegistry.h"
#include "base/app/MyApp.h"
#include "base/app/models/AppDF.h"
#include "base/app/views/layer/other/QueryDialog.h"
#include "engine/Director.h"
#include "engine/Label.h"
#include "engine/LabelAtlas.h"
#include "engine/LoadingBar.h"
#include "engine/PngImage.h"
#include "engine/Random.h"
#include "engine/Scene.h"
#include "engine/Sprite.h"
#include "host/Bridge.h"
#include "host/Callbacks.h"
#include "host/ScriptedHost.h"
#include "tests/native/HttpServer.h"
#include "tests/support/ClientEnvironment.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace {

using nlohmann::json;
using testsupport::writeFile;

// Encodes a one-coloured, opaque image and returns its bytes as a string, the form writeFile is
// given. Only the size matters to the tests, as positions are derived from it.
std::string png(int width, int height) {
    const auto bytes = engine::encodeSolidPng(width, height, 10, 20, 30, 255);
    return std::string(bytes.begin(), bytes.end());
}

// The launcher scene built on its own: no host answers the launch parameters unless a test installs
// one, so nothing beyond the screen happens by itself.
class MainSceneTest : public ::testing::Test {
protected:
    // The image sizes are part of the expectations: the fill's width of 600 sets the thumb's
    // travel, and the frame's height of 30 and the 40 by 40 thumb set the fixed positions. Files
    // and search path come before the app, so that they can be found once a scene is built.
    explicit MainSceneTest(engine::TargetPlatform platform = engine::TargetPlatform::Linux)
        : env(platform) {
        const std::string res = env.resources() + "base/res/";
        writeFile(res + "quindalo_12.png", png(600, 20)); // bar fill
        writeFile(res + "quindalo_13.png", png(620, 30)); // bar frame
        writeFile(res + "quindalo_25.png", png(40, 40));  // thumb
        auto& files = engine::FileUtils::getInstance();
        files.addSearchPath("base/res/");
        base::ModuleRegistry::instance().require("app.MyApp");
        app = base::MyApp::create();
    }
    // Runs while app and env still exist, so the host and the waiting callbacks go before the
    // objects they may refer to. Without it the next test would start with this test's host.
    ~MainSceneTest() override {
        host::uninstallHost();
        host::Callbacks::instance().clear();
    }

    // Creates the view by name, shows it and runs one director step. By the return the launch
    // request has been made: with no host installed, its failure is already logged and the dialog
    // is open. Whatever the scene reads at its start must therefore be set before this call.
    std::shared_ptr<base::MainScene> makeScene() {
        auto view = std::dynamic_pointer_cast<base::MainScene>(app->createView("MainScene"));
        EXPECT_TRUE(view);
        view->showWithScene();
        engine::Director::getInstance().step(0);
        return view;
    }

    // Declared before app, so it is destroyed after it and the environment outlasts the app.
    testsupport::ClientEnvironment env;
    std::shared_ptr<base::MyApp> app;
};

TEST_F(MainSceneTest, ProgressNumberAndThumbFollowTheRaisedPercent) {
    auto scene = makeScene();
    // The thumb positions below are worked out from this width, so a wrong one stops the test
    // here.
    ASSERT_EQ(scene->m_fileBar->getContentSize().width, 600);
    EXPECT_FALSE(scene->m_progressLayer->isVisible());
    EXPECT_EQ(scene->_txtTips->getPositionY(), 90);

    // The percent is rounded up to a whole number and capped at 100. The fill's end is 600 *
    // percent / 100; below 5 the thumb stands at 10 plus that end, from 5 on at that end minus 10.
    // So 3.2 becomes 4 and gives 10 + 24 = 34, while 4.01 becomes 5 and gives 30 - 10 = 20.
    struct Case {
        double percent;
        std::string text;
        float bar;
        float thumbX;
    };
    const Case cases[] = {
        {3.2, "4/", 4, 10 + 24},  // raised to 4, still below 5: the thumb sits right of the start
        {4, "4/", 4, 10 + 24},    // a whole percent stays
        {4.01, "5/", 5, 30 - 10}, // 5 and above: the thumb sits left of the fill's end
        {50, "50/", 50, 300 - 10}, {99.5, "100/", 100, 590}, {120, "100/", 100, 590}, // capped
        {0, "0/", 0, 10},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.percent);
        scene->updateProgressBar(c.percent);
        EXPECT_EQ(scene->m_loadingNum->getString(), c.text);
        EXPECT_FLOAT_EQ(scene->m_fileBar->getPercent(), c.bar);
        EXPECT_FLOAT_EQ(scene->m_totalThumb->getPositionX(), c.thumbX);
    }
    // The first progress showed the display and moved the status text down to the bar.
    EXPECT_TRUE(scene->m_progressLayer->isVisible());
    EXPECT_TRUE(scene->m_fileBar->isVisible());
    EXPECT_TRUE(scene->m_totalThumb->isVisible());
    EXPECT_EQ(scene->_txtTips->getPositionY(), 50);

    // Hiding has to undo what the first progress did: the status text goes back up from 50 to 90.
    scene->showProgressBar(false);
    EXPECT_FALSE(scene->m_progressLayer->isVisible());
    EXPECT_FALSE(scene->m_totalThumb->isVisible());
    EXPECT_EQ(scene->_txtTips->getPositionY(), 90);
}

TEST_F(MainSceneTest, TheProgressDisplayIsBuiltAroundTheBarFrame) {
    auto scene = makeScene();
    EXPECT_EQ(scene->m_progressFrame->getPosition(), (engine::Vec2{667, 105}));
    // The thumb rides 15 above the frame; the number is centred in the thumb.
    EXPECT_EQ(scene->m_totalThumb->getPosition(), (engine::Vec2{-40, 45}));
    // Half of the 40 wide thumb across, and one above half of its height.
    EXPECT_EQ(scene->m_loadingNum->getPosition(), (engine::Vec2{20, 21}));
    EXPECT_FLOAT_EQ(scene->m_loadingNum->getScale(), 0.75f);
    EXPECT_EQ(scene->m_loadingNum->getString(), "0");
    // '/' comes directly before '0' in ASCII, so a map starting there covers the digits and the
    // slash that updateProgressBar puts behind the number.
    EXPECT_EQ(scene->m_loadingNum->getStartChar(), '/');
    EXPECT_EQ(scene->apptiplab->getPosition(), (engine::Vec2{10, 0}));
    EXPECT_EQ(scene->_txtTips->getPosition(), (engine::Vec2{667, 90}));
    EXPECT_EQ(base::appdf().addbasepath, "base/res/");
    // The writable copy of the client package is searched first, its scripts folder second.
    const auto paths = engine::FileUtils::getInstance().getSearchPaths();
    ASSERT_GE(paths.size(), 2u);
    EXPECT_EQ(paths[0], env.writable() + "client/res/");
    EXPECT_EQ(paths[1], env.writable() + "client/src64/");
}

TEST_F(MainSceneTest, TheQueueHoldsThePackagesWhoseServerVersionIsNewer) {
    auto scene = makeScene();
    auto version = app->getVersionMgr();
    // Set after the scene was built, so initUpdate has to compare with the versions as they are
    // when it is called. With 5 and 6 held here, a server base of 5 queues nothing and one of 6
    // queues the base.
    version->setBaseVersion(int64_t{5});
    version->setClientVersion(int64_t{6});
    app->serverConfig() = {{"res_downloadUrl", {"http://m1", "http://m2"}},
                           {"res_downloadUrl_64", {"http://w"}}};
    // With type 2 the mirrors come from "res_downloadUrl"; the end of the test switches to type 1
    // for the other list.
    base::appdf().typeID = 2;

    struct Case {
        json base, client;
        std::vector<std::string> items;
    };
    const Case cases[] = {
        {5, 7, {"client"}}, {6, 7, {"base", "client"}}, {"6", "6", {"base"}}, // numbers sent as texts count
        {5, 6, {}},         {json(), 9, {"client"}}, // an absent base version updates nothing of the base
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.base.dump() + " " + c.client.dump());
        // Emptied before each call, so that the names collected below belong to this case alone.
        scene->_updateQueue.clear();
        scene->initUpdate(c.base, c.client);
        std::vector<std::string> names;
        for (const auto& item : scene->_updateQueue) {
            names.push_back(item.isBase ? "base" : "client");
            const std::string name = item.isBase ? "base" : "client";
            EXPECT_TRUE(item.downurl == "http://m1/" || item.downurl == "http://m2/") << item.downurl;
            EXPECT_EQ(item.newfileurl, item.downurl + name + "/res/filemd5List.json");
            EXPECT_EQ(item.dst, env.writable());
            EXPECT_EQ(item.src, env.writable() + name + "/res/filemd5List.json");
        }
        // Compares the order too: when both packages are due, the base stands before the client.
        EXPECT_EQ(names, c.items);
    }

    // 64-bit builds take the "_64" mirrors.
    base::appdf().typeID = 1;
    scene->_updateQueue.clear();
    scene->initUpdate(6, 6);
    ASSERT_EQ(scene->_updateQueue.size(), 1u);
    EXPECT_EQ(scene->_updateQueue[0].downurl, "http://w/");
}

TEST_F(MainSceneTest, TheGameListKeepsTheReplyOrderAndRefusesUnsafeFolders) {
    auto scene = makeScene();
    // The folder of game 211 exists before the list is read, while 201 has none and also carries
    // Nullity "1"; Active differs between the two below.
    std::filesystem::create_directories(env.writable() + "download/211/");
    // Ids, states and versions come as numbers in one entry and as texts in another, and both
    // forms must be read. In the raw string "\\evil" is a JSON escape, so that module name starts
    // with a single backslash; the last one starts with a slash. Neither of these two entries may
    // reach the list.
    const json list = json::parse(R"([
        {"KindID": "211", "Nullity": 0, "KindName": "Vire", "ModuleName": "Download.211",
         "ClientVersion": 101122049, "ResVersion": "3"},
        {"KindID": 201, "Nullity": "1", "KindName": "Teen Patti", "ModuleName": "download.201",
         "ClientVersion": "101122049", "ResVersion": 2},
        {"KindID": "999", "Nullity": 0, "KindName": "Bad", "ModuleName": "\\evil.999", "ResVersion": 1},
        {"KindID": "998", "Nullity": 0, "KindName": "Bad", "ModuleName": "/etc.998", "ResVersion": 1}
    ])");
    scene->initGameList(list);
    const auto& games = app->_gameList;
    ASSERT_EQ(games.size(), 2u);
    EXPECT_EQ(games[0].KindID, "211");
    EXPECT_EQ(games[0].gameid, 211);
    EXPECT_EQ(games[0].status, 0);
    EXPECT_EQ(games[0].GameName, "Vire");
    // One module name gives several fields: "Download.211" is put in lower case, then kept with
    // dots and a closing dot here, and turned into a path with slashes for Module. The reply's own
    // KindName ends up in GameName.
    EXPECT_EQ(games[0].KindName, "download.211.");
    EXPECT_EQ(games[0].Module, "download/211/");
    EXPECT_EQ(games[0].KindVersion, "101122049");
    EXPECT_EQ(games[0].ServerResVersion, 3);
    EXPECT_EQ(games[0].Type, "download");
    EXPECT_TRUE(games[0].Active);
    EXPECT_EQ(games[1].KindID, "201");
    EXPECT_EQ(games[1].status, 1);
    EXPECT_FALSE(games[1].Active);

    // An empty reply clears the earlier games, so a call replaces the list and does not add to it.
    scene->initGameList(json::array());
    EXPECT_TRUE(app->_gameList.empty());
}

// Numbers from the reply and from the version store are taken only as whole numbers of their range:
// anything else is refused with a log line, never cast.
TEST_F(MainSceneTest, KindIdsStatesAndStoredVersionsOutOfRangeAreRefused) {
    // Stored before makeScene, because the scene takes these values into the settings when it
    // starts. The two bad ones leave the settings at 1, and the good client version beside them
    // still gets through.
    app->getVersionMgr()->setBaseVersion(engine::PlistValue(1e300));
    app->getVersionMgr()->setChannelID(engine::PlistValue(std::numeric_limits<double>::infinity()));
    app->getVersionMgr()->setClientVersion(int64_t{6});
    auto scene = makeScene();
    EXPECT_EQ(base::appdf().BASE_C_VERSION, 1);
    EXPECT_EQ(base::appdf().channelId, 1);
    EXPECT_EQ(base::appdf().CLIENT_C_VERSION, 6);
    EXPECT_TRUE(env.logged("setBaseVersion>>>> ignored: not a version")) << "the store takes no such version";
    EXPECT_TRUE(env.logged("version store value refused: cid"));

    // A bad kind id costs the whole entry: 1e300, -1 and 70000 are dropped, the last although it
    // is a positive whole number. A bad Nullity does not: game 201 stays, with state 1, the same
    // as an entry that sends "1".
    const json list = json::parse(R"([
        {"KindID": 1e300, "Nullity": 0, "KindName": "Huge", "ModuleName": "download.1"},
        {"KindID": "70000", "Nullity": 0, "KindName": "Wide", "ModuleName": "download.70000"},
        {"KindID": -1, "Nullity": 0, "KindName": "Negative", "ModuleName": "download.2"},
        {"KindID": "201", "Nullity": 1e300, "KindName": "Teen Patti", "ModuleName": "download.201"}
    ])");
    scene->initGameList(list);
    const auto& games = app->_gameList;
    ASSERT_EQ(games.size(), 1u);
    EXPECT_EQ(games[0].gameid, 201);
    EXPECT_EQ(games[0].status, 1);
    EXPECT_TRUE(env.logged("game list entry refused, its kind id is out of range: 70000"));
}

// The install-attribution handlers that nothing registers: the channel code and the spreader's game id
// are taken from their texts; anything else leaves the defaults.
TEST_F(MainSceneTest, InstallAttributionTextsSetTheChannelCodeAndTheSpreader) {
    struct Case {
        const char* channelText;
        const char* bindText;
        std::string channelCode;
        long long spreader;
    };
    // bindData is a JSON text inside a JSON text, so it is parsed twice, and "g" may be a text or
    // a number. 1e20 is beyond the 64-bit range of about 9.2e18 and leaves the default. In the
    // last case bindData is an object instead of a text, which is not accepted either.
    const std::vector<Case> cases = {
        {R"({"channelCode":"ch-9"})", R"({"bindData":"{\"g\":\"700123\"}"})", "ch-9", 700123},
        {R"({"channelCode":42})", R"({"bindData":"{\"g\":88}"})", "42", 88},
        {"not json", R"({"bindData":"not json"})", "", 212674},
        {R"({"other":1})", R"({"bindData":"{\"g\":1e20}"})", "", 212674},
        {"[]", R"({"bindData":{"g":5}})", "", 212674},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.channelText);
        // Both values are put back for each case; otherwise a refused text would seem to keep the
        // result of the case before it.
        base::appdf().channelCode.clear();
        base::appdf().spreadgameid = 212674;
        base::MainScene::onInstallChannel(c.channelText);
        base::MainScene::onInstallBindData(c.bindText);
        EXPECT_EQ(base::appdf().channelCode, c.channelCode);
        EXPECT_EQ(base::appdf().spreadgameid, c.spreader);
    }
}

TEST_F(MainSceneTest, CachingThePublicResourcesPutsUpTheLogonBackdropEvenWithoutItsFiles) {
    auto scene = makeScene();
    // The scene already has children, so the test looks at the difference. The fixture writes only
    // the three progress images, none of them for the backdrop.
    const auto before = scene->getChildrenCount();
    scene->cachePublicRes();
    EXPECT_EQ(scene->getChildrenCount(), before + 1);
}

TEST_F(MainSceneTest, AndroidAsksTheHostClassAndTheLaunchTextSetsTheAddresses) {
    // Platform and host are set before makeScene, since the scene picks the way to ask, and asks,
    // while it starts.
    engine::Director::getInstance().setTargetPlatform(engine::TargetPlatform::Android);
    auto host = std::make_shared<host::ScriptedHost>();
    host->script("channelName",
                 host::ScriptedHost::Script::answers(
                     R"({"package":"debug","HTTP_URL":"http:$$127.0.0.1:1","HTTP_OPSS":"http:$$o",)"
                     R"("DOWNLOAD_URL":"http:$$d$x","isTest":"true","appVersionCode":"7"})"));
    host::installHost(host);
    auto scene = makeScene();
    env.pumpUntil([&] { return !scene->HTTP_URL.empty(); }, 2000);

    const auto calls = host->callsOf("channelName");
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].className, base::appdf().BRIDGE_ANDROID_CLASS);
    // In JNI notation this is one int in and nothing returned, so the launch text cannot be the
    // call's result. It comes back later through a callback, which is why the test pumps before it
    // looks.
    EXPECT_EQ(calls[0].signature, "(I)V");
    EXPECT_EQ(base::appdf().HTTP_URL, "http://127.0.0.1:1");
    EXPECT_EQ(scene->HTTP_URL, "http://127.0.0.1:1");
    EXPECT_EQ(base::appdf().DOWNLOAD_URL, "http://d/x");
    EXPECT_EQ(base::appdf().appVersionCode, 7);
    // The "debug" edition carries the client package: it records client version 1 and games "1".
    EXPECT_EQ(app->getVersionMgr()->getClientVersion(), 1);
    EXPECT_EQ(app->getVersionMgr()->getGameVersion(201), 1);
    // The "-test" ending goes with isTest being "true"; the iOS test below sends "false" and gets
    // the bare version.
    EXPECT_EQ(scene->apptiplab->getString(), "Versions:1.1.1.1-test");
    EXPECT_TRUE(env.logged("call channelName start"));
}

TEST_F(MainSceneTest, IosAsksTheLaunchParameterClassWithItsFunctionId) {
    engine::Director::getInstance().setTargetPlatform(engine::TargetPlatform::IPhone);
    auto host = std::make_shared<host::ScriptedHost>();
    host->script("channelName", host::ScriptedHost::Script::answers(
                                    R"({"package":"brelonix","HTTP_URL":"http:$$h","HTTP_OPSS":"",)"
                                    R"("DOWNLOAD_URL":"","isTest":"false"})"));
    host::installHost(host);
    auto scene = makeScene();
    env.pumpUntil([&] { return !scene->HTTP_URL.empty(); }, 2000);
    const auto calls = host->callsOf("channelName");
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].className, host::kIosLaunchClass);
    // On iOS the argument is a dictionary instead of an int. get_if gives null when another kind
    // was passed, and the assertion then stops the test before the pointer is used.
    const auto* dict = std::get_if<host::Dict>(&calls[0].iosArg);
    ASSERT_TRUE(dict);
    EXPECT_TRUE(dict->count("functionId"));
    EXPECT_EQ(scene->HTTP_URL, "http://h");
    EXPECT_EQ(scene->apptiplab->getString(), "Versions:1.1.1.1");
}

// The launcher's open question dialog and its message.
std::shared_ptr<base::QueryDialog> openDialog(base::MainScene& scene) {
    for (const auto& child : scene.getChildren()) {
        if (auto d = std::dynamic_pointer_cast<base::QueryDialog>(child); d && !d->_dismiss) {
            return d;
        }
    }
    return nullptr;
}
// Takes the text of the first label directly under the dialog, so it depends on the message being
// added before other labels. Without a label the result is an empty text.
std::string messageOf(const base::QueryDialog& dialog) {
    for (const auto& child : dialog.getChildren()) {
        if (auto label = std::dynamic_pointer_cast<engine::Label>(child)) {
            return label->getString();
        }
    }
    return "";
}

constexpr const char* kMaintenance = "The server is under maintenance, please try again later!";
// A launch text the scene accepts. Its empty addresses show that a key may be present with no
// value, unlike the record with missing keys that the next test sends.
constexpr const char* kGoodLaunch =
    R"({"package":"brelonix","HTTP_URL":"http:$$h","HTTP_OPSS":"","DOWNLOAD_URL":"","isTest":"false"})";

// A launch text the launcher cannot read does not leave it stuck: the maintenance dialog offers to ask
// the host again.
TEST_F(MainSceneTest, ALaunchTextThatIsNoRecordShowsTheMaintenanceDialogWhoseRetryAsksAgain) {
    // The first text is not JSON at all. The second is, but lacks most of the keys; its address
    // must not be used either, so HTTP_URL stays empty in both rounds.
    for (const std::string text : {"not json", R"({"package":"x","HTTP_URL":"http:$$h"})"}) {
        SCOPED_TRACE(text);
        auto host = std::make_shared<host::ScriptedHost>();
        host->script("channelName", host::ScriptedHost::Script::answers(text));
        host::installHost(host);
        // The first round ends with a retry that succeeds. Its log lines have to go, or the checks
        // below would see them in the second round.
        env.clearLines();
        auto scene = makeScene();
        env.pumpUntil([&] { return openDialog(*scene) != nullptr; }, 2000);
        EXPECT_TRUE(env.logged("launch parameters"));
        EXPECT_TRUE(scene->HTTP_URL.empty());
        EXPECT_FALSE(env.logged("appdf.onHttpJsionTable"));
        EXPECT_EQ(scene->apptiplab->getString(), "");
        auto dialog = openDialog(*scene);
        ASSERT_TRUE(dialog);
        EXPECT_EQ(messageOf(*dialog), kMaintenance);

        // The answer is changed before the button is pressed, because the press itself sends the
        // new request. Each round has its own host, so the count below is 2: the start and the
        // retry.
        host->script("channelName", host::ScriptedHost::Script::answers(kGoodLaunch));
        dialog->onButtonClickedEvent(base::QueryDialog::BT_CONFIRM, nullptr);
        env.pumpUntil([&] { return !scene->HTTP_URL.empty(); }, 2000);
        EXPECT_EQ(host->callsOf("channelName").size(), 2u);
        EXPECT_EQ(scene->HTTP_URL, "http://h");
    }
}

TEST_F(MainSceneTest, AFailedHostCallShowsTheMaintenanceDialogWhoseRetryAsksAgain) {
    // No host installed: the bridge call fails.
    auto scene = makeScene();
    EXPECT_TRUE(env.logged("call channelName fail"));
    EXPECT_TRUE(scene->HTTP_URL.empty());
    // A call that failed must not leave its callback waiting, since no answer will ever come for
    // it.
    EXPECT_EQ(host::Callbacks::instance().pendingCount(), 0u);
    auto dialog = openDialog(*scene);
    ASSERT_TRUE(dialog);
    EXPECT_EQ(messageOf(*dialog), kMaintenance);

    auto host = std::make_shared<host::ScriptedHost>();
    host->script("channelName", host::ScriptedHost::Script::answers(kGoodLaunch));
    host::installHost(host);
    dialog->onButtonClickedEvent(base::QueryDialog::BT_CONFIRM, nullptr);
    env.pumpUntil([&] { return !scene->HTTP_URL.empty(); }, 2000);
    EXPECT_EQ(scene->HTTP_URL, "http://h");
}

TEST_F(MainSceneTest, StoredVersionsAndChannelShowInTheSettings) {
    // The three numbers differ from one another and from the default 1, so a mixed-up or unread
    // value would show.
    app->getVersionMgr()->setBaseVersion(int64_t{4});
    app->getVersionMgr()->setClientVersion(int64_t{9});
    app->getVersionMgr()->setChannelID(int64_t{12});
    makeScene();
    EXPECT_EQ(base::appdf().BASE_C_VERSION, 4);
    EXPECT_EQ(base::appdf().CLIENT_C_VERSION, 9);
    EXPECT_EQ(base::appdf().channelId, 12);
}

TEST_F(MainSceneTest, TheInstallationPackageGoesToTheDocumentFolderAndToTheHostsInstaller) {
    engine::Director::getInstance().setTargetPlatform(engine::TargetPlatform::Android);
    native::test::HttpServer server;
    server.server().Get("/pkg/morvandel.apk", [](const httplib::Request&, httplib::Response& res) {
        res.set_content("APK", "application/octet-stream");
    });
    server.start();
    auto host = std::make_shared<host::ScriptedHost>();
    const std::string doc = env.writable() + "sdcard";
    // This call gives its result directly, unlike channelName, whose answer comes through a
    // callback.
    host->script("getSDCardDocPath", host::ScriptedHost::Script::returns(doc));
    host::installHost(host);
    auto scene = makeScene();

    // This address ends in a slash and so names no file to save. It must be refused with a log
    // line before the good address is tried.
    app->serverConfig() = {{"apkUrl", "http://127.0.0.1:1/"}};
    scene->downloadApkAndInstall();
    EXPECT_TRUE(env.logged("installation package address refused"));

    app->serverConfig() = {{"apkUrl", server.url("/pkg/morvandel.apk?v=2")}};
    scene->downloadApkAndInstall();
    // The download ends during later steps, so the test pumps until the installer is called.
    // Stopping here on a timeout also keeps install[0] below from reading an empty list.
    ASSERT_TRUE(env.pumpUntil([&] { return !host->callsOf("installClient").empty(); }));
    const auto install = host->callsOf("installClient");
    ASSERT_EQ(install[0].args.size(), 1u);
    // The file name is the last part of the address without its query: "/pkg/morvandel.apk?v=2" is
    // saved as "morvandel.apk" in the update folder under the path the host gave.
    EXPECT_EQ(std::get<std::string>(install[0].args[0]), doc + "/update/morvandel.apk");
    EXPECT_EQ(install[0].signature, "(Ljava/lang/String;)V");
    EXPECT_EQ(testsupport::readFile(doc + "/update/morvandel.apk"), "APK");
}

} // namespace
