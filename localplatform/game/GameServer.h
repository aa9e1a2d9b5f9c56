#pragma once

#include "localplatform/FrameServer.h"
#include "localplatform/game/Cards.h"
#include "localplatform/game/TeenPattiHand.h"
#include "localplatform/logon/Rooms.h"

#include <array>
#include <chrono>
#include <functional>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace localplatform {

class Accounts;
class Store;
class WireRecord;

// Which room holds each user, across the platform's game servers: a user seated in one room is refused
// by the others (the lock room). Thread-safe.
class RoomRegistry {
public:
    struct Place {
        uint16_t kindId = 0;
        uint16_t serverId = 0;
    };
    std::optional<Place> find(uint32_t userId) const;
    // False when another room holds the user.
    bool claim(uint32_t userId, Place place);
    void release(uint32_t userId, uint16_t serverId);

private:
    mutable std::mutex mutex_;
    std::map<uint32_t, Place> places_;
};

// Timings and table settings of a game server; short ones make the hands of a test fast.
struct GameTiming {
    std::chrono::milliseconds turnTime{15000};      // a turn, and the answer to a side show
    std::chrono::milliseconds botDelay{1500};       // before a bot moves
    std::chrono::milliseconds resultPause{4000};    // after a hand's end, before the countdown
    std::chrono::milliseconds startCountdown{5000}; // the countdown to the next hand
};

// The game server of one room of Teen Patti (kind 201) or of the Joker table (kind 211), behind one of the
// platform's game listeners: the room logon by user id and dynamic password with its refusals (wrong
// password, too little score, a version the room does not run, a user still seated in another room),
// the configuration, the users and the table states; it seats each player itself at a table that bots
// fill, answers the game option with the game status and scene, relays chat and expressions to the
// table, and runs the hands (TeenPattiHand) with their turn clocks, the wait before the next hand and the
// settlement of each hand's result in the carried score of the store's wallets (one transaction per
// hand).
//
// Every handler and control method takes the server's one lock, so the control methods may be called
// from any thread. Timers are the listener's wall-clock timers.
class GameServer : public FrameHandler, public std::enable_shared_from_this<GameServer> {
public:
    struct Options {
        Room room;
        uint32_t clientVersion = 0; // the kind's client version of the game list; 0: not checked
        GameTiming timing;
        int tablePlayers = 4; // a table with a human is filled with bots to this many players
        bool playersTogether = false; // a player joins a table with players before one of bots only
        uint64_t seed = 0;    // deck and bot choices; 0: from the system's generator
    };

    GameServer(FrameServer& server, Store& store, Accounts& accounts, RoomRegistry& registry,
               Options options);
    ~GameServer() override;

    void onOpen(FrameServer& server, SessionId session) override;
    void onFrame(FrameServer& server, SessionId session, const native::frame::Frame& frame) override;
    void onClose(FrameServer& server, SessionId session) override;

    // Stops every timer of the server's tables (the platform calls it when it stops).
    void shutdown();

    const Room& room() const { return options_.room; }
    teenpatti::Rules rules() const;

    // --- Control for tests and tools: thread-safe -----------------------------------------------------
    void setTiming(const GameTiming& timing);
    void setTablePlayers(int players);
    // Players sit down together: a new player takes a free chair at a table where players sit before a
    // table of bots only (for tests of what one player's table shows of another's).
    void setPlayersTogether(bool together);
    // Reseeds the deck and the bots' choices.
    void setSeed(uint64_t seed);
    // The next hand at the table deals these cards to its chairs (chairs not dealt ignore theirs); the
    // hands must be a valid deal of this room's kind. Throws std::invalid_argument.
    void scriptDeal(int table, const std::array<teenpatti::Hand, teenpatti::kChairs>& hands);

    struct SeatView {
        uint32_t userId = 0; // 0: empty
        bool bot = false;
        uint8_t userStatus = 0; // US_*
        uint8_t playStatus = 0; // PLAYER_* in the running hand
        double score = 0;       // the score shown: during a hand, what is left of it
        double stake = 0;
    };
    struct TableView {
        uint16_t gameStatus = 0; // GAME_STATUS_*
        bool playing = false;
        int hands = 0; // hands dealt at this table so far
        int current = teenpatti::kNoChair;
        int dealer = teenpatti::kNoChair;
        double pot = 0;
        int round = 0;
        double lastStake = 0;                       // of the running hand
        std::pair<double, double> choices{};        // the stakes the chair to act may bet
        std::array<SeatView, teenpatti::kChairs> seats{};
    };
    TableView tableState(int table) const;

    struct UserView {
        uint32_t userId = 0;
        uint16_t table = 0xFFFF;
        uint16_t chair = 0xFFFF;
        uint8_t status = 0;
        double score = 0;
        bool online = false;
        bool bot = false;
    };
    std::optional<UserView> userState(uint32_t userId) const;
    size_t userCount() const;

    // What each hand booked in a player's wallet, in the order of the hands (bots are not booked).
    struct Settlement {
        uint32_t userId = 0;
        double result = 0;
    };
    std::vector<Settlement> settlements() const;

    // Hears every game command a player sends (its user id, sub id and body) before the table handles
    // it; none to stop. Called on the listener's thread with the server's lock held.
    using RequestObserver = std::function<void(uint32_t userId, uint16_t sub, const std::vector<uint8_t>& body)>;
    void observeGameRequests(RequestObserver observer);

    // Breaks the user's link at once, as a lost connection would.
    bool disconnect(uint32_t userId);
    // A system message (type SYSTEM_MESSAGE_TOAST shows as a toast) or an action message to a user.
    bool sendSystemMessage(uint32_t userId, uint16_t type, const std::string& text);
    bool sendActionMessage(uint32_t userId, uint16_t type, const std::string& text);

private:
    struct User {
        uint32_t userId = 0;
        uint32_t gameId = 0;
        std::string nickname;
        uint16_t faceId = 0;
        uint32_t customId = 0;
        uint8_t gender = 0;
        bool bot = false;
        double score = 0;
        uint32_t wins = 0;
        uint32_t losses = 0;
        uint32_t draws = 0;
        uint32_t flees = 0;
        uint16_t table = 0xFFFF;
        uint16_t chair = 0xFFFF;
        uint8_t status = 0;
        SessionId session = 0; // 0: a bot, or a player whose link is lost
    };

    enum class Phase { Idle, Countdown, Playing, Result };

    struct Table {
        std::array<uint32_t, teenpatti::kChairs> chairs{}; // who sits there (0: nobody)
        std::array<uint32_t, teenpatti::kChairs> dealt{};  // who plays the running hand there
        std::array<bool, teenpatti::kChairs> dealtBot{};
        Phase phase = Phase::Idle;
        uint64_t generation = 0; // changes with every phase; a timer of another one is stale
        std::unique_ptr<teenpatti::TeenPattiHand> hand;
        int hands = 0;
        int dealer = -1;
        uint64_t armedSerial = 0; // the hand's turn serial the turn timer was armed for
        bool botPending = false;  // a bot's move is scheduled
        std::chrono::steady_clock::time_point deadline{};
        std::optional<std::array<teenpatti::Hand, teenpatti::kChairs>> scripted;
    };

    // Messages.
    void send(SessionId session, uint16_t main, uint16_t sub, std::vector<uint8_t> body);
    void sendToUser(const User& user, uint16_t main, uint16_t sub, const std::vector<uint8_t>& body);
    void broadcast(uint16_t main, uint16_t sub, const std::vector<uint8_t>& body, SessionId except = 0);
    void toTable(int table, uint16_t main, uint16_t sub, const std::vector<uint8_t>& body);
    std::vector<uint8_t> userRecord(const User& user) const;
    std::vector<uint8_t> statusRecord(const User& user) const;
    std::vector<uint8_t> scoreRecord(const User& user) const;
    std::vector<uint8_t> tableStatusRecord(int table) const;
    void sendLogonFailure(SessionId session, int code, const std::string& text, uint16_t lockKind = 0,
                          uint16_t lockServer = 0);
    void sendRequestFailure(SessionId session, int code, const std::string& text);
    void sendMessage(SessionId session, uint16_t sub, uint16_t type, const std::string& text);

    // Requests.
    void onLogon(SessionId session, native::CCmd_Data& packet);
    void onUserRequest(SessionId session, User& user, uint16_t sub, native::CCmd_Data& packet);
    void onFrameRequest(SessionId session, User& user, uint16_t sub, native::CCmd_Data& packet);
    void onGameRequest(User& user, uint16_t sub, native::CCmd_Data& packet);
    void sendScene(User& user);

    // Seats.
    int chooseTable() const;
    bool seat(User& user, int table, int chair);
    void standUp(User& user, bool leavingRoom);
    void removeUser(uint32_t userId);
    void fillWithBots(int table);
    void dismissBots(int table);
    bool hasHuman(int table) const;
    int freeChair(int table) const;
    void setStatus(User& user, uint8_t status);

    // Hands.
    double leastScore() const;
    void maybeStart(int table);
    void startHand(int table);
    void afterMove(int table);
    void armTimers(int table);
    void onTurnTimer(int table, uint64_t generation, uint64_t serial);
    void onBotTimer(int table, uint64_t generation, uint64_t serial);
    void endHand(int table);
    void afterResult(int table, uint64_t generation);
    void settle(int table);
    uint16_t gameStatus(int table) const;
    int secondsOf(std::chrono::milliseconds ms) const;

    User* findUser(uint32_t userId);
    const User* findUser(uint32_t userId) const;
    User* userOfSession(SessionId session);
    uint32_t newBotId();
    template <class F>
    void later(std::chrono::milliseconds delay, F&& fn);

    FrameServer& server_;
    Store& store_;
    Accounts& accounts_;
    RoomRegistry& registry_;
    Options options_;
    mutable std::recursive_mutex mutex_;
    std::map<uint32_t, User> users_;
    std::map<SessionId, uint32_t> sessions_;
    std::vector<Table> tables_;
    std::mt19937_64 rng_;
    uint32_t nextBot_ = 0;
    bool stopped_ = false;
    RequestObserver requestObserver_;
    std::vector<Settlement> settlements_;
};

} // namespace localplatform
