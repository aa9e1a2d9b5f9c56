#pragma once

// Heads under test: the two face sheets and the stencil as resources, the head module loaded (its
// native callbacks registered), helpers to write images and to read what a head shows.

#include "base/ModuleRegistry.h"
#include "base/app/models/AppDF.h"
#include "client/external/HeadSprite.h"
#include "client/external/ToolkitModules.h"
#include "client/plaza/models/GlobalUserItem.h"
#include "client/plaza/models/yl.h"
#include "engine/Director.h"
#include "engine/FileUtils.h"
#include "engine/PngImage.h"
#include "engine/Scene.h"
#include "engine/SpriteFrameCache.h"
#include "engine/TextureCache.h"
#include "native/Callbacks.h"
#include "tests/support/ClientEnvironment.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace headtest {

// A face sheet of 40 x 40 frames "Avatar<n>.png" for the given indexes, with its image.
inline void writeFaceSheet(const std::string& root, const std::string& name, std::vector<int> faces) {
    std::string frames;
    for (size_t i = 0; i < faces.size(); ++i) {
        frames += "<key>Avatar" + std::to_string(faces[i]) + ".png</key><dict><key>frame</key><string>{{" +
                  std::to_string(i * 40) + ",0},{40,40}}</string><key>rotated</key><false/></dict>";
    }
    testsupport::writeFile(root + "public/" + name + ".plist",
                           "<plist version=\"1.0\"><dict><key>frames</key><dict>" + frames +
                               "</dict><key>metadata</key><dict><key>textureFileName</key><string>" + name +
                               ".png</string></dict></dict></plist>");
    std::filesystem::create_directories(root + "public");
    engine::writePngFile(root + "public/" + name + ".png", static_cast<int>(faces.size()) * 40, 40,
                         std::vector<uint8_t>(faces.size() * 40 * 40 * 4, 200));
}

// A PNG of one colour.
inline std::string pngBytes(int width, int height, uint8_t shade = 90) {
    const auto png = engine::encodeSolidPng(width, height, shade, shade, shade, 255);
    return std::string(png.begin(), png.end());
}

inline void writePng(const std::string& path, int width, int height) {
    testsupport::writeFile(path, pngBytes(width, height));
}

// The face sheets and the stencil under the environment's resources, fresh image caches and the head
// module loaded.
inline void setUpHeads(testsupport::ClientEnvironment& env) {
    const std::string root = env.resources();
    writeFaceSheet(root, "im_head", {0, 1, 2, 3, 4});
    writeFaceSheet(root, "im_thead", {5, 6, 7, 8, 9});
    writePng(root + client::HeadSprite::kDefaultStencil, 128, 128);
    engine::FileUtils::getInstance().addSearchPath(root);
    engine::SpriteFrameCache::getInstance().reset();
    engine::TextureCache::getInstance().reset();
    native::clearCallbacks();
    client::GlobalUserItem().reset();
    client::yl().reset();
    client::registerToolkitModules();
    base::ModuleRegistry::instance().require("client.external.HeadSprite");
}

inline void tearDownHeads() {
    base::ModuleRegistry::instance().unload("client.external.HeadSprite");
    native::clearCallbacks();
    engine::SpriteFrameCache::getInstance().reset();
    engine::TextureCache::getInstance().reset();
    client::GlobalUserItem().reset();
    client::yl().reset();
}

inline client::HeadRecord user(uint32_t id, uint32_t customId = 0, int face = 0) {
    client::HeadRecord r;
    r.dwUserID = id;
    r.dwCustomID = customId;
    r.wFaceID = face;
    return r;
}

// The frame name shown ("Avatar3.png"), or the image file of an image head.
inline std::string shown(const client::HeadSprite& head) {
    if (!head.m_spRender || !head.m_spRender->hasImage()) {
        return "";
    }
    return head.m_spRender->getImageName();
}
inline std::string shownTexture(const client::HeadSprite& head) {
    if (!head.m_spRender || !head.m_spRender->getTexture()) {
        return "";
    }
    return head.m_spRender->getTexture()->getPath();
}

inline std::string faceFolder(const testsupport::ClientEnvironment& env, uint32_t id) {
    return env.writable() + "face/" + std::to_string(id) + "/";
}

class HeadTest : public ::testing::Test {
protected:
    HeadTest() {
        setUpHeads(env);
        // Nothing listens here: a head that starts a download in a test that does not serve it fails
        // at once.
        base::appdf().HTTP_URL = "http://127.0.0.1:1/";
    }
    ~HeadTest() override { tearDownHeads(); }

    static client::HeadRecord user(uint32_t id, uint32_t customId = 0, int face = 0) {
        return headtest::user(id, customId, face);
    }
    static std::string shown(const client::HeadSprite& head) { return headtest::shown(head); }
    static std::string shownTexture(const client::HeadSprite& head) { return headtest::shownTexture(head); }

    std::string folder(uint32_t id) const { return faceFolder(env, id); }

    // Waits on real work (downloads, resizes) while virtual time stands still.
    template <class Pred>
    bool waitFor(Pred pred) {
        return env.pumpUntil(pred);
    }

    testsupport::ClientEnvironment env;
};

} // namespace headtest
