// Small scenes of every node kind, drawn by the software renderer and compared with reference
// pictures that were made by the renderer and checked by eye (tests/engine/fixtures/render/).

#include "RenderTestSupport.h"
#include "engine/Armature.h"
#include "engine/ArmatureDataManager.h"
#include "engine/Button.h"
#include "engine/CheckBox.h"
#include "engine/ClippingNode.h"
#include "engine/DrawNode.h"
#include "engine/EditBox.h"
#include "engine/ImageView.h"
#include "engine/Label.h"
#include "engine/LabelAtlas.h"
#include "engine/Layout.h"
#include "engine/LoadingBar.h"
#include "engine/ProgressTimer.h"
#include "engine/RenderTexture.h"
#include "engine/Scale9Sprite.h"
#include "engine/ScrollView.h"
#include "engine/Slider.h"
#include "engine/Sprite.h"
#include "engine/SpriteFrameCache.h"
#include "engine/Text.h"
#include "engine/TextAtlas.h"
#include "engine/TextField.h"
#include "engine/Transition.h"
#include "engine/WebView.h"

#include <functional>

namespace {

using namespace engine;
using rendertest::Pixels;

// The builders in sceneCases are not members and get the fixture as an argument, so the using
// lines make public the three members they call.
class RenderPictureTest : public rendertest::RenderTest {
public:
    using RenderTest::director;
    using RenderTest::file;
    using RenderTest::imagePath;

protected:
    void SetUp() override {
        RenderTest::SetUp();
        render::installRenderTexturePainter();
        rendertest::quarters(64, 48).write(imagePath("quarters.png"));

        Pixels fade(64, 24);
        // Alpha is four times the column, from 0 to 252 in column 63, so it fits a byte. The
        // threshold in the clipping scene counts on this ramp.
        for (int x = 0; x < 64; ++x) {
            fade.paint(x, 0, 1, 24, {255, 255, 255, static_cast<uint8_t>(x * 4)});
        }
        fade.write(imagePath("fade.png"));

        // Nine-slice frame: dark corners of 12, a light edge and a striped middle.
        Pixels frame(48, 48, {90, 150, 230, 255});
        // Corners at 0 and 36, each 12 wide, end at the picture's edge, 48. The insets 12, 12, 24,
        // 24 used by the scenes leave exactly these corners outside the stretched middle.
        for (int c : {0, 36}) {
            frame.paint(c, 0, 12, 12, {20, 30, 60, 255});
            frame.paint(c, 36, 12, 12, {20, 30, 60, 255});
        }
        for (int y = 12; y < 36; y += 4) {
            frame.paint(12, y, 24, 2, {200, 220, 250, 255});
        }
        frame.write(imagePath("frame.png"));

        // A filled box in a three-pixel frame.
        auto framed = [&](const char* name, int w, int h, Color4B edge, Color4B inside) {
            Pixels p(w, h, edge);
            p.paint(3, 3, w - 6, h - 6, inside);
            p.write(imagePath(name));
        };
        framed("button.png", 120, 44, {255, 255, 255, 255}, {60, 150, 80, 255});
        framed("button_p.png", 120, 44, {255, 255, 255, 255}, {30, 90, 45, 255});
        framed("button_d.png", 120, 44, {200, 200, 200, 255}, {130, 130, 130, 255});
        framed("box.png", 32, 32, {255, 255, 255, 255}, {40, 40, 60, 255});
        Pixels tick(32, 32);
        // Two strokes of overlapping stamps: the first runs from 6, 14 to 15, 23, the second goes
        // on at 16, 23 and climbs two rows a column to 25, 5.
        for (int i = 0; i < 10; ++i) {
            tick.paint(6 + i, 14 + i, 4, 4, {250, 220, 40, 255});
            tick.paint(16 + i, 23 - 2 * i, 4, 4, {250, 220, 40, 255});
        }
        tick.write(imagePath("tick.png"));

        Pixels bar(200, 16, {60, 60, 70, 255});
        bar.write(imagePath("bar.png"));
        Pixels fill(200, 16, {240, 140, 30, 255});
        for (int x = 0; x < 200; x += 20) {
            fill.paint(x, 0, 2, 16, {255, 240, 200, 255});
        }
        fill.write(imagePath("fill.png"));
        Pixels ball(24, 24);
        ball.disc(0, 0, 24, {250, 250, 250, 255});
        ball.write(imagePath("ball.png"));

        // Ten cells of 16 x 24: cell n holds n + 1 bars.
        Pixels digits(160, 24);
        for (int n = 0; n < 10; ++n) {
            for (int b = 0; b <= n && b < 7; ++b) {
                // Cells 0 to 6 have n + 1 bars from row 2, 20 tall; cells 7 to 9 have seven bars
                // from row 12, 10 tall. Either way the bars end at row 22, where the red base
                // begins.
                digits.paint(n * 16 + 1 + b * 2, 2 + (n > 6 ? 10 : 0), 1, 20 - (n > 6 ? 10 : 0), {255, 255, 255, 255});
            }
            digits.paint(n * 16, 22, 16, 2, {255, 80, 80, 255});
        }
        digits.write(imagePath("digits.png"));

        // A sheet: the quarters upright, turned, and trimmed of a transparent margin; and a dot.
        Pixels sheet = rendertest::quarterSheet(64, 20);
        // The disc is placed by the corner and size of its box, the same 4, 36 and 24 that the
        // frame of dot.png names below. Move one and the other has to follow.
        sheet.disc(4, 36, 24, {250, 200, 40, 255});
        sheet.write(imagePath("sheet.png"));
        auto frames = rendertest::quarterSheetFrames(20);
        frames.push_back(mediatest::frameAt("dot.png", "{{4,36},{24,24}}"));
        file("sheet.plist", mediatest::sheetPlist(frames, "sheet.png"));
        // A fatal failure in SetUp keeps the test body from running, so a sheet that does not load
        // is reported here and not as wrong pictures.
        ASSERT_TRUE(SpriteFrameCache::getInstance().addSpriteFrames("sheet.plist"));
    }
};

// One picture to compare. The name is both the failure trace and the name of the reference
// picture, so the two must be renamed together. Width and height are the scene's size.
struct SceneCase {
    const char* name;
    int width;
    int height;
    std::function<void(RenderPictureTest&, Scene&)> build;
};

// The position is that of the sprite's centre unless the caller changes the anchor point. A name
// starting with # means a sheet frame, not a file.
std::shared_ptr<Sprite> spriteAt(const std::string& file, float x, float y) {
    auto s = Sprite::create(file);
    s->setPosition(x, y);
    return s;
}

// Here the position is the layer's lower left corner, not its centre: 0, 0 with the scene's own
// width and height makes a full background.
std::shared_ptr<LayerColor> colour(Color4B c, float x, float y, float w, float h) {
    auto layer = LayerColor::create(c, w, h);
    layer->setPosition(x, y);
    return layer;
}

// The table is built on the first call and kept, so the reference stays valid. The builders
// capture nothing and so hold on to no fixture object.
const std::vector<SceneCase>& sceneCases() {
    static const std::vector<SceneCase> cases = {
        {"colour_layers", 200, 120,
         [](RenderPictureTest&, Scene& scene) {
             scene.addChild(colour({30, 40, 60, 255}, 0, 0, 200, 120));
             auto half = colour({255, 255, 255, 128}, 20, 20, 80, 80);
             // Without this the red child would draw at its own 255; with it the child gets 255 *
             // 128 / 255 = 128. It also reaches 20 past the right edge of its parent, over the
             // bare background.
             half->setCascadeOpacityEnabled(true);
             half->addChild(colour({255, 0, 0, 255}, 40, 40, 60, 30)); // takes half the opacity
             scene.addChild(half);
             auto tinted = colour({255, 255, 255, 255}, 120, 30, 60, 60);
             tinted->setColor({40, 200, 120});
             scene.addChild(tinted);
         }},
        {"sprites", 320, 160,
         [](RenderPictureTest& t, Scene& scene) {
             scene.addChild(colour({60, 60, 60, 255}, 0, 0, 320, 160));
             scene.addChild(spriteAt(t.imagePath("quarters.png"), 40, 120));
             auto big = spriteAt(t.imagePath("quarters.png"), 120, 110);
             // Stretched in x only, from 64 to 96, and then turned: with unequal scales the
             // picture would come out skewed if the turn were applied before the stretch.
             big->setScale(1.5f, 1.0f);
             big->setRotation(30);
             scene.addChild(big);
             auto flipped = spriteAt(t.imagePath("quarters.png"), 220, 120);
             flipped->setFlippedX(true);
             scene.addChild(flipped);
             auto mirrored = spriteAt(t.imagePath("quarters.png"), 285, 120);
             mirrored->setScale(-1, 1); // a negative scale mirrors like a flip
             scene.addChild(mirrored);
             auto grey = spriteAt(t.imagePath("quarters.png"), 40, 40);
             grey->setGray(true);
             scene.addChild(grey);
             auto tint = spriteAt(t.imagePath("quarters.png"), 110, 40);
             tint->setColor({255, 120, 120});
             tint->setOpacity(160);
             scene.addChild(tint);
             auto corner = spriteAt(t.imagePath("quarters.png"), 150, 10);
             corner->setAnchorPoint({0, 0});
             scene.addChild(corner);
             scene.addChild(spriteAt("#turned.png", 245, 40));
             auto fade = spriteAt(t.imagePath("fade.png"), 290, 20);
             fade->setRotation(-90);
             scene.addChild(fade);
         }},
        {"nine_slice", 300, 140,
         [](RenderPictureTest& t, Scene& scene) {
             scene.addChild(colour({240, 240, 240, 255}, 0, 0, 300, 140));
             // The rectangle is the part that stretches. At 160 by 60 the 12 pixel corners keep
             // their size and the middle grows from 24 by 24 to 136 by 36.
             auto wide = Scale9Sprite::create(t.imagePath("frame.png"), Rect{12, 12, 24, 24});
             wide->setPreferredSize({160, 60});
             wide->setPosition(90, 100);
             scene.addChild(wide);
             auto small = Scale9Sprite::create(t.imagePath("frame.png"), Rect{12, 12, 24, 24});
             small->setPreferredSize({16, 16}); // smaller than its corners: they shrink together
             small->setPosition(200, 100);
             scene.addChild(small);
             auto image = ImageView::create(t.imagePath("frame.png"));
             image->setScale9Enabled(true);
             image->setCapInsets({12, 12, 24, 24});
             image->setContentSize({100, 50});
             image->setPosition(70, 35);
             scene.addChild(image);
             auto stretched = ImageView::create(t.imagePath("frame.png"));
             stretched->setContentSize({100, 50}); // not nine-slice: the whole image stretches
             stretched->setPosition(210, 35);
             scene.addChild(stretched);
         }},
        {"labels", 320, 180,
         [](RenderPictureTest& t, Scene& scene) {
             scene.addChild(colour({20, 30, 50, 255}, 0, 0, 320, 180));
             auto plain = Label::createWithSystemFont("Hello, table!", "Arial", 24);
             plain->setAnchorPoint({0, 0});
             plain->setPosition(10, 140);
             scene.addChild(plain);
             auto outlined = Label::createWithTTF("Outlined 42", "fonts/missing.ttf", 28);
             outlined->setTextColor({255, 220, 60, 255});
             outlined->enableOutline({160, 20, 20, 255}, 2);
             outlined->setAnchorPoint({0, 0});
             outlined->setPosition(10, 95);
             scene.addChild(outlined);
             auto wrapped = Label::createWithSystemFont("A longer text that wraps in its box", "Arial", 16,
                                                        Size{150, 70}, TextHAlignment::Center,
                                                        TextVAlignment::Center);
             wrapped->setAnchorPoint({0, 0});
             wrapped->setPosition(10, 10);
             // Same corner and size as the label's box and added before it, so the text lies on
             // top and a line that left the box would show.
             scene.addChild(colour({60, 70, 90, 255}, 10, 10, 150, 70));
             scene.addChild(wrapped);
             auto turned = Label::createWithSystemFont("Turned", "Arial", 20);
             turned->setRotation(-20);
             turned->setPosition(240, 110);
             scene.addChild(turned);
             auto text = Text::create("Text widget", "Arial", 18);
             text->setTextColor({120, 230, 255, 255});
             text->setPosition(245, 60);
             scene.addChild(text);
             // Cells are counted from the start character, so 9 takes cell 9 and the colon, which
             // follows 9 in ASCII, asks for cell 10, one past the ten the picture holds.
             auto atlas = LabelAtlas::create("0123:9", t.imagePath("digits.png"), 16, 24, "0");
             atlas->setPosition(245, 25);
             scene.addChild(atlas);
         }},
        {"widgets", 320, 200,
         [](RenderPictureTest& t, Scene& scene) {
             scene.addChild(colour({230, 230, 230, 255}, 0, 0, 320, 200));
             auto normal = Button::create(t.imagePath("button.png"), t.imagePath("button_p.png"),
                                          t.imagePath("button_d.png"));
             normal->setTitleText("Play");
             normal->setTitleFontSize(22);
             normal->setPosition(70, 170);
             scene.addChild(normal);
             auto disabled = Button::create(t.imagePath("button.png"), t.imagePath("button_p.png"),
                                            t.imagePath("button_d.png"));
             disabled->setTitleText("Off");
             disabled->setTitleFontSize(22);
             disabled->setEnabled(false);
             disabled->setPosition(200, 170);
             scene.addChild(disabled);
             auto pressed = Button::create(t.imagePath("button.png"), t.imagePath("button_p.png"));
             pressed->setName("pressed");
             pressed->setTitleText("Held");
             pressed->setTitleFontSize(22);
             pressed->setPressedActionEnabled(true);
             // The touch below goes to this same point; a button moved without it would no longer
             // be held.
             pressed->setPosition(70, 115);
             scene.addChild(pressed);
             auto on = CheckBox::create(t.imagePath("box.png"), t.imagePath("tick.png"));
             on->setSelected(true);
             on->setPosition(180, 115);
             scene.addChild(on);
             auto off = CheckBox::create(t.imagePath("box.png"), t.imagePath("tick.png"));
             off->setPosition(230, 115);
             scene.addChild(off);
             auto slider = Slider::create();
             slider->loadBarTexture(t.imagePath("bar.png"));
             slider->loadProgressBarTexture(t.imagePath("fill.png"));
             slider->loadSlidBallTextures(t.imagePath("ball.png"));
             // 40 percent of the 200 pixel bar is 80. The bar is centred on 160 and so starts at
             // 60, which puts the end of the fill at x 140.
             slider->setPercent(40);
             slider->setPosition(160, 70);
             scene.addChild(slider);
             auto left = LoadingBar::create(t.imagePath("fill.png"), ImageSource::File, 60);
             left->setPosition(160, 40);
             scene.addChild(left);
             auto right = LoadingBar::create(t.imagePath("fill.png"), ImageSource::File, 25);
             right->setDirection(LoadingBar::Direction::Right);
             right->setPosition(160, 15);
             scene.addChild(right);
             // Hold the third button down: it shows its pressed image, zoomed.
             t.director().touchDown(70, 115);
             // A step of no time lets the touch take effect while the clock stands still. The
             // touch is not let go, as the button must still be held when the scene is drawn.
             t.director().stepUs(0);
         }},
        {"progress_timers", 300, 100,
         [](RenderPictureTest& t, Scene& scene) {
             scene.addChild(colour({50, 50, 50, 255}, 0, 0, 300, 100));
             // Each row gives type, percentage, reverse and x. The places are 70 apart and the
             // pictures 64 wide, so they do not touch.
             const std::vector<std::tuple<ProgressTimerType, float, bool, float>> timers = {
                 {ProgressTimerType::Radial, 30, false, 40}, {ProgressTimerType::Radial, 75, false, 110},
                 {ProgressTimerType::Radial, 30, true, 180}, {ProgressTimerType::Bar, 50, false, 250}};
             for (const auto& [type, percent, reverse, x] : timers) {
                 auto timer = ProgressTimer::create(Sprite::create(t.imagePath("quarters.png")));
                 timer->setType(type);
                 timer->setReverseDirection(reverse);
                 if (type == ProgressTimerType::Bar) {
                     // The bar grows from the left edge, and the change rate 1, 0 lets it grow in
                     // x only: at 50 percent the left 32 of 64 columns show at full height.
                     timer->setMidpoint({0, 0.5f});
                     timer->setBarChangeRate({1, 0});
                 }
                 timer->setPercentage(percent);
                 timer->setPosition(x, 50);
                 scene.addChild(timer);
             }
         }},
        {"draw_nodes", 240, 140,
         [](RenderPictureTest&, Scene& scene) {
             scene.addChild(colour({250, 250, 245, 255}, 0, 0, 240, 140));
             auto draw = DrawNode::create();
             draw->drawSolidRect({10, 10}, {70, 50}, {0.2f, 0.4f, 0.9f, 1});
             draw->drawRect({90, 10}, {150, 50}, {0.9f, 0.2f, 0.2f, 1});
             draw->drawPolygon({{170, 10}, {230, 10}, {200, 60}}, {0.3f, 0.8f, 0.3f, 1}, 2, {0, 0, 0, 1});
             draw->drawDot({40, 100}, 25, {0.9f, 0.6f, 0.1f, 0.8f});
             draw->drawSegment({90, 80}, {220, 120}, 6, {0.5f, 0.2f, 0.7f, 1});
             scene.addChild(draw);
         }},
        {"clipping", 320, 200,
         [](RenderPictureTest& t, Scene& scene) {
             scene.addChild(colour({30, 30, 30, 255}, 0, 0, 320, 200));
             auto quarter = [&](float x, float y) {
                 auto s = Sprite::create(t.imagePath("quarters.png"));
                 s->setPosition(x, y);
                 s->setScale(1.5f);
                 return s;
             };
             // A rectangle stencil (a plain clip rectangle).
             auto rect = DrawNode::create();
             rect->drawSolidRect({10, 110}, {60, 170}, {1, 1, 1, 1});
             auto byRect = ClippingNode::create(rect);
             byRect->addChild(quarter(45, 150));
             scene.addChild(byRect);
             // A circle stencil, and the same inverted.
             auto dot = DrawNode::create();
             dot->drawDot({130, 150}, 30, {1, 1, 1, 1});
             auto byDot = ClippingNode::create(dot);
             byDot->addChild(quarter(130, 150));
             scene.addChild(byDot);
             auto dot2 = DrawNode::create();
             dot2->drawDot({220, 150}, 20, {1, 1, 1, 1});
             auto outside = ClippingNode::create(dot2);
             outside->setInverted(true);
             outside->addChild(quarter(220, 150));
             scene.addChild(outside);
             // A picture stencil with an alpha threshold: only its opaque part clips in.
             auto byAlpha = ClippingNode::create(spriteAt(t.imagePath("fade.png"), 275, 150));
             // Half of 255 is 127.5. The ramp has 124 in column 31 and 128 in column 32, so the
             // right half clips in: x 275 to 307 of the picture's 243 to 307.
             byAlpha->setAlphaThreshold(0.5f);
             byAlpha->addChild(quarter(275, 150));
             scene.addChild(byAlpha);
             // A clipping panel, turned: its children show only inside it.
             auto panel = Layout::create();
             panel->setContentSize({80, 60});
             panel->setBackGroundColor({90, 90, 140});
             panel->setClippingEnabled(true);
             panel->setPosition(30, 20);
             panel->setRotation(10);
             // The picture spans x 22 to 118 and y -6 to 66 in a panel of 80 by 60, so it is cut
             // on three sides. With the panel turned, the cuts run slanted.
             panel->addChild(quarter(70, 30));
             scene.addChild(panel);
             // A scroll view showing the middle of a tall list.
             auto scroll = ScrollView::create();
             scroll->setContentSize({100, 70});
             scroll->setInnerContainerSize({100, 200});
             scroll->setBackGroundColor({200, 200, 220});
             scroll->setPosition(190, 15);
             for (int i = 0; i < 5; ++i) {
                 // Red climbs from 60 to 220 while blue falls from 220 to 60. A braced colour
                 // needs the casts, and a sixth row would wrap in them, at 60 + 5 * 40 = 260.
                 auto row = LayerColor::create({static_cast<uint8_t>(60 + i * 40), 80, static_cast<uint8_t>(220 - i * 40), 255},
                                               90, 34);
                 row->setPosition(5, 200 - 40.0f * (i + 1));
                 scroll->addChild(row);
             }
             // The list is 200 tall and the window 70, which leaves 130 to scroll. Half of that is
             // 65, so y 65 to 135 shows: the lower part of row 1 (120 to 154), all of row 2 (80 to
             // 114) and the top of row 3 (40 to 74).
             scroll->jumpToPercentVertical(50);
             scene.addChild(scroll);
         }},
        {"draw_order", 200, 120,
         [](RenderPictureTest&, Scene& scene) {
             scene.addChild(colour({255, 255, 255, 255}, 0, 0, 200, 120), -10);
             auto parent = colour({200, 40, 40, 255}, 60, 30, 80, 60);
             parent->addChild(colour({40, 40, 200, 255}, -30, -20, 60, 40), -1); // under its parent
             parent->addChild(colour({40, 160, 40, 255}, 50, 30, 60, 40), 1);    // over it
             scene.addChild(parent, 0);
             auto late = colour({240, 200, 0, 255}, 10, 70, 60, 40);
             scene.addChild(late, 5);
             auto early = colour({120, 0, 160, 255}, 40, 80, 60, 30);
             scene.addChild(early, 2);
             // Set after the layer has joined the scene, so the order must be worked out anew.
             // With the old 2 the yellow layer would cover x 40 to 70, y 80 to 110.
             early->setLocalZOrder(6); // now above the yellow one
         }},
        {"texture_armature_fields", 320, 160,
         [](RenderPictureTest& t, Scene& scene) {
             scene.addChild(colour({70, 70, 80, 255}, 0, 0, 320, 160));
             // A render texture painted with two nodes, shown twice its size.
             auto rt = RenderTexture::create(64, 48);
             // What is visited between here and end goes into the texture, not onto the scene. The
             // two nodes are never added to the scene, and their positions count in the texture's
             // own 64 by 48.
             rt->beginWithClear(0.1f, 0.1f, 0.3f, 1);
             auto s = Sprite::create(t.imagePath("quarters.png"));
             s->setPosition(32, 24);
             s->setScale(0.5f);
             rt->visitNode(*s);
             auto d = DrawNode::create();
             // The halved picture covers 16 to 48 by 12 to 36, so the dot sits on its corner at
             // 48, 36 and, visited second, lies over it.
             d->drawDot({48, 36}, 8, {1, 1, 1, 1});
             rt->visitNode(*d);
             rt->end();
             rt->setPosition(10, 70);
             rt->setScale(2);
             rt->setAnchorPoint({0, 0});
             scene.addChild(rt);
             // An armature showing the frame its animation is on.
             t.file("anim.ExportJson", R"({"armatures": [{"name": "flip", "width": 60, "height": 50,
                 "animations": [{"name": "go", "frameCount": 4, "frameRate": 4,
                                 "frames": ["upright.png", "dot.png"]}]}]})");
             // The assertion returns from this lambda alone, which is why a builder returns
             // nothing. On failure the caller goes on and compares the half built scene, so a
             // wrong picture may follow this message.
             ASSERT_TRUE(ArmatureDataManager::getInstance().addArmatureFileInfo("anim.ExportJson"));
             auto armature = Armature::create("flip");
             armature->setPosition(180, 120);
             scene.addChild(armature);
             // At 4 frames a second a frame lasts 0.25 s. The 0.6 s below ends between 0.5 and
             // 0.75, away from a change of frame, so rounding cannot tip it.
             armature->play("go");
             t.director().advance(0.6); // frame 2 of 4: the second picture
             auto web = WebView::create();
             web->setContentSize({140, 50});
             web->setPosition(240, 40);
             web->loadURL("https://pay.example.test/order?id=7");
             scene.addChild(web);
             auto box = EditBox::create({120, 32}, t.imagePath("frame.png"));
             box->setText("guest42");
             box->setFontSize(18);
             box->setPosition(75, 25);
             scene.addChild(box);
             auto hint = EditBox::create({100, 32}, t.imagePath("frame.png"));
             hint->setPlaceHolder("Password");
             hint->setPlaceholderFontSize(16);
             hint->setPosition(250, 110);
             scene.addChild(hint);
             // The first argument is the placeholder, which shows as long as the string is empty.
             auto field = TextField::create("Nickname", "Arial", 16);
             field->setContentSize({100, 24});
             field->setPosition(175, 25);
             scene.addChild(field);
         }},
    };
    return cases;
}

TEST_F(RenderPictureTest, EachNodeKindDrawsAsItsReferencePicture) {
    for (const SceneCase& c : sceneCases()) {
        SCOPED_TRACE(c.name);
        // Clears what an earlier test or case left. The frames loaded in SetUp have to outlive it,
        // since the sprites scene asks for turned.png afterwards.
        director().reset();
        auto scene = sceneOf(c.width, c.height);
        c.build(*this, *scene);
        expectPicture(draw(), c.name);
        director().reset();
    }
}

// A fade between scenes covers the old scene with its colour, then uncovers the new one.
TEST_F(RenderPictureTest, FadeGoesThroughItsColour) {
    auto first = sceneOf(100, 60);
    first->addChild(colour({255, 0, 0, 255}, 0, 0, 100, 60));
    auto second = Scene::create();
    second->addChild(colour({0, 0, 255, 255}, 0, 0, 100, 60));
    director().replaceScene(TransitionFade::create(1.0, second));
    director().stepUs(0); // the fade starts
    struct Moment {
        double seconds;
        Color4B expected;
    };
    // The seconds are steps that add up to 0.25, 0.5 and 0.75 of a one second fade, so the rows
    // must stay in order. Half way to black, red is 255 * 0.5 = 127.5, hence 128; at 0.5 only
    // black shows, and at 0.75 blue is half back.
    const std::vector<Moment> moments = {{0.25, {128, 0, 0, 255}}, {0.25, {0, 0, 0, 255}}, {0.25, {0, 0, 128, 255}}};
    for (const Moment& m : moments) {
        director().advance(m.seconds);
        const auto& canvas = draw();
        // One pixel is enough, as both scenes are a single flat colour. Green is 0 throughout and
        // is not compared.
        const Color4B got = rendertest::pixelAt(canvas, 50, 30);
        EXPECT_NEAR(got.r, m.expected.r, 2);
        EXPECT_NEAR(got.b, m.expected.b, 2);
    }
}

} // namespace
