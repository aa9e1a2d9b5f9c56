// Screen helpers of Utils that belong to screens this client does not have: built to the same
// standard, reached by no path.
#include "base/NumberText.h"
#include "base/app/models/AppDF.h"
#include "base/external/ExternalFun.h"
#include "base/logger.h"
#include "client/external/Utils.h"
#include "client/plaza/models/yl.h"
#include "engine/Actions.h"
#include "engine/Button.h"
#include "engine/CSLoader.h"
#include "engine/ClippingNode.h"
#include "engine/Director.h"
#include "engine/ListView.h"
#include "engine/Text.h"
#include "engine/UserDefault.h"
#include "host/Bridge.h"

#include <algorithm>
#include <map>
#include <variant>

namespace client::Utils {
namespace {

// Gives nullptr for a key that csb_res lacks, so callers have a single test for both a missing
// entry and a node that could not be loaded.
std::shared_ptr<engine::Node> loadLayout(const char* key) {
    const auto& files = base::appdf().csb_res;
    const auto file = files.find(key);
    return file == files.end() ? nullptr : engine::CSLoader::createNode(file->second);
}

// The action tag of a running countdown, so that a second start replaces the first.
constexpr int kCountdownTag = 0x5C0D;
// The button shows 59 first and then one less each second; the 59th tick reaches 0 and restores
// it.
constexpr int kCountdownSeconds = 59;

} // namespace

// Sweeps the light across the stencil's area for as long as the light runs actions. Without a
// parent the clip is still built and returned, and the caller has to add it to a node.
std::shared_ptr<engine::Node> lightEffects(const std::shared_ptr<engine::Node>& parent,
                                           const std::shared_ptr<engine::Node>& light,
                                           const std::shared_ptr<engine::Node>& stencil, double delay) {
    if (!light || !stencil) {
        return nullptr;
    }
    auto clip = engine::ClippingNode::create(stencil);
    clip->setAlphaThreshold(0);
    const auto size = stencil->getContentSize();
    clip->setPosition({size.width / 2, size.height / 2});
    clip->addChild(light);
    if (parent) {
        parent->addChild(clip);
    }
    // For a stencil 200 wide the light moves to x = 200 in 2 seconds, jumps to -200 and waits
    // there for the delay. The first pass starts from wherever the light stood; later ones start
    // from -200.
    light->runAction(engine::RepeatForever::create(
        engine::Sequence::create(engine::MoveTo::create(2, {size.width, 0}),
                                 engine::Place::create({-size.width, 0}), engine::DelayTime::create(delay))));
    return clip;
}

std::shared_ptr<engine::Node> createWacthLayer(const std::shared_ptr<engine::Node>& parent, double amount) {
    auto node = loadLayout("watchLayer");
    if (!node) {
        return nullptr;
    }
    if (parent) {
        parent->addChild(node);
    }
    if (auto text = std::dynamic_pointer_cast<engine::Text>(base::getChildByNameRecursive(node, "Text_1"))) {
        // The amount is divided by bili before display: with a bili of 100, 5000 is shown as 50.
        text->setString("处于观战模式，需要" + base::numberToText(amount / base::appdf().bili) + YL::UNIT +
                        "即可参与游戏");
    }
    // at() throws for a missing key, but this line is reached only after loadLayout has found the
    // same key.
    if (auto timeline = engine::CSLoader::createTimeline(base::appdf().csb_res.at("watchLayer"))) {
        node->runAction(timeline);
        timeline->gotoFrameAndPlay(0, 95, true);
    }
    return node;
}

// The node comes back 20 units lower than the layout places it and without a parent; the caller
// adds it and must expect nullptr.
std::shared_ptr<engine::Node> createWaitLayer() {
    auto node = loadLayout("waitLayer");
    if (node) {
        const auto at = node->getPosition();
        node->setPosition({at.x, at.y - 20});
    }
    return node;
}

namespace {

// One running resend countdown: the seconds left and the look the button had before it.
struct Countdown {
    // Weak, because the button owns the action, the action owns the tick and the tick owns this
    // state. A shared pointer here would close that circle and the button would never be freed.
    std::weak_ptr<engine::Button> button;
    int remaining = kCountdownSeconds;
    engine::Color4B titleColor;
    uint8_t opacity = 255;
};

// Keyed by the button's address only for lookup; the key does not keep the button alive, and
// entries of destroyed buttons stay until the next sendVerificationCode sweeps them out.
std::map<const engine::Button*, std::shared_ptr<Countdown>>& countdowns() {
    static std::map<const engine::Button*, std::shared_ptr<Countdown>> running;
    return running;
}

void showCountdown(engine::Button& button, int seconds) {
    button.setTitleText("（" + base::numberToText(static_cast<long long>(seconds)) + "）重新获取");
}

} // namespace

void sendVerificationCode(const std::shared_ptr<engine::Node>& view, const std::string& buttonName) {
    auto button = std::dynamic_pointer_cast<engine::Button>(base::getChildByNameRecursive(view, buttonName));
    if (!button) {
        return;
    }
    auto& running = countdowns();
    // Must come before the lookup: a new button can be created at the address of a destroyed one
    // and would otherwise be taken for the old one and given its saved look.
    std::erase_if(running, [](const auto& entry) { return entry.second->button.expired(); });
    if (const auto it = running.find(button.get());
        it != running.end() && button->getActionByTag(kCountdownTag)) {
        // Already counting: start the count again, keeping the look from before the first start.
        it->second->remaining = kCountdownSeconds;
        showCountdown(*button, kCountdownSeconds);
        return;
    }
    auto state = std::make_shared<Countdown>();
    // The look is saved before the button is greyed below. In the other order the end of the
    // countdown would restore the grey colour and the opacity of 200.
    state->button = button;
    state->titleColor = button->getTitleLabel().getTextColor();
    state->opacity = button->getOpacity();
    running[button.get()] = state;

    button->setEnabled(false);
    button->setTitleColor({222, 222, 222});
    button->setOpacity(200);
    showCountdown(*button, state->remaining);
    auto tick = engine::CallFunc::create([state] {
        auto b = state->button.lock();
        if (!b) {
            return;
        }
        // Counts down first and then tests, so 1 is the last number shown; at 0 the code falls
        // through to the restore.
        if (--state->remaining > 0) {
            showCountdown(*b, state->remaining);
            return;
        }
        b->stopActionByTag(kCountdownTag);
        b->setTitleText("发送验证码");
        b->setTitleColor({state->titleColor.r, state->titleColor.g, state->titleColor.b});
        b->setOpacity(state->opacity);
        b->setEnabled(true);
        // With the entry gone, the next request saves the look afresh instead of only resetting
        // the count.
        countdowns().erase(b.get());
    });
    auto countdown =
        engine::RepeatForever::create(engine::Sequence::create(engine::DelayTime::create(1), tick));
    countdown->setTag(kCountdownTag);
    button->runAction(countdown);
}

// The list is refreshed after the item has its new height, so that it can lay its items out again.
// If the list is not a ListView, the item is still resized.
void updateItemStatus(const std::shared_ptr<engine::Node>& list, const std::shared_ptr<engine::Node>& item,
                      float newHeight, bool /*flag*/) {
    if (!item) {
        return;
    }
    item->setContentSize({item->getContentSize().width, newHeight});
    if (auto view = std::dynamic_pointer_cast<engine::ListView>(list)) {
        view->refreshView();
    }
}

// Takes 1 for portrait (750 x 1334) and 2 for landscape (1334 x 750); for other values nothing
// changes.
void setOrientation(int orientation) {
    auto& director = engine::Director::getInstance();
    const engine::Size design = orientation == 1 ? engine::Size{750, 1334} : engine::Size{1334, 750};
    if (orientation != 1 && orientation != 2) {
        return;
    }
    const auto current = director.getWinSize();
    // This test keeps a repeated call harmless: the frame size below is swapped, not set to fixed
    // values, so a second swap for the same orientation would turn the frame back.
    if (current.width == design.width && current.height == design.height) {
        return;
    }
    const auto frame = director.getFrameSize();
    director.setFrameSize({frame.height, frame.width});
    director.setDesignResolutionSize(design);
}

namespace {

// The share of the visible height the on-screen keyboard covers, from the bottom.
constexpr double kKeyboardShare = 0.5;
constexpr int kInputMoveTag = 0x1A9E;

// The distance the scene was last told to rise, not its position at this moment. It is set before
// the move starts, so moveInputSceneDistance gives the final value even during the animation.
double& inputShift() {
    static double shift = 0;
    return shift;
}

// The running move is stopped by its tag first, otherwise a rise and a return could run together
// and pull the scene to two heights. The x position is kept.
void moveSceneTo(engine::Node& scene, double y, double seconds) {
    scene.stopActionByTag(kInputMoveTag);
    auto move = engine::MoveTo::create(seconds, {scene.getPositionX(), static_cast<float>(y)});
    move->setTag(kInputMoveTag);
    scene.runAction(move);
}

} // namespace

// Raises the running scene until the field's bottom edge clears the keyboard share, and returns
// the distance. It returns 0 and moves nothing when there is no scene or field, or when the field
// is already high enough.
double moveInputScene(const std::shared_ptr<engine::Node>& field, double seconds) {
    auto scene = engine::Director::getInstance().getRunningScene();
    if (!scene || !field) {
        return 0;
    }
    const auto visible = engine::Director::getInstance().getVisibleSize();
    // The field's bottom edge on the screen as it would be with the scene in place.
    const float bottom = field->convertToWorldSpace({0, 0}).y - scene->getPositionY();
    // With a visible height of 750 the keyboard share ends at 375, so a field whose bottom edge is
    // at 100 needs a rise of 275, while one at 400 gives a negative value that is cut to 0.
    const double distance = std::max(0.0, visible.height * kKeyboardShare - bottom);
    if (distance <= 0) {
        return 0;
    }
    inputShift() = distance;
    moveSceneTo(*scene, distance, seconds);
    // A second field can be chosen while the scene is raised. The former cover goes first, so that
    // one tap is enough to bring the scene down.
    if (auto old = scene->getChildByName(kInputCoverName)) {
        old->removeFromParent();
    }
    auto cover = engine::Button::create("common/toumi.png");
    cover->setScale9Enabled(true);
    cover->setContentSize(visible);
    // The scene stands `distance` higher: the cover sits as much lower to cover the screen.
    cover->setPosition(visible.width / 2, visible.height / 2 - static_cast<float>(distance));
    cover->setName(kInputCoverName);
    std::weak_ptr<engine::Node> weakScene = scene;
    // A tap outside the field ends the input: the shift is cleared, the scene returns to height 0
    // in the same time it took to rise, and the cover removes itself.
    cover->addClickEventListener([weakScene, seconds](engine::Widget* sender) {
        auto s = weakScene.lock();
        if (!s) {
            return;
        }
        inputShift() = 0;
        moveSceneTo(*s, 0, seconds);
        if (sender) {
            sender->removeFromParent();
        }
    });
    scene->addChild(cover, YL::MAX_INT);
    return distance;
}

double moveInputSceneDistance() {
    return inputShift();
}

// On Android the height comes from the host. When that call fails or its value is not a 32-bit
// integer, the frame height is used, as on the other platforms.
int getWinHeight() {
    auto& director = engine::Director::getInstance();
    if (director.getTargetPlatform() == engine::TargetPlatform::Android) {
        const auto result = host::callStatic("Bridge", "getAndroidWindowsHeight", {}, "()I");
        if (const auto* height = std::get_if<int32_t>(&result.value); result.ok && height) {
            return *height;
        }
    }
    return static_cast<int>(director.getFrameSize().height);
}

void loginOutGame() {
    engine::UserDefault::getInstance().deleteKey("username");
    base::print{"loginOutGame: no token route in this client, the scene stays"};
}

} // namespace client::Utils
