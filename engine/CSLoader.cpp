/*
 * Turns a JSON layout document into a node tree, or its timeline section into an ActionTimeline.
 * For a node, buildNode() looks up the type in the kinds() table, lets that kind's maker read its
 * own keys, applies the common keys and then recurses into the children. A LoadContext travels
 * down that recursion with the file name, the chain of files being inlined and the ids used so
 * far. Format faults are thrown as FormatError with a path to the bad value; load() turns them
 * into a log line and a null result, while a faulty inlined file is replaced by an empty node.
 */
#include "engine/CSLoader.h"

#include "engine/Armature.h"
#include "engine/ArmatureDataManager.h"
#include "engine/Button.h"
#include "engine/CheckBox.h"
#include "engine/FileUtils.h"
#include "engine/ImageView.h"
#include "engine/Layout.h"
#include "engine/LayoutFileRead.h"
#include "engine/LayoutPass.h"
#include "engine/ListView.h"
#include "engine/LoadingBar.h"
#include "engine/Log.h"
#include "engine/Scene.h"
#include "engine/ScrollView.h"
#include "engine/Slider.h"
#include "engine/Sprite.h"
#include "engine/Text.h"
#include "engine/TextAtlas.h"
#include "engine/TextField.h"
#include "engine/TimelineReader.h"

#include <functional>
#include <map>
#include <set>
#include <string_view>
#include <vector>

namespace engine {

using namespace layoutfile;

namespace {

// Compared with the length of LoadContext::inlining, which includes the outermost file when that
// has a path. Such a file can therefore hold 15 further levels, and a document given as text 16.
constexpr int kMaxInlineDepth = 16;

// What one load knows: the file (for log lines), the files being inlined (to refuse cycles), and the
// ids given so far.
struct LoadContext {
    // The name as the caller or the including document wrote it, not the resolved path.
    std::string file;
    // Resolved paths from the outermost file down to the current one. An inlined file works on its
    // own copy, so this is the chain of ancestors and not a list of files seen: two siblings may
    // inline the same file.
    std::vector<std::string> inlining;
    // Filled by applyCommon() while the tree is built and then handed to readTimeline(). It
    // belongs to one document; an inlined file starts with an empty set, so its ids may repeat
    // those of the outer file.
    std::set<int> ids;
};

// Keys accepted on a node of whatever type. The views point at string literals, which live as long
// as the program.
const std::set<std::string_view> kCommonKeys = {
    "type",  "name",           "tag",          "z",          "id",      "position", "anchor",
    "size",  "scale",          "rotation",     "flipX",      "flipY",   "visible",  "opacity",
    "color", "cascadeOpacity", "cascadeColor", "customText", "children"};
// applyCommon() loops over this set and treats a key it has no explicit branch for as
// "pressedAction", so a new entry here needs its own branch there.
const std::set<std::string_view> kWidgetKeys = {"touchEnabled", "enabled", "swallowTouches", "bright",
                                                "pressedAction"};

// Extends the path used in error messages. Under "root", a child named "ok" becomes "root/ok", and
// an unnamed third child becomes "root/[2]". The checks on type come first because the path is
// built before the child is validated: a child that is no object, or whose name is no string,
// still needs a path for its error.
std::string childPath(const std::string& parent, const Json& j, size_t index) {
    if (j.is_object() && j.contains("name") && j["name"].is_string() &&
        !j["name"].get<std::string>().empty()) {
        return parent + "/" + j["name"].get<std::string>();
    }
    return parent + "/[" + std::to_string(index) + "]";
}

// The pointer refers into j and is valid only while j lives unchanged. A key present with a JSON
// null gives a non-null pointer, so it goes on to the value's reader instead of counting as
// absent.
const Json* field(const Json& j, const char* key) {
    const auto it = j.find(key);
    return it == j.end() ? nullptr : &*it;
}

// ---- Images ------------------------------------------------------------------------------------

ImageRef imageAt(const Json& j, const char* key, const std::string& where) {
    // An absent key gives a default ImageRef, which callers pass on or test with empty(). For a
    // present key loadSheetFor() runs before the reference is returned, ahead of the caller's use
    // of the name.
    const Json* v = field(j, key);
    if (!v) {
        return {};
    }
    ImageRef ref = readImage(*v, where + "." + key);
    loadSheetFor(ref);
    return ref;
}

// Reads an "images" object with the given slot names.
std::map<std::string, ImageRef> imageSet(const Json& j, const std::vector<std::string_view>& slots,
                                         const std::string& where) {
    // The result holds just the slots the document names. Callers read it with operator[], which
    // adds a default ImageRef for a slot left out, so the returned map must not be const there.
    std::map<std::string, ImageRef> out;
    const Json* set = field(j, "images");
    if (!set) {
        return out;
    }
    if (!set->is_object()) {
        throw FormatError(where + ".images", "expected an object of images");
    }
    for (const auto& [key, value] : set->items()) {
        // An unknown slot is a format fault that stops the document, unlike an unknown key on a
        // node, which goes to warnUnknownKeys(). The message lists the valid slots, such as
        // "normal, pressed, disabled" for a button.
        if (std::find(slots.begin(), slots.end(), key) == slots.end()) {
            std::string names;
            for (const auto s : slots) {
                names += (names.empty() ? "" : ", ") + std::string(s);
            }
            throw FormatError(where + ".images." + key, "unknown image slot (slots: " + names + ")");
        }
        ImageRef ref = readImage(value, where + ".images." + key);
        loadSheetFor(ref);
        out[key] = ref;
    }
    return out;
}

// "nineSlice": true, false or cap insets [x, y, width, height].
std::optional<Rect> nineSlice(const Json& j, const std::string& where) {
    // Absent and false both give no value, so callers leave nine-slice as it is; they have no path
    // that turns it off. True gives a default Rect as insets, and an explicit rectangle turns
    // nine-slice on by itself.
    const Json* v = field(j, "nineSlice");
    if (!v) {
        return std::nullopt;
    }
    if (v->is_boolean()) {
        return v->get<bool>() ? std::optional<Rect>(Rect{}) : std::nullopt;
    }
    return readRect(*v, where + ".nineSlice");
}

// ---- Texts -------------------------------------------------------------------------------------

TextHAlignment hAlign(const Json& v, const std::string& where) {
    // The match is exact and case-sensitive: "Left" is refused. The caller passes the path of the
    // key itself, so the error points at the value.
    const std::string s = readString(v, where);
    if (s == "left") {
        return TextHAlignment::Left;
    }
    if (s == "center") {
        return TextHAlignment::Center;
    }
    if (s == "right") {
        return TextHAlignment::Right;
    }
    throw FormatError(where, "expected \"left\", \"center\" or \"right\"");
}

// Same contract as hAlign(): exact words, and a FormatError for others instead of a fallback.
TextVAlignment vAlign(const Json& v, const std::string& where) {
    const std::string s = readString(v, where);
    if (s == "top") {
        return TextVAlignment::Top;
    }
    if (s == "center") {
        return TextVAlignment::Center;
    }
    if (s == "bottom") {
        return TextVAlignment::Bottom;
    }
    throw FormatError(where, "expected \"top\", \"center\" or \"bottom\"");
}

// Layout files give text colours without alpha, so full alpha is added here for the setters that
// take four channels.
Color4B opaque(Color3B c) {
    return {c, 255};
}

// ---- Node kinds --------------------------------------------------------------------------------

struct Kind {
    // Views of string literals from kinds(). A key that a maker reads must be listed here too, or
    // warnUnknownKeys() is handed a list that lacks it.
    std::set<std::string_view> keys; // beyond the common ones
    // Lets the kWidgetKeys through the key check in buildNode(). Whether they take effect is
    // decided later by a cast on the finished node.
    bool widget = false;
    // Creates the node and applies the kind's own keys, given the node's JSON and its path. Common
    // keys and children are added afterwards by buildNode(), so a maker must not rely on the final
    // size or on children being present.
    std::function<Node::Ptr(const Json&, const std::string&, LoadContext&)> make;
};

// Declared ahead because the calls form a loop: buildNode() reaches loadInlined() through the
// table, and that leads through buildDocument() back to buildNode().
Node::Ptr buildNode(const Json& j, const std::string& where, LoadContext& ctx);
Node::Ptr loadInlined(const Json& j, const std::string& where, LoadContext& ctx);

Node::Ptr makeSprite(const Json& j, const std::string& where, LoadContext&) {
    const ImageRef image = imageAt(j, "image", where);
    // Without an image the sprite is created bare, and applyCommon() then honours the "size" key,
    // which it ignores for a sprite that has an image.
    if (image.empty()) {
        return Sprite::create();
    }
    if (image.source == ImageSource::Frame) {
        return Sprite::createWithSpriteFrameName(image.name);
    }
    return Sprite::create(image.name);
}

Node::Ptr makeImageView(const Json& j, const std::string& where, LoadContext&) {
    auto view = ImageView::create();
    const ImageRef image = imageAt(j, "image", where);
    view->loadTexture(image.name, image.source);
    // The presence of a value is the switch, and the value itself is the insets: "nineSlice": true
    // arrives here as a default Rect.
    if (const auto insets = nineSlice(j, where)) {
        view->setScale9Enabled(true);
        view->setCapInsets(*insets);
    }
    return view;
}

Node::Ptr makeButton(const Json& j, const std::string& where, LoadContext& ctx) {
    auto button = Button::create();
    auto images = imageSet(j, {"normal", "pressed", "disabled"}, where);
    // A slot missing from "images" is loaded as a default ImageRef, created on the spot by
    // operator[]. The button shows its normal image in place of an empty pressed or disabled one.
    button->loadTextureNormal(images["normal"].name, images["normal"].source);
    button->loadTexturePressed(images["pressed"].name, images["pressed"].source);
    button->loadTextureDisabled(images["disabled"].name, images["disabled"].source);
    // Nine-slice goes on after the normal image is loaded, so keepsOwnSize() is still false while
    // the button adapts its size to that image. A "size" key is applied later by applyCommon() and
    // has the last word.
    if (const auto insets = nineSlice(j, where)) {
        button->setScale9Enabled(true);
        button->setCapInsets(*insets);
    }
    if (const Json* title = field(j, "title")) {
        const std::string at = where + ".title";
        if (!title->is_object()) {
            throw FormatError(at, "expected {\"text\", \"font\", \"size\", \"color\"}");
        }
        warnUnknownKeys(*title, {"text", "font", "size", "color"}, at, ctx.file);
        // The font name is set with the label's current size, and the "size" key then changes that
        // size, so either key works without the other.
        if (const Json* v = field(*title, "font")) {
            button->setTitleFontName(readString(*v, at + ".font"));
        }
        if (const Json* v = field(*title, "size")) {
            button->setTitleFontSize(readNumber(*v, at + ".size"));
        }
        if (const Json* v = field(*title, "color")) {
            button->setTitleColor(readColor(*v, at + ".color"));
        }
        if (const Json* v = field(*title, "text")) {
            button->setTitleText(readString(*v, at + ".text"));
        }
    }
    return button;
}

Node::Ptr makeText(const Json& j, const std::string& where, LoadContext& ctx) {
    auto text = Text::create();
    if (const Json* v = field(j, "font")) {
        text->setFontName(readString(*v, where + ".font"));
    }
    if (const Json* v = field(j, "fontSize")) {
        text->setFontSize(readNumber(*v, where + ".fontSize"));
    }
    if (const Json* v = field(j, "textColor")) {
        text->setTextColor(opaque(readColor(*v, where + ".textColor")));
    }
    if (const Json* v = field(j, "hAlign")) {
        text->setTextHorizontalAlignment(hAlign(*v, where + ".hAlign"));
    }
    if (const Json* v = field(j, "vAlign")) {
        text->setTextVerticalAlignment(vAlign(*v, where + ".vAlign"));
    }
    // The key's presence turns the outline on. Both parts are optional: an empty object gives an
    // opaque black outline of size 1.
    if (const Json* v = field(j, "outline")) {
        const std::string at = where + ".outline";
        if (!v->is_object()) {
            throw FormatError(at, "expected {\"color\", \"size\"}");
        }
        warnUnknownKeys(*v, {"color", "size"}, at, ctx.file);
        const Color3B color =
            v->contains("color") ? readColor((*v)["color"], at + ".color") : Color3B::black();
        const int size = v->contains("size") ? readInt((*v)["size"], at + ".size") : 1;
        text->enableOutline(opaque(color), size);
    }
    if (const Json* v = field(j, "areaSize")) {
        const Vec2 s = readVec2(*v, where + ".areaSize");
        text->setTextAreaSize({s.x, s.y});
    }
    if (const Json* v = field(j, "text")) {
        text->setString(readString(*v, where + ".text"));
    }
    return text;
}

Node::Ptr makeTextAtlas(const Json& j, const std::string& where, LoadContext&) {
    auto atlas = TextAtlas::create();
    // setProperty() takes the map, the cell size and the first character in one call, so these
    // four have no default here. The check also comes before the j[...] lookups below, which need
    // the keys to exist.
    for (const char* key : {"charMap", "itemWidth", "itemHeight", "startChar"}) {
        if (!j.contains(key)) {
            throw FormatError(where, std::string("a TextAtlas needs \"") + key + "\"");
        }
    }
    const std::string startChar = readString(j["startChar"], where + ".startChar");
    // size() counts bytes, not characters, so the start character has to fit in one byte: "0"
    // passes, while a letter that takes two bytes in UTF-8 is refused.
    if (startChar.size() != 1) {
        throw FormatError(where + ".startChar", "expected one character, such as \"0\"");
    }
    // "text" is the one optional key; left out, the atlas starts with an empty string.
    atlas->setProperty(j.contains("text") ? readString(j["text"], where + ".text") : std::string(),
                       readString(j["charMap"], where + ".charMap"),
                       readInt(j["itemWidth"], where + ".itemWidth"),
                       readInt(j["itemHeight"], where + ".itemHeight"), startChar);
    return atlas;
}

Node::Ptr makeTextField(const Json& j, const std::string& where, LoadContext&) {
    auto f = TextField::create();
    if (const Json* v = field(j, "text")) {
        f->setString(readString(*v, where + ".text"));
    }
    if (const Json* v = field(j, "placeholder")) {
        f->setPlaceHolder(readString(*v, where + ".placeholder"));
    }
    if (const Json* v = field(j, "font")) {
        f->setFontName(readString(*v, where + ".font"));
    }
    if (const Json* v = field(j, "fontSize")) {
        f->setFontSize(readNumber(*v, where + ".fontSize"));
    }
    if (const Json* v = field(j, "textColor")) {
        f->setTextColor(opaque(readColor(*v, where + ".textColor")));
    }
    if (const Json* v = field(j, "placeholderColor")) {
        f->setPlaceHolderColor(opaque(readColor(*v, where + ".placeholderColor")));
    }
    if (const Json* v = field(j, "hAlign")) {
        f->setTextHorizontalAlignment(hAlign(*v, where + ".hAlign"));
    }
    if (const Json* v = field(j, "vAlign")) {
        f->setTextVerticalAlignment(vAlign(*v, where + ".vAlign"));
    }
    // A given maxLength both enables the limit and sets it. Without the key neither setter is
    // called and the field keeps its defaults.
    if (const Json* v = field(j, "maxLength")) {
        f->setMaxLengthEnabled(true);
        f->setMaxLength(readInt(*v, where + ".maxLength"));
    }
    if (const Json* v = field(j, "password")) {
        f->setPasswordEnabled(readBool(*v, where + ".password"));
    }
    if (const Json* v = field(j, "passwordChar")) {
        f->setPasswordStyleText(readString(*v, where + ".passwordChar"));
    }
    return f;
}

// Each of the five slots is passed on even when the document omits it; it then arrives as a
// default ImageRef. "selected" is applied once the images are loaded.
Node::Ptr makeCheckBox(const Json& j, const std::string& where, LoadContext&) {
    auto box = CheckBox::create();
    auto images = imageSet(
        j, {"background", "backgroundSelected", "cross", "backgroundDisabled", "crossDisabled"}, where);
    box->loadTextureBackGround(images["background"].name, images["background"].source);
    box->loadTextureBackGroundSelected(images["backgroundSelected"].name,
                                       images["backgroundSelected"].source);
    box->loadTextureFrontCross(images["cross"].name, images["cross"].source);
    box->loadTextureBackGroundDisabled(images["backgroundDisabled"].name,
                                       images["backgroundDisabled"].source);
    box->loadTextureFrontCrossDisabled(images["crossDisabled"].name, images["crossDisabled"].source);
    if (const Json* v = field(j, "selected")) {
        box->setSelected(readBool(*v, where + ".selected"));
    }
    return box;
}

Node::Ptr makeSlider(const Json& j, const std::string& where, LoadContext&) {
    auto slider = Slider::create();
    auto images = imageSet(j, {"bar", "progress", "ball", "ballPressed", "ballDisabled"}, where);
    slider->loadBarTexture(images["bar"].name, images["bar"].source);
    slider->loadProgressBarTexture(images["progress"].name, images["progress"].source);
    slider->loadSlidBallTextures(images["ball"].name, images["ballPressed"].name, images["ballDisabled"].name,
                                 images["ball"].source);
    // A slider's percent is read as an integer, while a LoadingBar reads its percent as a number
    // and so can take fractions.
    if (const Json* v = field(j, "percent")) {
        slider->setPercent(readInt(*v, where + ".percent"));
    }
    return slider;
}

Node::Ptr makeLoadingBar(const Json& j, const std::string& where, LoadContext&) {
    auto bar = LoadingBar::create();
    const ImageRef image = imageAt(j, "image", where);
    bar->loadTexture(image.name, image.source);
    if (const Json* v = field(j, "percent")) {
        bar->setPercent(readNumber(*v, where + ".percent"));
    }
    if (const Json* v = field(j, "direction")) {
        const std::string d = readString(*v, where + ".direction");
        // Checked before the conversion below, which would otherwise turn a misspelt direction
        // silently into Right.
        if (d != "left" && d != "right") {
            throw FormatError(where + ".direction", "expected \"left\" or \"right\"");
        }
        bar->setDirection(d == "left" ? LoadingBar::Direction::Left : LoadingBar::Direction::Right);
    }
    return bar;
}

// Takes the base class so that scroll views and lists can reuse it through configureScrollView().
// Keys left out leave the layout's current settings untouched.
void configureLayout(Layout& layout, const Json& j, const std::string& where, const std::string& file) {
    if (const Json* bg = field(j, "background")) {
        const std::string at = where + ".background";
        if (!bg->is_object()) {
            throw FormatError(at, "expected {\"color\", \"opacity\", \"image\", \"nineSlice\"}");
        }
        warnUnknownKeys(*bg, {"color", "opacity", "image", "nineSlice"}, at, file);
        if (const Json* v = field(*bg, "color")) {
            layout.setBackGroundColor(readColor(*v, at + ".color"));
        }
        if (const Json* v = field(*bg, "opacity")) {
            layout.setBackGroundColorOpacity(roundToByte(readNumber(*v, at + ".opacity")));
        }
        const ImageRef image = imageAt(*bg, "image", at);
        // With no image the setter is not called at all, so a background made of just a colour
        // does not reset the image.
        if (!image.empty()) {
            layout.setBackGroundImage(image.name, image.source);
        }
        if (const auto insets = nineSlice(*bg, at)) {
            layout.setBackGroundImageScale9Enabled(true);
            layout.setBackGroundImageCapInsets(*insets);
        }
    }
    if (const Json* v = field(j, "clipping")) {
        layout.setClippingEnabled(readBool(*v, where + ".clipping"));
    }
}

Node::Ptr makeLayout(const Json& j, const std::string& where, LoadContext& ctx) {
    auto layout = Layout::create();
    configureLayout(*layout, j, where, ctx.file);
    return layout;
}

// Shared by ScrollView and ListView. It skips "innerSize", which has to wait until applyCommon()
// has set the view's own size.
void configureScrollView(ScrollView& view, const Json& j, const std::string& where, const std::string& file) {
    configureLayout(view, j, where, file);
    if (const Json* v = field(j, "direction")) {
        // Built on the first use and shared by later calls. An unknown word is refused, while a
        // missing "direction" keeps the view's default.
        static const std::map<std::string, ScrollView::Direction> kDirections = {
            {"vertical", ScrollView::Direction::Vertical},
            {"horizontal", ScrollView::Direction::Horizontal},
            {"both", ScrollView::Direction::Both},
            {"none", ScrollView::Direction::None}};
        const auto it = kDirections.find(readString(*v, where + ".direction"));
        if (it == kDirections.end()) {
            throw FormatError(where + ".direction",
                              "expected \"vertical\", \"horizontal\", \"both\" or \"none\"");
        }
        view.setDirection(it->second);
    }
    if (const Json* v = field(j, "bounce")) {
        view.setBounceEnabled(readBool(*v, where + ".bounce"));
    }
    if (const Json* v = field(j, "scrollBar")) {
        view.setScrollBarEnabled(readBool(*v, where + ".scrollBar"));
    }
}

// The inner size needs the view's own size, which the common keys set after the kind's own keys.
void applyInnerSize(ScrollView& view, const Json& j, const std::string& where) {
    // jumpToTop() follows the resize because the scroll position depends on the inner size. A view
    // without "innerSize" is left where it is.
    if (const Json* v = field(j, "innerSize")) {
        const Vec2 s = readVec2(*v, where + ".innerSize");
        view.setInnerContainerSize({s.x, s.y});
        view.jumpToTop();
    }
}

Node::Ptr makeScrollView(const Json& j, const std::string& where, LoadContext& ctx) {
    auto view = ScrollView::create();
    configureScrollView(*view, j, where, ctx.file);
    return view;
}

Node::Ptr makeListView(const Json& j, const std::string& where, LoadContext& ctx) {
    auto list = ListView::create();
    // Must run before "gravity" is read, since the meaning of "center" depends on the direction
    // set here.
    configureScrollView(*list, j, where, ctx.file);
    if (const Json* v = field(j, "itemMargin")) {
        list->setItemsMargin(readNumber(*v, where + ".itemMargin"));
    }
    if (const Json* v = field(j, "gravity")) {
        const std::string g = readString(*v, where + ".gravity");
        // Only Horizontal counts as not vertical, so Both and None are treated like Vertical.
        const bool vertical = list->getDirection() != ScrollView::Direction::Horizontal;
        static const std::map<std::string, ListView::Gravity> kGravity = {
            {"left", ListView::Gravity::Left},
            {"right", ListView::Gravity::Right},
            {"top", ListView::Gravity::Top},
            {"bottom", ListView::Gravity::Bottom}};
        // Centring works across the scroll direction: in a vertical list "center" becomes
        // CenterHorizontal, in a horizontal one CenterVertical. That is why the word is absent
        // from the map, which holds the four fixed meanings.
        if (g == "center") {
            list->setGravity(vertical ? ListView::Gravity::CenterHorizontal
                                      : ListView::Gravity::CenterVertical);
        } else if (const auto it = kGravity.find(g); it != kGravity.end()) {
            list->setGravity(it->second);
        } else {
            throw FormatError(where + ".gravity",
                              "expected \"left\", \"right\", \"top\", \"bottom\" or \"center\"");
        }
    }
    return list;
}

// Declared here for the table and defined at the end of the file. Unnamed namespaces within one
// source file are the same namespace, so both refer to one function.
Node::Ptr makeArmature(const Json& j, const std::string& where, LoadContext& ctx);

const std::map<std::string, Kind>& kinds() {
    // Filled once, on the first call, and read-only afterwards, so buildNode() may keep a
    // reference to an entry while it recurses. A new node type needs an entry with its keys, its
    // widget flag and its maker.
    static const std::map<std::string, Kind> table = [] {
        const std::set<std::string_view> layoutKeys = {"background", "clipping"};
        // "innerSize" is listed with the scroll keys although the makers do not read it;
        // applyInnerSize() does, later.
        const std::set<std::string_view> scrollKeys = {"background", "clipping", "direction",
                                                       "innerSize",  "bounce",   "scrollBar"};
        std::set<std::string_view> listKeys = scrollKeys;
        listKeys.insert({"itemMargin", "gravity"});
        std::map<std::string, Kind> t;
        t["Node"] = {{}, false, [](const Json&, const std::string&, LoadContext&) {
                         return Node::create();
                     }};
        t["Layer"] = {{}, false, [](const Json&, const std::string&, LoadContext&) -> Node::Ptr {
                          return Layer::create();
                      }};
        t["Sprite"] = {{"image"}, false, makeSprite};
        t["ImageView"] = {{"image", "nineSlice"}, true, makeImageView};
        t["Button"] = {{"images", "nineSlice", "title"}, true, makeButton};
        t["Text"] = {{"text", "font", "fontSize", "textColor", "hAlign", "vAlign", "areaSize", "outline"},
                     true,
                     makeText};
        t["TextAtlas"] = {{"text", "charMap", "itemWidth", "itemHeight", "startChar"}, true, makeTextAtlas};
        t["TextField"] = {{"text", "placeholder", "font", "fontSize", "textColor", "placeholderColor",
                           "hAlign", "vAlign", "maxLength", "password", "passwordChar"},
                          true,
                          makeTextField};
        t["CheckBox"] = {{"images", "selected"}, true, makeCheckBox};
        t["Slider"] = {{"images", "percent"}, true, makeSlider};
        t["LoadingBar"] = {{"image", "percent", "direction"}, true, makeLoadingBar};
        t["Layout"] = {layoutKeys, true, makeLayout};
        // Panel is a second name for Layout: the entry is copied, so both accept the same keys and
        // give the same node. This line has to come after the Layout entry is filled.
        t["Panel"] = t["Layout"];
        t["ScrollView"] = {scrollKeys, true, makeScrollView};
        t["ListView"] = {listKeys, true, makeListView};
        t["Armature"] = {{"dataFile", "armature", "animation", "loop", "autoPlay"}, false, makeArmature};
        // Not flagged as a widget, because the type of the inlined root is unknown until the file
        // is read; buildNode() admits the widget keys for File by name.
        t["File"] = {{"file"}, false, loadInlined};
        return t;
    }();
    return table;
}

// ---- Common keys -------------------------------------------------------------------------------

void applyCommon(Node& node, const Json& j, const std::string& where, LoadContext& ctx, bool inlinedRoot) {
    // For a File node, "node" is the root of the inlined file, which has already had its own
    // common keys applied. Keys on the File node are therefore overrides, and those left out keep
    // what the inlined file set.
    if (const Json* v = field(j, "name")) {
        node.setName(readString(*v, where + ".name"));
    }
    if (const Json* v = field(j, "tag")) {
        node.setTag(readInt(*v, where + ".tag"));
    }
    if (const Json* v = field(j, "z")) {
        node.setLocalZOrder(readInt(*v, where + ".z"));
    }
    // An id counts in the document where it is written. On an inlined root it goes into includeId,
    // because layoutId may already hold the id that root has in its own file. For example, a File
    // node with id 7 whose root has id 1 ends with includeId 7 and layoutId 1.
    if (const Json* v = field(j, "id")) {
        const int id = readInt(*v, where + ".id");
        if (id < 0) {
            throw FormatError(where + ".id", "ids are 0 or more");
        }
        // insert() reports false when the id was already there, so one call both records it and
        // detects a duplicate.
        if (!ctx.ids.insert(id).second) {
            throw FormatError(where + ".id", "id " + std::to_string(id) + " is used twice in the file");
        }
        (inlinedRoot ? node.layoutData().includeId : node.layoutData().layoutId) = id;
    }
    if (const Json* v = field(j, "anchor")) {
        node.setAnchorPoint(readVec2(*v, where + ".anchor"));
    }
    if (const Json* v = field(j, "size")) {
        // Read before the check on the node's kind, so a malformed size is an error even on a node
        // that ignores the key.
        const auto [w, h] = readCoordinates(*v, where + ".size");
        auto* sprite = dynamic_cast<Sprite*>(&node);
        // A sprite with its image and an armature keep their own sizes.
        if ((!sprite || !sprite->hasImage()) && !dynamic_cast<Armature*>(&node)) {
            // The node has no parent yet, so a percentage is stored and not resolved here. With 50
            // percent by 40, percentWidth becomes 50, percentHeight is cleared and the height is
            // set to 40, while the width stays as it was. Clearing matters for an inlined root,
            // which may carry a percentage from its own file.
            node.layoutData().percentWidth = w.percent ? std::optional<float>(w.value) : std::nullopt;
            node.layoutData().percentHeight = h.percent ? std::optional<float>(h.value) : std::nullopt;
            const Size current = node.getContentSize();
            node.setContentSize({w.percent ? current.width : w.value, h.percent ? current.height : h.value});
        }
    }
    if (const Json* v = field(j, "position")) {
        const auto [x, y] = readCoordinates(*v, where + ".position");
        // Works per axis like the size, but a percent axis is set to 0 for now instead of keeping
        // its old value.
        node.layoutData().percentX = x.percent ? std::optional<float>(x.value) : std::nullopt;
        node.layoutData().percentY = y.percent ? std::optional<float>(y.value) : std::nullopt;
        node.setPosition(x.percent ? 0 : x.value, y.percent ? 0 : y.value);
    }
    if (const Json* v = field(j, "scale")) {
        const Vec2 s = readScale(*v, where + ".scale");
        node.setScale(s.x, s.y);
    }
    if (const Json* v = field(j, "rotation")) {
        node.setRotation(readNumber(*v, where + ".rotation"));
    }
    for (const char* key : {"flipX", "flipY"}) {
        const Json* v = field(j, key);
        if (!v) {
            continue;
        }
        const bool on = readBool(*v, where + "." + key);
        // The two keys differ just in their fifth character, at index 4.
        const bool x = key[4] == 'X';
        // Reached even when the value is false, so a flip key on a plain node is logged whichever
        // value it has.
        if (auto* sprite = dynamic_cast<Sprite*>(&node)) {
            x ? sprite->setFlippedX(on) : sprite->setFlippedY(on);
        } else if (auto* widget = dynamic_cast<Widget*>(&node)) {
            x ? widget->setFlippedX(on) : widget->setFlippedY(on);
        } else {
            log(LogLevel::Warn, ctx.file + ": " + where + ": flips apply to sprites and widgets (ignored)");
        }
    }
    if (const Json* v = field(j, "visible")) {
        node.setVisible(readBool(*v, where + ".visible"));
    }
    if (const Json* v = field(j, "opacity")) {
        const float o = readNumber(*v, where + ".opacity");
        // Both ends are allowed. The range is checked on the number as read, before rounding, so
        // 255.4 is refused and not rounded down to 255.
        if (o < 0 || o > 255) {
            throw FormatError(where + ".opacity", "opacity runs from 0 to 255");
        }
        node.setOpacity(roundToByte(o));
    }
    if (const Json* v = field(j, "color")) {
        node.setColor(readColor(*v, where + ".color"));
    }
    // Set even when the key is absent: a node made here cascades by default. An inlined root keeps
    // its current flag instead, since its own file has already decided it.
    node.setCascadeOpacityEnabled(j.contains("cascadeOpacity")
                                      ? readBool(j["cascadeOpacity"], where + ".cascadeOpacity")
                                      : (inlinedRoot ? node.isCascadeOpacityEnabled() : true));
    node.setCascadeColorEnabled(j.contains("cascadeColor")
                                    ? readBool(j["cascadeColor"], where + ".cascadeColor")
                                    : (inlinedRoot ? node.isCascadeColorEnabled() : true));
    if (const Json* v = field(j, "customText")) {
        node.setCustomText(readString(*v, where + ".customText"));
    }

    // Null for anything but a widget. This is the real test for a File node, whose widget keys
    // pass the earlier key check before the type of its root is known.
    auto* widget = dynamic_cast<Widget*>(&node);
    for (const auto key : kWidgetKeys) {
        const Json* v = field(j, std::string(key).c_str());
        if (!v) {
            continue;
        }
        const bool on = readBool(*v, where + "." + std::string(key));
        if (!widget) {
            log(LogLevel::Warn,
                ctx.file + ": " + where + ": \"" + std::string(key) + "\" applies to widgets only (ignored)");
        } else if (key == "touchEnabled") {
            widget->setTouchEnabled(on);
        } else if (key == "enabled") {
            widget->setEnabled(on);
        } else if (key == "swallowTouches") {
            widget->setSwallowTouches(on);
        } else if (key == "bright") {
            widget->setBright(on);
        } else {
            widget->setPressedActionEnabled(on);
        }
    }
    // Comes after "size" above, because the inner size depends on the view's own size, and before
    // buildNode() adds the children.
    if (auto* view = dynamic_cast<ScrollView*>(&node)) {
        applyInnerSize(*view, j, where);
    }
}

// Children are added in list order, each one complete with its own subtree. For a File node they
// join the inlined root, after the children it got from its own file.
void addChildren(Node& node, const Json& j, const std::string& where, LoadContext& ctx) {
    const Json* children = field(j, "children");
    if (!children) {
        return;
    }
    if (!children->is_array()) {
        throw FormatError(where + ".children", "expected a list of nodes");
    }
    for (size_t i = 0; i < children->size(); ++i) {
        const Json& c = (*children)[i];
        node.addChild(buildNode(c, childPath(where, c, i), ctx));
    }
}

// Builds one node with its whole subtree. The order is fixed: the maker creates the node, the
// common keys override what the maker set, and the children come last. A FormatError from anywhere
// below drops the partly built tree.
Node::Ptr buildNode(const Json& j, const std::string& where, LoadContext& ctx) {
    if (!j.is_object()) {
        throw FormatError(where, "a node is a JSON object");
    }
    // A node without "type" is a plain Node, which suits nodes that only group others.
    const std::string type = j.contains("type") ? readString(j["type"], where + ".type") : "Node";
    const auto it = kinds().find(type);
    if (it == kinds().end()) {
        throw FormatError(where + ".type", "unknown node type \"" + type + "\"");
    }
    const Kind& kind = it->second;
    // A copy for this node, because the shared set is extended with the keys of the kind.
    std::set<std::string_view> allowed = kCommonKeys;
    allowed.insert(kind.keys.begin(), kind.keys.end());
    if (kind.widget || type == "File") {
        allowed.insert(kWidgetKeys.begin(), kWidgetKeys.end());
    }
    warnUnknownKeys(j, allowed, where, ctx.file);

    Node::Ptr node = kind.make(j, where, ctx);
    // The last argument tells applyCommon() that the node already carries settings from another
    // file.
    applyCommon(*node, j, where, ctx, type == "File");
    addChildren(*node, j, where, ctx);
    return node;
}

// ---- Files -------------------------------------------------------------------------------------

// Reads and builds a document; throws FormatError for faults of this file.
Node::Ptr buildDocument(const Json& doc, LoadContext& ctx) {
    warnUnknownKeys(doc, {"version", "root", "timeline"}, "(file)", ctx.file);
    // A missing version is accepted as version 1.
    if (doc.contains("version") && readInt(doc["version"], "version") != 1) {
        throw FormatError("version", "only version 1 is known");
    }
    if (!doc.contains("root")) {
        throw FormatError("(file)", "a layout file needs a \"root\" node");
    }
    // The path "root" starts the paths seen in messages, such as "root/menu/ok.size".
    Node::Ptr root = buildNode(doc["root"], "root", ctx);
    root->layoutData().fileRoot = true;
    if (doc.contains("timeline")) {
        // Needs the finished tree, because ctx.ids is complete only then. The result is dropped;
        // the call is there so that a faulty timeline makes the document fail at load.
        readTimeline(doc["timeline"], ctx.ids, ctx.file); // validated with the file; built again on demand
    }
    // Runs when the tree is whole, since the percentages were only stored during building. An
    // inlined document gets this call for its own tree first, and the outer document's call
    // follows on the tree that contains it.
    doLayoutTree(*root);
    return root;
}

// A placeholder that keeps the declared geometry of a node whose resource is missing.
Node::Ptr placeholder(const std::string& where, LoadContext& ctx, const std::string& why) {
    // The node returned still goes through applyCommon() and addChildren(), which give it the
    // declared name, position, size and children.
    log(LogLevel::Warn, ctx.file + ": " + where + ": " + why + " (an empty node stands in)");
    auto node = Node::create();
    // For a File node applyCommon() keeps the flags it finds, so they are set here to the same
    // default that other nodes get.
    node->setCascadeOpacityEnabled(true);
    node->setCascadeColorEnabled(true);
    return node;
}

// Separates two sorts of trouble. A missing or malformed "file" key is a fault of the including
// document and is thrown; a target that is missing, cyclic, too deep or malformed costs just this
// node, which becomes a placeholder.
Node::Ptr inlineFile(const Json& j, const std::string& where, LoadContext& ctx) {
    if (!j.contains("file")) {
        throw FormatError(where, "a File node needs \"file\"");
    }
    const std::string file = readString(j["file"], where + ".file");
    const std::string full = FileUtils::getInstance().fullPathForFilename(file);
    if (full.empty()) {
        return placeholder(where, ctx, "layout file not found: " + file);
    }
    // Compares resolved paths, so two spellings of one file count as the same. If A inlines B and
    // B inlines A, the chain is A, B when A comes up again, and the placeholder ends the recursion
    // there.
    if (std::find(ctx.inlining.begin(), ctx.inlining.end(), full) != ctx.inlining.end()) {
        return placeholder(where, ctx, "layout file includes itself: " + file);
    }
    if (ctx.inlining.size() >= kMaxInlineDepth) {
        return placeholder(where, ctx, "layout files nested too deep: " + file);
    }
    // A fresh context: the inner file's name for its messages, a copy of the chain, and no ids.
    // Pushing onto the copy leaves the outer chain unchanged for the siblings that follow.
    LoadContext inner{file, ctx.inlining, {}};
    inner.inlining.push_back(full);
    try {
        const Json doc = parseDocument(FileUtils::getInstance().getStringFromFile(full), file);
        // Inside the try block so that a FormatError raised while building is caught at this
        // level, and the outer document keeps loading.
        return buildDocument(doc, inner);
    } catch (const FormatError& e) {
        return placeholder(where, ctx, std::string("layout file cannot be used: ") + e.what());
    }
}

// The inlined tree (or its stand-in) is the root of another file.
Node::Ptr loadInlined(const Json& j, const std::string& where, LoadContext& ctx) {
    // buildDocument() has already marked a root that loaded well; setting the mark here covers the
    // placeholders too.
    Node::Ptr node = inlineFile(j, where, ctx);
    node->layoutData().fileRoot = true;
    return node;
}

// The outermost entry for building. A fault gives a log line and null, without a partial tree, so
// callers have to test the result.
Node::Ptr load(const std::string& text, const std::string& name, const std::string& fullPath) {
    LoadContext ctx{name, {}, {}};
    // Text without a path cannot be recognised as a file that includes itself, so the chain starts
    // empty.
    if (!fullPath.empty()) {
        ctx.inlining.push_back(fullPath);
    }
    try {
        return buildDocument(parseDocument(text, name), ctx);
    } catch (const FormatError& e) {
        log(LogLevel::Error, "layout file " + name + ": " + e.what());
    } catch (const std::exception& e) {
        log(LogLevel::Error, "layout file " + name + ": " + e.what());
    }
    return nullptr;
}

// The ids of a document's node tree, without building it (inlined files have their own ids).
void collectIds(const Json& node, const std::string& where, std::set<int>& ids) {
    // Follows buildNode() in its walk, its paths and its duplicate check, so a timeline can be
    // read against the same ids the built tree would have. A File node adds its own id but is not
    // opened: a root with id 1 holding a File with id 2 gives {1, 2}.
    if (!node.is_object()) {
        throw FormatError(where, "a node is a JSON object");
    }
    if (node.contains("id")) {
        const int id = readInt(node["id"], where + ".id");
        if (!ids.insert(id).second) {
            throw FormatError(where + ".id", "id " + std::to_string(id) + " is used twice in the file");
        }
    }
    if (node.contains("children")) {
        const Json& children = node["children"];
        if (!children.is_array()) {
            throw FormatError(where + ".children", "expected a list of nodes");
        }
        for (size_t i = 0; i < children.size(); ++i) {
            collectIds(children[i], childPath(where, children[i], i), ids);
        }
    }
}

// Null means the document is faulty. A good document without a timeline gives an ActionTimeline
// over empty data, so callers can tell the two apart.
std::shared_ptr<ActionTimeline> timelineOf(const std::string& text, const std::string& name) {
    try {
        const Json doc = parseDocument(text, name);
        if (!doc.contains("root")) {
            throw FormatError("(file)", "a layout file needs a \"root\" node");
        }
        std::set<int> ids;
        // The ids have to be gathered before the timeline is read, because readTimeline() takes
        // them as input.
        collectIds(doc["root"], "root", ids);
        if (!doc.contains("timeline")) {
            return ActionTimeline::create(std::make_shared<const TimelineData>());
        }
        return ActionTimeline::create(readTimeline(doc["timeline"], ids, name));
    } catch (const std::exception& e) {
        log(LogLevel::Error, "layout file " + name + ": " + e.what());
    }
    return nullptr;
}

// An empty fullPath is the sign that the file was not found. The returned text cannot serve for
// that, since an existing file may be empty; such a file goes on to the parser.
std::string readLayoutFile(const std::string& file, std::string& fullPath) {
    fullPath = FileUtils::getInstance().fullPathForFilename(file);
    if (fullPath.empty()) {
        log(LogLevel::Error, "layout file not found: " + file);
        return {};
    }
    return FileUtils::getInstance().getStringFromFile(fullPath);
}

} // namespace

Node::Ptr CSLoader::createNode(const std::string& file) {
    std::string full;
    const std::string text = readLayoutFile(file, full);
    // The short name goes into log lines, while the full path starts the chain that detects
    // cycles.
    return full.empty() ? nullptr : load(text, file, full);
}

Node::Ptr CSLoader::createNodeFromText(const std::string& text, const std::string& name) {
    // The name is used for messages; with an empty path the document takes no place in the
    // inlining chain.
    return load(text, name, {});
}

// Reads and parses the file on its own, independent of createNode(), and each successful call
// returns a new ActionTimeline.
std::shared_ptr<ActionTimeline> CSLoader::createTimeline(const std::string& file) {
    std::string full;
    const std::string text = readLayoutFile(file, full);
    return full.empty() ? nullptr : timelineOf(text, file);
}

std::shared_ptr<ActionTimeline> CSLoader::createTimelineFromText(const std::string& text,
                                                                 const std::string& name) {
    return timelineOf(text, name);
}

// ---- Armatures ---------------------------------------------------------------------------------

namespace {
// An armature from its description file (loaded here unless it already is). With an animation it
// plays at once when "autoPlay" is true, and otherwise waits on that animation's first frame.
Node::Ptr makeArmature(const Json& j, const std::string& where, LoadContext& ctx) {
    // The armature's name is the one required key. It and the playback keys are read before the
    // data file is touched, so a malformed one throws without loading anything.
    if (!j.contains("armature")) {
        throw FormatError(where, "an Armature needs \"armature\" (its name in the data file)");
    }
    const std::string name = readString(j["armature"], where + ".armature");
    const std::string animation =
        j.contains("animation") ? readString(j["animation"], where + ".animation") : "";
    // Stays empty when the key is absent, so play() can tell "not given" from an explicit false.
    std::optional<bool> loop;
    if (j.contains("loop")) {
        loop = readBool(j["loop"], where + ".loop");
    }
    const bool autoPlay = j.contains("autoPlay") && readBool(j["autoPlay"], where + ".autoPlay");
    auto& data = ArmatureDataManager::getInstance();
    // Must come before Armature::create(), which looks the armature up by name. The key may be
    // left out when the data was loaded elsewhere, and the check keeps several nodes that share a
    // data file from loading it again.
    if (j.contains("dataFile")) {
        const std::string file = readString(j["dataFile"], where + ".dataFile");
        if (!data.isFileLoaded(file)) {
            data.addArmatureFileInfo(file); // logs a missing or malformed file
        }
    }
    auto armature = Armature::create(name);
    if (!armature) {
        return placeholder(where, ctx, "no armature named " + name);
    }
    // Without an animation nothing is started, and "loop" and "autoPlay" have no effect.
    if (!animation.empty()) {
        armature->play(animation, loop);
        if (!autoPlay) {
            // play() comes first even when the armature is to wait, because it selects the
            // animation whose frame 0 is then held.
            armature->gotoAndPause(0);
        }
    }
    return armature;
}
} // namespace

} // namespace engine
