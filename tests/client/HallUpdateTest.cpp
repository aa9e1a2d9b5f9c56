/*
 * Checks the manifest-driven file updater from end to end, with a test server on one side and a
 * writable folder on disk on the other. A test publishes files with a manifest, sets faults on
 * chosen paths where it needs them, runs an update, and then reads the listener's record, the
 * server's hit counts and the files left on disk. The fixture owns the environment, server, scene
 * and listener that these steps share. The result flag on the listener is what ends a run, so it
 * must be empty before another one starts. The last test drives the game variant of the updater,
 * which has its own listener type and folder layout.
 */
#include "base/app/controllers/HallUpdate.h"

#include "client/app/controllers/HallUpdate.h"
#include "client/plaza/models/yl.h"
#include "engine/Director.h"
#include "engine/Scene.h"
#include "native/Download.h"
#include "tests/client/UpdateServer.h"
#include "tests/support/ClientEnvironment.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using testsupport::readFile;
using testsupport::writeFile;
using updatetest::Fault;
using updatetest::FileSpec;
using updatetest::manifestOf;

// A listener node that records what the launcher's updater reports.
class RecordingListener : public engine::Node, public base::UpdateListener {
public:
    std::vector<int> begins;
    std::vector<double> totals;
    std::vector<std::string> progressNames;
    // Stays empty until the result arrives, and run() pumps until it is set. A test that runs a
    // second update must reset it first, or run() would return at once with the old result.
    std::optional<bool> good;
    std::string message;
    // Set on success, where it is the number of files fetched (0 if nothing changed), and left
    // empty on a failed update.
    std::optional<int> count;
    // Counts the reports, so that a test can tell one failure report from several when more
    // transfers were under way.
    int results = 0;
    // Called when a file's progress is reported, e.g. to look at the disk in the middle of an update.
    std::function<void(const std::string&)> onProgress;

    // Keeps each announced number of files to fetch. An update with nothing to fetch still
    // announces itself, with 0.
    bool onUpdateBegin(int n) override {
        begins.push_back(n);
        return true;
    }
    void onUpdateProgress(double, const std::string& name, double total) override {
        totals.push_back(total);
        progressNames.push_back(name);
        // Most tests leave the hook unset, and calling an empty std::function would throw.
        if (onProgress) {
            onProgress(name);
        }
    }
    void onUpdateResult(bool ok, const std::string& text, std::optional<int> n) override {
        good = ok;
        message = text;
        count = n;
        ++results;
    }
};

// Counterpart of RecordingListener for the game updater, whose callbacks carry the game's kind
// number as an extra last argument.
class GameListener : public engine::Node, public client::HallUpdateListener {
public:
    std::vector<int> progressKinds;
    std::optional<bool> good;
    std::string message;
    int kind = 0;

    void onUpdateProgress(double, const std::string&, double, int k) override { progressKinds.push_back(k); }
    void onUpdateResult(bool ok, const std::string& text, int k) override {
        good = ok;
        message = text;
        kind = k;
    }
};

class HallUpdateTest : public ::testing::Test {
protected:
    // The scene holds one reference to the listener and the fixture the other. The transfer limits
    // are set through a free function rather than on an updater, so they outlast the test unless
    // TearDown resets them.
    void SetUp() override {
        scene = engine::Scene::create();
        engine::Director::getInstance().runWithScene(scene);
        listener = std::make_shared<RecordingListener>();
        scene->addChild(listener);
        native::setTransferLimits(
            {std::chrono::milliseconds(2000), std::chrono::milliseconds(150), std::chrono::milliseconds(0)});
    }
    void TearDown() override { native::resetTransferLimits(); }

    // The updater compares the server's manifest with this file and replaces it after a successful
    // run. The path is joined without a separator, so writable() has to end with a slash, as it
    // must wherever the tests build a path.
    std::string localManifest() const { return env.writable() + "client/res/filemd5List.json"; }

    // Serves the files under the mirror and the client manifest listing them.
    void publish(const std::vector<FileSpec>& files) {
        // The path carries its own trailing slash: "client/res/" and "a.txt" are served as
        // "/client/res/a.txt". Files put by an earlier call are not taken back.
        for (const auto& f : files) {
            server.put("/" + f.path + f.name, f.content);
        }
        server.put("/client/res/filemd5List.json", manifestOf(files));
    }

    // Takes the manifest's address, the root to save under, the local manifest and the address
    // that file paths are appended to. An entry "client/res/" + "a.txt" is thus fetched from
    // "/client/res/a.txt" and saved as client/res/a.txt below the writable folder.
    std::shared_ptr<base::ClientUpdate> makeUpdater() {
        return base::ClientUpdate::create(server.url("/client/res/filemd5List.json"), env.writable(),
                                          localManifest(), server.url("/"));
    }

    // Runs an update to its report.
    std::shared_ptr<base::ClientUpdate> run() {
        auto updater = makeUpdater();
        updater->upDateClient(listener);
        // ASSERT_TRUE needs a function returning void, so the wait uses EXPECT_TRUE. The local
        // updater pointer keeps the object alive while the pump runs.
        EXPECT_TRUE(env.pumpUntil([&] { return listener->good.has_value(); }, 10000));
        return updater;
    }

    testsupport::ClientEnvironment env;
    updatetest::UpdateServer server;
    std::shared_ptr<engine::Scene> scene;
    std::shared_ptr<RecordingListener> listener;
};

TEST_F(HallUpdateTest, EqualManifestsFetchNothingAndWriteTheManifestAgain) {
    const std::vector<FileSpec> files = {{"client/res/", "a.txt", "abc"}};
    publish(files);
    // The extra newline leaves the parsed list equal but makes the text differ from the server's,
    // so the last check can tell a rewritten manifest from an untouched one.
    writeFile(localManifest(), manifestOf(files) + "\n");

    run();
    EXPECT_EQ(listener->begins, std::vector<int>{0});
    EXPECT_TRUE(*listener->good);
    // Comparing the optional itself with 0 also fails when no count was given.
    EXPECT_EQ(listener->count, 0);
    EXPECT_EQ(server.hits("/client/res/a.txt"), 0);
    // The server's text, as received, replaces the local one.
    EXPECT_EQ(readFile(localManifest()), manifestOf(files));
}

// Covers the three outcomes of the comparison: keep.txt is equal and not fetched, old.txt is no
// longer listed and is deleted, changed.txt and added.txt are fetched. That makes 2 files to fetch
// although the new manifest lists 3.
TEST_F(HallUpdateTest, StaleFilesGoBeforeAnyDownloadAndChangedFilesAreFetched) {
    const std::vector<FileSpec> old = {{"client/res/", "keep.txt", "same"},
                                       {"client/res/plaza/", "old.txt", "gone soon"},
                                       {"client/res/", "changed.txt", "v1"}};
    writeFile(localManifest(), manifestOf(old));
    for (const auto& f : old) {
        writeFile(env.writable() + f.path + f.name, f.content);
    }
    const std::vector<FileSpec> now = {{"client/res/", "keep.txt", "same"},
                                       {"client/res/", "changed.txt", "v2"},
                                       {"client/res/new/", "added.txt", "new file"}};
    publish(now);

    bool staleGoneAtFirstFile = false;
    listener->onProgress = [&](const std::string&) {
        // The flag latches: once a progress report finds old.txt missing it stays true. Without
        // the check during progress, the test could not tell a deletion before the downloads' end
        // from one after it.
        staleGoneAtFirstFile =
            staleGoneAtFirstFile || !fs::exists(env.writable() + "client/res/plaza/old.txt");
    };
    run();
    ASSERT_TRUE(*listener->good) << listener->message;
    EXPECT_TRUE(staleGoneAtFirstFile);
    EXPECT_EQ(listener->begins, std::vector<int>{2});
    EXPECT_EQ(listener->count, 2);
    EXPECT_EQ(server.hits("/client/res/keep.txt"), 0);
    EXPECT_EQ(readFile(env.writable() + "client/res/changed.txt"), "v2");
    EXPECT_EQ(readFile(env.writable() + "client/res/new/added.txt"), "new file");
    EXPECT_EQ(readFile(localManifest()), manifestOf(now));
    // No file is left under its temporary name.
    EXPECT_FALSE(fs::exists(env.writable() + "client/res/changed.txt.unverified"));
}

// With n files, each finished file adds 100 / (n + 1) percent. Four files give steps of 100 / 5,
// so 20, 40, 60 and 80 are reported and progress stops short of 100.
TEST_F(HallUpdateTest, TotalPercentRunsOverFilesPlusOneAndTheLogNamesEachFile) {
    publish({{"client/res/", "1.txt", "1"},
             {"client/res/", "2.txt", "2"},
             {"client/res/", "3.txt", "3"},
             {"client/res/", "4.txt", "4"}});
    run();
    ASSERT_TRUE(*listener->good);
    std::vector<double> distinct;
    // One file may report progress several times with the same total, so neighbouring equal values
    // are folded into one before comparing.
    for (double t : listener->totals) {
        if (distinct.empty() || distinct.back() != t) {
            distinct.push_back(t);
        }
    }
    EXPECT_EQ(distinct, (std::vector<double>{20, 40, 60, 80}));
    EXPECT_TRUE(env.logged("热更新下载url：" + server.url("/client/res/3.txt")));
    EXPECT_TRUE(env.logged("热更新下载路径：3.txt"));
    // The logged target is the folder alone, while the line before it holds only the file's name.
    EXPECT_TRUE(env.logged("热更新目标路径：" + env.writable() + "client/res/"));
}

TEST_F(HallUpdateTest, SeveralFilesAreInFlightAtOnceAndTheProgressCountsInstalledFiles) {
    std::vector<FileSpec> files;
    for (int i = 0; i < 24; ++i) {
        // Spreads the files over three folders, so that several transfers write to the same
        // folder: i = 7 gives client/res/f1/7.txt with "content 7".
        files.push_back({"client/res/f" + std::to_string(i % 3) + "/", std::to_string(i) + ".txt",
                         "content " + std::to_string(i)});
    }
    publish(files);
    for (const auto& f : files) {
        // Slow answers keep the transfers open long enough to overlap, and without them
        // mostInHand() might never exceed 1.
        server.fault("/" + f.path + f.name, Fault::Slow);
    }
    std::vector<bool> manifestAtProgress;
    // Samples at every progress report whether the manifest exists. It must not appear before all
    // files are in place, because a manifest written early would make the next run take unfetched
    // files for current.
    listener->onProgress = [&](const std::string&) { manifestAtProgress.push_back(fs::exists(localManifest())); };
    run();
    ASSERT_TRUE(*listener->good) << listener->message;
    EXPECT_EQ(listener->count, 24);
    EXPECT_GT(server.mostInHand(), 1);
    EXPECT_LE(server.mostInHand(), base::ManifestUpdater::kParallel);
    for (const auto& f : files) {
        EXPECT_EQ(readFile(env.writable() + f.path + f.name), f.content);
    }
    // Never backwards, never past the last file, and the manifest only after the last one.
    EXPECT_TRUE(std::is_sorted(listener->totals.begin(), listener->totals.end()));
    // With 24 files the divisor is 25, so the first report is 4 percent and the last 96.
    EXPECT_DOUBLE_EQ(listener->totals.front(), 100.0 / 25);
    EXPECT_DOUBLE_EQ(listener->totals.back(), 2400.0 / 25);
    EXPECT_EQ(std::count(manifestAtProgress.begin(), manifestAtProgress.end(), true), 0);
    EXPECT_EQ(readFile(localManifest()), manifestOf(files));
}

// One file fails at once while the slow ones are still being transferred. The update must then
// report a single failure and install none of the others.
TEST_F(HallUpdateTest, AFailureDropsTheFilesStillInFlight) {
    const std::vector<FileSpec> old = {{"client/res/", "old.txt", "old"}};
    writeFile(localManifest(), manifestOf(old));
    std::vector<FileSpec> files = {{"client/res/", "missing.txt", "never served"}};
    for (int i = 0; i < 6; ++i) {
        files.push_back({"client/res/", "slow" + std::to_string(i) + ".txt", "slow"});
    }
    publish(files);
    // Starts at 1 because files[0] is missing.txt, which gets its own fault below. publish() has
    // put that file on the server too, so the fault is what makes it fail.
    for (size_t i = 1; i < files.size(); ++i) {
        server.fault("/client/res/" + files[i].name, Fault::Slow);
    }
    server.fault("/client/res/missing.txt", Fault::NotFound);
    run();
    EXPECT_FALSE(*listener->good);
    EXPECT_EQ(listener->message, "download failed main:2sub:22");
    // The transfers that were under way end without a further report, a file or a temporary file.
    env.pumpUntil([&] { return server.totalHits() == static_cast<int>(files.size()) + 1; }, 5000);
    // The condition is never true, so this simply pumps for 200 ms. A late transfer gets the
    // chance to report or write something, which the checks below would then find.
    env.pumpUntil([] { return false; }, 200);
    EXPECT_EQ(listener->results, 1);
    for (size_t i = 1; i < files.size(); ++i) {
        EXPECT_FALSE(fs::exists(env.writable() + "client/res/" + files[i].name));
        EXPECT_FALSE(fs::exists(env.writable() + "client/res/" + files[i].name + ".unverified"));
    }
    EXPECT_EQ(readFile(localManifest()), manifestOf(old));
}

// A repeated entry is not merged: it counts as a file of its own, so both the count and the hits
// are 2. Both entries have the same target file, which must end up whole.
TEST_F(HallUpdateTest, AFileListedTwiceIsFetchedOnceAfterTheOther) {
    const std::vector<FileSpec> files = {{"client/res/", "twice.txt", "same"}, {"client/res/", "twice.txt", "same"}};
    publish(files);
    run();
    ASSERT_TRUE(*listener->good) << listener->message;
    EXPECT_EQ(listener->count, 2);
    EXPECT_EQ(server.hits("/client/res/twice.txt"), 2);
    EXPECT_EQ(readFile(env.writable() + "client/res/twice.txt"), "same");
}

TEST_F(HallUpdateTest, DigestTextsDifferingInCaseCountAsAChangeAndStillInstall) {
    // The nested braces build an object whose "listdata" is an array with one entry. The digest is
    // in the form native::md5 returns, while the server's manifest below holds the same digest in
    // upper case.
    nlohmann::json local = {
        {"listdata", {{{"path", "client/res/"}, {"name", "a.txt"}, {"md5", native::md5("abc")}}}}};
    writeFile(localManifest(), local.dump());
    std::string upper = native::md5("abc");
    for (auto& c : upper) {
        // std::toupper is undefined for negative values, hence the cast to unsigned char first.
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    server.put("/client/res/a.txt", "abc");
    server.put(
        "/client/res/filemd5List.json",
        nlohmann::json{{"listdata", {{{"path", "client/res/"}, {"name", "a.txt"}, {"md5", upper}}}}}.dump());
    run();
    // The manifests are compared as text, so the differing case causes a fetch. The check of the
    // downloaded bytes must accept either case, or this file could never be installed.
    EXPECT_TRUE(*listener->good) << listener->message;
    EXPECT_EQ(server.hits("/client/res/a.txt"), 1);
    EXPECT_EQ(readFile(env.writable() + "client/res/a.txt"), "abc");
}

// Broken JSON on disk must not stop the update. With no usable list to compare with, both served
// files count as new.
TEST_F(HallUpdateTest, AnUnreadableLocalManifestCountsAsEmpty) {
    writeFile(localManifest(), "{not json");
    publish({{"client/res/", "a.txt", "abc"}, {"client/res/", "b.txt", "b"}});
    run();
    EXPECT_TRUE(*listener->good);
    EXPECT_EQ(listener->count, 2);
}

TEST_F(HallUpdateTest, TimeOutsAreRetriedThreeTimesPerFile) {
    publish({{"client/res/", "a.txt", "abc"}, {"client/res/", "b.txt", "b"}});
    // The fault covers the first three requests only, so the first try and two retries stall and
    // the third retry gets the file: 4 hits. If the files shared one allowance of retries, the
    // second file would run out.
    server.fault("/client/res/a.txt", Fault::Stall, 3);
    server.fault("/client/res/b.txt", Fault::Stall, 3);
    run();
    // Each file starts with three retries of its own.
    EXPECT_TRUE(*listener->good) << listener->message;
    EXPECT_EQ(server.hits("/client/res/a.txt"), 4);
    EXPECT_EQ(server.hits("/client/res/b.txt"), 4);
    EXPECT_EQ(readFile(env.writable() + "client/res/b.txt"), "b");
}

TEST_F(HallUpdateTest, AFourthTimeOutEndsTheUpdateWithoutWritingTheManifest) {
    const std::vector<FileSpec> old = {{"client/res/", "a.txt", "old"}};
    writeFile(localManifest(), manifestOf(old));
    publish({{"client/res/", "first.txt", "1"}, {"client/res/", "a.txt", "new"}});
    // Four stalls use up the first try and all three retries, one more than in the test before. In
    // the meantime first.txt can finish, which is why it is on disk although the update fails.
    server.fault("/client/res/a.txt", Fault::Stall, 4);
    run();
    EXPECT_FALSE(*listener->good);
    EXPECT_EQ(listener->message, "download failed main:2sub:28");
    EXPECT_FALSE(listener->count.has_value());
    EXPECT_EQ(server.hits("/client/res/a.txt"), 4);
    // What was fetched stays; the old manifest stays, so the next run compares with it again.
    EXPECT_EQ(readFile(env.writable() + "client/res/first.txt"), "1");
    EXPECT_EQ(readFile(localManifest()), manifestOf(old));
}

TEST_F(HallUpdateTest, OtherFailuresAreNotRetried) {
    publish({{"client/res/", "a.txt", "abc"}});
    // Only the first request is answered with the fault. A retry would succeed, so the failed
    // result together with the single hit shows that none was made.
    server.fault("/client/res/a.txt", Fault::NotFound, 1);
    run();
    EXPECT_FALSE(*listener->good);
    EXPECT_EQ(listener->message, "download failed main:2sub:22");
    EXPECT_EQ(server.hits("/client/res/a.txt"), 1);
}

// Bytes that do not match the manifest's digest use up tries just as time-outs do: two bad answers
// and one good one make 3 hits, and four bad answers end the update.
TEST_F(HallUpdateTest, AFileWhoseDigestDiffersIsRetriedAndNeverInstalled) {
    publish({{"client/res/", "a.txt", "abc"}});
    server.fault("/client/res/a.txt", Fault::OtherBytes, 2);
    run();
    EXPECT_TRUE(*listener->good) << listener->message;
    EXPECT_EQ(server.hits("/client/res/a.txt"), 3);
    EXPECT_EQ(readFile(env.writable() + "client/res/a.txt"), "abc");

    // Wrong bytes every time: the update fails and the file is not there under its name.
    fs::remove(localManifest());
    // The local manifest must go as well, since an equal one would mean nothing to fetch. The
    // installed copy is removed so that the check for its absence below says something about this
    // run.
    fs::remove(env.writable() + "client/res/a.txt");
    listener->good.reset();
    server.fault("/client/res/a.txt", Fault::OtherBytes, 4);
    run();
    EXPECT_FALSE(*listener->good);
    EXPECT_EQ(listener->message, "download failed main:2sub:1002");
    EXPECT_FALSE(fs::exists(env.writable() + "client/res/a.txt"));
    EXPECT_FALSE(fs::exists(env.writable() + "client/res/a.txt.unverified"));
    EXPECT_FALSE(fs::exists(localManifest()));
}

// The whole manifest is refused because of one bad entry, before the updater acts on any of it.
// The old manifest lists stale.txt and the new one does not, so an update that went ahead would
// delete that file.
TEST_F(HallUpdateTest, UnsafeEntriesFailTheUpdateBeforeAnythingIsDeletedOrFetched) {
    const std::vector<FileSpec> old = {{"client/res/", "stale.txt", "stale"}};
    struct Case {
        std::string path, name;
    };
    // The entries climb out of the folder, are absolute, name a drive, use a backslash, climb
    // through the name, lack the closing slash, belong to another package, or have an empty path
    // or name.
    const std::vector<Case> cases = {
        {"client/res/../../", "escape.txt"}, {"/tmp/", "abs.txt"},         {"C:/res/", "drive.txt"},
        {"client\\res/", "back.txt"},        {"client/res/", "../up.txt"}, {"client/res", "noslash.txt"},
        {"base/res/", "other-package.txt"},  {"", "top-level.txt"},        {"client/res/", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path + c.name);
        // Written again for each case, so that every case starts from the same disk and a file
        // lost in one round cannot hide a fault in the next.
        writeFile(localManifest(), manifestOf(old));
        writeFile(env.writable() + "client/res/stale.txt", "stale");
        nlohmann::json list = nlohmann::json::array();
        // A good entry stands before the bad one. If entries were handled one at a time, fine.txt
        // would be fetched and the hit count would give it away.
        list.push_back({{"path", "client/res/"}, {"name", "fine.txt"}, {"md5", native::md5("x")}});
        list.push_back({{"path", c.path}, {"name", c.name}, {"md5", native::md5("x")}});
        server.put("/client/res/filemd5List.json", nlohmann::json{{"listdata", list}}.dump());
        server.put("/client/res/fine.txt", "x");
        // The server's count runs on through all cases, so each is measured as a difference.
        const int before = server.totalHits();
        listener->good.reset();
        run();
        EXPECT_FALSE(*listener->good);
        EXPECT_EQ(listener->message, "The download information is damaged!");
        EXPECT_EQ(server.totalHits(), before + 1); // the manifest only
        EXPECT_TRUE(fs::exists(env.writable() + "client/res/stale.txt"));
        EXPECT_EQ(readFile(localManifest()), manifestOf(old));
    }
}

TEST_F(HallUpdateTest, AManifestThatCannotBeHadFailsTheUpdate) {
    // Not served, then served without a list.
    run();
    EXPECT_FALSE(*listener->good);
    EXPECT_EQ(listener->message, "Failed to get server list!");

    // Valid JSON without "listdata" gives the same message as a manifest that is not served at
    // all.
    server.put("/client/res/filemd5List.json", R"({"files":[]})");
    listener->good.reset();
    run();
    EXPECT_FALSE(*listener->good);
    EXPECT_EQ(listener->message, "Failed to get server list!");
}

// The listener leaves the scene during a progress callback and the fixture then drops its own
// reference. The updater must neither keep it alive nor go on installing files for it.
TEST_F(HallUpdateTest, AGoneListenerEndsTheUpdateQuietly) {
    publish({{"client/res/", "a.txt", "abc"}, {"client/res/", "b.txt", "b"}});
    auto updater = makeUpdater();
    updater->upDateClient(listener);
    std::weak_ptr<RecordingListener> weak = listener;
    bool removed = false;
    listener->onProgress = [&](const std::string&) {
        if (!removed) {
            removed = true;
            listener->removeFromParent();
        }
    };
    ASSERT_TRUE(env.pumpUntil([&] { return removed; }));
    listener.reset();
    // Pumps for a fixed 300 ms, so that transfers still under way can end before the disk is
    // checked.
    env.pumpUntil([] { return false; }, 300);
    // Expires only if neither the updater nor a pending callback still owns the listener.
    EXPECT_TRUE(weak.expired());
    EXPECT_FALSE(fs::exists(env.writable() + "client/res/b.txt"));
    EXPECT_FALSE(fs::exists(localManifest()));
}

TEST_F(HallUpdateTest, TheGameCopySavesBesideItsModuleAndClearsItsUpdateEntry) {
    // Entry paths begin with the game's own folder, so "201/res/cards/" is saved as
    // download/201/res/cards/. They are joined to the parent of this module folder, and joining
    // them to the folder itself would give download/201/201/.
    const std::string module = env.writable() + "download/201/";
    writeFile(module + "res/filemd5List.json", manifestOf({{"201/res/", "old.txt", "old"}}));
    writeFile(env.writable() + "download/201/res/old.txt", "old");
    const std::vector<FileSpec> files = {{"201/res/cards/", "c.txt", "card"}};
    server.put("/download/201/res/cards/c.txt", "card");
    server.put("/download/201/res/filemd5List.json", manifestOf(files));

    auto game = std::make_shared<GameListener>();
    scene->addChild(game);
    // The entry can hold any type. It starts as a string, so the later any_cast to int succeeds
    // only if the updater has replaced it.
    client::yl().updateList[201] = std::string("running");
    auto updater = client::HallUpdate::create(server.url("/download/201/res/filemd5List.json"), module,
                                              module + "res/filemd5List.json", server.url("/download/"), 201);
    updater->upDateClient(game);
    ASSERT_TRUE(env.pumpUntil([&] { return game->good.has_value(); }, 10000));
    EXPECT_TRUE(*game->good) << game->message;
    EXPECT_EQ(game->kind, 201);
    ASSERT_FALSE(game->progressKinds.empty());
    EXPECT_EQ(game->progressKinds.front(), 201);
    EXPECT_FALSE(fs::exists(env.writable() + "download/201/res/old.txt"));
    EXPECT_EQ(readFile(env.writable() + "download/201/res/cards/c.txt"), "card");
    // Checked first because operator[] on the next line would create a missing entry.
    ASSERT_TRUE(client::yl().updateList.count(201));
    EXPECT_EQ(std::any_cast<int>(client::yl().updateList[201]), 0);
    EXPECT_FALSE(env.logged("热更新下载url"));

    // Its failures carry its own text, and an entry of another game's folder is refused.
    game->good.reset();
    server.put("/download/201/res/filemd5List.json", manifestOf({{"211/res/", "x.txt", "x"}}));
    updater = client::HallUpdate::create(server.url("/download/201/res/filemd5List.json"), module,
                                         module + "res/filemd5List.json", server.url("/download/"), 201);
    updater->upDateClient(game);
    ASSERT_TRUE(env.pumpUntil([&] { return game->good.has_value(); }, 10000));
    EXPECT_FALSE(*game->good);
    EXPECT_EQ(game->kind, 201);

    game->good.reset();
    // This entry lies in the right folder, but the file is not on the server, so the manifest is
    // accepted and the download itself fails.
    server.put("/download/201/res/filemd5List.json", manifestOf({{"201/res/", "gone.txt", "x"}}));
    updater = client::HallUpdate::create(server.url("/download/201/res/filemd5List.json"), module,
                                         module + "res/filemd5List.json", server.url("/download/"), 201);
    updater->upDateClient(game);
    ASSERT_TRUE(env.pumpUntil([&] { return game->good.has_value(); }, 10000));
    EXPECT_FALSE(*game->good);
    EXPECT_EQ(game->message, "Download failed, please try again later");
}

} // namespace
