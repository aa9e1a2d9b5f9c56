/*
 * Runs the recharge shop, from the grid of amounts through the choice of a pay channel to the
 * handing over of the order. build wires the panels and asks for the channel and amount lists,
 * whose reply is stored in yl() and fills the picker and the grid. Tapping an amount stores it in
 * coin and opens the picker, and the next-step button sends coin and payment to the server. The
 * reply leads to a browser, the built-in web panel, the host's payment or the bank-details form.
 * Callbacks hold the layer weakly and the hall separately, so the hall's wait can be dismissed
 * after the shop has closed.
 */
#include "client/plaza/views/layer/plaza/ShopLayerEx.h"

#include "base/NumberText.h"
#include "base/external/ExternalFun.h"
#include "client/external/ExternalFunLayout.h"
#include "client/external/Utils.h"
#include "client/external/platform/MultiPlatform.h"
#include "client/plaza/models/GlobalSwitch.h"
#include "client/plaza/models/GlobalUserItem.h"
#include "client/plaza/models/JsonFields.h"
#include "client/plaza/models/yl.h"
#include "client/plaza/views/HallScene.h"
#include "client/plaza/views/layer/plaza/WalletKit.h"
#include "engine/Actions.h"
#include "engine/Button.h"
#include "engine/CheckBox.h"
#include "engine/Director.h"
#include "engine/EditBox.h"
#include "engine/ImageView.h"
#include "engine/Layout.h"
#include "engine/ListView.h"
#include "engine/UrlOpener.h"
#include "engine/WebView.h"

#include <algorithm>
#include <cmath>

namespace client {

namespace {

constexpr float kColumnGap = 20;
constexpr float kRowGap = 20;
// Marks the countdown action on an entry, so that it can be stopped before another is started.
constexpr int kCountdownTag = 1;
constexpr float kWebWidth = 900;
constexpr int kFormFontSize = 26;
constexpr int kFormMaxLength = 100;

// Names an input box's background image in the layout and its hint. The order of kForm fixes the
// indices of m_boxes: 0 is the name, 1 the phone and 2 the email, as sendRechargeInformation reads
// them.
struct FormBox {
    const char* image;
    const char* placeholder;
};
constexpr FormBox kForm[] = {
    {"img_userName", "Input Bank User Name"},
    {"img_phone", "Input Phone Number"},
    {"img_email", "Input Email Address"},
};

// Puts the currency sign before the amount only while the "rupee" switch is on.
std::string rupees(double amount) {
    const std::string text = base::numberToText(amount);
    return GlobalSwitch().getValue("rupee") ? std::string(YL::UNIT) + text : text;
}

// The image of an ordinary entry by its amount.
const char* entryImage(double amount) {
    // There are three steps around 500: 499 gives img_1_1, exactly 500 gives img_1_2 and 501 gives
    // img_1_3.
    if (amount > 500) {
        return "Shop/img_1_3.png";
    }
    return amount == 500 ? "Shop/img_1_2.png" : "Shop/img_1_1.png";
}

// A node that is missing or is not an image view is passed over, so a layout without the picture
// still gives a working entry.
void loadImage(const std::shared_ptr<engine::Node>& node, const std::string& file) {
    if (auto image = std::dynamic_pointer_cast<engine::ImageView>(node)) {
        image->loadTexture(file);
    }
}

// Shows the badge for a positive percent, such as "+10%" for 10, and hides it for 0 or less.
void showBadge(const std::shared_ptr<engine::Node>& entry, double percent) {
    auto badge = plaza::child(entry, {"img_extra"});
    plaza::show(badge, percent > 0);
    if (percent > 0) {
        plaza::setText(plaza::child(badge, {"text_percent"}), "+" + base::numberToText(percent) + "%");
    }
}

} // namespace

// The layer must be owned by a shared pointer before build, because weakSelf relies on
// shared_from_this. The last two arguments are not used.
std::shared_ptr<ShopLayer> ShopLayer::create(const std::shared_ptr<HallScene>& hall, const std::any& /*param*/,
                                             const nlohmann::json& /*serverConfig*/) {
    auto layer = std::make_shared<ShopLayer>();
    layer->_scene = hall;
    layer->build();
    return layer;
}

std::weak_ptr<ShopLayer> ShopLayer::weakSelf() {
    return std::static_pointer_cast<ShopLayer>(shared_from_this());
}

// Finds a panel by name. "panel_web" hangs directly under the root, while the others, "bg"
// included, sit inside the node "panel".
std::shared_ptr<engine::Node> ShopLayer::panel(const char* name) const {
    if (std::string(name) == "panel_web") {
        return plaza::child(m_root, {"panel_web"});
    }
    return plaza::child(m_root, {"panel", name});
}

std::shared_ptr<engine::EditBox> ShopLayer::formBox(int index) const {
    // An index outside 0 to 2 gives null instead of reading past the array.
    return index >= 0 && index < 3 ? m_boxes[index] : nullptr;
}

void ShopLayer::build() {
    plaza::swallowTouches(*this);
    m_root = ExternalFun::loadCSB(plaza::layoutFile(kLayoutKey), this);
    m_bg = panel("bg");
    for (const char* name : {"panel_payment", "panel_recharge", "panel_help", "panel_web"}) {
        plaza::show(panel(name), false);
    }
    m_grid = std::dynamic_pointer_cast<engine::ListView>(plaza::child(m_bg, {"listView"}));
    // These two buttons are templates for cloneTemplate. They stay hidden, and each clone is made
    // visible by itself.
    for (const char* name : {"btn_item", "btn_item_bonus"}) {
        plaza::show(plaza::child(m_bg, {name}), false);
    }
    const auto weak = weakSelf();
    auto act = [weak](int tag) {
        if (auto self = weak.lock()) {
            self->onButtonClicked(tag);
        }
    };
    // Button presses arrive as tags at onButtonClicked, which is the one place that maps them to
    // actions.
    plaza::wireTaggedButtons(m_bg, {{"btn_close", BT_CLOSE}}, act);
    // The channel picker's own background hides it.
    if (auto picker = std::dynamic_pointer_cast<engine::Widget>(panel("panel_payment"))) {
        picker->setTouchEnabled(true);
        picker->addTouchEventListener([weak](engine::Widget*, engine::Widget::TouchEventType type) {
            // Acts when the touch ends, so putting a finger down on the background does not yet
            // close the picker.
            if (type == engine::Widget::TouchEventType::Ended) {
                if (auto self = weak.lock()) {
                    self->isVisiblePayment(false);
                }
            }
        });
    }
    auto img = plaza::child(panel("panel_payment"), {"img_payment"});
    m_channels = std::dynamic_pointer_cast<engine::ListView>(plaza::child(img, {"listView"}));
    plaza::show(plaza::child(img, {"btn_item"}), false);

    // Comes after m_bg, m_grid and m_channels are set: the late wait runs on m_bg, and the reply
    // fills the other two.
    getPayChannel();
    setUpForm();
    setUpWebPanel();
    setUpHelp();
}

void ShopLayer::getPayChannel() {
    // Cleared before the request goes out, so that a reply arriving at once is not overwritten.
    getpaylistFlag = false;
    const auto weak = weakSelf();
    const std::weak_ptr<HallScene> hall = _scene;
    Utils::getChongzhiChenl([weak, hall](bool ok, const nlohmann::json& channels, const nlohmann::json& limits,
                                         const nlohmann::json& config) {
        // The lists go into yl() before the layer is checked, so they are kept even when the shop
        // has closed in the meantime. A failed request leaves the former lists in place.
        if (ok) {
            auto& table = yl();
            table.payChannel = std::make_shared<nlohmann::json>(channels);
            table.payData = std::make_shared<nlohmann::json>(limits);
            // A null config is stored as a null pointer, which initListView answers with its
            // toast.
            table.payConfig = config.is_null() ? nullptr : std::make_shared<nlohmann::json>(config);
        }
        auto self = weak.lock();
        if (!self) {
            return;
        }
        // Set for failed replies too, since it tells the delayed check below that no wait is
        // needed any more.
        self->getpaylistFlag = true;
        plaza::dismissHallWait(hall);
        if (ok) {
            self->initListView();
        }
    });
    // The wait appears only if the reply takes longer than kLateWaitSeconds, which spares quick
    // replies a flicker.
    if (m_bg) {
        base::performWithDelay(
            m_bg,
            [weak] {
                if (auto self = weak.lock(); self && !self->getpaylistFlag) {
                    plaza::showHallWait(self->_scene);
                }
            },
            kLateWaitSeconds);
    }
}

// Rebuilds the picker and the grid from the lists in yl(). Amounts are laid out in two rows, the
// first half on top, with one list item for each column.
void ShopLayer::initListView() {
    const auto& table = yl();
    // Done before the config is checked, so the channels are filled in even when there are no
    // amounts to show.
    if (table.payChannel && table.payChannel->is_array() && !table.payChannel->empty()) {
        initPayment(*table.payChannel);
    }
    const auto& config = table.payConfig;
    if (!config || !config->is_object()) {
        plaza::toastKey("shop_tips_1");
        return;
    }
    // The old columns go before the amounts are checked, so an empty list leaves an empty grid
    // rather than outdated entries.
    if (m_grid) {
        m_grid->removeAllItems();
    }
    const auto amounts = config->find("Amount");
    if (amounts == config->end() || !amounts->is_array() || amounts->empty()) {
        plaza::toastKey("shop_tips_1");
        return;
    }
    const nlohmann::json gifts = config->value("Gift", nlohmann::json::array());
    const size_t n = amounts->size();
    // Rounds up, so an odd count leaves the last lower place free. Five amounts give three
    // columns: indices 0 to 2 fill the top row, 3 and 4 the bottom of columns 1 and 2.
    const size_t columns = (n + 1) / 2;
    auto tmpl = plaza::child(m_bg, {"btn_item"});
    // Without the template the column width falls back to 200 plus the gap, so 220.
    const float width = (tmpl ? tmpl->getContentSize().width : 200) + kColumnGap;
    const float height = m_grid ? m_grid->getContentSize().height : 0;
    for (size_t k = 0; k < columns && m_grid; ++k) {
        auto column = engine::Layout::create();
        column->setContentSize({width, height});
        m_grid->pushBackCustomItem(column);
    }
    auto hall = _scene.lock();
    const auto offer = hall ? hall->firstRechargeData : nullptr;
    const auto offerAmount = offer ? json::number(*offer, "mimAmount") : std::nullopt;
    // Forgotten on each rebuild, or a smaller amount from an earlier list would stay as the
    // minimum.
    minPay.reset();
    for (size_t i = 0; i < n; ++i) {
        const auto amount = json::numberOf((*amounts)[i]);
        if (!amount) {
            // An amount that is not a number leaves its place empty. The others do not move up,
            // because places come from the index i.
            continue;
        }
        // Columns count from 1 here. With three columns, index 4 gives 4 % 3 + 1 = 2 and place 2,
        // the bottom of the second column.
        const int column = static_cast<int>(i % columns) + 1;
        const int place = i < columns ? 1 : 2;
        std::shared_ptr<engine::Node> entry;
        // The amount that equals the first-recharge offer gets the offer's entry, and its ordinary
        // gift percent is not used.
        if (offerAmount && *offerAmount == *amount) {
            entry = initItemBonus(*offer, column, place);
        } else {
            // Gift runs parallel to Amount. An index past its end, or a value that is not a
            // number, means no bonus.
            const double gift = i < gifts.size() ? json::numberOf(gifts[i]).value_or(0) : 0;
            entry = initItem(*amount, column, place, gift);
        }
        if (entry) {
            entry->setTag(kItemTag + static_cast<int>(i));
        }
        // Keeps the smallest amount so far: 300, 100, 500 gives 300, then 100, then 100.
        // onBtnShopClicked checks the order against it.
        minPay = minPay ? std::min(*minPay, *amount) : *amount;
    }
}

// Copies a hidden template into the given column, counted from 1, and returns null when the
// template or the column is missing. Place 1 sits at three quarters of the column's height and
// place 2 at one quarter, so at 150 and 50 in a column 200 high.
std::shared_ptr<engine::Node> ShopLayer::cloneTemplate(const char* name, int column, int place) {
    auto tmpl = plaza::child(m_bg, {name});
    auto item = m_grid ? m_grid->getItem(static_cast<size_t>(column - 1)) : nullptr;
    if (!tmpl || !item) {
        return nullptr;
    }
    auto entry = tmpl->clone();
    entry->setVisible(true);
    const engine::Size size = item->getContentSize();
    entry->setPosition(size.width / 2, size.height * (place == 1 ? 0.75f : 0.25f));
    item->addChild(entry);
    return entry;
}

// Makes an ordinary entry, with bonus as a percentage. For an amount of 1000 and a bonus of 10,
// text_1 shows 1100 and text_2 the price of 1000.
std::shared_ptr<engine::Node> ShopLayer::initItem(double amount, int column, int place, double bonus) {
    auto entry = cloneTemplate("btn_item", column, place);
    if (!entry) {
        return nullptr;
    }
    plaza::setText(plaza::child(entry, {"text_1"}), base::numberToText(amount + amount * bonus / 100));
    plaza::setText(plaza::child(entry, {"text_2"}), rupees(amount));
    loadImage(plaza::child(entry, {"img"}), entryImage(amount));
    showBadge(entry, bonus);
    const auto weak = weakSelf();
    plaza::releaseButton(entry, [weak, amount] {
        if (auto self = weak.lock()) {
            // Passes on the price without the bonus, since that is what is ordered.
            self->setCoin(amount);
        }
    });
    return entry;
}

// Makes the first-recharge entry from the offer record. It works like initItem, but takes its
// percent from firstRechargeBonus and can carry a countdown.
std::shared_ptr<engine::Node> ShopLayer::initItemBonus(const nlohmann::json& record, int column, int place) {
    auto entry = cloneTemplate("btn_item_bonus", column, place);
    if (!entry) {
        return nullptr;
    }
    const double amount = json::number(record, "mimAmount").value_or(0);
    const double reward = json::number(record, "reward").value_or(0);
    const double percent = static_cast<double>(plaza::firstRechargeBonus(reward, amount));
    plaza::setText(plaza::child(entry, {"text_1"}), base::numberToText(amount + amount * percent / 100));
    plaza::setText(plaza::child(entry, {"text_2"}), rupees(amount));
    loadImage(plaza::child(entry, {"img"}), amount > 500 ? "Shop/img_2_2.png" : "Shop/img_2_1.png");
    showBadge(entry, percent);
    // The value is used as a number of seconds left, not as a clock time. At 0 or less no
    // countdown is started.
    const double endTime = json::number(record, "endTime").value_or(0);
    if (endTime > 0) {
        showBonusTime(entry, endTime);
    }
    const auto weak = weakSelf();
    plaza::releaseButton(entry, [weak, amount] {
        if (auto self = weak.lock()) {
            self->setCoin(amount);
        }
    });
    return entry;
}

// Shows the remaining time at once and then counts it down by one each second. The count is kept
// in bonus_time and not in the action.
void ShopLayer::showBonusTime(const std::shared_ptr<engine::Node>& entry, double seconds) {
    if (!entry) {
        return;
    }
    // Drops a fraction, so 90.7 starts at 90 and shows 89 after the first second.
    bonus_time = std::floor(seconds);
    auto label = plaza::child(entry, {"text_time"});
    plaza::setText(label, Utils::secondsToTime(static_cast<int64_t>(bonus_time)));
    const auto weak = weakSelf();
    const std::weak_ptr<engine::Node> weakLabel = label;
    auto tick = engine::RepeatForever::create(engine::Sequence::create(
        engine::DelayTime::create(1), engine::CallFunc::create([weak, weakLabel] {
            auto self = weak.lock();
            // At 0 the label stops changing. The action itself goes on repeating, and each later
            // round returns here.
            if (!self || self->bonus_time <= 0) {
                return;
            }
            self->bonus_time -= 1;
            plaza::setText(weakLabel.lock(), Utils::secondsToTime(static_cast<int64_t>(self->bonus_time)));
        })));
    tick->setTag(kCountdownTag);
    // Stops a countdown already running on this entry, or two would take a second off each time.
    entry->stopActionByTag(kCountdownTag);
    entry->runAction(tick);
}

// Lays out the pay channels, three to a row, and selects the first. An empty list returns before
// anything is cleared, so buttons made earlier stay.
void ShopLayer::initPayment(const nlohmann::json& channels) {
    auto img = plaza::child(panel("panel_payment"), {"img_payment"});
    auto tmpl = plaza::child(img, {"btn_item"});
    if (!m_channels || !tmpl || !channels.is_array() || channels.empty()) {
        return;
    }
    m_channels->removeAllItems();
    m_channelButtons.clear();
    const auto weak = weakSelf();
    // The next-step button is wired here and not in build, so it does nothing until there are
    // channels to choose from.
    plaza::wireTaggedButtons(img, {{"btn_nextStep", BT_NEXT}}, [weak](int tag) {
        if (auto self = weak.lock()) {
            self->onButtonClicked(tag);
        }
    });
    const float width = m_channels->getContentSize().width;
    const float height = tmpl->getContentSize().height + kRowGap;
    std::shared_ptr<engine::Layout> row;
    for (size_t i = 0; i < channels.size(); ++i) {
        // Starts a new row at indices 0, 3, 6 and so on, and the buttons that follow go into the
        // same row.
        if (i % 3 == 0) {
            row = engine::Layout::create();
            row->setContentSize({width, height});
            m_channels->pushBackCustomItem(row);
        }
        auto button = tmpl->clone();
        button->setVisible(true);
        button->setTag(kChannelTag + static_cast<int>(i));
        // Centres the buttons in three equal parts of the row: at a width of 600 they stand at
        // 100, 300 and 500.
        button->setPosition(width * static_cast<float>(2 * (i % 3) + 1) / 6, height / 2);
        const std::string image = "Shop/payment/btn_" + json::text(channels[i], "ImgId").value_or("") + ".png";
        if (auto b = std::dynamic_pointer_cast<engine::Button>(button)) {
            b->loadTextures(image, image, "");
        }
        if (auto check = std::dynamic_pointer_cast<engine::Widget>(plaza::child(button, {"checkBox"}))) {
            // The box only displays the choice. With its own touch off it cannot be ticked apart
            // from chooseChannel.
            check->setTouchEnabled(false);
        }
        row->addChild(button);
        // The position in this list equals the channel's index in the server's list, which
        // chooseChannel relies on.
        m_channelButtons.push_back(button);
        plaza::onPress(button, [weak, i](engine::Widget*) {
            if (auto self = weak.lock()) {
                self->chooseChannel(i);
            }
        });
    }
    // Selecting the first channel gives payment a value before the player touches anything.
    chooseChannel(0);
}

// Ticks the chosen channel's box, unticks the others and keeps the channel's "QudaoName" for the
// order.
void ShopLayer::chooseChannel(size_t index) {
    const auto& list = yl().payChannel;
    for (size_t i = 0; i < m_channelButtons.size(); ++i) {
        if (auto check = std::dynamic_pointer_cast<engine::CheckBox>(plaza::child(m_channelButtons[i], {"checkBox"}))) {
            check->setSelected(i == index);
        }
    }
    // The list in yl() is shared and can be replaced after the buttons were made, so the index is
    // checked again. If it does not fit, payment keeps its former value.
    if (list && list->is_array() && index < list->size()) {
        payment = json::text((*list)[index], "QudaoName").value_or("");
    }
}

// Remembers the tapped price and opens the picker. The order is sent only from the picker's
// next-step button, which reads coin.
void ShopLayer::setCoin(double amount) {
    coin = amount;
    isVisiblePayment(true);
}

void ShopLayer::isVisiblePayment(bool shown) {
    plaza::show(panel("panel_payment"), shown);
}

void ShopLayer::onButtonClicked(int tag) {
    switch (tag) {
    case BT_CLOSE:
        // Closing goes through the hall and its onKeyBack. Once the hall is gone, the press does
        // nothing.
        if (auto hall = _scene.lock()) {
            hall->getActivityConfig();
            hall->onKeyBack();
        }
        break;
    case BT_NEXT:
        onBtnShopClicked();
        break;
    case BT_FORM_OK:
        sendRechargeInformation();
        break;
    case BT_FORM_CLOSE:
        setPanelRechargeVisible(false);
        break;
    default:
        break;
    }
}

// Checks the chosen amount and asks the server for an order. The picker closes first, also when a
// check then fails.
void ShopLayer::onBtnShopClicked() {
    isVisiblePayment(false);
    if (!coin) {
        plaza::toastKey("shop_tips_5");
        return;
    }
    // The minimum itself is allowed: with a minPay of 100, a coin of 100 passes and 50 is turned
    // down with the minimum in the toast.
    if (minPay && *coin < *minPay) {
        plaza::toast(yl().getLanguage("shop_tips_2") + base::numberToText(*minPay));
        return;
    }
    plaza::showHallWait(_scene);
    const auto weak = weakSelf();
    const std::weak_ptr<HallScene> hall = _scene;
    Utils::getPayInfo(GlobalUserItem().dwUserID.value_or(0), *coin, payment,
                      [weak, hall](bool ok, const nlohmann::json& reply) {
                          // Dismissed before the layer is checked, because the wait belongs to the
                          // hall and would otherwise stay up after the shop has closed.
                          plaza::dismissHallWait(hall);
                          // A late order opens nothing: the player has left the shop.
                          if (auto self = weak.lock()) {
                              self->onPayInfo(ok, reply);
                          }
                      });
}

// Decides how an order goes on. A good reply leads to a web page or to the host's payment, a
// refused one shows the server's message and, for code 400, first opens the bank-details form.
void ShopLayer::onPayInfo(bool ok, const nlohmann::json& reply) {
    const auto message = json::text(reply, "msg").value_or("");
    const std::string data = json::text(reply, "data").value_or("");
    if (ok) {
        const auto extras = reply.is_object() ? reply.find("extras") : reply.end();
        // Any isWeb value other than the literal false counts as a web order, including 0 and
        // null, because JSON values of different types do not compare equal.
        const bool web = reply.is_object() && extras != reply.end() && extras->is_object() && extras->contains("isWeb") &&
                         (*extras)["isWeb"] != nlohmann::json(false);
        if (web) {
            // Type 1 opens the page in the system browser and type 2 in the shop's own panel.
            const auto openType = json::number(*extras, "openType");
            if (openType == std::optional<double>(1)) {
                if (!engine::openURL(data)) {
                    plaza::toast(kBrowserFailed);
                }
            } else if (openType == std::optional<double>(2)) {
                showWebView(data);
            }
            return;
        }
        // The callback captures nothing of the layer, so the host's result is still handled when
        // the shop has closed by then.
        const auto handed = MultiPlatform::getInstance().shopCallBack(data, [](const std::string& text) {
            onHostPayResult(text);
        });
        if (!handed.isTrue()) {
            plaza::toastKey("shop_tips_4");
        }
        return;
    }
    if (json::number(reply, "code") == std::optional<double>(400)) {
        setPanelRechargeVisible(true);
    }
    plaza::toast(message);
}

// Passes the host's answer on to paymentfailcallback as an object. Empty text is ignored.
void ShopLayer::onHostPayResult(const std::string& text) {
    if (text.empty()) {
        return;
    }
    // Parsing with exceptions off gives a discarded value for bad text. That is neither an object
    // nor an array, so it is dropped here.
    const auto parsed = nlohmann::json::parse(text, nullptr, false);
    if (parsed.is_object()) {
        Utils::paymentfailcallback(parsed);
    } else if (parsed.is_array()) {
        nlohmann::json byPosition = nlohmann::json::object();
        for (size_t i = 0; i < parsed.size(); ++i) {
            // An array becomes an object with keys counted from "1", so ["a","b"] turns into
            // {"1":"a","2":"b"}.
            byPosition[std::to_string(i + 1)] = parsed[i];
        }
        Utils::paymentfailcallback(byPosition);
    }
}

// Opens an address in the web panel. A page from an earlier order is removed first, and a new view
// is made only on Android, iPhone and iPad.
void ShopLayer::showWebView(const std::string& address) {
    auto web = panel("panel_web");
    auto holder = plaza::child(web, {"panel"});
    plaza::show(web, true);
    if (holder) {
        holder->removeAllChildren();
    }
    m_webView = nullptr;
    const auto platform = engine::Director::getInstance().getTargetPlatform();
    using P = engine::TargetPlatform;
    if (!holder || (platform != P::Android && platform != P::IPhone && platform != P::IPad)) {
        return;
    }
    auto view = engine::WebView::create();
    view->setAnchorPoint({0, 0});
    view->setContentSize({kWebWidth, engine::Director::getInstance().getVisibleSize().height});
    view->setScalesPageToFit(true);
    // The page stays hidden behind the hall's wait until it has loaded, so a half-drawn page is
    // not seen.
    view->setVisible(false);
    const auto weak = weakSelf();
    const std::weak_ptr<HallScene> hall = _scene;
    view->setOnShouldStartLoading([](engine::WebView&, const std::string&) { return true; });
    view->setOnDidFinishLoading([weak, hall](engine::WebView& page, const std::string&) {
        plaza::dismissHallWait(hall);
        page.setVisible(true);
        if (auto self = weak.lock()) {
            plaza::show(self->panel("panel_web"), true);
        }
    });
    // A failed load takes the wait down too, or it would go on covering the panel with its close
    // button.
    view->setOnDidFailLoading([hall](engine::WebView&, const std::string&) { plaza::dismissHallWait(hall); });
    view->setOnJSCallback([weak](engine::WebView& page, const std::string& url) {
        // The page asks to be closed by calling this exact address under the script scheme. Other
        // calls are ignored.
        if (url == std::string(kScriptScheme) + "://urlBtn:close") {
            page.removeFromParent();
            // Compares the view itself, so that a message from an older page does not clear the
            // pointer to a newer one.
            if (auto self = weak.lock(); self && self->m_webView.get() == &page) {
                self->m_webView = nullptr;
            }
        }
    });
    view->loadURL(address);
    holder->addChild(view);
    view->setJavascriptInterfaceScheme(kScriptScheme);
    m_webView = view;
    plaza::showHallWait(_scene);
}

// Wires the web panel's close button, which hides the panel, removes the page and drops m_webView,
// so the layer does not keep the closed view alive.
void ShopLayer::setUpWebPanel() {
    const auto weak = weakSelf();
    plaza::onPress(plaza::child(panel("panel_web"), {"btn_close"}), [weak](engine::Widget*) {
        if (auto self = weak.lock()) {
            auto web = self->panel("panel_web");
            plaza::show(web, false);
            if (auto holder = plaza::child(web, {"panel"})) {
                holder->removeAllChildren();
            }
            self->m_webView = nullptr;
        }
    });
}

// Replaces the layout's three text fields with edit boxes, in the order of kForm, and wires the
// form's buttons.
void ShopLayer::setUpForm() {
    auto form = panel("panel_recharge");
    for (int i = 0; i < 3; ++i) {
        plaza::EditSpec spec;
        spec.placeholder = kForm[i].placeholder;
        spec.maxLength = kFormMaxLength;
        spec.fontSize = kFormFontSize;
        m_boxes[i] = plaza::replaceTextField(plaza::child(form, {kForm[i].image, "textField"}), spec);
    }
    const auto weak = weakSelf();
    plaza::wireTaggedButtons(form, {{"btn_close", BT_FORM_CLOSE}, {"btn_ok", BT_FORM_OK}}, [weak](int tag) {
        if (auto self = weak.lock()) {
            self->onButtonClicked(tag);
        }
    });
}

// Shows either the form or the shop's main panel, never both, so hiding the form brings the grid
// back.
void ShopLayer::setPanelRechargeVisible(bool shown) {
    plaza::show(panel("panel_recharge"), shown);
    plaza::show(m_bg, !shown);
}

void ShopLayer::sendRechargeInformation() {
    const std::string name = m_boxes[0] ? m_boxes[0]->getText() : std::string();
    // Phone and email lose their outer blanks before they are checked and are sent that way, while
    // the name goes out as typed.
    const std::string phone = base::trim(m_boxes[1] ? m_boxes[1]->getText() : std::string());
    const std::string email = base::trim(m_boxes[2] ? m_boxes[2]->getText() : std::string());
    if (name.empty()) {
        plaza::toastKey("input_error_name");
        return;
    }
    // contactError yields the key of the message to show. The name is checked before it, so one
    // press shows one error at most.
    if (const auto key = plaza::contactError(email, phone)) {
        plaza::toastKey(*key);
        return;
    }
    plaza::showHallWait(_scene);
    const auto weak = weakSelf();
    const std::weak_ptr<HallScene> hall = _scene;
    Utils::rechargeinfo(name, phone, email, [weak, hall](const nlohmann::json* reply) {
        plaza::dismissHallWait(hall);
        auto self = weak.lock();
        if (!self) {
            return;
        }
        // A null pointer or a reply that is not an object counts as a failed submission, and the
        // form stays open for another try.
        if (!reply || !reply->is_object()) {
            plaza::toast(kSubmitFailed);
            return;
        }
        // Code 0 closes the form. Any other code leaves it open with what was typed, and the
        // server's message is shown in both cases.
        if (json::number(*reply, "code") == std::optional<double>(0)) {
            self->setPanelRechargeVisible(false);
        }
        plaza::toast(json::text(*reply, "msg").value_or(""));
    });
}

// Prepares the help panel, which closes by its backdrop, its close button or a tap on the address.
// The address comes from the label in the layout, so the text shown and the page opened are the
// same.
void ShopLayer::setUpHelp() {
    auto help = panel("panel_help");
    auto img = plaza::child(help, {"img"});
    auto url = plaza::child(img, {"text_url"});
    m_helpAddress = plaza::textOf(url);
    const auto weak = weakSelf();
    // Shared by all three ways of closing. It holds the layer weakly because the handlers live on
    // widgets inside it.
    auto hide = [weak] {
        if (auto self = weak.lock()) {
            plaza::show(self->panel("panel_help"), false);
        }
    };
    if (auto backdrop = std::dynamic_pointer_cast<engine::Widget>(help)) {
        backdrop->setTouchEnabled(true);
        backdrop->addTouchEventListener([hide](engine::Widget*, engine::Widget::TouchEventType type) {
            if (type == engine::Widget::TouchEventType::Ended) {
                hide();
            }
        });
    }
    plaza::onPress(plaza::child(img, {"btn_close"}), [hide](engine::Widget*) { hide(); });
    plaza::releaseButton(url, [weak, hide] {
        // The panel closes before the page is opened, so it is gone even when opening fails and
        // only the toast remains.
        hide();
        if (auto self = weak.lock(); self && !engine::openURL(self->m_helpAddress)) {
            plaza::toast(kPageFailed);
        }
    });
}

} // namespace client
