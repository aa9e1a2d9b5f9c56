/*
 * Ties each money screen's module name to a factory that builds the screen from the scene it is
 * given. Each factory follows one path: hallOf turns the scene into a hall, a missing hall yields
 * a null node, and otherwise the screen's own create gets that hall. The lambdas capture nothing,
 * so whatever a screen needs beyond the hall comes in through ScreenArgs or from the hall's app.
 */
#include "client/plaza/views/layer/plaza/WalletModules.h"

#include "base/app/MyApp.h"
#include "client/plaza/views/HallScene.h"
#include "client/plaza/views/ScreenModules.h"
#include "client/plaza/views/layer/plaza/BankLayer.h"
#include "client/plaza/views/layer/plaza/BindAlipayLayer.h"
#include "client/plaza/views/layer/plaza/BindBankLayer.h"
#include "client/plaza/views/layer/plaza/ExchangeLayerEx.h"
#include "client/plaza/views/layer/plaza/FirstReChargeGiftLayer.h"
#include "client/plaza/views/layer/plaza/FreeGoldLayer.h"
#include "client/plaza/views/layer/plaza/ShopLayerEx.h"

#include <nlohmann/json.hpp>

namespace client {

void registerWalletModules() {
    using Scene = std::shared_ptr<base::ViewBase>;
    using Made = std::shared_ptr<engine::Node>;
    registerScreenModule(screenModuleInfo(FreeGoldLayer::kModuleName), [](const Scene& scene, const ScreenArgs&) -> Made {
        auto hall = hallOf(scene, "the relief popup");
        return hall ? FreeGoldLayer::create(hall) : nullptr;
    });
    registerScreenModule(screenModuleInfo(BankLayer::kModuleName), [](const Scene& scene, const ScreenArgs&) -> Made {
        auto hall = hallOf(scene, "the bank page");
        return hall ? BankLayer::create(hall) : nullptr;
    });
    registerScreenModule(screenModuleInfo(ExchangeLayer::kModuleName), [](const Scene& scene, const ScreenArgs&) -> Made {
        auto hall = hallOf(scene, "the withdrawal page");
        return hall ? ExchangeLayer::create(hall) : nullptr;
    });
    // The payout-binding popups: made with the hall, added by their opener (the profile popup) to itself.
    registerScreenModule(screenModuleInfo(BindAliPayLayer::kModuleName), [](const Scene& scene, const ScreenArgs&) -> Made {
        auto hall = hallOf(scene, "the e-wallet binding popup");
        return hall ? BindAliPayLayer::create(hall) : nullptr;
    });
    registerScreenModule(screenModuleInfo(BankBankLayer::kModuleName), [](const Scene& scene, const ScreenArgs&) -> Made {
        auto hall = hallOf(scene, "the bank-card binding popup");
        return hall ? BankBankLayer::create(hall) : nullptr;
    });
    // The spelled-out return type is required in a factory with two return statements: nullptr and
    // a ShopLayer pointer would not deduce to one type.
    registerScreenModule(screenModuleInfo(ShopLayer::kModuleName), [](const Scene& scene, const ScreenArgs& args) -> Made {
        auto hall = hallOf(scene, "the shop");
        if (!hall) {
            return nullptr;
        }
        // The hall may have no app. The shop then gets an empty JSON object as its config, and the
        // null pointer is never followed.
        auto app = hall->myApp();
        return ShopLayer::create(hall, args.param, app ? app->serverConfig() : nlohmann::json::object());
    });
    registerScreenModule(screenModuleInfo(FirstReChargeGiftLayer::kModuleName),
                         [](const Scene& scene, const ScreenArgs& args) -> Made {
                             auto hall = hallOf(scene, "the first-recharge popup");
                             if (!hall) {
                                 return nullptr;
                             }
                             // The record is optional and is dereferenced only when set. The
                             // fallback is an empty object and not a default json, which would be
                             // null and throw on a lookup through value().
                             return FirstReChargeGiftLayer::create(
                                 hall, args.record ? *args.record : nlohmann::json::object());
                         });
}

} // namespace client
