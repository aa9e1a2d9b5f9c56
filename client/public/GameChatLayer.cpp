/*
 * Builds a sliding panel of phrase and emoji buttons and turns a tap into one number for the host.
 * Setup loads the layout, tags the buttons and wires their touches, so a later tap needs only the
 * tag: the tabs have negative numbers and switch pages, the items have numbers above 100 and go to
 * the host. Showing and hiding move the layout root sideways while the layer itself stays on the
 * host. A separate touch listener parks the panel after a touch outside the emoji page.
 */
#include "client/public/GameChatLayer.h"

#include "base/logger.h"
#include "client/external/ExternalFunLayout.h"
#include "client/external/ExternalFunSound.h"
#include "client/plaza/models/yl.h"
#include "engine/Button.h"
#include "engine/Director.h"
#include "engine/Event.h"
#include "engine/EventDispatcher.h"
#include "engine/Sprite.h"
#include "engine/Text.h"

namespace client {
namespace {

using base::print;

// The picture of an emoji button: the child whose scale gives the press feedback.
constexpr const char* kImageChild = "btn_image";
constexpr float kPressedScale = 1.1f;

engine::EventDispatcher& dispatcher() {
    return engine::Director::getInstance().getEventDispatcher();
}

} // namespace

GameChatLayer::Ptr GameChatLayer::create(const std::shared_ptr<engine::Node>& host,
                                         std::optional<std::vector<std::string>> phrases) {
    auto layer = std::make_shared<GameChatLayer>();
    layer->setContentSize(engine::Director::getInstance().getVisibleSize());
    layer->setColor({0, 0, 0});
    // The layer covers the whole visible area, so a black fill at any higher opacity would darken
    // the table behind the panel.
    layer->setOpacity(0);
    // Runs after make_shared, because build() calls shared_from_this(), which needs a shared_ptr
    // that already owns the object.
    layer->build(host, std::move(phrases));
    return layer;
}

std::shared_ptr<engine::Node> GameChatLayer::child(const std::string& name) const {
    return csbNode_ ? csbNode_->getChildByName(name) : nullptr;
}

void GameChatLayer::build(const std::shared_ptr<engine::Node>& host,
                          std::optional<std::vector<std::string>> phrases) {
    host_ = host;
    setName(kName);
    if (host) {
        host->addChild(shared_from_this(), kZOrder);
    }
    csbNode_ = ExternalFun::loadCSB(kLayoutFile, this);
    // Without a layout the panel remains a child of the host, but child() gives null and place()
    // returns at once, so later show and hide calls change nothing but shown_.
    if (!csbNode_) {
        print{"GameChatLayer: no layout", kLayoutFile};
        return;
    }
    hideView();

    auto tap = [this](engine::Widget* button) {
        onItem(button);
    };
    // Serves the tabs and the phrase buttons, which have no press effect; the emoji buttons get
    // theirs through ToBtn(). Acting on Ended alone means a press that is dragged off and canceled
    // chooses nothing.
    auto onRelease = [tap](engine::Widget* sender, engine::Widget::TouchEventType type) {
        if (type == engine::Widget::TouchEventType::Ended) {
            tap(sender);
        }
    };
    chatTab_ = std::dynamic_pointer_cast<engine::Button>(child("chat_btn"));
    emojiTab_ = std::dynamic_pointer_cast<engine::Button>(child("emoji_btn"));
    for (const auto& [tab, number] : {std::pair{chatTab_, kChatTab}, std::pair{emojiTab_, kEmojiTab}}) {
        if (tab) {
            tab->setTag(number);
            tab->addTouchEventListener(onRelease);
        }
    }

    emojiPage_ = child("emoji_bg");
    chatPage_ = child("chat_bg");
    if (emojiPage_) {
        for (int n = 1; n <= kEmojiButtons; ++n) {
            const std::string name = "emoji" + std::to_string(n);
            auto button = std::dynamic_pointer_cast<engine::Button>(emojiPage_->getChildByName(name));
            if (!button) {
                continue;
            }
            // The tag is the number the host receives: emoji 5 is sent as 205.
            button->setTag(kEmojiBase + n);
            ToBtn(emojiPage_, name, tap);
            auto picture = engine::Sprite::create("Armature/Emoji/bq_" + std::to_string(n) + ".png");
            const engine::Size size = button->getContentSize();
            picture->setPosition(size.width / 2, size.height / 2);
            picture->setName(kImageChild);
            button->addChild(picture);
        }
    }

    const std::vector<std::string> given = phrases.value_or(std::vector<std::string>{});
    const bool useGiven = !given.empty();
    const std::vector<std::string>& texts = useGiven ? given : yl().CHAT_LAB_LIST;
    // With 3 phrases given, the count is 3 and buttons 4 to 8 are hidden; with 10 given it is
    // capped at 8 and the last two are not used. The stock list keeps all 8 buttons in use
    // whatever its length.
    phraseCount_ = useGiven ? std::min(static_cast<int>(given.size()), kPhraseButtons) : kPhraseButtons;
    if (chatPage_) {
        for (int n = 1; n <= kPhraseButtons; ++n) {
            auto button = std::dynamic_pointer_cast<engine::Widget>(
                chatPage_->getChildByName("chatText" + std::to_string(n)));
            if (!button) {
                continue;
            }
            if (n > phraseCount_) {
                button->setVisible(false);
                continue;
            }
            button->setTag(kPhraseBase + n);
            button->addTouchEventListener(onRelease);
            if (auto label = button->getChildByName<engine::Text>("Text_val")) {
                const size_t index = static_cast<size_t>(n - 1);
                // A stock list shorter than the buttons repeats its first phrase: with 6 entries,
                // buttons 7 and 8 show entry 1. The label is only display; the host still gets the
                // button's own number.
                label->setString(index < texts.size() ? texts[index] : (texts.empty() ? "" : texts.front()));
            }
        }
    }

    // The listener is a member of this panel and stores the handler, so a strong pointer in the
    // handler would form a cycle and keep the panel alive for good.
    std::weak_ptr<GameChatLayer> weak = std::static_pointer_cast<GameChatLayer>(shared_from_this());
    // The emoji page's rectangle is the test area for both pages, since its size is read whether
    // or not that page is visible.
    ToSpriteOutArea(csbNode_, "emoji_bg", [weak](const std::string& phase) {
        if (auto self = weak.lock(); self && phase == "end") {
            self->hideView();
        }
    });
}

void GameChatLayer::place(float offset) {
    if (!csbNode_) {
        return;
    }
    const engine::Size screen = engine::Director::getInstance().getVisibleSize();
    // The offsets count from the right edge: on a screen 1334 wide the root is parked at x 1419
    // and shown at x 834. The position is absolute, so repeated calls do not add up.
    csbNode_->setPosition(screen.width + offset, screen.height / 2);
}

void GameChatLayer::hideView() {
    shown_ = false;
    place(kParkedOffset);
}

void GameChatLayer::showView(int kind) {
    shown_ = true;
    place(kShownOffset);
    // With the tabs hidden the player cannot switch pages, so the emoji page is forced here in
    // case the phrase page was the last one showing.
    if (kind == YL::zjh || kind == YL::tp) {
        if (chatTab_) {
            chatTab_->setVisible(false);
        }
        if (emojiTab_) {
            emojiTab_->setVisible(false);
        }
        showEmojiView();
    }
}

// Every part is checked on its own, so a layout that lacks one tab or page still switches the
// others.
void GameChatLayer::showChatView() {
    if (chatPage_) {
        chatPage_->setVisible(true);
    }
    if (emojiPage_) {
        emojiPage_->setVisible(false);
    }
    if (chatTab_) {
        chatTab_->loadTextureNormal(kChatOn);
    }
    if (emojiTab_) {
        emojiTab_->loadTextureNormal(kEmojiOff);
    }
}

void GameChatLayer::showEmojiView() {
    if (chatPage_) {
        chatPage_->setVisible(false);
    }
    if (emojiPage_) {
        emojiPage_->setVisible(true);
    }
    if (chatTab_) {
        chatTab_->loadTextureNormal(kChatOff);
    }
    if (emojiTab_) {
        emojiTab_->loadTextureNormal(kEmojiOn);
    }
}

void GameChatLayer::onItem(engine::Widget* button) {
    ExternalFun::playClickEffect();
    const int number = button->getTag();
    if (number == kChatTab) {
        showChatView();
    } else if (number == kEmojiTab) {
        showEmojiView();
    } else if (number > kPhraseBase) {
        hideView();
        if (auto* host = dynamic_cast<GameChatHost*>(host_.lock().get())) {
            host->onSendEmoji(number);
        } else {
            print{"GameChatLayer: the host sends no chat item", number};
        }
    }
}

void GameChatLayer::ToBtn(const std::shared_ptr<engine::Node>& page, const std::string& name,
                          ButtonHandler handler) {
    auto button = page ? std::dynamic_pointer_cast<engine::Widget>(page->getChildByName(name)) : nullptr;
    if (!button) {
        return;
    }
    button->addTouchEventListener([handler](engine::Widget* sender, engine::Widget::TouchEventType type) {
        // The picture is looked up at each touch and not when the button is wired; build() relies
        // on this, as it adds the picture after calling ToBtn().
        auto image = sender->getChildByName(kImageChild);
        switch (type) {
        case engine::Widget::TouchEventType::Began:
            if (image) {
                image->setScale(kPressedScale);
            }
            break;
        case engine::Widget::TouchEventType::Ended:
            if (image) {
                image->setScale(1);
            }
            if (handler) {
                handler(sender);
            }
            break;
        // A canceled press must restore the scale too, or the picture would stay enlarged; the
        // handler is left out because nothing was chosen.
        case engine::Widget::TouchEventType::Canceled:
            if (image) {
                image->setScale(1);
            }
            break;
        case engine::Widget::TouchEventType::Moved:
            break;
        }
    });
}

void GameChatLayer::ToSpriteOutArea(const std::shared_ptr<engine::Node>& root, const std::string& name,
                                    std::function<void(const std::string& phase)> handler) {
    auto area = root ? root->getChildByName(name) : nullptr;
    if (!area) {
        return;
    }
    // A second call replaces the watched area; without this removal the earlier listener would
    // stay registered and both handlers would run.
    if (outsideListener_) {
        dispatcher().removeEventListener(outsideListener_);
    }
    outsideListener_ = engine::EventListenerTouchOneByOne::create();
    outsideListener_->setSwallowTouches(false);
    std::weak_ptr<engine::Node> weakArea = area;
    outsideListener_->onTouchBegan = [weakArea](const engine::Touch& touch) {
        auto node = weakArea.lock();
        if (!node) {
            return false;
        }
        const engine::Size size = node->getContentSize();
        // The rectangle is shifted, not widened: for a page 400 wide, x from -82 to 318 in the
        // page's own coordinates counts as inside. A touch inside yields false, so its end never
        // reaches the handler.
        const engine::Rect inside{-kOutsideAreaShift, 0, size.width, size.height};
        return !inside.containsPoint(node->convertToNodeSpace(touch.getLocation()));
    };
    outsideListener_->onTouchEnded = [handler](const engine::Touch&) {
        if (handler) {
            handler("end");
        }
    };
    dispatcher().addEventListenerWithSceneGraphPriority(outsideListener_, area.get());
}

} // namespace client
