/*
 * Gives the money screens their common steps: wiring and blocking touches, raising the hall's
 * wait, showing toasts, checking typed contact data and taking over new balances. The functions
 * keep no state of their own; balances go into GlobalUserItem, and an event then tells listening
 * screens to read them again. Hall pointers are weak, so a late call does nothing once the hall is
 * gone.
 */
#include "client/plaza/views/layer/plaza/WalletKit.h"

#include "base/NumberText.h"
#include "base/app/models/AppDF.h"
#include "client/app/views/layer/other/Toast.h"
#include "client/plaza/models/GlobalUserItem.h"
#include "client/plaza/models/JsonFields.h"
#include "client/plaza/models/yl.h"
#include "client/plaza/views/HallScene.h"
#include "engine/Director.h"
#include "engine/Event.h"
#include "engine/EventDispatcher.h"
#include "engine/Scene.h"
#include "engine/Widget.h"

#include <nlohmann/json.hpp>

#include <cctype>
#include <climits>
#include <cmath>
#include <regex>

namespace client {

namespace plaza {

void releaseButton(const std::shared_ptr<engine::Node>& node, std::function<void()> onRelease) {
    auto widget = std::dynamic_pointer_cast<engine::Widget>(node);
    if (!widget) {
        return;
    }
    // A widget with touch switched off would never call the listener added below.
    widget->setTouchEnabled(true);
    widget->addTouchEventListener(
        [onRelease = std::move(onRelease)](engine::Widget*, engine::Widget::TouchEventType type) {
            if (type == engine::Widget::TouchEventType::Ended && onRelease) {
                onRelease();
            }
        });
}

void swallowTouches(engine::Node& node) {
    auto listener = engine::EventListenerTouchOneByOne::create();
    listener->setSwallowTouches(true);
    // Swallowing works only on a touch that the listener claims, so this must return true.
    listener->onTouchBegan = [](const engine::Touch&) { return true; };
    engine::Director::getInstance().getEventDispatcher().addEventListenerWithSceneGraphPriority(listener, &node);
}

void makeDimmedScreen(engine::LayerColor& layer, int opacity) {
    layer.setContentSize({static_cast<float>(YL::WIDTH), static_cast<float>(YL::HEIGHT)});
    layer.setColor({0, 0, 0});
    layer.setOpacity(static_cast<uint8_t>(opacity));
    swallowTouches(layer);
}

void wireTaggedButtons(const std::shared_ptr<engine::Node>& parent,
                       std::initializer_list<std::pair<const char*, int>> buttons, const std::function<void(int tag)>& act) {
    for (const auto& [name, tag] : buttons) {
        auto button = child(parent, {name});
        // A layout may lack some of the named buttons; the others are still wired.
        if (!button) {
            continue;
        }
        button->setTag(tag);
        // The callback outlives this call, so it keeps copies of act and the tag.
        onPress(button, [act, tag = tag](engine::Widget*) { act(tag); });
    }
}

void showHallWait(const std::weak_ptr<HallScene>& hall) {
    if (auto h = hall.lock()) {
        h->showPopWait();
    }
}

void dismissHallWait(const std::weak_ptr<HallScene>& hall) {
    if (auto h = hall.lock()) {
        h->dismissPopWait();
    }
}

void toast(const std::string& text) {
    showToast(engine::Director::getInstance().getRunningScene().get(), text);
}

void toastKey(const std::string& key) {
    toast(yl().getLanguage(key));
}

std::string layoutFile(const std::string& key) {
    const auto& table = base::appdf().csb_res;
    const auto it = table.find(key);
    return it == table.end() ? std::string() : it->second;
}

long long firstRechargeBonus(double reward, double amount) {
    // Written as a negation so that an amount that is not a number also gives 0. A reward of 50 on
    // 300 is 16.67 and comes out as 17.
    if (!(amount > 0)) {
        return 0;
    }
    // The small margin keeps a share that is whole in decimal (33.3 on 100 times 100) from being
    // rounded up past itself by the binary remainder; a share beyond what a count holds is none.
    return base::wholeWithin(std::ceil(reward * 100.0 / amount - 1e-9), LLONG_MIN / 2, LLONG_MAX / 2).value_or(0);
}

MoneyResult applyMoneyResult(const nlohmann::json& record) {
    MoneyResult result;
    if (!record.is_object()) {
        return result;
    }
    const auto flag = record.find("bSuccess");
    // Only a real boolean true counts as success; the number 1 or a missing flag is a failure and
    // leaves the balances alone.
    result.success = flag != record.end() && flag->is_boolean() && flag->get<bool>();
    result.error = json::text(record, "szError").value_or("");
    if (!result.success) {
        return result;
    }
    auto& user = GlobalUserItem();
    for (const auto& [key, field] : {std::pair{"lUserScore", &user.lUserScore}, std::pair{"lUserInsure", &user.lUserInsure}}) {
        if (const auto value = json::number(record, key); value && std::isfinite(*value)) {
            *field = *value;
        }
    }
    // Posted after both balances are stored, because listeners such as the profile popup read them
    // from GlobalUserItem.
    base::PostCustomEvent(YL::QV_USERINFO_NOTIFY, nlohmann::json{{"obj", YL::QV_MSG_USERWEALTH}}, nullptr);
    return result;
}

bool isDigits(const std::string& text) {
    if (text.empty()) {
        return false;
    }
    for (const char c : text) {
        // isdigit is undefined for negative values, which a plain char can hold for non-ASCII
        // bytes; hence the cast.
        if (!std::isdigit(static_cast<unsigned char>(c))) {
            return false;
        }
    }
    return true;
}

bool isIndianMobile(const std::string& text) {
    // The length test comes first, so text[0] is read only when it exists.
    return text.size() == 10 && text[0] >= '6' && text[0] <= '9' && isDigits(text);
}

bool holdsEmailAddress(const std::string& text) {
    static const std::regex address("[A-Za-z0-9.%+-]+@[A-Za-z0-9.%+-]+\\.[A-Za-z0-9]{2}");
    return std::regex_search(text, address);
}

// The e-mail address is checked first, so when both fail its key is returned. The result is a key
// for toastKey, not a text to show.
std::optional<std::string> contactError(const std::string& email, const std::string& phone) {
    if (email.empty() || !holdsEmailAddress(email)) {
        return "input_error_mail";
    }
    if (!isIndianMobile(phone)) {
        return "input_error_phone";
    }
    return std::nullopt;
}

} // namespace plaza
} // namespace client
