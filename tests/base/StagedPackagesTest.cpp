// The staged resource packages: every placeholder image at its declared size, the sheets' frames, the
// committed data copied unchanged, the installed app tree, and the files the launcher's tables name.

#include "tests/support/StagedPackages.h"

#include "base/BaseResources.h"
#include "engine/CSLoader.h"
#include "engine/FileUtils.h"
#include "engine/ImageHeader.h"
#include "engine/SpriteFrameCache.h"
#include "engine/Timeline.h"
#include "tests/support/ClientEnvironment.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <set>

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// Each name serves twice: as the folder below the source root that holds placeholders.json and an
// optional res folder, and as the folder below the staged packages. A slash, as in "download/201",
// is therefore part of both paths.
const std::vector<std::string> kPackages = {"base", "client", "download/201", "download/211"};

// The last two arguments let parse throw on malformed text and skip comments in the file. A broken
// placeholders.json thus fails the calling test with an exception instead of giving an empty
// document that would check nothing.
json placeholdersOf(const std::string& package) {
    return json::parse(testsupport::readFile(testsupport::sourceRoot() + package + "/placeholders.json"),
                       nullptr, true, true);
}

// The result ends in a slash, so callers append a relative path such as "version.plist" directly.
// packagesDir() has to end in one as well, since nothing is put between it and the package.
std::string stagedRes(const std::string& package) {
    return testsupport::packagesDir() + package + "/res/";
}

// Collects regular files as paths relative to dir with forward slashes, so two trees under
// different roots can be compared as sets. Folders themselves are not recorded, so an empty folder
// makes no difference to a comparison.
std::set<std::string> filesBelow(const fs::path& dir) {
    std::set<std::string> files;
    // The directory iterator would throw on a folder that does not exist. A package without a
    // committed res folder simply contributes no files of its own.
    if (!fs::is_directory(dir)) {
        return files;
    }
    for (const auto& entry : fs::recursive_directory_iterator(dir)) {
        if (entry.is_regular_file()) {
            files.insert(fs::relative(entry.path(), dir).generic_string());
        }
    }
    return files;
}

class StagedPackagesTest : public ::testing::Test {
protected:
    // The fixture is built anew for each test, so the environment is set up before the body runs
    // and torn down after it.
    testsupport::ClientEnvironment env;
};

TEST_F(StagedPackagesTest, EveryPlaceholderImageHasItsDeclaredSize) {
    for (const auto& package : kPackages) {
        const json doc = placeholdersOf(package);
        // A section absent from placeholders.json counts as an empty array, so a package that
        // declares no images is passed over without an error.
        for (const auto& image : doc.value("images", json::array())) {
            const std::string path = stagedRes(package) + image["path"].get<std::string>();
            const auto header = engine::readImageHeaderFromFile(path);
            // This has to be an ASSERT, because the lines below dereference the header. The path
            // in the message names the image, since one test walks the images of four packages.
            ASSERT_TRUE(header) << path;
            EXPECT_EQ(header->kind, engine::ImageKind::Png) << path;
            EXPECT_EQ(header->width, image["size"][0].get<int>()) << path;
            EXPECT_EQ(header->height, image["size"][1].get<int>()) << path;
        }
    }
}

TEST_F(StagedPackagesTest, SheetsLoadWithTheirNamedFramesAtTheirSizes) {
    for (const auto& package : kPackages) {
        const json doc = placeholdersOf(package);
        for (const auto& sheet : doc.value("sheets", json::array())) {
            const std::string plist = stagedRes(package) + sheet["plist"].get<std::string>();
            // The sheet must be in the cache before its frames are asked for, because
            // getSpriteFrame receives just the frame's name and not the sheet it belongs to.
            ASSERT_TRUE(engine::SpriteFrameCache::getInstance().addSpriteFrames(plist)) << plist;
            for (const auto& frame : sheet["frames"]) {
                const auto loaded = engine::SpriteFrameCache::getInstance().getSpriteFrame(frame["name"]);
                ASSERT_TRUE(loaded) << frame["name"];
                // The declared sizes are whole numbers read as float. Whole numbers up to 2^24
                // have an exact float form, so plain equality is enough here.
                EXPECT_EQ(loaded->getOriginalSize().width, frame["size"][0].get<float>());
                EXPECT_EQ(loaded->getOriginalSize().height, frame["size"][1].get<float>());
            }
        }
    }
}

TEST_F(StagedPackagesTest, CommittedDataIsCopiedUnchangedAndNothingElseIsAdded) {
    for (const auto& package : kPackages) {
        const fs::path source = testsupport::sourceRoot() + package + "/res";
        // The expected set starts with the committed files and gains the declared images, sheet
        // files, fonts and sounds. Comparing complete sets further down catches both a file that
        // was not staged and one that nobody declared.
        std::set<std::string> expected = filesBelow(source);
        const json doc = placeholdersOf(package);
        for (const auto& image : doc.value("images", json::array())) {
            expected.insert(image["path"].get<std::string>());
        }
        for (const auto& sheet : doc.value("sheets", json::array())) {
            expected.insert(sheet["plist"].get<std::string>());
            expected.insert(sheet["image"].get<std::string>());
        }
        for (const auto& font : doc.value("fonts", json::array())) {
            expected.insert(font["path"].get<std::string>());
        }
        for (const auto& sound : doc.value("sounds", json::array())) {
            const std::string path = sound["path"].get<std::string>();
            expected.insert(path);
            const std::string bytes = testsupport::readFile(stagedRes(package) + path);
            // The size is checked first because bytes[0] and bytes[1] are read next, and a file
            // that is too short has to stop the test here.
            ASSERT_GE(bytes.size(), 4u) << path;
            // Plain char may be signed, in which case the byte 0xFF would read as -1 and differ
            // from 0xFF. The cast keeps it at 255.
            EXPECT_EQ(static_cast<unsigned char>(bytes[0]), 0xFF) << path << ": an MPEG audio frame";
            // An MPEG audio frame starts with eleven set bits: the whole first byte and the top
            // three bits of the second. The mask drops the other five, so 0xFB passes (0xFB & 0xE0
            // = 0xE0) and 0x1B does not.
            EXPECT_EQ(static_cast<unsigned char>(bytes[1]) & 0xE0, 0xE0) << path;
        }
        EXPECT_EQ(filesBelow(stagedRes(package)), expected) << package;
        // Only committed files have a source to compare with byte for byte. For the generated ones
        // this test checks presence, and for sounds the first bytes too.
        for (const auto& file : filesBelow(source)) {
            EXPECT_EQ(testsupport::readFile(stagedRes(package) + file),
                      testsupport::readFile((source / file).string()))
                << package << "/" << file;
        }
    }
}

TEST_F(StagedPackagesTest, TheInstalledAppHoldsTheLauncherPackageOnly) {
    const fs::path app = testsupport::appDir();
    std::set<std::string> top;
    // This iterator does not descend, so the set holds the names directly below the app folder,
    // files as well as folders. A download package or a stray file there would show up beside
    // "base".
    for (const auto& entry : fs::directory_iterator(app)) {
        top.insert(entry.path().filename().string());
    }
    EXPECT_EQ(top, std::set<std::string>{"base"});
    const auto installed = filesBelow(app / "base/res");
    EXPECT_EQ(installed, filesBelow(stagedRes("base")));
    for (const auto& file : installed) {
        EXPECT_EQ(testsupport::readFile((app / "base/res" / file).string()),
                  testsupport::readFile(stagedRes("base") + file))
            << file;
    }

    // A first start receives the whole client archive: base version 1, client version 0, channel 1.
    const auto plist = engine::FileUtils::getInstance().readPlist((app / "base/res/version.plist").string());
    // The three keys are confirmed before at() reads them, so a missing key fails here and not
    // through an exception.
    ASSERT_TRUE(plist.count("cid") && plist.count("res_base") && plist.count("res_client"));
    EXPECT_EQ(plist.at("cid").asInteger(), 1);
    EXPECT_EQ(plist.at("res_base").asInteger(), 1);
    EXPECT_EQ(plist.at("res_client").asInteger(), 0);
}

TEST_F(StagedPackagesTest, EveryFileOfTheLauncherTableIsInTheLauncherPackage) {
    auto& res = base::BaseResources();
    // The table is loaded before the list below is built, because the vector copies the strings as
    // they are at that moment.
    res.load();
    const std::vector<std::string> files = {
        res.si_background,   res.si_dailix,      res.si_downbtn1,    res.si_downbtn2,    res.si_faguang,
        res.si_gopay,        res.si_img_bg,      res.si_loding_bg,   res.si_loding_num,  res.si_login_name,
        res.si_login_name_1, res.si_logon_newl1, res.si_logon_newl2, res.si_paobeiNum,   res.si_surebtn1,
        res.si_surebtn2,     res.si_surebtn11,   res.si_tipsbg,      res.si_topaytipsbg, res.sp_tuowei,
        res.si_tuowei,       res.si_wait_round,  res.glimora_23,     res.glimora_24,     res.glimora_25,
        res.st_round_body};
    for (const auto& file : files) {
        // An empty entry fails too: the path is then the res folder itself, which is not a regular
        // file.
        EXPECT_TRUE(fs::is_regular_file(testsupport::appDir() + "base/res/" + file)) << file;
    }
    // The progress number's atlas holds the twelve 20 x 20 glyphs "/0123456789:" in one row.
    const auto digits =
        engine::readImageHeaderFromFile(testsupport::appDir() + "base/res/" + res.si_loding_num);
    ASSERT_TRUE(digits);
    EXPECT_EQ(digits->width, 12 * 20);
    EXPECT_EQ(digits->height, 20);
    // The font entry is a copy of the font the engine measures with when a font is missing.
    EXPECT_EQ(testsupport::readFile(testsupport::appDir() + "base/res/" + res.st_round_body),
              testsupport::readFile("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"));
}

TEST_F(StagedPackagesTest, TheLoadingLayoutHasTheNamedChildrenAndALoopOfSixtyFrames) {
    // The staged packages must be in use before the loader runs, since it is given a path relative
    // to a package and not a full one.
    testsupport::useStagedPackages();
    auto node = engine::CSLoader::createNode("Logon/quindalo_load.csb");
    ASSERT_TRUE(node);
    EXPECT_TRUE(node->getChildByName("gameImgbg"));
    EXPECT_TRUE(node->getChildByName("loadbar"));
    auto timeline = engine::CSLoader::createTimeline("Logon/quindalo_load.csb");
    ASSERT_TRUE(timeline);
    EXPECT_EQ(timeline->getDuration(), 60);
    // Checked after both the node and the timeline are loaded, so the two log checks cover
    // messages from either step.
    EXPECT_FALSE(env.logged("unknown key"));
    EXPECT_FALSE(env.logged("not found"));
}

} // namespace
