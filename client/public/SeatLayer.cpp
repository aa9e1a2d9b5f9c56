/*
 * Places the seats around a card table and turns a tap on one into a sit-down request to the host.
 * onSitDownClick only checks and asks; the seats themselves change when onGetSitDown,
 * onGetSitDownInfo or onGetSitDownLeave is called with the outcome. Seats are numbered from 1 here
 * while the host's seat indexes start at 0, so the methods that meet an index convert it. The host
 * is held weakly, and whatever needs it is skipped once it is gone. m_nSelfSitIdx remembers the
 * player's own seat and is empty while there is none.
 */
#include "client/public/SeatLayer.h"

#include "base/NumberText.h"
#include "base/logger.h"
#include "client/app/views/layer/other/QueryDialog.h"
#include "client/app/views/layer/other/Toast.h"
#include "client/external/ExternalFunLayout.h"
#include "client/external/ExternalFunScore.h"
#include "client/plaza/models/GlobalUserItem.h"
#include "client/plaza/models/yl.h"
#include "client/public/SitRoleNode2.h"
#include "engine/Director.h"

#include <fmt/printf.h>

namespace client {
namespace {

// The fitted places are moved this much further down (or, with the upward fit, less far up).
constexpr float kFitOffset = 10;

const std::array<engine::Vec2, SeatLayer::kSeats> kSeatPlaces = {{
    {1169, 460},
    {55, 460},
    {55, 300},
    {55, 143},
    {1212, 302},
    {1156, 142},
}};
// Each place lies 60 above that of its seat before fitting, as 520 against 460 for seat 1. In both
// tables entry n - 1 belongs to seat n.
const std::array<engine::Vec2, SeatLayer::kSeats> kGoldPlaces = {{
    {1239, 520},
    {121, 520},
    {74, 360},
    {129, 203},
    {1282, 362},
    {1226, 202},
}};

// A language text with its one placeholder filled; a text that is no format shows as it stands.
std::string formatted(const char* key, const std::string& value) {
    const std::string text = yl().getLanguage(key);
    try {
        return fmt::sprintf(text, value);
    } catch (const std::exception&) {
        return text;
    }
}

} // namespace

SeatLayer::Ptr SeatLayer::create(const std::weak_ptr<SeatLayerHost>& scene, bool upward) {
    auto layer = std::make_shared<SeatLayer>();
    layer->setContentSize(engine::Director::getInstance().getVisibleSize());
    layer->scene_ = scene;
    // build calls shared_from_this, which works only once a shared pointer owns the layer, so it
    // cannot be part of the constructor.
    layer->build(upward);
    return layer;
}

void SeatLayer::build(bool upward) {
    // Copied from the constant tables because the fitting below works on this layer's own lists.
    seatpos.assign(kSeatPlaces.begin(), kSeatPlaces.end());
    seatgoldpos.assign(kGoldPlaces.begin(), kGoldPlaces.end());
    ExternalFun::FixScalePoint(&seatpos, std::nullopt, upward, kFitOffset);
    ExternalFun::FixScalePoint(&seatgoldpos, std::nullopt, upward, kFitOffset);
    // The seats are children of the layer, so a strong reference back to it would form a cycle and
    // neither would be freed.
    std::weak_ptr<SeatLayer> self = std::static_pointer_cast<SeatLayer>(shared_from_this());
    for (int n = 1; n <= kSeats; ++n) {
        SitRoleNode::Ptr node;
        // Seats 1 and 2 use the base kind and the rest SitRoleNode2; all are kept as SitRoleNode
        // pointers, so later calls treat them alike.
        if (n <= 2) {
            node = SitRoleNode::create(self, n);
        } else {
            node = SitRoleNode2::create(self, n);
        }
        node->setTag(n);
        ExternalFun::FixScaleUI(node);
        node->setPosition(seatpos[static_cast<size_t>(n - 1)]);
        addChild(node);
        seats_[static_cast<size_t>(n - 1)] = node;
    }
}

// Takes a seat number from 1 and gives null outside the range, which lets callers pass on
// unchecked numbers and simply skip a null seat.
SitRoleNode::Ptr SeatLayer::seat(int seat) const {
    if (seat < 1 || seat > kSeats) {
        return nullptr;
    }
    return seats_[static_cast<size_t>(seat - 1)];
}

void SeatLayer::updateScore(std::optional<int> seatNumber, std::optional<double> score) {
    if (!seatNumber || !score) {
        return;
    }
    if (auto node = seat(*seatNumber)) {
        node->updateScore(score);
    }
}

void SeatLayer::showNumberAct(int seatIndex, const UserItemPtr& user, double change) {
    // Takes an index from 0: index 0 is seat 1, and -1 becomes seat 0, which seat() answers with
    // null.
    if (auto node = seat(seatIndex + 1)) {
        node->gameEndScoreChange(user, change);
    }
}

void SeatLayer::shakechair(int seatNumber) {
    if (auto node = seat(seatNumber)) {
        node->shakechair(seatNumber);
    }
}

void SeatLayer::sendSitDown(int /*seat*/) {}

void SeatLayer::onGetSitDownInfo(const std::vector<uint16_t>& chairs) {
    // Every seat is cleared first, so those missing from the list end up empty.
    resetSitDown();
    auto host = scene_.lock();
    if (!host) {
        return;
    }
    for (size_t i = 0; i < chairs.size(); ++i) {
        // The position in the list is the seat and the value is the chair: {INVALID_CHAIR, 7}
        // leaves seat 1 empty and puts the user of chair 7 on seat 2.
        if (chairs[i] == INVALID_CHAIR) {
            continue;
        }
        if (auto user = host->GetTableUserItem(chairs[i])) {
            onGetSitDown(static_cast<int>(i) + 1, user, false);
        }
    }
}

void SeatLayer::resetSitDown() {
    for (int n = 1; n <= kSeats; ++n) {
        auto node = seat(n);
        if (!node) {
            break;
        }
        node->reSet();
    }
}

void SeatLayer::onGetSitDown(int seatNumber, const UserItemPtr& user, bool blink) {
    auto node = seat(seatNumber);
    if (!node) {
        return;
    }
    node->onSitDown(user, blink);
    // The own user id is optional and is tested before it is read; while it is unset, no seat is
    // taken for the player's own.
    if (user && GlobalUserItem().dwUserID && user->dwUserID == *GlobalUserItem().dwUserID) {
        m_nSelfSitIdx = seatNumber;
    }
}

void SeatLayer::onGetSitDownLeave(std::optional<int> seatIndex) {
    auto host = scene_.lock();
    // The order matters: the host must be known to exist before its invalid index can be read.
    if (!seatIndex || !host || *seatIndex == host->seatConstants().SEAT_INVALID_INDEX) {
        return;
    }
    const int seatNumber = *seatIndex + 1;
    // A reference to the host's own map, keyed by seat number, so the erase below takes the user
    // out for the host too.
    auto& users = host->sitDownUsers();
    if (auto found = users.find(seatNumber); found != users.end()) {
        // An entry may hold a null node; it is erased all the same. A real node is detached from
        // the scene before the map drops its reference.
        if (found->second) {
            found->second->removeFromParent();
        }
        users.erase(found);
    }
    if (m_nSelfSitIdx == seatNumber) {
        m_nSelfSitIdx.reset();
    }
}

void SeatLayer::ask(int seatNumber, uint16_t chair) {
    // Converts back to the host's index, so seat 3 is sent as 2. The host is locked again because
    // the confirmation may come long after the tap.
    if (auto host = scene_.lock()) {
        host->sendSitDown(seatNumber - 1, chair);
    }
}

void SeatLayer::onSitDownClick(int seatNumber) {
    auto host = scene_.lock();
    if (!host) {
        return;
    }
    const auto me = host->getMeUserItem();
    // An empty m_nSelfSitIdx equals no seat number, so a player without a seat passes. A tap on
    // one's own seat is ignored silently, while a tap on another seat gets the message below.
    if (!me || m_nSelfSitIdx == seatNumber) {
        return;
    }
    if (m_nSelfSitIdx) {
        showToast(this,
                  formatted("seat_layer_tips_1", base::numberToText(static_cast<long long>(*m_nSelfSitIdx))));
        return;
    }
    auto& users = host->sitDownUsers();
    // An entry with a null node counts as a free seat.
    if (auto found = users.find(seatNumber); found != users.end() && found->second) {
        // A node that is not a SeatUser gives no name, and the message then starts with an empty
        // one.
        const auto* user = dynamic_cast<const SeatUser*>(found->second.get());
        showToast(this, (user ? user->getNickName() : std::string()) + yl().getLanguage("seat_layer_tips_2"));
        return;
    }
    const SitDownConfig& rule = host->sitDownConfig();
    const SeatConstants kinds = host->seatConstants();
    const uint16_t chair = me->wChairID;
    // The kinds are values supplied by the host at run time, so they are compared one after
    // another and cannot be case labels. A type that matches none of them sends nothing.
    if (rule.occupyseatType == kinds.OCCUPYSEAT_CONSUMETYPE) {
        const std::string price = ExternalFun::ChangeScore(rule.lOccupySeatConsume);
        // A score equal to the price is enough; with a price of 500, 499 is turned away and 500
        // leads to the question.
        if (me->lScore < rule.lOccupySeatConsume) {
            showToast(this, formatted("seat_layer_tips_3", price));
            return;
        }
        std::weak_ptr<SeatLayer> weak = std::static_pointer_cast<SeatLayer>(shared_from_this());
        // Nothing is sent until the player confirms. The callback keeps the seat and chair from
        // the time of the tap, and holds the layer weakly so that a late answer to a layer already
        // gone does nothing.
        auto dialog = QueryDialog::create(formatted("seat_layer_tips_4", price),
                                          [weak, seatNumber, chair](bool ok, std::optional<int>) {
                                              if (auto self = weak.lock(); self && ok) {
                                                  self->ask(seatNumber, chair);
                                              }
                                          });
        dialog->setCanTouchOutside(false);
        addChild(dialog);
    } else if (rule.occupyseatType == kinds.OCCUPYSEAT_VIPTYPE) {
        // A member order equal to the required one passes: with 3 required, 3 sits down and 2 gets
        // the message.
        if (me->cbMemberOrder < rule.enVipIndex) {
            showToast(this, formatted("seat_layer_tips_5",
                                      base::numberToText(static_cast<long long>(rule.enVipIndex))));
            return;
        }
        ask(seatNumber, chair);
    } else if (rule.occupyseatType == kinds.OCCUPYSEAT_FREETYPE) {
        // This kind has a least score as well, but the request goes out without a question.
        if (me->lScore < rule.lOccupySeatFree) {
            showToast(this, formatted("seat_layer_tips_6", ExternalFun::ChangeScore(rule.lOccupySeatFree)));
            return;
        }
        ask(seatNumber, chair);
    }
}

} // namespace client
