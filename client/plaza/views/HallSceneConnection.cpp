// The hall as the logon connection's view callback: the silent logon after a reconnection, failed
// sends, the user-service results routed to the open screens and the server pushes (mails, deposits,
// refused withdrawals, customer-service messages); the HTTP score query and the wealth event.

#include "base/app/MyApp.h"
#include "base/app/models/AppDF.h"
#include "base/logger.h"
#include "client/external/ExternalFunAnimation.h"
#include "client/external/Utils.h"
#include "client/header/Protocol.h"
#include "client/plaza/models/ClientFrame.h"
#include "client/plaza/models/GlobalUserItem.h"
#include "client/plaza/models/JsonFields.h"
#include "client/plaza/models/yl.h"
#include "client/plaza/views/HallScene.h"
#include "client/plaza/views/HallScenePrivate.h"
#include "engine/Event.h"
#include "engine/FileUtils.h"
#include "engine/UserDefault.h"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

namespace client {

using base::print;
using Json = nlohmann::json;

namespace {

constexpr const char* kArrivalArmature = "Armature/CZDZ/CZDZ.ExportJson";

// Gives null both for a null node and for a node that is no HallScreen, so callers can test a
// closed page and an open one with a single check. The pointer owns nothing: use it at once, while
// the scene still holds the node, and don't store it.
HallScreen* screenOf(const std::shared_ptr<engine::Node>& node) {
    return dynamic_cast<HallScreen*>(node.get());
}

} // namespace

// Routes one result or push by its code. A result meant for a page or popup is dropped when that
// screen isn't open, while mails and customer-service messages are kept for later. Fields are read
// with fallbacks, so a missing number leaves the player's stored balance as it was.
void HallScene::onLogonCallBack(int code, const nlohmann::json& data) {
    auto& user = GlobalUserItem();
    const std::weak_ptr<HallScene> weak = self();
    switch (code) {
    case CONNECT_OK:
        ClientFrame::getInstance().onQuickLogon();
        return;
    case SUB_GP_BASEENSURE_RESULT: {
        // The relief popup's request ran behind the waiting popup.
        dismissPopWait();
        // Only a JSON boolean true counts as success; a missing field, a number 1 or a text takes
        // the failure branch.
        const bool success = data.is_object() && data.contains("success") && data["success"].is_boolean() &&
                             data["success"].get<bool>();
        if (success) {
            auto app = myApp();
            const double gold = app ? json::number(app->serverConfig(), "subsistenceGold").value_or(0) : 0;
            // Converts the configured raw amount to display units: with a bili of 100, 600 would
            // be shown as 6. A missing application or setting gives 0.
            const double amount = gold / base::appdf().bili;
            // The load finishes later, when the hall may be destroyed or off screen, so the
            // callback holds it weakly and checks both before showing anything.
            ExternalFun::addArmatureCacheAsync({kArrivalArmature}, [weak, amount] {
                if (auto hall = weak.lock(); hall && !hall->gone()) {
                    Utils::showArrivalLayer(amount);
                }
            });
            // Stores the day of the month as two digits, "05" on the 5th, so code reading this key
            // has to compare against the same padded form.
            engine::UserDefault::getInstance().setString(kFreegoldDay, fmt::format("{:02d}", todayOfMonth()));
            removeChildByName("freegold");
        } else {
            const auto message = json::text(data, "msg");
            hallToast(message && !message->empty() ? *message : yl().getLanguage("free_gold_fail"), 2);
        }
        return;
    }
    case SUB_MB_RECHARGESUCCESS: {
        // Shown as received, without the division by bili that the relief amount goes through.
        const double amount = json::number(data, "dRechargeScore").value_or(0);
        ExternalFun::addArmatureCacheAsync({kArrivalArmature}, [weak, amount] {
            if (auto hall = weak.lock(); hall && !hall->gone()) {
                Utils::showArrivalLayer(amount);
            }
        });
        addPushedMail(data);
        return;
    }
    case SUB_MB_NOTIFYIDNEWMAIL:
        addPushedMail(data);
        return;
    case SUB_MB_REFUSECHARGE:
        addPushedMail(data);
        // Updated before the page callback, so the withdrawal page already finds the new tradable
        // score there.
        user.TradableScore = json::number(data, "lTradableScore").value_or(user.TradableScore);
        if (auto* page = screenOf(getPage(YL::SCENE_Recharge))) {
            page->onExchangeCallBack(code, data);
        }
        // Has to precede updateInfomation, which redraws the gold from the stored score.
        user.lUserScore = json::number(data, "lScore").value_or(user.lUserScore);
        updateInfomation();
        return;
    case SUB_MB_RADIO_MESSAGE:
        return;
    case SUB_GP_USER_SAVE_RESULT:
    case SUB_GP_USER_TAKE_RESULT:
        if (auto* page = screenOf(getPage(YL::SCENE_BANK))) {
            page->onBankCallBack(code, data);
        }
        return;
    case SUB_GP_INDIVIDUAL_RESULT:
    case SUB_GP_USER_FACE_INFO:
        // This popup is a direct child of the hall found by name, not a page of the stack, so
        // getPage can't be used for it.
        if (auto* popup = screenOf(getChildByName("userinfolayer"))) {
            popup->onChangeCallBack(code, data);
        }
        return;
    case SUB_GP_EXCHANGESCORE_RESULT:
        if (auto* page = screenOf(getPage(YL::SCENE_Recharge))) {
            page->onExchangeCallBack(code, data);
        }
        return;
    case SUB_MB_CUSTOMER: {
        // The message counts as delivered only if the open chat page accepts it by returning true.
        // Otherwise it is appended to the feedback file and the red point and bubble announce it.
        if (auto* page = screenOf(getPage(YL::SCENE_KEFU)); page && page->updataChatListview(data)) {
            return;
        }
        Json list = readJsonListFile(kKefuFeedbackFile);
        list.push_back(data);
        writeJsonFile(kKefuFeedbackFile, list);
        if (kefuRedPointSp) {
            kefuRedPointSp->setVisible(true);
        }
        if (kefu_bubble) {
            kefu_bubble->setVisible(true);
        }
        return;
    }
    case SUB_GP_USER_TRADABLE_SCORE:
        user.TradableScore = json::number(data, "TradableScore").value_or(user.TradableScore);
        if (auto* page = screenOf(getPage(YL::SCENE_Recharge))) {
            page->onExchangeCallBack(code, data);
        }
        return;
    case INVALID_SEND:
        hallToast(yl().getLanguage("network_fail"), 1);
        return;
    default:
        // CONNECT_FAIL, SUCCESS_LOGIN, INVALID_LOGIN.
        return;
    }
}

// Turns a pushed record into the mail list's format and puts it first. Missing texts become empty
// strings, while a missing nID or nStatus becomes null; present ones keep their JSON type.
void HallScene::addPushedMail(const nlohmann::json& record) {
    Json mail = Json::object();
    mail["idx"] = record.contains("nID") ? record["nID"] : Json();
    mail["title"] = json::text(record, "szTitle").value_or("");
    mail["sender"] = json::text(record, "szSender").value_or("");
    mail["content"] = json::text(record, "szContent").value_or("");
    mail["createtime"] = json::text(record, "szSendTime").value_or("");
    mail["status"] = record.contains("nStatus") ? record["nStatus"] : Json();
    // A push can come before any notice reply has filled this, so an empty record is made here and
    // its mail list just below.
    if (!m_tabSystemNotice) {
        m_tabSystemNotice = SystemNotice{std::make_shared<Json>(Json::array()), nullptr};
    }
    if (!m_tabSystemNotice->emaillist || !m_tabSystemNotice->emaillist->is_array()) {
        m_tabSystemNotice->emaillist = std::make_shared<Json>(Json::array());
    }
    auto& mails = *m_tabSystemNotice->emaillist;
    // Inserted into the shared list itself, so every holder of that pointer sees the new mail at
    // the front.
    mails.insert(mails.begin(), std::move(mail));
    if (msgRedPointSp) {
        msgRedPointSp->setVisible(true);
    }
    if (mail_bubble) {
        mail_bubble->setVisible(true);
    }
    // The list may have been created just above, so an open mailbox is given the current pointer
    // before it reloads.
    if (auto* mailbox = screenOf(getPage(YL::SCENE_GAMENOTICE))) {
        mailbox->mail_tab = m_tabSystemNotice->emaillist;
        mailbox->loadMail();
    }
}

// The callback runs only after a successful reply that finds the hall still on screen; on failure
// it isn't called at all.
void HallScene::queryUserScoreInfo(std::function<void(bool changed)> callback, bool silent) {
    if (!silent) {
        showPopWait();
    }
    const std::weak_ptr<HallScene> weak = self();
    Utils::queryUserScoreInfo([weak, callback = std::move(callback), silent](bool ok, double score) {
        auto hall = weak.lock();
        if (!hall || hall->gone()) {
            return;
        }
        // Done before the result is checked, so a failed query also takes back the popup count it
        // added.
        if (!silent) {
            hall->dismissPopWait();
        }
        if (!ok) {
            return;
        }
        auto& user = GlobalUserItem();
        // Compared before the new value is stored: 100 followed by a reply of 150 gives true, a
        // second reply of 150 gives false.
        const bool changed = score != user.lUserScore;
        if (changed) {
            user.lUserScore = score;
        }
        // Posted even when the score is unchanged, and before the callback. The obj value is what
        // onUserInfoChange tests to redraw the bars.
        base::PostCustomEvent(YL::QV_USERINFO_NOTIFY, Json{{"obj", YL::QV_MSG_USERWEALTH}}, hall.get());
        if (callback) {
            callback(changed);
        }
    });
}

void HallScene::onUserInfoChange(const engine::EventCustom& event) {
    refreshLayer();
    const auto& data = event.getData();
    // A missing obj gives an empty optional, which never equals the wealth text, so such events
    // only run refreshLayer.
    if (json::text(data, "obj") == std::optional<std::string>(YL::QV_MSG_USERWEALTH)) {
        updateInfomation();
    }
}

// --- Files of the hall ---------------------------------------------------------------------------------

nlohmann::json HallScene::readJsonListFile(const std::string& name) {
    auto& files = engine::FileUtils::getInstance();
    const std::string path = files.getWritablePath() + name;
    if (!files.isFileExist(path)) {
        return Json::array();
    }
    // With exceptions switched off, bad or empty text parses to a discarded value, which is no
    // array and so ends as the empty list.
    const Json parsed = Json::parse(files.getStringFromFile(path), nullptr, false);
    return parsed.is_array() ? parsed : Json::array();
}

nlohmann::json HallScene::readJsonObjectFile(const std::string& name) {
    auto& files = engine::FileUtils::getInstance();
    const std::string path = files.getWritablePath() + name;
    if (!files.isFileExist(path)) {
        return Json::object();
    }
    const Json parsed = Json::parse(files.getStringFromFile(path), nullptr, false);
    return parsed.is_object() ? parsed : Json::object();
}

// Replaces the whole file, so callers that append must read the list first. The strings in value
// must be valid UTF-8, since dump() throws otherwise; a failed write is logged and returned as
// false.
bool HallScene::writeJsonFile(const std::string& name, const nlohmann::json& value) {
    auto& files = engine::FileUtils::getInstance();
    const bool ok = files.writeStringToFile(value.dump(), files.getWritablePath() + name);
    if (!ok) {
        print{"HallScene: cannot write", name};
    }
    return ok;
}

} // namespace client
