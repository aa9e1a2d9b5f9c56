#include "base/main.h"

#include "base/ModuleRegistry.h"
#include "base/app/MyApp.h"
#include "base/config.h"
#include "base/logger.h"
#include "engine/Director.h"
#include "engine/FileUtils.h"
#include "native/Platform.h"
#include "native/Unzip.h"

#include <stdexcept>
#include <string>

namespace base {

std::string& cpu_bit_name() {
    static std::string word = "src32";
    return word;
}

namespace {

constexpr const char* kScriptErrorPrefix = "[SCRIPT ERROR] ";

bool desktopPlatform() {
    const auto p = engine::Director::getInstance().getTargetPlatform();
    return p == engine::TargetPlatform::Windows || p == engine::TargetPlatform::Mac;
}

} // namespace

std::string G__TRACKBACK(const std::string& message) {
    if (desktopPlatform()) {
        print{std::string(40, '-')};
        print{std::string(kScriptErrorPrefix) + message + "\n"};
        native::debugXpCall();
        print{std::string(40, '-')};
        return "";
    }
    print{"这是一条错误信息"};
    const std::string text = std::string(kScriptErrorPrefix) + message + "\n";
    print{text};
    return text;
}

void runMain() {
    // 1. The script-folder word of the build.
    std::string word = "src32";
    if (native::is64()) {
        word = "src64";
    }
    if (desktopPlatform()) {
        word = "src";
    }
    cpu_bit_name() = word;

    // 2. Written before the logger exists: no stamp.
    Logger::instance().writePlain("cpu_bit_name == > " + word);

    // 3. Search paths. The writable folder's copy of the launcher package (brought by a base update)
    // goes before the installed one, so that after the launcher's restart the new package is used.
    auto& files = engine::FileUtils::getInstance();
    files.setMissingFileNotice(false);
    const std::string writable = files.getWritablePath();
    files.addSearchPath(writable + "base/" + word + "/");
    files.addSearchPath(writable + "base/res/");
    files.addSearchPath("base/" + word + "/");
    files.addSearchPath("base/res/");
    // An unpack cut short by the end of the last run left its staging folder behind.
    native::clearStaleStaging(writable);

    // 4. The framework settings: loading the module applies them.
    auto& registry = ModuleRegistry::instance();
    registry.require("config");

    // 6. The logger: stamped lines from here on.
    Logger::instance().install();

    // 7. The application object, in a protected call.
    try {
        registry.require("app.MyApp");
        auto app = MyApp::create();
        app->run();
    } catch (const std::exception& e) {
        print{G__TRACKBACK(e.what())};
    } catch (...) {
        print{G__TRACKBACK("unknown error")};
    }
}

} // namespace base
