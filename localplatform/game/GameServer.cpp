/*
 * Runs one game room: it logs clients on, seats them, fills tables with bots, plays hands and
 * books the results. Frames enter through onFrame, and game commands go to the table's
 * TeenPattiHand; afterMove then either arms the timers or ends the hand. A table goes from idle to
 * countdown, playing, result and back to idle, and delayed callbacks carry it from one phase to
 * the next. Entry points and these callbacks lock mutex_, while the helpers expect it to be held.
 * Timers are not cancelled: a changed generation or turn serial makes an old one do nothing.
 */
#include "localplatform/game/GameServer.h"

#include "client/header/CMD_GameServer.h"
#include "download/201/header/CMD_Game.h"
#include "download/211/header/CMD_Game.h"
#include "engine/Log.h"
#include "localplatform/Accounts.h"
#include "localplatform/Store.h"
#include "localplatform/game/Bot.h"
#include "localplatform/game/WireRecord.h"
#include "native/CmdData.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <stdexcept>

namespace localplatform {
namespace {

using namespace client;
using teenpatti::Hand;
using teenpatti::kChairs;
using teenpatti::kNoChair;
using Clock = std::chrono::steady_clock;

// Bots live in users_ next to real accounts, keyed by user id, so account ids must stay below this
// range. A counter value of 1 gives user id 2000000001 and game id 900001.
constexpr uint32_t kFirstBotId = 2000000000;
constexpr uint32_t kFirstBotGameId = 900000;

constexpr const char* kBotNames[] = {"Aarav",  "Vivaan", "Diya",  "Isha",   "Kabir", "Meera",   "Rohan",
                                     "Saanvi", "Arjun",  "Anaya", "Ishaan", "Myra",  "Reyansh", "Kiara"};

constexpr const char* kTextBadRequest = "The logon request could not be read.";
constexpr const char* kTextNoRoom = "This server runs no room of that game.";
constexpr const char* kTextCredentials = "Your logon has expired, please log on again.";
constexpr const char* kTextLocked = "You are still playing in another room.";
constexpr const char* kTextFull = "The room is full, please try another room.";
constexpr const char* kTextElsewhere = "Your account has logged on from another device.";
constexpr const char* kTextPlaying = "You cannot do that while your hand is running.";
constexpr const char* kTextSeatTaken = "That seat is not free.";
constexpr const char* kTextNoTable = "No other table has a free seat.";
constexpr const char* kTextNotSeated = "Please take a seat first.";
constexpr const char* kTextLowScore = "Your score is below the minimum of this room.";

bool sameIgnoringCase(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (size_t i = 0; i < a.size(); ++i) {
        if (std::toupper(static_cast<unsigned char>(a[i])) !=
            std::toupper(static_cast<unsigned char>(b[i]))) {
            return false;
        }
    }
    return true;
}

// A wallet's money as the table counts it: whole hundredths, never below 0.
double walletScore(double score) {
    // NaN and infinity count as 0, and 12.346 becomes 12.35.
    return std::isfinite(score) && score > 0 ? std::round(score * 100.0) / 100.0 : 0;
}

// An amount for a text: whole numbers without decimals, others with two.
std::string amountText(double amount) {
    // 50 gives "50" and 12.5 gives "12.50". A whole amount must fit a long long for the cast.
    if (amount == std::floor(amount)) {
        return std::to_string(static_cast<long long>(amount));
    }
    char text[64];
    std::snprintf(text, sizeof text, "%.2f", amount);
    return text;
}

} // namespace

// --- RoomRegistry ----------------------------------------------------------------------------------------

std::optional<RoomRegistry::Place> RoomRegistry::find(uint32_t userId) const {
    std::lock_guard lock(mutex_);
    auto it = places_.find(userId);
    if (it == places_.end()) {
        return std::nullopt;
    }
    return it->second;
}

// The test and the insertion happen under one lock, so when two rooms claim a user at the same
// moment only one gets it. An existing entry is left as it is; claiming again for the same server
// succeeds.
bool RoomRegistry::claim(uint32_t userId, Place place) {
    std::lock_guard lock(mutex_);
    auto [it, inserted] = places_.try_emplace(userId, place);
    return inserted || it->second.serverId == place.serverId;
}

// Erases the entry only if it still names this server, so a room cannot remove the claim of
// another room.
void RoomRegistry::release(uint32_t userId, uint16_t serverId) {
    std::lock_guard lock(mutex_);
    auto it = places_.find(userId);
    if (it != places_.end() && it->second.serverId == serverId) {
        places_.erase(it);
    }
}

// --- Construction ----------------------------------------------------------------------------------------

GameServer::GameServer(FrameServer& server, Store& store, Accounts& accounts, RoomRegistry& registry,
                       Options options)
    : server_(server)
    , store_(store)
    , accounts_(accounts)
    , registry_(registry)
    , options_(std::move(options)) {
    // A table count of 0 falls back to kRoomTables, so the room has tables to choose from.
    tables_.resize(options_.room.wTableCount > 0 ? options_.room.wTableCount : kRoomTables);
    // A seed of 0 in the options asks for a random one; another value makes the draws repeatable.
    rng_.seed(options_.seed != 0 ? options_.seed : std::random_device{}());
}

GameServer::~GameServer() = default;

// From here on onFrame ignores requests and delayed callbacks skip their work. onClose still
// forgets the session but leaves the user and the table as they are, so a running hand is neither
// finished nor booked.
void GameServer::shutdown() {
    std::lock_guard lock(mutex_);
    stopped_ = true;
}

teenpatti::Rules GameServer::rules() const {
    // The cell is a whole number of at least 1: a configured 0.4 rounds to 0 and is raised to 1.
    // Money limits elsewhere in the room build on this value, not on the configured one.
    const auto cell = std::max<int64_t>(1, std::llround(options_.room.lCellScore));
    return teenpatti::Rules::forCell(cell, options_.room.wKindID == tp211::KIND_ID);
}

// The least a player needs to be dealt in: the entry score or one cell, whichever is more. An
// entry score of 0 with a cell of 10 gives 10; an entry score of 50 with the same cell gives 50.
double GameServer::leastScore() const {
    return std::max(walletScore(options_.room.lEnterScore), static_cast<double>(rules().cell));
}

// Rounds up, so a client does not see 0 while time is left: 1 ms gives 1 and 1001 ms gives 2. A
// time well in the past comes out negative, which sendScene cuts to 0.
int GameServer::secondsOf(std::chrono::milliseconds ms) const {
    return static_cast<int>((ms.count() + 999) / 1000);
}

// Runs fn after the delay with mutex_ held, unless the room has stopped. The weak pointer keeps a
// waiting timer from prolonging the server's life, and the locked one keeps the server alive while
// fn runs, so fn may capture this. The server must be owned by a shared_ptr; otherwise the weak
// pointer is empty and fn is never run.
template <class F>
void GameServer::later(std::chrono::milliseconds delay, F&& fn) {
    std::weak_ptr<GameServer> weak = weak_from_this();
    server_.runAfter(delay, [weak, fn = std::forward<F>(fn)]() mutable {
        if (auto self = weak.lock()) {
            std::lock_guard lock(self->mutex_);
            if (!self->stopped_) {
                fn();
            }
        }
    });
}

// --- Users -----------------------------------------------------------------------------------------------

GameServer::User* GameServer::findUser(uint32_t userId) {
    // The pointer is good only until the user is erased. Calls that can reach removeUser or
    // dismissBots can do that, so look the user up again after them.
    auto it = users_.find(userId);
    return it == users_.end() ? nullptr : &it->second;
}

const GameServer::User* GameServer::findUser(uint32_t userId) const {
    auto it = users_.find(userId);
    return it == users_.end() ? nullptr : &it->second;
}

// Goes from the link to the user id and from there to the user. Bots have no entry in sessions_,
// so a link never leads to one.
GameServer::User* GameServer::userOfSession(SessionId session) {
    auto it = sessions_.find(session);
    return it == sessions_.end() ? nullptr : findUser(it->second);
}

uint32_t GameServer::newBotId() {
    return kFirstBotId + ++nextBot_;
}

// --- Messages --------------------------------------------------------------------------------------------

void GameServer::send(SessionId session, uint16_t main, uint16_t sub, std::vector<uint8_t> body) {
    // Session 0 means no link, as with bots and users who lost theirs. Callers can therefore
    // address a user without testing for that first.
    if (session != 0) {
        server_.send(session, main, sub, std::move(body));
    }
}

void GameServer::sendToUser(const User& user, uint16_t main, uint16_t sub, const std::vector<uint8_t>& body) {
    send(user.session, main, sub, body);
}

void GameServer::broadcast(uint16_t main, uint16_t sub, const std::vector<uint8_t>& body, SessionId except) {
    for (const auto& [session, userId] : sessions_) {
        if (session != except) {
            send(session, main, sub, body);
        }
    }
}

// Reaches the users who hold a chair now, whether or not they were dealt in. Chairs with 0 are
// empty, and bots are passed over by send. The table index must be valid.
void GameServer::toTable(int table, uint16_t main, uint16_t sub, const std::vector<uint8_t>& body) {
    for (uint32_t id : tables_[table].chairs) {
        if (const User* u = id != 0 ? findUser(id) : nullptr) {
            sendToUser(*u, main, sub, body);
        }
    }
}

std::vector<uint8_t> GameServer::userRecord(const User& u) const {
    WireRecord r;
    r.set("dwGameID", u.gameId)
        .set("dwUserID", u.userId)
        .set("wFaceID", u.faceId)
        .set("dwCustomID", u.customId)
        .set("szNickName", u.nickname)
        .set("cbGender", u.gender)
        .set("cbMemberOrder", 0)
        .set("wTableID", u.table)
        .set("wChairID", u.chair)
        .set("cbUserStatus", u.status)
        .set("lScore", static_cast<double>(u.score))
        .set("dwWinCount", u.wins)
        .set("dwLostCount", u.losses)
        .set("dwDrawCount", u.draws)
        .set("dwFleeCount", u.flees)
        .set("bIsAndroid", u.bot ? 1 : 0);
    return r.body(CMD_GR_UserEnter);
}

std::vector<uint8_t> GameServer::statusRecord(const User& u) const {
    WireRecord r;
    r.set("dwUserID", u.userId)
        .set("wTableID", u.table)
        .set("wChairID", u.chair)
        .set("cbUserStatus", u.status);
    return r.body(CMD_GR_UserStatus);
}

std::vector<uint8_t> GameServer::scoreRecord(const User& u) const {
    WireRecord r;
    r.set("dwUserID", u.userId)
        .set("lScore", static_cast<double>(u.score))
        .set("dwWinCount", u.wins)
        .set("dwLostCount", u.losses)
        .set("dwDrawCount", u.draws)
        .set("dwFleeCount", u.flees);
    return r.body(CMD_GR_UserScore);
}

// The play status is 1 during a hand only; countdown and result count as 0. The phase is read
// here, so it must be changed before this record is built for a broadcast.
std::vector<uint8_t> GameServer::tableStatusRecord(int table) const {
    WireRecord r;
    r.set("wTableID", table)
        .set("cbTableLock", 0)
        .set("cbPlayStatus", tables_[table].phase == Phase::Playing ? 1 : 0)
        .set("lCellScore", rules().cell);
    return r.body(CMD_GR_TableStatus);
}

// Only sends the message: whether the link is then closed is up to the caller, since some refusals
// leave that to the client. The lock kind and lock server matter for ROOM_LOGON_LOCKED, where they
// name the room that holds the user.
void GameServer::sendLogonFailure(SessionId session, int code, const std::string& text, uint16_t lockKind,
                                  uint16_t lockServer) {
    WireRecord r;
    r.set("lErrorCode", code)
        .set("dwLockKindID", lockKind)
        .set("dwLockServerID", lockServer)
        .set("szDescribeString", text);
    send(session, MDM_GR_LOGON, SUB_GR_LOGON_FAILURE, r.body(CMD_GR_LogonFailure));
}

void GameServer::sendRequestFailure(SessionId session, int code, const std::string& text) {
    WireRecord r;
    r.set("lErrorCode", code).set("szDescribeString", text);
    send(session, MDM_GR_USER, SUB_GR_REQUEST_FAILURE, r.body(CMD_GR_RequestFailure));
}

// Both kinds carry the text and its length in bytes; only the action message has a button type.
void GameServer::sendMessage(SessionId session, uint16_t sub, uint16_t type, const std::string& text) {
    WireRecord r;
    r.set("wType", type).set("wLength", static_cast<int64_t>(text.size())).set("szString", text);
    if (sub == SUB_GF_ACTION_MESSAGE) {
        r.set("nButtonType", 0);
        send(session, MDM_GF_FRAME, sub, r.body(CMD_GF_ActionMessage));
    } else {
        send(session, MDM_GF_FRAME, sub, r.body(CMD_GF_SystemMessage));
    }
}

// The broadcast takes table and chair from the user as well, so both must be up to date before the
// call. The user's own link gets the message too.
void GameServer::setStatus(User& user, uint8_t status) {
    user.status = status;
    broadcast(MDM_GR_USER, SUB_GR_USER_STATUS, statusRecord(user));
}

// --- Links -----------------------------------------------------------------------------------------------

void GameServer::onOpen(FrameServer&, SessionId) {}

void GameServer::onFrame(FrameServer&, SessionId session, const native::frame::Frame& frame) {
    std::lock_guard lock(mutex_);
    if (stopped_) {
        return;
    }
    auto packet = native::CCmd_Data::fromBody(frame.main, frame.sub, frame.body);
    User* user = userOfSession(session);
    // Logon comes before the user test because a new link has no user yet. A second logon on a
    // link that already has one is ignored, as are other logon commands.
    if (frame.main == MDM_GR_LOGON) {
        if (frame.sub == SUB_GR_LOGON_MOBILE && !user) {
            onLogon(session, *packet);
        }
        return;
    }
    if (!user) {
        engine::log(engine::LogLevel::Warn, server_.name() + ": a request before the room logon dropped (" +
                                                std::to_string(frame.main) + "/" + std::to_string(frame.sub) +
                                                ")");
        return;
    }
    switch (frame.main) {
    case MDM_GR_USER:
        onUserRequest(session, *user, frame.sub, *packet);
        break;
    case MDM_GF_FRAME:
        onFrameRequest(session, *user, frame.sub, *packet);
        break;
    case MDM_GF_GAME:
        onGameRequest(*user, frame.sub, *packet);
        break;
    default:
        engine::log(engine::LogLevel::Warn,
                    server_.name() + ": unknown main id " + std::to_string(frame.main) + " dropped");
        break;
    }
}

void GameServer::onClose(FrameServer&, SessionId session) {
    std::lock_guard lock(mutex_);
    // When a user logs on from a second link, onLogon has already taken the old one out of
    // sessions_. The late close of the old link ends here and does not touch the user's new link.
    auto it = sessions_.find(session);
    if (it == sessions_.end()) {
        return;
    }
    const uint32_t userId = it->second;
    sessions_.erase(it);
    User* user = findUser(userId);
    if (!user || stopped_) {
        return;
    }
    // With session 0, messages to this user go nowhere, and endHand recognises the user as one to
    // remove once the hand is over.
    user->session = 0;
    if (user->table != INVALID_TABLE) {
        Table& t = tables_[user->table];
        // The seat is kept only for a player whose own cards are still in play. Someone who sat
        // down after the deal, or whose chair the hand no longer counts as active, leaves at once
        // through removeUser.
        if (t.phase == Phase::Playing && t.hand && t.dealt[user->chair] == userId &&
            t.hand->active(user->chair)) {
            // Still in the hand: the seat is kept until it ends; the turns run out on their own.
            setStatus(*user, US_OFFLINE);
            return;
        }
    }
    removeUser(userId);
}

// --- Room logon ----------------------------------------------------------------------------------------

void GameServer::onLogon(SessionId session, native::CCmd_Data& packet) {
    // The checks run from the request itself to the game kind, the version, the credentials and
    // the lock by another room. After them a user already in users_ is given the new link, while a
    // new one must also pass the score and seat checks. Both then get the same run of records, up
    // to the logon finish.
    const auto logon = WireRecord::read(packet, CMD_GR_LogonMobile);
    if (!logon) {
        sendLogonFailure(session, ROOM_LOGON_BAD_REQUEST, kTextBadRequest);
        server_.close(session);
        return;
    }
    const Room& room = options_.room;
    if (logon->integer("wKindID") != room.wKindID) {
        sendLogonFailure(session, ROOM_LOGON_NO_ROOM, kTextNoRoom);
        server_.close(session);
        return;
    }
    if (options_.clientVersion != 0 && logon->integer("dwKindVersion") != options_.clientVersion) {
        // The client reports the version and leaves; the link stays for it to close.
        send(session, MDM_GR_LOGON, SUB_GR_UPDATE_NOTIFY, {});
        return;
    }
    const auto userId = static_cast<uint32_t>(logon->integer("dwUserID"));
    const auto account = userId != INVALID_USERID ? accounts_.find(userId) : std::nullopt;
    // An account with an empty dynamic password is refused outright; otherwise a request that
    // leaves the field empty would match it. Letter case does not count in the comparison.
    if (!account || account->dynamicPassword.empty() ||
        !sameIgnoringCase(account->dynamicPassword, logon->text("szDynamicPassword"))) {
        sendLogonFailure(session, ROOM_LOGON_CREDENTIALS, kTextCredentials);
        server_.close(session);
        return;
    }
    if (auto place = registry_.find(userId); place && place->serverId != room.wServerID) {
        // The client offers to return to that room; it closes this link itself.
        sendLogonFailure(session, ROOM_LOGON_LOCKED, kTextLocked, place->kindId, place->serverId);
        return;
    }

    User* user = findUser(userId);
    const bool returning = user != nullptr;
    if (returning) {
        // The old link is told why before it closes. Its entry is erased here so that onClose
        // finds nothing for it and does not remove the user who has just returned.
        if (user->session != 0 && user->session != session) {
            sendMessage(user->session, SUB_GF_ACTION_MESSAGE, SMT_CLOSE_LINK | SMT_EJECT, kTextElsewhere);
            sessions_.erase(user->session);
            server_.close(user->session);
        }
        user->session = session;
        sessions_[session] = userId;
        if (user->table != INVALID_TABLE) {
            Table& t = tables_[user->table];
            const bool playing = t.phase == Phase::Playing && t.hand;
            if (playing) {
                t.hand->setSeated(user->chair, true, user->score);
            }
            // Playing applies only if this user was dealt in and the hand still has the chair in
            // it; someone who sat down during the hand is shown as seated. The field is set
            // directly, without a broadcast, because the others are told after the logon records
            // have gone out.
            user->status = playing && t.dealt[user->chair] == userId && t.hand->inHand(user->chair)
                               ? US_PLAYING
                               : US_SIT;
        }
    } else {
        // A new user's score comes from the wallet. It must reach both the entry score and one
        // cell, which is the limit that leastScore gives and the message names.
        const double score = walletScore(accounts_.wallet(userId).score);
        if (score < walletScore(room.lEnterScore) || score < static_cast<double>(rules().cell)) {
            sendLogonFailure(session, ROOM_LOGON_NO_SCORE,
                             "Your balance is too low for this room: it needs at least " +
                                 amountText(leastScore()) + ".");
            return;
        }
        // A full room is refused before the claim and the lock are made, so there is nothing to
        // undo.
        if (chooseTable() < 0) {
            sendLogonFailure(session, ROOM_LOGON_FULL, kTextFull);
            server_.close(session);
            return;
        }
        // Another room can have claimed the user since the find above, and this claim decides. If
        // it fails, the holder is looked up for the message; that room may have released the user
        // by then, in which case zeros are sent.
        if (!registry_.claim(userId, {room.wKindID, room.wServerID})) {
            auto place = registry_.find(userId);
            sendLogonFailure(session, ROOM_LOGON_LOCKED, kTextLocked, place ? place->kindId : 0,
                             place ? place->serverId : 0);
            return;
        }
        // Recorded with the account until removeUser clears it.
        accounts_.setLockRoom(userId, {room.wServerID, room.wKindID});
        // The user starts free and without a chair. The seat is given at the end, after the client
        // has received the room's records.
        User fresh;
        fresh.userId = userId;
        fresh.gameId = static_cast<uint32_t>(account->gameId);
        fresh.nickname = account->nickname;
        fresh.faceId = static_cast<uint16_t>(account->faceId);
        fresh.customId = static_cast<uint32_t>(account->customId);
        fresh.gender = static_cast<uint8_t>(account->gender);
        fresh.score = score;
        fresh.table = INVALID_TABLE;
        fresh.chair = INVALID_CHAIR;
        fresh.status = US_FREE;
        fresh.session = session;
        user = &users_.emplace(userId, std::move(fresh)).first->second;
        sessions_[session] = userId;
    }

    {
        WireRecord r;
        r.set("dwUserRight", 0).set("dwMasterRight", 0);
        send(session, MDM_GR_LOGON, SUB_GR_LOGON_SUCCESS, r.body(CMD_GR_LogonSuccess));
    }
    {
        WireRecord r;
        r.set("wTableCount", static_cast<int64_t>(tables_.size()))
            .set("wChairCount", kChairs)
            .set("wServerType", room.wServerType)
            .set("dwServerRule", room.dwServerRule);
        send(session, MDM_GR_CONFIG, SUB_GR_CONFIG_SERVER, r.body(CMD_GR_ConfigServer));
        send(session, MDM_GR_CONFIG, SUB_GR_CONFIG_FINISH, {});
    }
    send(session, MDM_GR_USER, SUB_GR_USER_ENTER, userRecord(*user));
    for (const auto& [id, other] : users_) {
        if (id != userId) {
            send(session, MDM_GR_USER, SUB_GR_USER_ENTER, userRecord(other));
        }
    }
    {
        // The count comes first, then one record per table in index order. The records hold no
        // table number, so their position is what identifies the table: the first one after the
        // count is table 0.
        native::CCmd_Data info;
        info.pushword(static_cast<int64_t>(tables_.size()));
        for (size_t t = 0; t < tables_.size(); ++t) {
            WireRecord r;
            r.set("cbTableLock", 0)
                .set("cbPlayStatus", tables_[t].phase == Phase::Playing ? 1 : 0)
                .set("lCellScore", rules().cell);
            r.write(info, tagTableStatus);
        }
        send(session, MDM_GR_STATUS, SUB_GR_TABLE_INFO, {info.body().begin(), info.body().end()});
    }
    send(session, MDM_GR_LOGON, SUB_GR_LOGON_FINISH, {});

    if (returning && user->table != INVALID_TABLE) {
        // Back at its seat, as the own record said: the others see it online again.
        broadcast(MDM_GR_USER, SUB_GR_USER_STATUS, statusRecord(*user), session);
        return;
    }
    // A returning user without a seat is already known to the others and only needs a chair. A new
    // one is announced first, so that the status sent by seat refers to a user they have heard of.
    if (!returning) {
        broadcast(MDM_GR_USER, SUB_GR_USER_ENTER, userRecord(*user), session);
    }
    const int table = chooseTable();
    if (table < 0) {
        return; // every chair is taken: the player stays in the room without a seat
    }
    // The order matters: fillWithBots adds bots only where a human sits, and maybeStart needs at
    // least two players, whom the bots may supply.
    seat(*user, table, freeChair(table));
    fillWithBots(table);
    maybeStart(table);
}

// --- Room and frame requests ---------------------------------------------------------------------------

void GameServer::onUserRequest(SessionId session, User& user, uint16_t sub, native::CCmd_Data& packet) {
    // True while the user's own cards are in play. It is what keeps a player from changing seats
    // or leaving without force during a hand; a user who sat down after the deal is not held by
    // it.
    const auto seatedInHand = [&] {
        if (user.table == INVALID_TABLE) {
            return false;
        }
        const Table& t = tables_[user.table];
        return t.phase == Phase::Playing && t.hand && t.dealt[user.chair] == user.userId &&
               t.hand->active(user.chair);
    };
    switch (sub) {
    case SUB_GR_USER_HEARBEAT:
        send(session, MDM_GR_USER, SUB_GR_USER_HEARBEAT, {});
        return;
    case SUB_GR_USER_CHAIR_INFO_REQ: {
        const auto req = WireRecord::read(packet, CMD_GR_ChairUserInfoReq);
        if (!req) {
            server_.close(session);
            return;
        }
        const auto table = req->integer("wTableID");
        const auto chair = req->integer("wChairID");
        if (table < static_cast<int64_t>(tables_.size()) && chair < kChairs) {
            if (const User* u = findUser(tables_[table].chairs[chair])) {
                send(session, MDM_GR_USER, SUB_GR_USER_ENTER, userRecord(*u));
            }
        }
        return;
    }
    case SUB_GR_USER_STANDUP: {
        const auto req = WireRecord::read(packet, CMD_GR_UserStandUp);
        if (!req) {
            server_.close(session);
            return;
        }
        if (user.table == INVALID_TABLE) {
            return;
        }
        // Without the force flag a player in a running hand stays seated. With it the request goes
        // on to standUp, which packs the hand first.
        if (seatedInHand() && req->integer("cbForceLeave") == 0) {
            sendRequestFailure(session, REQUEST_FAIL_PLAYING, kTextPlaying);
            return;
        }
        standUp(user, false);
        return;
    }
    case SUB_GR_USER_SITDOWN: {
        // The length test covers the two words read next, table first and then chair.
        if (packet.getlen() < SIZE_CMD_GR_UserSitDownShort) {
            server_.close(session);
            return;
        }
        const int64_t table = packet.readword();
        const int64_t chair = packet.readword();
        // The table range is tested first because the later parts index tables_ with it. A chair
        // that was dealt cards stays closed until the hand ends, even when its player has left.
        if (table >= static_cast<int64_t>(tables_.size()) || chair >= kChairs ||
            freeChair(static_cast<int>(table)) < 0 || tables_[table].chairs[chair] != 0 ||
            (tables_[table].phase == Phase::Playing && tables_[table].dealt[chair] != 0)) {
            sendRequestFailure(session, REQUEST_FAIL_SEAT_TAKEN, kTextSeatTaken);
            return;
        }
        if (seatedInHand()) {
            sendRequestFailure(session, REQUEST_FAIL_PLAYING, kTextPlaying);
            return;
        }
        if (user.score < leastScore()) {
            sendRequestFailure(session, REQUEST_FAIL_NO_SCORE, kTextLowScore);
            return;
        }
        // The old chair is emptied here without a status message, so the others see a single
        // change, the one seat sends for the new chair. A running hand at the old table is told
        // that the chair is empty. Bots left there without a human are sent away, unless a hand is
        // running; then afterResult does it.
        if (user.table != INVALID_TABLE) {
            const int old = user.table;
            tables_[old].chairs[user.chair] = 0;
            if (tables_[old].hand && tables_[old].phase == Phase::Playing) {
                tables_[old].hand->setSeated(user.chair, false, 0);
            }
            if (!hasHuman(old) && tables_[old].phase != Phase::Playing) {
                dismissBots(old);
            }
        }
        seat(user, static_cast<int>(table), static_cast<int>(chair));
        fillWithBots(static_cast<int>(table));
        maybeStart(static_cast<int>(table));
        return;
    }
    case SUB_GR_USER_CHAIR_REQ: {
        if (user.table == INVALID_TABLE) {
            sendRequestFailure(session, REQUEST_FAIL_NOT_SEATED, kTextNotSeated);
            return;
        }
        if (seatedInHand()) {
            sendRequestFailure(session, REQUEST_FAIL_PLAYING, kTextPlaying);
            return;
        }
        int target = -1;
        // The first pass takes the lowest table with a free chair and no human, the second any
        // other table with a free chair. If table 1 has a human and table 2 has none, a user of
        // table 0 goes to table 2. Unlike chooseTable, this does not look at playersTogether.
        for (int pass = 0; pass < 2 && target < 0; ++pass) {
            for (size_t t = 0; t < tables_.size(); ++t) {
                if (static_cast<int>(t) != user.table && freeChair(static_cast<int>(t)) >= 0 &&
                    (pass == 1 || !hasHuman(static_cast<int>(t)))) {
                    target = static_cast<int>(t);
                    break;
                }
            }
        }
        if (target < 0) {
            sendRequestFailure(session, REQUEST_FAIL_NO_TABLE, kTextNoTable);
            return;
        }
        const int old = user.table;
        tables_[old].chairs[user.chair] = 0;
        if (tables_[old].hand && tables_[old].phase == Phase::Playing) {
            tables_[old].hand->setSeated(user.chair, false, 0);
        }
        seat(user, target, freeChair(target));
        // Tested after the move, when the user no longer counts at the old table. The new
        // generation voids a countdown or result timer still waiting there. A running hand is left
        // alone and cleaned up by afterResult.
        if (!hasHuman(old) && tables_[old].phase != Phase::Playing) {
            tables_[old].phase = Phase::Idle;
            ++tables_[old].generation;
            dismissBots(old);
        }
        fillWithBots(target);
        maybeStart(target);
        return;
    }
    default:
        engine::log(engine::LogLevel::Warn,
                    server_.name() + ": unknown user request " + std::to_string(sub) + " dropped");
        return;
    }
}

void GameServer::onFrameRequest(SessionId session, User& user, uint16_t sub, native::CCmd_Data& packet) {
    switch (sub) {
    case SUB_GF_GAME_OPTION:
        // The content is read only to check its form. The request serves as the signal to send the
        // scene, and a user without a table gets none.
        if (!WireRecord::read(packet, CMD_GF_GameOption)) {
            server_.close(session);
            return;
        }
        if (user.table != INVALID_TABLE) {
            sendScene(user);
        }
        return;
    case SUB_GF_USER_READY:
        return; // hands start without it
    case SUB_GF_USER_CHAT: {
        const auto chat = WireRecord::read(packet, CMD_GF_C_UserChat);
        if (!chat) {
            server_.close(session);
            return;
        }
        if (user.table == INVALID_TABLE) {
            return;
        }
        // The sender's id comes from the logged-on user, not from the packet. The message goes to
        // the whole table, the sender included.
        WireRecord r;
        r.set("dwSendUserID", user.userId).set("wItemIndex", chat->integer("wItemIndex"));
        toTable(user.table, MDM_GF_FRAME, SUB_GF_USER_CHAT, r.body(CMD_GF_S_UserChat));
        return;
    }
    case SUB_GF_USER_EXPRESSION: {
        const auto expression = WireRecord::read(packet, CMD_GF_C_UserExpression);
        if (!expression) {
            server_.close(session);
            return;
        }
        const auto target = static_cast<uint32_t>(expression->integer("dwTargerUserID"));
        // The target must be INVALID_USERID or a user now in the room; it need not sit at the same
        // table.
        if (user.table == INVALID_TABLE || (target != INVALID_USERID && !findUser(target))) {
            return;
        }
        WireRecord r;
        r.set("dwSendUserID", user.userId)
            .set("dwTargerUserID", target)
            .set("wItemIndex", expression->integer("wItemIndex"));
        toTable(user.table, MDM_GF_FRAME, SUB_GF_USER_EXPRESSION, r.body(CMD_GF_S_UserExpression));
        return;
    }
    default:
        engine::log(engine::LogLevel::Warn,
                    server_.name() + ": unknown frame request " + std::to_string(sub) + " dropped");
        return;
    }
}

void GameServer::sendScene(User& user) {
    const int table = user.table;
    Table& t = tables_[table];
    // The status goes out first and decides the layout that follows: the hand's own scene during
    // play, the free scene otherwise, the countdown included. In the playing phase the table has a
    // hand, because startHand sets both under one lock.
    const uint16_t status = gameStatus(table);
    {
        WireRecord r;
        r.set("cbGameStatus", status).set("cbAllowLookon", 0);
        sendToUser(user, MDM_GF_FRAME, SUB_GF_GAME_STATUS, r.body(CMD_GF_GameStatus));
    }
    // The deadline is the end of the turn during play and the end of the countdown before it. In
    // other phases it is left over from earlier, which is why the free scene sends the time only
    // while waiting and 0 otherwise.
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(t.deadline - Clock::now());
    const int secondsLeft = std::max(0, secondsOf(left));
    const int turnSeconds = secondsOf(options_.timing.turnTime);
    if (status == tp201::GAME_STATUS_PLAY) {
        sendToUser(user, MDM_GF_FRAME, SUB_GF_GAME_SCENE,
                   t.hand->playScene(user.chair, turnSeconds, secondsLeft));
        return;
    }
    const teenpatti::Rules r = rules();
    WireRecord scene;
    scene.set("lCellScore", static_cast<double>(r.cell))
        .set("lPlayerScore", static_cast<double>(user.score))
        .set("lChaalLimit", static_cast<double>(r.chaalLimit))
        .set("cbMaxBlinds", r.maxBlinds)
        .set("lPotLimit", static_cast<double>(r.potLimit))
        .set("nMaxRound", r.maxRound)
        .set("nTimeLeave", status == tp201::GAME_STATUS_WAIT ? secondsLeft : 0)
        .set("nTotalTime", turnSeconds);
    sendToUser(user, MDM_GF_FRAME, SUB_GF_GAME_SCENE, scene.body(tp201::CMD_S_StatusFree));
}

void GameServer::onGameRequest(User& user, uint16_t sub, native::CCmd_Data& packet) {
    // Sees each game request before the seat and hand checks, including those dropped below. It
    // runs with mutex_ held, so the room waits until it returns.
    if (requestObserver_) {
        const auto body = packet.body();
        requestObserver_(user.userId, sub, std::vector<uint8_t>(body.begin(), body.end()));
    }
    if (user.table == INVALID_TABLE) {
        return;
    }
    const int table = user.table;
    Table& t = tables_[table];
    const int chair = user.chair;
    // Commands count only from the user who was dealt this chair. A user who took a seat during
    // the hand is at the table but has no part in it.
    if (t.phase != Phase::Playing || !t.hand || t.dealt[chair] != user.userId) {
        engine::log(engine::LogLevel::Info,
                    server_.name() + ": a game command outside the user's hand dropped");
        return;
    }
    auto& hand = *t.hand;
    const auto malformed = [&] {
        engine::log(engine::LogLevel::Warn,
                    server_.name() + ": malformed game command " + std::to_string(sub) + ": link closed");
        server_.close(user.session);
    };
    switch (sub) {
    case tp201::SUB_C_PLAYER_BET: {
        const auto bet = WireRecord::read(packet, tp201::CMD_C_AddScore);
        if (!bet) {
            malformed();
            return;
        }
        hand.bet(chair, bet->real("lScore"));
        break;
    }
    case tp201::SUB_C_PLAYER_GIVE_UP:
        hand.pack(chair);
        break;
    case tp201::SUB_C_PLAYER_LOOK_CARD:
        hand.look(chair);
        break;
    case tp201::SUB_C_PLAYER_COMPARE_CARD: {
        const auto req = WireRecord::read(packet, tp201::CMD_C_CompareCard);
        if (!req) {
            malformed();
            return;
        }
        // The hand is always given the chair from the user's own record. The number in the packet
        // is only compared with it, so a request cannot act for another chair.
        if (req->integer("wCompareUser") != chair) {
            WireRecord r;
            r.set("szBuffer", "That is not your chair.");
            sendToUser(user, MDM_GF_GAME, tp201::SUB_S_PLAYER_COMMPARE_FALURE, r.body(tp201::CMD_S_Failed));
            return;
        }
        hand.show(chair);
        break;
    }
    case tp201::SUB_C_PLAYER_COMPARE_RESULT: {
        const auto req = WireRecord::read(packet, tp201::CMD_C_CompareResult);
        if (!req) {
            malformed();
            return;
        }
        if (req->integer("wChairID") != chair) {
            return;
        }
        // Only 1 agrees; other values decline.
        hand.answer(chair, req->integer("cbAgree") == 1);
        break;
    }
    case tp201::SUB_C_PLAYER_ALLIN:
        hand.allIn(chair);
        break;
    case tp201::SUB_C_OPEN_CARD:
        hand.openCards(chair);
        break;
    case tp201::SUB_C_FOLLOW_END:
        hand.followAll(chair);
        break;
    default:
        engine::log(engine::LogLevel::Info,
                    server_.name() + ": game command " + std::to_string(sub) + " has no effect here");
        return;
    }
    // Also runs after a move the hand refused, since the results are not looked at above. That
    // gives no extra time: armTimers sets no second turn timer while the turn serial stays the
    // same.
    afterMove(table);
}

// --- Seats -----------------------------------------------------------------------------------------------

bool GameServer::hasHuman(int table) const {
    for (uint32_t id : tables_[table].chairs) {
        const User* u = id != 0 ? findUser(id) : nullptr;
        if (u && !u->bot) {
            return true;
        }
    }
    return false;
}

// Gives the lowest free chair, or -1. An empty chair counts as taken while a hand that dealt it
// cards is running, because dealt still ties its result to the player who left.
int GameServer::freeChair(int table) const {
    const Table& t = tables_[table];
    for (int c = 0; c < kChairs; ++c) {
        if (t.chairs[c] == 0 && (t.phase != Phase::Playing || t.dealt[c] == 0)) {
            return c;
        }
    }
    return -1;
}

int GameServer::chooseTable() const {
    // A table of its own with bots first; a table with other players when every table has some. Players
    // sitting together take the tables with players first.
    for (int pass = 0; pass < 2; ++pass) {
        for (size_t t = 0; t < tables_.size(); ++t) {
            const int table = static_cast<int>(t);
            // With a human at table 0 and none at table 1, the first pass picks table 1 when
            // playersTogether is off and table 0 when it is on. The second pass drops the
            // preference, so -1 means that no table has a free chair.
            const bool preferred = hasHuman(table) == options_.playersTogether;
            if (freeChair(table) >= 0 && (pass == 1 || preferred)) {
                return static_cast<int>(t);
            }
        }
    }
    return -1;
}

// The caller must have checked that the chair is free, as the entry is simply overwritten. A
// negative table or chair changes nothing. During a hand the chair is reported as seated but not
// added to dealt, so the user waits for the next deal.
bool GameServer::seat(User& user, int table, int chair) {
    if (table < 0 || chair < 0) {
        return false;
    }
    Table& t = tables_[table];
    t.chairs[chair] = user.userId;
    user.table = static_cast<uint16_t>(table);
    user.chair = static_cast<uint16_t>(chair);
    if (t.phase == Phase::Playing && t.hand) {
        t.hand->setSeated(chair, true, user.score);
    }
    setStatus(user, US_SIT);
    return true;
}

void GameServer::standUp(User& user, bool leavingRoom) {
    if (user.table == INVALID_TABLE) {
        return;
    }
    const int table = user.table;
    const int chair = user.chair;
    Table& t = tables_[table];
    if (t.phase == Phase::Playing && t.hand && t.dealt[chair] == user.userId && t.hand->active(chair)) {
        t.hand->pack(chair); // a forced stand-up packs the hand
    }
    // Emptied only after the pack: the hand's send callback looks up who sits in the chair, so
    // what the pack sends can still reach this user.
    t.chairs[chair] = 0;
    if (t.phase == Phase::Playing && t.hand) {
        t.hand->setSeated(chair, false, 0);
    }
    // Cleared before afterMove below. If that call ends the hand and comes back through
    // removeUser, the nested standUp finds no table and returns at once.
    user.table = INVALID_TABLE;
    user.chair = INVALID_CHAIR;
    if (!leavingRoom) {
        setStatus(user, US_FREE);
    }
    // The pack may have ended the hand or passed the turn on. When it ends the hand, endHand
    // removes dealt users without a link, possibly this one, so the user reference must not be
    // used after this call.
    if (t.phase == Phase::Playing) {
        afterMove(table);
    }
    // Bots stay through a running hand and its result pause, after which afterResult sends them
    // away. In the other phases they go now, and the new generation voids a waiting countdown.
    if (!hasHuman(table) && t.phase != Phase::Playing && t.phase != Phase::Result) {
        t.phase = Phase::Idle;
        ++t.generation;
        dismissBots(table);
    }
}

void GameServer::removeUser(uint32_t userId) {
    User* user = findUser(userId);
    if (!user) {
        return;
    }
    // Standing up can end the hand, and endHand may then remove this same user in a nested call.
    // The second lookup notices that and stops, so the user is not released and erased twice.
    standUp(*user, true);
    user = findUser(userId);
    if (!user) {
        return;
    }
    user->table = INVALID_TABLE;
    user->chair = INVALID_CHAIR;
    // Sent while the record still exists, because the message is built from it.
    setStatus(*user, US_NULL);
    if (!user->bot) {
        // Lets another room take the user. A failure to clear the stored lock is only logged, so
        // the user still leaves this room completely.
        registry_.release(userId, options_.room.wServerID);
        try {
            accounts_.setLockRoom(userId, {});
        } catch (const std::exception& e) {
            engine::log(engine::LogLevel::Error, server_.name() + ": cannot clear a lock room: " + e.what());
        }
    }
    if (user->session != 0) {
        sessions_.erase(user->session);
    }
    users_.erase(userId);
}

// Adds bots until the table has tablePlayers chairs in use, limited to the range from 0 to
// kChairs. Chairs dealt in the running hand count even if their player has left, in line with
// freeChair. With a target of 3, one human and one such chair, one bot is added. A table without a
// human gets none.
void GameServer::fillWithBots(int table) {
    Table& t = tables_[table];
    const int target = std::clamp(options_.tablePlayers, 0, kChairs);
    auto occupied = [&] {
        int n = 0;
        for (int c = 0; c < kChairs; ++c) {
            n += t.chairs[c] != 0 || (t.phase == Phase::Playing && t.dealt[c] != 0) ? 1 : 0;
        }
        return n;
    };
    while (occupied() < target && hasHuman(table)) {
        const int chair = freeChair(table);
        if (chair < 0) {
            return;
        }
        User bot;
        bot.userId = newBotId();
        bot.gameId = kFirstBotGameId + nextBot_;
        // Adds a number from 10 to 99 to the name, which makes equal names rarer but does not rule
        // them out.
        bot.nickname =
            std::string(kBotNames[rng_() % std::size(kBotNames)]) + std::to_string(rng_() % 90 + 10);
        bot.faceId = static_cast<uint16_t>(rng_() % 10);
        bot.gender = static_cast<uint8_t>(rng_() % 2);
        bot.bot = true;
        // The base is the larger of leastScore and 200 cells, taken 1 to 5 times. A cell of 10 and
        // an entry score of 500 give a base of 2000, so the bot brings 2000 to 10000.
        bot.score = std::max(leastScore(), static_cast<double>(rules().cell * 200)) *
                    static_cast<double>(1 + rng_() % 5);
        bot.table = static_cast<uint16_t>(table);
        bot.chair = static_cast<uint16_t>(chair);
        bot.status = US_SIT;
        const uint32_t id = bot.userId;
        User& placed = users_.emplace(id, std::move(bot)).first->second;
        t.chairs[chair] = id;
        // A bot that joins during a hand is seated but has no cards; it plays from the next deal.
        if (t.phase == Phase::Playing && t.hand) {
            t.hand->setSeated(chair, true, placed.score);
        }
        // The record already holds table, chair and seated status, so no separate status message
        // is needed.
        broadcast(MDM_GR_USER, SUB_GR_USER_ENTER, userRecord(placed));
    }
}

// Takes the bots off the table and out of the room. Callers use it only when no hand is running.
// The status message is built from the bot's record, so it goes out before the record is erased.
void GameServer::dismissBots(int table) {
    Table& t = tables_[table];
    for (int c = 0; c < kChairs; ++c) {
        User* u = t.chairs[c] != 0 ? findUser(t.chairs[c]) : nullptr;
        if (u && u->bot) {
            t.chairs[c] = 0;
            u->table = INVALID_TABLE;
            u->chair = INVALID_CHAIR;
            setStatus(*u, US_NULL);
            users_.erase(u->userId);
        }
    }
}

// --- Hands -----------------------------------------------------------------------------------------------

uint16_t GameServer::gameStatus(int table) const {
    // Clients know three states: the result pause is reported as free, like an idle table.
    switch (tables_[table].phase) {
    case Phase::Playing:
        return tp201::GAME_STATUS_PLAY;
    case Phase::Countdown:
        return tp201::GAME_STATUS_WAIT;
    default:
        return tp201::GAME_STATUS_FREE;
    }
}

// Begins the countdown if the table is idle and has enough players. Calls during a countdown, hand
// or result pause do nothing, so it can follow each seat change without restarting the clock.
void GameServer::maybeStart(int table) {
    Table& t = tables_[table];
    if (t.phase != Phase::Idle || !hasHuman(table)) {
        return;
    }
    int players = 0;
    for (uint32_t id : t.chairs) {
        const User* u = id != 0 ? findUser(id) : nullptr;
        // A human counts only with a link and enough score. Bots count whatever their score,
        // because startHand tops them up.
        players += u && (u->bot || u->session != 0) && (u->bot || u->score >= leastScore()) ? 1 : 0;
    }
    if (players < 2) {
        return;
    }
    t.phase = Phase::Countdown;
    // The timer keeps this number and starts the hand only if it still matches. Each phase change
    // that must void the countdown raises it.
    const uint64_t generation = ++t.generation;
    t.deadline = Clock::now() + options_.timing.startCountdown;
    for (uint32_t id : t.chairs) {
        const User* u = id != 0 ? findUser(id) : nullptr;
        if (u && !u->bot) {
            WireRecord r;
            r.set("lPlayerScore", static_cast<double>(u->score))
                .set("cbPlayerCount", players)
                .set("dwTimeLeave", secondsOf(options_.timing.startCountdown));
            sendToUser(*u, MDM_GF_GAME, tp201::SUB_S_WAIT_START, r.body(tp201::CMD_S_WaitStart));
        }
    }
    later(options_.timing.startCountdown, [this, table, generation] {
        if (tables_[table].generation == generation && tables_[table].phase == Phase::Countdown) {
            startHand(table);
        }
    });
}

void GameServer::startHand(int table) {
    Table& t = tables_[table];
    const teenpatti::Rules r = rules();
    std::array<teenpatti::TeenPattiHand::Seat, kChairs> seats{};
    int dealtCount = 0;
    for (int c = 0; c < kChairs; ++c) {
        User* u = t.chairs[c] != 0 ? findUser(t.chairs[c]) : nullptr;
        if (!u) {
            continue;
        }
        if (u->bot) {
            // A bot that can no longer pay gets a new stack by the same formula as a new bot, so
            // it stays in play.
            if (u->score < leastScore()) {
                u->score =
                    std::max(leastScore(), static_cast<double>(r.cell * 200)) * static_cast<double>(1 + rng_() % 5);
                broadcast(MDM_GR_USER, SUB_GR_USER_SCORE, scoreRecord(*u));
            }
        } else {
            // The wallet is the truth: a recharge or a bank move between hands counts from this one.
            const double wallet = walletScore(accounts_.wallet(u->userId).score);
            if (wallet != u->score) {
                u->score = wallet;
                broadcast(MDM_GR_USER, SUB_GR_USER_SCORE, scoreRecord(*u));
            }
        }
        // A human without a link is neither seated nor dealt for this hand, though the chair stays
        // theirs.
        seats[c].seated = u->bot || u->session != 0;
        seats[c].score = u->score;
        seats[c].dealt = seats[c].seated && u->score >= leastScore();
        // The player is told but not moved: the chair is kept, and the score is tested again at
        // the next deal.
        if (!u->bot && u->session != 0 && !seats[c].dealt) {
            sendMessage(u->session, SUB_GF_ACTION_MESSAGE, SMT_CLOSE_GAME | SMT_EJECT, kTextLowScore);
        }
        dealtCount += seats[c].dealt ? 1 : 0;
    }
    // Players can have left or lost score since the countdown began. The table goes back to idle
    // and waits for the next call of maybeStart; a scripted deal is kept for the next try.
    if (dealtCount < 2) {
        t.phase = Phase::Idle;
        ++t.generation;
        return;
    }

    int dealer = -1;
    if (t.dealer >= 0) {
        // The deal passes to the next lower chair that is dealt in, wrapping from chair 0 to
        // kChairs - 1. With old dealer 3 and chairs 0, 1 and 3 dealt, chair 2 is skipped and chair
        // 1 deals.
        for (int i = 1; i <= kChairs && dealer < 0; ++i) {
            const int c = (t.dealer - i + kChairs) % kChairs;
            dealer = seats[c].dealt ? c : -1;
        }
    } else {
        std::vector<int> dealt;
        for (int c = 0; c < kChairs; ++c) {
            if (seats[c].dealt) {
                dealt.push_back(c);
            }
        }
        // The first dealer is drawn from the dealt chairs, of which there are at least two here.
        dealer = dealt[rng_() % dealt.size()];
    }
    t.dealer = dealer;

    std::array<Hand, kChairs> cards{};
    bool scripted = t.scripted.has_value();
    // The script is used only if each dealt chair has cards in it; a gap at a chair that is not
    // dealt does not matter.
    for (int c = 0; c < kChairs && scripted; ++c) {
        scripted = !seats[c].dealt || (*t.scripted)[c] != Hand{};
    }
    if (t.scripted && !scripted) {
        engine::log(engine::LogLevel::Warn, server_.name() +
                                                ": the scripted deal leaves a dealt chair without "
                                                "cards; the deck deals this hand");
    }
    if (scripted) {
        cards = *t.scripted;
    }
    // Used or turned down, a script is gone after this hand, and the next one comes from the deck.
    t.scripted.reset();
    if (!scripted) {
        const auto deck = teenpatti::shuffledDeck(rng_);
        size_t next = 0;
        for (int c = 0; c < kChairs; ++c) {
            if (!seats[c].dealt) {
                continue;
            }
            // The next index moves past the cards given, so none is dealt twice. With three dealt
            // chairs a joker room takes 6 cards from the deck, as each hand holds the fixed joker,
            // and other rooms take 9.
            if (r.wildJoker) {
                cards[c] = {tp211::JOKER_CARD, deck[next], deck[next + 1]};
                next += 2;
            } else {
                cards[c] = {deck[next], deck[next + 1], deck[next + 2]};
                next += 3;
            }
        }
    }

    t.phase = Phase::Playing;
    ++t.generation;
    ++t.hands;
    // A serial from the last hand must not pass for one already armed. The bot flag must be
    // cleared too: a bot timer of an earlier generation returns without clearing it, and while it
    // is set no bot timer would be armed.
    t.armedSerial = 0;
    t.botPending = false;
    // Records who plays this hand. Settling and the turn logic use this list, not the chairs,
    // because users can leave or sit down while the hand runs.
    for (int c = 0; c < kChairs; ++c) {
        const User* u = seats[c].dealt ? findUser(t.chairs[c]) : nullptr;
        t.dealt[c] = u ? u->userId : 0;
        t.dealtBot[c] = u && u->bot;
    }
    // The callback looks up the chair's user at each send, so a player who comes back on a new
    // link gets the following messages there. Chairs without a user are passed over.
    t.hand = std::make_unique<teenpatti::TeenPattiHand>(
        r, [this, table](int chair, uint16_t sub, std::vector<uint8_t> body) {
            const uint32_t id = tables_[table].chairs[chair];
            if (const User* u = id != 0 ? findUser(id) : nullptr) {
                sendToUser(*u, MDM_GF_GAME, sub, body);
            }
        });
    // Statuses and the table's play status go out before start. If start refuses the seats or
    // cards, the block below takes them back and leaves the table idle.
    for (int c = 0; c < kChairs; ++c) {
        if (User* u = seats[c].dealt ? findUser(t.chairs[c]) : nullptr) {
            setStatus(*u, US_PLAYING);
        }
    }
    broadcast(MDM_GR_STATUS, SUB_GR_TABLE_STATUS, tableStatusRecord(table));
    try {
        t.hand->start(seats, dealer, cards);
    } catch (const std::invalid_argument& e) {
        engine::log(engine::LogLevel::Error, server_.name() + ": the hand cannot start: " + e.what());
        t.hand.reset();
        t.phase = Phase::Idle;
        ++t.generation;
        t.dealt = {};
        for (int c = 0; c < kChairs; ++c) {
            if (User* u = seats[c].dealt ? findUser(t.chairs[c]) : nullptr) {
                setStatus(*u, US_SIT);
            }
        }
        broadcast(MDM_GR_STATUS, SUB_GR_TABLE_STATUS, tableStatusRecord(table));
        return;
    }
    afterMove(table);
}

// Must follow whatever may change the hand, be it a request, a timer or a player leaving. It ends
// a finished hand or sees to the timers of the current turn.
void GameServer::afterMove(int table) {
    Table& t = tables_[table];
    if (t.phase != Phase::Playing || !t.hand) {
        return;
    }
    if (t.hand->ended()) {
        endHand(table);
        return;
    }
    armTimers(table);
}

void GameServer::armTimers(int table) {
    Table& t = tables_[table];
    const uint64_t serial = t.hand->turnSerial();
    const uint64_t generation = t.generation;
    // Each turn serial gets one turn timer. A move that leaves the serial unchanged does not
    // extend the time, and the timer of an earlier turn finds another serial and does nothing.
    if (serial != t.armedSerial) {
        t.armedSerial = serial;
        t.deadline = Clock::now() + options_.timing.turnTime;
        later(options_.timing.turnTime,
              [this, table, generation, serial] { onTurnTimer(table, generation, serial); });
    }
    const int waiting = t.hand->waitingFor();
    // At most one bot timer waits per table. If the turn passes on meanwhile, that timer sees the
    // changed serial and arms a new one for whoever is next.
    if (waiting != kNoChair && t.dealtBot[waiting] && !t.botPending) {
        t.botPending = true;
        later(options_.timing.botDelay,
              [this, table, generation, serial] { onBotTimer(table, generation, serial); });
    }
}

void GameServer::onTurnTimer(int table, uint64_t generation, uint64_t serial) {
    Table& t = tables_[table];
    // A timer is never cancelled, so it first checks that its hand and its turn are still the
    // current ones.
    if (t.generation != generation || !t.hand || t.hand->ended() || t.hand->turnSerial() != serial) {
        return;
    }
    // Read before timeout, which can move the turn to another chair. With a side show pending no
    // text is sent, since it would speak of a pack. For a user without a link, send drops it.
    const int chair = t.hand->waitingFor();
    const User* u = chair != kNoChair ? findUser(t.chairs[chair]) : nullptr;
    if (u && !u->bot && !t.hand->pendingSideShow()) {
        sendMessage(u->session, SUB_GF_SYSTEM_MESSAGE, SYSTEM_MESSAGE_TOAST,
                    "Your time ran out: you packed.");
    }
    t.hand->timeout();
    afterMove(table);
}

void GameServer::onBotTimer(int table, uint64_t generation, uint64_t serial) {
    Table& t = tables_[table];
    if (t.generation != generation) {
        return; // another phase: its own timers run
    }
    // Cleared before anything below can reach armTimers, which would otherwise not arm the next
    // bot move.
    t.botPending = false;
    if (!t.hand || t.hand->ended()) {
        return;
    }
    // The turn changed while this timer waited, so it must not play for the new chair early.
    // Arming again gives a bot that is now waited for its full delay.
    if (t.hand->turnSerial() != serial) {
        armTimers(table);
        return;
    }
    const int chair = t.hand->waitingFor();
    if (chair == kNoChair || !t.dealtBot[chair]) {
        return;
    }
    auto& hand = *t.hand;
    using Kind = teenpatti::BotMove::Kind;
    const teenpatti::BotMove move = teenpatti::decideBot(hand, chair, rng_);
    teenpatti::TeenPattiHand::Result result;
    switch (move.kind) {
    case Kind::Look:
        result = hand.look(chair);
        break;
    case Kind::Bet:
        result = hand.bet(chair, move.amount);
        break;
    case Kind::Pack:
        result = hand.pack(chair);
        break;
    case Kind::Show:
        result = hand.show(chair);
        break;
    case Kind::AllIn:
        result = hand.allIn(chair);
        break;
    case Kind::Answer:
        result = hand.answer(chair, move.agree);
        break;
    case Kind::None:
        break;
    }
    if (!result.ok()) {
        // A bot never stalls a table: a refused move packs (or declines).
        engine::log(engine::LogLevel::Warn, server_.name() + ": a bot's move was refused: " + result.reason);
        if (hand.pendingSideShow()) {
            hand.answer(chair, false);
        } else {
            hand.pack(chair);
        }
    }
    // If the hand still waits for a bot after this move, armTimers finds the flag clear and sets
    // the next delay. A bot's turn can thus take several timed steps, such as a look and then a
    // bet.
    afterMove(table);
}

void GameServer::endHand(int table) {
    Table& t = tables_[table];
    // Changed first, so that a removeUser below which reaches afterMove finds no running hand and
    // does not end it a second time.
    t.phase = Phase::Result;
    const uint64_t generation = ++t.generation;
    // Must come before the removals: it updates the score and counts of users who are still in the
    // room.
    settle(table);
    for (int c = 0; c < kChairs; ++c) {
        const uint32_t id = t.dealt[c];
        User* u = id != 0 ? findUser(id) : nullptr;
        if (!u) {
            continue;
        }
        // Players who lost their link were kept for the hand and leave now. The others go back to
        // seated only if they still hold the same chair, as a user who packed may have moved to
        // another one.
        if (!u->bot && u->session == 0) {
            removeUser(id); // its link was lost during the hand
        } else if (u->table == table && u->chair == c) {
            setStatus(*u, US_SIT);
        }
    }
    broadcast(MDM_GR_STATUS, SUB_GR_TABLE_STATUS, tableStatusRecord(table));
    later(options_.timing.resultPause, [this, table, generation] { afterResult(table, generation); });
}

void GameServer::settle(int table) {
    Table& t = tables_[table];
    const auto& hand = *t.hand;
    try {
        store_.transaction([&] {
            for (int c = 0; c < kChairs; ++c) {
                // Goes by the dealt list, so a player who has left the room still has the result
                // booked. Bots have no wallet entry to change.
                if (t.dealt[c] == 0 || t.dealtBot[c]) {
                    continue;
                }
                const double delta = hand.result(c);
                // The right-hand sides use the old row values. A gain is added to both columns; a
                // loss lowers only the score, and tradable is then cut to it. From score 100 and
                // tradable 40, a result of +50 gives 150 and 90, and -70 gives 30 and 30. A loss
                // of 120 stops at 0 for both.
                store_
                    .prepare("UPDATE wallets SET score = MAX(score + ?2, 0), "
                             "tradable = MIN(MAX(tradable + MAX(?2, 0), 0), MAX(score + ?2, 0)) "
                             "WHERE user_id = ?1")
                    .bind(1, static_cast<int64_t>(t.dealt[c]))
                    .bind(2, delta)
                    .run();
            }
        });
        // Filled only after the transaction has returned, so a failed booking leaves no settlement
        // behind.
        for (int c = 0; c < kChairs; ++c) {
            if (t.dealt[c] != 0 && !t.dealtBot[c]) {
                settlements_.push_back({t.dealt[c], hand.result(c)});
            }
        }
    } catch (const std::exception& e) {
        engine::log(engine::LogLevel::Error,
                    server_.name() + ": the hand's result was not booked: " + e.what());
    }
    for (int c = 0; c < kChairs; ++c) {
        User* u = t.dealt[c] != 0 ? findUser(t.dealt[c]) : nullptr;
        if (!u) {
            continue;
        }
        const double result = hand.result(c);
        // A bot's score comes from the hand. A human's is read back from the wallet, so after a
        // failed booking it shows what is stored and not what the hand worked out.
        u->score = u->bot ? hand.score(c) : walletScore(accounts_.wallet(u->userId).score);
        if (result > 0) {
            ++u->wins;
        } else if (result < 0) {
            ++u->losses;
        } else {
            ++u->draws;
        }
        broadcast(MDM_GR_USER, SUB_GR_USER_SCORE, scoreRecord(*u));
        // The broadcast above tells the room; this extra message goes only to the player's own
        // link.
        if (!u->bot && u->session != 0) {
            WireRecord r;
            r.set("dwUserID", u->userId).set("lUserScore", static_cast<double>(u->score));
            sendToUser(*u, MDM_GR_USER, SUB_GR_USER_HALL_SCORE, r.body(CMD_GR_UserHallScore));
        }
    }
}

// Closes the cycle: the table goes idle, and if a human is left it is filled up and the next
// countdown begins. Without one the bots are sent away and it stays idle until someone sits down.
// The finished hand object stays with the table, so tableState can still report its pot and round.
void GameServer::afterResult(int table, uint64_t generation) {
    Table& t = tables_[table];
    if (t.generation != generation || t.phase != Phase::Result) {
        return;
    }
    t.phase = Phase::Idle;
    ++t.generation;
    t.dealt = {};
    t.dealtBot = {};
    if (!hasHuman(table)) {
        dismissBots(table);
        return;
    }
    fillWithBots(table);
    maybeStart(table);
}

// --- Control -----------------------------------------------------------------------------------------------

void GameServer::setTiming(const GameTiming& timing) {
    std::lock_guard lock(mutex_);
    // Holds for timers set from now on; those already waiting keep their old delay.
    options_.timing = timing;
}

std::vector<GameServer::Settlement> GameServer::settlements() const {
    std::lock_guard lock(mutex_);
    return settlements_;
}

void GameServer::observeGameRequests(RequestObserver observer) {
    std::lock_guard lock(mutex_);
    requestObserver_ = std::move(observer);
}

void GameServer::setTablePlayers(int players) {
    std::lock_guard lock(mutex_);
    // Takes effect the next time a table is filled, where it is also limited to the number of
    // chairs. A lower number does not send away bots who are already seated.
    options_.tablePlayers = players;
}

void GameServer::setPlayersTogether(bool together) {
    std::lock_guard lock(mutex_);
    options_.playersTogether = together;
}

void GameServer::setSeed(uint64_t seed) {
    std::lock_guard lock(mutex_);
    // One generator serves the decks, the first dealer and the bots of all tables, so a repeatable
    // run needs the same order of events as well as the same seed. Here 0 is an ordinary seed,
    // unlike in the options.
    rng_.seed(seed);
}

// Sets the cards for the next hand dealt at this table; a later call replaces an earlier one. An
// all-zero hand marks a chair without cards and is left out of the check. The others must form one
// valid deal, or the call throws and the table keeps what it had.
void GameServer::scriptDeal(int table, const std::array<Hand, kChairs>& hands) {
    std::lock_guard lock(mutex_);
    if (table < 0 || static_cast<size_t>(table) >= tables_.size()) {
        throw std::invalid_argument("no such table");
    }
    std::vector<Hand> given;
    for (const Hand& h : hands) {
        if (h != Hand{}) {
            given.push_back(h);
        }
    }
    if (!teenpatti::isValidDeal(given, rules().wildJoker)) {
        throw std::invalid_argument("the hands are not a valid deal of this room");
    }
    tables_[table].scripted = hands;
}

GameServer::TableView GameServer::tableState(int table) const {
    std::lock_guard lock(mutex_);
    TableView view;
    // An unknown table gives the default view and no error.
    if (table < 0 || static_cast<size_t>(table) >= tables_.size()) {
        return view;
    }
    const Table& t = tables_[table];
    view.gameStatus = gameStatus(table);
    view.playing = t.phase == Phase::Playing;
    view.hands = t.hands;
    if (t.hand) {
        view.current = t.hand->current();
        view.dealer = t.hand->dealer();
        view.pot = t.hand->pot();
        view.round = t.hand->round();
        view.lastStake = t.hand->lastStake();
        // The stakes are asked for only when it is some chair's turn.
        if (view.current != teenpatti::kNoChair) {
            view.choices = t.hand->stakeChoices(view.current);
        }
    }
    for (int c = 0; c < kChairs; ++c) {
        SeatView& s = view.seats[c];
        const User* u = t.chairs[c] != 0 ? findUser(t.chairs[c]) : nullptr;
        if (u) {
            s.userId = u->userId;
            s.bot = u->bot;
            s.userStatus = u->status;
            s.score = u->score;
        }
        // During a hand the user's own score stays as it was at the deal and is updated by settle.
        // For dealt chairs the hand's figure therefore replaces it.
        if (t.hand && t.phase == Phase::Playing && t.dealt[c] != 0) {
            s.playStatus = t.hand->status(c);
            s.stake = t.hand->stake(c);
            s.score = t.hand->score(c);
        }
    }
    return view;
}

std::optional<GameServer::UserView> GameServer::userState(uint32_t userId) const {
    std::lock_guard lock(mutex_);
    const User* u = findUser(userId);
    if (!u) {
        return std::nullopt;
    }
    return UserView{u->userId, u->table, u->chair, u->status, u->score, u->session != 0, u->bot};
}

size_t GameServer::userCount() const {
    std::lock_guard lock(mutex_);
    return users_.size();
}

bool GameServer::disconnect(uint32_t userId) {
    std::lock_guard lock(mutex_);
    const User* u = findUser(userId);
    if (!u || u->session == 0) {
        return false;
    }
    // Only the link is dropped here; the user's record and seat are left for onClose to deal with.
    server_.drop(u->session);
    return true;
}

// False means that nothing was sent, because the user is unknown, is a bot or has no link at the
// moment.
bool GameServer::sendSystemMessage(uint32_t userId, uint16_t type, const std::string& text) {
    std::lock_guard lock(mutex_);
    const User* u = findUser(userId);
    if (!u || u->session == 0) {
        return false;
    }
    sendMessage(u->session, SUB_GF_SYSTEM_MESSAGE, type, text);
    return true;
}

bool GameServer::sendActionMessage(uint32_t userId, uint16_t type, const std::string& text) {
    std::lock_guard lock(mutex_);
    const User* u = findUser(userId);
    if (!u || u->session == 0) {
        return false;
    }
    sendMessage(u->session, SUB_GF_ACTION_MESSAGE, type, text);
    return true;
}

} // namespace localplatform
