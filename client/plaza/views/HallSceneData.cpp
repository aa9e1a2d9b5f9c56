// What the hall loads over HTTP when it is built: pay channels, the referral link, notices and mails,
// the activity icons with the first-recharge offer, the custom head id and the rooms of every game; and
// the withdrawable score from the logon server.

#include "base/NumberText.h"
#include "base/app/MyApp.h"
#include "base/app/models/AppDF.h"
#include "base/external/ExternalFun.h"
#include "base/logger.h"
#include "client/external/ExternalFunLayout.h"
#include "client/external/Utils.h"
#include "client/plaza/models/ClientFrame.h"
#include "client/plaza/models/GameServerItem.h"
#include "client/plaza/models/GlobalSwitch.h"
#include "client/plaza/models/GlobalUserItem.h"
#include "client/plaza/models/JsonFields.h"
#include "client/plaza/models/yl.h"
#include "client/plaza/views/HallScene.h"
#include "client/plaza/views/HallScenePrivate.h"
#include "client/plaza/views/layer/plaza/WalletKit.h"
#include "engine/Actions.h"
#include "engine/CSLoader.h"
#include "engine/ClippingNode.h"
#include "engine/Layout.h"
#include "engine/ListView.h"
#include "engine/ScrollView.h"
#include "engine/Sprite.h"
#include "engine/Timeline.h"
#include "engine/UserDefault.h"
#include "engine/Widget.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <map>

namespace client {

using base::print;
using Json = nlohmann::json;

namespace {

// The check-in icon is added to _AreaTop under this name, so the next activity reply can remove
// the old one before it adds another.
constexpr const char* kCheckinIconName = "checkinGiftIcon";
// The longest countdown of a first-recharge offer the hall takes: ten years of seconds.
constexpr long long kMaxOfferSeconds = 10LL * 366 * 24 * 3600;

// Whether a notice or mail counts as unread: `status` 0, or (for mails) absent.
bool unread(const Json& item, bool absentCounts) {
    // An entry without a usable status is decided by the caller: a mail {} counts as unread, a
    // notice {} as read. An entry that is not an object is treated the same way.
    if (!item.is_object() || !item.contains("status") || item["status"].is_null()) {
        return absentCounts;
    }
    const auto status = json::numberOf(item["status"]);
    // From here on only the value counts: 0 is unread, 1 is read, and a status that yields no
    // number is read, for mails too.
    return status && *status == 0;
}

bool anyUnread(const Json* list, bool absentCounts) {
    // A null pointer or a value that is not a list means nothing is unread. An empty list ends the
    // same way, because any_of over no items is false.
    if (!list || !list->is_array()) {
        return false;
    }
    return std::any_of(list->begin(), list->end(),
                       [&](const Json& item) { return unread(item, absentCounts); });
}

// An offer of the activity reply shows when it is there with any value but false.
bool offered(const Json& data, const char* key) {
    // This test has to come before the lookup: operator[] on a const Json requires the key to
    // exist.
    if (!data.contains(key)) {
        return false;
    }
    const Json& value = data[key];
    // Only null and false switch an offer off. The values 0, "" and {} still count as offered.
    return !value.is_null() && !(value.is_boolean() && !value.get<bool>());
}

// A layout file as a plain node (not sized to the window) with its timeline looping frames 0 to 90.
std::shared_ptr<engine::Node> iconNode(const std::string& file) {
    auto node = engine::CSLoader::createNode(file);
    if (!node) {
        return nullptr;
    }
    // The timeline is optional. A layout without one is still returned and just stands still.
    if (auto timeline = engine::CSLoader::createTimeline(file)) {
        node->runAction(timeline);
        timeline->gotoFrameAndPlay(0, 90, true);
    }
    return node;
}

// A holder of the given size for an icon in a list or scroll view.
std::shared_ptr<engine::Node> holder(float width, float height) {
    auto node = engine::Layout::create();
    // The size is set on the holder itself, so the space reserved for an icon does not depend on
    // the layout loaded into it.
    node->setContentSize({width, height});
    return node;
}

} // namespace

void HallScene::getPayChannel() {
    auto& table = yl();
    // Channels already loaded are kept for good. A missing or empty list counts as not loaded, so
    // after a failed request the next call asks again.
    if (table.payChannel && table.payChannel->is_array() && !table.payChannel->empty()) {
        return;
    }
    // The callback holds the hall only weakly. A reply that arrives after the hall has gone is
    // dropped and does not keep the hall alive.
    const std::weak_ptr<HallScene> weak = self();
    Utils::getChongzhiChenl([weak](bool ok, const Json& channels, const Json& limits, const Json& config) {
        auto hall = weak.lock();
        if (!hall || hall->gone() || !ok) {
            return;
        }
        auto& t = yl();
        // The references belong to the callback, so each part is copied into a new shared object.
        // Whoever still holds the previous object keeps the old data unchanged.
        t.payChannel = std::make_shared<Json>(channels);
        t.payData = std::make_shared<Json>(limits);
        t.payConfig = std::make_shared<Json>(config);
    });
}

void HallScene::requestSpreadUrl() {
    auto& df = base::appdf();
    // No request is sent; the link is put together locally. With dwGameID 1234 it is HTTP_OPSS
    // followed by "/?g=1234". It is not updated when dwGameID changes later, so this must run once
    // the id is known.
    df.SPREAD_URL = df.HTTP_OPSS + "/?g=" + std::to_string(GlobalUserItem().dwGameID);
}

void HallScene::requestNotice() {
    const std::weak_ptr<HallScene> weak = self();
    Utils::getNotice([weak](bool ok, const Json& value) {
        if (auto hall = weak.lock(); hall && !hall->gone()) {
            hall->onNoticeReply(ok, value);
        }
    });
}

void HallScene::onNoticeReply(bool ok, const nlohmann::json& value) {
    // A failed or malformed reply leaves the lists of the last good reply and the red dot as they
    // were.
    if (!ok || !value.is_object()) {
        return;
    }
    // Turns a missing list, or one of the wrong type, into an empty array. Both pointers in
    // m_tabSystemNotice are therefore set after this, and the code below can dereference them
    // without a test.
    auto listOf = [&](const char* key) {
        return std::make_shared<Json>(value.contains(key) && value[key].is_array() ? value[key]
                                                                                   : Json::array());
    };
    m_tabSystemNotice = SystemNotice{listOf("noticelist"), listOf("emaillist")};
    const Json& notices = *m_tabSystemNotice->noticelist;
    // The SystemNotice switch governs only the popups and the broadcast. The lists are stored and
    // the red dot is worked out without it.
    if (!notices.empty() && GlobalSwitch().getValue("SystemNotice")) {
        for (const auto& notice : notices) {
            // pop and scroll are separate flags: a notice with both at 1 opens a popup and is
            // broadcast as well. A missing flag compares as an empty optional, which never equals
            // 1.
            if (json::number(notice, "pop") == std::optional<double>(1)) {
                openPopLayer(json::text(notice, "content").value_or(""));
            }
            if (json::number(notice, "scroll") == std::optional<double>(1) && broadcast) {
                // The broadcast takes a list, so each scrolling notice is wrapped in an array of
                // its own. Two such notices lead to two calls with one element each.
                Json one = Json::array();
                one.push_back(Json{{"content", notice.contains("content") ? notice["content"] : Json("")}});
                broadcast->setNoticeData(std::make_shared<Json>(std::move(one)));
            }
        }
    }
    const Json& mails = *m_tabSystemNotice->emaillist;
    if (!mails.empty() && msgRedPointSp) {
        // The two lists follow different rules: a notice has to carry status 0, while a mail
        // without any status is enough to light the dot.
        msgRedPointSp->setVisible(anyUnread(&notices, false) || anyUnread(&mails, true));
    }
}

void HallScene::CheckNotic() {
    // Works from the lists saved on disk, not from m_tabSystemNotice, but judges them by the same
    // rules as onNoticeReply. Here two empty lists hide the dot.
    const Json notices = readJsonListFile(kNoticeMailFile);
    const Json mails = readJsonListFile(kMyMailFile);
    if (msgRedPointSp) {
        msgRedPointSp->setVisible(anyUnread(&notices, false) || anyUnread(&mails, true));
    }
}

void HallScene::openPopLayer(const std::string& text) {
    // A popup is opened only while no page is on top or the room list is. Over any other page the
    // text is dropped, not kept for later.
    const auto top = topPage();
    if (top && *top != YL::SCENE_ROOMLIST) {
        return;
    }
    auto pop = ExternalFun::loadCSB(base::appdf().csb_res["poplayer"], this);
    if (!pop) {
        return;
    }
    auto image = childOf(pop, "Image_bg");
    ExternalFun::FixScaleUI(image, true);
    setNodeText(childOf(image, "Text_1"), text);
    // The close button is a descendant of the popup and owns the listener. A strong pointer in
    // there would make the popup own itself, and it would never be freed.
    std::weak_ptr<engine::Node> weakPop = pop;
    if (auto close = std::dynamic_pointer_cast<engine::Widget>(childOf(image, "closebt"))) {
        close->setTouchEnabled(true);
        close->addTouchEventListener([weakPop](engine::Widget*, engine::Widget::TouchEventType type) {
            // A touch reports several phases. Only its end closes the popup, so a press that is
            // still held does nothing.
            if (type != engine::Widget::TouchEventType::Ended) {
                return;
            }
            if (auto p = weakPop.lock()) {
                p->removeFromParent();
            }
        });
    }
}

void HallScene::getSocketNewMassge() {
    auto& store = engine::UserDefault::getInstance();
    const int today = todayOfMonth();
    // The two flags only go into the log line. The effect of this method beyond that is the score
    // request at its end.
    const bool mailSeenToday = store.getInt(kMailBubbleDay, 0) == today;
    const bool kefuSeenToday = store.getInt(kKefuBubbleDay, 0) == today;
    print{"HallScene: bubbles seen today (mail, customer service):", mailSeenToday, kefuSeenToday};
    sendTradableScore();
}

void HallScene::sendTradableScore() {
    // Without a known user id the request goes out with 0.
    ClientFrame::getInstance().sendTradableScore(GlobalUserItem().dwUserID.value_or(0));
}

void HallScene::getCustomid() {
    const std::weak_ptr<HallScene> weak = self();
    Utils::getCustomid([weak](bool ok, const Json& reply) {
        auto hall = weak.lock();
        if (!hall || hall->gone() || !ok || !reply.is_object()) {
            return;
        }
        // A reply without a code fails here as well, since an empty optional differs from 0.
        if (json::number(reply, "code") != std::optional<double>(0) || !reply.contains("data")) {
            return;
        }
        // The upper bound is the largest 32-bit value, 4294967295, so the cast below cannot cut
        // anything off; 4294967296 would otherwise become 0. A missing or out-of-range id leaves
        // the stored one untouched.
        const auto id = json::integer(reply["data"], "customid", 0, 0xFFFFFFFFLL);
        if (id) {
            GlobalUserItem().db_dwCustomID = static_cast<uint32_t>(*id);
        }
    });
}

// --- Activity icons and the first-recharge offer ---------------------------------------------------------

void HallScene::getActivityConfig() {
    const std::weak_ptr<HallScene> weak = self();
    Utils::activityconfig([weak](bool ok, const Json& reply) {
        if (auto hall = weak.lock(); hall && !hall->gone()) {
            hall->onActivityReply(ok, reply);
        }
    });
}

void HallScene::onActivityReply(bool ok, const nlohmann::json& reply) {
    // Everything is checked before anything is removed, so an unusable reply leaves the icons of
    // the previous one in place.
    if (!ok || !reply.is_object() || !reply.contains("data") || !reply["data"].is_object() || !_AreaTop ||
        !panel_left) {
        return;
    }
    const Json& data = reply["data"];
    auto scroll = childOf(_AreaTop, "scrollView");
    if (scroll) {
        // The icons are rebuilt from each reply. Without clearing them first, a second reply would
        // put a new set on top of the old one.
        scroll->removeAllChildren();
    }
    _AreaTop->removeChildByName(kCheckinIconName);
    const auto& switches = GlobalSwitch();
    const float scrollWidth = scroll ? scroll->getContentSize().width : 0;
    // Counts the offers made so far and gives each its slot from the right edge, 150 wide. With a
    // scroll width of 450 and all three offered, the binding icon is second and lands at 450 - 300
    // = 150, the recharge icon third at 0. An offer is counted even when its switch is off, so its
    // slot stays empty.
    int position = 0;
    if (offered(data, "CheckIn")) {
        ++position;
        if (switches.getValue("plaza_btn_checkin")) {
            if (auto icon = iconNode("plaza/Aram/checkinGift/checkinGiftNode.csb")) {
                // giftNode only marks the place. This icon is a child of _AreaTop and not of the
                // scroll view, yet it has taken slot 1 there.
                if (auto gift = childOf(_AreaTop, "giftNode")) {
                    icon->setPosition(gift->getPosition());
                }
                _AreaTop->addChild(icon, 0, kCheckinIconName);
                d_->checkinIcon = icon;
                wireButton(childOf(icon, "btn"), BT_CHECKIN);
            }
        }
    }
    if (offered(data, "bindPhoneGift")) {
        ++position;
        if (switches.getValue("plaza_btn_binding") && scroll) {
            auto box = holder(150, 100);
            box->setPosition(scrollWidth - static_cast<float>(position) * 150, 0);
            // The holder is added below whether or not its layout loads, so a failed load leaves
            // an empty slot and the other icons do not move.
            if (auto icon = iconNode("plaza/Aram/bindingGift/bindingGiftNode.csb")) {
                // 75 is half of the holder's width of 150, which puts the icon's origin on its
                // middle line.
                icon->setPosition(75, 38);
                box->addChild(icon);
                wireButton(childOf(icon, "btn"), BT_BINGDINGMOBILEGIFT);
            }
            scroll->addChild(box);
        }
    }
    if (offered(data, "RechargeGift")) {
        ++position;
        if (switches.getValue("plaza_btn_rechargeGift") && scroll) {
            auto box = holder(150, 100);
            box->setPosition(scrollWidth - static_cast<float>(position) * 150, 0);
            if (auto icon = iconNode("plaza/Aram/rechargeGift/rechargeGiftNode.csb")) {
                icon->setScale(0.9f);
                icon->setPosition(75, 45);
                box->addChild(icon);
                wireButton(childOf(icon, "btn"), BT_EXCHANGE);
            }
            scroll->addChild(box);
        }
    }
    auto list = std::dynamic_pointer_cast<engine::ListView>(childOf(panel_left, "listView"));
    if (list) {
        // The first-recharge icon lives in this list of the left panel. Clearing it before the
        // offer is examined makes an offer that has ended disappear.
        list->removeAllItems();
    }
    const Json* first = data.contains("firstRecharge") && data["firstRecharge"].is_object()
                            ? &data["firstRecharge"]
                            : nullptr;
    // This offer has a stricter test than offered(): it has to be an object with an endTime above
    // 0. A missing endTime counts as 0.
    if (first && json::number(*first, "endTime").value_or(0) > 0) {
        // The record gets its own copy because firstRechargeTick counts endTime down in it, while
        // the reply is const.
        showFirstRecharge(list, std::make_shared<Json>(*first));
    } else {
        // A null record also tells firstRechargeTick to stop and take its box away, should one
        // still be running.
        firstRechargeData = nullptr;
    }
}

void HallScene::showFirstRecharge(const std::shared_ptr<engine::Node>& list,
                                  std::shared_ptr<nlohmann::json> record) {
    // Stored before the switch is looked at, so the record is available even when no icon is
    // shown.
    firstRechargeData = std::move(record);
    Json& offer = *firstRechargeData;
    const double reward = json::number(offer, "reward").value_or(0);
    const double minimum = json::number(offer, "mimAmount").value_or(0);
    // Seconds left; a count beyond what the clock text can hold is no offer.
    const double endTime = static_cast<double>(
        base::wholeWithin(json::number(offer, "endTime").value_or(0), 0, kMaxOfferSeconds).value_or(0));
    // A reward or mimAmount that is missing from the record goes in as 0.
    const long long percent = plaza::firstRechargeBonus(reward, minimum);
    // kMaxOfferSeconds is 316224000, so an endTime of 316224001 has become 0 above and ends here,
    // like an offer that has run out.
    if (!GlobalSwitch().getValue("plaza_btn_firstRecharge") || endTime <= 0) {
        return;
    }
    auto box = holder(200, 100);
    auto node = engine::CSLoader::createNode("plaza/Aram/firstChargeGift/firstChargeGiftNode.csb");
    if (!node) {
        return;
    }
    node->setPosition(100, 50);
    box->addChild(node);
    const std::weak_ptr<HallScene> weak = self();
    // The button sits inside the hall, so it holds the hall weakly. The record is read at the
    // moment of the click, which gives the popup the current object with the time already counted
    // down.
    wirePlainButton(childOf(node, "btn"), [weak] {
        auto hall = weak.lock();
        if (!hall) {
            return;
        }
        ScreenArgs args;
        args.record = hall->firstRechargeData;
        if (auto popup = createScreen(clientModule(screens::FirstReChargeGiftLayer), hall, args)) {
            hall->addChild(popup);
        }
    });
    // The shine sweeps the icon through a clip of its own shape.
    if (auto img = childOf(node, "img")) {
        auto stencil = engine::Sprite::create("plaza/Aram/firstChargeGift/img_1.png");
        auto clip = engine::ClippingNode::create(stencil);
        // Only where the stencil picture is more opaque than 0.8 does the shine show, so faint
        // edges of the picture stay dark.
        clip->setAlphaThreshold(0.8f);
        clip->setName("shine");
        // The image changes its parent from the layout to the clip. The local pointer keeps it
        // alive in between, and false leaves its actions uncleaned.
        img->removeFromParent(false);
        clip->addChild(img);
        node->addChild(clip);
        img->setPosition(-140, 80);
        // One round takes three seconds: two to slide 294 to the right and 140 down, a jump back
        // to the start, and one second of waiting there.
        img->runAction(engine::RepeatForever::create(
            engine::Sequence::create(engine::MoveTo::create(2, {154, -60}), engine::Place::create({-140, 80}),
                                     engine::DelayTime::create(1))));
    }
    setNodeText(childOf(node, "text_bouns"), "+" + std::to_string(percent) + "% Bouns");
    auto time = childOf(node, "text_time");
    // The clock is filled in at once, because the first tick comes only after a full second.
    setNodeText(time, Utils::secondsToTime(static_cast<int64_t>(endTime)));
    // The box owns the action that captures this pointer. A strong one would form a cycle and keep
    // the box alive after its removal from the list.
    std::weak_ptr<engine::Node> weakBox = box;
    box->runAction(engine::RepeatForever::create(
        engine::Sequence::create(engine::DelayTime::create(1), engine::CallFunc::create([weak, weakBox] {
                                     if (auto hall = weak.lock()) {
                                         hall->firstRechargeTick(weakBox);
                                     }
                                 }))));
    // A list view has to receive the box as an item to lay it out. Any other node takes it as a
    // plain child, and with no list the box is simply released.
    if (auto view = std::dynamic_pointer_cast<engine::ListView>(list)) {
        view->pushBackCustomItem(box);
    } else if (list) {
        list->addChild(box);
    }
}

void HallScene::firstRechargeTick(const std::weak_ptr<engine::Node>& item) {
    auto box = item.lock();
    if (!box) {
        return;
    }
    // The remaining time is read from the shared record on every tick; no counter is kept in the
    // box. Replacing the record with a new one therefore changes the clock, and the same range
    // check as at creation applies.
    const double endTime =
        firstRechargeData
            ? static_cast<double>(base::wholeWithin(json::number(*firstRechargeData, "endTime").value_or(0),
                                                    0, kMaxOfferSeconds)
                                      .value_or(0))
            : 0;
    // The box goes one tick after the clock reaches 0. With endTime 2 the first tick shows 1, the
    // second 0, and the third comes in here.
    if (!firstRechargeData || endTime <= 0) {
        box->stopAllActions();
        if (auto list = std::dynamic_pointer_cast<engine::ListView>(childOf(panel_left, "listView"))) {
            list->removeChild(box);
            // The list is refreshed after the removal so that its layout matches the items that
            // remain.
            list->refreshView();
        } else {
            box->removeFromParent();
        }
        return;
    }
    (*firstRechargeData)["endTime"] = endTime - 1;
    // showFirstRecharge adds the icon layout as the box's only child, so the first child is the
    // node with the clock. The empty test is needed because front() requires an element.
    auto node = box->getChildren().empty() ? nullptr : box->getChildren().front();
    setNodeText(childOf(node, "text_time"), Utils::secondsToTime(static_cast<int64_t>(endTime - 1)));
}

// --- Rooms ------------------------------------------------------------------------------------------------

void HallScene::refreshRoomList() {
    const std::weak_ptr<HallScene> weak = self();
    Utils::getRoomInfo([weak](bool ok, const Json& reply) {
        if (auto hall = weak.lock(); hall && !hall->gone()) {
            hall->onRoomListReply(ok, reply);
        }
    });
}

void HallScene::onRoomListReply(bool ok, const nlohmann::json& reply) {
    // A failed reply keeps the rooms already known. A reply with code 0 but no data list passes
    // this test and empties them.
    if (!ok || !reply.is_object() || json::number(reply, "code") != std::optional<double>(0)) {
        return;
    }
    // The map groups the rooms by kind and keeps the kinds sorted, so roomlist ends up in
    // ascending order of kind.
    std::map<int, std::vector<GameServerItem>> kinds;
    if (reply.contains("data") && reply["data"].is_array()) {
        for (const auto& item : reply["data"]) {
            if (auto room = GameServerItem::onInitFromHTTP(&item)) {
                kinds[room->wKindID].push_back(*room);
            }
        }
    }
    auto& user = GlobalUserItem();
    // Cleared only after the whole reply has been parsed, and refilled right below.
    user.roomlist.clear();
    for (auto& [kind, rooms] : kinds) {
        // Rooms with the same wSortID keep the order of the reply. Sort ids 3, 1, 1 become 1, 1,
        // 3, with the two equal rooms in their original sequence.
        std::stable_sort(rooms.begin(), rooms.end(), [](const GameServerItem& a, const GameServerItem& b) {
            return a.wSortID < b.wSortID;
        });
        for (size_t i = 0; i < rooms.size(); ++i) {
            // Room indexes start at 1 and run within one kind. They are the position after
            // sorting, so they must not be assigned before it.
            rooms[i]._nRoomIndex = static_cast<int>(i) + 1;
        }
        user.roomlist.push_back({kind, std::move(rooms)});
    }
    if (auto app = myApp()) {
        // Each game entry carries its own JSON list of rooms besides roomlist. Both are updated
        // here, or the entries would go on offering the old rooms.
        for (auto& entry : app->_gameList) {
            setRooms(entry, user.GetGameRoom(entry.gameid));
        }
    }
    // gameInfo may hold a list that no entry of the app shares, so it is updated on its own.
    if (gameInfo) {
        setRooms(*gameInfo, user.GetGameRoom(gameInfo->gameid));
    }
}

// --- Rooms of a game-list entry --------------------------------------------------------------------------

nlohmann::json HallScene::roomsToJson(const std::vector<GameServerItem>& rooms) {
    // The counterpart of roomsOf, which reads this list back. The key names here have to match
    // those that roomsOf and GameServerItem::onInitFromHTTP look up.
    Json list = Json::array();
    for (const auto& room : rooms) {
        Json entry = {{"wKindID", room.wKindID},           {"wSortID", room.wSortID},
                      {"wServerID", room.wServerID},       {"wServerPort", room.wServerPort},
                      {"wServerKind", room.wServerKind},   {"wServerType", room.wServerType},
                      {"lCellScore", room.lCellScore},     {"lEnterScore", room.lEnterScore},
                      {"szServerAddr", room.szServerAddr}, {"szServerName", room.szServerName}};
        // A room without an index gets no key at all, and roomsOf then leaves the index unset
        // again.
        if (room._nRoomIndex) {
            entry["_nRoomIndex"] = *room._nRoomIndex;
        }
        list.push_back(std::move(entry));
    }
    return list;
}

std::vector<GameServerItem> HallScene::roomsOf(const base::GameListItem& entry) {
    std::vector<GameServerItem> rooms;
    if (!entry.roomls || !entry.roomls->is_array()) {
        return rooms;
    }
    for (const auto& item : *entry.roomls) {
        if (auto room = GameServerItem::onInitFromHTTP(&item)) {
            // Set here in addition to what onInitFromHTTP reads. A missing value or one above
            // 65535 becomes 0, which has no flag set and so passes both tests of roomEnterCheck.
            room->wServerKind =
                static_cast<uint16_t>(json::integer(item, "wServerKind", 0, 0xFFFF).value_or(0));
            room->wServerType =
                static_cast<uint16_t>(json::integer(item, "wServerType", 0, 0xFFFF).value_or(0));
            // The lower bound is 1 because indexes start there, the upper one is the largest int,
            // so the cast is exact.
            if (const auto index = json::integer(item, "_nRoomIndex", 1, 0x7FFFFFFF)) {
                room->_nRoomIndex = static_cast<int>(*index);
            }
            rooms.push_back(std::move(*room));
        }
    }
    return rooms;
}

void HallScene::setRooms(base::GameListItem& entry, const std::vector<GameServerItem>& rooms) {
    // In place, so that copies of the entry (the hall's gameInfo, the enter info) see the new rooms.
    if (!entry.roomls) {
        // Only an entry without a list gets a new one. A copy taken before this point has its own
        // null pointer and does not share the new list.
        entry.roomls = std::make_shared<Json>();
    }
    *entry.roomls = roomsToJson(rooms);
}

} // namespace client
