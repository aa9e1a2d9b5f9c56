/*
 * Builds node trees from layout files and from code, and starts the animations that go with them.
 * loadCSB and loadRootBrnnCSB size the loaded node to the window and lay it out, while loadRootCSB
 * leaves the node as loaded and scales a root around it. Loaders given no parent return a detached
 * tree for the caller to add.
 */
#include "base/external/ExternalFunLayout.h"

#include "base/app/models/AppDF.h"
#include "base/external/ExternalFunFit.h"
#include "base/logger.h"
#include "engine/Actions.h"
#include "engine/Armature.h"
#include "engine/Button.h"
#include "engine/CSLoader.h"
#include "engine/Director.h"
#include "engine/Ease.h"
#include "engine/Layout.h"
#include "engine/LayoutPass.h"
#include "engine/Sprite.h"
#include "engine/Timeline.h"
#include "engine/UrlOpener.h"
#include "engine/UserDefault.h"

namespace base {
namespace {

// The root of loadRootCSB is one unit wider than the design, and scaled back to it.
constexpr float kRootWidth = 1335;

// A missing parent or child is skipped silently, so the loaders can pass on a failed load or an
// absent parent unchecked.
void attach(engine::Node* parent, const std::shared_ptr<engine::Node>& child, std::optional<int> z = {}) {
    if (!parent || !child) {
        return;
    }
    if (z) {
        parent->addChild(child, *z);
    } else {
        parent->addChild(child);
    }
}

std::shared_ptr<engine::Node> loadSizedToWindow(const std::string& file) {
    auto node = engine::CSLoader::createNode(file);
    if (node) {
        // The size must be set before the layout pass, which would otherwise work from the old
        // one.
        node->setContentSize(engine::Director::getInstance().getWinSize());
        engine::doLayoutTree(*node);
    }
    return node;
}

} // namespace

std::shared_ptr<engine::Node> loadCSB(const std::string& file, engine::Node* parent) {
    auto node = loadSizedToWindow(file);
    attach(parent, node);
    return node;
}

RootLayout loadRootCSB(const std::string& file, engine::Node* parent, std::optional<int> z) {
    RootLayout out;
    out.root = engine::Layout::create();
    out.root->setContentSize({kRootWidth, static_cast<float>(appdf().HEIGHT)});
    out.root->setScale(static_cast<float>(appdf().WIDTH) / kRootWidth);
    // The root is attached before the file is loaded and stays on the parent even when the load
    // fails, so callers must test node, not root.
    attach(parent, out.root, z);
    out.node = engine::CSLoader::createNode(file);
    if (out.node) {
        out.root->addChild(out.node);
    }
    return out;
}

RootLayout loadRootBrnnCSB(const std::string& file, engine::Node* parent, PackageCopy copy) {
    if (copy == PackageCopy::Client) {
        print{"csbFile == >> ", file};
    }
    RootLayout out;
    out.node = loadSizedToWindow(file);
    out.root = engine::Layout::create();
    out.root->setContentSize(engine::Director::getInstance().getWinSize());
    out.root->doLayout();
    attach(parent, out.root);
    if (out.node) {
        out.root->addChild(out.node);
    }
    return out;
}

std::shared_ptr<engine::ActionTimeline> loadTimeLine(const std::string& file, PackageCopy copy) {
    if (copy == PackageCopy::Client) {
        print{"csbFile == >> ", file};
    }
    return engine::CSLoader::createTimeline(file);
}

void playOpenLayerAnimation(const std::shared_ptr<engine::Node>& node) {
    if (!node) {
        return;
    }
    // The animation ends at g_scaleY whatever scale the node had before, so a scale set by the
    // caller is lost.
    const auto to = static_cast<float>(appdf().g_scaleY);
    node->setScale(0.7f);
    node->runAction(
        engine::Sequence::create(engine::EaseElasticOut::create(engine::ScaleTo::create(0.5, to), 0.95),
                                 engine::CallFunc::create([] {})));
}

std::shared_ptr<engine::Node> playSubLoading(const std::shared_ptr<engine::Node>& node,
                                             std::optional<engine::Vec2> position) {
    if (!node) {
        return nullptr;
    }
    // The default position is in the node's own coordinates: a 400 x 200 node gives (200, 100).
    const engine::Size size = node->getContentSize();
    auto holder = engine::Node::create();
    holder->setPosition(position.value_or(engine::Vec2{size.width / 2, size.height / 2}));
    auto ground = engine::Sprite::create("public/loadground.png");
    holder->addChild(ground);
    holder->addChild(engine::Sprite::create("public/loadicon.png"));
    // Only the ground turns; the icon is its sibling under the holder and stays still. The repeat
    // has no end of its own, so the returned holder is the caller's handle for taking the spinner
    // away.
    ground->runAction(engine::RepeatForever::create(engine::RotateBy::create(2, 360)));
    node->addChild(holder);
    return holder;
}

std::shared_ptr<engine::Node> addLogonLoadingArm(const std::shared_ptr<engine::Node>& scene,
                                                 std::optional<int> z) {
    const engine::Size screen = engine::Director::getInstance().getVisibleSize();
    auto holder = engine::Node::create();
    holder->setAnchorPoint({0.5f, 0});
    // Without a scene the holder is still built and returned, for the caller to attach.
    if (scene) {
        if (z) {
            scene->addChild(holder, *z);
        } else {
            scene->addChild(holder);
        }
    }
    auto background = engine::Sprite::create("Logon/background_1.jpg");
    background->setPosition(screen.width / 2, screen.height / 2);
    holder->addChild(background);
    const float imageWidth = background->getContentSize().width;
    // The scale goes on the holder, so the armature and the button grow with the picture: an image
    // 1000 wide on a 1334 screen gives 1.334. A narrower screen leaves the scale alone.
    if (imageWidth > 0 && screen.width > imageWidth) {
        holder->setScale(screen.width / imageWidth);
    }
    if (auto armature = engine::Armature::create("denglujiemian")) {
        armature->setPosition(screen.width / 2, screen.height / 2);
        armature->play("Animation1");
        holder->addChild(armature);
        // FixScaleUI shifts from the current position, so it has to follow setPosition.
        FixScaleUI(armature);
    }
    auto button = engine::Button::create("Logon/guanw.png");
    button->setPosition(screen.width - 85, screen.height - 65);
    button->setPressedActionEnabled(true);
    button->setZoomScale(-0.03f);
    button->setVisible(false);
    button->addClickEventListener([](engine::Widget*) {
        // Both addresses are read at the click, so a "weburl" stored after this screen was built
        // is still used.
        const std::string fallback = appdf().DOWNLOAD_URL.value_or("");
        engine::openURL(engine::UserDefault::getInstance().getString("weburl", fallback));
    });
    holder->addChild(button);
    return holder;
}

} // namespace base
