/*
 * Shows the player's mail as a scrolling list, opens single mails and deletes those already read.
 * When the hall holds mail, the page works on the very same JSON array, so marking, deleting and
 * sorting here also change the hall's list. The table view asks for its rows through callbacks
 * that read this array, so it must be reloaded after the array changes in size or order. Opening a
 * mail and leaving the page both write the list to the mail file, the latter after sorting unread
 * mail to the front.
 */
#include "client/plaza/views/layer/plaza/NoticeLayerEx.h"

#include "base/app/models/AppDF.h"
#include "base/logger.h"
#include "client/app/views/layer/other/Toast.h"
#include "client/external/ExternalFunLayout.h"
#include "client/external/ExternalFunSound.h"
#include "client/external/Utils.h"
#include "client/plaza/models/JsonFields.h"
#include "client/plaza/models/yl.h"
#include "client/plaza/views/HallScene.h"
#include "client/plaza/views/layer/plaza/PlazaWidgets.h"
#include "engine/Director.h"
#include "engine/TableView.h"
#include "engine/UserDefault.h"
#include "engine/Widget.h"

#include <algorithm>

namespace client {

using Json = nlohmann::json;

namespace {

// A mail's status, absent counting as 0 (unread).
double statusOf(const Json& mail) {
    return json::number(mail, "status").value_or(0);
}

double idxOf(const Json& mail) {
    return json::number(mail, "idx").value_or(0);
}

// The list as the file keeps it: the fields a mail lacks are left out; an empty list is "{}".
Json fileForm(const Json& mails) {
    if (!mails.is_array() || mails.empty()) {
        return Json::object();
    }
    Json out = Json::array();
    for (const auto& mail : mails) {
        Json item = Json::object();
        // {"idx": 5, "title": null} is written as {"idx": 5}. An entry that is no object becomes
        // an empty object, so the number of entries stays the same.
        if (mail.is_object()) {
            for (const auto& [key, value] : mail.items()) {
                if (!value.is_null()) {
                    item[key] = value;
                }
            }
        }
        out.push_back(std::move(item));
    }
    return out;
}

} // namespace

NoticeLayer::Ptr NoticeLayer::create(const std::shared_ptr<HallScene>& hall) {
    auto layer = std::make_shared<NoticeLayer>();
    layer->scene = hall;
    plaza::dim(*layer, 180);
    if (!layer->build()) {
        return nullptr;
    }
    return layer;
}

bool NoticeLayer::build() {
    root_ = ExternalFun::loadCSB(base::appdf().csb_res[kLayoutKey], this);
    panel_ = root_ ? root_->getChildByName("myMail_Panel") : nullptr;
    template_ = root_ ? root_->getChildByName("myMailDemo") : nullptr;
    mailInfo_ = root_ ? root_->getChildByName("mymailMailInfo") : nullptr;
    // A failed load leaves all three pointers null, so this one check covers it too.
    if (!panel_ || !template_ || !mailInfo_) {
        base::print{"NoticeLayer: the layout misses its list panel, row or mail view"};
        return false;
    }
    // The template only serves as the source of clones; cellAt makes each clone visible again.
    template_->setVisible(false);
    ExternalFun::autoScaleUI(panel_);
    std::weak_ptr<NoticeLayer> weak = std::static_pointer_cast<NoticeLayer>(shared_from_this());
    plaza::onPress(panel_->getChildByName("btn_close"), [weak](engine::Widget*) {
        if (auto self = weak.lock()) {
            self->onButtonMailPanelClose();
        }
    });
    plaza::onPress(panel_->getChildByName("deletmail"), [weak](engine::Widget*) {
        if (auto self = weak.lock()) {
            self->onButtonMailPanelDelete();
        }
    });

    // The list panel: the hall's own list when it holds mail, else a list of the page's own.
    auto hall = scene.lock();
    // Shares the hall's pointer instead of copying the array. An empty or malformed list leaves it
    // null, and that also selects the "no mail" look below.
    std::shared_ptr<Json> hallMails;
    if (hall && hall->m_tabSystemNotice && hall->m_tabSystemNotice->emaillist &&
        hall->m_tabSystemNotice->emaillist->is_array() && !hall->m_tabSystemNotice->emaillist->empty()) {
        hallMails = hall->m_tabSystemNotice->emaillist;
    }
    plaza::show(panel_->getChildByName("nomailsp"), !hallMails);
    plaza::show(panel_->getChildByName("deletmail"), hallMails != nullptr);
    mail_tab = hallMails ? hallMails : std::make_shared<Json>(Json::array());
    // The highest mail idx seen so far, kept across runs; updataMyMailTable raises it and stores
    // it again.
    mailmaxid = engine::UserDefault::getInstance().getInt(kMaxIdxKey, 0);
    // The extra 20 becomes the gap between rows, since cellAt centres each row in its cell.
    cellSize = {kRowWidth, template_->getContentSize().height + 20};

    // The mail view.
    mailInfo_->setVisible(false);
    plaza::onPress(plaza::child(mailInfo_, {"anima_panel", "closebt"}), [weak](engine::Widget*) {
        if (auto self = weak.lock()) {
            self->mailInfo_->setVisible(false);
        }
    });
    // Comes after mail_tab and cellSize are set, because the table's callbacks read both.
    loadMail();
    return true;
}

Json& NoticeLayer::mails() {
    // Repairs a missing or malformed list by putting a new array in its place. A reference
    // returned earlier does not follow such a replacement, so fetch the list anew in each method.
    if (!mail_tab || !mail_tab->is_array()) {
        mail_tab = std::make_shared<Json>(Json::array());
    }
    return *mail_tab;
}

void NoticeLayer::loadMail() {
    // The table is created on the first call; later calls only reload it.
    if (!mail_listview) {
        auto area = panel_->getChildByName("panel");
        const engine::Size size = area ? area->getContentSize() : engine::Size{kRowWidth, 400};
        std::weak_ptr<NoticeLayer> weak = std::static_pointer_cast<NoticeLayer>(shared_from_this());
        engine::TableView::DataSource source;
        // The layer owns the table, and the table owns these callbacks. A strong pointer in them
        // would close a cycle and keep the layer alive after its removal.
        source.cellSize = [weak](engine::TableView*, long) {
            auto self = weak.lock();
            return self ? self->cellSize : engine::Size{};
        };
        source.cellAtIndex = [weak](engine::TableView*, long idx) {
            auto self = weak.lock();
            return self ? self->cellAt(idx) : nullptr;
        };
        source.numberOfCells = [weak](engine::TableView*) {
            auto self = weak.lock();
            return self ? static_cast<long>(self->mails().size()) : 0L;
        };
        mail_listview = engine::TableView::create(std::move(source), size);
        mail_listview->setName("mail_listview");
        engine::TableView::Delegate delegate;
        delegate.cellTouched = [weak](engine::TableView*, engine::TableViewCell* cell) {
            if (auto self = weak.lock(); self && cell) {
                self->ClickMailCell(cell->getIdx());
            }
        };
        mail_listview->setDelegate(std::move(delegate));
        if (area) {
            mail_listview->setAnchorPoint(area->getAnchorPoint());
            mail_listview->setPosition(area->getPosition());
        }
        // Above the panel's other widgets.
        panel_->addChild(mail_listview, 100);
    }
    mail_listview->reloadData();
}

std::shared_ptr<engine::TableViewCell> NoticeLayer::cellAt(long idx) {
    auto cell = mail_listview->dequeueCell();
    if (!cell) {
        cell = engine::TableViewCell::create();
    }
    // A reused cell still carries the row of another mail, so it is emptied before the new clone
    // goes in.
    cell->removeAllChildren();
    auto row = template_->clone();
    row->setName("mail_row");
    row->setVisible(true);
    // Anchored at its centre, the row shrinks and grows around its middle while pressed.
    row->setAnchorPoint({0.5f, 0.5f});
    row->setPosition(cellSize.width / 2, cellSize.height / 2);
    if (auto widget = std::dynamic_pointer_cast<engine::Widget>(row)) {
        // The row scales while pressed and leaves the tap to the table.
        widget->setTouchEnabled(true);
        widget->setSwallowTouches(false);
        widget->addTouchEventListener([](engine::Widget* sender, engine::Widget::TouchEventType type) {
            if (type == engine::Widget::TouchEventType::Began) {
                sender->setScale(static_cast<float>(YL::btscale));
            } else if (type != engine::Widget::TouchEventType::Moved) {
                // Moved is left out so that the row keeps its pressed size while the finger
                // slides; the end and the cancelling of a touch both restore it.
                sender->setScale(1);
            }
        });
    }
    cell->addChild(row);
    const auto& list = mails();
    if (idx >= 0 && static_cast<size_t>(idx) < list.size()) {
        fillRow(row, list[static_cast<size_t>(idx)]);
    }
    return cell;
}

void NoticeLayer::fillRow(const std::shared_ptr<engine::Node>& row, const Json& mail) {
    // Just the value 1 counts as read; a mail without a status shows the unread mark.
    const bool read = statusOf(mail) == 1;
    plaza::show(row->getChildByName("yidu_img"), read);
    plaza::show(row->getChildByName("weidu_img"), !read);
    plaza::setText(row->getChildByName("mailContent"), json::text(mail, "title").value_or(""));
    plaza::setText(row->getChildByName("time_text"), json::text(mail, "createtime").value_or(""));
    plaza::setText(row->getChildByName("send_text"), "Sender：" + json::text(mail, "sender").value_or(""));
}

void NoticeLayer::ClickMailCell(long idx) {
    auto& list = mails();
    // Guards against an index from before the list became shorter.
    if (idx < 0 || static_cast<size_t>(idx) >= list.size()) {
        return;
    }
    ExternalFun::playClickEffect();
    Json& mail = list[static_cast<size_t>(idx)];
    // The marks are switched directly on the cell, which spares a reload of the whole table. A row
    // without a cell at the moment gets its marks from fillRow when it is next built.
    if (auto cell = mail_listview->cellAtIndex(idx)) {
        if (auto row = cell->getChildByName("mail_row")) {
            plaza::show(row->getChildByName("yidu_img"), true);
            plaza::show(row->getChildByName("weidu_img"), false);
        }
    }
    // Setting a key on a JSON number or string throws, so only objects are marked.
    if (mail.is_object()) {
        mail["status"] = 1;
    }
    // The receipt goes also for a mail read before.
    Utils::checkMobileEmail(json::text(mail, "idx").value_or(""));
    // A copy, since a reference into the array would dangle once the array grows or loses entries.
    const Json shown = mail;
    // Called without a reply, it adds no mail and just saves the new status.
    updataMyMailTable();
    showMailInfo(shown);
}

void NoticeLayer::showMailInfo(const Json& mail) {
    mailInfo_->setVisible(true);
    auto anima = mailInfo_->getChildByName("anima_panel");
    if (anima) {
        ExternalFun::playOpenLayerAnimation(anima);
    }
    plaza::setText(plaza::child(anima, {"content_text"}), "   " + json::text(mail, "content").value_or(""));
    plaza::setText(plaza::child(anima, {"time_text"}), json::text(mail, "createtime").value_or(""));
}

void NoticeLayer::onButtonMailPanelDelete() {
    auto& list = mails();
    size_t removed = 0;
    // Runs from the back so that an erase does not shift entries still to be visited. With read,
    // unread, read it erases index 2, passes 1 and erases 0. The test comes before the decrement,
    // so the unsigned index is in range inside the body and an empty list skips the loop.
    for (size_t i = list.size(); i-- > 0;) {
        if (statusOf(list[i]) == 1) {
            list.erase(list.begin() + static_cast<std::ptrdiff_t>(i));
            ++removed;
        }
    }
    // The request names no mail: the server deletes the player's read mails.
    Utils::deleteMobileEmail();
    if (removed > 0) {
        showToast(nullptr, yl().getLanguage("mail_tips_1"));
        // Puts the highest idx first before loadMail rebuilds the rows from the list.
        sortByIdx(list);
    } else {
        showToast(nullptr, yl().getLanguage("mail_tips_2"));
    }
    loadMail();
}

void NoticeLayer::onButtonMailPanelClose() {
    auto hall = scene.lock();
    if (!hall) {
        return;
    }
    if (hall->msgRedPointSp) {
        // Sets the hall's red dot both ways: it stays on while an unread mail is left and goes off
        // otherwise.
        hall->msgRedPointSp->setVisible(anyUnread(mails()));
    }
    hall->onKeyBack();
}

void NoticeLayer::updataMyMailTable(const std::optional<Json>& reply) {
    auto& list = mails();
    // A reply without a result counts as 0 and is ignored. The contains test must precede the
    // access, because reading an absent key from a constant JSON object is undefined.
    if (reply && reply->is_object() && json::number(*reply, "result").value_or(0) != 0 && reply->contains("list") &&
        (*reply)["list"].is_array()) {
        for (const auto& mail : (*reply)["list"]) {
            // New mails go to the end as they come, with no sorting and no test for duplicates.
            list.push_back(mail);
            // With mailmaxid at 7, mails with idx 5 and 9 leave it at 7 and then raise it to 9.
            mailmaxid = std::max(mailmaxid, static_cast<long long>(idxOf(mail)));
        }
    }
    plaza::show(panel_->getChildByName("nomailsp"), list.empty());
    plaza::show(panel_->getChildByName("deletmail"), !list.empty());
    engine::UserDefault::getInstance().setInt(kMaxIdxKey, mailmaxid);
    HallScene::writeJsonFile(HallScene::kMyMailFile, fileForm(list));
}

void NoticeLayer::onExitTransitionStart() {
    LayerColor::onExitTransitionStart();
    // Sorted before the write, so the file holds the list in its new order.
    sortOnLeaving(mails());
    updataMyMailTable();
}

void NoticeLayer::sortOnLeaving(Json& list) {
    if (!list.is_array()) {
        return;
    }
    // Lower status first, then unread mails by falling idx. Unread 5, read 3, unread 9, read 8
    // becomes 9, 5, 3, 8: read mails compare as equal, and the stable sort keeps them in their
    // former order.
    std::stable_sort(list.begin(), list.end(), [](const Json& a, const Json& b) {
        const double ka = statusOf(a);
        const double kb = statusOf(b);
        if (ka != kb) {
            return ka < kb;
        }
        return ka == 0 && idxOf(a) > idxOf(b);
    });
}

void NoticeLayer::sortByIdx(Json& list) {
    if (!list.is_array()) {
        return;
    }
    // A mail without idx counts as 0 and so lands behind those with a positive one.
    std::stable_sort(list.begin(), list.end(), [](const Json& a, const Json& b) { return idxOf(a) > idxOf(b); });
}

bool NoticeLayer::anyUnread(const Json& list) {
    if (!list.is_array()) {
        return false;
    }
    // An empty list gives false. Only a status of 0 or a missing one counts as unread here.
    return std::any_of(list.begin(), list.end(), [](const Json& mail) { return statusOf(mail) == 0; });
}

} // namespace client
