// Activity routes: the offers behind the hall's activity icons (check-in, binding gift, recharge gift,
// first-recharge offer) and the texts of the invitation shares.
#include "localplatform/Platform.h"
#include "localplatform/routes/Routes.h"
#include "localplatform/routes/Support.h"

namespace localplatform::routes {

void registerActivityRoutes(Platform& p, HttpServer& http) {
    http.route("activityconfig", [&p](const HttpRequest& r) {
        const auto account = namedAccount(p, r);
        if (!account) {
            return refusal("Unknown player");
        }
        const json flags = datasetObject(p, "activity");
        json data = json::object();
        for (const char* offer : {"CheckIn", "RechargeGift"}) {
            if (flags.value(offer, false)) {
                data[offer] = true;
            }
        }
        // The binding gift is offered until the account has a mobile number.
        if (flags.value("bindPhoneGift", false) && account->mobile.empty()) {
            data["bindPhoneGift"] = true;
        }
        if (auto offer = firstRechargeOffer(p, *account)) {
            data["firstRecharge"] = std::move(*offer);
        }
        return success(std::move(data));
    });

    http.route("getsharetext", [&p](const HttpRequest&) {
        const json texts = datasetObject(p, "shareTexts");
        json data = json::object();
        for (const char* key : {"facebookShareText", "whatsAppShareText"}) {
            if (texts.contains(key)) {
                data[key] = texts[key];
            }
        }
        return success(std::move(data));
    });
}

} // namespace localplatform::routes
