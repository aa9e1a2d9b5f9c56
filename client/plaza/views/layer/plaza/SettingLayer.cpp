/*
 * Builds the settings popup from its layout and keeps its two switches in step with the stored
 * user settings. create loads the layout and calls build, which reads the stored flags, draws them
 * and attaches the click handlers. A click flips the flag in memory, stores it through
 * GlobalUserItem and redraws the switch. setVersions is a separate step for the owner, to be
 * called on a layer that create has returned, since it writes into node_item.
 */
#include "client/plaza/views/layer/plaza/SettingLayer.h"

#include "base/NumberText.h"
#include "base/app/models/AppDF.h"
#include "base/app/models/Version.h"
#include "base/logger.h"
#include "client/external/ExternalFunLayout.h"
#include "client/external/ExternalFunSound.h"
#include "client/plaza/models/GlobalUserItem.h"
#include "client/plaza/views/HallScene.h"
#include "client/plaza/views/layer/plaza/PlazaWidgets.h"
#include "engine/Button.h"
#include "engine/UserDefault.h"

namespace client {

SettingLayer::Ptr SettingLayer::create(const std::shared_ptr<engine::Node>& owner, bool showLogout) {
    auto layer = std::make_shared<SettingLayer>();
    layer->_scene = owner;
    // The layout is loaded into the layer itself, and a null result ends creation before node_item
    // is touched.
    auto root = ExternalFun::loadCSB(base::appdf().csb_res[kLayoutKey], layer.get());
    if (!root) {
        return nullptr;
    }
    layer->node_item = root->getChildByName("node_item");
    if (!layer->node_item) {
        base::print{"SettingLayer: the layout has no node_item"};
        return nullptr;
    }
    layer->build(showLogout);
    return layer;
}

void SettingLayer::build(bool showLogout) {
    ExternalFun::autoScaleUI(node_item);
    // The handlers are kept by widgets inside this layer, so a strong pointer in them would form a
    // cycle and keep the popup alive after it is removed.
    std::weak_ptr<SettingLayer> weak = std::static_pointer_cast<SettingLayer>(shared_from_this());
    plaza::onPress(node_item->getChildByName("btn_close"), [weak](engine::Widget*) {
        if (auto self = weak.lock()) {
            self->removeFromParent();
        }
    });

    // Both switches count as on when nothing has been stored yet.
    auto& store = engine::UserDefault::getInstance();
    bmusic = store.getBool("vocieable", true);
    bsound = store.getBool("soundable", true);
    showSwitch("checkBox_1", bmusic);
    showSwitch("checkBox_2", bsound);
    // The switches act on a plain click: no press scale, no click sound.
    if (auto music = node_item->getChildByName<engine::Widget>("checkBox_1")) {
        music->addClickEventListener([weak](engine::Widget*) {
            auto self = weak.lock();
            if (!self) {
                return;
            }
            self->bmusic = !self->bmusic;
            GlobalUserItem().setVoiceAble(self->bmusic);
            // Only switching on starts playback here. Switching off does no more than pass false
            // to setVoiceAble.
            if (self->bmusic) {
                // The hall's music, also over a table.
                ExternalFun::playPlazzBackgroudAudio();
            }
            self->showSwitch("checkBox_1", self->bmusic);
        });
    }
    if (auto sound = node_item->getChildByName<engine::Widget>("checkBox_2")) {
        sound->addClickEventListener([weak](engine::Widget*) {
            auto self = weak.lock();
            if (!self) {
                return;
            }
            self->bsound = !self->bsound;
            GlobalUserItem().setSoundAble(self->bsound);
            self->showSwitch("checkBox_2", self->bsound);
        });
    }

    auto logout = node_item->getChildByName("btn_logout");
    plaza::show(logout, showLogout);
    // With the button hidden no handler is attached, so a table's popup has no way to log out.
    if (showLogout) {
        plaza::onPress(logout, [weak](engine::Widget*) {
            auto self = weak.lock();
            if (!self) {
                return;
            }
            // The popup stays: the hall leaves (or refuses with its toast while a game downloads).
            if (auto hall = std::dynamic_pointer_cast<HallScene>(self->_scene.lock())) {
                hall->releasePublicRes();
                hall->ExitClient();
            }
        });
    }
}

void SettingLayer::showSwitch(const char* name, bool on) {
    if (auto button = node_item->getChildByName<engine::Button>(name)) {
        const char* image = on ? kOnImage : kOffImage;
        // One image serves the normal, pressed and disabled states, so the switch looks the same
        // while it is held down.
        button->loadTextures(image, image, image);
    }
}

void SettingLayer::setVersions(const std::shared_ptr<base::Version>& versions, std::optional<int> kind) {
    const auto& df = base::appdf();
    // Turns a missing version into 0, so that the later parts keep their places in the text.
    const auto part = [](std::optional<double> value) {
        return base::numberToText(value.value_or(0));
    };
    std::string text = "Versions:" + base::numberToText(static_cast<long long>(df.APP_C_VERSION));
    text += "." + part(versions ? versions->getBaseVersion() : std::nullopt);
    text += "." + part(versions ? versions->getClientVersion() : std::nullopt);
    // Without a kind the text has four numbers, with one it has five, and the channel id comes
    // last either way.
    if (kind) {
        text += "." + base::numberToText(versions ? versions->getGameVersion(*kind) : 0.0);
    }
    text += "." + base::numberToText(static_cast<long long>(df.channelId));
    if (df.isTest) {
        text += "-test";
    }
    plaza::setText(node_item->getChildByName("text_versions"), text);
}

} // namespace client
