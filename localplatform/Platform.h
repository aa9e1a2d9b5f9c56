#pragma once

#include "localplatform/Accounts.h"
#include "localplatform/Calendar.h"
#include "localplatform/FrameServer.h"
#include "localplatform/HttpServer.h"
#include "localplatform/Orders.h"
#include "localplatform/Packages.h"
#include "localplatform/Seed.h"
#include "localplatform/Store.h"
#include "localplatform/game/GameServer.h"
#include "localplatform/logon/Bank.h"
#include "localplatform/logon/LogonServer.h"
#include "localplatform/logon/Rooms.h"

#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace localplatform {

struct Config {
    std::filesystem::path dataDir;      // the SQLite store, the served packages and launch.json
    std::filesystem::path packagesRoot; // holds base/res, client/res, download/<kind>/res; empty: none
    std::filesystem::path seedFile;     // empty: the built-in localplatform/seed/default.json
    std::string host = "127.0.0.1";
    uint16_t httpPort = 0; // 0: a free port
    uint16_t logonPort = 0;
    // One game server per entry; empty: one for each game server the rooms name (the rooms table's
    // largest game server index plus one), on free ports.
    std::vector<uint16_t> gamePorts;
    bool writeLaunchFile = true;
    // The platform's clock (epoch seconds; empty: the wall clock) and the zone its days start in.
    Calendar::Now clock;
    int zoneOffsetSeconds = 0;
};

// The local stand-in for the platform's servers: the HTTP interface and package files, the logon server
// and the game servers, with their store. The program runs one; tests start one in-process on free
// loopback ports.
class Platform {
public:
    Platform();
    ~Platform();
    Platform(const Platform&) = delete;
    Platform& operator=(const Platform&) = delete;

    // Throws std::runtime_error (nothing is left running then).
    void start(const Config& config);
    void stop();
    bool running() const { return running_; }

    uint16_t httpPort() const;
    uint16_t logonPort() const;
    uint16_t gamePort(size_t index = 0) const;
    size_t gameServerCount() const { return games_.size(); }
    std::string httpBase() const;  // "http://127.0.0.1:PORT", the base of "/interface"
    std::string filesBase() const; // the package mirror: httpBase() + "/packages"

    const Config& config() const { return config_; }
    const Seed& seed() const { return *seed_; }
    Store& store() { return *store_; }
    Accounts& accounts() { return *accounts_; }
    Orders& orders() { return *orders_; }
    const Calendar& calendar() const { return calendar_; }
    Publisher& publisher() { return *publisher_; }
    HttpServer& http() { return http_; }
    HttpFaults& httpFaults() { return http_.faults(); }
    FrameServer& logonServer() { return *logon_; }
    // The logon server's protocol (its pushes and sessions) and its money operations.
    LogonServer& logon() { return *logonHandler_; }
    Bank& bank() { return *bank_; }
    FrameServer& gameServer(size_t index = 0) { return *games_.at(index); }
    // The room protocol behind a game server (its control API), by the server's index or by the room's
    // server id; nothing when no room runs there.
    GameServer* game(size_t index = 0) {
        return index < gameHandlers_.size() ? gameHandlers_[index].get() : nullptr;
    }
    GameServer* gameRoom(uint16_t serverId);
    RoomRegistry& roomRegistry() { return registry_; }

    // The Init reply's data as it stands now: the seed's server configuration with this platform's
    // addresses and the current package versions.
    nlohmann::json serverConfig() const;
    // The launch parameters (addresses with "$" for "/") and the launch file built from them.
    nlohmann::json channel() const;
    nlohmann::json launchFile() const;
    std::filesystem::path launchFilePath() const { return config_.dataDir / "launch.json"; }

    // The text with "{http}" and "{files}" replaced by this platform's addresses.
    std::string fill(const std::string& text) const;

private:
    void registerRoutes();
    // The room protocol of every room on its game server.
    void startGameServers();

    Config config_;
    std::optional<Seed> seed_;
    std::unique_ptr<Store> store_;
    Calendar calendar_;
    std::unique_ptr<Accounts> accounts_;
    std::unique_ptr<Orders> orders_;
    std::unique_ptr<Publisher> publisher_;
    std::unique_ptr<Bank> bank_;
    std::shared_ptr<LogonServer> logonHandler_;
    IoThread io_;
    std::unique_ptr<FrameServer> logon_;
    std::vector<std::unique_ptr<FrameServer>> games_;
    RoomRegistry registry_;
    std::vector<std::shared_ptr<GameServer>> gameHandlers_;
    HttpServer http_;
    bool running_ = false;
};

} // namespace localplatform
