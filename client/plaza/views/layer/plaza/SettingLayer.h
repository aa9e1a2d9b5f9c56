#pragma once

#include "client/plaza/views/ScreenModules.h"
#include "engine/Scene.h"

#include <memory>
#include <optional>

namespace base {
class Version;
}

namespace client {

// The settings popup: the music and sound switches (stored the moment they are clicked), the version
// text and, in the hall, the log-out button. Layout "plaza/quindalo_setting.csb" (settingLayer of
// appdf's layout table); its "node_item" holds "checkBox_1" (music), "checkBox_2" (sound),
// "btn_logout", "btn_close" and "text_versions".
//
// The hall makes it with itself as owner and the log-out button shown; a table makes it with its view
// as owner and the button hidden, and gives setVersions its game kind.
class SettingLayer : public engine::Layer, public HallScreen {
public:
    using Ptr = std::shared_ptr<SettingLayer>;

    static constexpr const char* kModuleName = "client.plaza.views.layer.plaza.SettingLayer";
    static constexpr const char* kLayoutKey = "settingLayer";
    static constexpr const char* kOnImage = "plaza/plazz/setting/setting_image3.png";
    static constexpr const char* kOffImage = "plaza/plazz/setting/setting_image2.png";

    // Null when the layout does not load. The owner is the hall or a table view.
    static Ptr create(const std::shared_ptr<engine::Node>& owner, bool showLogout = true);

    // "Versions:" and, joined by ".", the app version, the stored base and client package versions,
    // the stored version of the game kind when one is given (0 when none is stored), and the channel
    // id; "-test" after it on a test build. A version that is not stored shows as 0.
    void setVersions(const std::shared_ptr<base::Version>& versions, std::optional<int> kind) override;

    std::weak_ptr<engine::Node> _scene;
    bool bmusic = true;
    bool bsound = true;
    std::shared_ptr<engine::Node> node_item;

private:
    void build(bool showLogout);
    void showSwitch(const char* name, bool on);
};

} // namespace client
