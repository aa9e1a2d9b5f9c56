// Exact properties of the software renderer: sheet frames, clip rectangles, text placement, the
// textures' pixels and the frames that draw nothing new.

#include "RenderTestSupport.h"
#include "engine/ClippingNode.h"
#include "engine/DrawNode.h"
#include "engine/Label.h"
#include "engine/Layout.h"
#include "engine/Sprite.h"
#include "engine/SpriteFrameCache.h"
#include "engine/TextField.h"
#include "engine/TextMetrics.h"
#include "engine/TextureCache.h"
#include "engine/render/Pictures.h"

#include <functional>

namespace {

using namespace engine;
using rendertest::Pixels;

class RendererTest : public rendertest::RenderTest {
protected:
    // The canvas drawn, as straight pixels.
    std::vector<uint8_t> drawnPixels() { return draw().straightPixels(); }

    // The columns and rows where the canvas differs from the background colour.
    struct Ink {
        int x0 = 1 << 20, y0 = 1 << 20, x1 = -1, y1 = -1;
    };
    Ink inkOf(const render::Canvas& canvas, Color4B background) {
        Ink ink;
        for (int y = 0; y < canvas.height(); ++y) {
            for (int x = 0; x < canvas.width(); ++x) {
                const Color4B c = rendertest::pixelAt(canvas, x, y);
                if (std::abs(c.r - background.r) + std::abs(c.g - background.g) + std::abs(c.b - background.b) > 60) {
                    ink.x0 = std::min(ink.x0, x);
                    ink.x1 = std::max(ink.x1, x + 1);
                    ink.y0 = std::min(ink.y0, y);
                    ink.y1 = std::max(ink.y1, y + 1);
                }
            }
        }
        return ink;
    }
};

// A sheet frame stored turned, or trimmed with an offset, draws as the upright picture does.
TEST_F(RendererTest, TurnedAndTrimmedFramesDrawAsTheUprightPicture) {
    rendertest::quarterSheet(48, 10).write(imagePath("sheet.png"));
    file("sheet.plist", mediatest::sheetPlist(rendertest::quarterSheetFrames(10), "sheet.png"));
    ASSERT_TRUE(SpriteFrameCache::getInstance().addSpriteFrames("sheet.plist"));

    struct Case {
        const char* frame;
        Vec2 position; // anchor (0, 0): where the picture's corner goes
        float scale;
        float rotation;
    };
    // The trimmed picture sits (52 - 40) / 2 + 4 = 10 right and (40 - 30) / 2 - 3 = 2 up in its frame.
    const std::vector<Case> cases = {
        {"upright.png", {20, 15}, 1, 0},   {"turned.png", {20, 15}, 1, 0},   {"trimmed.png", {10, 13}, 1, 0},
        {"upright.png", {30, 10}, 1.5f, 20}, {"turned.png", {30, 10}, 1.5f, 20},
    };
    std::map<std::string, std::vector<uint8_t>> byPlacement;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.frame);
        director().reset();
        auto scene = sceneOf(100, 80);
        auto sprite = Sprite::createWithSpriteFrameName(c.frame);
        sprite->setAnchorPoint({0, 0});
        sprite->setPosition(c.position);
        sprite->setScale(c.scale);
        sprite->setRotation(c.rotation);
        scene->addChild(sprite);
        const std::string placement = std::to_string(c.scale) + "/" + std::to_string(c.rotation);
        const std::vector<uint8_t> got = drawnPixels();
        auto [it, first] = byPlacement.emplace(placement, got);
        if (!first) {
            // Unscaled pictures copy texel for texel; scaled ones may round their blend differently.
            int worst = 0;
            for (size_t i = 0; i < got.size(); ++i) {
                worst = std::max(worst, std::abs(static_cast<int>(got[i]) - static_cast<int>(it->second[i])));
            }
            EXPECT_LE(worst, c.scale == 1 ? 0 : 2) << c.frame << " draws otherwise than the upright picture";
        }
    }
}

// A rectangular stencil clips exactly: the clipped picture covers the pixels a fill of that rectangle
// covers, no more and no fewer, also at fractional edges and through a clipping panel.
TEST_F(RendererTest, RectangularStencilsClipExactly) {
    struct Case {
        Rect rect;
        bool panel;
    };
    const std::vector<Case> cases = {{{10, 20, 30, 25}, false},
                                     {{10.5f, 20.25f, 30.25f, 24.6f}, false},
                                     {{-5, 3.5f, 40, 90}, false},
                                     {{12.5f, 7.75f, 51.5f, 33.3f}, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.rect.origin.x << "," << c.rect.origin.y << " panel " << c.panel);
        director().reset();
        auto scene = sceneOf(80, 60);
        auto white = LayerColor::create({255, 255, 255, 255}, 80, 60);
        if (c.panel) {
            auto panel = Layout::create();
            panel->setClippingEnabled(true);
            panel->setPosition(c.rect.origin);
            panel->setContentSize(c.rect.size);
            white->setPosition(-c.rect.origin.x, -c.rect.origin.y);
            panel->addChild(white);
            scene->addChild(panel);
        } else {
            auto stencil = DrawNode::create();
            stencil->drawSolidRect(c.rect.origin, {c.rect.getMaxX(), c.rect.getMaxY()}, {1, 1, 1, 1});
            auto clip = ClippingNode::create(stencil);
            clip->addChild(white);
            scene->addChild(clip);
        }
        const std::vector<uint8_t> clipped = drawnPixels();

        director().reset();
        auto plain = sceneOf(80, 60);
        auto rect = DrawNode::create();
        rect->drawSolidRect(c.rect.origin, {c.rect.getMaxX(), c.rect.getMaxY()}, {1, 1, 1, 1});
        plain->addChild(rect);
        EXPECT_TRUE(clipped == drawnPixels());
    }
}

// A stencil's mask is gone with its clip: a later stencil, in the same frame or the next, clips by its
// own shape only.
TEST_F(RendererTest, AStencilLeavesNothingForTheNext) {
    auto scene = sceneOf(120, 60);
    auto clipAt = [&](Vec2 centre, bool inverted) {
        auto dot = DrawNode::create();
        dot->drawDot(centre, 15, {1, 1, 1, 1});
        auto clip = ClippingNode::create(dot);
        clip->setInverted(inverted);
        clip->addChild(LayerColor::create({255, 0, 0, 120}, 120, 60));
        return clip;
    };
    auto first = clipAt({30, 30}, false);
    auto second = clipAt({90, 30}, true);
    scene->addChild(first);
    scene->addChild(second);
    render::Renderer reused;
    reused.renderFrame(120, 60);
    first->getStencil()->setPosition(20, 5);
    second->setInverted(false);
    reused.renderFrame(120, 60);
    render::Renderer fresh;
    fresh.renderFrame(120, 60);
    EXPECT_TRUE(reused.canvas().pixels() == fresh.canvas().pixels());
}

// What a clipping node shows without a stencil, or with a hidden one: nothing, or (inverted) all.
TEST_F(RendererTest, ClippingWithoutAStencilShowsNothingOrAll) {
    struct Case {
        bool stencil;
        bool inverted;
        bool shows;
    };
    const std::vector<Case> cases = {{false, false, false}, {false, true, true}, {true, false, false}, {true, true, true}};
    for (const Case& c : cases) {
        director().reset();
        auto scene = sceneOf(20, 20);
        auto clip = ClippingNode::create();
        if (c.stencil) {
            auto hidden = DrawNode::create();
            hidden->drawSolidRect({0, 0}, {20, 20}, {1, 1, 1, 1});
            hidden->setVisible(false);
            clip->setStencil(hidden);
        }
        clip->setInverted(c.inverted);
        clip->addChild(LayerColor::create({255, 0, 0, 255}, 20, 20));
        scene->addChild(clip);
        EXPECT_EQ(rendertest::pixelAt(draw(), 10, 10).r, c.shows ? 255 : 0)
            << "stencil " << c.stencil << " inverted " << c.inverted;
    }
}

// Text goes where its label's layout put it: the ink of a line starts, ends or centres in the box as
// its alignment says, and is as wide as measured.
TEST_F(RendererTest, TextSitsWhereTheLayoutPutsIt) {
    const std::string text = "HIHIHI";
    const float size = 30;
    const float measured = TextMetrics::getInstance().measureWidth(text, "Arial", size);
    const std::vector<TextHAlignment> alignments = {TextHAlignment::Left, TextHAlignment::Center,
                                                    TextHAlignment::Right};
    for (const TextHAlignment align : alignments) {
        SCOPED_TRACE(static_cast<int>(align));
        director().reset();
        auto scene = sceneOf(300, 60);
        auto label = Label::createWithSystemFont(text, "Arial", size, Size{300, 60}, align, TextVAlignment::Center);
        label->setAnchorPoint({0, 0});
        scene->addChild(label);
        const Ink ink = inkOf(draw(), {0, 0, 0, 255});
        ASSERT_GT(ink.x1, ink.x0);
        const float start = align == TextHAlignment::Left ? 0 : align == TextHAlignment::Center ? (300 - measured) / 2 : 300 - measured;
        // The side bearings of H and I are a few pixels at this size.
        EXPECT_NEAR(ink.x0, start, 4);
        EXPECT_NEAR(ink.x1, start + measured, 4);
        EXPECT_NEAR((ink.y0 + ink.y1) / 2.0, 30, 4); // capitals centred in the box
    }
}

// A text field being edited shows a caret after its text's end, by the text's alignment, inside the box.
TEST_F(RendererTest, AnEditedTextFieldShowsItsCaretAfterTheText) {
    const float measured = TextMetrics::getInstance().measureWidth("HI", "Arial", 30);
    struct Case {
        TextHAlignment align;
        float caretX;
    };
    const std::vector<Case> cases = {{TextHAlignment::Left, measured + 1},
                                     {TextHAlignment::Center, (300 + measured) / 2 + 1},
                                     {TextHAlignment::Right, 298}};
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.align));
        director().reset();
        auto scene = sceneOf(300, 60);
        auto field = TextField::create("", "Arial", 30);
        field->setString("HI");
        field->setTextColor({255, 255, 255, 255});
        field->setTextHorizontalAlignment(c.align);
        field->setContentSize({300, 60});
        field->setAnchorPoint({0, 0});
        scene->addChild(field);
        const std::vector<uint8_t> plain = drawnPixels();
        field->beginEditing();
        ASSERT_TRUE(field->isEditing());
        const std::vector<uint8_t> edited = drawnPixels();
        int x0 = 300, x1 = -1, y0 = 60, y1 = -1;
        for (int y = 0; y < 60; ++y) {
            for (int x = 0; x < 300; ++x) {
                const size_t i = (static_cast<size_t>(y) * 300 + x) * 4;
                if (plain[i] != edited[i]) {
                    x0 = std::min(x0, x);
                    x1 = std::max(x1, x + 1);
                    y0 = std::min(y0, y);
                    y1 = std::max(y1, y + 1);
                }
            }
        }
        EXPECT_NEAR(x0, c.caretX, 1);
        EXPECT_NEAR(x1 - x0, 2, 1);
        EXPECT_NEAR(y1 - y0, 30, 1);
        EXPECT_NEAR((y0 + y1) / 2.0, 30, 1);
    }
}

// Pictures are decoded once per texture and go with it when the cache and the nodes let it go.
TEST_F(RendererTest, TexturePixelsAreMadeOnceAndGoWithTheTexture) {
    rendertest::quarters(16, 16).write(imagePath("q.png"));
    auto scene = sceneOf(40, 40);
    auto sprite = Sprite::create(imagePath("q.png"));
    sprite->setPosition(20, 20);
    scene->addChild(sprite);
    std::weak_ptr<const Texture2D> texture = sprite->getTexture();
    draw();
    std::weak_ptr<const void> pixels = sprite->getTexture()->getBackendData();
    ASSERT_FALSE(pixels.expired());
    draw();
    EXPECT_EQ(sprite->getTexture()->getBackendData(), pixels.lock()) << "decoded again";

    sprite->removeFromParent();
    sprite.reset();
    draw();
    TextureCache::getInstance().removeUnusedTextures();
    EXPECT_TRUE(texture.expired());
    EXPECT_TRUE(pixels.expired());
}

// A frame that draws what the last one drew is left alone; any change of what shows is drawn.
TEST_F(RendererTest, OnlyFramesThatChangeAreDrawnAgain) {
    rendertest::quarters(16, 16).write(imagePath("q.png"));
    auto scene = sceneOf(60, 40);
    auto sprite = Sprite::create(imagePath("q.png"));
    sprite->setPosition(20, 20);
    scene->addChild(sprite);
    auto label = Label::createWithSystemFont("7", "Arial", 14);
    label->setPosition(45, 20);
    scene->addChild(label);

    render::Renderer renderer;
    EXPECT_TRUE(renderer.renderFrame(60, 40));
    EXPECT_FALSE(renderer.renderFrame(60, 40));
    const std::vector<std::pair<const char*, std::function<void()>>> changes = {
        {"moved", [&] { sprite->setPositionX(21); }},
        {"faded", [&] { sprite->setOpacity(100); }},
        {"text", [&] { label->setString("8"); }},
        {"hidden", [&] { label->setVisible(false); }},
        {"image", [&] { sprite->setTexture(imagePath("q.png")); sprite->setTextureRect({0, 0, 8, 8}); }},
        {"size", [] {}},
    };
    for (const auto& [name, change] : changes) {
        SCOPED_TRACE(name);
        change();
        const int width = std::string(name) == "size" ? 120 : 60;
        EXPECT_TRUE(renderer.renderFrame(width, 40));
        EXPECT_FALSE(renderer.renderFrame(width, 40));
    }
    renderer.invalidate();
    EXPECT_TRUE(renderer.renderFrame(120, 40));
}

// The design size stretches over the picture: a layer of the whole design covers every pixel at any
// picture size, and design points land where the stretch puts them.
TEST_F(RendererTest, DesignSizeStretchesOverThePicture) {
    auto scene = sceneOf(200, 100);
    scene->addChild(LayerColor::create({255, 255, 255, 255}, 200, 100));
    auto red = LayerColor::create({255, 0, 0, 255}, 50, 25);
    red->setPosition(150, 75); // the top right eighth
    scene->addChild(red);
    const std::vector<std::pair<int, int>> sizes = {{200, 100}, {400, 200}, {300, 100}, {133, 75}};
    for (const auto& [w, h] : sizes) {
        render::Renderer renderer;
        renderer.renderFrame(w, h);
        const render::Canvas& c = renderer.canvas();
        EXPECT_EQ(rendertest::pixelAt(c, 0, h - 1), (Color4B{255, 255, 255, 255})) << w << "x" << h;
        EXPECT_EQ(rendertest::pixelAt(c, w - 1, 0), (Color4B{255, 0, 0, 255})) << w << "x" << h;
        EXPECT_EQ(rendertest::pixelAt(c, w * 3 / 4 - 2, h / 4 + 1), (Color4B{255, 255, 255, 255})) << w << "x" << h;
    }
}

// What lies under something that paints the whole picture opaque is not drawn at all; anything less
// (a see-through cover, a cover inside a clip, one that leaves an edge) hides nothing.
TEST_F(RendererTest, WhatAWholeOpaqueCoverHidesIsNotDrawn) {
    Pixels opaque(100, 60, {10, 120, 10, 255});
    opaque.write(imagePath("felt.png"));
    Pixels see(100, 60, {10, 120, 10, 200});
    see.write(imagePath("see.png"));
    struct Case {
        const char* what;
        std::function<std::shared_ptr<Node>()> cover;
        bool hides;
    };
    auto sprite = [&](const char* file, float scale) {
        auto s = Sprite::create(imagePath(file));
        s->setPosition(50, 30);
        s->setScale(scale);
        return s;
    };
    const std::vector<Case> cases = {
        {"an opaque layer", [] { return LayerColor::create({0, 0, 80, 255}, 100, 60); }, true},
        {"an opaque picture", [&] { return sprite("felt.png", 1); }, true},
        {"an opaque picture, larger", [&] { return sprite("felt.png", 1.5f); }, true},
        {"a see-through layer", [] { return LayerColor::create({0, 0, 80, 254}, 100, 60); }, false},
        {"a see-through picture", [&] { return sprite("see.png", 1); }, false},
        {"a layer short of an edge", [] { return LayerColor::create({0, 0, 80, 255}, 99, 60); }, false},
        {"an opaque layer in a clip",
         [] {
             auto panel = Layout::create();
             panel->setClippingEnabled(true);
             panel->setContentSize({100, 60});
             panel->addChild(LayerColor::create({0, 0, 80, 255}, 100, 60));
             return panel;
         },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        director().reset();
        auto scene = sceneOf(100, 60);
        for (int i = 0; i < 3; ++i) {
            scene->addChild(LayerColor::create({200, 0, 0, 128}, 30.0f + i * 10, 30));
        }
        scene->addChild(c.cover());
        render::Renderer renderer;
        renderer.renderFrame(100, 60);
        const render::DrawList& list = renderer.drawList();
        EXPECT_EQ(list.firstShown() > 0, c.hides);
        // Skipping what is hidden changes no pixel.
        render::Canvas all;
        all.resize(100, 60);
        all.clear(list.background);
        for (const auto& command : list.commands) {
            render::DrawList one = list;
            one.commands = {command};
            one.executeOver(all);
        }
        EXPECT_TRUE(all.pixels() == renderer.canvas().pixels());
    }
}

// A node turned by an orbit camera shows foreshortened as its angles say: as a squeezed (or, past a
// quarter turn, mirrored) picture of itself about its anchor point.
TEST_F(RendererTest, OrbitAnglesForeshortenTheNode) {
    rendertest::quarters(40, 30).write(imagePath("q.png"));
    struct Case {
        float angleZ;
        float angleX;
        Vec2 scale; // the same picture, scaled
    };
    const std::vector<Case> cases = {
        {60, 0, {0.5f, 1}}, {-60, 0, {0.5f, 1}}, {60, 90, {1, 0.5f}}, {180, 0, {-1, 1}}, {90, 0, {0, 1}}, {0, 30, {1, 1}}};
    auto picture = [&](Vec2 scale, OrbitState orbit) {
        director().reset();
        auto scene = sceneOf(80, 60);
        auto sprite = Sprite::create(imagePath("q.png"));
        sprite->setPosition(40, 30);
        sprite->setScale(scale.x, scale.y);
        sprite->setOrbitState(orbit);
        scene->addChild(sprite);
        return drawnPixels();
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.angleZ << "/" << c.angleX);
        const std::vector<uint8_t> turned = picture({1, 1}, OrbitState{1, c.angleZ, c.angleX});
        const std::vector<uint8_t> scaled = picture(c.scale, OrbitState{});
        int worst = 0;
        for (size_t i = 0; i < turned.size(); ++i) {
            worst = std::max(worst, std::abs(static_cast<int>(turned[i]) - static_cast<int>(scaled[i])));
        }
        EXPECT_LE(worst, 2);
    }
}

} // namespace
