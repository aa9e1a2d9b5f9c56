/*
 * Checks the module registry, the creation of views and scenes by name, and the start-up function,
 * using small modules registered in memory. A test adds ModuleInfo records whose callbacks build a
 * TestView or throw, asks an AppBase for a view by its short or full name, and reads the outcome
 * from the result, the native log or the message box sink. The registry and the director are
 * process-wide instances, so a test that depends on a module being absent removes it first.
 */
#include "base/ModuleRegistry.h"
#include "base/app/MyApp.h"
#include "base/packages/mvc/AppBase.h"
#include "engine/Scene.h"
#include "tests/support/ClientEnvironment.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// Counts the runs of onCreate, so that a test can tell a view created once from one never or
// repeatedly initialised.
class TestView : public base::ViewBase {
public:
    using ViewBase::ViewBase;
    int created = 0;

protected:
    void onCreate() override { ++created; }
};

// The factory passes on the name it is called with, not the module's own: a view from module
// "r2.Foo" asked for as "Foo" is named "Foo".
base::ModuleInfo viewModule(const std::string& name) {
    base::ModuleInfo info;
    info.name = name;
    info.createView = [](base::AppBase& app, const std::string& viewName) {
        return base::ViewBase::make<TestView>(app, viewName);
    };
    return info;
}

base::ModuleInfo brokenModule(const std::string& name, const std::string& error) {
    base::ModuleInfo info;
    info.name = name;
    // The text is captured by value because the callback runs long after the reference parameter
    // has gone.
    info.load = [error] {
        throw std::runtime_error(error);
    };
    return info;
}

class FrameworkTest : public ::testing::Test {
protected:
    testsupport::ClientEnvironment env;
    base::ModuleRegistry& registry = base::ModuleRegistry::instance();
};

TEST_F(FrameworkTest, CreateViewTriesTheSecondRootOnlyWhenTheFirstFails) {
    base::AppBase app(base::AppConfig{"MainScene", {"r1", "r2"}, {}});
    // Only "r2.Foo" exists here, so the lookup has to fail on "r1.Foo" before it reaches a module.
    registry.add(viewModule("r2.Foo"));
    auto view = app.createView("Foo");
    ASSERT_TRUE(view);
    EXPECT_EQ(view->getName(), "Foo");
    EXPECT_EQ(std::static_pointer_cast<TestView>(view)->created, 1);
    // The failed first root was written to the native log.
    EXPECT_NE(env.nativeLog().find("module 'r1.Foo' not found"), std::string::npos);

    registry.add(viewModule("r1.Foo"));
    view = app.createView("Foo");
    EXPECT_EQ(view->getName(), "Foo");
}

TEST_F(FrameworkTest, NotFoundErrorsCarryTheFrameworkTexts) {
    base::AppBase app(base::AppConfig{"MainScene", {"r1", "r2"}, {}});
    try {
        app.createView("Missing");
        FAIL() << "no error";
    } catch (const std::runtime_error& e) {
        // The search roots are joined by a comma without a space: {"r1", "r2"} gives "r1,r2".
        EXPECT_STREQ(e.what(), "AppBase:createView() - not found view \"Missing\" in search paths \"r1,r2\"");
    }
    try {
        // createViewEx takes a full module name and uses no search roots, so its message lists
        // none. The blank after the closing quote is part of the text compared.
        app.createViewEx("client.src64.plaza.views.Nope");
        FAIL() << "no error";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "AppBase:createView() - not found view \"client.src64.plaza.views.Nope\" ");
    }
    // A module that loads but is not a view is not found either, without a log entry of its own.
    base::ModuleInfo plain;
    // With neither load nor createView set, the module loads without error but offers no view.
    plain.name = "r1.Plain";
    registry.add(plain);
    const std::string before = env.nativeLog();
    EXPECT_THROW(app.createViewEx("r1.Plain"), std::runtime_error);
    EXPECT_EQ(env.nativeLog(), before);
}

TEST_F(FrameworkTest, AnArmedDebugBuildShowsOneMessageBoxForTwoFailures) {
    native::setIsDebug(true);
    std::vector<std::string> boxes;
    // The sink holds a reference to the local vector, so it is taken out again before the test
    // ends.
    native::setMessageBoxSink([&](const std::string& text, const std::string&) { boxes.push_back(text); });
    registry.add(brokenModule("r1.A", "boom A"));
    registry.add(brokenModule("r1.B", "boom B"));
    base::AppBase app(base::AppConfig{"MainScene", {"r1"}, {}});
    // Arms a single message box. The failure of A uses it up and clears the flag, so B's error
    // reaches the log only.
    base::bHandlePopErrorMsg = true;
    EXPECT_THROW(app.createView("A"), std::runtime_error);
    EXPECT_THROW(app.createView("B"), std::runtime_error);
    native::setMessageBoxSink(nullptr);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0], "boom A");
    EXPECT_FALSE(base::bHandlePopErrorMsg);
    const std::string log = env.nativeLog();
    EXPECT_NE(log.find("boom A"), std::string::npos);
    EXPECT_NE(log.find("boom B"), std::string::npos);
}

// A view that fails while it is built reports its own error; the armed message box stays for a module
// that fails to load.
TEST_F(FrameworkTest, AnErrorWhileAViewIsBuiltIsTheViewsOwnError) {
    native::setIsDebug(true);
    std::vector<std::string> boxes;
    native::setMessageBoxSink([&](const std::string& text, const std::string&) { boxes.push_back(text); });
    base::ModuleInfo failing;
    failing.name = "r1.Failing";
    // The error is thrown by the view factory after the module itself has loaded, which is what
    // separates this case from brokenModule.
    failing.createView = [](base::AppBase&, const std::string&) -> std::shared_ptr<base::ViewBase> {
        throw std::runtime_error("layout child missing");
    };
    registry.add(failing);
    registry.add(brokenModule("r1.Broken", "boom"));
    base::AppBase app(base::AppConfig{"MainScene", {"r1"}, {}});
    base::bHandlePopErrorMsg = true;
    // Runs the same failure through both lookups: the full name, and the short name found under
    // the root "r1".
    for (const auto& call : std::vector<std::function<void()>>{[&] { app.createViewEx("r1.Failing"); },
                                                               [&] { app.createView("Failing"); }}) {
        try {
            call();
            // A non-fatal failure, so that the second call is still tried when the first one does
            // not throw.
            ADD_FAILURE() << "no error";
        } catch (const std::runtime_error& e) {
            EXPECT_STREQ(e.what(), "layout child missing");
        }
    }
    EXPECT_TRUE(base::bHandlePopErrorMsg);
    EXPECT_THROW(app.createView("Broken"), std::runtime_error);
    native::setMessageBoxSink(nullptr);
    // Comparing the whole vector checks count and text together: the two factory errors added no
    // box.
    EXPECT_EQ(boxes, std::vector<std::string>{"boom"});
}

TEST_F(FrameworkTest, EnterSceneExRunsASceneNamedByTheFullModuleNameCarryingItsView) {
    // Registered without the width word and requested below with "src64"; both spellings reach the
    // same module.
    registry.add(viewModule("client.plaza.views.LogonScene"));
    base::AppBase app;
    auto view = app.enterSceneEx("client.src64.plaza.views.LogonScene");
    // Steps the director once, with no virtual time passing, before the running scene is read.
    engine::Director::getInstance().step(0);
    const auto& scene = engine::Director::getInstance().getRunningScene();
    ASSERT_TRUE(scene);
    EXPECT_EQ(scene->getName(), "client.src64.plaza.views.LogonScene");
    // The scene's view slot holds a weak pointer, so it has to be locked before it is compared.
    const auto* slot = scene->getViewAs<std::weak_ptr<base::ViewBase>>();
    ASSERT_TRUE(slot);
    EXPECT_EQ(slot->lock(), view);
    EXPECT_EQ(view->getParent(), scene.get());
}

TEST_F(FrameworkTest, RunOpensTheDefaultSceneFromTheLauncherViews) {
    registry.add(viewModule("base.app.views.MainScene"));
    registry.add(viewModule("base.app.views.Other"));
    base::AppBase app;
    EXPECT_EQ(app.configs().viewsRoot, (std::vector<std::string>{"base.src64.app.views"}));
    EXPECT_EQ(app.run()->getName(), "MainScene");
    EXPECT_EQ(app.run("Other")->getName(), "Other");
}

TEST_F(FrameworkTest, StartUpWithoutALauncherSceneEndsInTheLoggedNotFoundError) {
    // The registry may still hold this scene from an earlier registration, and the test needs the
    // lookup to fail.
    registry.remove("base.app.views.MainScene");
    // Clearing the lines makes front() below the first line that this start writes.
    env.clearLines();
    base::Logger::instance().reset();
    base::runMain();
    const auto& lines = env.lines();
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.front(), "cpu_bit_name == > src64");
    EXPECT_TRUE(env.logged("[DEBUG] ["));
    EXPECT_TRUE(env.logged("AppBase:createView() - not found view \"MainScene\" in search paths "
                           "\"base.src64.app.views\""));
    // The app stays current even though its first scene could not be opened.
    EXPECT_TRUE(base::currentApp());
}

TEST_F(FrameworkTest, TheFolderWordFollowsTheBuildAndPlatform) {
    struct Case {
        engine::TargetPlatform platform;
        bool is64;
        const char* word;
    };
    const Case cases[] = {
        {engine::TargetPlatform::Android, false, "src32"}, {engine::TargetPlatform::Android, true, "src64"},
        {engine::TargetPlatform::Linux, true, "src64"},    {engine::TargetPlatform::Windows, true, "src"},
        {engine::TargetPlatform::Mac, false, "src"},
    };
    for (const auto& c : cases) {
        engine::Director::getInstance().setTargetPlatform(c.platform);
        native::setIs64(c.is64);
        // The word is checked after a fresh start-up, which has to come after the platform and the
        // width are set.
        base::runMain();
        EXPECT_EQ(base::cpu_bit_name(), c.word);
    }
}

// The width word is dropped wherever it stands as a whole segment: second in "client.src64.plaza",
// third in "download.201.src32.views". Names without one come back unchanged.
TEST_F(FrameworkTest, CanonicalNamesDropTheWidthWord) {
    EXPECT_EQ(base::ModuleRegistry::canonical("client.src64.plaza.views.HallScene"),
              "client.plaza.views.HallScene");
    EXPECT_EQ(base::ModuleRegistry::canonical("base.src.app.MyApp"), "base.app.MyApp");
    EXPECT_EQ(base::ModuleRegistry::canonical("download.201.src32.views.GameLayer"),
              "download.201.views.GameLayer");
    EXPECT_EQ(base::ModuleRegistry::canonical("app.MyApp"), "app.MyApp");
    EXPECT_EQ(base::ModuleRegistry::canonical("client.plaza.views"), "client.plaza.views");
}

TEST_F(FrameworkTest, UnloadRunsTheResetAndAReloadRunsTheBodyAgain) {
    int loads = 0;
    int unloads = 0;
    base::ModuleInfo m;
    m.name = "client.plaza.models.Thing";
    m.load = [&] {
        ++loads;
    };
    m.unload = [&] {
        ++unloads;
    };
    registry.add(m);
    registry.require("client.src64.plaza.models.Thing");
    // The module is already loaded, so this call does not run the body again and loads stays 1.
    registry.require("client.src64.plaza.models.Thing");
    EXPECT_EQ(loads, 1);
    // The prefix carries the width word while the module was registered without it, so the match
    // has to work on canonical names.
    registry.unloadPrefix("client.src64.");
    EXPECT_EQ(unloads, 1);
    EXPECT_FALSE(registry.isLoaded("client.plaza.models.Thing"));
    // Unloading keeps the registration, which lets the module load a second time.
    registry.require("client.src64.plaza.models.Thing");
    EXPECT_EQ(loads, 2);
}

} // namespace
