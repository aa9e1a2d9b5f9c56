#pragma once

// Record layouts of the logon server's protocol: the logon requests, the logon-success and failure
// records, the room record of the server list, and the user-service requests, results and pushes. Each
// table lists the fields in wire order (client/header/WireField.h); docs/protocol.md ("Logon server
// records") describes the same layouts. The command ids and text lengths are in Protocol.h. The client's
// packet descriptors and localplatform's logon server both use these tables, so the two cannot drift.

#include "client/header/Protocol.h"
#include "client/header/WireField.h"

#include <cstddef>

namespace client {

// Text widths of the mail pushes, in two-byte characters.
inline constexpr int LEN_MAIL_TITLE = 64;
inline constexpr int LEN_MAIL_SENDER = 32;
inline constexpr int LEN_MAIL_TIME = 20; // "%Y-%m-%d %H:%M:%S"

// --- Logon requests (main MDM_MB_LOGON) ------------------------------------------------------------

// SUB_MB_LOGON_ACCOUNTS: account logon (the account is the player's phone number).
inline constexpr WireField CMD_MB_LogonAccounts[] = {
    {"word", "wModuleID"},       // INVALID_WORD
    {"dword", "dwPlazaVersion"}, // FRAME_VERSION
    {"byte", "cbDeviceType"},
    {"string", "szPassword", LEN_MD5}, // upper-case MD5 of the password
    {"string", "szAccounts", LEN_ACCOUNTS},
    {"string", "szMachineID", LEN_MACHINE_ID},
    {"string", "szMobilePhone", LEN_MOBILE_PHONE},
};

// SUB_MB_LOGON_VISITOR: guest logon, keyed by the machine id.
inline constexpr WireField CMD_MB_LogonVisitor[] = {
    {"word", "wModuleID"},
    {"dword", "dwPlazaVersion"},
    {"dword", "dwSpreaderGameID"},
    {"string", "szAgentID", LEN_ACCOUNTS}, // the agent mark "0"
    {"byte", "cbDeviceType"},
    {"string", "szMachineID", LEN_MACHINE_ID},
    {"string", "szMobilePhone", LEN_MOBILE_PHONE},
    {"string", "szGoogleAdid", LEN_GOOGLE_ADID},
    {"string", "szDefaultTracker", LEN_DEFAULT_TRACKER},
    {"string", "szEditionID", LEN_EDITION_ID},
};

// SUB_MB_LOGON_OTHERPLATFORM: social-network logon, keyed by the platform and the social account id.
inline constexpr WireField CMD_MB_LogonOtherPlatform[] = {
    {"word", "wModuleID"},
    {"dword", "dwPlazaVersion"},
    {"byte", "cbDeviceType"},
    {"byte", "cbGender"},
    {"byte", "cbPlatformID"},
    {"string", "szUserUin", LEN_USER_UIN},
    {"string", "szNickName", LEN_NICKNAME},
    {"string", "szCompellation", LEN_COMPELLATION},
    {"string", "szAccounts", LEN_ACCOUNTS}, // empty
    {"string", "szMachineID", LEN_MACHINE_ID},
    {"string", "szMobilePhone", LEN_MOBILE_PHONE}, // empty
    {"dword", "dwSpreaderGameID"},
    {"string", "szGoogleAdid", LEN_GOOGLE_ADID},
    {"string", "szDefaultTracker", LEN_DEFAULT_TRACKER},
    {"string", "szEditionID", LEN_EDITION_ID},
};

// SUB_MB_REGISTER_ACCOUNTS: registration of a phone-number account.
inline constexpr WireField CMD_MB_RegisterAccounts[] = {
    {"word", "wModuleID"},
    {"dword", "dwPlazaVersion"},
    {"byte", "cbDeviceType"},
    {"string", "szLogonPass", LEN_MD5}, // upper-case MD5 of the password
    {"word", "wFaceID"},                // 1
    {"byte", "cbGender"},
    {"string", "szAccounts", LEN_ACCOUNTS},
    {"string", "szNickName", LEN_NICKNAME}, // empty: the server names the player
    {"dword", "dwSpreaderID"},
    {"string", "szAgentID", LEN_ACCOUNTS}, // empty
    {"string", "szMachineID", LEN_MD5},
    {"string", "szMobilePhone", LEN_MOBILE_PHONE},
    {"string", "szMobileAgain", LEN_MOBILE_PHONE},
    {"string", "szMobileCode", LEN_MOBILE_CODE},
    {"string", "szGoogleAdid", LEN_GOOGLE_ADID},
    {"string", "szDefaultTracker", LEN_DEFAULT_TRACKER},
    {"string", "szEditionID", LEN_EDITION_ID},
};

// --- Logon replies ---------------------------------------------------------------------------------

// SUB_MB_LOGON_SUCCESS: the logged-on user. The keys are the fields of the logged-on user they fill,
// except cbIsAgent (the agent flag: 1 = agent account).
inline constexpr WireField CMD_MB_LogonSuccess[] = {
    {"word", "wFaceID"},
    {"byte", "cbGender"},
    {"dword", "dwCustomID"},
    {"dword", "dwUserID"},
    {"dword", "dwGameID"},
    {"dword", "dwSpreaderID"},
    {"dword", "dwExperience"},
    {"string", "szAccount", LEN_ACCOUNTS},
    {"string", "szNickName", LEN_NICKNAME},
    {"string", "szAliPayAcccount", LEN_WALLET_ACCOUNT},
    {"string", "bankid", LEN_BANK_ACCOUNT},
    {"string", "szDynamicPass", LEN_PASSWORD},
    {"string", "szMobilePhone", LEN_MOBILE_PHONE},
    {"double", "lUserScore"},
    {"double", "lUserInsure"},
    {"byte", "cbInsureEnabled"},
    {"byte", "cbIsAgent"},
    {"byte", "cbLockMachine"},
    {"int", "TodayAlmsCount"},
    {"dword", "dwLockServerID"},
    {"dword", "dwLockKindID"},
    {"string", "szFaceBook", LEN_FACEBOOK},
};

// SUB_MB_LOGON_FAILURE: a refused logon; the server closes the link after it.
inline constexpr WireField CMD_MB_LogonFailure[] = {
    {"int", "lResultCode"}, {"string", "szDescribeString"}, // the reason, to the end of the body
};

// Result codes of CMD_MB_LogonFailure.
inline constexpr int LOGON_FAIL_BAD_REQUEST = 1;  // the request did not read whole
inline constexpr int LOGON_FAIL_CREDENTIALS = 2;  // unknown account or wrong password
inline constexpr int LOGON_FAIL_ACCOUNT_USED = 3; // registration of an account that exists
inline constexpr int LOGON_FAIL_INVALID = 4;      // a field the server does not accept

// --- Server list (main MDM_MB_SERVER_LIST) -----------------------------------------------------------

// SUB_MB_LIST_SERVER: room records back to back, LEN_GAME_SERVER_ITEM bytes each.
inline constexpr WireField tagGameServer[] = {
    {"word", "wKindID"},
    {"word", "wNodeID"},
    {"word", "wSortID"},
    {"word", "wServerID"},
    {"word", "wServerKind"},
    {"word", "wServerType"},
    {"word", "wServerLevel"},
    {"word", "wServerPort"},
    {"double", "lCellScore"},
    {"byte", "cbEnterMember"},
    {"double", "lEnterScore"},
    {"double", "lSitDownScore"},
    {"dword", "dwServerRule"},
    {"dword", "dwOnLineCount"},
    {"dword", "dwAndroidCount"},
    {"dword", "dwFullCount"},
    {"string", "szServerAddr", LEN_SERVER},
    {"string", "szServerName", LEN_SERVER},
    {"dword", "dwSurportType"},
    {"word", "wTableCount"},
    {"dword", "dwDummyCount"},
};

// --- User-service requests (main MDM_GP_USER_SERVICE) ------------------------------------------------
// Password digests are the MD5 of the logon password (for guest and social accounts: of the guest
// marker) as 32 hexadecimal digits in either case; pass digests the MD5 of the shared exchange pass.

// SUB_GP_BASEENSURE_TAKE: claim of the daily relief.
inline constexpr WireField CMD_GP_BaseEnsureTake[] = {
    {"dword", "dwUserID"},
    {"string", "szPassword", LEN_PASSWORD},
    {"string", "szMachineID", LEN_MACHINE_ID},
};

// SUB_GP_MODIFY_INDIVIDUAL: a new nickname.
inline constexpr WireField CMD_GP_ModifyIndividual[] = {
    {"dword", "dwUserID"},
    {"string", "szPassword", LEN_PASSWORD},
    {"string", "szNickName", LEN_NICKNAME},
};

// SUB_GP_SYSTEM_FACE_INFO: a system head (faces 0 to SYSTEM_FACE_COUNT - 1).
inline constexpr WireField CMD_GP_SystemFaceInfo[] = {
    {"word", "wFaceID"},
    {"dword", "dwUserID"},
    {"string", "szPassword", LEN_PASSWORD},
    {"string", "szMachineID", LEN_MACHINE_ID},
};
inline constexpr int SYSTEM_FACE_COUNT = 8;

// SUB_GP_USER_SAVE_SCORE: deposit of carried score into the bank.
inline constexpr WireField CMD_GP_UserSaveScore[] = {
    {"dword", "dwUserID"},
    {"double", "lSaveScore"},
    {"string", "szMachineID", LEN_MACHINE_ID},
};

// SUB_GP_USER_TAKE_SCORE: take of bank score into the carried score.
inline constexpr WireField CMD_GP_UserTakeScore[] = {
    {"dword", "dwUserID"},
    {"double", "lTakeScore"},
    {"string", "szPassword", LEN_PASSWORD}, // MD5 of the bank pass (the shared exchange pass)
    {"string", "szMachineID", LEN_MACHINE_ID},
};

// SUB_GP_EXCHANGE_BANK_SCORE: payout of withdrawable score to the bound bank account.
inline constexpr WireField CMD_GP_ExchangeBankScore[] = {
    {"dword", "dwUserID"},
    {"double", "lExchangeScore"},
    {"string", "szPassword", LEN_PASSWORD}, // MD5 of the shared exchange pass
    {"string", "szOrderID", LEN_PASSWORD},  // "TX", the game id, ten more characters
    {"dword", "dwKind"},                    // 0
};

// SUB_GP_QUERY_TRADABLE_SCORE: the withdrawable score of the logged-on user.
inline constexpr WireField CMD_GP_QueryTradableScore[] = {
    {"dword", "dwUserID"},
};

// --- User-service results ---------------------------------------------------------------------------

// SUB_GP_BASEENSURE_RESULT.
inline constexpr WireField CMD_GP_BaseEnsureResult[] = {
    {"bool", "success"},
    {"double", "lScore"},      // the carried score after the claim
    {"int", "TodayAlmsCount"}, // claims made today
    {"string", "msg"},
};

// SUB_GP_USER_SAVE_RESULT, SUB_GP_USER_TAKE_RESULT and SUB_GP_EXCHANGESCORE_RESULT.
inline constexpr WireField CMD_GP_UserInsureResult[] = {
    {"bool", "bSuccess"},
    {"double", "lUserScore"},
    {"double", "lUserInsure"},
    {"string", "szError"},
};

// SUB_GP_INDIVIDUAL_RESULT: answer to a nickname change.
inline constexpr WireField CMD_GP_INDIVIDUAL_RESULT[] = {
    {"bool", "bSuccessed"},
    {"string", "szNickName", LEN_NICKNAME}, // the nickname in force after the request
    {"string", "szNotifyContent"},
};

// SUB_GP_USER_FACE_INFO: answer to a system head change.
inline constexpr WireField CMD_GP_UserFaceInfo[] = {
    {"bool", "bSuccessed"},
    {"word", "wFaceID"}, // the head in force after the request
    {"dword", "dwCustomID"},
    {"string", "szNotifyContent"},
};

// SUB_GP_USER_TRADABLE_SCORE: the withdrawable score.
inline constexpr WireField CMD_GP_UserTradableScore[] = {
    {"dword", "dwUserID"},
    {"double", "TradableScore"},
};

// --- Server pushes ------------------------------------------------------------------------------------
// The mail pushes are filed as mails (nID is the mail id, nStatus 0 = unread).

// SUB_MB_RECHARGESUCCESS: a deposit booked by the server. Titled "佣金到账" or "银行赠送" it went to
// the bank, otherwise to the carried score.
inline constexpr WireField CMD_CS_S_RechageSuccess[] = {
    {"dword", "nID"},
    {"int", "nStatus"},
    {"double", "dRechargeScore"},
    {"string", "szTitle", LEN_MAIL_TITLE},
    {"string", "szSender", LEN_MAIL_SENDER},
    {"string", "szSendTime", LEN_MAIL_TIME},
    {"string", "szContent"},
};

// SUB_MB_NOTIFYIDNEWMAIL: a new mail.
inline constexpr WireField CMD_MB_NotifyidNewMail[] = {
    {"dword", "nID"},
    {"int", "nStatus"},
    {"string", "szTitle", LEN_MAIL_TITLE},
    {"string", "szSender", LEN_MAIL_SENDER},
    {"string", "szSendTime", LEN_MAIL_TIME},
    {"string", "szContent"},
};

// SUB_MB_REFUSECHARGE: a payout refused and given back; the scores are those after the refund.
inline constexpr WireField CMD_MB_RefuseCharge[] = {
    {"dword", "nID"},
    {"int", "nStatus"},
    {"double", "lTradableScore"},
    {"double", "lScore"},
    {"string", "szOrderID", LEN_PASSWORD},
    {"string", "szTitle", LEN_MAIL_TITLE},
    {"string", "szSender", LEN_MAIL_SENDER},
    {"string", "szSendTime", LEN_MAIL_TIME},
    {"string", "szContent"},
};

// SUB_MB_RADIO_MESSAGE: a broadcast of a win.
inline constexpr WireField CMD_MB_RadioMessage[] = {
    {"word", "game_id"},
    {"byte", "card_type"},
    {"double", "gold"},
    {"string", "name"},
};

// SUB_MB_CUSTOMER: a customer-service message.
inline constexpr WireField CMD_MB_CustomerMessage[] = {
    {"string", "content"},
};

// --- Byte sizes (of the fixed part, where the record ends with a text to the end of the body) ---------
inline constexpr size_t SIZE_CMD_MB_LogonAccounts = wireRecordBytes(CMD_MB_LogonAccounts);
inline constexpr size_t SIZE_CMD_MB_LogonVisitor = wireRecordBytes(CMD_MB_LogonVisitor);
inline constexpr size_t SIZE_CMD_MB_LogonOtherPlatform = wireRecordBytes(CMD_MB_LogonOtherPlatform);
inline constexpr size_t SIZE_CMD_MB_RegisterAccounts = wireRecordBytes(CMD_MB_RegisterAccounts);
inline constexpr size_t SIZE_CMD_MB_LogonSuccess = wireRecordBytes(CMD_MB_LogonSuccess);
inline constexpr size_t SIZE_CMD_MB_LogonFailure = wireRecordBytes(CMD_MB_LogonFailure);
inline constexpr size_t SIZE_tagGameServer = wireRecordBytes(tagGameServer);
inline constexpr size_t SIZE_CMD_GP_BaseEnsureTake = wireRecordBytes(CMD_GP_BaseEnsureTake);
inline constexpr size_t SIZE_CMD_GP_ModifyIndividual = wireRecordBytes(CMD_GP_ModifyIndividual);
inline constexpr size_t SIZE_CMD_GP_SystemFaceInfo = wireRecordBytes(CMD_GP_SystemFaceInfo);
inline constexpr size_t SIZE_CMD_GP_UserSaveScore = wireRecordBytes(CMD_GP_UserSaveScore);
inline constexpr size_t SIZE_CMD_GP_UserTakeScore = wireRecordBytes(CMD_GP_UserTakeScore);
inline constexpr size_t SIZE_CMD_GP_ExchangeBankScore = wireRecordBytes(CMD_GP_ExchangeBankScore);
inline constexpr size_t SIZE_CMD_GP_QueryTradableScore = wireRecordBytes(CMD_GP_QueryTradableScore);
inline constexpr size_t SIZE_CMD_GP_BaseEnsureResult = wireRecordBytes(CMD_GP_BaseEnsureResult);
inline constexpr size_t SIZE_CMD_GP_UserInsureResult = wireRecordBytes(CMD_GP_UserInsureResult);
inline constexpr size_t SIZE_CMD_GP_INDIVIDUAL_RESULT = wireRecordBytes(CMD_GP_INDIVIDUAL_RESULT);
inline constexpr size_t SIZE_CMD_GP_UserFaceInfo = wireRecordBytes(CMD_GP_UserFaceInfo);
inline constexpr size_t SIZE_CMD_GP_UserTradableScore = wireRecordBytes(CMD_GP_UserTradableScore);
inline constexpr size_t SIZE_CMD_CS_S_RechageSuccess = wireRecordBytes(CMD_CS_S_RechageSuccess);
inline constexpr size_t SIZE_CMD_MB_NotifyidNewMail = wireRecordBytes(CMD_MB_NotifyidNewMail);
inline constexpr size_t SIZE_CMD_MB_RefuseCharge = wireRecordBytes(CMD_MB_RefuseCharge);
inline constexpr size_t SIZE_CMD_MB_RadioMessage = wireRecordBytes(CMD_MB_RadioMessage);

static_assert(SIZE_CMD_MB_LogonAccounts == 227);
static_assert(SIZE_CMD_MB_LogonVisitor == 397);
static_assert(SIZE_CMD_MB_LogonOtherPlatform == 561);
static_assert(SIZE_CMD_MB_RegisterAccounts == 632);
static_assert(SIZE_CMD_MB_LogonSuccess == 412 + 2 * LEN_MOBILE_PHONE);
static_assert(SIZE_tagGameServer == LEN_GAME_SERVER_ITEM);
static_assert(SIZE_CMD_GP_BaseEnsureTake == 136);
static_assert(SIZE_CMD_GP_ModifyIndividual == 134);
static_assert(SIZE_CMD_GP_SystemFaceInfo == 138);
static_assert(SIZE_CMD_GP_UserSaveScore == 78);
static_assert(SIZE_CMD_GP_UserTakeScore == 144);
static_assert(SIZE_CMD_GP_ExchangeBankScore == 148);
static_assert(SIZE_CMD_GP_QueryTradableScore == 4);

static_assert(wireRecordIsSound(CMD_MB_LogonAccounts) && wireRecordIsSound(CMD_MB_LogonVisitor) &&
              wireRecordIsSound(CMD_MB_LogonOtherPlatform) && wireRecordIsSound(CMD_MB_RegisterAccounts) &&
              wireRecordIsSound(CMD_MB_LogonSuccess) && wireRecordIsSound(CMD_MB_LogonFailure) &&
              wireRecordIsSound(tagGameServer) && wireRecordIsSound(CMD_GP_BaseEnsureTake) &&
              wireRecordIsSound(CMD_GP_ModifyIndividual) && wireRecordIsSound(CMD_GP_SystemFaceInfo) &&
              wireRecordIsSound(CMD_GP_UserSaveScore) && wireRecordIsSound(CMD_GP_UserTakeScore) &&
              wireRecordIsSound(CMD_GP_ExchangeBankScore) && wireRecordIsSound(CMD_GP_QueryTradableScore) &&
              wireRecordIsSound(CMD_GP_BaseEnsureResult) && wireRecordIsSound(CMD_GP_UserInsureResult) &&
              wireRecordIsSound(CMD_GP_INDIVIDUAL_RESULT) && wireRecordIsSound(CMD_GP_UserFaceInfo) &&
              wireRecordIsSound(CMD_GP_UserTradableScore) && wireRecordIsSound(CMD_CS_S_RechageSuccess) &&
              wireRecordIsSound(CMD_MB_NotifyidNewMail) && wireRecordIsSound(CMD_MB_RefuseCharge) &&
              wireRecordIsSound(CMD_MB_RadioMessage) && wireRecordIsSound(CMD_MB_CustomerMessage));

} // namespace client
