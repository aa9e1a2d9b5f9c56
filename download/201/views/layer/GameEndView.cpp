/*
 * Shows the result of a hand as a row of columns, one per seat, on a board over a darkened table.
 * The parts are built once; for each hand the host calls ReSetData to blank the columns and then
 * the setters for each seat, which change frames and texts and make their own parts visible again.
 * The setters reach their column through column(), which takes seat numbers from 1 and turns away
 * others. A button press hides the board and passes through the parent table view to the table's
 * controller.
 */
#include "download/201/views/layer/GameEndView.h"

#include "client/external/ExternalFunScore.h"
#include "client/external/HeadSprite.h"
#include "client/plaza/models/GlobalUserItem.h"
#include "download/201/views/GameLayer.h"
#include "download/201/views/layer/CompareView.h"
#include "download/201/views/layer/GameViewLayer.h"
#include "engine/Button.h"
#include "engine/Director.h"
#include "engine/Label.h"
#include "engine/Sprite.h"

#include <cstdio>

namespace game201 {

namespace {

constexpr const char* kCardBack = "card_back.png";
constexpr const char* kCardBreak = "card_break.png";
constexpr const char* kFlagWin = "game_end_flagwin.png";
constexpr const char* kFlagLose = "game_end_flaglose.png";

std::shared_ptr<engine::Sprite> frameSprite(engine::Node& parent, const std::string& frame, engine::Vec2 at) {
    auto sprite = engine::Sprite::createWithSpriteFrameName(frame);
    sprite->setPosition(at);
    parent.addChild(sprite);
    return sprite;
}

// Accepts a null node, so a part that was never made is skipped.
void setShown(const std::shared_ptr<engine::Node>& node, bool shown) {
    if (node) {
        node->setVisible(shown);
    }
}

} // namespace

// The index is the hand type minus 1. The array is made on the first call and lives until the
// program ends, so the returned reference stays valid.
const std::array<std::string, 6>& GameEndView::RES_CARD_TYPE() {
    static const std::array<std::string, 6> labels = {"card_type_0.png", "card_type_1.png", "card_type_2.png",
                                                      "card_type_3.png", "card_type_4.png", "card_type_5.png"};
    return labels;
}

// The byte is written in decimal with at least two digits: 5 gives "card_player_05.png" and 0x1A
// gives "card_player_26.png". The longest name, for a three-digit value, takes 20 characters with
// its end mark, so the buffer is large enough.
std::string GameEndView::cardFrame(uint8_t card) {
    char name[32];
    std::snprintf(name, sizeof name, "card_player_%02d.png", static_cast<int>(card));
    return name;
}

GameEndView::GameEndView(std::optional<client::EllipsisConfig> fontConfig)
    : config_(fontConfig) {}

GameEndView::Ptr GameEndView::create(std::optional<client::EllipsisConfig> fontConfig) {
    // Building has to wait until a shared pointer owns the view, because build() takes
    // weak_from_this() for the button listeners, which would be empty inside the constructor.
    auto view = std::make_shared<GameEndView>(fontConfig);
    view->setName("GameEndView");
    view->build();
    return view;
}

void GameEndView::build() {
    setContentSize(engine::Director::getInstance().getVisibleSize());
    setColor({0, 0, 0});
    setOpacity(125);
    board = frameSprite(*this, "game_end_bg.png", kBoardPos);
    // The columns are left visible with their placeholder contents; ReSetData is what blanks them
    // before real results go in.
    for (int i = 0; i < kColumns; ++i) {
        const float x = kColumnX[static_cast<size_t>(i)];
        auto& col = columns[static_cast<size_t>(i)];
        col.head = client::HeadSprite::create(client::HeadSprite::NORMAL, client::HeadRecord{}, 118);
        col.head->setPosition(x, kHeadY);
        addChild(col.head);
        col.name = engine::Label::createWithTTF(CompareView::kNoName, kFont, kFontSize);
        col.name->setPosition(x, kNameY);
        addChild(col.name);
        col.flag = frameSprite(*this, kFlagWin, {x, kFlagY});
        for (size_t c = 0; c < 3; ++c) {
            // The middle card sits on the column's centre: for c 0, 1 and 2 the offset is minus
            // one step, zero and plus one step.
            col.cards[c] = frameSprite(*this, kCardBack, {x + (static_cast<float>(c) - 1) * kCardStep, kCardY});
            col.cards[c]->setScale(kCardScale);
        }
        // The first label is the image file; later types are the sheet's frames.
        col.cardType = engine::Sprite::create("card_type_0.png");
        col.cardType->setPosition(x, kCardY);
        col.cardType->setScale(kCardScale);
        addChild(col.cardType);
        col.score = engine::Label::createWithTTF("+9999999", kFont, kFontSize);
        col.score->setPosition(x, kScoreY);
        addChild(col.score);
    }

    // The board owns its buttons and they own their listeners, so a listener holds the board
    // weakly; a strong pointer would keep the board alive forever.
    std::weak_ptr<engine::Node> weak = weak_from_this();
    auto button = [this, weak](const char* normal, const char* pressed, engine::Vec2 at, int number) {
        auto b = engine::Button::create(normal, pressed, {}, engine::ImageSource::Frame);
        b->setName(number == BT_GAME_CONTINUE ? "bt_gameend_continue" : "bt_gameend_table");
        // The tag carries the button's number to OnButtonClickedEvent, which tells the two buttons
        // apart by it.
        b->setTag(number);
        b->setPosition(at);
        b->addTouchEventListener([weak](engine::Widget* sender, engine::Widget::TouchEventType type) {
            // Only a completed click counts; press, move and cancel events are dropped.
            if (type != engine::Widget::TouchEventType::Ended) {
                return;
            }
            if (auto self = weak.lock()) {
                static_cast<GameEndView&>(*self).OnButtonClickedEvent(sender->getTag(), sender);
            }
        });
        addChild(b);
        return b;
    };
    // Read once while building. With anti-cheat on, the change-table button is not made and
    // btnChangeTable stays unset, so users of that member must test it.
    if (!client::GlobalUserItem().isAntiCheat()) {
        btnChangeTable =
            button("bt_gameend_table_0.png", "bt_gameend_table_1.png", kChangeTablePos, BT_CHANGE_TABLE);
    }
    btnContinue =
        button("bt_gameend_continue_0.png", "bt_gameend_continue_1.png", kContinuePos, BT_GAME_CONTINUE);
}

// Seat 1 is columns[0] and seat kColumns the last entry. Any other number, 0 included, gives null,
// and the setters then return without touching the board.
GameEndView::Column* GameEndView::column(int index) {
    if (index < 1 || index > kColumns) {
        return nullptr;
    }
    return &columns[static_cast<size_t>(index - 1)];
}

// Only hides the parts; their old frames and texts remain until a setter replaces them. The board
// picture and the buttons are not touched, and the visibility of the overlay as a whole is left to
// the host.
void GameEndView::ReSetData() {
    for (auto& col : columns) {
        setShown(col.head, false);
        setShown(col.name, false);
        setShown(col.score, false);
        setShown(col.flag, false);
        for (auto& card : col.cards) {
            setShown(card, false);
        }
        setShown(col.cardType, false);
    }
}

void GameEndView::SetUserInfo(int index, const client::UserItemPtr& user) {
    auto* col = column(index);
    if (!col) {
        return;
    }
    // A missing user shows an empty user's head, not the one of the last result.
    col->head->updateHead(user ? client::HeadRecord::of(*user) : client::HeadRecord{});
    col->head->setVisible(true);
    col->name->setString(overlayName(user, kCutWidth, config_));
    col->name->setVisible(true);
}

void GameEndView::SetUserScore(int index, double change) {
    auto* col = column(index);
    if (!col) {
        return;
    }
    // Only a gain gets the plus sign put in front and the gain colour. A change of 0 takes the
    // loss colour and no plus. The sign is part of the text before it is cut, so it counts towards
    // the width.
    const std::string text = (change > 0 ? "+" : "") + client::ExternalFun::ChangeScore(change);
    col->score->setString(client::EllipsisByConfig(text, kCutWidth, config_));
    col->score->setTextColor({change > 0 ? kGain : kLoss, 255});
    col->score->setVisible(true);
}

void GameEndView::SetUserCard(int index, const std::optional<std::vector<uint8_t>>& cards, int handType,
                              bool broken) {
    auto* col = column(index);
    if (!col) {
        return;
    }
    for (size_t c = 0; c < 3; ++c) {
        // A missing list, or one shorter than three cards, reads as 0 for the missing places.
        const uint8_t byte = cards && c < cards->size() ? (*cards)[c] : 0;
        // The values 0 and 255 stand for a card without a face here. For the bytes 18, 0 and 255
        // the first card shows "card_player_18.png" and the other two the back, or the broken card
        // if broken is set; a card with a face ignores that flag.
        const bool face = byte != 0 && byte != 255;
        col->cards[c]->setSpriteFrame(face ? cardFrame(byte) : (broken ? kCardBreak : kCardBack));
        col->cards[c]->setVisible(true);
    }
    // Types 1 to 6 have a label, so type 1 takes entry 0 and type 6 entry 5. The range test
    // protects the array access, and a type outside it, such as 0, hides the label left from the
    // last hand.
    if (handType >= 1 && handType <= 6) {
        col->cardType->setSpriteFrame(RES_CARD_TYPE()[static_cast<size_t>(handType - 1)]);
        col->cardType->setVisible(true);
    } else {
        col->cardType->setVisible(false);
    }
}

void GameEndView::SetWinFlag(int index, bool won) {
    auto* col = column(index);
    if (!col) {
        return;
    }
    col->flag->setSpriteFrame(won ? kFlagWin : kFlagLose);
    col->flag->setVisible(true);
}

// Gives the rectangle of the board picture, not of the overlay, which covers the whole visible
// screen.
engine::Rect GameEndView::GetMyBoundingBox() const {
    return board->getBoundingBox();
}

void GameEndView::OnButtonClickedEvent(int button, engine::Widget* /*sender*/) {
    // Hidden first, so the board goes away on a click even if no controller is found below.
    setVisible(false);
    // The board finds its controller through its parent, so the buttons act only when it is a
    // direct child of a GameViewLayer. Under another parent, or once the controller is gone, the
    // click ends here.
    auto* view = dynamic_cast<GameViewLayer*>(getParent());
    auto controller = view ? view->_scene.lock() : nullptr;
    if (!controller) {
        return;
    }
    if (button == BT_GAME_CONTINUE) {
        controller->onStartGame(true);
    } else if (button == BT_CHANGE_TABLE) {
        controller->onChangeDesk();
    }
}

} // namespace game201
