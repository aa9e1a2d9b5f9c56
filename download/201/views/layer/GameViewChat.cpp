// The social side of the table view: the chat button and the chat panel it opens, the three custom
// events that send as the panel and the info popup would, the echoes of chat items, emojis and thrown
// props that the server relays, the chat bubble, the marquee bar of the table, and the menu's rules and
// settings popups. Every item sent goes through the controller; the table draws nothing of its own
// before the server relays it.

#include "base/app/MyApp.h"
#include "base/app/models/AppDF.h"
#include "base/external/ExternalFunFit.h"
#include "base/logger.h"
#include "client/external/ExternalFunEmote.h"
#include "client/external/ExternalFunText.h"
#include "client/plaza/models/GameFrameEngine.h"
#include "client/plaza/models/GlobalUserItem.h"
#include "client/plaza/models/yl.h"
#include "client/plaza/views/HallScene.h"
#include "client/plaza/views/ScreenModules.h"
#include "client/plaza/views/layer/plaza/BroadcastLayer.h"
#include "download/201/Package.h"
#include "download/201/views/GameLayer.h"
#include "download/201/views/layer/GameViewLayer.h"
#include "engine/Actions.h"
#include "engine/AudioEngine.h"
#include "engine/Button.h"
#include "engine/Event.h"
#include "engine/Label.h"
#include "engine/Scale9Sprite.h"
#include "engine/UserDefault.h"

#include <nlohmann/json.hpp>

namespace game201 {

using base::print;
namespace ExternalFun = client::ExternalFun;

namespace {

// A whole number of the event's data, or none.
std::optional<int64_t> field(const nlohmann::json& data, const char* key) {
    if (!data.is_object()) {
        return std::nullopt;
    }
    const auto it = data.find(key);
    if (it == data.end() || !it->is_number()) {
        return std::nullopt;
    }
    return it->get<int64_t>();
}

} // namespace

void GameViewLayer::initChat() {
    // The chat button: hidden until another player shows at a seat.
    chatBtn = engine::Button::create(kChatButtonImage, kChatButtonImage);
    chatBtn->setName("chatBtn");
    chatBtn->setPosition(kChatButtonPos.x, base::FixPointY(kChatButtonPos.y));
    chatBtn->setVisible(false);
    std::weak_ptr<engine::Node> weak = weak_from_this();
    chatBtn->addTouchEventListener([weak](engine::Widget*, engine::Widget::TouchEventType type) {
        if (type != engine::Widget::TouchEventType::Ended) {
            return;
        }
        auto view = weak.lock();
        if (!view) {
            return;
        }
        if (auto panel = std::dynamic_pointer_cast<client::GameChatLayer>(
                view->getChildByName(client::GameChatLayer::kName))) {
            panel->showView(client::YL::zjh);
        }
    });
    if (node_add) {
        node_add->addChild(chatBtn);
    } else {
        addChild(chatBtn);
    }

    // Throws and chat items posted as events are sent as the popup and the panel would send them.
    listenerList = base::initListener(
        {kExpressionEvent, kEmojiEvent, kChatEvent},
        [weak](const engine::EventCustom& event) {
            auto node = weak.lock();
            if (!node) {
                return;
            }
            auto& view = static_cast<GameViewLayer&>(*node);
            const auto& data = event.getData();
            const auto type = field(data, "aniType");
            if (!type) {
                print{"GameViewLayer: the event", event.getEventName(), "carries no aniType"};
                return;
            }
            if (event.getEventName() == kExpressionEvent) {
                const auto user = field(data, "dwUserID");
                const auto chair = field(data, "wChairID");
                view.sendBiaoQingAni(static_cast<uint32_t>(user.value_or(client::INVALID_USERID)),
                                     static_cast<uint16_t>(chair.value_or(client::INVALID_CHAIR)),
                                     static_cast<int>(*type));
            } else {
                view.onSendEmoji(static_cast<int>(*type));
            }
        },
        this);

    // The chat panel, on the page the store asks for.
    auto panel = client::GameChatLayer::create(selfPtr());
    if (panel) {
        if (engine::UserDefault::getInstance().getInt(kChatPageKey, 0) == 0) {
            panel->showEmojiView();
        } else {
            panel->showChatView();
        }
    }
}

void GameViewLayer::initLaba() {
    auto scene = controller();
    if (!scene) {
        return;
    }
    auto [marquee, bar] = scene->createLaba(selfPtr());
    laba = marquee;
    labaBar = bar;
    if (!bar) {
        return;
    }
    bar->setPosition(kLabaPos);
    bar->setVisible(false);
    if (top_Panel) {
        top_Panel->addChild(bar, kLabaZ);
    } else {
        addChild(bar, kLabaZ);
    }
}

void GameViewLayer::onSendEmoji(int item) {
    if (auto scene = controller()) {
        scene->onSendEmoji(item);
    }
}

void GameViewLayer::sendBiaoQingAni(uint32_t userId, uint16_t chair, int type) {
    if (auto scene = controller()) {
        scene->onSendBiaoQing(userId, chair, type);
    }
}

// --- Echoes -------------------------------------------------------------------------------------------

void GameViewLayer::onShowEmoji(uint16_t viewSeat, int item) {
    if (!validSeat(viewSeat)) {
        return;
    }
    const engine::Vec2 at = seatPosition(viewSeat);
    // An emoji still playing at the seat makes way.
    removeChildByName(ExternalFun::emojiExName(at));
    if (item < 212) {
        ExternalFun::showEmojiEx(item, selfPtr(), at);
    } else {
        ExternalFun::showEmoji(item, selfPtr(), at);
    }
}

void GameViewLayer::onShowChat(uint16_t viewSeat, int item, uint32_t userId) {
    if (!validSeat(viewSeat)) {
        return;
    }
    auto scene = controller();
    client::UserItemPtr sender;
    if (scene && scene->gameFrame()) {
        const auto& users = scene->gameFrame()->userList();
        if (const auto it = users.find(userId); it != users.end()) {
            sender = it->second;
        }
    }
    const int n = item - client::GameChatLayer::kPhraseBase;
    if (client::GlobalUserItem().bSoundAble) {
        const bool male = sender && sender->wFaceID > 4;
        engine::AudioEngine::getInstance().playEffect(std::string("GameChatSound/") + (male ? "chat_M" : "chat_W") +
                                                      std::to_string(n) + ".mp3");
    }
    const auto& phrases = client::yl().CHAT_LAB_LIST;
    std::string text;
    if (n >= 1 && static_cast<size_t>(n) <= phrases.size()) {
        text = phrases[static_cast<size_t>(n - 1)];
    } else if (!phrases.empty()) {
        text = phrases.front();
    }
    // The echo always takes the local player's bubble, at the sender's seat point.
    _showChatWords(selfPtr(), MY_VIEWID, text, seatPoints()[viewSeat - 1]);
}

void GameViewLayer::onShowBiaoQing(uint16_t fromSeat, uint16_t toSeat, int type) {
    if (!validSeat(fromSeat) || !validSeat(toSeat)) {
        return;
    }
    ExternalFun::showBiaoQing(type, selfPtr(), seatPosition(fromSeat), seatPosition(toSeat));
}

std::shared_ptr<engine::Node> GameViewLayer::_showChatWords(const std::shared_ptr<engine::Node>& parent, int layoutSeat,
                                                            const std::string& text, engine::Vec2 point) {
    if (!parent) {
        return nullptr;
    }
    auto label = engine::Label::createWithTTF(text, kFont, kBubbleFontSize);
    label->setName("chat_text");
    const float width = std::max(
        kBubbleMinWidth, static_cast<float>(ExternalFun::stringLen(text)) * kBubbleFontSize / 2 + 30);
    std::shared_ptr<engine::Scale9Sprite> bubble;
    if (layoutSeat == MY_VIEWID) {
        bubble = engine::Scale9Sprite::create("GameChat/chat_word_bg1.png");
        bubble->setInsetLeft(35);
        bubble->setInsetTop(10);
        bubble->setInsetBottom(10);
        bubble->setInsetRight(10);
        bubble->setPreferredSize({width, kBubbleHeight});
        bubble->setPosition(point.x - 20 + width / 2, point.y + 110);
        label->setPosition(width / 2, 36);
    } else {
        const bool left = layoutSeat == 1 || layoutSeat == 2;
        bubble = engine::Scale9Sprite::create(left ? "GameChat/chat_word_bg2.png" : "GameChat/chat_word_bg3.png");
        for (auto inset : {&engine::Scale9Sprite::setInsetLeft, &engine::Scale9Sprite::setInsetTop,
                           &engine::Scale9Sprite::setInsetRight, &engine::Scale9Sprite::setInsetBottom}) {
            (bubble.get()->*inset)(15);
        }
        bubble->setPreferredSize({width, kBubbleHeight});
        // Seats on the left hang the bubble left of the point by its bottom right corner, seats on the
        // right by its bottom left corner.
        bubble->setAnchorPoint({left ? 1.0f : 0.0f, 0});
        bubble->setPosition(left ? point.x - 35 : point.x + 35, point.y + 15);
        label->setPosition(width / 2, 30);
    }
    bubble->setName(kBubbleName);
    bubble->addChild(label);
    bubble->setOpacity(kBubbleOpacity);
    parent->addChild(bubble, kBubbleZ);
    bubble->runAction(engine::Sequence::create(engine::DelayTime::create(kBubbleSeconds),
                                               engine::FadeOut::create(kBubbleFade), engine::RemoveSelf::create()));
    return bubble;
}

// --- Menu ---------------------------------------------------------------------------------------------

void GameViewLayer::openRuleLayer() {
    auto scene = controller();
    const int kind = scene ? scene->kind() : 201;
    // The game's rules module: the hall's rules popup under the package's name.
    if (auto popup = client::createScreen(packageModuleName(kind, kRuleLayerModule), nullptr)) {
        addChild(popup, kRulesZ);
    }
}

void GameViewLayer::openSettingLayer() {
    auto scene = controller();
    client::ScreenArgs args;
    args.flag = false; // no log-out at a table
    args.owner = selfPtr();
    auto popup = client::createScreen(client::clientModule(client::screens::SettingLayer), nullptr, args);
    if (!popup) {
        return;
    }
    if (auto* screen = dynamic_cast<client::HallScreen*>(popup.get())) {
        std::shared_ptr<base::Version> versions;
        if (auto hall = scene ? scene->getHallScene() : nullptr) {
            if (auto app = hall->myApp()) {
                versions = app->getVersionMgr();
            }
        }
        screen->setVersions(versions, scene ? scene->kind() : 201);
    }
    addChild(popup);
}

} // namespace game201
