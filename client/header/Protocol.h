#pragma once

// Command ids, text lengths, sentinels and codes of the command protocol that the client speaks with
// the logon server and the game servers. localplatform's servers include this same header, so the two
// sides cannot drift apart. The framing of a packet on the wire is in native/Frame.h.

#include <cstdint>

namespace client {

// --- Socket events reported by the client socket itself ---------------------------------------------
inline constexpr uint16_t MAIN_SOCKET_INFO = 0;
inline constexpr uint16_t SUB_SOCKET_CONNECT = 1;
inline constexpr uint16_t SUB_SOCKET_ERROR = 2;

// --- Logon server: logon ---------------------------------------------------------------------------
inline constexpr uint16_t MDM_MB_LOGON = 100;
inline constexpr uint16_t SUB_MB_LOGON_ACCOUNTS = 1;
inline constexpr uint16_t SUB_MB_LOGON_VISITOR = 2;
inline constexpr uint16_t SUB_MB_REGISTER_ACCOUNTS = 3;
inline constexpr uint16_t SUB_MB_LOGON_OTHERPLATFORM = 4;
inline constexpr uint16_t SUB_MB_LOGON_SUCCESS = 100;
inline constexpr uint16_t SUB_MB_LOGON_FAILURE = 101;

// --- Logon server: room list -----------------------------------------------------------------------
inline constexpr uint16_t MDM_MB_SERVER_LIST = 101;
inline constexpr uint16_t SUB_MB_LIST_SERVER = 100;
inline constexpr uint16_t SUB_MB_LIST_FINISH = 200;

// --- Logon server: user services, replies and pushes -------------------------------------------------
// These sub ids also travel as codes of the logon connection's view callback, so they must differ from
// the view callback codes below.
inline constexpr uint16_t MDM_GP_USER_SERVICE = 102;
inline constexpr uint16_t SUB_GP_BASEENSURE_TAKE = 1;
inline constexpr uint16_t SUB_GP_BASEENSURE_RESULT = 2;
inline constexpr uint16_t SUB_GP_MODIFY_INDIVIDUAL = 3;
inline constexpr uint16_t SUB_GP_INDIVIDUAL_RESULT = 4;
inline constexpr uint16_t SUB_GP_SYSTEM_FACE_INFO = 5;
inline constexpr uint16_t SUB_GP_USER_FACE_INFO = 6;
inline constexpr uint16_t SUB_GP_USER_SAVE_SCORE = 7;
inline constexpr uint16_t SUB_GP_USER_SAVE_RESULT = 8;
inline constexpr uint16_t SUB_GP_USER_TAKE_SCORE = 9;
inline constexpr uint16_t SUB_GP_USER_TAKE_RESULT = 10;
inline constexpr uint16_t SUB_GP_EXCHANGE_BANK_SCORE = 11;
inline constexpr uint16_t SUB_GP_EXCHANGESCORE_RESULT = 12;
inline constexpr uint16_t SUB_GP_QUERY_TRADABLE_SCORE = 13;
inline constexpr uint16_t SUB_GP_USER_TRADABLE_SCORE = 14;
inline constexpr uint16_t SUB_MB_CUSTOMER = 20;
inline constexpr uint16_t SUB_MB_NOTIFYIDNEWMAIL = 21;
inline constexpr uint16_t SUB_MB_RADIO_MESSAGE = 22;
inline constexpr uint16_t SUB_MB_RECHARGESUCCESS = 23;
inline constexpr uint16_t SUB_MB_REFUSECHARGE = 24;

// --- Codes of the logon connection's view callback -------------------------------------------------
inline constexpr int CONNECT_OK = 1001;
inline constexpr int CONNECT_FAIL = 1002;
inline constexpr int INVALID_SEND = 1003;
inline constexpr int INVALID_LOGIN = 1004;
inline constexpr int SUCCESS_LOGIN = 1005;

// --- Game server: room logon -------------------------------------------------------------------------
inline constexpr uint16_t MDM_GR_LOGON = 1;
inline constexpr uint16_t SUB_GR_LOGON_MOBILE = 2;
inline constexpr uint16_t SUB_GR_LOGON_SUCCESS = 100;
inline constexpr uint16_t SUB_GR_LOGON_FAILURE = 101;
inline constexpr uint16_t SUB_GR_LOGON_FINISH = 102;
inline constexpr uint16_t SUB_GR_UPDATE_NOTIFY = 200;

// --- Game server: room configuration -----------------------------------------------------------------
inline constexpr uint16_t MDM_GR_CONFIG = 2;
inline constexpr uint16_t SUB_GR_CONFIG_SERVER = 101;
inline constexpr uint16_t SUB_GR_CONFIG_FINISH = 102;

// --- Game server: users ------------------------------------------------------------------------------
inline constexpr uint16_t MDM_GR_USER = 3;
inline constexpr uint16_t SUB_GR_USER_SITDOWN = 3;
inline constexpr uint16_t SUB_GR_USER_STANDUP = 4;
inline constexpr uint16_t SUB_GR_USER_CHAIR_REQ = 10;
inline constexpr uint16_t SUB_GR_USER_CHAIR_INFO_REQ = 11;
inline constexpr uint16_t SUB_GR_USER_HEARBEAT = 12;
inline constexpr uint16_t SUB_GR_USER_ENTER = 100;
inline constexpr uint16_t SUB_GR_USER_SCORE = 101;
inline constexpr uint16_t SUB_GR_USER_STATUS = 102;
inline constexpr uint16_t SUB_GR_REQUEST_FAILURE = 103;
inline constexpr uint16_t SUB_GR_USER_HALL_SCORE = 104;
inline constexpr uint16_t SUB_GR_USER_WAIT_DISTRIBUTE = 105;

// --- Game server: table states -----------------------------------------------------------------------
inline constexpr uint16_t MDM_GR_STATUS = 4;
inline constexpr uint16_t SUB_GR_TABLE_INFO = 100;
inline constexpr uint16_t SUB_GR_TABLE_STATUS = 101;

// --- Game server: bank inside a room (no message of this client uses it) ----------------------------
inline constexpr uint16_t MDM_GR_INSURE = 5;

// --- Game server: frame messages ---------------------------------------------------------------------
inline constexpr uint16_t MDM_GF_FRAME = 100;
inline constexpr uint16_t SUB_GF_GAME_OPTION = 1;
inline constexpr uint16_t SUB_GF_USER_READY = 2;
inline constexpr uint16_t SUB_GF_USER_CHAT = 10;
inline constexpr uint16_t SUB_GF_USER_EXPRESSION = 11;
inline constexpr uint16_t SUB_GF_USER_VOICE = 12;
inline constexpr uint16_t SUB_GF_GAME_STATUS = 100;
inline constexpr uint16_t SUB_GF_GAME_SCENE = 101;
inline constexpr uint16_t SUB_GF_SYSTEM_MESSAGE = 200;
inline constexpr uint16_t SUB_GF_ACTION_MESSAGE = 201;

// --- Game server: game messages (their sub ids belong to each game) ---------------------------------
inline constexpr uint16_t MDM_GF_GAME = 200;

// --- Text lengths, in two-byte characters ------------------------------------------------------------
inline constexpr int LEN_PASSWORD = 33;
inline constexpr int LEN_MACHINE_ID = 33;
inline constexpr int LEN_NICKNAME = 32;
inline constexpr int LEN_ACCOUNTS = 32;
inline constexpr int LEN_MD5 = 33;
inline constexpr int LEN_MOBILE_PHONE = 12;
inline constexpr int LEN_MOBILE_CODE = 7;
inline constexpr int LEN_COMPELLATION = 16;
inline constexpr int LEN_GOOGLE_ADID = 64;
inline constexpr int LEN_DEFAULT_TRACKER = 32;
inline constexpr int LEN_SERVER = 32;
inline constexpr int LEN_EDITION_ID = 20;     // the edition id sent with the logon requests
inline constexpr int LEN_USER_UIN = 33;       // the account id on a social network
inline constexpr int LEN_WALLET_ACCOUNT = 30; // the bound e-wallet account of the logon record
inline constexpr int LEN_BANK_ACCOUNT = 20;   // the bound bank account of the logon record
inline constexpr int LEN_FACEBOOK = 32;       // the bound Facebook id of the logon record

// Byte size of one room record of the server list.
inline constexpr int LEN_GAME_SERVER_ITEM = 195;

// --- Sentinels ----------------------------------------------------------------------------------------
inline constexpr uint16_t INVALID_TABLE = 0xFFFF;
inline constexpr uint16_t INVALID_CHAIR = 0xFFFF;
inline constexpr uint32_t INVALID_USERID = 0;
inline constexpr uint16_t INVALID_WORD = 0xFFFF;
inline constexpr int INVALID_ITEM = 0xFFFF;

// --- User statuses: a status above US_FREE means seated or playing -----------------------------------
inline constexpr uint8_t US_NULL = 0x00;
inline constexpr uint8_t US_FREE = 0x01;
inline constexpr uint8_t US_SIT = 0x02;
inline constexpr uint8_t US_READY = 0x03;
inline constexpr uint8_t US_LOOKON = 0x04;
inline constexpr uint8_t US_PLAYING = 0x05;
inline constexpr uint8_t US_OFFLINE = 0x06;

// --- Room genres (wServerType), kind and rule bits ---------------------------------------------------
inline constexpr uint16_t GAME_GENRE_GOLD = 0x0001;
inline constexpr uint16_t GAME_GENRE_SCORE = 0x0002;
inline constexpr uint16_t GAME_GENRE_MATCH = 0x0004;
inline constexpr uint16_t GAME_GENRE_EDUCATE = 0x0008;
inline constexpr uint16_t GAME_GENRE_PERSONAL = 0x0010;
inline constexpr uint16_t SERVER_GENRE_PASSWD = 0x0002;
inline constexpr uint32_t SR_ALLOW_AVERT_CHEAT_MODE = 0x00000040;

// --- Action-message type bits --------------------------------------------------------------------------
inline constexpr uint16_t SMT_CHAT = 0x0001;
inline constexpr uint16_t SMT_EJECT = 0x0002;
inline constexpr uint16_t SMT_GLOBAL = 0x0004;
inline constexpr uint16_t SMT_PROMPT = 0x0008;
inline constexpr uint16_t SMT_TABLE_ROLL = 0x0010;
inline constexpr uint16_t SMT_CLOSE_ROOM = 0x0100;
inline constexpr uint16_t SMT_CLOSE_GAME = 0x0200;
inline constexpr uint16_t SMT_CLOSE_LINK = 0x0400;

// --- Gender ---------------------------------------------------------------------------------------------
inline constexpr uint8_t GENDER_FEMALE = 0;
inline constexpr uint8_t GENDER_MANKIND = 1;

// --- Device types -----------------------------------------------------------------------------------
// The device-type byte of the room logon, and of the logon commands for a platform the list lacks.
inline constexpr uint8_t DEVICE_TYPE = 16;
inline constexpr uint8_t DEVICE_TYPE_ANDROID = 17;
inline constexpr uint8_t DEVICE_TYPE_IPHONE = 18;
inline constexpr uint8_t DEVICE_TYPE_IPAD = 19;

// The frame version sent with every logon request and with the game option: 6.7.0.1.
inline constexpr uint32_t FRAME_VERSION = 0x06070001;

} // namespace client
