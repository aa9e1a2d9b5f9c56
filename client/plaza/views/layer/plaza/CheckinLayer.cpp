/*
 * Shows the check-in state held in checkinData and keeps it current. requestState() and
 * sendCheckinData() both replace checkinData with the data of a good reply, and drawState()
 * derives every cell, button and countdown from it. The first good reply builds the layout through
 * initCSB() and initCheckin(); later ones only redraw. While today is done, tick() runs the
 * countdown each second and asks for a new state when it runs out. Network callbacks and handlers
 * hold the layer weakly, so a reply after closing does nothing.
 */
#include "client/plaza/views/layer/plaza/CheckinLayer.h"

#include "base/NumberText.h"
#include "base/app/models/AppDF.h"
#include "base/logger.h"
#include "client/app/views/layer/other/Toast.h"
#include "client/external/ExternalFunLayout.h"
#include "client/external/Utils.h"
#include "client/plaza/models/JsonFields.h"
#include "client/plaza/models/yl.h"
#include "client/plaza/views/HallScene.h"
#include "client/plaza/views/layer/plaza/PlazaWidgets.h"
#include "engine/Actions.h"
#include "engine/Widget.h"

#include <algorithm>

namespace client {
namespace {

void toast(const std::string& text) {
    showToast(nullptr, text);
}

// A reward as the day cell shows it: the entry unchanged (a number in its shortest form).
std::string cellAmount(const nlohmann::json& entry) {
    if (entry.is_string()) {
        return entry.get<std::string>();
    }
    return json::textOf(entry).value_or("");
}

} // namespace

CheckinLayer::Ptr CheckinLayer::create(const std::shared_ptr<HallScene>& hall) {
    auto layer = std::make_shared<CheckinLayer>();
    // init() goes on to call shared_from_this(), so it can run only once make_shared has given the
    // layer its owner.
    layer->_scene = hall;
    layer->init();
    return layer;
}

void CheckinLayer::init() {
    requestState(true);
}

// The checks run in this order because reply["data"] on a const json may be read only when the key
// exists. A missing code gives an empty optional, which is not equal to 0, so such a reply is
// refused as well.
bool CheckinLayer::goodReply(bool ok, const nlohmann::json& reply) {
    return ok && reply.is_object() && json::number(reply, "code") == std::optional<double>(0) &&
           reply.contains("data") && reply["data"].is_object();
}

void CheckinLayer::requestState(bool first) {
    std::weak_ptr<CheckinLayer> weak = std::static_pointer_cast<CheckinLayer>(shared_from_this());
    Utils::getCheckinInfo([weak, first](bool ok, const nlohmann::json& reply) {
        auto self = weak.lock();
        if (!self) {
            return;
        }
        if (!goodReply(ok, reply)) {
            toast(kInfoFailed);
            // Before the first state there is no layout to show, so the layer goes away; a later
            // failure keeps the drawn popup and only shows the message.
            if (first) {
                self->removeFromParent();
            }
            return;
        }
        self->checkinData = reply["data"];
        if (first) {
            self->initCSB();
        } else {
            self->refreshCheckin();
        }
    });
}

void CheckinLayer::initCSB() {
    auto root = ExternalFun::loadCSB(base::appdf().csb_res[kLayoutKey], this);
    node_item = root ? root->getChildByName("node_item") : nullptr;
    if (!node_item) {
        base::print{"CheckinLayer: the layout does not load"};
        removeFromParent();
        return;
    }
    ExternalFun::playOpenLayerAnimation(node_item);
    std::weak_ptr<CheckinLayer> weak = std::static_pointer_cast<CheckinLayer>(shared_from_this());
    // The tag set here is what the click handler reads back from the sender, so buttons and day
    // cells share the one dispatch in onButtonClicked(). A missing button is passed on as null and
    // kept as such in its field.
    const auto wire = [&](const char* name, int tag) {
        auto button = node_item->getChildByName(name);
        if (button) {
            button->setTag(tag);
        }
        plaza::onPress(button, [weak](engine::Widget* sender) {
            if (auto self = weak.lock()) {
                self->onButtonClicked(sender->getTag(), sender);
            }
        });
        return button;
    };
    btn_close = wire("btn_close", BT_CLOSE);
    btn_shop = wire("btn_shop", BT_SHOP);
    btn_checkin = wire("btn_checkin", BT_CHECKIN);
    node_time = node_item->getChildByName("node_time");
    txt_next_time = plaza::child(node_time, {"txt_next_time"});
    initCheckin();
}

// Click listeners are added once here, and redraws go through refreshCheckin(), which adds none;
// the cell's tag is read at the time of the click, after drawState() has set it.
void CheckinLayer::initCheckin() {
    drawState();
    std::weak_ptr<CheckinLayer> weak = std::static_pointer_cast<CheckinLayer>(shared_from_this());
    for (int i = 1; i <= kDays; ++i) {
        if (auto cell = node_item->getChildByName<engine::Widget>("btn_item_" + std::to_string(i))) {
            cell->addClickEventListener([weak](engine::Widget* sender) {
                if (auto self = weak.lock()) {
                    self->onButtonClicked(sender->getTag(), sender);
                }
            });
        }
    }
}

void CheckinLayer::refreshCheckin() {
    drawState();
}

void CheckinLayer::drawState() {
    if (!node_item) {
        return;
    }
    const auto today = static_cast<int>(json::number(checkinData, "today").value_or(0));
    const auto completed = static_cast<int>(json::number(checkinData, "completedDay").value_or(0));
    // Today counts as done when the last completed day equals it: today 3 with completedDay 2
    // offers the check-in, and with completedDay 3 starts the countdown.
    const bool done = completed == today;
    index = today;
    if (done) {
        showTime(true, static_cast<int64_t>(json::number(checkinData, "nextTime").value_or(0)));
        showBtnCheckin(false);
    } else {
        showTime(false, 0);
        showBtnCheckin(true);
    }
    // A named local, so that both branches below are lvalues and rewards can refer to the array in
    // checkinData without copying it.
    const nlohmann::json empty = nlohmann::json::array();
    const nlohmann::json& rewards =
        checkinData.contains("dayDay") && checkinData["dayDay"].is_array() ? checkinData["dayDay"] : empty;
    // The run can be longer than the grid, and the last cell stands for day 7 and all later days:
    // today 9 gives cell 7.
    const int todayCell = std::min(today, kDays);
    for (int i = 1; i <= kDays; ++i) {
        auto cell = node_item->getChildByName<engine::Widget>("btn_item_" + std::to_string(i));
        if (!cell) {
            continue;
        }
        cell->setTag(BT_CHECKIN);
        const std::string day = std::to_string(i);
        plaza::setText(cell->getChildByName("txt_title"), i < kDays ? "DAY " + day : "DAY " + day + "+");
        const auto slot = static_cast<size_t>(i - 1);
        plaza::setText(cell->getChildByName("txt_gold"),
                       slot < rewards.size() ? "₹" + cellAmount(rewards[slot]) : std::string());
        // The last cell needs its own rule, since it covers many days. With today 9 and
        // completedDay 8, cells 1 to 6 are ticked but cell 7 is not, as day 9 is still open; a
        // plain i <= completed would tick it.
        const bool ticked = i < kDays ? i <= completed : done && today >= kDays;
        plaza::show(cell->getChildByName("img_select"), ticked);
        plaza::show(cell->getChildByName("Sprite2"), ticked || i == todayCell);
        // Only today's cell is enabled, and once the day is done it stays enabled but takes no
        // touch, so a second tap sends nothing.
        if (i == todayCell) {
            cell->setEnabled(true);
            cell->setTouchEnabled(!done);
        } else {
            cell->setEnabled(false);
        }
    }
    if (!done) {
        const auto slot = static_cast<size_t>(todayCell - 1);
        // The lower bound matters when today is 0: the slot is then -1 cast to size_t, which is no
        // valid index. A missing or non-numeric reward leaves the optional empty.
        const auto reward = todayCell >= 1 && slot < rewards.size() ? json::numberOf(rewards[slot]) : std::nullopt;
        // Without a reward for today the label shows the sign alone.
        plaza::setText(plaza::child(btn_checkin, {"text_gold"}),
                       "₹" + (reward ? base::numberToText(*reward) : std::string()));
    }
}

void CheckinLayer::showTime(bool counting, int64_t seconds) {
    if (!node_time) {
        return;
    }
    // Each redraw comes through here, so the running countdown is stopped first; two actions on
    // the node would take two seconds off for every one that passes.
    node_time->stopActionByTag(kCountdownTag);
    if (!counting || seconds <= 0) {
        node_time->setVisible(false);
        return;
    }
    time = seconds;
    plaza::setText(txt_next_time, Utils::secondsToTime(time));
    node_time->setVisible(true);
    // The repeating action belongs to a child of this layer, so it holds the layer weakly to avoid
    // an ownership cycle.
    std::weak_ptr<CheckinLayer> weak = std::static_pointer_cast<CheckinLayer>(shared_from_this());
    auto step = engine::RepeatForever::create(engine::Sequence::create(
        engine::DelayTime::create(1), engine::CallFunc::create([weak] {
            if (auto self = weak.lock()) {
                self->tick();
            }
        })));
    step->setTag(kCountdownTag);
    node_time->runAction(step);
}

// The zero is shown for one step before the new state is requested: from 2 the label goes to 1,
// then to 0, and the third tick stops the action, hides the node and calls requestState(false).
void CheckinLayer::tick() {
    if (time > 0) {
        --time;
        plaza::setText(txt_next_time, Utils::secondsToTime(time));
        return;
    }
    node_time->stopActionByTag(kCountdownTag);
    node_time->setVisible(false);
    requestState(false);
}

void CheckinLayer::showBtnCheckin(bool shown) {
    plaza::show(btn_checkin, shown);
}

// The request takes no day. The reply carries the whole new state, so the ticks and the countdown
// come from the server's answer and nothing is marked done beforehand; on failure the old drawing
// stays.
void CheckinLayer::sendCheckinData(int /*day*/) {
    std::weak_ptr<CheckinLayer> weak = std::static_pointer_cast<CheckinLayer>(shared_from_this());
    Utils::sendCheckin([weak](bool ok, const nlohmann::json& reply) {
        auto self = weak.lock();
        if (!self) {
            return;
        }
        if (!goodReply(ok, reply)) {
            toast(kCheckinFailed);
            return;
        }
        self->checkinData = reply["data"];
        self->refreshCheckin();
    });
}

void CheckinLayer::onButtonClicked(int tag, engine::Widget* /*button*/) {
    switch (tag) {
    case BT_CLOSE:
        removeFromParent();
        break;
    case BT_SHOP:
        if (auto hall = _scene.lock()) {
            // The hall switches to the shop before this popup removes itself.
            hall->onChangeShowMode(YL::SCENE_SHOP);
        }
        removeFromParent();
        break;
    case BT_CHECKIN:
        sendCheckinData(index);
        break;
    default:
        break;
    }
}

} // namespace client
