// The toolkit's armature and sprite-sheet caches and its batch loaders.

#include "base/app/models/AppDF.h"
#include "base/logger.h"
#include "client/external/ExternalFunAnimation.h"
#include "client/plaza/models/yl.h"
#include "engine/ArmatureDataManager.h"
#include "engine/Director.h"
#include "engine/PngImage.h"
#include "engine/Scene.h"
#include "engine/SpriteFrameCache.h"
#include "engine/TextureCache.h"
#include "engine/UrlOpener.h"
#include "engine/UserDefault.h"
#include "engine/Widget.h"
#include "tests/support/ClientEnvironment.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

namespace ext = client::ExternalFun;

// Fixture that drives the toolkit's loaders against files written into the environment's resource
// directory. The helpers only put files in place, plus the cached image for a sheet. Each test
// then calls a loader and moves time itself with director.step, director.advance or env.pumpUntil,
// so it can check what is loaded between two completion phases.
class AnimationCacheTest : public ::testing::Test {
protected:
    // The toolkit's caches outlive a single test, so they are reset both before and after it. A
    // name remembered by one test would otherwise change which files the next one loads.
    void SetUp() override {
        director.runWithScene(scene);
        ext::resetAnimationCaches();
    }
    void TearDown() override { ext::resetAnimationCaches(); }

    // A sheet "sheets/s<n>.plist" with one frame "s<n>.png"; its image is cached already, so that its
    // asynchronous load reports in the next completion phase.
    ext::SpriteSheet sheet(int n) {
        const std::string stem = "sheets/s" + std::to_string(n);
        // Four bytes for each of the 8 by 8 pixels, 256 in all, every one 255. The frame rectangle
        // in the description below covers this whole image.
        std::vector<uint8_t> pixels(8 * 8 * 4, 255);
        engine::FileUtils::getInstance().createDirectory(env.resources() + "sheets");
        EXPECT_TRUE(engine::writePngFile(env.resources() + stem + ".png", 8, 8, pixels));
        testsupport::writeFile(
            env.resources() + stem + ".plist",
            "<plist version=\"1.0\"><dict><key>frames</key><dict><key>s" + std::to_string(n) +
                ".png</key><dict><key>frame</key><string>{{0,0},{8,8}}</string></dict></dict>"
                "</dict></plist>");
        engine::TextureCache::getInstance().addImage(stem + ".png");
        return {stem + ".plist", stem + ".png"};
    }
    // Frames are looked up by the name inside the description, such as "s3.png", not by the image
    // path "sheets/s3.png".
    bool hasFrame(int n) const {
        return engine::SpriteFrameCache::getInstance().getSpriteFrame("s" + std::to_string(n) + ".png") !=
               nullptr;
    }

    // An armature file "arm/A<n>.ExportJson" holding the armature "A<n>".
    std::string armatureFile(int n, const std::string& name = "") {
        // A given name replaces the numbered one, and n then has no effect: armatureFile(0, "VS")
        // writes "arm/VS.ExportJson" holding the armature "VS".
        const std::string armature = name.empty() ? "A" + std::to_string(n) : name;
        const std::string path = "arm/" + armature + ".ExportJson";
        // At 30 frames a second, "Animation1" lasts one second and "win" two. The frame checks in
        // the placing test depend on these lengths.
        testsupport::writeFile(env.resources() + path,
                               R"({"armatures": [{"name": ")" + armature + R"(", "width": 40, "height": 20,
                                   "animations": [{"name": "Animation1", "frameCount": 30, "frameRate": 30},
                                                  {"name": "win", "frameCount": 60, "frameRate": 30}]}]})");
        return path;
    }
    // Asks the engine's own manager rather than the toolkit's list of remembered paths, so the two
    // can be checked separately.
    bool loaded(const std::string& armature) const {
        return engine::ArmatureDataManager::getInstance().getArmatureData(armature) != nullptr;
    }

    // Declared first, so the environment is built before the director is fetched and the scene
    // created, and is destroyed after the scene.
    testsupport::ClientEnvironment env;
    engine::Director& director = engine::Director::getInstance();
    std::shared_ptr<engine::Scene> scene = engine::Scene::create();
};

TEST_F(AnimationCacheTest, TwelveSheetsLoadAsABatchOfNineThenThreeAndReportOnce) {
    std::vector<ext::SpriteSheet> sheets;
    for (int n = 1; n <= 12; ++n) {
        sheets.push_back(sheet(n));
    }
    int done = 0;
    ext::addSpriteFramesCacheAsync(sheets, [&] { ++done; });
    director.step(0);
    // One step has completed only the first batch, so frames 1 to 9 must exist while 10 to 12 must
    // still be absent.
    for (int n = 1; n <= 12; ++n) {
        EXPECT_EQ(hasFrame(n), n <= 9) << n;
    }
    EXPECT_EQ(done, 0);
    director.step(0);
    for (int n = 10; n <= 12; ++n) {
        EXPECT_TRUE(hasFrame(n)) << n;
    }
    EXPECT_EQ(done, 1);
    // Extra time after the last batch, to catch a callback that would fire a second time.
    director.advance(0.5);
    EXPECT_EQ(done, 1);
    EXPECT_TRUE(env.logged("addSpriteFramesCacheAsync>>>>>> 12"));
    EXPECT_TRUE(env.logged("callback>>22222>>>> 0"));
}

TEST_F(AnimationCacheTest, EmptyOrMissingSheetsDoNotHoldTheBatchUp) {
    int done = 0;
    ext::addSpriteFramesCacheAsync({}, [&] { ++done; });
    EXPECT_EQ(done, 1); // at once

    // A pair without a description counts at once; a sheet whose files are missing counts when it fails.
    ext::addSpriteFramesCacheAsync({{"", ""}, {"sheets/none.plist", "sheets/none.png"}, sheet(1)},
                                   [&] { ++done; });
    // The counter already stands at 1 from the empty list, so 2 means this batch has reported. The
    // one good sheet must still have loaded beside the two that gave nothing.
    ASSERT_TRUE(env.pumpUntil([&] { return done == 2; }));
    EXPECT_TRUE(hasFrame(1));
}

TEST_F(AnimationCacheTest, SevenArmatureFilesLoadAsABatchOfFiveThenTwo) {
    std::vector<std::string> paths;
    for (int n = 1; n <= 7; ++n) {
        paths.push_back(armatureFile(n));
    }
    // How many of the seven were loaded when each path was taken.
    std::map<std::string, int> loadedWhenTaken;
    // The loader's log line serves as a probe: the sink runs at the moment a path is taken and
    // counts how many of the seven armatures exist by then.
    base::Logger::instance().setSink([&](std::string_view line) {
        const auto at = line.find("addArmatureCacheAsync>>> ");
        if (at == std::string_view::npos) {
            return;
        }
        int count = 0;
        for (int n = 1; n <= 7; ++n) {
            count += loaded("A" + std::to_string(n)) ? 1 : 0;
        }
        // The marker is 25 characters long including its trailing space, so the rest of the line
        // is the path itself.
        loadedWhenTaken[std::string(line.substr(at + 25))] = count;
    });
    int done = 0;
    ext::addArmatureCacheAsync(paths, [&] { ++done; });
    ASSERT_TRUE(env.pumpUntil([&] { return done > 0; }));
    director.advance(0.2);
    EXPECT_EQ(done, 1);
    for (int n = 1; n <= 7; ++n) {
        EXPECT_TRUE(loaded("A" + std::to_string(n))) << n;
        // Checked before the lookup below, because operator[] would insert a zero for a path that
        // was never logged, and zero is the value expected of the first five.
        ASSERT_TRUE(loadedWhenTaken.count(paths[n - 1])) << n;
        // The first five start together; the sixth and seventh once those five have finished.
        EXPECT_EQ(loadedWhenTaken[paths[n - 1]], n <= 5 ? 0 : 5) << n;
    }
    // Remembered as they finish.
    auto remembered = ext::animationCaches().armatureNameList;
    // Sorted so that the order of finishing does not matter. The paths are already in sorted order
    // only because the numbers have one digit; "A10" would sort before "A2".
    std::sort(remembered.begin(), remembered.end());
    EXPECT_EQ(remembered, paths);
}

TEST_F(AnimationCacheTest, ARememberedFileThatIsGoneCountsAtOnce) {
    const std::string path = armatureFile(1);
    ext::addArmatureCache({path, "arm/missing.ExportJson"});
    // Only the file that loaded is remembered; the missing one leaves no entry.
    EXPECT_EQ(ext::animationCaches().armatureNameList, std::vector<std::string>{path});
    std::filesystem::remove(env.resources() + path);
    int done = 0;
    ext::addArmatureCacheAsync({path}, [&] { ++done; });
    // No step or pump comes between the call and this check, so the callback must have run before
    // the loader returned.
    EXPECT_EQ(done, 1);
}

TEST_F(AnimationCacheTest, RemovingTheCacheForgetsEveryLoadedDescription) {
    const std::string path = armatureFile(0, "VS");
    ext::addArmatureCache({path, path});
    // Loading the same path twice records it twice; the list is not reduced to distinct paths.
    EXPECT_EQ(ext::animationCaches().armatureNameList, (std::vector<std::string>{path, path}));
    EXPECT_TRUE(engine::Armature::create("VS"));

    ext::removeArmatureCache();
    EXPECT_TRUE(ext::animationCaches().armatureNameList.empty());
    EXPECT_TRUE(ext::animationCaches().armatureNameAddList.empty());
    // The engine's data must go along with the toolkit's lists, or the armature could still be
    // created here. Loading the path again brings it back.
    EXPECT_FALSE(engine::Armature::create("VS"));
    ext::addArmatureCache({path});
    EXPECT_TRUE(engine::Armature::create("VS"));
}

TEST_F(AnimationCacheTest, PlacingTheSameAnimationTwiceReusesTheChild) {
    ext::addArmatureCache({armatureFile(0, "VS")});
    auto parent = engine::Node::create();
    parent->setContentSize({200, 100});
    scene->addChild(parent);

    auto [first, animation] = ext::addArmatureWithCustomNode("VS", parent, "win");
    ASSERT_TRUE(first);
    // The child's name joins the armature and the animation.
    EXPECT_EQ(first->getName(), "VSwin");
    EXPECT_EQ(first->getPosition(), (engine::Vec2{100, 50})); // the parent's centre
    EXPECT_EQ(animation, first->getAnimation());
    director.advance(1);
    // One second at 30 frames a second is about frame 30 of 60; the bound of 20 leaves slack.
    EXPECT_GT(first->getAnimation()->getCurrentFrameIndex(), 20);

    auto [second, again] = ext::addArmatureWithCustomNode("VS", parent, "win", engine::Vec2{10, 20});
    EXPECT_EQ(second, first);
    EXPECT_EQ(parent->getChildrenCount(), 1u);
    EXPECT_EQ(second->getPosition(), (engine::Vec2{10, 20}));
    // A step of no time lets the restarted animation settle without moving it on, so the frame
    // index must be near the start again.
    director.step(0);
    EXPECT_EQ(second->getCurrentMovementID(), "win");
    EXPECT_LT(second->getAnimation()->getCurrentFrameIndex(), 5); // started again

    // The last argument asks for a new child even though one for the same armature and animation
    // is already there.
    auto [third, unused] = ext::addArmatureWithCustomNode("VS", parent, "win", std::nullopt, true);
    EXPECT_NE(third, first);
    EXPECT_EQ(parent->getChildrenCount(), 2u);
    EXPECT_FALSE(ext::addArmatureWithCustomNode("Unknown", parent).first);
}

TEST_F(AnimationCacheTest, TheQueueCreatesAtOnceWhenLoadedAndOtherwiseLoadsOncePerName) {
    ext::initExternalFun();
    auto parent = engine::Node::create();
    scene->addChild(parent);
    std::vector<std::string> made;
    client::ArmatureRequest request;
    request.file_path = "arm/";
    request.armName = "Q";
    request.node = parent;
    request.pos = engine::Vec2{5, 6};
    request.zorder = 3;
    request.callback = [&](const engine::Armature::Ptr& a) {
        made.push_back(a->getName());
    };

    // Not loaded: queued, and only the first request of the name loads it.
    armatureFile(0, "Q");
    EXPECT_FALSE(ext::addArmatureAsyncWithCustomNode(request));
    // The second request must join the queue without replacing the first, as the count of two
    // below shows.
    EXPECT_FALSE(ext::addArmatureAsyncWithCustomNode(request));
    EXPECT_EQ(client::yl().armatureNameAddingList["Q"].size(), 2u);
    ASSERT_TRUE(env.pumpUntil([&] { return client::yl().armatureNameAsyncAddList["Q"]; }));
    // Finishing the load creates nothing by itself; the requests wait in the queue until the
    // update call.
    EXPECT_TRUE(made.empty());

    // The queued requests are made by updateAddingArmatureList, in order.
    ext::updateAddingArmatureList();
    // The request names no animation, so "Animation1" is used. Both requests carry the same names
    // and still make two separate children.
    EXPECT_EQ(made, (std::vector<std::string>{"QAnimation1", "QAnimation1"}));
    // Uses count because operator[] would create the very entry that must be gone.
    EXPECT_FALSE(client::yl().armatureNameAddingList.count("Q"));
    ASSERT_EQ(parent->getChildrenCount(), 2u);
    EXPECT_EQ(parent->getChildren()[0]->getPosition(), (engine::Vec2{5, 6}));
    EXPECT_EQ(parent->getChildren()[0]->getLocalZOrder(), 3);

    // Loaded: made at once.
    auto now = ext::addArmatureAsyncWithCustomNode(request);
    ASSERT_TRUE(now);
    EXPECT_EQ(now->getParent(), parent.get());
    // The request's callback also runs when the armature is made at once, bringing the total to
    // three.
    EXPECT_EQ(made.size(), 3u);
}

TEST_F(AnimationCacheTest, TheLogonBackdropHoldsItsArmatureAndAHiddenLinkToTheDownloadPage) {
    ext::addArmatureCache({armatureFile(0, "denglujiemian")});
    engine::UrlOpener::getInstance().reset();
    auto holder = ext::addLogonLoadingArm(scene, 5);
    ASSERT_TRUE(holder);
    EXPECT_EQ(holder->getParent(), scene.get());
    EXPECT_EQ(holder->getLocalZOrder(), 5);
    EXPECT_EQ(holder->getAnchorPoint(), (engine::Vec2{0.5f, 0}));
    engine::Armature::Ptr armature;
    std::shared_ptr<engine::Widget> link;
    // The children are told apart by type, so the test does not depend on the order in which they
    // were added.
    for (const auto& child : holder->getChildren()) {
        if (auto a = std::dynamic_pointer_cast<engine::Armature>(child)) {
            armature = a;
        }
        if (auto w = std::dynamic_pointer_cast<engine::Widget>(child)) {
            link = w;
        }
    }
    ASSERT_TRUE(armature);
    // Half of 1334 by 750, the same size the link's position is measured from below.
    EXPECT_EQ(armature->getPosition(), (engine::Vec2{667, 375}));
    EXPECT_EQ(armature->getCurrentMovementID(), "Animation1");
    ASSERT_TRUE(link);
    EXPECT_FALSE(link->isVisible());
    EXPECT_EQ(link->getPosition(), (engine::Vec2{1334 - 85, 750 - 65}));

    // Were it shown, it would open the stored page, else the download page.
    link->setVisible(true);
    base::appdf().DOWNLOAD_URL = "https://download.example/";
    // Nothing has been stored under "weburl" by this test yet, so this tap must fall back to
    // DOWNLOAD_URL.
    director.tap(1334 - 85, 750 - 65);
    director.step(0);
    // DOWNLOAD_URL stays set, so the second tap shows that the stored page wins and that it is
    // read when the tap happens, not when the backdrop is built.
    engine::UserDefault::getInstance().setString("weburl", "https://stored.example/");
    director.tap(1334 - 85, 750 - 65);
    director.step(0);
    EXPECT_EQ(engine::UrlOpener::getInstance().requests(),
              (std::vector<std::string>{"https://download.example/", "https://stored.example/"}));
}

} // namespace
