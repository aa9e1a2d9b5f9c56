// The logon protocol of the logon-server connection: the four logon requests, the logon replies, the
// server list and the end of the list, which completes the logon.

#include "base/app/models/AppDF.h"
#include "base/logger.h"
#include "client/external/ExternalFunNetData.h"
#include "client/external/platform/MultiPlatform.h"
#include "client/header/CMD_LogonServer.h"
#include "client/plaza/models/ClientFrame.h"
#include "client/plaza/models/GlobalUserItem.h"
#include "client/plaza/models/yl.h"
#include "native/Digest.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cctype>
#include <charconv>

namespace client {

namespace {

// A password travels in the logon requests only as its MD5 digest in upper-case hexadecimal.
std::string passwordDigestUpper(const std::string& password) {
    std::string digest = native::md5(password);
    // The lambda takes unsigned char because toupper is undefined for negative char values. Digits
    // pass unchanged: "9af0" becomes "9AF0".
    std::transform(digest.begin(), digest.end(), digest.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return digest;
}

// The spreader id of a registration: the text as a whole number; 0 when absent or not a number that
// fits the field.
uint32_t spreaderNumber(const std::optional<std::string>& text) {
    if (!text) {
        return 0;
    }
    const std::string value = base::trim(*text);
    uint32_t number = 0;
    const auto* end = value.data() + value.size();
    const auto [ptr, ec] = std::from_chars(value.data(), end, number);
    // The whole text must be used up: "123" gives 123, "12a" stops at the letter and gives 0, and
    // "4294967296" overflows 32 bits and gives 0. Empty text and "-1" also give 0, as from_chars
    // finds no unsigned number there.
    return ec == std::errc() && ptr == end ? number : 0;
}

} // namespace

native::CmdDataPtr ClientFrame::newPacket(uint16_t main, uint16_t sub, size_t room) const {
    auto packet = native::CCmd_Data::create(room);
    packet->setcmdinfo(main, sub);
    return packet;
}

std::string ClientFrame::tracker() const {
    const auto& channel = base::appdf().channelCode;
    // A channel code set in appdf takes precedence; the user's default tracker only fills in for
    // an empty one.
    return channel.empty() ? GlobalUserItem().defaultTracker : channel;
}

// --- Requests ----------------------------------------------------------------------------------------

bool ClientFrame::sendLogon(const std::string& account, const std::string& password) {
    // The mode decides later what onQuickLogon repeats and which fields onLogonFinish writes. The
    // account and password stay in this object until then, so a refused logon does not overwrite
    // those of the logged-on user.
    _logonMode = 0;
    GlobalUserItem()._logonMode = 0;
    _szAccount = account;
    _szPassword = password;

    // The body is written purely by position, so the order of the pushes and their lengths are the
    // wire format. The other three requests build their packet from a field table; here the room
    // is a plain number to revisit whenever a field changes.
    auto packet = newPacket(MDM_MB_LOGON, SUB_MB_LOGON_ACCOUNTS, 234);
    packet->pushword(INVALID_WORD);
    packet->pushdword(_plazaVersion);
    packet->pushbyte(_deviceType);
    packet->pushstring(passwordDigestUpper(password), LEN_MD5);
    packet->pushstring(account, LEN_ACCOUNTS);
    packet->pushstring(_szMachine, LEN_MACHINE_ID);
    packet->pushstring(_szMobilePhone, LEN_MOBILE_PHONE);
    return sendRequest(packet, Resend::Held);
}

bool ClientFrame::sendRegister(const std::string& account, const std::string& password,
                               std::optional<int> gender, const std::optional<std::string>& spreader,
                               const std::string& code) {
    _logonMode = 1;
    GlobalUserItem()._logonMode = 1;
    _szRegAccount = account;
    _szRegPassword = password;
    _cbRegGender = gender.value_or(0);
    _szSpreader = spreader.value_or("");
    _szRegNickName.clear();
    // The account doubles as the phone number. sendLogon and sendVisitor push it in later
    // requests, while the social logon leaves its phone field empty.
    _szMobilePhone = account;

    const auto& user = GlobalUserItem();
    auto packet = ExternalFun::create_netdata(described(CMD_MB_RegisterAccounts));
    packet->setcmdinfo(MDM_MB_LOGON, SUB_MB_REGISTER_ACCOUNTS);
    packet->pushword(INVALID_WORD);
    packet->pushdword(_plazaVersion);
    packet->pushbyte(_deviceType);
    packet->pushstring(passwordDigestUpper(password), LEN_MD5);
    packet->pushword(1);
    packet->pushbyte(_cbRegGender);
    packet->pushstring(account, LEN_ACCOUNTS);
    packet->pushstring(_szRegNickName, LEN_NICKNAME);
    packet->pushdword(spreaderNumber(spreader));
    packet->pushstring("", LEN_ACCOUNTS);
    packet->pushstring(_szMachine, LEN_MD5);
    // Two neighbouring fields take the same number; dropping either push would shift the fields
    // after it.
    packet->pushstring(_szMobilePhone, LEN_MOBILE_PHONE);
    packet->pushstring(_szMobilePhone, LEN_MOBILE_PHONE);
    packet->pushstring(code, LEN_MOBILE_CODE);
    packet->pushstring(user.googleAdid, LEN_GOOGLE_ADID);
    packet->pushstring(tracker(), LEN_DEFAULT_TRACKER);
    packet->pushstring(base::appdf().package, LEN_EDITION_ID);
    return sendRequest(packet, Resend::Held);
}

bool ClientFrame::sendVisitor() {
    _logonMode = 2;
    GlobalUserItem()._logonMode = 2;
    // Read again for each guest logon instead of relying on the value from init; onSubLogonEvent
    // later copies this member to the user.
    _szMachine = MultiPlatform::getInstance().getMachineId();

    const auto& user = GlobalUserItem();
    auto packet = ExternalFun::create_netdata(described(CMD_MB_LogonVisitor));
    packet->setcmdinfo(MDM_MB_LOGON, SUB_MB_LOGON_VISITOR);
    packet->pushword(INVALID_WORD);
    packet->pushdword(_plazaVersion);
    packet->pushdword(base::appdf().spreadgameid);
    packet->pushstring(YL::AGENT_IDENTIFICATION, LEN_ACCOUNTS);
    packet->pushbyte(_deviceType);
    packet->pushstring(_szMachine, LEN_MACHINE_ID);
    packet->pushstring(_szMobilePhone, LEN_MOBILE_PHONE);
    packet->pushstring(user.googleAdid, LEN_GOOGLE_ADID);
    packet->pushstring(tracker(), LEN_DEFAULT_TRACKER);
    packet->pushstring(base::appdf().package, LEN_EDITION_ID);
    return sendRequest(packet, Resend::Held);
}

bool ClientFrame::onLoginByThirdParty(const std::string& account, const std::string& nickName, int gender,
                                      int platform) {
    _logonMode = 3;
    GlobalUserItem()._logonMode = 3;
    _szAccount = account;
    _szNickName = nickName;
    _cbLoginGender = gender;
    _cbPlatform = platform;

    const auto& user = GlobalUserItem();
    auto packet = ExternalFun::create_netdata(described(CMD_MB_LogonOtherPlatform));
    packet->setcmdinfo(MDM_MB_LOGON, SUB_MB_LOGON_OTHERPLATFORM);
    packet->pushword(INVALID_WORD);
    packet->pushdword(_plazaVersion);
    packet->pushbyte(_deviceType);
    packet->pushbyte(gender);
    packet->pushbyte(platform);
    packet->pushstring(account, LEN_USER_UIN);
    packet->pushstring(nickName, LEN_NICKNAME);
    // The nickname fills two fields of different kinds, and the empty strings below keep the
    // places of fields this logon has no value for.
    packet->pushstring(nickName, LEN_COMPELLATION);
    packet->pushstring("", LEN_ACCOUNTS);
    packet->pushstring(_szMachine, LEN_MACHINE_ID);
    packet->pushstring("", LEN_MOBILE_PHONE);
    packet->pushdword(base::appdf().spreadgameid);
    packet->pushstring(user.googleAdid, LEN_GOOGLE_ADID);
    packet->pushstring(tracker(), LEN_DEFAULT_TRACKER);
    packet->pushstring(base::appdf().package, LEN_EDITION_ID);
    return sendRequest(packet, Resend::Held);
}

void ClientFrame::onQuickLogon() {
    if (!_logonMode) {
        return;
    }
    auto& user = GlobalUserItem();
    switch (*_logonMode) {
    case 0:
    case 1: {
        // Copies: the request keeps its own account and password.
        const std::string account = user.szAccount;
        // These come from the user record, which onLogonFinish fills, not from the last attempt.
        // After a registration the account already exists, so mode 1 repeats as an account logon,
        // and sendLogon then sets the mode to 0.
        const std::string password = user.szPassword;
        sendLogon(account, password);
        break;
    }
    case 2:
        sendVisitor();
        break;
    case 3:
        if (user.thirdPartyData) {
            const ThirdPartyData data = *user.thirdPartyData;
            onLoginByThirdParty(data.szAccount, data.szNick, data.cbGender, data.platform);
        }
        break;
    default:
        break;
    }
}

// --- Replies -----------------------------------------------------------------------------------------

void ClientFrame::onSubLogonEvent(uint16_t sub, const native::CmdDataPtr& packet) {
    auto& user = GlobalUserItem();
    if (sub == SUB_MB_LOGON_SUCCESS) {
        user.szMachine = _szMachine;
        if (!user.onLoadData(packet.get())) {
            return; // a record cut short is dropped (logged by ids); the logon does not complete
        }
        user.szIpAdress = MultiPlatform::getInstance().getClientIpAdress();
        // Emptied on the logon record, ahead of the list packets that follow it, so rooms of an
        // earlier logon do not mix with the new ones.
        user.roomlist.clear();
        _tempAllRoom.clear();
        // Set only after the whole record was loaded; onLogonFinish refuses to complete without
        // it.
        logonAccepted_ = true;
        return;
    }
    if (sub == SUB_MB_LOGON_FAILURE) {
        const nlohmann::json record = ExternalFun::read_netdata(described(CMD_MB_LogonFailure), *packet);
        const auto text = record.find("szDescribeString");
        // A missing or non-text description becomes an empty string, so the callback still gets a
        // JSON string with INVALID_LOGIN.
        const std::string reason = text != record.end() && text->is_string() ? text->get<std::string>() : "";
        logonAccepted_ = false;
        // Closed before the report, so a callback that sends a new logon at once finds no socket:
        // sendRequest then holds the packet and reconnects.
        onCloseSocket();
        report(INVALID_LOGIN, reason);
    }
}

void ClientFrame::onRoomListEvent(uint16_t sub, const native::CmdDataPtr& packet) {
    if (sub == SUB_MB_LIST_SERVER) {
        onSubRoomListInfo(packet);
    } else if (sub == SUB_MB_LIST_FINISH) {
        onLogonFinish();
    }
}

void ClientFrame::onSubRoomListInfo(const native::CmdDataPtr& packet) {
    const size_t length = packet->getlen();
    // A body that is not a whole number of items is dropped entirely, since its records cannot be
    // trusted to line up. Were an item 100 bytes, 300 would give three items and 350 none. An
    // empty body passes and adds nothing.
    if (length % LEN_GAME_SERVER_ITEM != 0) {
        base::printf("server list dropped (length) main==>%d sub==>%d", packet->getmain(), packet->getsub());
        return;
    }
    const size_t count = length / LEN_GAME_SERVER_ITEM;
    for (size_t i = 0; i < count; ++i) {
        const auto item = GameServerItem::onInit(packet.get());
        if (!item) {
            // An unreadable item ends the loop, because the next one's start is no longer known;
            // items stored before it are kept.
            break;
        }
        // Personal rooms are skipped only after being read, as reading is what moves the packet on
        // to the next item.
        if (item->wServerType == GAME_GENRE_PERSONAL) {
            continue;
        }
        // The first room of a kind creates its vector. Further list packets append, so a list may
        // be spread over several of them.
        _tempAllRoom[item->wKindID].push_back(*item);
    }
}

void ClientFrame::onLogonFinish() {
    if (!logonAccepted_) {
        base::printf("server list end without a logon record main==>%d sub==>%d", MDM_MB_SERVER_LIST,
                     SUB_MB_LIST_FINISH);
        return;
    }
    // Cleared at once, so a repeated list end does not report a second success.
    logonAccepted_ = false;
    auto& user = GlobalUserItem();
    // Only now do the attempt's details reach the user record. Guest and social logons change just
    // the two flags and leave the stored account and password as they are; with no mode set
    // nothing is written, yet success is still reported.
    switch (_logonMode.value_or(-1)) {
    case 0:
        user.szAccount = _szAccount;
        user.szPassword = _szPassword;
        user.bVistor = false;
        user.bThirdPartyLogin = false;
        break;
    case 1:
        user.szAccount = _szRegAccount;
        user.szPassword = _szRegPassword;
        user.bVistor = false;
        user.bThirdPartyLogin = false;
        break;
    case 2:
        user.bVistor = true;
        user.bThirdPartyLogin = false;
        break;
    case 3:
        user.bVistor = false;
        user.bThirdPartyLogin = true;
        break;
    default:
        break;
    }
    // Reported last, so the callback already sees the updated user and the full room list.
    report(SUCCESS_LOGIN);
}

} // namespace client
