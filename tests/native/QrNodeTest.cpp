/*
 * Tests saving a QR node as a picture and turning sprites below a node grey. Saving reports
 * through a callback that arrives when completions are run, with the full path on success and an
 * empty string on refusal. The grey filter tests build a small node tree and check which sprites
 * change.
 */
#include "native/QrNode.h"

#include "engine/Completions.h"
#include "engine/FileUtils.h"
#include "engine/Sprite.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

namespace {

TEST(QrNode, SavesAPngIntoTheWritableFolderAndRefusesEscapingNames) {
    // mkdtemp replaces the XXXXXX in place, so dir holds the real folder name afterwards.
    std::string dir = (std::filesystem::temp_directory_path() / "qr-XXXXXX").string();
    ASSERT_TRUE(::mkdtemp(dir.data()));
    engine::FileUtils::getInstance().setWritablePath(dir);
    engine::Completions::instance().clear();
    auto qr = native::QrNode::create("https://example.test/?g=1234", 200, 1, 2);
    EXPECT_EQ(qr->getContentSize().width, 200);
    // Starting from "unset" tells a callback that never ran from one that reported an empty path.
    std::string saved = "unset";
    std::string refused = "unset";
    qr->saveToFile("qr_code.png", [&](const std::string& p) { saved = p; });
    qr->saveToFile("../outside.png", [&](const std::string& p) { refused = p; });
    engine::Completions::instance().run();
    EXPECT_EQ(saved, dir + "/qr_code.png");
    EXPECT_TRUE(std::filesystem::file_size(saved) > 0);
    EXPECT_EQ(refused, "");
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(dir).parent_path() / "outside.png"));
    // The cast checks that clone gives a QrNode again and not just a plain base node.
    auto copy = std::dynamic_pointer_cast<native::QrNode>(qr->clone());
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->getText(), qr->getText());
    std::filesystem::remove_all(dir);
    engine::FileUtils::getInstance().reset();
}

TEST(GreyFilter, GreysEverySpriteBelowTheNodeAndBack) {
    auto root = engine::Node::create();
    auto top = engine::Sprite::create();
    auto holder = engine::Node::create();
    auto deep = engine::Sprite::create();
    root->addChild(top);
    root->addChild(holder);
    holder->addChild(deep);
    native::convertToGraySprite(root);
    EXPECT_TRUE(top->isGray());
    EXPECT_TRUE(deep->isGray());
    // Only the part below holder is restored, so top, its sibling, has to stay grey.
    native::convertToNormalSprite(holder);
    EXPECT_TRUE(top->isGray());
    EXPECT_FALSE(deep->isGray());
    native::convertToGraySprite(nullptr);
}

} // namespace
