/*
 * Loads layout files and inline JSON through CSLoader and checks the resulting node trees. The
 * tests cover geometry in points and percents, inlined sub-layouts, the keys of the widget types,
 * the log lines for bad input, and cloning. A malformed description gives null and a log line,
 * whereas a missing image, sub-layout or armature leaves a node with its declared size in the
 * tree. Percent values are kept with the nodes, so running doLayoutTree after a resize recomputes
 * them. Inline descriptions are passed with a file name, which the log lines then carry.
 */
#include "LayoutTestSupport.h"
#include "engine/Armature.h"
#include "engine/Button.h"
#include "engine/CSLoader.h"
#include "engine/CheckBox.h"
#include "engine/ImageView.h"
#include "engine/Layout.h"
#include "engine/LayoutPass.h"
#include "engine/ListView.h"
#include "engine/LoadingBar.h"
#include "engine/Slider.h"
#include "engine/Sprite.h"
#include "engine/Text.h"
#include "engine/TextAtlas.h"
#include "engine/TextField.h"

#include <gmock/gmock.h>

#include <functional>

namespace {

using namespace engine;
using testing::ElementsAre;
using widgettest::LayoutTest;

// The node types of a subtree in pre-order, as "name:Type".
std::vector<std::string> shape(const Node& root) {
    // A parent is written before its children, and siblings follow in getChildren order. Two trees
    // with equal lists therefore agree in names, types and sibling order, but not necessarily in
    // geometry or state, which tests have to check separately.
    std::vector<std::string> out;
    // A std::function is used because the lambda has to call itself by name. It captures by
    // reference, so out and walk must outlive the call, which they do here.
    std::function<void(const Node&)> walk = [&](const Node& n) {
        out.push_back(n.getName() + ":" + widgettest::typeName(n));
        for (const auto& c : n.getChildren()) {
            walk(*c);
        }
    };
    walk(root);
    return out;
}

TEST_F(LayoutTest, ANestedFixtureLoadsWithPercentSizesASubLayoutAndAMissingImage) {
    servicetest::LogCapture logs;
    const auto root = CSLoader::createNode("layouts/nested.csb");
    ASSERT_TRUE(root);
    EXPECT_TRUE(root->layoutData().fileRoot);
    EXPECT_TRUE(std::dynamic_pointer_cast<Layer>(root));
    EXPECT_EQ(root->getContentSize(), Size(1334, 750));
    EXPECT_TRUE(root->isCascadeOpacityEnabled()); // on for every node of a layout file

    const auto panel = root->getChildByName<Layout>("panel");
    ASSERT_TRUE(panel);
    // The panel takes half of the root's 1334 in width and its full height, and it stands at half
    // the width: 667 in both cases.
    EXPECT_EQ(panel->getContentSize(), Size(667, 750));
    EXPECT_EQ(panel->getPosition(), Vec2(667, 0));
    EXPECT_EQ(panel->getAnchorPoint(), Vec2(0.5f, 0));
    EXPECT_EQ(panel->getBackGroundColor(), Color3B(0x10, 0x20, 0x30));
    EXPECT_EQ(panel->getBackGroundColorOpacity(), 128);
    EXPECT_TRUE(panel->isClippingEnabled());

    // One name under two parents: each parent finds its own.
    const auto image = panel->getChildByName<ImageView>("bg");
    ASSERT_TRUE(image);
    EXPECT_EQ(image->getContentSize(), Size(400, 300));
    // Percent positions refer to the direct parent and not to the root: half of the panel's 667 x
    // 750 is (333.5, 375). The panel's own size must therefore be settled before its children are
    // placed.
    EXPECT_EQ(image->getPosition(), Vec2(333.5f, 375));
    EXPECT_EQ(image->getAnchorPoint(), Vec2(0.5f, 0.5f));
    const auto text = root->getChildByName("side")->getChildByName<Text>("bg");
    ASSERT_TRUE(text);
    EXPECT_EQ(text->getString(), "Hello");
    EXPECT_FLOAT_EQ(text->getFontSize(), 30);
    EXPECT_EQ(text->getTextColor(), Color4B(0, 255, 0, 255));
    EXPECT_EQ(text->getPosition(), Vec2(50, 375));

    const auto missing = panel->getChildByName<ImageView>("missing");
    ASSERT_TRUE(missing);
    // The declared size stands in for that of the image, so a missing picture does not collapse
    // the node or shift anything placed around it.
    EXPECT_EQ(missing->getContentSize(), Size(120, 80));
    EXPECT_FALSE(missing->getImage().found());
    EXPECT_TRUE(logs.contains("img/nowhere.png"));

    const auto button = panel->getChildByName<Button>("btn_ok");
    ASSERT_TRUE(button);
    // The tag and the layoutId checked below are separate values, 8 and 1 for this button, so one
    // cannot be used to look up the other.
    EXPECT_EQ(button->getTag(), 8);
    EXPECT_EQ(button->getLocalZOrder(), 2);
    EXPECT_EQ(button->getContentSize(), Size(160, 60));
    EXPECT_EQ(button->getPressedImage().name, "img/btn_p.png");
    EXPECT_EQ(button->getTitleText(), "OK");
    EXPECT_FLOAT_EQ(button->getTitleFontSize(), 28);
    EXPECT_EQ(button->getTitleColor(), Color3B(0xFF, 0xEE, 0x00));
    EXPECT_FALSE(button->isSwallowTouches());
    EXPECT_TRUE(button->isTouchEnabled());
    EXPECT_EQ(button->getCustomText(), "confirm");
    EXPECT_EQ(button->layoutData().layoutId, 1);

    // The sub-layout is inlined: its root takes the outer entry's name, place and look.
    const auto badge = panel->getChildByName("badge");
    ASSERT_TRUE(badge);
    EXPECT_TRUE(badge->layoutData().fileRoot);
    EXPECT_EQ(badge->layoutData().includeId, 2);
    // The button outside the badge has layoutId 1 too. An id may appear only once within a file,
    // but a tree joined from several files can hold it again, so layoutId alone does not identify
    // a node. fileRoot marks where an inlined file begins, and includeId is kept beside the root's
    // own id.
    EXPECT_EQ(badge->layoutData().layoutId, 1);
    EXPECT_EQ(badge->getPosition(), Vec2(100, 600));
    EXPECT_EQ(badge->getContentSize(), Size(64, 64));
    EXPECT_EQ(badge->getOpacity(), 128);
    const auto icon = badge->getChildByName<Sprite>("icon");
    ASSERT_TRUE(icon);
    EXPECT_TRUE(icon->hasImage());
    EXPECT_EQ(icon->getContentSize(), Size(32, 32));
    const auto count = badge->getChildByName<TextAtlas>("count");
    ASSERT_TRUE(count);
    EXPECT_EQ(count->getContentSize(), Size(40, 24));

    EXPECT_THAT(shape(*root),
                ElementsAre("root:Layer", "panel:Layout", "bg:ImageView", "missing:ImageView", "badge:Node",
                            "icon:Sprite", "count:TextAtlas", "btn_ok:Button", "side:Node", "bg:Text"));

    // The layout pass runs again after the root is resized.
    root->setContentSize({1000, 600});
    // Resizing the root is followed by an explicit pass here. With a root of 1000 x 600 the panel
    // becomes 500 x 600 at x 500, and the image moves to half of that, (250, 300). The order
    // matters, since the image depends on the panel's new size.
    doLayoutTree(*root);
    EXPECT_EQ(panel->getContentSize(), Size(500, 600));
    EXPECT_EQ(panel->getPosition(), Vec2(500, 0));
    EXPECT_EQ(image->getPosition(), Vec2(250, 300));
    EXPECT_EQ(text->getPosition(), Vec2(50, 375)); // its parent "side" keeps its own size
}

TEST_F(LayoutTest, MissingAndMalformedFilesGiveNullAndALogLine) {
    // logged is a fragment of the expected message, not the whole line, and what names the case in
    // a failure.
    struct Case {
        const char* what;
        const char* text;
        const char* logged;
    };
    // The messages give the path to the faulty value. A named child appears by its name, as in
    // root/b.type, and array entries by their index, as in root.size[0] or tracks[0]. Each text
    // has one fault, so the reported path can only point to that one.
    const std::vector<Case> cases = {
        {"not JSON", "{ \"root\": ", "not valid JSON"},
        {"not an object", "[1, 2]", "a JSON object"},
        {"no root", "{ \"timeline\": {} }", "needs a \"root\""},
        {"unknown type", R"({ "root": { "children": [ { "type": "Buton", "name": "b" } ] } })",
         "root/b.type: unknown node type \"Buton\""},
        {"mistyped field", R"({ "root": { "position": "left" } })", "root.position: expected [x, y]"},
        {"bad percent", R"({ "root": { "size": ["50", 10] } })",
         "root.size[0]: expected a number or a percent"},
        {"bad colour", R"({ "root": { "color": "#12345" } })", "root.color: expected a colour"},
        {"id used twice", R"({ "root": { "id": 1, "children": [ { "id": 1 } ] } })", "id 1 is used twice"},
        {"track for no node",
         R"({ "root": { "id": 1 }, "timeline": { "tracks": [ { "node": 5, "property": "scale",
             "keys": [ { "frame": 0, "value": 1 } ] } ] } })",
         "timeline.tracks[0].node: no node of the file has id 5"},
        {"unknown property",
         R"({ "root": { "id": 1 }, "timeline": { "tracks": [ { "node": 1, "property": "size",
             "keys": [ { "frame": 0, "value": 1 } ] } ] } })",
         "unknown property \"size\""},
        {"animation past the length",
         R"({ "root": {}, "timeline": { "length": 10, "animations": [ { "name": "a", "start": 0, "end": 20 } ] } })",
         "timeline.length"},
        {"unknown image slot", R"({ "root": { "type": "Button", "images": { "hover": "a.png" } } })",
         "root.images.hover: unknown image slot"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh capture for each case keeps a line logged by an earlier one from satisfying the
        // checks of the next.
        servicetest::LogCapture logs;
        // One fault anywhere rejects the whole file, even when it lies in a nested child or in the
        // timeline. The caller gets null and no partly built tree.
        EXPECT_EQ(CSLoader::createNodeFromText(c.text, "case.csb"), nullptr);
        EXPECT_TRUE(logs.contains("layout file case.csb: ")) << testing::PrintToString(logs.lines());
        EXPECT_TRUE(logs.contains(c.logged)) << testing::PrintToString(logs.lines());
    }

    servicetest::LogCapture logs;
    EXPECT_EQ(CSLoader::createNode("layouts/absent.csb"), nullptr);
    // A missing file gives null from both entry points, so callers have to check the timeline as
    // well as the node.
    EXPECT_EQ(CSLoader::createTimeline("layouts/absent.csb"), nullptr);
    EXPECT_TRUE(logs.contains("layout file not found: layouts/absent.csb"));
}

TEST_F(LayoutTest, UnknownKeysAreReportedButTheFileStillLoads) {
    servicetest::LogCapture logs;
    const auto root =
        CSLoader::createNodeFromText(R"({ "root": { "name": "r", "postion": [1, 2] } })", "typo.csb");
    ASSERT_TRUE(root);
    // An unknown key is only reported, in contrast to a known key with a value of the wrong type,
    // which makes the load fail in the cases above.
    EXPECT_TRUE(logs.contains("typo.csb: root: unknown key \"postion\""));
}

TEST_F(LayoutTest, AMissingOrSelfIncludingSubLayoutLeavesAStandInWithItsDeclaredGeometry) {
    servicetest::LogCapture logs;
    const auto root = CSLoader::createNodeFromText(
        R"({ "root": { "children": [ { "type": "File", "file": "layouts/gone.csb", "name": "holder",
             "size": [200, 100], "position": [5, 6] } ] } })",
        "outer.csb");
    ASSERT_TRUE(root);
    const auto holder = root->getChildByName("holder");
    ASSERT_TRUE(holder);
    EXPECT_EQ(holder->getContentSize(), Size(200, 100));
    EXPECT_EQ(holder->getPosition(), Vec2(5, 6));
    EXPECT_TRUE(logs.contains("layout file not found: layouts/gone.csb"));

    const auto a = CSLoader::createNode("layouts/loop_a.csb");
    ASSERT_TRUE(a);
    // The path leads from the first file into the second and back to an entry for the first. The
    // loop is cut at that entry: it has no children and only its declared 30 x 40, so loading ends
    // instead of recursing without limit.
    const auto again = a->getChildByName("to_b")->getChildByName("to_a");
    ASSERT_TRUE(again);
    EXPECT_EQ(again->getChildrenCount(), 0u);
    EXPECT_EQ(again->getContentSize(), Size(30, 40));
    EXPECT_TRUE(logs.contains("includes itself"));
}

TEST_F(LayoutTest, EveryWidgetKindReadsItsOwnKeys) {
    // The entries give each type the keys that belong to it, some at or past their limits. The
    // loading bar's percent of 140 is above its range, and the tick, the slider and the second
    // image leave out their size.
    const auto root = CSLoader::createNodeFromText(R"({
      "root": { "size": [800, 600], "children": [
        { "type": "TextField", "name": "field", "size": [300, 40], "placeholder": "+91 Mobile", "font": "Arial",
          "fontSize": 26, "maxLength": 9, "password": true, "text": "98" },
        { "type": "CheckBox", "name": "tick", "selected": true,
          "images": { "background": "img/box.png", "cross": { "frame": "star.png", "sheet": "img/icons.plist" } } },
        { "type": "Slider", "name": "slider", "percent": 30, "images": { "bar": "img/bar.png", "ball": "img/btn.png" } },
        { "type": "LoadingBar", "name": "loading", "image": "img/bar.png", "percent": 140, "direction": "right" },
        { "type": "ImageView", "name": "frame", "image": "img/bg.png", "nineSlice": [10, 10, 20, 20], "size": [500, 90] },
        { "type": "ImageView", "name": "nine", "image": "img/bg.png", "nineSlice": true },
        { "type": "Text", "name": "label", "text": "₹ 1.00", "font": "fonts/round.ttf", "fontSize": 24,
          "areaSize": [200, 0], "hAlign": "center", "vAlign": "bottom", "outline": { "color": "#000000", "size": 2 } },
        { "type": "ScrollView", "name": "strip", "direction": "horizontal", "size": [400, 100],
          "innerSize": [1040, 100], "bounce": true, "scrollBar": false },
        { "type": "ListView", "name": "list", "size": [300, 200], "itemMargin": 2, "gravity": "center",
          "touchEnabled": false, "swallowTouches": false, "children": [
            { "type": "Panel", "name": "row", "size": [100, 50] }, { "type": "Panel", "name": "row2", "size": [200, 50] } ] }
      ] } })",
                                                   "kinds.csb");
    ASSERT_TRUE(root);
    const auto field = root->getChildByName<TextField>("field");
    ASSERT_TRUE(field);
    EXPECT_EQ(field->getContentSize(), Size(300, 40));
    EXPECT_EQ(field->getPlaceHolder(), "+91 Mobile");
    EXPECT_FLOAT_EQ(field->getFontSize(), 26);
    EXPECT_TRUE(field->isMaxLengthEnabled());
    EXPECT_EQ(field->getMaxLength(), 9);
    EXPECT_TRUE(field->isPasswordEnabled());
    EXPECT_EQ(field->getString(), "98");

    const auto tick = root->getChildByName<CheckBox>("tick");
    ASSERT_TRUE(tick);
    EXPECT_TRUE(tick->isSelected());
    // The entry has no size key, so these 40 x 40 do not come from the layout text.
    EXPECT_EQ(tick->getContentSize(), Size(40, 40));
    // An image may be a plain path or an object with frame and sheet. The object form has to end
    // up as a sprite sheet frame and be found there.
    EXPECT_EQ(tick->getFrontCrossImage().source, ImageSource::Frame);
    EXPECT_TRUE(tick->getFrontCrossImage().found());

    const auto slider = root->getChildByName<Slider>("slider");
    ASSERT_TRUE(slider);
    EXPECT_EQ(slider->getPercent(), 30);
    EXPECT_EQ(slider->getContentSize(), Size(300, 20));
    const auto loading = root->getChildByName<LoadingBar>("loading");
    ASSERT_TRUE(loading);
    // The given 140 is limited to 100, and the out-of-range number does not reject the file.
    EXPECT_FLOAT_EQ(loading->getPercent(), 100);
    EXPECT_EQ(loading->getDirection(), LoadingBar::Direction::Right);

    const auto frame = root->getChildByName<ImageView>("frame");
    ASSERT_TRUE(frame);
    EXPECT_TRUE(frame->isScale9Enabled());
    // Four numbers under nineSlice become the cap insets as x, y, width and height, and they
    // switch nine-slice drawing on. The other image just passes true. Here the declared 500 x 90
    // wins over the picture's own size.
    EXPECT_EQ(frame->getCapInsets(), Rect(10, 10, 20, 20));
    EXPECT_EQ(frame->getContentSize(), Size(500, 90));
    const auto nine = root->getChildByName<ImageView>("nine");
    ASSERT_TRUE(nine);
    EXPECT_EQ(nine->getContentSize(), Size(400, 300)); // no size given: the image's

    const auto label = root->getChildByName<Text>("label");
    ASSERT_TRUE(label);
    EXPECT_EQ(label->getFontType(), Text::FontType::TTF);
    // areaSize gives the width, and its height of 0 leaves the height to the text. The 2 point
    // outline does not widen the fixed 200.
    EXPECT_FLOAT_EQ(label->getContentSize().width, 200);
    EXPECT_EQ(label->getTextHorizontalAlignment(), TextHAlignment::Center);
    EXPECT_EQ(label->getTextVerticalAlignment(), TextVAlignment::Bottom);
    EXPECT_EQ(label->getOutlineSize(), 2);

    const auto strip = root->getChildByName<ScrollView>("strip");
    ASSERT_TRUE(strip);
    EXPECT_EQ(strip->getDirection(), ScrollView::Direction::Horizontal);
    // The inner container is wider than the 400 of the view, which is what gives the strip room to
    // scroll sideways.
    EXPECT_EQ(strip->getInnerContainerSize(), Size(1040, 100));
    EXPECT_TRUE(strip->isBounceEnabled());
    EXPECT_FALSE(strip->isScrollBarEnabled());

    const auto list = root->getChildByName<ListView>("list");
    ASSERT_TRUE(list);
    EXPECT_EQ(list->getGravity(), ListView::Gravity::CenterHorizontal);
    EXPECT_FALSE(list->isTouchEnabled());
    EXPECT_FALSE(list->isSwallowTouches());
    ASSERT_EQ(list->getItemCount(), 2u);
    // Rows are stacked from the top with y pointing up. The second one starts at 200 - 50 - 2 - 50
    // = 98, after the first row and the margin of 2. Centring its 200 in the list's 300 gives x =
    // (300 - 200) / 2 = 50.
    EXPECT_EQ(list->getItem(1)->getBoundingBox(), Rect(50, 98, 200, 50));

    // A clone keeps every kind with its state.
    const auto copy = root->clone();
    // Equal shapes show only that names and types were copied, so the checks that follow read the
    // state of the single widgets.
    EXPECT_EQ(shape(*copy), shape(*root));
    EXPECT_TRUE(copy->getChildByName<CheckBox>("tick")->isSelected());
    EXPECT_EQ(copy->getChildByName<Slider>("slider")->getPercent(), 30);
    EXPECT_EQ(copy->getChildByName<LoadingBar>("loading")->getDirection(), LoadingBar::Direction::Right);
    EXPECT_EQ(copy->getChildByName<TextField>("field")->getPlaceHolder(), "+91 Mobile");
    EXPECT_EQ(copy->getChildByName<ImageView>("frame")->getCapInsets(), Rect(10, 10, 20, 20));
    EXPECT_EQ(copy->getChildByName<Text>("label")->getOutlineSize(), 2);
    EXPECT_EQ(copy->getChildByName<ScrollView>("strip")->getInnerContainerSize(), Size(1040, 100));
    const auto listCopy = copy->getChildByName<ListView>("list");
    ASSERT_EQ(listCopy->getItemCount(), 2u);
    // The same box as in the original, so the copied list has its items in order and placed with
    // the same margin and gravity.
    EXPECT_EQ(listCopy->getItem(1)->getBoundingBox(), Rect(50, 98, 200, 50));
}

TEST_F(LayoutTest, ArmatureNodesLoadTheirDataFileAndMayPlayOnLoad) {
    // The data file has to be on disk before the layout is loaded, because two of the armature
    // nodes refer to it.
    writeFile("anim/coin.ExportJson", R"({ "armatures": [ { "name": "Coin", "width": 80, "height": 90,
        "animations": [ { "name": "spin", "frameCount": 30, "frameRate": 30, "loop": true },
                        { "name": "drop", "frameCount": 10 } ] } ] })");
    servicetest::LogCapture logs;
    const auto root = CSLoader::createNodeFromText(R"({ "root": { "children": [
        { "type": "Armature", "name": "playing", "dataFile": "anim/coin.ExportJson", "armature": "Coin",
          "animation": "spin", "autoPlay": true, "size": [1, 1] },
        { "type": "Armature", "name": "waiting", "dataFile": "anim/coin.ExportJson", "armature": "Coin",
          "animation": "drop", "loop": true },
        { "type": "Armature", "name": "absent", "dataFile": "anim/none.ExportJson", "armature": "Ghost",
          "size": [50, 60] } ] } })",
                                                   "armatures.csb");
    ASSERT_TRUE(root);
    scene->addChild(root);
    // The tree is put into the scene and one step is run, so the state is read after the director
    // has advanced time by 0.1 seconds.
    director().step(0.1);
    const auto playing = root->getChildByName<Armature>("playing");
    ASSERT_TRUE(playing);
    // The declared [1, 1] is ignored once the armature is found: its 80 x 90 from the data file
    // counts. The declared size matters only for the absent one below.
    EXPECT_EQ(playing->getContentSize(), Size(80, 90)); // its own size
    EXPECT_TRUE(playing->isPlaying());
    EXPECT_EQ(playing->getCurrentMovementID(), "spin");
    const auto waiting = root->getChildByName<Armature>("waiting");
    ASSERT_TRUE(waiting);
    // Naming an animation without autoPlay selects it but does not start it. The movement id can
    // thus be set while isPlaying is false, so the id is no sign that something is running.
    EXPECT_EQ(waiting->getCurrentMovementID(), "drop");
    EXPECT_FALSE(waiting->isPlaying());
    // An explicit call starts the selected animation at frame 5, with no need to name it again.
    waiting->gotoAndPlay(5);
    director().step(0.1);
    EXPECT_TRUE(waiting->isPlaying());
    const auto absent = root->getChildByName("absent");
    ASSERT_TRUE(absent);
    // Without its data the entry becomes a node of another type that keeps name and size. Code
    // that looks it up as an Armature gets null and has to allow for that.
    EXPECT_FALSE(std::dynamic_pointer_cast<Armature>(absent));
    EXPECT_EQ(absent->getContentSize(), Size(50, 60));
    EXPECT_TRUE(logs.contains("no armature named Ghost"));
}

TEST_F(LayoutTest, ALoadedTreeClonesWithItsNamesTypesAndIds) {
    const auto root = CSLoader::createNode("layouts/nested.csb");
    ASSERT_TRUE(root);
    const auto copy = root->clone();
    EXPECT_EQ(shape(*copy), shape(*root));
    const auto badge = copy->getChildByName("panel")->getChildByName("badge");
    // The include data has to survive cloning along with the look, since it is what separates the
    // ids of an inlined file from those of the outer one.
    EXPECT_TRUE(badge->layoutData().fileRoot);
    EXPECT_EQ(badge->layoutData().includeId, 2);
    EXPECT_EQ(copy->getChildByName("panel")->getChildByName("btn_ok")->layoutData().layoutId, 1);
    const auto panel = std::dynamic_pointer_cast<Layout>(copy->getChildByName("panel"));
    ASSERT_TRUE(panel);
    // The percent is stored as a fraction, 0.5 for the half width. If only the computed 667 were
    // copied, the clone would stay that wide when its root was resized.
    EXPECT_EQ(panel->layoutData().percentWidth, 0.5f); // the copy relays like the original
}

} // namespace
