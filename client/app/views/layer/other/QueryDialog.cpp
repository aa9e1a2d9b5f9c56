#include "client/app/views/layer/other/QueryDialog.h"

#include "base/NumberText.h"
#include "base/app/models/AppDF.h"
#include "base/logger.h"
#include "client/app/views/layer/other/Toast.h"
#include "client/external/Utils.h"
#include "client/external/platform/MultiPlatform.h"
#include "client/plaza/models/GlobalUserItem.h"
#include "client/plaza/models/yl.h"
#include "client/plaza/views/HallScene.h"
#include "engine/Director.h"
#include "engine/Scene.h"

#include <fmt/printf.h>

namespace client {
namespace {

// The relief button: a guest is asked to register; a player with enough gold, or without reliefs left
// today, is told so; anyone else waits on the dialog's parent for the relief to be granted.
void reliefChecks(engine::Node* parent) {
    const auto& user = GlobalUserItem();
    if (user.accounttype == 0) {
        showToast(parent, yl().getLanguage("register_free_tip"));
        return;
    }
    if (!user.channelconfig) {
        // Without the channel's limits there is nothing to check against.
        base::print{"relief: no channel configuration"};
        return;
    }
    const auto& config = *user.channelconfig;
    const double left = config.almsnum - user.TodayAlmsCount;
    if (user.lUserScore + user.lUserInsure >= config.almslimit) {
        std::string text = yl().getLanguage("free_gold_num");
        try {
            text = fmt::sprintf(text, base::numberToText(left),
                                base::numberToText(config.almslimit / base::appdf().bili));
        } catch (const std::exception&) {
            // A text that is not a format is shown as it stands.
        }
        showToast(parent, text);
        return;
    }
    if (left <= 0) {
        showToast(parent, yl().getLanguage("free_gold_over"));
        return;
    }
    if (auto* view = dynamic_cast<base::ViewBase*>(parent)) {
        view->showPopWait();
    }
}

void onClientButton(base::QueryDialog& dialog, int tag) {
    engine::Node* parent = dialog.getParent();
    if (tag == base::QueryDialog::BT_ZHUCE) {
        if (auto* hall = dynamic_cast<HallScene*>(parent)) {
            hall->openBindingLayer(YL::SCENE_BINDING, true);
        }
        return;
    }
    reliefChecks(parent);
}

// The app-missing notice of Utils::checkAPPInstalled: the client dialog on the running scene, whose
// answer does nothing.
void openAppMissingDialog(const std::string& text) {
    const auto& scene = engine::Director::getInstance().getRunningScene();
    if (!scene) {
        return;
    }
    scene->addChild(QueryDialog::create(text, [](bool, std::optional<int>) {}));
}

} // namespace

void installClientDialogs() {
    base::QueryDialog::setClientButtonHandler(&onClientButton);
    Utils::setQueryDialogOpener(&openAppMissingDialog);
    MultiPlatform::setToastFunction(
        [](engine::Node& scene, const std::string& text) { showToast(&scene, text); });
}

} // namespace client
