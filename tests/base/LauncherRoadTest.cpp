/*
 * Drives the launcher through whole start-ups and checks what it installs, stores, shows and logs
 * on the way to the logon scene. A typical test installs the client once, publishes a new version
 * or plants a fault on the platform, imitates a new process on the same folders and launches
 * again. Faults are planted before the request they should hit, and a count limits how many
 * requests they affect, so that a later attempt meets a healthy server. Waiting pumps the client
 * until a condition holds. Two subclasses repeat the road with an address that needs resolving and
 * on Windows.
 */
#include "tests/base/LauncherFixture.h"

namespace {

using namespace launchertest;
using base::QueryDialog;
using localplatform::FileFault;
using localplatform::RouteFault;

// The status text by which runToLoading recognises the preload phase. It is compared exactly, so
// it has to equal the launcher's own text.
constexpr const char* kLoading = "Loading resources, please wait patiently ...";

class LauncherRoadTest : public LauncherRoad {
protected:
    // A skip inside the base SetUp returns from that function only, so the registration still
    // runs. It touches just the registry and needs no started platform.
    void SetUp() override {
        LauncherRoad::SetUp();
        registerLogonScene();
    }

    void newProcessWithLogonScene() {
        newProcess();
        registerLogonScene();
    }

    // Waits until the launcher scene is loading the client's sheets, and keeps it.
    void runToLoading() {
        ASSERT_TRUE(runUntil([&] { return status() == kLoading; })) << log();
        // Taken now because mainScene() finds nothing once the logon scene runs. The shared
        // pointer keeps the view readable after the hand-over.
        launcher = std::static_pointer_cast<base::MainScene>(mainScene()->shared_from_this());
    }

    // Starts the client and runs it to the hand-over to the logon scene.
    void runToClient() {
        launch();
        // The loading phase has to be caught before waiting for the hand-over, since launcher can
        // only be set while the launcher scene is running. A fatal assertion in a helper ends that
        // helper, not the calling test.
        runToLoading();
        ASSERT_TRUE(runUntil([&] { return handedOver(); })) << log();
    }

    // Waits for the launcher's question dialog.
    void waitForDialog() {
        ASSERT_TRUE(runUntil([&] { return dialog() != nullptr; })) << log();
    }

    // The launcher view of the latest pass that reached the loading phase. After a restart within
    // one run it belongs to the pass that runToLoading last waited for.
    std::shared_ptr<base::MainScene> launcher;
};

// The installed app brings base 1 and client 0 while the platform serves version 1 of both, so the
// queue holds one client item and no base item, and no restart is needed.
TEST_F(LauncherRoadTest, AFreshInstallUnpacksTheClientArchiveStoresTheVersionsPreloadsAndHandsOver) {
    runToClient();
    ASSERT_EQ(launcher->_updateQueue.size(), 1u);
    EXPECT_TRUE(launcher->_updateQueue[0].isClient);
    EXPECT_FALSE(launcher->_needRestart);
    EXPECT_EQ(readFile(writable("client/res/plaza/hall.txt")), "hall v1");
    EXPECT_TRUE(fs::exists(writable("client/res/Logon/quindalo_load.csb")));
    // The installed manifest has to equal the served one, because the next update compares against
    // it to find what changed.
    EXPECT_EQ(readFile(writable("client/res/filemd5List.json")), platform.publisher().manifestText("client"));
    // The archive is removed once it has been unpacked.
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
    EXPECT_EQ(launcher->apptiplab->getString(), "Versions:1.1.0.1-test");
    EXPECT_EQ(base::appdf().TOTAL_COUNT, 1);
    ASSERT_TRUE(base::appdf().LOGONSERVER);
    // The expected port is asked from the running platform rather than written here as a number.
    EXPECT_EQ(base::appdf().LOGONSERVER->port, platform.logonPort());
    const auto& games = base::currentApp()->_gameList;
    ASSERT_EQ(games.size(), 2u);
    EXPECT_EQ(games[0].KindID, "201");
    EXPECT_EQ(games[0].Module, "download/201/");
    EXPECT_EQ(base::currentApp()->serverConfig().value("resversion", 0), 1);

    // The archive's progress showed on the bar; the sheets are in the frame cache.
    EXPECT_EQ(launcher->m_loadingNum->getString(), "100/");
    auto& frames = engine::SpriteFrameCache::getInstance();
    EXPECT_TRUE(env->logged(" -- > stop preload res ... "));
    EXPECT_TRUE(frames.isSpriteFramesWithFileLoaded("client/res/plist/tableuserItem.plist"));
    EXPECT_TRUE(frames.isSpriteFramesWithFileLoaded("client/res/plist/emoji.plist"));
    EXPECT_TRUE(env->logged("xxx ==  client.src64.plaza.views.LogonScene"));
}

TEST_F(LauncherRoadTest, WithoutALogonSceneTheRunEndsInTheLoggedNotFoundError) {
    // Takes away what SetUp registered. handedOver() can then never become true, so the wait below
    // looks for the logged error instead.
    base::ModuleRegistry::instance().remove("client.plaza.views.LogonScene");
    launch();
    ASSERT_TRUE(runUntil([&] {
        return env->logged("AppBase:createView() - not found view \"client.src64.plaza.views.LogonScene\"");
    })) << log();
    // The version is stored before the logon scene is opened, so a failure there does not undo the
    // finished install. The launcher scene stays on screen.
    EXPECT_EQ(storedClient(), 1);
    EXPECT_TRUE(mainScene());
}

TEST_F(LauncherRoadTest, TheClientModulesAreUnloadedBeforeTheLogonScene) {
    auto& registry = base::ModuleRegistry::instance();
    base::ModuleInfo plazaModel;
    plazaModel.name = "client.plaza.models.Stand";
    bool unloaded = false;
    plazaModel.unload = [&] {
        unloaded = true;
    };
    registry.add(plazaModel);
    // Loads the model first, so that there is something to unload. It is asked for with the width
    // word and checked below by its canonical name.
    registry.require("client.src64.plaza.models.Stand");
    runToClient();
    EXPECT_TRUE(unloaded);
    EXPECT_FALSE(registry.isLoaded("client.plaza.models.Stand"));
}

TEST_F(LauncherRoadTest, AClientUpdateGoesFileByFileAndWritesTheManifestLast) {
    runToClient();
    auto& publisher = platform.publisher();
    // A path with no content deletes the file; a path with text adds or replaces it. The first
    // served version is 1, so this publish makes it 2.
    const int64_t v = publisher.publish("client", {{"Logon/old.txt", std::nullopt},
                                                   {"plaza/hall.txt", std::string("hall v2")},
                                                   {"plaza/new.txt", std::string("new")}});
    ASSERT_EQ(v, 2);

    newProcessWithLogonScene();
    // Turns false as soon as one look during the update finds a changed manifest, and stays false.
    // Writing the manifest before the files would make an interrupted update look complete to the
    // next start.
    bool manifestOldDuringFiles = true;
    const std::string oldManifest = readFile(writable("client/res/filemd5List.json"));
    launch();
    // The condition is also the probe: each time it is evaluated while the update text shows, it
    // reads the installed manifest again.
    ASSERT_TRUE(runUntil([&] {
        auto* scene = mainScene();
        if (scene && scene->_txtTips->getString() == "Update client resources...") {
            manifestOldDuringFiles =
                manifestOldDuringFiles && readFile(writable("client/res/filemd5List.json")) == oldManifest;
        }
        return handedOver();
    })) << log();
    EXPECT_TRUE(manifestOldDuringFiles);
    EXPECT_FALSE(fs::exists(writable("client/res/Logon/old.txt")));
    EXPECT_EQ(readFile(writable("client/res/plaza/hall.txt")), "hall v2");
    EXPECT_EQ(readFile(writable("client/res/plaza/new.txt")), "new");
    EXPECT_EQ(readFile(writable("client/res/filemd5List.json")), publisher.manifestText("client"));
    EXPECT_TRUE(env->logged("热更新下载url：" + platform.filesBase() + "/client/res/plaza/hall.txt"));
    // With a client already installed, the update fetches single files and leaves the archive
    // alone.
    EXPECT_FALSE(env->logged("client.zip"));
    EXPECT_EQ(storedClient(), 2);
    EXPECT_EQ(storedBase(), 1);
}

TEST_F(LauncherRoadTest, ASecondRunFindsEverythingCurrentAndFetchesNothing) {
    runToClient();
    newProcessWithLogonScene();
    runToClient();
    EXPECT_TRUE(launcher->_updateQueue.empty());
    EXPECT_FALSE(env->logged("热更新下载url"));
    // This line belongs to the restart after a base update, which a run without updates has no
    // cause for.
    EXPECT_FALSE(env->logged("清除一次缓存"));
    // The only request to the platform's files was none: Init is the one HTTP call.
    int requests = 0;
    for (const auto& line : env->lines()) {
        // The comparison adds 1 for a line that holds the text and 0 for the others.
        requests += line.find("appdf.onHttpJsionTable:") != std::string::npos;
    }
    EXPECT_EQ(requests, 1);
    EXPECT_EQ(storedClient(), 1);
}

TEST_F(LauncherRoadTest, TheStartRemovesTheStagingFoldersOfUnpacksTheLastRunDidNotFinish) {
    runToClient();
    newProcessWithLogonScene();
    // Planted after the new process is set up and before it starts. One folder lies at the top of
    // the writable folder and one under "download", since the clean-up has to reach both places.
    writeFile(writable(".unzip-staging.run-1/client/res/plaza/hall.txt"), "half");
    writeFile(writable("download/.unzip-staging.run-2/201/res/a.txt"), "half");
    launch();
    // Checked straight after launch, before anything is pumped: the folders are removed within the
    // start-up call itself.
    EXPECT_FALSE(fs::exists(writable(".unzip-staging.run-1")));
    EXPECT_FALSE(fs::exists(writable("download/.unzip-staging.run-2")));
    ASSERT_TRUE(runUntil([&] { return handedOver(); })) << log();
    // The half-written text never reached the installed file.
    EXPECT_EQ(readFile(writable("client/res/plaza/hall.txt")), "hall v1");
}

TEST_F(LauncherRoadTest, ABaseUpdateRestartsTheApplicationAndRunsTheStartUpAgain) {
    runToClient();
    auto& publisher = platform.publisher();
    // Both packages get version 2, so the run has to update the base and the client, restart, and
    // find nothing left to do.
    publisher.publish("base", {{"notes/base.txt", std::string("base v2")},
                               {"notes/one.txt", std::string("1")},
                               {"notes/two.txt", std::string("2")}});
    publisher.publish("client", {{"plaza/hall.txt", std::string("hall v2")}});

    newProcessWithLogonScene();
    launch();
    // A weak pointer, so that the test does not keep the first app alive across the restart.
    std::weak_ptr<base::MyApp> firstApp;
    ASSERT_TRUE(runUntil([&] {
        if (!firstApp.lock() && base::currentApp()) {
            firstApp = base::currentApp();
        }
        return env->logged("重新启动一次");
    })) << log();
    // Waiting for the loading phase only after the restart has been logged makes launcher the view
    // of the second pass, whose empty queue is checked at the end.
    runToLoading();
    ASSERT_TRUE(runUntil([&] { return handedOver(); })) << log();

    // If the first app has already been destroyed, lock() gives null, and the comparison still
    // holds for a live current app.
    EXPECT_NE(base::currentApp(), firstApp.lock());
    EXPECT_TRUE(env->logged("清除一次缓存"));
    EXPECT_TRUE(env->logged("k base.app.views.MainScene"));
    EXPECT_TRUE(env->logged("k app.MyApp"));
    EXPECT_TRUE(env->logged("k config_path"));
    // The configuration module is loaded again after the restart.
    EXPECT_TRUE(base::ModuleRegistry::instance().isLoaded("config"));
    EXPECT_EQ(readFile(writable("base/res/notes/base.txt")), "base v2");
    EXPECT_EQ(readFile(writable("base/res/notes/two.txt")), "2");
    EXPECT_EQ(readFile(writable("client/res/plaza/hall.txt")), "hall v2");
    EXPECT_EQ(storedBase(), 2);
    EXPECT_EQ(storedClient(), 2);
    // The second pass found everything current.
    EXPECT_TRUE(launcher->_updateQueue.empty());
    EXPECT_FALSE(launcher->_needRestart);
}

TEST_F(LauncherRoadTest, ABaseItemWithNothingToFetchDoesNotRestart) {
    runToClient();
    // The launcher package in the writable folder is the served one.
    writeFile(writable("base/res/filemd5List.json"), platform.publisher().manifestText("base"));
    // Raises the version to 2 without changing files. With equal manifests on both sides the base
    // item is queued but has nothing to download.
    platform.publisher().bumpVersion("base");
    newProcessWithLogonScene();
    runToClient();
    // The restart depends on files having been fetched, not on the version having changed. The new
    // number is stored all the same, or the next start would queue the item again.
    EXPECT_FALSE(env->logged("重新启动一次"));
    EXPECT_EQ(storedBase(), 2);
}

// A version the start-up reply gives must be a whole number in the store's range: anything else runs no
// update and is never stored, so the next real version still applies.
TEST_F(LauncherRoadTest, AStartUpVersionThatIsNoVersionIsIgnoredAndTheNextRealOneApplies) {
    runToClient();
    // Version 2 is on offer during the whole loop, so an update that ran in spite of the bad
    // number would show as "hall v2".
    platform.publisher().publish("client", {{"plaza/hall.txt", std::string("hall v2")}});
    // A number far out of range, a fraction, a negative number, and the first one again as a
    // string.
    for (const json& bad : {json(1e308), json(2.5), json(-2), json("1e308")}) {
        SCOPED_TRACE(bad.dump());
        // The edit changes one reply only, so each round plants its own and none is left for the
        // final run. The value is captured by copy because the callback outlives the expression
        // that made it.
        platform.httpFaults().setRouteEdit(
            "Init", [bad](json& reply) { reply["data"]["resversion"] = bad; }, 1);
        newProcessWithLogonScene();
        runToClient();
        EXPECT_TRUE(launcher->_updateQueue.empty());
        // The value is logged in its JSON form, so the string case appears with its quotes.
        EXPECT_TRUE(env->logged("resversion is no version, ignored: " + bad.dump()));
        EXPECT_EQ(storedClient(), 1);
        EXPECT_EQ(base::Version::number(versionFile().at("res_client")), 1);
        EXPECT_EQ(readFile(writable("client/res/plaza/hall.txt")), "hall v1");
    }
    // No edit is pending now: the reply names version 2, and the ignored values have left nothing
    // behind that would block it.
    newProcessWithLogonScene();
    runToClient();
    EXPECT_EQ(storedClient(), 2);
    EXPECT_EQ(readFile(writable("client/res/plaza/hall.txt")), "hall v2");
}

TEST_F(LauncherRoadTest, ANewerProgramIsOfferedBeforeAnyUpdate) {
    // Without a count the edit applies to every Init reply of this test.
    platform.httpFaults().setRouteEdit("Init", [](json& reply) { reply["data"]["clientversion"] = 2; });
    // Two files in the places of downloaded packages, to show that confirming removes the folders
    // whole.
    writeFile(writable("download/201/res/x.txt"), "game");
    writeFile(writable("client/res/x.txt"), "client");
    launch();
    waitForDialog();
    EXPECT_EQ(dialogText(), "There is a new version. \nDo you want to download and upgrade now?");
    // No updater exists while the question is open, so nothing can be downloaded before the
    // answer.
    EXPECT_TRUE(mainScene()->_update == nullptr);
    press(QueryDialog::BT_CONFIRM);
    // The downloaded packages go, so the new installation runs its own; the download page opens.
    EXPECT_FALSE(fs::exists(writable("download")));
    EXPECT_FALSE(fs::exists(writable("client")));
    EXPECT_FALSE(fs::exists(writable("version.plist")));
    ASSERT_EQ(engine::UrlOpener::getInstance().requests().size(), 1u);
    EXPECT_EQ(engine::UrlOpener::getInstance().requests()[0], platform.httpBase() + "/download");
    // Confirming leaves the app running, unlike the refusal in the next test, which ends it.
    EXPECT_FALSE(engine::Director::getInstance().isEndRequested());
    EXPECT_TRUE(mainScene());
}

TEST_F(LauncherRoadTest, RefusingTheNewerProgramEndsTheApp) {
    // The version comes as a string here and as a number in the test before; both lead to the
    // prompt.
    platform.httpFaults().setRouteEdit("Init", [](json& reply) { reply["data"]["clientversion"] = "2"; });
    launch();
    waitForDialog();
    // In this dialog a tap outside counts as a refusal.
    tapOutside();
    EXPECT_TRUE(engine::Director::getInstance().isEndRequested());
    EXPECT_EQ(engine::Director::getInstance().getExitCode(), 0);
    EXPECT_EQ(storedClient(), 0);
}

TEST_F(LauncherRoadTest, AStartUpFailureShowsTheMaintenanceDialogWhoseButtonsDecide) {
    // Only the first Init request fails, so the pass started by the confirm button at the end gets
    // a good reply.
    platform.httpFaults().setRoute("Init", RouteFault::InvalidReply, 1);
    // The address the download button should open, stored as if by an earlier run.
    engine::UserDefault::getInstance().setString("weburl", "http://example.invalid/get");
    launch();
    waitForDialog();
    EXPECT_EQ(dialogText(), "The server is under maintenance, please try again later!");
    EXPECT_EQ(dialog()->getLocalZOrder(), 10);
    EXPECT_FALSE(dialog()->_canTouchOutside);
    EXPECT_EQ(status(), "");

    // Touches outside do nothing; the download button opens the stored page and leaves it open.
    tapOutside();
    EXPECT_TRUE(dialog());
    // Pressed twice to show that the button leaves the dialog usable: two presses give two
    // requests for the same page.
    press(QueryDialog::BT_DOWNLOAD);
    press(QueryDialog::BT_DOWNLOAD);
    EXPECT_EQ(engine::UrlOpener::getInstance().requests(),
              (std::vector<std::string>{"http://example.invalid/get", "http://example.invalid/get"}));
    EXPECT_TRUE(dialog());

    // Confirm starts a new pass, which succeeds.
    press(QueryDialog::BT_CONFIRM);
    ASSERT_TRUE(runUntil([&] { return handedOver(); })) << log();
    EXPECT_EQ(storedClient(), 1);
}

TEST_F(LauncherRoadTest, ClosingTheMaintenanceDialogEndsTheApp) {
    // The fault has no count because no further pass follows: closing the dialog ends the app.
    platform.httpFaults().setRoute("Init", RouteFault::NotJson);
    launch();
    waitForDialog();
    press(QueryDialog::BT_CANCEL);
    EXPECT_TRUE(engine::Director::getInstance().isEndRequested());
}

TEST_F(LauncherRoadTest, AGoodReplyWithoutAGateCountsAsAFailure) {
    // The rest of the reply stays valid. Only the list of gates is emptied, and that alone has to
    // lead to the same dialog as a failed request, with no update begun.
    platform.httpFaults().setRouteEdit(
        "Init", [](json& reply) { reply["data"]["gatelist"] = json::array(); }, 1);
    launch();
    waitForDialog();
    EXPECT_EQ(dialogText(), "The server is under maintenance, please try again later!");
    EXPECT_EQ(storedClient(), 0);
}

TEST_F(LauncherRoadTest, AStalledFileIsRetriedThreeTimesAndAFourthStallAsksToTryAgain) {
    runToClient();
    platform.publisher().publish(
        "client", {{"plaza/hall.txt", std::string("hall v2")}, {"plaza/more.txt", std::string("more")}});
    // Three stalls: the fourth attempt brings the file.
    platform.httpFaults().setFileDelay("client/res/plaza/hall.txt", std::chrono::milliseconds(700), 3);
    newProcessWithLogonScene();
    runToClient();
    EXPECT_EQ(readFile(writable("client/res/plaza/hall.txt")), "hall v2");
    EXPECT_EQ(storedClient(), 2);

    platform.publisher().publish("client", {{"plaza/hall.txt", std::string("hall v3")}});
    // Four delayed answers use up every attempt, so this time the question is shown, while the old
    // file and version 2 stay in place.
    platform.httpFaults().setFileDelay("client/res/plaza/hall.txt", std::chrono::milliseconds(700), 4);
    newProcessWithLogonScene();
    launch();
    waitForDialog();
    EXPECT_EQ(dialogText(), "download failed main:2sub:28\nDo you want to try again?");
    EXPECT_EQ(storedClient(), 2);
    EXPECT_EQ(readFile(writable("client/res/plaza/hall.txt")), "hall v2");
    // Trying again makes a new updater, which gets the file.
    auto scene = std::static_pointer_cast<base::MainScene>(mainScene()->shared_from_this());
    const auto first = scene->_update;
    press(QueryDialog::BT_CONFIRM);
    ASSERT_TRUE(runUntil([&] { return handedOver(); })) << log();
    EXPECT_NE(scene->_update, first);
    EXPECT_EQ(readFile(writable("client/res/plaza/hall.txt")), "hall v3");
    EXPECT_EQ(storedClient(), 3);
}

TEST_F(LauncherRoadTest, RefusingToTryAgainEndsTheApp) {
    runToClient();
    platform.publisher().publish("client", {{"plaza/hall.txt", std::string("hall v2")}});
    // Without a count the file is missing on every request, so no retry could bring it.
    platform.httpFaults().setFile("client/res/plaza/hall.txt", FileFault::Missing);
    newProcessWithLogonScene();
    launch();
    waitForDialog();
    EXPECT_EQ(dialogText(), "download failed main:2sub:22\nDo you want to try again?");
    press(QueryDialog::BT_CANCEL);
    EXPECT_TRUE(engine::Director::getInstance().isEndRequested());
    // The failed update leaves the version stored by the first run, so the next start will try
    // again.
    EXPECT_EQ(storedClient(), 1);
}

TEST_F(LauncherRoadTest, AFileWhoseDigestDiffersIsFetchedAgainAndNeverInstalledCorrupt) {
    runToClient();
    platform.publisher().publish("client", {{"plaza/hall.txt", std::string("hall v2 with enough bytes")}});
    // The first two downloads arrive damaged and the third is good, which stays within the allowed
    // attempts.
    platform.httpFaults().setFile("client/res/plaza/hall.txt", FileFault::Corrupt, 2);
    newProcessWithLogonScene();
    runToClient();
    EXPECT_TRUE(env->logged("downloaded file does not match its manifest digest: client/res/plaza/hall.txt"));
    EXPECT_EQ(readFile(writable("client/res/plaza/hall.txt")), "hall v2 with enough bytes");

    // Corrupt every time: the update fails, the old file stays and no version is stored.
    platform.publisher().publish("client", {{"plaza/hall.txt", std::string("hall v3 with enough bytes")}});
    platform.httpFaults().setFile("client/res/plaza/hall.txt", FileFault::Corrupt);
    newProcessWithLogonScene();
    launch();
    waitForDialog();
    // A digest mismatch has its own sub code, 1002, so the dialog tells it apart from the failed
    // transfers in the tests above.
    EXPECT_EQ(dialogText(), "download failed main:2sub:1002\nDo you want to try again?");
    EXPECT_EQ(readFile(writable("client/res/plaza/hall.txt")), "hall v2 with enough bytes");
    EXPECT_EQ(storedClient(), 2);
}

TEST_F(LauncherRoadTest, AHostileManifestEntryFailsTheUpdateBeforeAnythingChanges) {
    runToClient();
    auto& publisher = platform.publisher();
    // Publishing makes version 2 current, which is what brings the launcher to read the manifest
    // edited below.
    publisher.publish("client", {{"plaza/hall.txt", std::string("hall v2")}});
    // localplatform publishes only safe paths: the served manifest is edited on disk, without the old
    // file (which a run would delete) and with an entry that climbs out of the package.
    json manifest = json::parse(publisher.manifestText("client"));
    json kept = json::array();
    // Copies every entry except the one for "old.txt", so that a launcher acting on this list
    // before checking it would delete that file.
    for (const auto& entry : manifest["listdata"]) {
        if (entry["name"] != "old.txt") {
            kept.push_back(entry);
        }
    }
    kept.push_back({{"path", "client/res/../../"}, {"name", "escaped.txt"}, {"md5", "0"}});
    manifest["listdata"] = kept;
    // Written straight into the served folder: the version on offer is still 2, only the list
    // behind it changes.
    writeFile(publisher.servedRoot().string() + "/client/res/filemd5List.json", manifest.dump());

    newProcessWithLogonScene();
    launch();
    waitForDialog();
    EXPECT_EQ(dialogText(), "The download information is damaged!\nDo you want to try again?");
    // Both installed files are untouched and no download was logged, so the list is checked as a
    // whole before the first deletion or transfer.
    EXPECT_TRUE(fs::exists(writable("client/res/Logon/old.txt")));
    EXPECT_EQ(readFile(writable("client/res/plaza/hall.txt")), "hall v1");
    EXPECT_FALSE(fs::exists(writable("../escaped.txt")));
    EXPECT_FALSE(env->logged("热更新下载url"));
    EXPECT_EQ(storedClient(), 1);
}

// A manifest whose entries do not decode is damaged, not short: read as a shorter list it would delete
// the installed files. So is one that lists no file at all while the package has some.
TEST_F(LauncherRoadTest, ADamagedManifestDeletesNothingStoresNoVersionAndAsksToTryAgain) {
    runToClient();
    auto& publisher = platform.publisher();
    publisher.publish("client", {{"plaza/hall.txt", std::string("hall v2")}});
    const json good = json::parse(publisher.manifestText("client"));
    json withBadEntry = good;
    // All the valid entries are kept and one with a null name is added. Skipping just that entry
    // would let the rest of the update go ahead.
    withBadEntry["listdata"].push_back({{"path", "plaza/"}, {"name", nullptr}, {"md5", "0"}});
    struct Case {
        const char* name;
        json manifest;
    };
    const Case cases[] = {
        {"entries of the wrong types", json::parse(R"({"listdata":[{"path":5,"name":null,"md5":[]},"x",7]})")},
        {"one entry without a name among good ones", withBadEntry},
        {"an empty list", json::parse(R"({"listdata":[]})")},
        {"entries without a path only", json::parse(R"({"listdata":[{"name":"a.txt","md5":"0"}]})")},
    };
    // Counts the regular files below the installed client folder, so that a deletion or an
    // addition anywhere in it shows up.
    const auto installed = [&] {
        size_t n = 0;
        for (const auto& e : fs::recursive_directory_iterator(writable("client"))) {
            n += e.is_regular_file();
        }
        return n;
    };
    const size_t before = installed();
    // The cases can share one installation because a refused manifest changes nothing: client 1
    // stays stored, and version 2 is offered again in each round.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        writeFile(publisher.servedRoot().string() + "/client/res/filemd5List.json", c.manifest.dump());
        newProcessWithLogonScene();
        launch();
        waitForDialog();
        EXPECT_EQ(dialogText(), "The download information is damaged!\nDo you want to try again?");
        EXPECT_EQ(installed(), before);
        EXPECT_EQ(readFile(writable("client/res/plaza/hall.txt")), "hall v1");
        EXPECT_FALSE(env->logged("热更新下载url"));
        EXPECT_EQ(storedClient(), 1);
        EXPECT_EQ(base::Version::number(versionFile().at("res_client")), 1);
    }
}

// A mirror that sends far more than a file holds fails that file at the size cap, and leaves nothing of
// what it sent.
TEST_F(LauncherRoadTest, AFileOrArchiveLargerThanItsCapFailsAndLeavesNothing) {
    // The caps are process-wide settings. The destructor puts back 64 MiB and 512 MiB on every way
    // out of the test, including the early return of a failed assertion.
    struct Caps {
        ~Caps() {
            base::ManifestUpdater::setFileSizeCap(uint64_t{64} << 20);
            native::setDownloadSizeCap(uint64_t{512} << 20);
        }
    } restore;
    // Small caps of 1 MiB for a single file and 2 MiB for a download such as the archive, so that
    // an oversized answer passes them quickly.
    base::ManifestUpdater::setFileSizeCap(1 << 20);
    native::setDownloadSizeCap(2 << 20);
    // Walks the whole writable folder for names that mark an unfinished or unchecked download, and
    // for the archive itself. It returns the names, and an empty list means nothing was left.
    const auto leftovers = [&] {
        std::vector<std::string> out;
        for (const auto& e : fs::recursive_directory_iterator(env->writable())) {
            const std::string name = e.path().filename().string();
            if (name.ends_with(".part") || name.ends_with(".unverified") || name == "client.zip") {
                out.push_back(name);
            }
        }
        return out;
    };

    // The archive of a fresh install.
    platform.httpFaults().setFile("client.zip", FileFault::Oversized, 1);
    launch();
    waitForDialog();
    EXPECT_EQ(dialogText(), "Download failed, do you want to restart the download?");
    EXPECT_EQ(storedClient(), 0);
    EXPECT_TRUE(leftovers().empty());
    // For the archive, a tap outside starts the download again instead of ending the app.
    tapOutside();
    ASSERT_TRUE(runUntil([&] { return handedOver(); })) << log();

    // One file of an update.
    platform.publisher().publish("client", {{"plaza/hall.txt", std::string("hall v2")}});
    // The cap on single files applies here. The update stops at the question, with the old text
    // and version 1 kept.
    platform.httpFaults().setFile("client/res/plaza/hall.txt", FileFault::Oversized, 1);
    newProcessWithLogonScene();
    launch();
    waitForDialog();
    EXPECT_EQ(dialogText(), "download failed main:2sub:63\nDo you want to try again?");
    EXPECT_EQ(readFile(writable("client/res/plaza/hall.txt")), "hall v1");
    EXPECT_EQ(storedClient(), 1);
    EXPECT_TRUE(leftovers().empty());
}

TEST_F(LauncherRoadTest, ABrokenArchiveStoresNoVersionAndOffersTheDownloadAgain) {
    // Most of the archive is one incompressible file, so that bytes changed in its middle change data.
    std::string noise(256 * 1024, '\0');
    uint32_t x = 12345;
    // A linear congruential generator with a fixed start gives the same bytes on every run. The
    // unsigned product wraps at 32 bits, and the top byte is taken because the low bits of such a
    // generator repeat after short periods.
    for (auto& c : noise) {
        x = x * 1103515245u + 12345u;
        c = static_cast<char>(x >> 24);
    }
    // The content changes but the version does not: the stored client version is still 1 after the
    // repeated download below.
    platform.publisher().publish("client", {{"noise.bin", noise}}, false);
    struct Case {
        FileFault fault;
        const char* why;
    };
    for (const auto& c : {Case{FileFault::Hostile, "an entry climbs out"},
                          Case{FileFault::Corrupt, "bad bytes"}, Case{FileFault::Truncate, "cut short"}}) {
        SCOPED_TRACE(c.why);
        newProcessWithLogonScene();
        // Removing the client folder and the version file makes each round a fresh install again,
        // which is the case that uses the archive. Otherwise the second round would find version 1
        // installed and fetch nothing.
        fs::remove_all(writable("client"));
        fs::remove(writable("version.plist"));
        // Only the first download of the round is damaged.
        platform.httpFaults().setFile("client.zip", c.fault, 1);
        launch();
        waitForDialog();
        EXPECT_EQ(dialogText(), "Download failed, do you want to restart the download?");
        EXPECT_EQ(storedClient(), 0);
        EXPECT_FALSE(fs::exists(writable("client.zip")));
        // Even the sound entries of a failed archive stay out of the installed folder.
        EXPECT_FALSE(fs::exists(writable("client/res/plaza/hall.txt")));
        EXPECT_FALSE(fs::exists(writable("../escaped-from-archive.txt")));
        // Whatever the answer, the download starts again; this time it succeeds.
        tapOutside();
        ASSERT_TRUE(runUntil([&] { return handedOver(); })) << log();
        EXPECT_EQ(storedClient(), 1);
        EXPECT_EQ(readFile(writable("client/res/plaza/hall.txt")), "hall v1");
    }
}

// The launch address names a host that the system resolves to another loopback address, where the
// platform listens: the first request fails, the second goes to the resolved address.
class LauncherOnResolvedAddress : public LauncherRoadTest {
protected:
    std::string platformHost() const override { return "127.0.0.2"; }
    void SetUp() override {
        LauncherRoadTest::SetUp();
        // The base SetUp may have skipped the test because the platform could not start. Its
        // return does not end this function, and the lines below need a running platform.
        if (IsSkipped()) {
            return;
        }
        channel["HTTP_URL"] = "http:$$localhost:" + std::to_string(platform.httpPort());
        // The host received the channel as text when it was first installed, so the changed
        // address takes effect only with a new host.
        installHost();
        engine::setResolver([](const std::string& host) -> std::optional<std::string> {
            // The address also resolves to itself, so that a pass which already starts on it can
            // make its one repeat. Other names stay unresolved.
            if (host == "localhost" || host == "127.0.0.2") {
                return std::string("127.0.0.2");
            }
            return std::nullopt;
        });
    }
    int initRequests(const std::string& host) const {
        int n = 0;
        for (const auto& line : env->lines()) {
            // The colon before the port closes the match, so only requests to exactly this host
            // are counted.
            n += line.find("appdf.onHttpJsionTable:http://" + host + ":") != std::string::npos;
        }
        return n;
    }
};

TEST_F(LauncherOnResolvedAddress, AFailedStartUpRequestIsRepeatedOnceOnTheResolvedAddress) {
    runToClient();
    // The flag records that this pass has used its one repeat. The address it succeeded on is kept
    // in HTTP_URL.
    EXPECT_TRUE(launcher->checkip);
    EXPECT_EQ(launcher->HTTP_URL, "http://127.0.0.2:" + std::to_string(platform.httpPort()));
    EXPECT_EQ(initRequests("localhost"), 1);
    EXPECT_EQ(initRequests("127.0.0.2"), 1);
    EXPECT_EQ(storedClient(), 1);
}

TEST_F(LauncherOnResolvedAddress, TwoFailuresInOnePassShowTheDialogOnceAndItsConfirmStartsANewPass) {
    // Nothing answers the first request on "localhost", so the server error meets the repeat on
    // the resolved address, and both tries of the pass fail.
    platform.httpFaults().setRoute("Init", RouteFault::ServerError, 1);
    launch();
    waitForDialog();
    EXPECT_EQ(initRequests("localhost"), 1);
    EXPECT_EQ(initRequests("127.0.0.2"), 1);
    EXPECT_EQ(dialogCount(), 1);
    // Reset together with the failure, or the next pass would have no repeat left.
    EXPECT_FALSE(mainScene()->checkip);

    // The new pass starts on the resolved address and may try it again: its first request fails too,
    // the repeat succeeds.
    platform.httpFaults().setRoute("Init", RouteFault::ServerError, 1);
    press(QueryDialog::BT_CONFIRM);
    ASSERT_TRUE(runUntil([&] { return handedOver(); })) << log();
    // One request from the first pass and two from the second, which started on the resolved
    // address: 1 + 2 = 3.
    EXPECT_EQ(initRequests("127.0.0.2"), 3);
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
        // As above, the lines below must not run when the base SetUp has skipped the test, here
        // for instance because the fixed port is taken.
        if (IsSkipped()) {
            return;
        }
        // Copied to the resource folder, as an installer would place it, not to the writable
        // folder that updates go to.
        copyTree(project.path() + "client", env->resources() + "client");
        // A served version above the stored 0, so that the queue gets an item that a platform with
        // updates would act on.
        platform.publisher().setVersion("client", 3);
        // A newer program is known: Windows still shows no upgrade prompt.
        platform.httpFaults().setRouteEdit("Init", [](json& reply) { reply["data"]["clientversion"] = 2; });
    }
};

TEST_F(LauncherOnWindows, TheQueueIsBuiltButTheLauncherGoesStraightToTheLogonScene) {
    runToClient();
    EXPECT_EQ(base::cpu_bit_name(), "src");
    EXPECT_TRUE(handedOver());
    EXPECT_EQ(launcher->_updateQueue.size(), 1u);
    // The writable folder is empty of client files; the client that runs is the copy in the
    // resource folder.
    EXPECT_FALSE(fs::exists(writable("client/res/plaza/hall.txt")));
    // Nothing downloaded, nothing stored beyond what the installation brings.
    EXPECT_EQ(storedClient(), 0);
    EXPECT_EQ(base::appdf().package, "brelonix");
}

} // namespace
