/*
 * Brings the engine, the native layer, the settings and the desktop host up in one fixed order.
 * The writable folder is created and made absolute first, because the file layer, the key-value
 * store, the log and the host all receive that same path. The host is started last, when the store
 * its callback writes to has been opened.
 */
#include "base/DesktopProgram.h"

#include "base/ClientSettings.h"
#include "engine/Clock.h"
#include "engine/FileUtils.h"
#include "engine/UserDefault.h"
#include "host/Bridge.h"
#include "host/DesktopHost.h"
#include "native/Callbacks.h"
#include "native/LogAsset.h"
#include "native/Platform.h"

#include <filesystem>

namespace base {
namespace {

std::string withSlash(std::string path) {
    if (!path.empty() && path.back() != '/') {
        path += '/';
    }
    return path;
}

// Relative input is resolved against the working directory of this moment: from /opt/app,
// "data/../res" becomes "/opt/app/res/".
std::string absoluteFolder(const std::string& path) {
    return withSlash(std::filesystem::absolute(path).lexically_normal().string());
}

} // namespace

void setUpDesktopProgram(const DesktopProgramOptions& options) {
    std::error_code ec;
    std::filesystem::create_directories(options.writable, ec);
    const std::string writable = absoluteFolder(options.writable);

    engine::Clock::instance().reset(engine::Clock::Mode::Real);
    engine::Director::getInstance().setTargetPlatform(options.platform);

    auto& files = engine::FileUtils::getInstance();
    files.setResourceRoot(absoluteFolder(options.resources));
    files.setWritablePath(writable);
    engine::UserDefault::getInstance().open(writable);
    native::setWritableFolder(writable);
    native::LogAsset::getInstance().init(writable, true, false);

    loadClientSettings(options.launchFile);
    // An empty setting skips the call, so the bridge keeps the class it already has.
    if (!clientSettings().androidHostClass.empty()) {
        native::setBridgeAndroidClass(clientSettings().androidHostClass);
    }

    host::DesktopOptions desktop;
    // The same launch file is read a second time for the host's own parameters; when that gives
    // nothing, channel and class keep their DesktopOptions defaults.
    if (const auto launch = host::readLaunchFile(options.launchFile)) {
        desktop.channel = launch->channel;
        desktop.androidClass = launch->androidHostClass;
    }
    desktop.writablePath = writable;
    desktop.storeWriter = [](const std::string& key, const std::string& value) {
        engine::UserDefault::getInstance().setString(key, value);
    };
    desktop.noticeRaiser = [](bool foreground) {
        native::raiseBackgroundNotice(foreground);
    };
    auto host = std::make_shared<host::DesktopHost>(desktop);
    host::installHost(host);
    host->start();
}

} // namespace base
