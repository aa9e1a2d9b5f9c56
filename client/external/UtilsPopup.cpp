// The popup half of Utils: the money-arrival popup, the installed-application test and the label
// setter with a placeholder.
#include "base/NumberText.h"
#include "base/app/models/AppDF.h"
#include "base/external/ExternalFun.h"
#include "client/external/Utils.h"
#include "client/external/platform/MultiPlatform.h"
#include "client/plaza/models/yl.h"
#include "engine/Armature.h"
#include "engine/Button.h"
#include "engine/CSLoader.h"
#include "engine/Director.h"
#include "engine/Label.h"
#include "engine/Layout.h"
#include "engine/Text.h"
#include "engine/TextAtlas.h"

#include <map>

namespace client::Utils {
namespace {

// Writes the text into a text node of any of the label kinds; false for another kind of node.
bool setNodeText(engine::Node& node, const std::string& text) {
    // The label kinds are tried in turn and the first match takes the text. A further kind needs
    // its own branch here, or LabelSetString will leave such a node untouched.
    if (auto* widget = dynamic_cast<engine::Text*>(&node)) {
        widget->setString(text);
        return true;
    }
    if (auto* label = dynamic_cast<engine::Label*>(&node)) {
        label->setString(text);
        return true;
    }
    if (auto* atlas = dynamic_cast<engine::TextAtlas*>(&node)) {
        atlas->setString(text);
        return true;
    }
    return false;
}

// The root holder of a full-screen layout: 1335 x 750 scaled by 1334 / 1335, the layout's node inside.
// (The same holder as the toolkit's root layout loader.)
std::shared_ptr<engine::Node> rootHolder(const std::shared_ptr<engine::Node>& layout) {
    auto holder = engine::Layout::create();
    holder->setContentSize({1335, 750});
    holder->setScale(static_cast<float>(YL::WIDTH) / 1335.0f);
    holder->addChild(layout);
    return holder;
}

// On a screen lower than the design height, moves the node down by (750 - H) x H / 750.
void fixCenterPosY(engine::Node& node) {
    const double height = engine::Director::getInstance().getVisibleSize().height;
    if (height >= 750) {
        return;
    }
    const auto position = node.getPosition();
    // With a visible height of 600 the shift is 150 x 600 / 750 = 120. It shrinks to 0 as the
    // height nears 750, so the position does not jump at the limit tested above.
    node.setPosition({position.x, static_cast<float>(position.y - (750 - height) * (height / 750))});
}

// Holds the one dialog opener that setQueryDialogOpener writes and checkAPPInstalled reads. It is
// empty until the setter runs, so it has to be tested before it is called.
std::function<void(const std::string&)>& queryDialogOpener() {
    static std::function<void(const std::string&)> opener;
    return opener;
}

} // namespace

// Returns the holder it added to the running scene, or nullptr with nothing shown when the scene,
// the layout entry or the loaded node is absent. In the nullptr case onClose is not called, so a
// caller that waits for it must test the result.
std::shared_ptr<engine::Node> showArrivalLayer(double amount, std::function<void()> onClose) {
    const auto& scene = engine::Director::getInstance().getRunningScene();
    const auto& files = base::appdf().csb_res;
    const auto file = files.find("arrivalLayer");
    if (!scene || file == files.end()) {
        return nullptr;
    }
    auto layout = engine::CSLoader::createNode(file->second);
    if (!layout) {
        return nullptr;
    }
    auto holder = rootHolder(layout);
    scene->addChild(holder);
    fixCenterPosY(*holder);

    playTipSound("sound/happyget.mp3");

    if (auto timeline = engine::CSLoader::createTimeline(file->second)) {
        layout->runAction(timeline);
        timeline->gotoFrameAndPlay(0, 30, false);
    }
    if (auto label = base::getChildByNameRecursive(layout, "getmoneyText")) {
        setNodeText(*label, YL::UNIT + base::numberToText(amount));
    }
    if (auto armature = std::dynamic_pointer_cast<engine::Armature>(
            base::getChildByNameRecursive(layout, "ArmatureNode"))) {
        // Each time a movement completes the armature goes on from frame 25, so the frames before
        // it are seen once and the tail repeats for as long as the popup stands.
        armature->getAnimation()->setMovementEventCallFunc(
            [](engine::Armature& a, engine::MovementEventType type, const std::string&) {
                if (type == engine::MovementEventType::Complete) {
                    a.gotoAndPlay(25);
                }
            });
    }
    if (auto button =
            std::dynamic_pointer_cast<engine::Widget>(base::getChildByNameRecursive(layout, "closebt_0"))) {
        // The listener lives in a button below the holder. A shared pointer to the holder in it
        // would close a cycle and keep the popup alive after its removal.
        std::weak_ptr<engine::Node> weakHolder = holder;
        button->addTouchEventListener([weakHolder, onClose = std::move(onClose)](
                                          engine::Widget* sender, engine::Widget::TouchEventType type) {
            using Type = engine::Widget::TouchEventType;
            if (type == Type::Began) {
                sender->setScale(static_cast<float>(YL::btscale));
                return;
            }
            if (type == Type::Moved) {
                return;
            }
            // Reached by every event other than Began and Moved, so a cancelled touch also gets
            // the button back to full size, but only Ended closes the popup.
            sender->setScale(1);
            if (type == Type::Ended) {
                // This pointer lasts to the end of the block, past onClose, so the holder and the
                // button with this listener outlive the removal from the scene while the callback
                // runs.
                const auto popup = weakHolder.lock();
                if (popup) {
                    popup->removeFromParent();
                }
                if (onClose) {
                    onClose();
                }
            }
        });
    }
    return holder;
}

// A kind that is not in the table needs no application and passes as installed. For a listed kind,
// false also means that the message was handed to the dialog opener, if one is set.
bool checkAPPInstalled(const std::string& kind) {
    using Party = YL::ThirdParty;
    struct App {
        int platform;
        const char* missing;
    };
    static const std::map<std::string, App> apps = {
        {"wxpay", {Party::WECHAT, "微信未安装,无法进行微信支付,请安装后重试"}},
        {"alipay", {Party::ALIPAY, "支付宝未安装,无法进行支付宝支付,请安装后重试"}},
        {"alipayfixed", {Party::ALIPAY, "支付宝未安装,无法进行支付宝支付,请安装后重试"}},
        {"qqpay", {Party::QQ, "QQ未安装,无法进行QQ支付,请安装后重试"}},
        {"whatsapp", {Party::WHATSAPP, "whatsapp is not install"}},
    };
    const auto app = apps.find(kind);
    if (app == apps.end()) {
        return true;
    }
    if (MultiPlatform::getInstance().isPlatformInstalled(app->second.platform).isTrue()) {
        return true;
    }
    if (queryDialogOpener()) {
        queryDialogOpener()(app->second.missing);
    }
    return false;
}

// Replaces the former opener. With an empty function checkAPPInstalled still returns false but
// shows no message.
void setQueryDialogOpener(std::function<void(const std::string& text)> opener) {
    queryDialogOpener() = std::move(opener);
}

void LabelSetString(const std::shared_ptr<engine::Node>& label, const std::optional<std::string>& text,
                    const std::string& placeholder) {
    if (!label) {
        return;
    }
    const bool empty = !text || text->empty();
    // The opacity changes only when the node took the text: 127 dims the placeholder, and 255
    // undoes that once a real text arrives. An empty text counts as a missing one.
    if (setNodeText(*label, empty ? placeholder : *text)) {
        label->setOpacity(empty ? 127 : 255);
    }
}

} // namespace client::Utils
