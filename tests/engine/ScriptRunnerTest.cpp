// The input script: commands run in engine time against the running scene, taps reach the topmost
// shown node as a finger would, and a failure ends the run with code 3.

#include "EngineFixture.h"

#include "engine/Button.h"
#include "engine/EditBox.h"
#include "engine/Label.h"
#include "engine/ScriptRunner.h"

#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>

namespace {

using engine::ScriptRunner;

// Gives each test a running scene and drives a script against it frame by frame. Tests that reset
// the director must run a new scene and assign it to the member, since addButton falls back on it.
class ScriptRunnerTest : public enginetest::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        scene = runScene();
        director().step(0);
    }

    // Adds a 100 x 50 button to the parent, or to the scene when none is given. The listener keeps
    // the bare pointer to the counter, so the counter must live as long as the button can be
    // clicked.
    std::shared_ptr<engine::Button> addButton(const std::string& name, engine::Vec2 at, int* clicks,
                                              engine::Node* parent = nullptr) {
        auto button = engine::Button::create();
        button->setName(name);
        button->setContentSize({100, 50});
        button->setPosition(at);
        button->addClickEventListener([clicks](engine::Widget*) { ++*clicks; });
        (parent ? parent : scene.get())->addChild(button);
        return button;
    }

    // Steps frames of 1/60 s with the runner after each, as the program's loop does.
    void run(ScriptRunner& runner, double seconds) {
        // Adding 0.5 rounds to the nearest frame: 0.2 s gives 12.5, cut to 12. The loop also stops
        // once an end is requested, so engine time stands still from there and tests can measure
        // how long a script ran.
        const int frames = static_cast<int>(seconds * 60 + 0.5);
        for (int i = 0; i < frames && !director().isEndRequested(); ++i) {
            director().step(engine::Director::kFrameSeconds);
            runner.onFrame();
        }
    }

    // A refused script is reported with its error but does not stop the test, and the runner is
    // returned all the same.
    ScriptRunner parsed(const std::string& text) {
        ScriptRunner runner;
        std::string error;
        EXPECT_TRUE(runner.parse(text, &error)) << error;
        return runner;
    }

    std::shared_ptr<engine::Scene> scene;
};

TEST_F(ScriptRunnerTest, RefusesLinesThatDoNotParse) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"fly away", "line 1: unknown command fly"},
        {"# fine\nwait", "line 2: wait needs a node name"},
        {"wait a soon", "line 1: wait: bad number of seconds soon"},
        {"sleep", "line 1: usage: sleep SECONDS"},
        {"sleep -1", "line 1: usage: sleep SECONDS"},
        {"quit now", "line 1: usage: quit [CODE]"},
        {"tap", "line 1: tap needs a node name"},
        {"dump", "line 1: usage: dump FILE"},
        {"whenever a sometimes", "line 1: usage: whenever NAME [off]"},
    };
    for (const auto& [text, expected] : cases) {
        ScriptRunner runner;
        std::string error;
        EXPECT_FALSE(runner.parse(text, &error)) << text;
        EXPECT_EQ(error, expected) << text;
    }
    ScriptRunner runner;
    std::string error;
    EXPECT_TRUE(runner.parse("  # only comments\n\n tap a # trailing\n", &error)) << error;
}

TEST_F(ScriptRunnerTest, WaitsForANodeShownWithItsAncestorsThenTapsIt) {
    int clicks = 0;
    auto panel = makeNode("panel");
    panel->setVisible(false);
    scene->addChild(panel);
    addButton("btn_go", {300, 200}, &clicks, panel.get());

    // The first second is well inside the 5 s limit, so the script is still waiting and has not
    // failed. The button's own flag is on throughout; only its parent hides it.
    auto runner = parsed("wait btn_go 5\ntap btn_go\n");
    run(runner, 1);
    EXPECT_FALSE(runner.finished()) << "the button's parent is hidden";
    panel->setVisible(true);
    run(runner, 0.2);
    EXPECT_TRUE(runner.finished());
    EXPECT_EQ(clicks, 1);
    EXPECT_FALSE(director().isEndRequested());
}

TEST_F(ScriptRunnerTest, GoneWaitsUntilNoNodeOfTheNameShows) {
    auto panel = makeNode("page");
    scene->addChild(panel);
    auto runner = parsed("gone page 5\nquit 4\n");
    run(runner, 1);
    EXPECT_FALSE(runner.finished()) << "the page still shows";
    panel->setVisible(false);
    run(runner, 0.2);
    EXPECT_TRUE(runner.finished());
    EXPECT_EQ(director().getExitCode(), 4);

    // The quit above left an end request, and run() takes no frame while one stands, so the second
    // half starts from a reset director.
    director().reset();
    scene = runScene();
    scene->addChild(makeNode("page"));
    director().step(0);
    auto never = parsed("gone page 2\n");
    const double start = now();
    run(never, 3);
    EXPECT_TRUE(never.failed());
    EXPECT_NEAR(now() - start, 2.0, 0.05);
    ScriptRunner bad;
    std::string error;
    EXPECT_FALSE(bad.parse("gone", &error));
    EXPECT_EQ(error, "line 1: gone needs a node name");
}

TEST_F(ScriptRunnerTest, TapHitsTheTopmostShownNodeAsAFingerWould) {
    int below = 0;
    int above = 0;
    int hidden = 0;
    addButton("btn", {300, 200}, &below);
    addButton("btn", {600, 200}, &above);
    // Added last, so it would be the topmost of the name if hidden nodes counted. The tap must go
    // to the one before it.
    auto last = addButton("btn", {900, 200}, &hidden);
    last->setVisible(false);

    // A button of another name covering the topmost one swallows the touch, as it would a finger's.
    auto runner = parsed("tap btn\n");
    run(runner, 0.2);
    EXPECT_EQ(above, 1);
    EXPECT_EQ(below, 0);
    EXPECT_EQ(hidden, 0);

    int cover = 0;
    // Same place and size as the topmost btn, but added later and so above it. The tap goes to the
    // place, not straight to the node found, so cover counts it and above stays at 1.
    addButton("cover", {600, 200}, &cover);
    auto again = parsed("tap btn\n");
    run(again, 0.2);
    EXPECT_EQ(cover, 1);
    EXPECT_EQ(above, 1);
}

TEST_F(ScriptRunnerTest, APathNameTakesTheNodeUnderTheNamedParents) {
    int first = 0;
    int second = 0;
    auto left = makeNode("left");
    auto right = makeNode("right");
    auto box = makeNode("box");
    scene->addChild(left);
    scene->addChild(right);
    right->addChild(box);
    addButton("btn", {300, 200}, &first, left.get());
    addButton("btn", {600, 200}, &second, box.get());

    // A path may begin at any depth: right/box/btn and box/btn reach the same button, which gives
    // second its 2. Each name must be the direct parent of the next, so right/btn below finds
    // nothing.
    auto runner = parsed("tap left/btn\ntap right/box/btn\ntap box/btn\n");
    run(runner, 0.5);
    EXPECT_TRUE(runner.finished());
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, 2);
    auto wrong = parsed("tap right/btn\n");
    run(wrong, 0.2);
    EXPECT_EQ(second, 2) << "the button's parent is box, not right";
}

TEST_F(ScriptRunnerTest, AFailedCommandEndsTheRunWithCodeThree) {
    for (const std::string text : {"tap nothing\n", "wait nothing 2\n", "type nothing hello\n"}) {
        director().reset();
        scene = runScene();
        director().step(0);
        // Had the script gone on after the failure, this quit would have ended the run with code 0
        // instead.
        auto runner = parsed(text + "quit 0\n");
        const double start = now();
        run(runner, 5);
        EXPECT_TRUE(runner.failed()) << text;
        EXPECT_TRUE(director().isEndRequested()) << text;
        EXPECT_EQ(director().getExitCode(), ScriptRunner::kFailureExitCode) << text;
        if (text.starts_with("wait")) {
            EXPECT_NEAR(now() - start, 2.0, 0.05) << "waits the seconds given, in engine time";
        }
    }
}

TEST_F(ScriptRunnerTest, SleepsInEngineTimeAndQuitsWithItsCode) {
    auto runner = parsed("sleep 2.5\nquit 7\n");
    const double start = now();
    run(runner, 10);
    // The run is allowed 10 s but stops at the quit, after about 150 frames. The tolerance of 0.05
    // s is three frames.
    EXPECT_NEAR(now() - start, 2.5, 0.05);
    EXPECT_EQ(director().getExitCode(), 7);
    EXPECT_FALSE(runner.failed());
}

TEST_F(ScriptRunnerTest, TypesIntoAnEditBoxAsAPlayerWould) {
    auto box = engine::EditBox::create({200, 40});
    box->setName("edit_account");
    scene->addChild(box);
    std::vector<engine::EditBox::EventType> typed;
    box->setEventHandler([&](engine::EditBox::EventType type, engine::EditBox*) { typed.push_back(type); });

    // The extra space before the text and the trailing comment are dropped, while the space inside
    // the text is kept.
    auto runner = parsed("type edit_account  guest 42 #x\n");
    run(runner, 0.1);
    EXPECT_EQ(box->getText(), "guest 42");
    EXPECT_FALSE(typed.empty());
}

TEST_F(ScriptRunnerTest, WheneverTapsAButtonEachTimeItComesIntoView) {
    int clicks = 0;
    auto bet = addButton("btn_bet", {300, 200}, &clicks);
    bet->setVisible(false);

    // The sleep keeps the script going while the rule works; the test steps about 10 s in all,
    // well within its 30.
    auto runner = parsed("whenever btn_bet\nsleep 30\n");
    for (int turn = 0; turn < 3; ++turn) {
        run(runner, 1);
        bet->setVisible(true);
        run(runner, 0.5);
        bet->setVisible(false);
    }
    EXPECT_EQ(clicks, 3);

    // A button that stays in view (its tap was swallowed) is tapped again after a while, not at once.
    clicks = 0;
    // Frames with the button hidden let the rule see it leave, so that showing it counts as coming
    // into view again. The first tap then comes within 1 s, and the repeat after that but before 4
    // s are over.
    run(runner, 0.2);
    bet->setVisible(true);
    run(runner, 1);
    EXPECT_EQ(clicks, 1);
    run(runner, 3);
    EXPECT_EQ(clicks, 2);

    // A disabled button is not pressable: the rule waits.
    bet->setEnabled(false);
    // Hiding and showing it again would bring a tap if it were enabled, so the unchanged count is
    // due to the disabled state alone.
    bet->setVisible(false);
    run(runner, 0.5);
    bet->setVisible(true);
    run(runner, 1);
    EXPECT_EQ(clicks, 2);
}

TEST_F(ScriptRunnerTest, DumpWritesTheSceneTree) {
    auto label = engine::Label::create();
    label->setName("txt_score");
    label->setString("12.50");
    label->setPosition({100, 80});
    scene->addChild(label);
    int clicks = 0;
    auto button = addButton("btn_bet", {400, 300}, &clicks);
    button->setTitleText("Chaal");
    // Doubles the 100 x 50 button, so the dump must give 200 x 100, while x stays at the 400 it
    // was placed at.
    button->setScale(2);

    const auto file = std::filesystem::temp_directory_path() / "morvandel-script-dump.json";
    auto runner = parsed("dump " + file.string() + "\n");
    run(runner, 0.1);
    std::ifstream in(file);
    const auto tree = nlohmann::json::parse(in);
    // Removed before the checks, so a failed one leaves no file behind.
    std::filesystem::remove(file);

    EXPECT_EQ(tree["name"], "scene");
    EXPECT_EQ(tree["kind"], "Scene");
    // Stops the test on a wrong count, because indexing a const JSON array past its end is
    // undefined.
    ASSERT_EQ(tree["children"].size(), 2u);
    const auto& text = tree["children"][0];
    EXPECT_EQ(text["name"], "txt_score");
    EXPECT_EQ(text["text"], "12.50");
    EXPECT_EQ(text["kind"], "Label");
    const auto& bet = tree["children"][1];
    EXPECT_EQ(bet["kind"], "Button");
    EXPECT_EQ(bet["text"], "Chaal");
    EXPECT_EQ(bet["visible"], true);
    EXPECT_FLOAT_EQ(bet["x"].get<float>(), 400);
    EXPECT_FLOAT_EQ(bet["width"].get<float>(), 200) << "the world size, scale applied";
    EXPECT_FLOAT_EQ(bet["height"].get<float>(), 100);
}

} // namespace
