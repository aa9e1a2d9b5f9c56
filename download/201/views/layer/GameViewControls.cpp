// The betting controls of the table: the bottom panel (See, Pack, the bet with + and -, Show or Side
// show), the side-show answer panel and the top panel; the shared touch handler with its 1 s repeat
// guard and the tag dispatcher; and the parts of the controls that no control or message reaches (the
// show-cards button, the opponent choice, the sliding panels).

#include "base/NumberText.h"
#include "base/app/views/layer/other/Toast.h"
#include "base/external/ExternalFun.h"
#include "base/logger.h"
#include "client/external/ExternalFunSound.h"
#include "client/plaza/models/JsonFields.h"
#include "client/plaza/models/yl.h"
#include "download/201/header/CMD_Game.h"
#include "download/201/views/GameLayer.h"
#include "download/201/views/layer/GameViewLayer.h"
#include "engine/Actions.h"
#include "engine/Button.h"
#include "engine/CheckBox.h"
#include "engine/Director.h"
#include "engine/Scene.h"
#include "engine/Text.h"

#include <nlohmann/json.hpp>

namespace game201 {

using base::print;
namespace ExternalFun = client::ExternalFun;

namespace {

// Seconds that one slide lasts in slidePanel, and so the time during which ShowMenuPanel and
// ShowClassicPanel drop any further request.
constexpr double kPanelSlide = 0.3;

// Accepts null, because a node that the layout lacks leaves its member null; callers can pass such
// members without a check of their own.
void setShown(const std::shared_ptr<engine::Node>& node, bool shown) {
    if (node) {
        node->setVisible(shown);
    }
}

void enable(const std::shared_ptr<engine::Widget>& widget, bool on) {
    if (widget) {
        widget->setEnabled(on);
    }
}

} // namespace

// --- Touch handlers -------------------------------------------------------------------------------------

void GameViewLayer::wireButton(const NodePtr& node, int tag) {
    // A node that is missing, or that is not a widget, casts to null and is left unwired, so
    // initTop and initBottom can pass whatever the layout gave them.
    auto widget = std::dynamic_pointer_cast<engine::Widget>(node);
    if (!widget) {
        return;
    }
    // The tag is read back from the widget at each tap and picks the case in OnButtonClickedEvent,
    // so a later setTag on the same widget would change what it does.
    widget->setTag(tag);
    widget->setTouchEnabled(true);
    // The view holds the widget and the widget holds this listener, so a shared pointer here would
    // keep both alive for good. With a weak one, a tap that comes after the view is gone does
    // nothing.
    std::weak_ptr<engine::Node> weak = weak_from_this();
    widget->addTouchEventListener([weak](engine::Widget* sender, engine::Widget::TouchEventType type) {
        using Type = engine::Widget::TouchEventType;
        // The pressed size set here has to be undone on both ways out, Canceled and Ended, or the
        // button would stay scaled.
        if (type == Type::Began) {
            sender->setScale(static_cast<float>(client::YL::btscale));
            return;
        }
        if (type == Type::Canceled) {
            sender->setScale(1);
            return;
        }
        if (type != Type::Ended) {
            return;
        }
        sender->setScale(1);
        // The click sounds before the repeat guard is checked, so a tap that the guard drops is
        // still heard and still springs back; it just starts no action.
        ExternalFun::playClickEffect();
        // One accepted tap a second per control, on the monotonic clock.
        const double now = base::currentTime() / 1000.0;
        // The time of the last accepted tap lives in the widget's user data, so nothing else may
        // store its own data there. With a guard of 1 s, a tap at 10.0 is accepted, one at 10.6 is
        // dropped without moving the stored time, and one at 11.0 is accepted again. The first tap
        // finds no stored time and passes.
        if (const auto* last = sender->getUserDataAs<double>(); last && now - *last < kRepeatGuardSeconds) {
            return;
        }
        sender->setUserData(now);
        if (auto view = weak.lock()) {
            static_cast<GameViewLayer&>(*view).OnButtonClickedEvent(sender->getTag(), sender);
        }
    });
}

// Same press feedback as wireButton, but with neither tag nor repeat guard: every completed tap
// runs the action. The action is stored in the widget, so it should hold the view weakly, as the
// two callers in initTop do.
void GameViewLayer::wirePlainButton(const NodePtr& node, std::function<void()> action) {
    auto widget = std::dynamic_pointer_cast<engine::Widget>(node);
    if (!widget) {
        return;
    }
    widget->setTouchEnabled(true);
    widget->addTouchEventListener(
        [action = std::move(action)](engine::Widget* sender, engine::Widget::TouchEventType type) {
            using Type = engine::Widget::TouchEventType;
            if (type == Type::Began) {
                sender->setScale(static_cast<float>(client::YL::btscale));
            } else if (type == Type::Canceled) {
                sender->setScale(1);
            } else if (type == Type::Ended) {
                sender->setScale(1);
                ExternalFun::playClickEffect();
                action();
            }
        });
}

// --- The bottom panel --------------------------------------------------------------------------------

void GameViewLayer::initBottom() {
    // Looks the controls up level by level. child returns null for a null parent and the casts
    // keep null, so a layout without panel_bottom leaves these members null instead of failing
    // here.
    panel_bottom = std::dynamic_pointer_cast<engine::Widget>(child(m_scbNode, "panel_bottom"));
    setShown(panel_bottom, false);
    auto image = child(panel_bottom, "Image");
    btn_pack = std::dynamic_pointer_cast<engine::Button>(child(image, "btn_pack"));
    btn_bet = std::dynamic_pointer_cast<engine::Button>(child(image, "btn_bet"));
    btn_bet_text = std::dynamic_pointer_cast<engine::Text>(child(btn_bet, "text"));
    btn_show = std::dynamic_pointer_cast<engine::Button>(child(image, "btn_show"));
    btn_add = std::dynamic_pointer_cast<engine::Button>(child(image, "btn_add"));
    btn_sub = std::dynamic_pointer_cast<engine::Button>(child(image, "btn_sub"));
    wireButton(btn_pack, BT_GIVEUP);
    wireButton(btn_bet, BT_FOLLOW);
    wireButton(btn_show, BT_COMPARE);
    wireButton(btn_add, BT_ADD);
    wireButton(btn_sub, BT_SUB);
    for (const auto& button : {btn_pack, btn_bet, btn_show, btn_add, btn_sub}) {
        if (button) {
            // Null buttons are left out here because showBottomBtn walks this list without a
            // check.
            bottomButtons.push_back(button);
        }
    }

    btn_see = std::dynamic_pointer_cast<engine::Widget>(child(m_scbNode, "btn_see"));
    setShown(btn_see, false);
    wireButton(btn_see, BT_LOOKCARD);

    // The answer panel starts hidden; both of its buttons hide it again in OnButtonClickedEvent
    // once the answer has been sent.
    img_operate = std::dynamic_pointer_cast<engine::Widget>(child(m_scbNode, "img_operate"));
    setShown(img_operate, false);
    btn_agree = std::dynamic_pointer_cast<engine::Button>(child(img_operate, "btn_agree"));
    btn_decline = std::dynamic_pointer_cast<engine::Button>(child(img_operate, "btn_decline"));
    txt_time = std::dynamic_pointer_cast<engine::Text>(child(img_operate, "txt_time"));
    wireButton(btn_agree, BT_AGREE);
    wireButton(btn_decline, BT_DECLINE);
}

// Every control wired by wireButton ends here. Game actions go on to the GameLayer, and without it
// the whole tap is ignored, even for tags that would need just the view.
void GameViewLayer::OnButtonClickedEvent(int tag, engine::Widget* /*sender*/) {
    auto scene = controller();
    if (!scene) {
        return;
    }
    switch (tag) {
    case BT_EXIT:
        scene->onQueryExitGame(false);
        break;
    case BT_GIVEUP:
        scene->onGiveUp();
        break;
    case BT_LOOKCARD:
        scene->onLookCard();
        break;
    case BT_FOLLOW:
        // The stake is taken from the text of the bet label, not from a separate number.
        // changeAddOrSubBtnState writes that text, so its format must stay one that numberOf can
        // parse. Without a label the scene gets nullopt and has to cope with it.
        scene->addScore(btn_bet_text ? client::json::numberOf(nlohmann::json(btn_bet_text->getString()))
                                     : std::nullopt);
        break;
    case BT_ADD:
        // Plus shows twice the base bet and minus goes back to the base bet. Both start from
        // getMyBet, so repeated taps do not keep doubling.
        changeAddOrSubBtnState(2);
        break;
    case BT_SUB:
        changeAddOrSubBtnState(1);
        break;
    case BT_COMPARE:
        // The second value of getPlayingCount counts chairs from 1, while OnCompareChoose takes
        // them from 0: a 3 becomes chair 2. When it is empty there is no opponent to name and the
        // tap does nothing.
        if (const auto other = scene->getPlayingCount().second) {
            scene->OnCompareChoose(static_cast<uint16_t>(*other - 1));
        }
        break;
    case BT_AGREE:
        scene->OnCompareResult(1);
        setShown(img_operate, false);
        break;
    case BT_DECLINE:
        scene->OnCompareResult(0);
        setShown(img_operate, false);
        break;
    case BT_READY:
        scene->onStartGame(true);
        break;
    case BT_CHANGEROOM:
        // The flag is cleared before the request goes out, so a second tap cannot ask for another
        // table until something sets it again.
        if (scene->safeChangeRoom) {
            scene->safeChangeRoom = false;
            scene->onChangeDesk();
        }
        break;
    case BT_BANK:
        base::showToast(this, std::string());
        break;
    case BT_CARDTYPE:
        openRuleLayer();
        break;
    case CBT_VOICE:
        openSettingLayer();
        break;
    default:
        break;
    }
}

// Mode 1 gives the button its side-show pictures and any other mode the plain Show ones. The last
// picture of each set is for the disabled state; note that the 1 and 2 in the file names are
// swapped between the two sets.
void GameViewLayer::changeShowBtnState(int mode, bool enabled) {
    if (!btn_show) {
        return;
    }
    if (mode == 1) {
        btn_show->loadTextures("image/btn_sideshow2.png", "image/btn_sideshow2.png", "image/btn_sideshow1.png");
    } else {
        btn_show->loadTextures("image/btn_show1.png", "image/btn_show1.png", "image/btn_show2.png");
    }
    btn_show->setEnabled(enabled);
}

void GameViewLayer::changeAddOrSubBtnState(int times, bool blind) {
    auto scene = controller();
    if (!scene) {
        return;
    }
    // With no bet known, the label and both buttons keep their last state.
    const auto bet = scene->getMyBet();
    if (!bet) {
        return;
    }
    const double limit = scene->lChaalLimit;
    // The stake is capped at the chaal limit: with a limit of 100, a bet of 10 doubled gives 20,
    // while a bet of 60 doubled gives 100 and not 120.
    const double amount = std::min(*bet * times, limit);
    if (btn_bet_text) {
        btn_bet_text->setString(base::numberToText(amount));
    }
    if (times == 1) {
        enable(btn_add, true);
        enable(btn_sub, false);
        // At the base bet, plus stays on only while there is room to raise. With a limit of 100, a
        // bet of 100 switches both buttons off; for a blind player a bet of 50 already does, as it
        // reaches half the limit.
        if (amount >= limit || (blind && amount >= limit / 2)) {
            enable(btn_add, false);
            enable(btn_sub, false);
        }
    } else if (times == 2) {
        enable(btn_add, false);
        enable(btn_sub, true);
    } else {
        // Any other multiplier shows its amount but leaves the player no way to change it.
        enable(btn_add, false);
        enable(btn_sub, false);
    }
}

// --- The opponent choice (no control of this edition enters it) ----------------------------------------

void GameViewLayer::removeChooseLayer() {
    clearEffectLayer();
    // The effect layer's listener swallows every touch while it is enabled, so it has to be off
    // before the table's controls can be used again.
    if (armatureTouch) {
        armatureTouch->setEnabled(false);
    }
    setShown(blackLayer, false);
    if (nodeChipPool) {
        nodeChipPool->setLocalZOrder(10);
    }
    bCompareChoose = false;
    chooseHeads.clear();
}

void GameViewLayer::addChooseComparer(const std::array<uint8_t, kSeats>& statuses) {
    setShown(blackLayer, true);
    if (nodeChipPool) {
        // Lowers the chip pile while the choice is open; removeChooseLayer raises it again.
        nodeChipPool->setLocalZOrder(0);
    }
    chooseHeads.clear();
    const auto scene = controller();
    for (uint16_t chair = 0; chair < kSeats && scene; ++chair) {
        const uint8_t status = statuses[chair];
        // Just players still in the hand can be chosen; free, packed or beaten chairs are passed
        // over, and so is the own seat below.
        if (status != tp201::PLAYER_PLAY && status != tp201::PLAYER_LOOK && status != tp201::PLAYER_ALLIN) {
            continue;
        }
        const uint16_t seat = scene->SwitchViewChairID(chair);
        if (!validSeat(seat) || seat == MY_VIEWID) {
            continue;
        }
        // Where a choosable head would stand; no head is made, so the list stays empty.
        engine::Vec2 at = seatPoints()[seat - 1];
        at.x += seat < 4 ? 155 : -155;
        at.y -= 20;
        (void)at;
    }
    if (chooseHeads.empty()) {
        removeChooseLayer();
    }
}

void GameViewLayer::onArmatureTouch(const engine::Vec2& point) {
    const auto scene = controller();
    for (const auto& [chair, box] : chooseHeads) {
        if (box.containsPoint(point)) {
            if (scene) {
                scene->OnCompareChoose(chair);
            }
            // Clearing the layer empties chooseHeads, the very list being walked, so the loop must
            // be left at once and neither chair nor box may be used after this call.
            removeChooseLayer();
            return;
        }
    }
    // A tap beside every head closes the choice without choosing anyone.
    if (!chooseHeads.empty()) {
        removeChooseLayer();
    }
}

bool GameViewLayer::onTouchBegan(const engine::Vec2& point) {
    // Returning false lets the touch pass to the controls below, since the touch layer's listener
    // swallows whatever it accepts. Outside the choice mode this has to be the answer, or the
    // table could not be used.
    if (!bCompareChoose) {
        return false;
    }
    for (const auto& seat : nodePlayer) {
        if (seat.compareRect.containsPoint(point)) {
            return true;
        }
    }
    return false;
}

void GameViewLayer::onTouchEnded(const engine::Vec2& point) {
    if (!bCompareChoose) {
        return;
    }
    const auto scene = controller();
    for (uint16_t seat = 1; seat <= kSeats; ++seat) {
        // The place where the finger lifts decides, not where it went down. The box index is a
        // view seat, so it is turned into a chair number before it goes to the scene.
        if (nodePlayer[seat - 1].compareRect.containsPoint(point)) {
            if (scene) {
                scene->OnCompareChoose(scene->SwitchViewViewId(seat));
            }
            return;
        }
    }
}

// Hides all bottom buttons, then lays the given ones out from the right edge leftwards, so the
// first in the list stands rightmost. Null entries take no space.
void GameViewLayer::showBottomBtn(const std::vector<std::shared_ptr<engine::Widget>>& buttons) {
    for (const auto& button : bottomButtons) {
        button->setVisible(false);
    }
    const engine::Size screen = engine::Director::getInstance().getVisibleSize();
    float right = screen.width;
    bool first = true;
    for (const auto& button : buttons) {
        if (!button) {
            continue;
        }
        const float width = button->getContentSize().width * button->getScaleX();
        // The first button keeps 30 from the screen edge, the following ones 10 from their
        // neighbour. On a screen 1334 wide with buttons 150 wide, the left edges fall at 1154, 994
        // and 834.
        const float left = first ? right - width - 30 : right - 10 - width;
        // The computed x is a left edge, so the anchor must be on the left too.
        button->setAnchorPoint({0, 0.5f});
        button->setPositionX(left);
        button->setVisible(true);
        right = left;
        first = false;
    }
}

// --- Sliding panels (only the mask, which never shows, slides them) --------------------------------------

void GameViewLayer::ShowMenuPanel(bool show) {
    // A request for the state the panel is already in, or one made during a slide, is dropped and
    // not queued.
    if (!panel_menu || panel_menu->isVisible() == show || slidingPanel_) {
        return;
    }
    // In from the left edge.
    slidePanel(panel_menu, show, -panel_menu->getContentSize().width, 0);
}

void GameViewLayer::ShowClassicPanel(bool show) {
    if (!panel_classic || panel_classic->isVisible() == show || slidingPanel_) {
        return;
    }
    // In from the right edge.
    const float width = panel_classic->getContentSize().width * panel_classic->getScaleX();
    // The shown x is the right screen edge, which suits a panel placed by its right side. On a
    // screen 1334 wide, a panel 300 wide waits at 1634 and slides to 1334.
    const float screen = engine::Director::getInstance().getVisibleSize().width;
    slidePanel(panel_classic, show, screen + width, screen);
}

// Slides the panel between its hidden x and its shown x; the buttons that open and close the panels
// and the mask take no touch until it is there.
void GameViewLayer::slidePanel(const NodePtr& panel, bool show, float hiddenX, float shownX) {
    slidingPanel_ = true;
    enable(btn_classic_back, false);
    enable(back_btn, false);
    enable(btn_classic, false);
    if (auto mask = std::dynamic_pointer_cast<engine::Widget>(panel_mask)) {
        mask->setTouchEnabled(false);
    }
    if (show) {
        // The move is relative, so the start must be set exactly first or the panel would drift
        // from slide to slide. For a menu 200 wide, showing starts at -200 and moves by 200;
        // hiding starts at 0 and moves by -200.
        panel->setPositionX(hiddenX);
        panel->setVisible(true);
    } else {
        panel->setPositionX(shownX);
    }
    const float by = show ? shownX - hiddenX : hiddenX - shownX;
    std::weak_ptr<engine::Node> weak = weak_from_this();
    std::weak_ptr<engine::Node> weakPanel = panel;
    panel->runAction(engine::Sequence::create(
        engine::MoveBy::create(kPanelSlide, {by, 0}), engine::CallFunc::create([weak, weakPanel, show] {
            auto node = weak.lock();
            if (!node) {
                return;
            }
            auto& view = static_cast<GameViewLayer&>(*node);
            // The flag is released and the buttons are enabled again in this callback, so stopping
            // the panel's actions during a slide would leave them locked.
            view.slidingPanel_ = false;
            // When hiding, the panel may disappear only now, after it has left the screen; when
            // showing, it is visible already.
            setShown(weakPanel.lock(), show);
            setShown(view.panel_mask, show);
            enable(view.btn_classic_back, true);
            enable(view.back_btn, true);
            enable(view.btn_classic, true);
            if (auto mask = std::dynamic_pointer_cast<engine::Widget>(view.panel_mask)) {
                mask->setTouchEnabled(true);
            }
        })));
}

} // namespace game201
