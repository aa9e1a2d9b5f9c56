/*
 * Gives layout tests their ground: a folder to read hand-written fixtures from, small generated
 * images for those fixtures to name, and a way to turn a built node into the name of its type.
 * LayoutTest::SetUp joins the first two through the engine's shared file search paths, so fixtures
 * and images are found by relative name. typeName stands apart and needs no fixture state.
 */
#pragma once

#include "TestImages.h"
#include "WidgetTestSupport.h"
#include "engine/Button.h"
#include "engine/CheckBox.h"
#include "engine/EditBox.h"
#include "engine/ImageView.h"
#include "engine/ListView.h"
#include "engine/LoadingBar.h"
#include "engine/Scene.h"
#include "engine/Slider.h"
#include "engine/Sprite.h"
#include "engine/TableView.h"
#include "engine/Text.h"
#include "engine/TextAtlas.h"
#include "engine/TextField.h"

#include <cstdlib>
#include <filesystem>
#include <string>

namespace widgettest {

// The folder of the hand-written layout fixtures (tests/engine/fixtures/).
inline std::string fixturesFolder() {
    // The environment variable wins over the path compiled in through __FILE__. Both results end
    // in a slash, so a caller can append a bare file name.
    if (const char* root = std::getenv("MORVANDEL_SOURCE_DIR")) {
        return std::string(root) + "/tests/engine/fixtures/";
    }
    return (std::filesystem::path(__FILE__).parent_path() / "fixtures").string() + "/";
}

// The engine type of a node, by name (the most derived of the known ones).
inline std::string typeName(const engine::Node& n) {
    using namespace engine;
    // A dynamic_cast also succeeds for classes derived from its target, so a subclass has to be
    // tested before its base. A new type goes above whichever listed type it derives from, or it
    // comes back under the base's name.
    if (dynamic_cast<const TableView*>(&n))
        return "TableView";
    if (dynamic_cast<const ListView*>(&n))
        return "ListView";
    if (dynamic_cast<const ScrollView*>(&n))
        return "ScrollView";
    if (dynamic_cast<const Layout*>(&n))
        return "Layout";
    if (dynamic_cast<const Button*>(&n))
        return "Button";
    if (dynamic_cast<const ImageView*>(&n))
        return "ImageView";
    if (dynamic_cast<const TextAtlas*>(&n))
        return "TextAtlas";
    if (dynamic_cast<const TextField*>(&n))
        return "TextField";
    if (dynamic_cast<const Text*>(&n))
        return "Text";
    if (dynamic_cast<const CheckBox*>(&n))
        return "CheckBox";
    if (dynamic_cast<const Slider*>(&n))
        return "Slider";
    if (dynamic_cast<const LoadingBar*>(&n))
        return "LoadingBar";
    if (dynamic_cast<const EditBox*>(&n))
        return "EditBox";
    if (dynamic_cast<const Widget*>(&n))
        return "Widget";
    if (dynamic_cast<const Sprite*>(&n))
        return "Sprite";
    if (dynamic_cast<const Scene*>(&n))
        return "Scene";
    if (dynamic_cast<const Layer*>(&n))
        return "Layer";
    return "Node";
}

// Layout tests: the fixtures folder behind the temporary folder in the search paths, and the images
// the fixtures name written into the temporary folder ("img/nowhere.png" stays missing).
class LayoutTest : public WidgetTest {
protected:
    void SetUp() override {
        WidgetTest::SetUp();
        engine::FileUtils::getInstance().setSearchPaths({folder.path(), fixturesFolder()});
        writeImage("img/bg.png", 400, 300);
        writeImage("img/btn.png", 160, 60);
        writeImage("img/btn_p.png", 160, 60);
        writeImage("img/box.png", 40, 40);
        writeImage("img/bar.png", 300, 20);
        writeImage("img/digits.png", 200, 24); // ten 20 x 24 cells from "0"
        writeImage("img/icons.png", 64, 64);
        // Two 32 x 32 frames lie side by side in the 64 x 64 sheet, star at x 0 and moon at x 32.
        // The sheet names its image without "img/", as both files sit in that folder.
        writeFile("img/icons.plist",
                  mediatest::sheetPlist({mediatest::frameAt("star.png", "{{0,0},{32,32}}"),
                                         mediatest::frameAt("moon.png", "{{32,0},{32,32}}")},
                                        "icons.png"));
    }
};

} // namespace widgettest
