#pragma once

// The Teen Patti (kind 201) game protocol: the game messages under MDM_GF_GAME, their records, the two
// scene records, and the game's statuses and constants. The Joker table (kind 211,
// download/211/header/CMD_Game.h) speaks the same messages. Each record table lists the fields in wire
// order (client/header/WireField.h); docs/protocol.md ("Teen Patti messages") describes the same
// layouts. The table's controller and localplatform's game server both use these tables.

#include "client/header/WireField.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace tp201 {

using client::wireArray;
using client::WireField;
using client::wireMatrix;

inline constexpr uint16_t KIND_ID = 201;

// --- Table ---------------------------------------------------------------------------------------------

inline constexpr int GAME_PLAYER = 5; // chairs of a table; every per-chair array has 5 entries
inline constexpr int MY_VIEWID = 3;   // the view seat of the local player
inline constexpr int MAX_COUNT = 3;   // cards of a hand
inline constexpr std::string_view RES = "game_res/";

// Game statuses (the word of SUB_GF_GAME_STATUS, and the scene that follows it).
inline constexpr uint16_t GAME_STATUS_FREE = 0;   // no hand, too few players: CMD_S_StatusFree
inline constexpr uint16_t GAME_STATUS_WAIT = 1;   // countdown to the next hand: CMD_S_StatusFree
inline constexpr uint16_t GAME_STATUS_PLAY = 100; // a hand runs: CMD_S_StatusPlay

// Player statuses of a chair in a hand. Every status but PLAYER_FREE is in the hand; PLAYER_PLAY and
// PLAYER_LOOK are the active ones (still betting).
inline constexpr uint8_t PLAYER_FREE = 0;         // not in the hand
inline constexpr uint8_t PLAYER_PLAY = 1;         // blind
inline constexpr uint8_t PLAYER_LOOK = 2;         // seen
inline constexpr uint8_t PLAYER_GIVEUP = 3;       // packed
inline constexpr uint8_t PLAYER_COMPARE_FAIL = 4; // lost a show or side show
inline constexpr uint8_t PLAYER_ALLIN = 5;        // all in: no more bets, takes part in the final show

// Clock ids of the table (local to the client).
inline constexpr int IDI_START_GAME = 200;
inline constexpr int IDI_DISABLE = 201;
inline constexpr int IDI_USER_ADD_SCORE = 202;
inline constexpr int IDI_USER_COMPARE_CARD = 203;

// Hand types (the numbers of cbCardType).
inline constexpr uint8_t CT_ERROR = 0;
inline constexpr uint8_t CT_SINGLE = 1;   // high card
inline constexpr uint8_t CT_DOUBLE = 2;   // pair
inline constexpr uint8_t CT_JIN_HUA = 3;  // colour
inline constexpr uint8_t CT_SHUN_ZI = 4;  // sequence
inline constexpr uint8_t CT_SHUN_JIN = 5; // pure sequence
inline constexpr uint8_t CT_BAO_ZI = 6;   // trail
inline constexpr uint8_t CT_SPECIAL = 1;  // 2-3-5 of mixed suits: a high card

// --- Server messages -----------------------------------------------------------------------------------

inline constexpr uint16_t SUB_S_GAME_START = 100;
inline constexpr uint16_t SUB_S_PLAYER_BET = 101;
inline constexpr uint16_t SUB_S_PLAYER_GIVE_UP = 102;
inline constexpr uint16_t SUB_S_PLAYER_LOOK_CARD = 103;
inline constexpr uint16_t SUB_S_PLAYER_COMMPARE_CARD = 104;
inline constexpr uint16_t SUB_S_PLAYER_OPEN_CARD = 105;
inline constexpr uint16_t SUB_S_GAME_END = 106;
inline constexpr uint16_t SUB_S_PLAYER_ALLIN = 107;
inline constexpr uint16_t SUB_S_COMPARE_REQUEST = 108;
inline constexpr uint16_t SUB_S_COMPARE_RESULT = 109;
inline constexpr uint16_t SUB_S_WAIT_START = 110;
inline constexpr uint16_t SUB_S_PLAYER_BET_FALURE = 111;
inline constexpr uint16_t SUB_S_PLAYER_COMMPARE_FALURE = 112;
inline constexpr uint16_t SUB_S_PLAYER_ALL_BET_FALURE = 113;
inline constexpr uint16_t SUB_S_PLAYER_FOLLOW_END = 114;

// --- Client messages -----------------------------------------------------------------------------------

inline constexpr uint16_t SUB_C_PLAYER_BET = 1;            // CMD_C_AddScore
inline constexpr uint16_t SUB_C_PLAYER_GIVE_UP = 2;        // empty
inline constexpr uint16_t SUB_C_PLAYER_LOOK_CARD = 3;      // empty
inline constexpr uint16_t SUB_C_PLAYER_COMPARE_CARD = 4;   // CMD_C_CompareCard
inline constexpr uint16_t SUB_C_OPEN_CARD = 5;             // empty
inline constexpr uint16_t SUB_C_PLAYER_ALLIN = 6;          // empty
inline constexpr uint16_t SUB_C_PLAYER_COMPARE_RESULT = 7; // CMD_C_CompareResult
inline constexpr uint16_t SUB_C_FOLLOW_END = 8;            // empty
inline constexpr uint16_t SUB_C_FINISH_FLASH = 9;          // empty
inline constexpr uint16_t SUB_C_COMPARE_CARD = 10;         // CMD_C_ChairOnly

// --- Scene records (the body of SUB_GF_GAME_SCENE) ---------------------------------------------------

// GAME_STATUS_FREE and GAME_STATUS_WAIT.
inline constexpr WireField CMD_S_StatusFree[] = {
    {"double", "lCellScore"},   // the boot of every chair and the unit of the chips
    {"double", "lPlayerScore"}, // the receiver's score
    {"double", "lChaalLimit"},  // the largest stake of one bet
    {"byte", "cbMaxBlinds"},    // blind bets a chair may make before its cards are opened
    {"double", "lPotLimit"},    // a pot of this size ends the hand with a show
    {"int", "nMaxRound"},       // betting rounds before the automatic show
    {"int", "nTimeLeave"},      // GAME_STATUS_WAIT: seconds to the next hand; else 0
    {"int", "nTotalTime"},      // seconds of one turn
};

// GAME_STATUS_PLAY: the running hand, as the receiver may see it.
inline constexpr WireField CMD_S_StatusPlay[] = {
    {"double", "lPlayerScore"},
    {"double", "lCellScore"},
    {"int", "nCurrentRound"},
    {"double", "lChaalLimit"},
    {"word", "wBankerUser"},
    {"word", "wCurrentUser"}, // during a pending side show: its asker
    {"double", "lMinScore"},  // the stake unit of the hand in cell scores
    {"double", "lAllTableScore"},
    {"byte", "cbFollowStatus"},
    {"int", "nTotalTime"},
    {"int", "nTimeLeave"}, // seconds left of the running turn or side-show answer
    wireArray("byte", "cbPlayStatus", GAME_PLAYER),
    wireArray("double", "lPlayerBetScore", GAME_PLAYER),
    wireArray("byte", "cbHandCardData", MAX_COUNT), // the receiver's cards once seen, else 0
    {"byte", "cbMaxBlinds"},
    {"double", "lPotLimit"},
    {"int", "nMaxRound"},
    wireArray("word", "wCompareUser", 2), // pending side show: asker, answering chair; else INVALID_CHAIR
};

// --- Server message records ----------------------------------------------------------------------------

// SUB_S_WAIT_START: the next hand starts in dwTimeLeave seconds.
inline constexpr WireField CMD_S_WaitStart[] = {
    {"double", "lPlayerScore"}, // the receiver's score
    {"byte", "cbPlayerCount"},  // the players who will be dealt in
    {"dword", "dwTimeLeave"},
};

// SUB_S_GAME_START: the boot is in the pot and the cards are dealt.
inline constexpr WireField CMD_S_GameStart[] = {
    wireArray("byte", "cbPlayStatus", GAME_PLAYER),
    wireArray("double", "lPlayerRestScore", GAME_PLAYER), // each dealt chair's score before the boot
    {"word", "wCurrentUser"},
    {"word", "wBankerUser"},
    {"double", "lMinScore"},     // the stake unit in cell scores: 1
    {"double", "lUserMaxScore"}, // the receiver's score before the boot
};

// SUB_S_PLAYER_BET and SUB_S_PLAYER_ALLIN.
inline constexpr WireField CMD_S_AddScore[] = {
    {"word", "wCurrentUser"}, // INVALID_CHAIR when the hand ends
    {"word", "wAddScoreUser"},  {"double", "lAddScoreCount"},    {"byte", "cbGameTurns"},
    {"double", "lMinScore"}, // the stake unit after the bet, in cell scores
    {"double", "lPlayerScore"}, {"double", "lPlayerTableScore"}, {"double", "lAllTableScore"},
};

// SUB_S_PLAYER_LOOK_CARD: the cards and their type go to the looker only; the others get zeros.
inline constexpr WireField CMD_S_LookCard[] = {
    {"word", "wLookCardUser"},
    wireArray("byte", "cbCardData", MAX_COUNT),
    {"byte", "cbCardType"},
};

// SUB_S_COMPARE_REQUEST: a side show is asked; the asker has paid its stake.
inline constexpr WireField CMD_S_CompareRequest[] = {
    wireArray("word", "wCompareUser", 2), // asker, answering chair
    {"double", "lAddScoreCount"},         {"double", "lPlayerTableScore"},
    {"double", "lAllTableScore"},         {"double", "lPlayerScore"},
};

// SUB_S_COMPARE_RESULT: the side show was declined.
inline constexpr WireField CMD_S_CompareResult[] = {
    {"word", "wCurrentUser"}, {"word", "wCompareUser"}, // the chair that declined
};

// SUB_S_PLAYER_COMMPARE_CARD: the outcome of a show or of an accepted side show. The hands go to the
// two compared chairs; after a side show the others get zeros.
inline constexpr WireField CMD_S_CompareCard[] = {
    {"word", "wCurrentUser"}, // INVALID_CHAIR when the hand ends
    {"byte", "cbGameTurns"},
    wireArray("word", "wCompareUser", 2), // the first is the chair that asked (and paid)
    {"double", "lPlayerScore"},
    {"double", "lPlayerTableScore"},
    {"double", "lAllTableScore"},
    {"word", "wWinUser"},
    wireMatrix("byte", "cbHandCardData", 2, MAX_COUNT),
    {"double", "lCompareScore"}, // what the first paid for a show; 0 for a side show
};

// SUB_S_PLAYER_GIVE_UP.
inline constexpr WireField CMD_S_GiveUp[] = {
    {"word", "wGiveUpUser"},
    {"word", "wCurrentUser"}, // INVALID_CHAIR when the hand ends
    {"byte", "cbGameTurns"},
};

// SUB_S_PLAYER_OPEN_CARD: a chair opened its cards to the table.
inline constexpr WireField CMD_S_OpenCard[] = {
    {"word", "wOpenUser"},
    wireArray("byte", "cbCardData", MAX_COUNT),
};

// SUB_S_GAME_END: the hand's results; every dealt chair's cards are shown.
inline constexpr WireField CMD_S_GameEnd[] = {
    {"double", "lPlayerScore"},                     // the receiver's score after the hand
    wireArray("double", "lGameScore", GAME_PLAYER), // what each chair won (above 0) or lost (below 0)
    wireMatrix("byte", "cbCardData", GAME_PLAYER, MAX_COUNT),
    wireArray("byte", "cbCardType", GAME_PLAYER),
};

// SUB_S_PLAYER_BET_FALURE, SUB_S_PLAYER_COMMPARE_FALURE and SUB_S_PLAYER_ALL_BET_FALURE.
inline constexpr WireField CMD_S_Failed[] = {
    {"string", "szBuffer"}, // the reason, to the end of the body
};

// SUB_S_PLAYER_FOLLOW_END: 1 = follow-all on.
inline constexpr WireField CMD_S_FollowEnd[] = {
    {"byte", "cbFollowStatus"},
};

// --- Client message records ----------------------------------------------------------------------------

inline constexpr WireField CMD_C_AddScore[] = {
    {"double", "lScore"}, // the stake
};
inline constexpr WireField CMD_C_CompareCard[] = {
    {"word", "wCompareUser"}, // the sender's own chair; the server picks the opponent
};
inline constexpr WireField CMD_C_CompareResult[] = {
    {"word", "wChairID"}, // the sender's own chair
    {"byte", "cbAgree"},  // 1 agree, 0 decline
};
inline constexpr WireField CMD_C_ChairOnly[] = {
    {"word", "wChairID"},
};

// --- Sizes ---------------------------------------------------------------------------------------------

inline constexpr size_t SIZE_CMD_S_StatusFree = client::wireRecordBytes(CMD_S_StatusFree);
inline constexpr size_t SIZE_CMD_S_StatusPlay = client::wireRecordBytes(CMD_S_StatusPlay);
inline constexpr size_t SIZE_CMD_S_WaitStart = client::wireRecordBytes(CMD_S_WaitStart);
inline constexpr size_t SIZE_CMD_S_GameStart = client::wireRecordBytes(CMD_S_GameStart);
inline constexpr size_t SIZE_CMD_S_AddScore = client::wireRecordBytes(CMD_S_AddScore);
inline constexpr size_t SIZE_CMD_S_LookCard = client::wireRecordBytes(CMD_S_LookCard);
inline constexpr size_t SIZE_CMD_S_CompareRequest = client::wireRecordBytes(CMD_S_CompareRequest);
inline constexpr size_t SIZE_CMD_S_CompareResult = client::wireRecordBytes(CMD_S_CompareResult);
inline constexpr size_t SIZE_CMD_S_CompareCard = client::wireRecordBytes(CMD_S_CompareCard);
inline constexpr size_t SIZE_CMD_S_GiveUp = client::wireRecordBytes(CMD_S_GiveUp);
inline constexpr size_t SIZE_CMD_S_OpenCard = client::wireRecordBytes(CMD_S_OpenCard);
inline constexpr size_t SIZE_CMD_S_GameEnd = client::wireRecordBytes(CMD_S_GameEnd);
inline constexpr size_t SIZE_CMD_S_FollowEnd = client::wireRecordBytes(CMD_S_FollowEnd);
inline constexpr size_t SIZE_CMD_C_AddScore = client::wireRecordBytes(CMD_C_AddScore);
inline constexpr size_t SIZE_CMD_C_CompareCard = client::wireRecordBytes(CMD_C_CompareCard);
inline constexpr size_t SIZE_CMD_C_CompareResult = client::wireRecordBytes(CMD_C_CompareResult);
inline constexpr size_t SIZE_CMD_C_ChairOnly = client::wireRecordBytes(CMD_C_ChairOnly);

static_assert(SIZE_CMD_S_StatusFree == 45);
static_assert(SIZE_CMD_S_StatusPlay == 122);
static_assert(SIZE_CMD_S_WaitStart == 13);
static_assert(SIZE_CMD_S_GameStart == 65);
static_assert(SIZE_CMD_S_AddScore == 45);
static_assert(SIZE_CMD_S_LookCard == 6);
static_assert(SIZE_CMD_S_CompareRequest == 36);
static_assert(SIZE_CMD_S_CompareResult == 4);
static_assert(SIZE_CMD_S_CompareCard == 47);
static_assert(SIZE_CMD_S_GiveUp == 5);
static_assert(SIZE_CMD_S_OpenCard == 5);
static_assert(SIZE_CMD_S_GameEnd == 68);
static_assert(SIZE_CMD_C_AddScore == 8);
static_assert(SIZE_CMD_C_CompareCard == 2);
static_assert(SIZE_CMD_C_CompareResult == 3);
static_assert(SIZE_CMD_C_ChairOnly == 2);

static_assert(client::wireRecordIsSound(CMD_S_StatusFree) && client::wireRecordIsSound(CMD_S_StatusPlay) &&
              client::wireRecordIsSound(CMD_S_WaitStart) && client::wireRecordIsSound(CMD_S_GameStart) &&
              client::wireRecordIsSound(CMD_S_AddScore) && client::wireRecordIsSound(CMD_S_LookCard) &&
              client::wireRecordIsSound(CMD_S_CompareRequest) &&
              client::wireRecordIsSound(CMD_S_CompareResult) &&
              client::wireRecordIsSound(CMD_S_CompareCard) && client::wireRecordIsSound(CMD_S_GiveUp) &&
              client::wireRecordIsSound(CMD_S_OpenCard) && client::wireRecordIsSound(CMD_S_GameEnd) &&
              client::wireRecordIsSound(CMD_S_Failed) && client::wireRecordIsSound(CMD_S_FollowEnd) &&
              client::wireRecordIsSound(CMD_C_AddScore) && client::wireRecordIsSound(CMD_C_CompareCard) &&
              client::wireRecordIsSound(CMD_C_CompareResult) && client::wireRecordIsSound(CMD_C_ChairOnly));

} // namespace tp201
