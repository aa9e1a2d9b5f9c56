/*
 * Runs the logon screen from the first connection to the entry into the hall. Entering the scene
 * registers for the connection's reports and loads the saved accounts; once the transition is over
 * the connection is opened, and its reports come back through one callback. A good connection
 * replays the last logon if that is allowed, and otherwise the logon view is shown. Each way of
 * logging on records its kind in _Operate before sending, and the success handler reads it to
 * decide what to save. The waiting popup and the delayed reveal share the scene's action list, so
 * ending the popup ends both.
 */
#include "client/plaza/views/LogonScene.h"

#include "base/BaseResources.h"
#include "base/ClientSettings.h"
#include "base/NumberText.h"
#include "base/app/MyApp.h"
#include "base/app/models/AppDF.h"
#include "base/packages/mvc/AppBase.h"
#include "client/app/views/layer/other/PopWait.h"
#include "client/app/views/layer/other/QueryDialog.h"
#include "client/app/views/layer/other/Toast.h"
#include "client/external/ExternalFunSound.h"
#include "client/external/ExternalFunText.h"
#include "client/external/Utils.h"
#include "client/external/platform/MultiPlatform.h"
#include "client/header/Protocol.h"
#include "client/plaza/models/ClientFrame.h"
#include "client/plaza/models/GlobalSwitch.h"
#include "client/plaza/models/JsonFields.h"
#include "client/plaza/models/yl.h"
#include "client/plaza/views/layer/logon/LogonViewEx.h"
#include "client/plaza/views/layer/logon/RegisterView.h"
#include "client/plaza/views/layer/other/ServiceLayer.h"
#include "engine/Actions.h"
#include "engine/Completions.h"
#include "engine/Director.h"
#include "engine/FileUtils.h"
#include "engine/Sprite.h"
#include "native/Callbacks.h"
#include "native/LogAsset.h"
#include "native/Platform.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <charconv>
#include <regex>

namespace client {
namespace {

using Json = nlohmann::json;

// Dialogs of the scene sit above the top layer, so that no waiting popup covers them.
constexpr int kBackLayerZ = 0;
constexpr int kTopLayerZ = 1;
constexpr int kDialogZ = 2;
// Seconds of the register view's and agreement page's slides, and how far they go.
constexpr double kSlideSeconds = 0.3;
constexpr float kSlideWidth = 1334;
// The toast colour of a refused logon (the toast shows white whatever the caller asks).
constexpr engine::Color3B kRed{255, 0, 0};

// The social-network result a desktop build feeds its logon with, in the host's result form.
constexpr const char* kDesktopThirdLoginResult =
    R"({"code":0,"msg":"","id":"100000000000001","name":"Desktop Tester","gender":"male","pictureUrl":""})";
// The social network's public picture service.
constexpr const char* kPictureService = "https://graph.facebook.com/";

// Windows and Mac builds have no social-network SDK and use the fixed result.
bool isDesktopBuild() {
    const auto platform = engine::Director::getInstance().getTargetPlatform();
    return platform == engine::TargetPlatform::Windows || platform == engine::TargetPlatform::Mac;
}

const std::string& guestMarker() {
    return base::clientSettings().guestMarker;
}

// Whether the password is the guest marker (never true while no marker is configured).
bool isGuestMarker(const std::string& password) {
    return !guestMarker().empty() && password == guestMarker();
}

// The whole text has to be a number; an empty text or trailing characters give nothing.
std::optional<int> kindOf(const std::string& text) {
    int value = 0;
    const auto* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, value);
    if (ec != std::errc() || ptr != end) {
        return std::nullopt;
    }
    return value;
}

void toast(engine::Node* parent, const std::string& text,
           std::optional<engine::Color3B> colour = std::nullopt) {
    showToast(parent, text, 3, colour);
}

void toastKey(engine::Node* parent, const std::string& key) {
    toast(parent, yl().getLanguage(key));
}

// Moves sideways only: the node keeps the height it has when the slide starts.
void slideTo(const std::shared_ptr<engine::Node>& node, float x) {
    node->runAction(engine::MoveTo::create(kSlideSeconds, {x, node->getPositionY()}));
}

// The host's advertising data: both fields kept for the logon requests. A device without Google Play
// services (an empty advertising id) may not play: the dialog goes on the parent and the engine stops
// at once; whatever the player answers, the app ends. A text that is empty or no JSON object changes
// nothing.
void checkAdidInfo(const std::string& text, engine::Node* parent) {
    if (text.empty()) {
        return;
    }
    // Parsing without exceptions turns broken text into a discarded value, which the object test
    // below rejects as well.
    const auto doc = Json::parse(text, nullptr, false);
    if (!doc.is_object()) {
        return;
    }
    auto& user = GlobalUserItem();
    // A missing field becomes an empty text, so an object without the advertising id takes the
    // same path as one with an empty id.
    user.googleAdid = client::json::text(doc, "googleAdid").value_or("");
    user.defaultTracker = client::json::text(doc, "defaultTracker").value_or("");
    if (!user.googleAdid.empty()) {
        return;
    }
    if (parent) {
        parent->addChild(
            QueryDialog::create(LogonScene::kNoGooglePlay,
                                [](bool, std::optional<int>) { engine::Director::getInstance().end(0); }),
            kDialogZ);
    }
    engine::Director::getInstance().pause();
}

} // namespace

LogonScene::LogonScene(base::AppBase& app, std::string name)
    : ViewBase(app, std::move(name)) {}

LogonScene::~LogonScene() = default;

std::shared_ptr<LogonScene> LogonScene::create(base::AppBase& app, const std::string& name) {
    return base::ViewBase::make<LogonScene>(app, name);
}

// Works only once the scene is owned by a shared pointer, so it must not be called from the
// constructor.
std::weak_ptr<LogonScene> LogonScene::weakSelf() {
    return std::static_pointer_cast<LogonScene>(shared_from_this());
}

const nlohmann::json& LogonScene::serverConfig() const {
    if (auto* app = dynamic_cast<base::MyApp*>(&getApp())) {
        return app->serverConfig();
    }
    // The fallback is static because the function returns a reference, which has to stay valid
    // after the call.
    static const Json none = Json::object();
    return none;
}

// --- Creation and life cycle ---------------------------------------------------------------------------

void LogonScene::onCreate() {
    addBackground();

    _backLayer = engine::Layer::create();
    addChild(_backLayer, kBackLayerZ);
    // The listener is bound to the back layer, so that layer has to exist first.
    enableBackKey();

    _topLayer = engine::Layer::create();
    addChild(_topLayer, kTopLayerZ);

    // The switch table comes before the view, which reads a switch.
    const auto& config = serverConfig();
    // A configuration without a user type passes a JSON null on to the switch table.
    GlobalSwitch().setIndex(config.is_object() && config.contains("userType") ? config.at("userType")
                                                                              : Json());

    _logonView = LogonView::create(config, std::static_pointer_cast<LogonScene>(shared_from_this()));
    _logonView->setVisible(false);
    _logonView->setPosition(0, 0);
    _backLayer->addChild(_logonView);

    onceExcute();
}

void LogonScene::addBackground() {
    const std::string& file = base::BaseResources().si_background;
    if (file.empty() || !engine::FileUtils::getInstance().isFileExist(file)) {
        return;
    }
    auto sprite = engine::Sprite::create(file);
    if (!sprite) {
        return;
    }
    const auto visible = engine::Director::getInstance().getVisibleSize();
    const auto size = sprite->getContentSize();
    if (size.width > 0 && size.height > 0) {
        // The larger ratio fills the screen and lets the rest run over the edge: a 1000x750
        // picture on a 1334x750 screen is scaled by 1.334 to about 1334x1000 and loses some at the
        // top and bottom.
        sprite->setScale(std::max(visible.width / size.width, visible.height / size.height));
    }
    sprite->setPosition(visible.width / 2, visible.height / 2);
    addChild(sprite, -1);
    ba_sp = sprite;
}

void LogonScene::enableBackKey() {
    auto listener = engine::EventListenerKeyboard::create();
    listener->onKeyReleased = [weak = weakSelf()](engine::KeyCode key) {
        auto self = weak.lock();
        // The key counts on release and is ignored while the waiting popup is up. The scene is
        // held weakly, as the listener may outlast it.
        if (key == engine::KeyCode::Back && self && !self->_popWait) {
            self->onButtonClickedEvent(BT_EXIT);
        }
    };
    engine::Director::getInstance().getEventDispatcher().addEventListenerWithSceneGraphPriority(
        listener, _backLayer.get());
    backKey_ = listener;
}

// The listener is forgotten once removed, so a second call does nothing.
void LogonScene::disableBackKey() {
    if (backKey_) {
        engine::Director::getInstance().getEventDispatcher().removeEventListener(backKey_);
        backKey_.reset();
    }
}

void LogonScene::onceExcute() {
    auto& platform = MultiPlatform::getInstance();
    native::LogAsset::getInstance().init(platform.getExtralDocPath(), true, true);

    const Json record{{"AppID", yl().FACEBOOK_AppID}};
    platform.thirdPartyConfig(YL::ThirdParty::FACEBOOK, &record);

    // The answer may come after the scene has gone: the check still holds, on the screen shown then.
    platform.adidInfo([weak = weakSelf()](const std::string& text) {
        if (auto self = weak.lock()) {
            self->onAdidInfo(text);
        } else {
            checkAdidInfo(text, engine::Director::getInstance().getRunningScene().get());
        }
    });
}

void LogonScene::onAdidInfo(const std::string& text) {
    checkAdidInfo(text, this);
}

// The callback is set and the saved accounts are loaded before onEnterTransitionFinish opens the
// connection, since its first report may lead straight to onQuickLogon, which reads both the
// account list and the saved index.
void LogonScene::onEnter() {
    yl().isFileExit = std::map<std::string, int>{};
    ClientFrame::getInstance().setViewCallBack([weak = weakSelf()](int code, const Json& data) {
        if (auto self = weak.lock()) {
            self->onLogonCallBack(code, data);
        }
    });
    GlobalUserItem().LoadData();
}

// The logon view is hidden while a connection is being made and shown at once if one is already
// open. The delayed reveal below covers the case where no report arrives.
void LogonScene::onEnterTransitionFinish() {
    ExternalFun::playPlazzBackgroudAudio();
    setLoginViewVisible(false);
    auto& frame = ClientFrame::getInstance();
    if (!frame.isConnected()) {
        showPopWait(kWaitSeconds);
        frame.reSetAndLogin();
    } else {
        setLoginViewVisible(true);
    }
    // The reveal shares the scene's action list with the popup's time-out: removing the popup stops it.
    runAction(engine::Sequence::create(engine::DelayTime::create(kWaitSeconds),
                                       engine::CallFunc::create([this] { setLoginViewVisible(true); })));
}

void LogonScene::onExitTransitionStart() {
    disableBackKey();
}

void LogonScene::setLoginViewVisible(bool visible) {
    if (_logonView) {
        _logonView->showLoninView(visible);
    }
}

// --- The connection's reports --------------------------------------------------------------------------

void LogonScene::onLogonCallBack(int code, const nlohmann::json& data) {
    // The popup goes first: showPopWait does nothing while one is up, so a logon started below
    // would otherwise run on the old popup and its time-out. This also stops the delayed reveal,
    // so the branches below show the logon view themselves or lead on to something else.
    dismissPopWait();
    switch (code) {
    case CONNECT_OK:
        onQuickLogon();
        break;
    case CONNECT_FAIL:
        showConnectFailDialog();
        setLoginViewVisible(true);
        break;
    case SUCCESS_LOGIN:
        onLogonSuccess();
        break;
    case INVALID_LOGIN: {
        // After a refusal the next connection must not repeat the same logon; with this off,
        // onQuickLogon just shows the logon view.
        yl().CAN_JUMP_LOGONSCENE = false;
        // The server's own text is preferred; anything but a non-empty string falls back to the
        // general message.
        const bool hasText = data.is_string() && !data.get_ref<const std::string&>().empty();
        toast(this, hasText ? data.get<std::string>() : yl().getLanguage("login_fail"), kRed);
        setLoginViewVisible(true);
        break;
    }
    case INVALID_SEND:
        toastKey(this, "network_fail");
        setLoginViewVisible(true);
        break;
    default:
        setLoginViewVisible(true);
        break;
    }
}

void LogonScene::showConnectFailDialog() {
    // The connection reports the failure again on every tick of its retry timer: one dialog at a time.
    if (auto open = std::dynamic_pointer_cast<base::QueryDialog>(connectFailDialog_.lock())) {
        // The weak pointer may still reach a dialog that is closing, so it counts as open only
        // with a parent and before its dismissal.
        if (open->getParent() && !open->_dismiss) {
            return;
        }
    }
    auto dialog = QueryDialog::create(kConnectFailed, [weak = weakSelf()](bool ok, std::optional<int>) {
        auto self = weak.lock();
        if (ok && self) {
            self->onQuickLogon();
        }
    });
    addChild(dialog, kDialogZ);
    connectFailDialog_ = dialog;
}

// Replays the last logon without the player's help: first from the saved account list, then from
// the account in memory. Whatever cannot be replayed ends with the logon view shown, so the player
// is not left on an empty screen.
void LogonScene::onQuickLogon() {
    if (!yl().CAN_JUMP_LOGONSCENE) {
        setLoginViewVisible(true);
        return;
    }
    auto& user = GlobalUserItem();
    if (!user.accountList.empty()) {
        const int index = user.loginAccountIdx;
        // The saved index counts from 1: with three accounts 1 to 3 are valid and 1 reads element
        // 0, while 0 or 4 shows the logon view.
        if (index < 1 || index > static_cast<int>(user.accountList.size())) {
            setLoginViewVisible(true);
            return;
        }
        // A copy, so that the logon does not depend on the list staying unchanged.
        const SavedAccount entry = user.accountList[static_cast<size_t>(index) - 1];
        // The social logon is tested before the guest marker because onLogonSuccess stores that
        // marker as the password of social accounts too; the other way round they would log on as
        // guests.
        if (user.bThirdPartyLogin) {
            replayThirdParty();
        } else if (isGuestMarker(entry.password)) {
            user.bVistor = true;
            onVisitor();
        } else {
            onLogon(entry.account, entry.password, true, true);
        }
        return;
    }
    // Reached when the connection is made again after a logon-success record and before the end of the
    // room list: LoadData empties the account when nothing is saved.
    if (!user.szAccount.empty()) {
        if (isGuestMarker(user.szPassword)) {
            user.bVistor = true;
            onVisitor();
        } else if (user.bThirdPartyLogin) {
            replayThirdParty();
        } else {
            setLoginViewVisible(true);
        }
        return;
    }
    setLoginViewVisible(true);
}

// Sends the stored identity straight to the connection, without asking the social network again.
// With nothing stored the logon view is shown.
void LogonScene::replayThirdParty() {
    const auto& data = GlobalUserItem().thirdPartyData;
    if (!data) {
        setLoginViewVisible(true);
        return;
    }
    ClientFrame::getInstance().onLoginByThirdParty(data->szAccount, data->szNick, data->cbGender,
                                                   data->platform);
}

void LogonScene::onLogonSuccess() {
    auto& user = GlobalUserItem();
    // Cleared first, so an account logon after a guest one is not taken for a guest.
    user.bVistor = false;
    if (_Operate == OP_GUEST) {
        // The marker is saved in place of a password; it is how onQuickLogon and autoLogin
        // recognise a guest the next time.
        user.szPassword = guestMarker();
        user.bVistor = true;
    } else if (_Operate == OP_SOCIAL) {
        user.szThirdPartyUrl = _szHeadUrl;
        user.szPassword = guestMarker();
        user.bThirdPartyLogin = true;
        user.thirdPartyData = _tThirdData;
        user.bVistor = false;
        user.onSaveThirdPartyData();
    }
    // Saving comes after the fields above are settled, as the password and the flags depend on the
    // kind of logon.
    user.onSaveAccountConfig();

    if (auto* app = dynamic_cast<base::MyApp*>(&getApp())) {
        // The room lists are filled in before the hall is entered. A game whose kind is not a
        // number gets an empty list rather than none.
        for (auto& entry : app->_gameList) {
            const auto kind = kindOf(entry.KindID);
            const auto rooms = kind ? user.GetGameRoom(*kind) : std::vector<GameServerItem>{};
            entry.roomls = std::make_shared<Json>(roomListJson(rooms));
        }
    }
    enterClient();
}

// --- Logons --------------------------------------------------------------------------------------------

bool LogonScene::isPhoneNumber(const std::string& account) {
    // The whole text must match, and the pattern is compiled just once: "9876543210" passes, while
    // "5876543210" or an eleventh digit fails.
    static const std::regex rule("[6-9][0-9]{9}");
    return std::regex_match(account, rule);
}

bool LogonScene::isPasswordLength(const std::string& password) {
    const auto width = ExternalFun::stringLen(password);
    // Both ends are included: a width of 6 or 12 passes, 5 or 13 does not. The width is what
    // stringLen measures, not necessarily the number of bytes.
    return width >= 6 && width <= 12;
}

// All four arguments must be present, but the values of the two flags are not read. Saved accounts
// come through here as well, so a failed check also brings the logon view back for the player to
// type in.
void LogonScene::onLogon(const std::optional<std::string>& account,
                         const std::optional<std::string>& password, std::optional<bool> flag1,
                         std::optional<bool> flag2) {
    if (!account || !password || !flag1 || !flag2) {
        return;
    }
    if (!isPhoneNumber(*account)) {
        toastKey(this, "input_error_phone");
        setLoginViewVisible(true);
        return;
    }
    if (!isPasswordLength(*password)) {
        toastKey(this, "input_error_pwd");
        setLoginViewVisible(true);
        return;
    }
    _szAccount = *account;
    _szPassword = *password;
    showPopWait();
    // Set before sending, because onLogonSuccess looks at it when the answer arrives.
    _Operate = OP_ACCOUNT;
    ClientFrame::getInstance().sendLogon(*account, *password);
}

// Makes the same checks as onLogon, but leaves the logon view as it is when one fails. A missing
// code is sent as an empty text.
void LogonScene::onRegister(const std::optional<std::string>& account,
                            const std::optional<std::string>& password,
                            const std::optional<std::string>& code) {
    if (!account || !password) {
        return;
    }
    if (!isPhoneNumber(*account)) {
        toastKey(this, "input_error_phone");
        return;
    }
    if (!isPasswordLength(*password)) {
        toastKey(this, "input_error_pwd");
        return;
    }
    _szAccount = *account;
    _szPassword = *password;
    showPopWait();
    _Operate = OP_REGISTER;
    ClientFrame::getInstance().sendRegister(*account, *password, std::nullopt, std::nullopt,
                                            code.value_or(""));
}

void LogonScene::onVisitor() {
    showPopWait();
    _Operate = OP_GUEST;
    ClientFrame::getInstance().sendVisitor();
}

void LogonScene::thirdPartyLogin(int platform) {
    // Data of an earlier attempt is dropped, so a cancelled or failed one leaves nothing behind
    // that could be saved as its result.
    _tThirdData.reset();
    showPopWait();
    HostCallback handler = [weak = weakSelf(), platform](const std::string& text) {
        if (auto self = weak.lock()) {
            self->onThirdPartyResult(platform, text);
        }
    };
    if (isDesktopBuild()) {
        // No social-network SDK on these builds: the fixed result arrives as a host answer would.
        engine::Completions::instance().post([handler] { handler(kDesktopThirdLoginResult); });
        return;
    }
    if (!MultiPlatform::getInstance().thirdPartyLogin(platform, handler).isTrue()) {
        // The popup stays until its time-out.
        setLoginViewVisible(true);
    }
}

// An empty or unreadable answer ends quietly with the popup closed. An error code shows its
// message and the logon view. A good answer is only half the way: the identity is then sent to the
// logon server.
void LogonScene::onThirdPartyResult(int platform, const std::string& text) {
    dismissPopWait();
    if (text.empty()) {
        return;
    }
    const auto result = parseThirdLoginResult(text);
    if (!result) {
        return;
    }
    if (result->code != 0) {
        setLoginViewVisible(true);
        toast(this, result->msg);
        return;
    }
    const std::string& id = result->id;
    // On a device the picture address is built from the id, escaped for use in a path: the id 42
    // gives "42/picture?type=large" after the service's address. A desktop build takes the address
    // in the result as it is.
    _szHeadUrl = isDesktopBuild()
                     ? result->pictureUrl
                     : std::string(kPictureService) + Utils::urlEncode(id) + "/picture?type=large";
    const int gender = result->genderValue();
    // The popup was closed above, so this one is new and its time-out starts again for the
    // server's answer.
    showPopWait();
    _Operate = OP_SOCIAL;
    // Kept until the server agrees; onLogonSuccess then stores it with the user, and
    // replayThirdParty can use it.
    _tThirdData = ThirdPartyData{id, result->name, gender, platform};
    ClientFrame::getInstance().onLoginByThirdParty(id, result->name, gender, platform);
}

// The logon view is shown first and stays if no automatic logon follows, either because it is not
// allowed or because nothing is saved. Unlike onQuickLogon, a social account goes through the
// social network again here.
void LogonScene::autoLogin() {
    setLoginViewVisible(true);
    if (!yl().CAN_JUMP_LOGONSCENE) {
        return;
    }
    auto& user = GlobalUserItem();
    if (user.getAccountListData().empty()) {
        return;
    }
    user.LoadData();
    // Tested before the guest marker, since social accounts carry the marker as their password as
    // well.
    if (user.bThirdPartyLogin) {
        thirdPartyLogin(YL::ThirdParty::FACEBOOK);
    } else if (user.bVistor || isGuestMarker(user.szPassword)) {
        onVisitor();
    } else {
        onLogon(user.szAccount, user.szPassword, true, true);
    }
}

// Rebuilds the app's game list from the original one, so repeated calls do not shrink it further.
// Games missing from the table are left out and the rest are sorted by SortID, highest first.
void LogonScene::arrangeGameList(const nlohmann::json& table) {
    auto* app = dynamic_cast<base::MyApp*>(&getApp());
    if (!app || !table.is_object()) {
        return;
    }
    std::vector<std::pair<double, base::GameListItem>> kept;
    for (const auto& entry : GlobalUserItem().m_tabOriginGameList) {
        const auto kind = client::json::numberOf(Json(entry.KindID));
        if (!kind) {
            continue;
        }
        // The table's keys are texts, so the kind is turned into a number and back to get one
        // uniform spelling for the lookup.
        const std::string key = base::numberToText(*kind);
        if (!table.contains(key)) {
            continue;
        }
        kept.emplace_back(client::json::number(table.at(key), "SortID").value_or(0), entry);
    }
    // A missing SortID counts as 0, and equal ones keep their original order: 5, 9, none, 9
    // becomes 9, 9, 5, 0 with the two nines as they stood.
    std::stable_sort(kept.begin(), kept.end(),
                     [](const auto& a, const auto& b) { return a.first > b.first; });
    // The list is emptied only after the sorted copy is complete.
    app->_gameList.clear();
    for (auto& [sort, entry] : kept) {
        app->_gameList.push_back(std::move(entry));
    }
}

// --- Waiting popup, hall and exit ----------------------------------------------------------------------

bool LogonScene::showPopWait() {
    showPopWait(kWaitSeconds);
    return true;
}

// One popup at a time: a call while one is up keeps that popup and its time-out, and the new
// timeout is ignored.
void LogonScene::showPopWait(double timeout, bool noTimeout) {
    if (_popWait) {
        return;
    }
    _popWait = PopWait::create()->show(_topLayer.get(), yl().getLanguage("tip_waiting"));
    if (noTimeout) {
        return;
    }
    // Runs on the scene itself, where dismissPopWait can stop it once the answer is in.
    runAction(engine::Sequence::create(engine::DelayTime::create(timeout), engine::CallFunc::create([this] {
                                           toast(this, kNetworkAbnormal);
                                           dismissPopWait();
                                       })));
}

bool LogonScene::dismissPopWait() {
    if (_popWait) {
        // Stops all actions of the scene, not just the time-out, so any other action run on the
        // scene ends with the popup. Without a popup nothing is stopped.
        stopAllActions();
        _popWait->dismiss();
        _popWait.reset();
    }
    return true;
}

void LogonScene::enterClient() {
    ExternalFun::stopBackgroudMusic();
    getApp().enterSceneEx(base::appdf().CLIENT_SRC + kHallModule, std::string("FADE"), 1);
}

void LogonScene::onButtonClickedEvent(int tag) {
    // The dialog carries this tag, so pressing back repeatedly does not pile up dialogs.
    if (tag != BT_EXIT || getChildByTag(DG_QUERYEXIT)) {
        return;
    }
    auto dialog = QueryDialog::create(kQueryExit, [](bool ok, std::optional<int>) {
        if (ok) {
            engine::Director::getInstance().end(0);
        }
    });
    addChild(dialog, kDialogZ, DG_QUERYEXIT);
}

// --- The older register view and agreement page ------------------------------------------------------

void LogonScene::onShowRegister() {
    // The register view waits one slide width to the left, so the views on screen make room to the
    // right.
    if (_logonView) {
        slideTo(_logonView, kSlideWidth);
    }
    if (_serviceView) {
        slideTo(_serviceView, kSlideWidth);
    }
    if (!_registerView) {
        _registerView = RegisterView::create();
        _registerView->setPosition(-kSlideWidth, 0);
        _backLayer->addChild(_registerView);
    } else {
        // A view that is still sliding away is stopped first, or the old move would work against
        // the new one.
        _registerView->stopAllActions();
    }
    slideTo(_registerView, 0);
}

void LogonScene::onShowService() {
    if (_registerView) {
        slideTo(_registerView, kSlideWidth);
    }
    if (!_serviceView) {
        _serviceView = ServiceLayer::create();
        // The agreement page comes in from the other side, the right. Both views are made on first
        // use and kept.
        _serviceView->setPosition(kSlideWidth, 0);
        _backLayer->addChild(_serviceView);
    } else {
        _serviceView->stopAllActions();
    }
    slideTo(_serviceView, 0);
}

// The register view goes back to its place on the left while the logon view returns to the middle;
// slides still running on them are stopped first.
void LogonScene::onShowLogon() {
    if (_registerView) {
        _registerView->stopAllActions();
        slideTo(_registerView, -kSlideWidth);
    }
    if (_logonView) {
        _logonView->stopAllActions();
        slideTo(_logonView, 0);
    }
    setLoginViewVisible(true);
}

// The popup covers the time until the answer, which closes it whatever the outcome. A failure
// without a message closes it silently. If the scene has gone by then, the answer is dropped.
void LogonScene::onRequestRegisterCode(const std::string& account) {
    if (!isPhoneNumber(account)) {
        toastKey(this, "input_error_phone");
        return;
    }
    showPopWait();
    Utils::sendGetCode(account, 2, [weak = weakSelf()](bool ok, const std::optional<std::string>& message) {
        auto self = weak.lock();
        if (!self) {
            return;
        }
        self->dismissPopWait();
        if (ok) {
            toastKey(self.get(), "code_send_sucess");
        } else if (message) {
            toast(self.get(), *message);
        }
    });
}

// --- Script-error hook ---------------------------------------------------------------------------------

bool LogonScene::onScriptError() {
    // Sets a flag shared with the rest of the program; the result tells whether this is a debug
    // build.
    base::bHandlePopErrorMsg = true;
    return native::isDebug();
}

void LogonScene::installScriptErrorHook() {
    // The hook takes the error text but does not use it, and the result of onScriptError is
    // dropped. Removal goes by the same name.
    native::registerCallback(kScriptErrorHook,
                             std::function<void(std::string)>([](const std::string&) { onScriptError(); }));
}

void LogonScene::removeScriptErrorHook() {
    native::unregisterCallback(kScriptErrorHook);
}

// --- Rooms ---------------------------------------------------------------------------------------------

nlohmann::json roomListJson(const std::vector<GameServerItem>& rooms) {
    // Created as an array, so no rooms gives an empty list rather than a JSON null.
    Json list = Json::array();
    for (const auto& room : rooms) {
        Json entry{{"wKindID", room.wKindID},           {"wSortID", room.wSortID},
                   {"wServerID", room.wServerID},       {"wServerType", room.wServerType},
                   {"wServerPort", room.wServerPort},   {"szServerAddr", room.szServerAddr},
                   {"szServerName", room.szServerName}, {"lCellScore", room.lCellScore},
                   {"lEnterScore", room.lEnterScore}};
        // Left out altogether when unset, so readers have to test for the key instead of expecting
        // a null.
        if (room._nRoomIndex) {
            entry["_nRoomIndex"] = *room._nRoomIndex;
        }
        list.push_back(std::move(entry));
    }
    return list;
}

} // namespace client
