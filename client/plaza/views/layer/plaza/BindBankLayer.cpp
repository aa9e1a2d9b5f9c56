/*
 * Collects a card number, payee, branch and a bank picked from a drop-down list, then binds them
 * after confirmation. A tap on a list item copies its label text into m_chosen, and confirming
 * looks that text up in the bank table, so the label is the key that ties list and table together.
 * The record shown to the player and the request differ: the record holds the bank's code, the
 * request only its name joined to the branch.
 */
#include "client/plaza/views/layer/plaza/BindBankLayer.h"

#include "base/external/ExternalFun.h"
#include "client/external/ExternalFunSound.h"
#include "client/plaza/models/GlobalUserItem.h"
#include "client/plaza/views/layer/plaza/WalletKit.h"
#include "engine/Actions.h"
#include "engine/Director.h"
#include "engine/EditBox.h"
#include "engine/Event.h"
#include "engine/EventDispatcher.h"
#include "engine/Layout.h"
#include "engine/ListView.h"
#include "engine/Text.h"

namespace client {

namespace {
constexpr float kItemHeight = 56;
constexpr int kListZ = 100;
} // namespace

// Each name is both the list label and the key compared byte for byte in onConfirm(), so a change
// to one character or space must match any items the layout brings itself. Keep the array size in
// the header equal to the rows: missing rows would become null pointers that the loops then read
// as text.
const std::array<std::pair<const char*, const char*>, 14> BankBankLayer::kBanks = {{
    {"中国工商银行", "ICBC"},
    {"中国农业银行", "ABC"},
    {"中国银行", "BOC"},
    {"中国建设银行 ", "CCB"},
    {"交通银行", "COMM"},
    {"招商银行", "CMB"},
    {"中信银行", "CITIC"},
    {"中国民生银行", "CMBC"},
    {"华夏银行", "HXB"},
    {"中国邮政储蓄银行", "PSBC"},
    {"浦发银行", "SPDB"},
    {"兴业银行", "CIB"},
    {"中国光大银行", "CEB"},
    {"平安银行", "PAB"},
}};

std::shared_ptr<BankBankLayer> BankBankLayer::create(const std::shared_ptr<HallScene>& /*hall*/) {
    auto layer = std::make_shared<BankBankLayer>();
    // Must follow make_shared, as build() takes weak pointers to the layer.
    layer->build();
    return layer;
}

void BankBankLayer::build() {
    auto bg = buildPopup(kLayout, false);
    // Ties each text field of the layout to the member that receives its edit box, so one loop can
    // replace all three.
    struct Field {
        const char* name;
        const char* placeholder;
        int maxLength;
        engine::EditBox::InputMode mode;
        std::shared_ptr<engine::EditBox>* box;
    };
    const Field fields[] = {
        {"tf_banknu", "请输入银行卡卡号", 20, engine::EditBox::InputMode::Numeric, &m_card},
        {"tf_cardname", "输入银行卡收款人姓名", 30, engine::EditBox::InputMode::SingleLine, &m_payee},
        {"tf_bankarea", "输入开户行支行", 28, engine::EditBox::InputMode::SingleLine, &m_branch},
    };
    for (const auto& f : fields) {
        plaza::EditSpec edit;
        edit.placeholder = f.placeholder;
        edit.maxLength = f.maxLength;
        edit.mode = f.mode;
        edit.fontSize = 28;
        *f.box = plaza::replaceTextField(plaza::child(bg, {f.name}), edit);
        if (*f.box) {
            (*f.box)->setAnchorPoint({0.5f, 0.5f});
        }
    }

    const auto weak = weakAs<BankBankLayer>();
    auto select = plaza::child(bg, {"selectbankBtn"});
    m_chosenLabel = plaza::child(select, {"Text_21"});
    plaza::onPress(select, [weak](engine::Widget*) {
        if (auto self = weak.lock()) {
            self->toggleList();
        }
    });
    m_list = std::dynamic_pointer_cast<engine::ListView>(plaza::child(bg, {"banknameList"}));
    // Without a list there is nothing to wire; the edit boxes and the buttons set up above stay in
    // use.
    if (!m_list) {
        return;
    }
    m_list->setLocalZOrder(kListZ);
    m_list->setVisible(false);
    // Items that come with the layout are kept; the table fills only an empty list. The label name
    // "bankname" matters, because the touch handler finds the text by it.
    if (m_list->getItems().empty()) {
        const float width = m_list->getContentSize().width;
        for (const auto& [name, code] : kBanks) {
            auto item = engine::Layout::create();
            item->setContentSize({width, kItemHeight});
            auto label = engine::Text::create(name, "Arial", 28);
            label->setName("bankname");
            label->setPosition(width / 2, kItemHeight / 2);
            item->addChild(label);
            m_list->pushBackCustomItem(item);
        }
    }
    // Runs over all items, whether from the layout or just made, so both kinds react alike.
    for (const auto& item : m_list->getItems()) {
        const auto widget = std::dynamic_pointer_cast<engine::Widget>(item);
        if (!widget) {
            continue;
        }
        widget->setTouchEnabled(true);
        // Lets the touch pass on beyond the item instead of ending there.
        widget->setSwallowTouches(false);
        // The listener is stored in the item itself, so a strong pointer to the item would be a
        // cycle that never frees it.
        const std::weak_ptr<engine::Node> weakItem = item;
        widget->addTouchEventListener([weak, weakItem](engine::Widget*, engine::Widget::TouchEventType type) {
            if (type != engine::Widget::TouchEventType::Ended) {
                return;
            }
            auto self = weak.lock();
            auto chosen = weakItem.lock();
            if (self && chosen) {
                ExternalFun::playClickEffect();
                self->chooseBank(plaza::textOf(plaza::child(chosen, {"bankname"})));
            }
        });
    }
    // A touch that ends outside the list closes it; the touch goes on to what lies below.
    auto outside = engine::EventListenerTouchOneByOne::create();
    outside->setSwallowTouches(false);
    // Returning true claims the touch; without that its end would not be reported to onTouchEnded.
    outside->onTouchBegan = [](const engine::Touch&) { return true; };
    const std::weak_ptr<engine::ListView> weakList = m_list;
    outside->onTouchEnded = [weakList](const engine::Touch& touch) {
        auto list = weakList.lock();
        if (list && list->isVisible() && !list->hitTestWidget(touch.getLocation())) {
            list->setVisible(false);
        }
    };
    // Binds the listener to the list node, so it lives and is ordered with the list.
    engine::Director::getInstance().getEventDispatcher().addEventListenerWithSceneGraphPriority(outside, m_list.get());
}

void BankBankLayer::toggleList() {
    if (!m_list) {
        return;
    }
    if (m_list->isVisible()) {
        m_list->setVisible(false);
        return;
    }
    m_list->setVisible(true);
    // Restarts from 60 percent height on each opening, and the action grows it to full size in 0.2
    // seconds.
    m_list->setScaleY(0.6f);
    m_list->runAction(engine::ScaleTo::create(0.2, 1));
}

// Keeps the text exactly as shown, without trimming, since onConfirm() compares it with the table.
void BankBankLayer::chooseBank(const std::string& name) {
    m_chosen = name;
    plaza::setText(m_chosenLabel, name);
    if (m_chosenLabel) {
        m_chosenLabel->setColor({255, 255, 255});
    }
    if (m_list) {
        m_list->setVisible(false);
    }
}

void BankBankLayer::onConfirm() {
    const std::string card = base::trim(m_card ? m_card->getText() : std::string());
    const std::string payee = base::trim(m_payee ? m_payee->getText() : std::string());
    const std::string branch = base::trim(m_branch ? m_branch->getText() : std::string());
    // Stays null when nothing was chosen or the name is not in the table, and the check below then
    // refuses the input. "招商银行" yields "CMB".
    const char* code = nullptr;
    for (const auto& [name, bankCode] : kBanks) {
        if (m_chosen == name) {
            code = bankCode;
        }
    }
    if (card.empty() || payee.empty() || branch.empty() || !code) {
        plaza::toast(kWrongInfo);
        return;
    }
    // Type 2 makes the tips panel show its bank half. That panel prints "banknamechina", not the
    // code in "bankname".
    bandingInfo = nlohmann::json{{"type", 2},      {"bindid", card},       {"bindname", payee},
                                 {"bankname", code}, {"bankaddr", branch}, {"banknamechina", m_chosen}};
    const auto weak = weakAs<BankBankLayer>();
    // The server gets bank and branch as one value: "招商银行" with branch "A" becomes "招商银行,A".
    const std::string address = m_chosen + "," + branch;
    showBindTipsLayer(bandingInfo, [weak, card, payee, address] {
        if (auto self = weak.lock()) {
            self->httpRequest(card, payee, address);
        }
    });
}

// On success only the card number is written to the user's data; payee and address are sent but
// not kept there. The action captures the card alone, so it does not depend on the popup still
// being open.
void BankBankLayer::httpRequest(const std::string& card, const std::string& payee, const std::string& address) {
    sendBinding("bindbank", {{"BankAccount", card}, {"RealName", payee}, {"BankAddress", address}}, kCardBound,
                [card] { GlobalUserItem().bankid = card; });
}

} // namespace client
