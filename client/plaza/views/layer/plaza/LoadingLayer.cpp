/*
 * Covers the screen while something loads and keeps touches from what lies beneath. The factory
 * sets size and dimming, registers the touch listener and then lets the build step load the layout
 * and choose the picture. That step tolerates missing parts: without a layout, bar or picture node
 * the layer still blocks touches.
 */
#include "client/plaza/views/layer/plaza/LoadingLayer.h"

#include "base/app/models/AppDF.h"
#include "client/external/ExternalFunLayout.h"
#include "client/plaza/models/GlobalUserItem.h"
#include "client/plaza/models/JsonFields.h"
#include "engine/Director.h"
#include "engine/FileUtils.h"
#include "engine/ImageView.h"
#include "engine/Layout.h"
#include "engine/Sprite.h"
#include "engine/Timeline.h"

#include <nlohmann/json.hpp>

#include <string>

namespace client {
namespace {

// The kind's style among the server configuration's game styles (kind as text -> style).
int gameStyle(int kind) {
    const auto& styles = GlobalUserItem().tb_gameType;
    // Style 1 stands for the plain picture, so a missing table or a missing entry leads to the
    // unstyled file.
    if (!styles || !styles->is_object()) {
        return 1;
    }
    return static_cast<int>(json::integer(*styles, std::to_string(kind), 0, 1000000).value_or(1));
}

bool fileExists(const std::string& file) {
    return engine::FileUtils::getInstance().isFileExist(file);
}

void showPicture(const std::shared_ptr<engine::Node>& node, const std::string& file) {
    // The layout may hold the picture as an image view or as a sprite, and each loads its file by
    // a different call. A null node fails both casts and nothing happens.
    if (auto image = std::dynamic_pointer_cast<engine::ImageView>(node)) {
        image->loadTexture(file);
    } else if (auto sprite = std::dynamic_pointer_cast<engine::Sprite>(node)) {
        sprite->setTexture(file);
    }
}

} // namespace

std::shared_ptr<LoadingLayer> LoadingLayer::create(std::optional<int> kind, bool pad) {
    auto layer = std::make_shared<LoadingLayer>();
    layer->setContentSize(engine::Director::getInstance().getVisibleSize());
    layer->setColor({0, 0, 0});
    layer->setOpacity(kind ? 0 : 180);
    layer->listener_ = engine::EventListenerTouchOneByOne::create();
    layer->listener_->setSwallowTouches(true);
    // Returning true claims the touch; together with the swallow flag this stops it from going on
    // to listeners behind the layer.
    layer->listener_->onTouchBegan = [](const engine::Touch&) {
        return true;
    };
    engine::Director::getInstance().getEventDispatcher().addEventListenerWithSceneGraphPriority(
        layer->listener_, layer.get());
    layer->build(kind, pad);
    return layer;
}

void LoadingLayer::build(std::optional<int> kind, bool pad) {
    auto& df = base::appdf();
    const std::string file = df.csb_res.count("loadLayer") ? df.csb_res.at("loadLayer") : "";
    node_ = ExternalFun::loadRootCSB(file, this).node;
    if (node_) {
        timeline_ = ExternalFun::loadTimeLine(file);
        if (timeline_) {
            node_->runAction(timeline_);
            timeline_->gotoFrameAndPlay(0, 60, true);
        }
        bar = node_->getChildByName("loadbar");
        gameImgbg_ = node_->getChildByName("gameImgbg");
    }
    if (bar && df.APPSTORE_VERSION) {
        bar->setVisible(false);
    }

    // Without a kind there is no picture to choose, so the style lookup and the fitting below are
    // skipped.
    if (!kind) {
        showPicture(gameImgbg_, "public/blank.png");
        if (bar) {
            bar->setPositionY(375);
        }
        return;
    }

    const int k = *kind;
    const int style = gameStyle(k);
    std::string picture = "Logon/load_" + std::to_string(k) + ".jpg";
    const std::string styled = "Logon/load_" + std::to_string(k) + "_" + std::to_string(style) + ".jpg";
    // For kind 12 in style 3 this takes "Logon/load_12_3.jpg" if that file exists, otherwise
    // "Logon/load_12.jpg" stays.
    if (style > 1 && fileExists(styled)) {
        picture = styled;
    }
    // The first match wins: the pad image, then the splash image, then the kind's own picture.
    if (pad && fileExists("public/pad_loading.png")) {
        showTopImage("public/pad_loading.png");
    } else if (fileExists("bg_splash.png")) {
        showTopImage("bg_splash.png");
    } else {
        showPicture(gameImgbg_, picture);
    }
    if (gameImgbg_) {
        gameImgbg_->setScale(1.05f);
        ExternalFun::FixCenterPosY(gameImgbg_);
    }
    if (bar) {
        bar->setPositionY(154);
    }
}

void LoadingLayer::showTopImage(const std::string& file) {
    const engine::Size screen = engine::Director::getInstance().getVisibleSize();
    auto image = engine::Sprite::create(file);
    image->setAnchorPoint({0.5f, 1});
    image->setPosition(screen.width / 2, screen.height);
    // Scales to the full screen width: an image 1000 wide on a screen 1500 wide gets 1.5. The
    // check avoids dividing by zero for an image without a size.
    if (image->getContentSize().width > 0) {
        image->setScale(screen.width / image->getContentSize().width);
    }
    // The negative order draws the image behind the loading layout, so the bar stays visible on
    // top of it.
    addChild(image, -1);
    if (gameImgbg_) {
        gameImgbg_->setVisible(false);
    }
}

// The touch listener stays in place, so the layer goes on swallowing touches although nothing of
// the dimming is seen.
void LoadingLayer::makeAzhezhao() {
    if (bar) {
        bar->setVisible(false);
    }
    setOpacity(0);
}

} // namespace client
