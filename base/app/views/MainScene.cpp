/*
 * Runs the launcher from its first screen to the logon scene. onCreate() builds the display and
 * asks the host for launch parameters; their reply fills appdf(), records the versions and
 * requests the server's start-up data. That reply fills the server configuration, game list and
 * update queue, after which the queue is worked through item by item. The end is either a restart,
 * when launcher files changed, or preloading and the logon scene. Steps are chained by callbacks
 * that hold the scene weakly, so a late answer to a destroyed scene does nothing.
 */
#include "base/app/views/MainScene.h"

#include "base/BaseResources.h"
#include "base/ModuleRegistry.h"
#include "base/NumberText.h"
#include "base/app/MyApp.h"
#include "base/app/controllers/GameloadRes.h"
#include "base/app/models/AppDF.h"
#include "base/app/models/Version.h"
#include "base/app/views/layer/other/QueryDialog.h"
#include "base/app/views/layer/other/Toast.h"
#include "base/external/ExternalFunLayout.h"
#include "base/logger.h"
#include "base/main.h"
#include "engine/Actions.h"
#include "engine/ArmatureDataManager.h"
#include "engine/AudioEngine.h"
#include "engine/Clock.h"
#include "engine/Director.h"
#include "engine/FileUtils.h"
#include "engine/Label.h"
#include "engine/LabelAtlas.h"
#include "engine/LoadingBar.h"
#include "engine/Random.h"
#include "engine/Scene.h"
#include "engine/Sprite.h"
#include "engine/UrlOpener.h"
#include "engine/UserDefault.h"
#include "host/Bridge.h"
#include "host/Callbacks.h"
#include "native/Download.h"
#include "native/SafePath.h"
#include "native/Unzip.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cctype>
#include <climits>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <system_error>

namespace base {
namespace {

using engine::TargetPlatform;
using nlohmann::json;

// The name this view is registered under. It begins with "base.", so restart() unloads it together
// with the other launcher modules.
constexpr const char* kModuleName = "base.app.views.MainScene";
// Appended to appdf().CLIENT_SRC. It contains "plaza", so enterLogonScene() unloads an already
// loaded copy before opening it.
constexpr const char* kLogonScene = "plaza.views.LogonScene";
constexpr const char* kLogonArmature = "Armature/plazz/denglujiemian/denglujiemian.ExportJson";

TargetPlatform platform() {
    return engine::Director::getInstance().getTargetPlatform();
}

bool windowsOrMac() {
    return platform() == TargetPlatform::Windows || platform() == TargetPlatform::Mac;
}

// A member read as a number whether it came as a number or as a numeric text.
std::optional<double> numberOf(const json& value) {
    if (value.is_number()) {
        return value.get<double>();
    }
    if (value.is_string()) {
        const auto& text = value.get_ref<const std::string&>();
        if (text.empty()) {
            return std::nullopt;
        }
        try {
            size_t used = 0;
            const double n = std::stod(text, &used);
            // The number must fill the whole text: "12abc" stops after two characters and is
            // rejected. Texts that std::stod cannot read or that overflow throw, and end as
            // nothing too.
            if (used == text.size()) {
                return n;
            }
        } catch (const std::exception&) {
        }
    }
    return std::nullopt;
}

std::optional<double> memberNumber(const json& object, const char* key) {
    // Accepting a non-object here lets callers pass the result of a failed parse straight in and
    // get nothing back.
    if (!object.is_object()) {
        return std::nullopt;
    }
    const auto it = object.find(key);
    return it == object.end() ? std::nullopt : numberOf(*it);
}

// A member as text: a text as it stands, a number in its text form.
std::optional<std::string> memberText(const json& object, const char* key) {
    if (!object.is_object()) {
        return std::nullopt;
    }
    const auto it = object.find(key);
    if (it == object.end()) {
        return std::nullopt;
    }
    if (it->is_string()) {
        return it->get<std::string>();
    }
    if (it->is_number()) {
        return numberToText(it->get<double>());
    }
    return std::nullopt;
}

// Collects the non-empty texts of a list member and skips other entries. A missing member, or one
// that is no list, gives an empty result, which onInitReply() treats as a failed reply and
// mirror() as having no mirror.
std::vector<std::string> textList(const json& object, const char* key) {
    std::vector<std::string> out;
    if (!object.is_object()) {
        return out;
    }
    const auto it = object.find(key);
    if (it == object.end() || !it->is_array()) {
        return out;
    }
    for (const auto& item : *it) {
        if (item.is_string() && !item.get_ref<const std::string&>().empty()) {
            out.push_back(item.get<std::string>());
        }
    }
    return out;
}

// The gate list [[address, port], ...]; entries that are not an address and a port are left out.
std::vector<GateEntry> gateList(const json& object) {
    std::vector<GateEntry> out;
    const auto it = object.find("gatelist");
    if (it == object.end() || !it->is_array()) {
        return out;
    }
    for (const auto& item : *it) {
        if (!item.is_array() || item.size() < 2 || !item[0].is_string()) {
            continue;
        }
        const auto port = numberOf(item[1]);
        // The range is checked before the cast to int. A port may come as a number or as a text:
        // "8600" is accepted, 0 and 70000 drop the entry.
        if (!port || *port < 1 || *port > 65535) {
            continue;
        }
        out.push_back({item[0].get<std::string>(), static_cast<int>(*port)});
    }
    return out;
}

std::string lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// A version of the start-up reply: a whole number in the version store's range, or nothing. A value
// that is none (a fraction, a negative, 1e308) is left out with a log line, so no update runs for it and
// nothing stores it.
std::optional<double> versionFrom(const json& value, const char* what) {
    const auto n = numberOf(value);
    const auto v = Version::asVersion(n);
    // The log line appears only for a number that fails as a version, such as 2.5. An absent or
    // non-numeric value gives nothing silently, because n is already empty.
    if (n && !v) {
        print{std::string(what) + " is no version, ignored:", value.dump()};
    }
    return v ? std::optional<double>(static_cast<double>(*v)) : std::nullopt;
}

// A version as the version store keeps it: a whole number as an integer.
engine::PlistValue versionValue(double version) {
    // The values passed in come from versionFrom(), so they are whole and the cast loses nothing.
    return engine::PlistValue(static_cast<int64_t>(version));
}

} // namespace

MainScene::MainScene(AppBase& app, std::string name)
    : ViewBase(app, std::move(name)) {}

MainScene::~MainScene() = default;

MyApp& MainScene::myApp() const {
    // The cast is to a reference, so an application object that is no MyApp throws std::bad_cast
    // instead of giving null.
    return dynamic_cast<MyApp&>(getApp());
}

std::weak_ptr<MainScene> MainScene::weakSelf() {
    // A shared_ptr must already own the scene, so this cannot be called from the constructor.
    return std::static_pointer_cast<MainScene>(shared_from_this());
}

// The load hook of the module, set in registerMainSceneModule(). Three of the names are built from
// appdf().BASE_SRC, so the settings must be loaded before it runs.
void MainScene::loadModule() {
    installNativeToast();
    auto& registry = ModuleRegistry::instance();
    const std::string& root = appdf().BASE_SRC;
    registry.require("config_path");
    registry.require(root + "app.views.layer.other.QueryDialog");
    registry.require(root + "app.controllers.HallUpdate");
    registry.require(root + "app.controllers.GameloadRes");
    registry.require("base.BaseResources");
}

void MainScene::onCreate() {
    // 1. A fresh queue; no music while the launcher works.
    _updateQueue.clear();
    // The index counts from 1; readers of the queue subtract 1.
    _updateIndex = 1;
    engine::AudioEngine::getInstance().stopMusic();

    // 2. The version label at the lower-left corner.
    apptiplab = engine::Label::createWithTTF("", BaseResources().st_round_body, 20);
    apptiplab->setTextColor({255, 255, 90, 255});
    apptiplab->setAnchorPoint({0, 0});
    apptiplab->setPosition(10, 0);
    addChild(apptiplab, 10);

    // 3. Launcher images in the dialogs are taken from the launcher package.
    appdf().addbasepath = "base/res/";

    // 4. The writable copies of the client package are searched first.
    auto& files = engine::FileUtils::getInstance();
    const std::string writable = files.getWritablePath();
    files.addSearchPath(writable);
    // Both client folders go in at the front, the resource folder last, so it comes ahead of the
    // folder for the processor type.
    files.insertSearchPathFront(writable + "client/" + cpu_bit_name() + "/");
    files.insertSearchPathFront(writable + "client/res/");

    // 5. Background, emblem and title.
    addBackground(BaseResources().si_background);

    // 6. The status text.
    _txtTips = engine::Label::createWithTTF("", BaseResources().st_round_body, 24);
    _txtTips->setTextColor({255, 250, 95, 255});
    _txtTips->setAnchorPoint({0.5f, 0.5f});
    _txtTips->setPosition(667, 50);
    addChild(_txtTips, 10);

    // 7. The progress display, hidden until the first progress.
    m_progressLayer = engine::Layer::create();
    addChild(m_progressLayer);
    m_progressFrame = engine::Sprite::create(BaseResources().si_logon_newl2);
    m_progressFrame->setPosition(667, 105);
    m_progressLayer->addChild(m_progressFrame);
    const auto frameSize = m_progressFrame->getContentSize();
    m_fileBar = engine::LoadingBar::create(BaseResources().si_logon_newl1);
    m_fileBar->setAnchorPoint({0.5f, 0.5f});
    m_fileBar->setPosition(frameSize.width / 2, frameSize.height / 2);
    m_fileBar->setPercent(0);
    m_progressFrame->addChild(m_fileBar);
    m_totalThumb = engine::Sprite::create(BaseResources().glimora_25);
    const auto thumbSize = m_totalThumb->getContentSize();
    m_totalThumb->setAnchorPoint({0.5f, 0.5f});
    // The thumb starts left of the frame; updateProgressBar() moves it along the bar with the
    // first progress value.
    m_totalThumb->setPosition(-thumbSize.width, frameSize.height + 15);
    m_progressFrame->addChild(m_totalThumb);
    // The strip of characters starts at "/", which comes just before "0" in ASCII. That is why
    // updateProgressBar() can end its number with "/".
    m_loadingNum = engine::LabelAtlas::create("0", BaseResources().si_loding_num, 20, 20, "/");
    m_loadingNum->setScale(0.75f);
    m_loadingNum->setAnchorPoint({0.5f, 0.5f});
    m_loadingNum->setPosition(thumbSize.width / 2, 21);
    m_totalThumb->addChild(m_loadingNum);
    // Also places the status text, so the label, the bar, the thumb and the layer must all exist
    // by now.
    showProgressBar(false);

    // 8. The versions on record, else the settings' own.
    // A stored value that is no whole number of the settings' range is refused, not cast.
    const auto version = myApp().getVersionMgr();
    // An absent value leaves the setting at its default. The range test matters most for "cid":
    // the two versions have already passed asVersion(), while the channel id may be any number,
    // including a negative or a fraction.
    const auto stored = [](std::optional<double> value, const char* key, int& into) {
        if (!value) {
            return;
        }
        if (const auto whole = wholeWithin(value, INT32_MIN, INT32_MAX)) {
            into = static_cast<int>(*whole);
        } else {
            print{"version store value refused:", key};
        }
    };
    stored(version->getBaseVersion(), "res_base", appdf().BASE_C_VERSION);
    stored(version->getClientVersion(), "res_client", appdf().CLIENT_C_VERSION);
    stored(version->getChannelID(), "cid", appdf().channelId);

    // 9. The launch parameters.
    askLaunchParameters();
}

void MainScene::askLaunchParameters() {
    auto weak = weakSelf();
    const bool asked = channelName([weak](const std::optional<std::string>& text) {
        if (auto self = weak.lock()) {
            self->onLaunchText(text);
        }
    });
    // False means that the host call itself failed and no answer will come. The dialog gets this
    // same method as its retry step.
    if (!asked) {
        // Without launch parameters the launcher cannot go on: the player may ask again or leave.
        showMaintenance(&MainScene::askLaunchParameters);
    }
}

void MainScene::addBackground(const std::string& file) {
    // The picture is optional: without a file the scene has no full-screen background, but the
    // emblem and title are still added.
    auto& files = engine::FileUtils::getInstance();
    if (!file.empty() && files.isFileExist(file)) {
        ba_sp = engine::Sprite::create(file);
        const auto visible = engine::Director::getInstance().getVisibleSize();
        const auto size = ba_sp->getContentSize();
        if (size.width > 0 && size.height > 0) {
            // The larger of the two ratios fills the whole screen and lets the other side run
            // over. A 1000 x 500 picture on a 1334 x 750 screen gives 1.334 and 1.5, so 1.5 is
            // used.
            ba_sp->setScale(std::max(visible.width / size.width, visible.height / size.height));
        }
        ba_sp->setPosition(visible.width / 2, visible.height / 2);
        addChild(ba_sp, 0);
    }
    ba_node = engine::Node::create();
    ba_node->setPosition(667, 375);
    addChild(ba_node);
    ba_node->addChild(engine::Sprite::create(BaseResources().glimora_23));
    auto title = engine::Sprite::create(BaseResources().si_login_name);
    title->setPosition(0, 60);
    ba_node->addChild(title);
}

// Android (and linux, which asks the desktop host the same way) call the host class's static method;
// iPhone and iPad the class method of the launch-parameter class; Windows and Mac have no host to ask.
bool MainScene::channelName(std::function<void(const std::optional<std::string>& text)> callback) {
    // The return value tells whether the request was made, not what it brought; the text arrives
    // through the callback. True therefore does not mean that usable parameters exist, which
    // onLaunchText() checks for itself.
    print{"call channelName start"};
    const auto p = platform();
    if (p == TargetPlatform::Android || p == TargetPlatform::Linux) {
        // The host cannot hold a C++ function, so the callback is registered and its handle is
        // passed. "(I)V" is the JNI signature of a method that takes one int and returns nothing.
        const auto handler =
            host::Callbacks::instance().add([callback](const std::string& text) { callback(text); });
        const auto result = host::callStatic(appdf().BRIDGE_ANDROID_CLASS, "channelName", {handler}, "(I)V");
        if (!result.ok) {
            print{"call channelName fail", result.code};
            return false;
        }
        return true;
    }
    if (p == TargetPlatform::IPhone || p == TargetPlatform::IPad) {
        const auto handler =
            host::Callbacks::instance().add([callback](const std::string& text) { callback(text); });
        const auto result =
            host::callClass(host::kIosLaunchClass, "channelName", host::Dict{{"functionId", handler}});
        if (!result.ok) {
            print{"call channelName fail", result.code};
            return false;
        }
        return true;
    }
    // There is no host to ask, so the callback gets nothing at once, before this method returns.
    callback(std::nullopt);
    return true;
}

void MainScene::onLaunchText(const std::optional<std::string>& text) {
    if (windowsOrMac()) {
        appdf().setHttpIP(std::nullopt);
    } else {
        // Parsing runs with exceptions off: malformed text gives a discarded value, which is no
        // object and so ends in the same branch as an absent text or a JSON list.
        const json record = text ? json::parse(*text, nullptr, false) : json();
        if (!record.is_object()) {
            print{"launch parameters cannot be read"};
            showMaintenance(&MainScene::askLaunchParameters);
            return;
        }
        ChannelSettings settings;
        const auto package = memberText(record, "package");
        const auto httpUrl = memberText(record, "HTTP_URL");
        const auto opss = memberText(record, "HTTP_OPSS");
        const auto download = memberText(record, "DOWNLOAD_URL");
        // These four must be present, though they may be empty texts. "isTest" and
        // "appVersionCode" are optional and fall back below.
        if (!package || !httpUrl || !opss || !download) {
            print{"launch parameters lack an edition or an address"};
            showMaintenance(&MainScene::askLaunchParameters);
            return;
        }
        settings.package = *package;
        settings.HTTP_URL = *httpUrl;
        settings.HTTP_OPSS = *opss;
        settings.DOWNLOAD_URL = *download;
        settings.isTest = memberText(record, "isTest").value_or("");
        settings.appVersionCode = memberNumber(record, "appVersionCode");
        appdf().setHttpIP(settings);
    }

    // The order matters. The package name set by setHttpIP() decides whether versions are reset
    // here, unZipApp() records those versions, and its last step sends the request to HTTP_URL, so
    // the address must be copied before it.
    initGoogleVersion();
    HTTP_URL = appdf().HTTP_URL;
    unZipApp();
    const auto& df = appdf();
    apptiplab->setString("Versions:" + numberToText(static_cast<long long>(df.APP_C_VERSION)) + "." +
                         numberToText(static_cast<long long>(df.BASE_C_VERSION)) + "." +
                         numberToText(static_cast<long long>(df.CLIENT_C_VERSION)) + "." +
                         numberToText(static_cast<long long>(df.channelId)) + (df.isTest ? "-test" : ""));
}

void MainScene::initGoogleVersion() {
    auto& df = appdf();
    // For these packages the client and game versions start again from 1, replacing what
    // onCreate() read from the store. The store itself does not go down: with client version 7 on
    // record, unZipApp() offers 1, the setter ignores it, and initUpdate() still compares against
    // 7.
    if (df.package == "googlePlay" || df.package == "debug" || df.package == "Tavorin") {
        df.CLIENT_C_VERSION = 1;
        for (auto& game : df.BASE_GAME) {
            game.version = "1";
        }
    }
}

void MainScene::unZipApp() {
    // Nothing is unpacked here. The versions the installation brings are offered to the store,
    // whose setters keep a higher version that an earlier update has recorded. The server request
    // follows directly.
    const auto version = myApp().getVersionMgr();
    const auto& df = appdf();
    version->setBaseVersion(engine::PlistValue(static_cast<int64_t>(df.BASE_C_VERSION)));
    version->setClientVersion(engine::PlistValue(static_cast<int64_t>(df.CLIENT_C_VERSION)));
    for (const auto& game : df.BASE_GAME) {
        version->setGameVersion(engine::PlistValue(game.version), game.kind);
    }
    httpNewVersion();
}

void MainScene::httpNewVersion() {
    _txtTips->setString("Get server information...");
    // The server is told 1 for iPhone and iPad and 2 for every other platform.
    const int type = (platform() == TargetPlatform::IPhone || platform() == TargetPlatform::IPad) ? 1 : 2;
    const std::string params = "route=Init&TypeID=" + std::to_string(type) +
                               "&timeStamp=" + std::to_string(engine::Clock::instance().epochSeconds());
    auto weak = weakSelf();
    // The "&package=..." suffix is added by onHttpJsionTable(), so it is missing from the
    // parameters above. The callback runs later, by which time the scene may be gone.
    onHttpJsionTable(HTTP_URL + "/interface", "GET", params,
                     [weak](const json* table, const std::string* text) {
                         if (auto self = weak.lock()) {
                             self->onInitReply(table, text);
                         }
                     });
}

void MainScene::onInitReply(const json* table, const std::string* text) {
    // A failed request passes null for both pointers, so each is tested before use.
    print{"Init reply:", text ? *text : std::string()};
    bool good = false;
    std::vector<GateEntry> gates;
    std::vector<std::string> bases;
    if (table && table->is_object()) {
        const auto data = table->find("data");
        if (data != table->end() && data->is_object()) {
            const auto valid = data->find("valid");
            // Only the JSON value true counts; 1 or the text "true" leaves the reply failed.
            good = valid != data->end() && valid->is_boolean() && valid->get<bool>();
            if (good) {
                // Without a gate and an HTTP base the client cannot go on: the reply counts as failed.
                gates = gateList(*data);
                bases = textList(*data, "http_api");
                if (gates.empty() || bases.empty()) {
                    print{"Init reply without a gate or an HTTP base address"};
                    good = false;
                }
            }
        }
    }

    if (good) {
        const json& data = (*table)["data"];
        // The configuration is stored before initUpdate(), because mirror() reads the download
        // addresses from it. The queue must in turn be filled before httpNewVersionCallBack(),
        // which may start working through it.
        myApp().serverConfig() = data;
        appdf().setGate(gates, bases);
        // A missing version is passed as null, which versionFrom() turns into nothing, so no
        // update is queued for that package.
        initUpdate(data.contains("baseversion") ? data["baseversion"] : json(),
                   data.contains("resversion") ? data["resversion"] : json());
        initGameList(data.contains("gamelist") ? data["gamelist"] : json::array());
        httpNewVersionCallBack(true, "");
        return;
    }

    if (!checkip) {
        // The flag is set before the lookup, so a round of requests makes one attempt by IP
        // address at most, even when the lookup fails. httpNewVersionCallBack() clears it on
        // failure, which gives the player's next retry an attempt of its own.
        checkip = true;
        if (const auto byIp = replaceHostbyIP(HTTP_URL)) {
            // The replaced address stays in HTTP_URL for later requests of this scene.
            HTTP_URL = *byIp;
            httpNewVersion();
            return;
        }
    }
    httpNewVersionCallBack(false, "Failed to get version information");
}

void MainScene::initGameList(const json& list) {
    auto& games = myApp()._gameList;
    // Cleared before the type check, so a reply without a usable list leaves no games from an
    // earlier reply.
    games.clear();
    if (!list.is_array()) {
        print{"game list: none"};
        return;
    }
    const std::string writable = engine::FileUtils::getInstance().getWritablePath();
    for (const auto& entry : list) {
        if (!entry.is_object()) {
            continue;
        }
        GameListItem item;
        // Kept as text beside the number in gameid. A numeric id is turned into text, so 201 and
        // "201" give the same result.
        item.KindID = memberText(entry, "KindID").value_or("");
        // Kind ids are words on the game server's wire; anything else is refused.
        const auto kind = wholeWithin(memberNumber(entry, "KindID").value_or(0), 0, 0xFFFF);
        if (!kind) {
            print{"game list entry refused, its kind id is out of range:", item.KindID};
            continue;
        }
        item.gameid = static_cast<int>(*kind);
        // A game without a readable state is not offered as open.
        item.status =
            static_cast<int>(wholeWithin(memberNumber(entry, "Nullity"), INT32_MIN, INT32_MAX).value_or(1));
        item.GameName = memberText(entry, "KindName").value_or("");
        // "Game.Demo" becomes the prefix "game.demo." and the folder "game/demo/". The added dot
        // means that the search for the first "." below always succeeds; here it gives "game".
        item.KindName = lower(memberText(entry, "ModuleName").value_or("")) + ".";
        item.Module = item.KindName;
        std::replace(item.Module.begin(), item.Module.end(), '.', '/');
        // The folder comes from the server: it must be a plain relative folder.
        if (!native::isSafeRelativePath(item.Module.substr(0, item.Module.size() - 1))) {
            print{"game list entry refused, its module folder is unsafe:", item.KindID};
            continue;
        }
        item.KindVersion = memberText(entry, "ClientVersion").value_or("");
        item.ServerResVersion =
            versionFrom(entry.contains("ResVersion") ? entry["ResVersion"] : json(), "ResVersion").value_or(0);
        // Set to "download" and then replaced by the module prefix's first word; read by nothing.
        item.Type = item.KindName.substr(0, item.KindName.find('.'));
        item.Active = engine::FileUtils::getInstance().isDirectoryExist(writable + item.Module);
        games.push_back(std::move(item));
    }
    print{"game list:", list.dump()};
}

// The failure's message is not shown: the maintenance dialog has its own text.
void MainScene::httpNewVersionCallBack(bool good, const std::string& /*message*/) {
    if (!good) {
        // Allows the attempt by IP address again when the player retries from the dialog.
        checkip = false;
        _txtTips->setString("");
        showRequestFailed();
        return;
    }
    _txtTips->setString("");
    const auto newest = memberNumber(myApp().serverConfig(), "clientversion");
    // With APP_C_VERSION 1, a "clientversion" of 2 opens the dialog, while 1 or a missing value
    // goes on to the resource update. Windows skips this question and also skips the queue in
    // updateRes().
    if (newest && *newest > appdf().APP_C_VERSION && platform() != TargetPlatform::Windows) {
        auto weak = weakSelf();
        showQuery("There is a new version. \nDo you want to download and upgrade now?", false, true, 0,
                  [weak](bool confirm, int) {
                      auto self = weak.lock();
                      if (!self) {
                          return;
                      }
                      if (confirm) {
                          self->updateApp();
                      } else {
                          // Declining ends the program: the client does not go on with an outdated
                          // application.
                          engine::Director::getInstance().end(0);
                      }
                  });
        return;
    }
    updateRes();
}

void MainScene::showRequestFailed() {
    showMaintenance(&MainScene::httpNewVersion);
}

void MainScene::showMaintenance(void (MainScene::*retry)()) {
    // The retry step is a pointer to a member function, so one dialog serves both the launch
    // parameters and the server request, and confirming repeats exactly the step that failed.
    auto weak = weakSelf();
    showQuery("The server is under maintenance, please try again later!", true, false, 10,
              [weak, retry](bool confirm, int button) {
                  auto self = weak.lock();
                  if (!self) {
                      return;
                  }
                  if (confirm) {
                      ((*self).*retry)();
                  } else if (button == QueryDialog::BT_DOWNLOAD) {
                      // The address saved under "weburl" comes first, with DOWNLOAD_URL from the
                      // launch parameters as the fallback. This branch starts no further step of
                      // the launcher.
                      engine::openURL(engine::UserDefault::getInstance().getString(
                          "weburl", appdf().DOWNLOAD_URL.value_or("")));
                  } else {
                      engine::Director::getInstance().end(0);
                  }
              });
}

void MainScene::updateApp() {
    auto& files = engine::FileUtils::getInstance();
    const std::string writable = files.getWritablePath();
    // The downloaded packages would otherwise remain in the writable folder, which is searched
    // first, and shadow the files of the newly installed application.
    for (const char* folder : {"base/", "client/", "download/"}) {
        files.removeDirectory(writable + folder);
    }
    // Without the writable file, the next start reads the version list that comes with the
    // installation.
    files.removeFile(writable + "version.plist");
    engine::openURL(memberText(myApp().serverConfig(), "pack_downloadUrl").value_or(""));
}

void MainScene::cachePublicRes() {
    try {
        engine::ArmatureDataManager::getInstance().addArmatureFileInfo(kLogonArmature);
        addLogonLoadingArm(shared_from_this());
    } catch (const std::exception& e) {
        print{"cachePublicRes:", e.what()};
    }
}

void MainScene::onInstallChannel(const std::string& text) {
    const json record = json::parse(text, nullptr, false);
    // Text that cannot be parsed, or that has no "channelCode", leaves the current code unchanged.
    if (const auto code = memberText(record, "channelCode")) {
        appdf().channelCode = *code;
    }
}

void MainScene::onInstallBindData(const std::string& text) {
    const json record = json::parse(text, nullptr, false);
    // "bindData" is itself a JSON text inside the JSON record, so a second parse is needed to
    // reach its member "g".
    const auto bindText = memberText(record, "bindData");
    if (!bindText) {
        return;
    }
    const json bind = json::parse(*bindText, nullptr, false);
    // The logon commands carry the spreader's game id as a dword.
    if (const auto id = wholeWithin(memberNumber(bind, "g"), 0, 0xFFFFFFFFLL)) {
        appdf().spreadgameid = *id;
    } else if (bind.is_object() && bind.contains("g")) {
        print{"install attribution: the spreader id is out of range"};
    }
}

// Defined for the edition and called by nothing: fetches the installation package named by `apkUrl`
// into the host's document folder + "/update/" and asks the Android host to install it; iOS asks its
// application class to update.
void MainScene::downloadApkAndInstall() {
    const auto p = platform();
    if (p == TargetPlatform::IPhone || p == TargetPlatform::IPad) {
        const auto result = host::callClass(host::kIosAppClass, "updateBaseClient");
        if (!result.ok) {
            print{"updateBaseClient fail", result.code};
        }
        return;
    }
    if (p != TargetPlatform::Android) {
        return;
    }
    const std::string url = memberText(myApp().serverConfig(), "apkUrl").value_or("");
    // The query is cut off first, so a "/" inside it cannot be taken for a folder:
    // "files/app.apk?v=1/2" gives "files/app.apk" and then "app.apk". Without any "/", rfind gives
    // npos, npos + 1 wraps to 0, and the whole path is the name.
    const std::string path = url.substr(0, url.find('?'));
    const std::string name = path.substr(path.rfind('/') + 1);
    // The name comes from the server: a plain file name only.
    if (name.empty() || name.find('/') != std::string::npos || !native::isSafeRelativePath(name)) {
        print{"installation package address refused:", path};
        return;
    }
    const auto doc =
        host::callStatic(appdf().BRIDGE_ANDROID_CLASS, "getSDCardDocPath", {}, "()Ljava/lang/String;");
    // The host's answer can hold several types; get_if gives null when it is no text, which the
    // next test treats like a failed call.
    const auto* docText = std::get_if<std::string>(&doc.value);
    if (!doc.ok || !docText || docText->empty()) {
        print{"getSDCardDocPath fail", doc.code};
        return;
    }
    const std::string folder = *docText + "/update/";
    auto weak = weakSelf();
    native::downFileAsync(
        url, name, folder, [weak, folder, name](int code, const native::CallbackValue& value) {
            auto self = weak.lock();
            if (!self) {
                return;
            }
            // Progress can be reported many times and leaves the callback early. Any other code
            // ends the download, so the bar is hidden before success and failure are told apart.
            if (code == AppDF::DOWN_PRO_INFO) {
                if (const auto* n = std::get_if<int64_t>(&value)) {
                    self->updateProgressBar(static_cast<double>(*n));
                }
                return;
            }
            self->showProgressBar(false);
            if (code != AppDF::DOWN_COMPELETED) {
                print{"installation package download failed", code};
                return;
            }
            const auto result = host::callStatic(appdf().BRIDGE_ANDROID_CLASS, "installClient",
                                                 {std::string(folder + name)}, "(Ljava/lang/String;)V");
            if (!result.ok) {
                print{"installClient fail", result.code};
            }
        });
}

std::string MainScene::mirror(const char* plainList) const {
    // Type 1 uses separate lists whose names end in "_64", for example "res_downloadUrl_64" for
    // "res_downloadUrl".
    const std::string key = std::string(plainList) + (appdf().typeID == 1 ? "_64" : "");
    const auto list = textList(myApp().serverConfig(), key.c_str());
    if (list.empty()) {
        print{"no mirror in " + key};
        return "";
    }
    // The pick counts from 1 to the size of the list, hence the - 1 below. Each call picks anew,
    // so a caller that needs several files from one mirror must keep the result.
    const auto pick = engine::Random::getInstance().integer(1, static_cast<int64_t>(list.size()));
    return list[static_cast<size_t>(pick - 1)];
}

void MainScene::initUpdate(const json& baseVersion, const json& clientVersion) {
    const auto version = myApp().getVersionMgr();
    // The stored version counts; the setting stands in when the store has none. unZipApp() has
    // already offered the installed versions to the store.
    const double oldBase = version->getBaseVersion().value_or(appdf().BASE_C_VERSION);
    const double oldClient = version->getClientVersion().value_or(appdf().CLIENT_C_VERSION);
    _newBaseVersion = versionFrom(baseVersion, "baseversion");
    _newClientVersion = versionFrom(clientVersion, "resversion");

    const std::string writable = engine::FileUtils::getInstance().getWritablePath();
    auto item = [&](bool isBase) {
        const std::string name = isBase ? "base" : "client";
        // Chosen once per item, so that the file list and the files it names come from the same
        // mirror. The base and the client item may use different ones.
        const std::string chosen = mirror("res_downloadUrl");
        UpdateQueueItem it;
        it.isBase = isBase;
        it.isClient = !isBase;
        it.newfileurl = chosen + "/" + name + "/res/filemd5List.json";
        it.downurl = chosen + "/";
        it.dst = writable;
        // The same relative path as in newfileurl, but in the writable folder: the local
        // counterpart of the list on the mirror.
        it.src = writable + name + "/res/filemd5List.json";
        return it;
    };
    // The base item has to come before the client item. onUpdateResult() relies on this when it
    // records the base version between the two, and downloadClientZip() relies on the client being
    // last. With base 3 on record and 4 offered, and client 5 on both sides, the queue holds the
    // base item alone.
    if (_newBaseVersion && *_newBaseVersion > oldBase) {
        _updateQueue.push_back(item(true));
    }
    if (_newClientVersion && *_newClientVersion > oldClient) {
        _updateQueue.push_back(item(false));
    }
}

void MainScene::updateRes() {
    // With nothing to update, or on Windows, the queue is skipped and no version is stored.
    if (_updateQueue.empty() || platform() == TargetPlatform::Windows) {
        enterClient();
        return;
    }
    const auto& item = _updateQueue.at(static_cast<size_t>(_updateIndex - 1));
    const auto stored = myApp().getVersionMgr()->getClientVersion();
    // A client version that is absent or 0 means that no client package is installed yet, so the
    // complete archive is fetched instead of updating file by file.
    if (item.isClient && (!stored || *stored <= 0)) {
        _txtTips->setString("Downloading client resources...");
        downloadClientZip();
        return;
    }
    // Held in a member so that the update object outlives this call; it is handed the scene as the
    // receiver of its reports.
    _update = ClientUpdate::create(item.newfileurl, item.dst, item.src, item.downurl);
    _update->upDateClient(std::static_pointer_cast<MainScene>(shared_from_this()));
}

void MainScene::downloadClientZip() {
    const std::string writable = engine::FileUtils::getInstance().getWritablePath();
    auto weak = weakSelf();
    // The archive is written to the writable folder, unpacked there and then removed. Versions are
    // stored only after the unpacking succeeded, so an interrupted installation is downloaded
    // again at the next start.
    native::downFileAsync(mirror("res_downloadUrl") + "/client.zip", "client.zip", writable,
                          [weak, writable](int code, const native::CallbackValue& value) {
                              auto self = weak.lock();
                              if (!self) {
                                  return;
                              }
                              if (code == AppDF::DOWN_PRO_INFO) {
                                  if (const auto* n = std::get_if<int64_t>(&value)) {
                                      self->updateProgressBar(static_cast<double>(*n));
                                  }
                                  return;
                              }
                              if (code == AppDF::DOWN_COMPELETED) {
                                  const std::string archive = writable + "client.zip";
                                  native::unZipAsync(archive, writable, [weak, archive](int result) {
                                      auto scene = weak.lock();
                                      if (!scene) {
                                          return;
                                      }
                                      // Removed before the result is looked at, so a damaged
                                      // archive does not stay behind either.
                                      engine::FileUtils::getInstance().removeFile(archive);
                                      scene->showProgressBar(false);
                                      // 1 is the code for success; any other value counts as
                                      // failure.
                                      if (result != 1) {
                                          // Nothing of the archive was installed: no version is stored, and
                                          // the player is offered the download again.
                                          scene->askRestartDownload();
                                          return;
                                      }
                                      scene->storeNewVersions();
                                      // The client item is the last in the queue, so the launcher
                                      // can finish here without advancing _updateIndex.
                                      scene->afterQueue();
                                  });
                                  return;
                              }
                              self->showProgressBar(false);
                              self->askRestartDownload();
                          });
}

void MainScene::askRestartDownload() {
    auto weak = weakSelf();
    // The callback ignores the answer: however the dialog is closed, the download starts again.
    showQuery("Download failed, do you want to restart the download?", false, true, 0, [weak](bool, int) {
        if (auto self = weak.lock()) {
            self->downloadClientZip();
        }
    });
}

void MainScene::storeNewVersions() {
    const auto version = myApp().getVersionMgr();
    // A version the server did not send, or that versionFrom() rejected, is left alone. One that
    // is lower than the stored version is ignored by the setter.
    if (_newBaseVersion) {
        version->setBaseVersion(versionValue(*_newBaseVersion));
    }
    if (_newClientVersion) {
        version->setClientVersion(versionValue(*_newClientVersion));
    }
}

void MainScene::afterQueue() {
    // Changed launcher files take effect only when the launcher modules are loaded again; client
    // files need no restart, because enterLogonScene() unloads the client modules.
    if (_needRestart) {
        restart();
    } else {
        enterClient();
    }
}

bool MainScene::onUpdateBegin(int count) {
    // With no files to fetch, the status text and the restart flag stay as they are.
    if (count == 0) {
        return true;
    }
    const auto& item = _updateQueue.at(static_cast<size_t>(_updateIndex - 1));
    if (item.isBase) {
        // Set at the start of the item, so it also covers an update that fails halfway and is then
        // repeated. onUpdateResult() clears it when no base file was changed after all.
        _needRestart = true;
        _txtTips->setString("Update base resources...");
    } else {
        _txtTips->setString("Update client resources...");
    }
    return true;
}

void MainScene::onUpdateProgress(double, const std::string&, double totalPercent) {
    // The bar shows the progress of the whole item; the percentage of the single file and its name
    // are not used.
    updateProgressBar(totalPercent);
}

void MainScene::onUpdateResult(bool good, const std::string& message, std::optional<int> count) {
    if (!good) {
        auto weak = weakSelf();
        showQuery(message + "\nDo you want to try again?", false, true, 0, [weak](bool confirm, int) {
            auto self = weak.lock();
            if (!self) {
                return;
            }
            if (confirm) {
                // _updateIndex has not moved, so the same item runs again.
                self->updateRes();
            } else {
                engine::Director::getInstance().end(0);
            }
        });
        return;
    }
    const auto& item = _updateQueue.at(static_cast<size_t>(_updateIndex - 1));
    // A missing count is treated like 0, that is, as nothing changed.
    if (item.isBase && count.value_or(0) == 0) {
        _needRestart = false;
    }
    // With two items, the first result finds index 1 < 2, records the base version, moves to 2 and
    // starts the client item. The second finds 2 < 2 false and finishes below.
    if (_updateIndex < static_cast<int>(_updateQueue.size())) {
        if (_newBaseVersion) {
            // The base version is recorded as soon as its item is done, so a later failure of the
            // client item does not cause the base to be fetched again. The client version has to
            // wait until its own files are in place.
            myApp().getVersionMgr()->setBaseVersion(versionValue(*_newBaseVersion));
        }
        ++_updateIndex;
        updateRes();
        return;
    }
    showProgressBar(false);
    storeNewVersions();
    afterQueue();
}

void MainScene::updateProgressBar(double percent) {
    if (!m_progressLayer->isVisible()) {
        showProgressBar(true);
    }
    if (!m_fileBar || !m_totalThumb) {
        return;
    }
    setTxtTipsPos();
    // Rounded up and capped: 41.2 shows as 42, and anything above 100 as 100.
    percent = std::min(100.0, std::ceil(percent));
    m_loadingNum->setString(numberToText(percent) + "/");
    m_fileBar->setPercent(static_cast<float>(percent));
    const float width = m_fileBar->getContentSize().width;
    const float along = static_cast<float>(width * percent / 100.0);
    // Near the left end the thumb is pushed 10 to the right, after that 10 to the left. On a bar
    // 400 wide, 2 percent gives 8 + 10 = 18, and 50 percent gives 200 - 10 = 190.
    m_totalThumb->setPositionX(percent < 5 ? 10 + along : along - 10);
}

void MainScene::showProgressBar(bool visible) {
    m_fileBar->setVisible(visible);
    m_progressLayer->setVisible(visible);
    m_totalThumb->setVisible(visible);
    // Must follow the visibility changes, because the position of the text is derived from whether
    // the bar is visible.
    setTxtTipsPos();
}

void MainScene::setTxtTipsPos() {
    // The text stands below the bar while the bar is shown and moves up to 90 when it is hidden.
    _txtTips->setPositionY(m_fileBar->isVisible() ? 50 : 90);
}

void MainScene::enterClient() {
    _txtTips->setString("Loading resources, please wait patiently ...");
    auto weak = weakSelf();
    // Loads two sprite sheets, each a list with its picture, before the scene changes. The first
    // callback drives the same progress bar as the downloads; the second opens the logon scene
    // when loading is done.
    PreloadRes::create(
        {{"client/res/plist/tableuserItem.plist", "client/res/plist/tableuserItem.png"},
         {"client/res/plist/emoji.plist", "client/res/plist/emoji.png"}},
        [weak](double percent) {
            if (auto self = weak.lock()) {
                self->updateProgressBar(percent);
            }
        },
        [weak] {
            if (auto self = weak.lock()) {
                self->enterLogonScene();
            }
        });
}

// Unloads the client modules that may be loaded, then opens the logon scene as the scene's next action.
void MainScene::enterLogonScene() {
    auto& registry = ModuleRegistry::instance();
    for (const auto& name : registry.loadedModules()) {
        const auto game = name.find("game");
        // Matches any name with "plaza" in it, or with "game" followed by at least one more
        // character: "client.game.x" is unloaded, a name that ends in "game" is not. The search is
        // case-sensitive, so "GameloadRes" does not match.
        if (name.find("plaza") != std::string::npos ||
            (game != std::string::npos && game + 4 < name.size())) {
            registry.unload(name);
        }
    }
    auto weak = weakSelf();
    // The scene change is queued as an action instead of being made here, since this method is
    // called from the preloading callback. The weak pointer covers a scene that is destroyed
    // before the action runs.
    runAction(engine::CallFunc::create([weak] {
        auto self = weak.lock();
        if (!self) {
            return;
        }
        const std::string name = appdf().CLIENT_SRC + kLogonScene;
        print{"xxx == ", name};
        try {
            self->getApp().enterSceneEx(name, std::nullopt, 1);
        } catch (const std::exception& e) {
            G__TRACKBACK(e.what());
        }
    }));
}

void MainScene::restart() {
    print{"清除一次缓存"};
    auto& registry = ModuleRegistry::instance();
    for (const auto& name : registry.loadedModules()) {
        // rfind with position 0 tests whether the name starts with the prefix. "config" and
        // "config_path" must match in full, so other names that merely begin with "config" stay
        // loaded, as do the client modules.
        const bool launcherModule = name.rfind("base.", 0) == 0 || name.rfind("app.", 0) == 0 ||
                                    name.rfind("external.", 0) == 0 || name.rfind("packages.", 0) == 0 ||
                                    name == "config" || name == "config_path";
        if (launcherModule) {
            print{"k", name};
            registry.unload(name);
        }
    }
    print{"重新启动一次"};
    try {
        // The framework settings were unloaded with the launcher: loading them again applies them again,
        // as the first start did.
        registry.require("config");
        // The application module was unloaded above by its "app." prefix, so it has to be loaded
        // again before a new MyApp is created and run.
        registry.require("app.MyApp");
        MyApp::create()->run();
    } catch (const std::exception& e) {
        G__TRACKBACK(e.what());
    }
}

void MainScene::showQuery(const std::string& message, bool downloadMode, bool canTouchOutside, int zOrder,
                          std::function<void(bool confirm, int button)> callback) {
    auto dialog = QueryDialog::create(
        message,
        [callback = std::move(callback)](bool ok, std::optional<int> button) {
            // When the dialog reports no button, one is derived from the yes or no answer, so
            // callers always receive a button code to compare with BT_DOWNLOAD.
            callback(ok, button.value_or(ok ? QueryDialog::BT_CONFIRM : QueryDialog::BT_CANCEL));
        },
        false, QueryDialog::QUERY_SURE, downloadMode);
    dialog->setCanTouchOutside(canTouchOutside);
    addChild(dialog, zOrder);
}

void registerMainSceneModule() {
    // Links the module name to its load hook and to the function that creates the view. Until this
    // has run, the registry does not know the scene from here.
    ModuleInfo info;
    info.name = kModuleName;
    info.load = &MainScene::loadModule;
    info.createView = [](AppBase& app, const std::string& name) -> std::shared_ptr<ViewBase> {
        return ViewBase::make<MainScene>(app, name);
    };
    ModuleRegistry::instance().add(std::move(info));
}

} // namespace base
