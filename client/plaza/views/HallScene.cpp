/*
 * Builds the lobby screen and routes its buttons, connection callbacks and app state changes.
 * onCreate loads the layout, registers the listeners, creates the game connection, wires the bars
 * and then requests the data and shows the room list. Presses on tagged buttons go through
 * wireButton to onButtonClickedEvent, which switches pages or adds popups. Long-lived callbacks
 * hold the scene weakly and test gone(), which onExit turns true before it closes the connection
 * and removes listeners. Server settings and the user record are shared global state, read again
 * whenever the top bar or the bottom buttons are refreshed.
 */
#include "client/plaza/views/HallScene.h"

#include "base/NumberText.h"
#include "base/app/MyApp.h"
#include "base/app/models/AppDF.h"
#include "base/app/views/layer/other/PopWait.h"
#include "base/external/ExternalFun.h"
#include "base/logger.h"
#include "client/app/views/layer/other/Toast.h"
#include "client/external/ExternalFunAnimation.h"
#include "client/external/ExternalFunDevice.h"
#include "client/external/ExternalFunLayout.h"
#include "client/external/ExternalFunSound.h"
#include "client/external/HeadSprite.h"
#include "client/external/Utils.h"
#include "client/external/platform/MultiPlatform.h"
#include "client/plaza/models/ClientFrame.h"
#include "client/plaza/models/GameFrameEngine.h"
#include "client/plaza/models/GlobalSwitch.h"
#include "client/plaza/models/GlobalUserItem.h"
#include "client/plaza/models/JsonFields.h"
#include "client/plaza/models/yl.h"
#include "client/plaza/views/HallScenePrivate.h"
#include "client/plaza/views/layer/plaza/PlazaWidgets.h"
#include "engine/Actions.h"
#include "engine/CSLoader.h"
#include "engine/ClippingNode.h"
#include "engine/Clock.h"
#include "engine/Director.h"
#include "engine/DrawNode.h"
#include "engine/EditBox.h"
#include "engine/Event.h"
#include "engine/EventDispatcher.h"
#include "engine/FileUtils.h"
#include "engine/Label.h"
#include "engine/ListView.h"
#include "engine/SpriteFrameCache.h"
#include "engine/Text.h"
#include "engine/TextAtlas.h"
#include "engine/TextureCache.h"
#include "engine/Timeline.h"
#include "engine/UserDefault.h"
#include "engine/Widget.h"
#include "native/Callbacks.h"

#include <nlohmann/json.hpp>

#include <stdexcept>

namespace client {

using base::print;
using Json = nlohmann::json;

// --- Helpers of the hall's files ----------------------------------------------------------------------

std::shared_ptr<engine::Node> childOf(const std::shared_ptr<engine::Node>& parent, const std::string& name) {
    // A null parent gives null, so lookups can be chained: if the top panel has no "money" node,
    // the search for "atlas_coin" inside it also yields null. Callers still have to test the
    // result before they use it.
    return parent ? parent->getChildByName(name) : nullptr;
}

void setNodeText(const std::shared_ptr<engine::Node>& node, const std::string& text) {
    plaza::setText(node, text);
}

int todayOfMonth() {
    // Day of the month in local time, 1 to 31. The button handler stores it when the player
    // dismisses the mail or customer-service bubble.
    return engine::Clock::instance().localTime().day;
}

// Puts the value in place of the first "%s" only: "Room %s" with "7" becomes "Room 7". A text
// without the mark comes back unchanged, and a "%s" inside the inserted value is not expanded
// again.
std::string fillTemplate(const std::string& templ, const std::string& value) {
    std::string out = templ;
    if (const auto at = out.find("%s"); at != std::string::npos) {
        out.replace(at, 2, value);
    }
    return out;
}

void hallToast(const std::string& text, double seconds) {
    showToast(nullptr, text, seconds, engine::Color3B{255, 255, 255});
}

// --- The scene --------------------------------------------------------------------------------------------

HallScene::HallScene(base::AppBase& app, std::string name)
    : ViewBase(app, std::move(name))
    , d_(std::make_unique<Private>()) {}

// onExit clears this listener after removing it, so the branch runs only for a scene destroyed
// without onExit, for example when onCreate threw after registering it.
HallScene::~HallScene() {
    if (d_->loadingListener) {
        engine::Director::getInstance().getEventDispatcher().removeEventListener(d_->loadingListener);
    }
}

// The owning app may be of another type or already gone, and then the cast gives null and the
// current app is used. The result can still be null, so callers check it.
std::shared_ptr<base::MyApp> HallScene::myApp() const {
    if (auto app = std::dynamic_pointer_cast<base::MyApp>(getAppPtr())) {
        return app;
    }
    return base::currentApp();
}

// Needs the scene to be owned by a shared_ptr already, which is not yet so in the constructor.
// That is why wiring that captures the scene weakly is done from onCreate and later.
HallScene::Ptr HallScene::self() {
    return std::static_pointer_cast<HallScene>(shared_from_this());
}

// Tells callbacks that the scene has been left. A successful weak lock is not enough for this,
// since the object can outlive onExit while something still holds it.
bool HallScene::gone() const {
    return d_->left;
}

void HallScene::onCreate() {
    const std::string layoutFile = base::appdf().csb_res["PlazzLayer"];
    auto csb = ExternalFun::loadCSB(layoutFile);
    // Stops before a listener or connection has been set up, so a missing layout leaves nothing
    // registered behind.
    if (!csb) {
        throw std::runtime_error("HallScene: the hall layout " + layoutFile + " does not load");
    }
    const std::weak_ptr<HallScene> weak = self();
    auto& dispatcher = engine::Director::getInstance().getEventDispatcher();

    // 1. The shared sprite sheet stays for the whole run.
    auto& frames = engine::SpriteFrameCache::getInstance();
    const std::string sheet = "public/public.plist";
    // The test for a loaded sheet comes first, so a second hall in the same run does not retain
    // the frames again. Retained frames survive the removal of unused frames in releasePublicRes.
    if (!frames.isSpriteFramesWithFileLoaded(sheet) && frames.addSpriteFrames(sheet)) {
        const auto plist = engine::FileUtils::getInstance().readPlist(sheet);
        if (const auto it = plist.find("frames"); it != plist.end() && it->second.asDict()) {
            for (const auto& [frame, value] : *it->second.asDict()) {
                frames.retainSpriteFrame(frame);
            }
        }
    }
    // 2.
    ExternalFun::initExternalFun();
    // 3. Each EVENT_REMOVE_GAME_LOADING counts the waiting popup down once.
    d_->loadingListener = dispatcher.addCustomListener(
        YL::EVENT_REMOVE_GAME_LOADING,
        [weak](const engine::EventCustom&) {
            if (auto hall = weak.lock(); hall && !hall->gone()) {
                hall->dismissPopWait();
            }
        },
        1);
    // 4. The logon connection's view callback.
    ClientFrame::getInstance().setViewCallBack([weak](int code, const Json& data) {
        if (auto hall = weak.lock(); hall && !hall->gone()) {
            hall->onLogonCallBack(code, data);
        }
    });
    // 5. The enter info and the enter callback.
    GlobalUserItem().m_tabEnterGame = nullptr;
    // Result of entering a game: 1 posts the loading event, which the listener above turns into
    // one dismissal of the waiting popup; 0 goes on to send the game option, so the popup stays
    // up; -1 dismisses the popup directly. Other codes do nothing.
    enterCallFun = [weak](int code) {
        auto hall = weak.lock();
        if (!hall || hall->gone()) {
            return;
        }
        if (code == 1) {
            base::PostCustomEvent(YL::EVENT_REMOVE_GAME_LOADING, Json::object(), hall.get());
        } else if (code == 0) {
            hall->_gameFrame->SendGameOption();
        } else if (code == -1) {
            hall->dismissPopWait();
        }
    };
    // 6. The game connection, with the hall as its first view frame.
    _gameFrame =
        GameFrameEngine::create(std::weak_ptr<ViewFrame>(self()), [weak](int code, const Json& data) {
            if (auto hall = weak.lock(); hall && !hall->gone()) {
                hall->onGameCallBack(code, data);
            }
        });
    // 7.
    _sceneRecord.clear();
    _gameSearPathList.clear();
    // 8. The back key.
    d_->backKeyLayer = engine::Layer::create();
    addChild(d_->backKeyLayer);
    d_->backKeyListener = engine::EventListenerKeyboard::create();
    d_->backKeyListener->onKeyReleased = [weak](engine::KeyCode key) {
        if (key != engine::KeyCode::Back) {
            return;
        }
        if (auto hall = weak.lock(); hall && !hall->gone()) {
            hall->onDeviceBack();
        }
    };
    dispatcher.addEventListenerWithSceneGraphPriority(d_->backKeyListener, d_->backKeyLayer.get());
    // 9. The layout and its looping timeline.
    d_->csb = csb;
    addChild(csb);
    // Without a timeline the layout is still used, only without its looping animation.
    if ((d_->timeline = ExternalFun::loadTimeLine(layoutFile))) {
        csb->runAction(d_->timeline);
        d_->timeline->gotoFrameAndPlay(0, 60, true);
    }
    roomPanel = childOf(csb, "panel_root");
    panel = childOf(csb, "panel");
    _AreaTop = childOf(csb, "panel_top");
    _AreaBottom = childOf(csb, "panel_bottom");
    panel_left = childOf(csb, "panel_left");
    panel_right = childOf(csb, "panel_right");
    // The other panels may be missing, as childOf and the wiring accept null. The page container
    // may not, so its absence ends the construction.
    if (!panel) {
        throw std::runtime_error("HallScene: the hall layout has no page container \"panel\"");
    }
    if (auto gift = childOf(_AreaTop, "giftNode")) {
        gift->setVisible(false);
    }
    // 10, 11.
    buildBars();
    buildBroadcastBar();
    // 12. The wealth and head event.
    d_->userInfoListener = dispatcher.addCustomListener(
        YL::QV_USERINFO_NOTIFY,
        [weak](const engine::EventCustom& event) {
            if (auto hall = weak.lock(); hall && !hall->gone()) {
                hall->onUserInfoChange(event);
            }
        },
        this);
    // 13. The native background hook.
    native::setbackgroundcallback([weak](bool foreground) {
        if (auto hall = weak.lock(); hall && !hall->gone()) {
            hall->onBackgroundCallBack(foreground);
        }
    });
    // 14.
    m_bEnableKeyBack = true;
    // 15. The share popup from the right panel's first item.
    if (auto list = std::dynamic_pointer_cast<engine::ListView>(childOf(panel_right, "listView"))) {
        if (auto share = list->getItem(0)) {
            share->setVisible(GlobalSwitch().getValue("plaza_btn_invite"));
            wirePlainButton(share, [weak] {
                auto hall = weak.lock();
                if (!hall) {
                    return;
                }
                ExternalFun::playClickEffect();
                if (auto popup = createScreen(clientModule(screens::ShareLayer), hall)) {
                    hall->addChild(popup);
                }
            });
        }
    }
    // 16. The data and the first page.
    getPayChannel();
    // These calls come after buildBars on purpose: updateInfomation writes to the score, name and
    // id labels that buildBars looks up, and would find them null before it.
    requestSpreadUrl();
    requestNotice();
    CheckNotic();
    getSocketNewMassge();
    updateInfomation();
    onChangeShowMode(YL::SCENE_ROOMLIST);
    getCustomid();
    getActivityConfig();
    refreshRoomList();
    // 17. The store-review edition has no customer-service button.
    if (!GlobalSwitch().getValue("btn_kefu")) {
        auto kefu = childOf(_AreaBottom, "btn_kefu");
        auto notic = childOf(_AreaBottom, "btn_notic");
        auto rule = childOf(_AreaBottom, "btn_rule");
        if (kefu) {
            kefu->setVisible(false);
            if (auto w = std::dynamic_pointer_cast<engine::Widget>(kefu)) {
                w->setEnabled(false);
            }
        }
        // The notice button must read the rule button's place before the rule button moves into
        // the customer-service slot. With rule at (300, 40) and customer service at (500, 40),
        // notice goes to (300, 34) and rule to (500, 40). In the other order both would end up
        // around the same spot.
        if (notic && rule) {
            notic->setPosition(rule->getPositionX(), rule->getPositionY() - 6);
        }
        if (rule && kefu) {
            rule->setPosition(kefu->getPosition());
        }
    }
}

// Makes a node a tagged button whose release reaches onButtonClickedEvent. A null node or one that
// is not a widget is ignored, so buildBars can pass lookups straight in. The tag is read at
// release time, so changing it later changes what the button does.
void HallScene::wireButton(const std::shared_ptr<engine::Node>& node, int tag) {
    auto widget = std::dynamic_pointer_cast<engine::Widget>(node);
    if (!widget) {
        return;
    }
    widget->setTag(tag);
    widget->setTouchEnabled(true);
    std::weak_ptr<HallScene> weak = self();
    // The hall owns the widget through the scene tree and the widget owns this listener, so a
    // strong capture would form a cycle and the scene would never be freed.
    widget->addTouchEventListener([weak](engine::Widget* sender, engine::Widget::TouchEventType type) {
        using Type = engine::Widget::TouchEventType;
        if (type == Type::Began) {
            sender->setScale(static_cast<float>(YL::btscale));
            return;
        }
        if (type == Type::Canceled) {
            sender->setScale(1);
            return;
        }
        if (type != Type::Ended) {
            return;
        }
        // The size is restored before the repeat check, so a release that is ignored does not
        // leave the button shrunk.
        sender->setScale(1);
        // One release a second per button, on the monotonic clock.
        const double now = base::currentTime() / 1000.0;
        // The time of the last accepted release is kept on the widget itself, so buttons do not
        // block one another. With a one-second limit, an accepted release at 10.0 blocks one at
        // 10.4 but not one at 11.0, because ignored releases do not move the stored time. The
        // widget's user data is therefore taken and must not be used for something else.
        if (const auto* last = sender->getUserDataAs<double>(); last && now - *last < kDebounceSeconds) {
            return;
        }
        sender->setUserData(now);
        if (auto hall = weak.lock()) {
            hall->onButtonClickedEvent(sender->getTag(), sender);
        }
    });
}

// For buttons that carry their own action instead of a tag. The press is silent, so an action that
// wants the click sound plays it itself, as the share, rule and setting actions do.
void HallScene::wirePlainButton(const std::shared_ptr<engine::Node>& node, std::function<void()> onRelease) {
    plaza::onPress(node, [onRelease = std::move(onRelease)](engine::Widget*) { onRelease(); }, plaza::Click::Silent);
}

// Looks up the controls of the top and bottom bars, wires them and shows or hides them by the
// global switches. Labels, red dots and bubbles are kept in members because later updates write to
// them. Hidden buttons are wired too, so making one visible later is enough to put it to use.
void HallScene::buildBars() {
    const auto& switches = GlobalSwitch();
    if (auto person = childOf(_AreaTop, "bt_person")) {
        wireButton(person, BT_PERSON);
    }
    nickNameText = childOf(_AreaTop, "text_name");
    playIDText = childOf(_AreaTop, "text_id");
    auto money = childOf(_AreaTop, "money");
    _gold = childOf(money, "atlas_coin");

    auto notic = childOf(_AreaBottom, "btn_notic");
    wireButton(notic, BT_NOTIC);
    if ((msgRedPointSp = childOf(notic, "noticRedPoint"))) {
        msgRedPointSp->setVisible(false);
    }
    if ((mail_bubble = childOf(notic, "bubble"))) {
        wireButton(mail_bubble, BT_Mail_Bubble);
        mail_bubble->setVisible(false);
    }
    const std::pair<std::shared_ptr<engine::Node>, const char*> shops[] = {
        {childOf(_AreaBottom, "btn_addCash"), "plaza_btn_addCash"},
        {childOf(money, "btn_add"), "plaza_btn_add"},
        {childOf(money, "btn_pay"), "plaza_btn_pay"},
    };
    for (const auto& [button, name] : shops) {
        if (button) {
            // The cash buttons carry BT_EXCHANGE, which opens the shop page, while btn_exchange
            // below carries BT_RECHARGE, which opens the page that updateInfomation treats as
            // withdrawal. Follow the tags through onButtonClickedEvent rather than the names.
            wireButton(button, BT_EXCHANGE);
            button->setVisible(switches.getValue(name));
        }
    }
    if (auto kefu = childOf(_AreaBottom, "btn_kefu")) {
        wireButton(kefu, BT_KEFU);
        kefu->setVisible(switches.getValue("plaza_btn_kefu"));
        // Keeps the layout position as the fixed base from which RefreshmoveBottomBtn works out
        // the shift, so it has to be recorded before the button is first moved.
        needMoveBtn.push_back({kefu, kefu->getPosition()});
        if ((kefuRedPointSp = childOf(kefu, "kefuRedPoint"))) {
            kefuRedPointSp->setVisible(false);
        }
        if ((kefu_bubble = childOf(kefu, "bubble"))) {
            wireButton(kefu_bubble, BT_Kefu_Bubble);
            kefu_bubble->setVisible(false);
        }
    }
    if (auto exchange = childOf(_AreaBottom, "btn_exchange")) {
        wireButton(exchange, BT_RECHARGE);
        exchange->setVisible(switches.getValue("plaza_btn_exchange"));
    }
    std::weak_ptr<HallScene> weak = self();
    if (auto rule = childOf(_AreaBottom, "btn_rule")) {
        rule->setVisible(switches.getValue("plaza_btn_rule"));
        wirePlainButton(rule, [weak] {
            auto hall = weak.lock();
            if (!hall) {
                return;
            }
            ExternalFun::playClickEffect();
            if (auto popup = createScreen(clientModule(screens::RuleLayer), hall)) {
                hall->addChild(popup);
            }
        });
    }
    if (auto setting = childOf(_AreaTop, "btn_setting")) {
        setting->setVisible(switches.getValue("plaza_btn_setting"));
        wirePlainButton(setting, [weak] {
            auto hall = weak.lock();
            if (!hall) {
                return;
            }
            ExternalFun::playClickEffect();
            if (auto popup = createScreen(clientModule(screens::SettingLayer), hall)) {
                // Only a HallScreen can take the version data, so the cast guards the call. The
                // versions are set before the popup joins the scene; without an app it gets a null
                // manager.
                if (auto* screen = dynamic_cast<HallScreen*>(popup.get())) {
                    auto app = hall->myApp();
                    screen->setVersions(app ? app->getVersionMgr() : nullptr, std::nullopt);
                }
                hall->addChild(popup);
            }
        });
    }
    // Both bubbles go 20 s after construction.
    base::performWithDelay(
        self(),
        [weak] {
            if (auto hall = weak.lock()) {
                if (hall->mail_bubble) {
                    hall->mail_bubble->setVisible(false);
                }
                if (hall->kefu_bubble) {
                    hall->kefu_bubble->setVisible(false);
                }
            }
        },
        kBubbleSeconds);
}

// Prepares the marquee strip: the text layer sits under a clipping node, so scrolling text shows
// only inside the window beside the trumpet. If the strip is missing from the layout, the method
// returns early and creates no marquee.
void HallScene::buildBroadcastBar() {
    _notify = childOf(_AreaTop, "sp_trumpet_bg");
    if (!_notify) {
        return;
    }
    _notify->setVisible(GlobalSwitch().getValue("plaza_sp_trumpet_bg"));
    ExternalFun::FixScaleUI(_notify, false, false, 4);
    auto trumpet = childOf(_notify, "btn_trumpet");
    if (trumpet) {
        trumpet->setTag(BT_TRUMPET);
    }
    const engine::Size size = _notify->getContentSize();
    // The window is 210 narrower than the strip, which leaves room at the sides: a strip 800 wide
    // gives a window of 590. A strip of 210 or less would leave no visible width.
    const float width = size.width - 210;
    auto stencil = engine::DrawNode::create();
    stencil->drawSolidRect({0, 0}, {width, size.height}, {1, 1, 1, 1});
    stencil->setContentSize({width, size.height});
    stencil->setAnchorPoint({0, 0.5f});
    stencil->setPosition(0, size.height / 2);
    auto clip = engine::ClippingNode::create(stencil);
    clip->setName("laba_clip");
    clip->setInverted(false);
    clip->setContentSize({width, size.height});
    clip->setAnchorPoint({0, 0.5f});
    // The window starts 10 to the right of the trumpet's position and on its height. Without a
    // trumpet it starts at 10, at half the height of the strip.
    const engine::Vec2 at = trumpet ? trumpet->getPosition() : engine::Vec2{0, size.height / 2};
    clip->setPosition(at.x + 10, at.y);
    _notify->addChild(clip);
    setLabaVisible(true);
    broadcast = BroadcastLayer::create(std::weak_ptr<engine::Node>(self()), _notify);
    clip->addChild(broadcast);
    gamebroadcast = nullptr;
}

// --- Top bar --------------------------------------------------------------------------------------------

void HallScene::updateInfomation() {
    const auto& user = GlobalUserItem();
    setNodeText(_gold, fmt::sprintf("%.2f", user.lUserScore));
    setNodeText(nickNameText, Utils::stringFormat(user.szNickName, 10));
    setNodeText(playIDText, "ID:" + std::to_string(user.dwGameID));
    if (auto* bank = dynamic_cast<HallScreen*>(getPage(YL::SCENE_BANK).get())) {
        bank->refreshMoney();
    }
    if (auto* withdrawal = dynamic_cast<HallScreen*>(getPage(YL::SCENE_Recharge).get())) {
        withdrawal->refreshUserScore();
    }
}

// --- Buttons --------------------------------------------------------------------------------------------

void HallScene::onButtonClickedEvent(int tag, engine::Widget* /*sender*/) {
    auto& store = engine::UserDefault::getInstance();
    const auto hall = self();
    switch (tag) {
    case BT_EXIT:
        onKeyBack();
        ExternalFun::playClickEffect();
        break;
    case BT_RECHARGE:
        ExternalFun::playClickEffect();
        onChangeShowMode(YL::SCENE_Recharge);
        break;
    case BT_BANK:
        ExternalFun::playClickEffect();
        onChangeShowMode(YL::SCENE_BANK);
        break;
    case BT_EXCHANGE:
        ExternalFun::playClickEffect();
        onChangeShowMode(YL::SCENE_SHOP);
        break;
    case BT_PERSON:
        ExternalFun::playClickEffect();
        // An information popup that is still a child under this name is shown again instead of
        // being created a second time. The name given in addChild must match the one searched for
        // here.
        if (auto info = getChildByName("userinfolayer")) {
            info->setVisible(true);
        } else if (auto popup = createScreen(clientModule(screens::UserInfoLayer), hall)) {
            addChild(popup, 0, "userinfolayer");
        }
        break;
    case BT_KEFU:
        ExternalFun::playClickEffect();
        if (auto popup = createScreen(clientModule(screens::KeFuLayer), hall)) {
            addChild(popup);
        }
        break;
    case BT_NOTIC:
        ExternalFun::playClickEffect();
        if (mail_bubble) {
            mail_bubble->setVisible(false);
        }
        // Opening the notices counts as having seen the mail bubble, so the same day mark is
        // stored as when the bubble itself is pressed.
        store.setInt(kMailBubbleDay, todayOfMonth());
        onChangeShowMode(YL::SCENE_GAMENOTICE);
        break;
    case BT_RELIEF:
        ExternalFun::playClickEffect();
        openFreeGoldLayer();
        break;
    case BT_BINGDINGMOBILE:
        ExternalFun::playClickEffect();
        openBindingLayer(YL::SCENE_BINDING);
        break;
    case BT_Kefu_Bubble:
        Utils::playTipSound("sound/bubble.mp3");
        store.setInt(kKefuBubbleDay, todayOfMonth());
        if (kefu_bubble) {
            kefu_bubble->setVisible(false);
        }
        break;
    case BT_Mail_Bubble:
        Utils::playTipSound("sound/bubble.mp3");
        if (mail_bubble) {
            mail_bubble->setVisible(false);
        }
        store.setInt(kMailBubbleDay, todayOfMonth());
        break;
    case BT_TUIG:
        Utils::playTipSound("sound/bubble.mp3");
        onChangeShowMode(YL::SCENE_TUIGUAN);
        break;
    case BT_bindIntru:
        openBindIntroduct();
        break;
    case BT_bindIntru_ok:
        // Submits the referrer id from the popup. The edit box is held weakly, so nothing is sent
        // if the popup has closed. The answer may come later, hence the new lock and the gone()
        // test inside the callback, and the popup is looked up again there too.
        if (auto edit = d_->referrerEdit.lock()) {
            const std::string id = base::trim(edit->getText());
            std::weak_ptr<HallScene> weak = hall;
            Utils::bindAgents(id, [weak, id](bool ok, const std::optional<std::string>& message) {
                auto h = weak.lock();
                if (!h || h->gone()) {
                    return;
                }
                if (ok) {
                    if (auto popup = h->d_->referrerPopup.lock()) {
                        popup->removeFromParent();
                    }
                    // The box takes up to 15 characters, more than 32 bits can hold, so the id is
                    // checked against 0 to 4294967295 before the narrowing cast. An id that is not
                    // accepted is stored as 0, which refreshLayer treats as having no referrer.
                    GlobalUserItem().dwSpreaderID = static_cast<uint32_t>(
                        base::wholeWithin(json::numberOf(Json(id)), 0, 0xFFFFFFFFLL).value_or(0));
                    hallToast(yl().getLanguage("binding_sucess"), 1);
                } else {
                    // A refused id empties the box but leaves the popup open for another try. The
                    // message sent with the refusal is preferred, and the general text is used
                    // when there is none or it is empty.
                    if (auto e = h->d_->referrerEdit.lock()) {
                        e->setText("");
                    }
                    hallToast(message && !message->empty() ? *message : yl().getLanguage("binding_fail"), 2);
                }
            });
        }
        break;
    case BT_GIVEMONEY:
        if (engine::Director::getInstance().getTargetPlatform() == engine::TargetPlatform::Android) {
            MultiPlatform::getInstance().toMeiqia();
        } else {
            openKeFuContactLayer();
        }
        break;
    case BT_CHECKIN:
        ExternalFun::playClickEffect();
        if (auto popup = createScreen(clientModule(screens::CheckinLayer), hall)) {
            addChild(popup);
        }
        break;
    case BT_BINGDINGMOBILEGIFT:
        ExternalFun::playClickEffect();
        openBindingGiftLayer(YL::SCENE_BINGDINGMOBILEGIFT);
        break;
    case BT_TRUMPET:
    case BT_FIRSTRECHARDEGIFT:
    default:
        break;
    }
}

// The page id becomes the popup's tag, so the popup can later be found by it. Depth 5 draws it
// above popups added at the default depth 0. An absent flag is passed on as absent, which is
// different from false.
void HallScene::openBindingLayer(int tag, std::optional<bool> flag) {
    ScreenArgs args;
    args.flag = flag;
    if (auto popup = createScreen(clientModule(screens::BindingLayer), self(), args)) {
        popup->setTag(tag);
        addChild(popup, 5);
    }
}

void HallScene::openBindingGiftLayer(int tag, std::optional<bool> flag) {
    ScreenArgs args;
    args.flag = flag;
    if (auto popup = createScreen(clientModule(screens::BindingGiftLayer), self(), args)) {
        popup->setTag(tag);
        addChild(popup, 5);
    }
}

void HallScene::openFreeGoldLayer() {
    if (auto popup = createScreen(clientModule(screens::FreeGoldLayer), self())) {
        addChild(popup, 5, "freegold");
    }
}

void HallScene::openKeFuContactLayer() {
    if (auto popup = createScreen(clientModule(screens::KeFuContact), self())) {
        // Depth 6 puts the contact popup above the binding and free-gold popups, which use 5.
        addChild(popup, 6, "kefuContact");
    }
}

// Builds the referrer popup by hand: a dark layer that blocks the hall, the layout in its centre,
// and a numeric edit box. Only weak handles are kept in the private data, so removing the shade
// from the scene ends the popup and makes later lookups return null.
void HallScene::openBindIntroduct() {
    auto shade = engine::LayerColor::create({0, 0, 0, 180});
    auto swallow = engine::EventListenerTouchOneByOne::create();
    swallow->setSwallowTouches(true);
    // Returning true claims the touch, and with swallowing on it does not reach the hall's buttons
    // behind the shade.
    swallow->onTouchBegan = [](const engine::Touch&) {
        return true;
    };
    engine::Director::getInstance().getEventDispatcher().addEventListenerWithSceneGraphPriority(swallow,
                                                                                                shade.get());
    auto node = engine::CSLoader::createNode("popView/bindIntrodutionNode.csb");
    if (!node) {
        return;
    }
    const engine::Size screen = engine::Director::getInstance().getVisibleSize();
    node->setPosition(screen.width / 2, screen.height / 2);
    shade->addChild(node);
    ExternalFun::playOpenLayerAnimation(node);
    std::weak_ptr<engine::Node> weakShade = shade;
    // The close button lives inside the shade, so holding the shade strongly in its action would
    // be a cycle that keeps the popup alive after removal.
    wirePlainButton(childOf(node, "closebtn"), [weakShade] {
        if (auto s = weakShade.lock()) {
            s->removeFromParent();
        }
    });
    auto edit = std::make_shared<engine::EditBox>();
    // The layout's text field is only a placeholder: the edit box takes its size, position and
    // anchor, then the field is removed. The copying has to come before the removal.
    if (auto field = childOf(node, "tempTextField")) {
        edit->setContentSize(field->getContentSize());
        edit->setPosition(field->getPosition());
        edit->setAnchorPoint(field->getAnchorPoint());
        field->removeFromParent();
    }
    edit->setFontSize(40);
    edit->setMaxLength(15);
    edit->setInputMode(engine::EditBox::InputMode::Numeric);
    node->addChild(edit);
    wireButton(childOf(node, "ok_btn"), BT_bindIntru_ok);
    addChild(shade);
    // Both handles are set before the bind data is requested, because the callback finds the edit
    // box through them and may need it at once.
    d_->referrerPopup = shade;
    d_->referrerEdit = edit;
    // The install data may carry the referrer's code: it fills the box and is submitted at once.
    std::weak_ptr<HallScene> weak = self();
    ExternalFun::getBindData([weak](const Json& value, bool installData) {
        auto hall = weak.lock();
        if (!hall || hall->gone()) {
            return;
        }
        if (installData) {
            const std::string code = json::text(value, "code").value_or("");
            if (auto e = hall->d_->referrerEdit.lock(); e && !code.empty()) {
                e->setText(code);
                // Calls the handler directly and not through the touch listener, so the one-second
                // limit of the button does not apply. The handler reads the code back from the
                // edit box, which is why the text is set first.
                hall->onButtonClickedEvent(BT_bindIntru_ok, nullptr);
            }
            return;
        }
        if (!value.is_string()) {
            engine::UserDefault::getInstance().setBool("getBindQMByIp", true);
        }
        print{"HallScene: no referrer lookup by address in this client"};
    });
}

// Closes a referrer popup that is still open once the user has a referrer. An id of 0 counts as
// none and leaves the popup alone.
void HallScene::refreshLayer() {
    if (GlobalUserItem().dwSpreaderID > 0) {
        if (auto popup = d_->referrerPopup.lock()) {
            popup->removeFromParent();
        }
    }
}

// Hiding always works, but showing again still obeys the switch, so a button turned off by
// configuration does not appear when the game list closes.
void HallScene::ShowgamelistLayerBack(bool hide) {
    if (auto notic = childOf(_AreaBottom, "btn_notic")) {
        notic->setVisible(hide ? false : GlobalSwitch().getValue("plaza_btn_notic"));
    }
}

namespace {

// The lock rule of the hall's customer-service shift: the configuration's lock list (a list of city
// names, or one text of names separated by ",") names the city of the player's address.
bool checkIsLockCity(const Json& ipName, const Json& lockCity) {
    const auto city = json::textOf(ipName);
    // A blank city is rejected here, so an empty entry in the list, such as the one after a
    // trailing comma, cannot match it.
    if (!city || base::trim(*city).empty()) {
        return false;
    }
    const std::string wanted = base::trim(*city);
    std::vector<std::string> names;
    if (lockCity.is_array()) {
        for (const auto& entry : lockCity) {
            if (const auto name = json::textOf(entry)) {
                names.push_back(*name);
            }
        }
    } else if (const auto text = json::textOf(lockCity)) {
        names = base::split(*text, ",");
    }
    for (const auto& name : names) {
        // Names are trimmed on both sides and then compared exactly, upper and lower case
        // included. A city "Pune" matches the text "Delhi, Pune", whose second part is " Pune"
        // before trimming.
        if (base::trim(name) == wanted) {
            return true;
        }
    }
    return false;
}

} // namespace

// Applies the server configuration to the user record and to the buttons listed in needMoveBtn. It
// can be called again after the configuration or the recharge count changes, because the result
// depends only on the current values and the saved positions.
void HallScene::RefreshmoveBottomBtn() {
    auto app = myApp();
    // A named local, because config below refers to it when there is no app or the configuration
    // is not an object, and it must live as long as that reference.
    const Json empty = Json::object();
    const Json& config = app && app->serverConfig().is_object() ? app->serverConfig() : empty;
    bool lock = false;
    // Three cases: with both fields present the city decides; without a lock list the player is
    // unlocked and the entry mark is stored; with a list but no city the player is unlocked and
    // the mark is left as it was.
    if (config.contains("ip_name") && config.contains("lockcity")) {
        lock = checkIsLockCity(config["ip_name"], config["lockcity"]);
    } else if (!config.contains("lockcity")) {
        engine::UserDefault::getInstance().setBool(kHadEnterGame, true);
    }
    auto& user = GlobalUserItem();
    user.onlyShowLand = lock;
    // A missing "exchange" value counts as 0, so safeChannle is then false for a recharge count of
    // 0 or more. With "exchange" at 3, a stored count of 2 gives true and a count of 3 gives
    // false.
    exchangeCount = json::number(config, "exchange").value_or(0);
    user.safeChannle =
        static_cast<double>(engine::UserDefault::getInstance().getInt(kHasRechargeCount, 0)) < exchangeCount;
    for (auto& entry : needMoveBtn) {
        if (entry.button) {
            // Either condition moves the button left by the same amount, and both together do not
            // double it. The new x comes from the saved position, not the current one, so repeated
            // calls do not push the button further.
            const float shift = user.safeChannle || lock ? kMoveBottomBtnBy : 0;
            entry.button->setPositionX(entry.position.x - shift);
        }
    }
}

// --- Entry, exit, background --------------------------------------------------------------------------

void HallScene::onEnterTransitionFinish() {
    ExternalFun::playPlazzBackgroudAudio();
    auto person = childOf(_AreaTop, "bt_person");
    // The old head is removed first, so a repeated entry does not stack a second picture on the
    // button.
    if (_head) {
        _head->removeFromParent();
        _head = nullptr;
    }
    if (person) {
        _head = HeadSprite::create(HeadSprite::CLIP, HeadRecord::of(GlobalUserItem()), 128,
                                   HeadSprite::kDefaultStencil);
        if (_head) {
            const engine::Size size = person->getContentSize();
            _head->setPosition(size.width / 2, size.height / 2);
            person->addChild(_head);
        }
    }
    refreshLayer();
    auto& user = GlobalUserItem();
    // Both ids must fit in 16 bits before they are cast to int and looked up; larger values count
    // as no locked room. The reconnect starts only if the room is found in the user's list, with
    // the game kind, and the room index when there is one, stored beforehand.
    if (user.dwLockServerID <= 0xFFFF && user.dwLockKindID <= 0xFFFF) {
        if (const auto room = user.GetGameRoomInfo(static_cast<int>(user.dwLockServerID),
                                                   static_cast<int>(user.dwLockKindID))) {
            user.nCurGameKind = static_cast<int>(user.dwLockKindID);
            if (room->_nRoomIndex) {
                user.nCurRoomIndex = *room->_nRoomIndex;
            }
            onLockReGameScoket();
        }
    }
    static const char* const kPackages[] = {"zarvemot", "lumetrix", "dovenqar",
                                            "kestrilo", "brelonix", "quindalo"};
    for (const char* package : kPackages) {
        if (base::appdf().package == package) {
            // The logon mode is sent reduced by 2, so mode 3 is reported as 1. The loop stops at
            // the match, so one entry sends at most one event.
            MultiPlatform::getInstance().addLogonModeEvent(Json(user._logonMode - 2));
            break;
        }
    }
}

void HallScene::onExit() {
    // Set before the rest of the cleanup, so that callbacks set off by closing the socket find
    // gone() true and do not touch a scene that is being taken down.
    d_->left = true;
    if (_gameFrame && _gameFrame->isSocketServer()) {
        _gameFrame->onCloseSocket();
    }
    releasePublicRes();
    auto& dispatcher = engine::Director::getInstance().getEventDispatcher();
    if (d_->userInfoListener) {
        // The handle is cleared after removal, so neither a second onExit nor the destructor
        // removes the same listener again.
        dispatcher.removeEventListener(d_->userInfoListener);
        d_->userInfoListener = nullptr;
    }
    if (d_->loadingListener) {
        dispatcher.removeEventListener(d_->loadingListener);
        d_->loadingListener = nullptr;
    }
    native::removebackgroundcallback();
    ExternalFun::stopBackgroudMusic();
}

// The order matters: armatures and sprite frames hold on to textures, so textures become unused
// only after those are released. Failures are logged and not passed on, which lets onExit finish
// removing its listeners and the native callback.
void HallScene::releasePublicRes() {
    try {
        ExternalFun::removeArmatureCache();
        engine::SpriteFrameCache::getInstance().removeUnusedSpriteFrames();
        engine::TextureCache::getInstance().removeUnusedTextures();
    } catch (const std::exception& e) {
        print{"HallScene: releasing the caches failed:", e.what()};
    }
}

// Going to the background drops the waiting popup on whatever page is open, while the pause and
// resume calls go out only when the game page is on top. The view frame may be the hall itself or
// null, and then the cast gives null and no screen is told.
void HallScene::onBackgroundCallBack(bool foreground) {
    const bool onGame = topPage() == YL::SCENE_GAME;
    auto view = _gameFrame ? _gameFrame->getViewFrame() : nullptr;
    auto* controller = dynamic_cast<HallScreen*>(view.get());
    if (!foreground) {
        dismissPopWait();
        if (onGame && controller) {
            controller->applicationDidEnterBackground();
        }
        return;
    }
    if (!onGame) {
        return;
    }
    if (!_gameFrame->isSocketServer()) {
        _gameFrame->onCloseSocket();
    }
    // The screen is told last, after the connection has been dealt with, so it resumes knowing the
    // final state of the socket.
    if (controller) {
        controller->applicationWillEnterForeground();
    }
}

} // namespace client
