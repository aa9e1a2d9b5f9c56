/*
 * Brings up and tears down one in-process server set over a single SQLite store. Platform::start
 * builds from the bottom up: seed, store, account and money services, package trees, logon server,
 * game servers, and HTTP last, since its replies quote ports and versions settled before it.
 * Platform::stop takes the same objects down from the outside in, and also cleans up after a start
 * that failed halfway. The reply builders at the end merge the fixed seed texts with the ports and
 * versions in force at the time of the call.
 */
#include "localplatform/Platform.h"

#include "download/201/header/CMD_Game.h"
#include "download/211/header/CMD_Game.h"
#include "engine/Log.h"
#include "localplatform/Dataset.h"
#include "localplatform/routes/Routes.h"
#include "native/Files.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <map>
#include <stdexcept>
#include <system_error>

namespace localplatform {
namespace {

using nlohmann::json;

// The search resumes behind the inserted text, so a replacement that itself contains the searched
// text is not expanded again. The searched text must not be empty, or the loop would never end.
void replaceAll(std::string& text, const std::string& what, const std::string& with) {
    for (size_t pos = text.find(what); pos != std::string::npos; pos = text.find(what, pos + with.size())) {
        text.replace(pos, what.size(), with);
    }
}

// Walks the value recursively and fills text values at any depth. Object keys, numbers, booleans
// and nulls come back unchanged, and the argument is never modified.
json fillTexts(const json& value, const std::function<std::string(const std::string&)>& fill) {
    if (value.is_string()) {
        return fill(value.get<std::string>());
    }
    if (value.is_object() || value.is_array()) {
        json out = value;
        for (auto& item : out) {
            item = fillTexts(item, fill);
        }
        return out;
    }
    return value;
}

// Accepts 12 as well as "12". A text with no leading number, one too large for 64 bits, or a value
// of another type falls back to 1.
int64_t seededVersion(const json& value) {
    if (value.is_number_integer()) {
        return value.get<int64_t>();
    }
    if (value.is_string()) {
        try {
            return std::stoll(value.get<std::string>());
        } catch (const std::exception&) {
        }
    }
    return 1;
}

} // namespace

Platform::Platform() = default;

Platform::~Platform() {
    stop();
}

void Platform::start(const Config& config) {
    // These two checks stay outside the try block: its handler calls stop(), which would shut down
    // the instance that is already running.
    if (running_) {
        throw std::runtime_error("localplatform is running already");
    }
    if (config.dataDir.empty()) {
        throw std::runtime_error("localplatform needs a data folder");
    }
    try {
        config_ = config;
        std::error_code ec;
        std::filesystem::create_directories(config_.dataDir, ec);
        if (ec) {
            throw std::runtime_error("cannot create " + config_.dataDir.string() + ": " + ec.message());
        }
        seed_ = config_.seedFile.empty() ? Seed::defaults() : Seed::fromFile(config_.seedFile);
        store_ = std::make_unique<Store>(config_.dataDir / "localplatform.sqlite");
        calendar_ = Calendar(config_.clock, config_.zoneOffsetSeconds);
        loadDataset(*store_, seed_->dataset());
        accounts_ = std::make_unique<Accounts>(*store_, calendar_);
        orders_ = std::make_unique<Orders>(*store_, *accounts_, calendar_);
        bank_ = std::make_unique<Bank>(*store_, calendar_);

        const json& seeded = seed_->serverConfig();
        // The seeded numbers are only starting values, given as each PackageSpec's initialVersion;
        // serverConfig() later asks the publisher for the current ones.
        std::vector<PackageSpec> specs{
            PackageSpec::base(config_.packagesRoot, seededVersion(seeded.value("baseversion", json(1)))),
            PackageSpec::client(config_.packagesRoot, seededVersion(seeded.value("resversion", json(1)))),
        };
        // Seed's check has already made sure that gamelist is a list and each KindID a text. That
        // text becomes the package name under which serverConfig() looks up the version.
        for (const auto& game : seeded["gamelist"]) {
            specs.push_back(PackageSpec::game(config_.packagesRoot, game["KindID"].get<std::string>(),
                                              seededVersion(game.value("ResVersion", json(1)))));
        }
        publisher_ = std::make_unique<Publisher>(*store_, config_.dataDir / "packages", std::move(specs));
        publisher_->buildAll();

        io_.start();
        logon_ = std::make_unique<FrameServer>(io_, "logon server", seed_->validation());
        logonHandler_ = std::make_shared<LogonServer>(
            *logon_, *store_, *accounts_, *bank_, *orders_, calendar_,
            [this] {
                // Ports are collected when the list is asked for, because games_ is still empty
                // when this callback is made.
                std::vector<uint16_t> ports;
                for (const auto& g : games_) {
                    ports.push_back(g->port());
                }
                return listRooms(*store_, config_.host, ports);
            },
            LogonServer::Settings::fromSeed(*seed_));
        logon_->setHandler(logonHandler_);
        logon_->listen(config_.host, config_.logonPort);
        std::vector<uint16_t> gamePorts = config_.gamePorts;
        // MAX over an empty table yields one row holding NULL, which gives one server. Indexes
        // start at 0, so a largest index of 2 gives three servers; the clamp keeps the count
        // within 1 to 64. Port 0 asks for a free port.
        if (gamePorts.empty()) {
            auto highest = store_->prepare("SELECT MAX(game_server) FROM rooms");
            const int64_t servers = highest.step() && !highest.isNull(0) ? highest.integer(0) + 1 : 1;
            gamePorts.assign(static_cast<size_t>(std::clamp<int64_t>(servers, 1, 64)), 0);
        }
        for (size_t i = 0; i < gamePorts.size(); ++i) {
            games_.push_back(
                std::make_unique<FrameServer>(io_, "game server " + std::to_string(i), seed_->validation()));
            games_.back()->listen(config_.host, gamePorts[i]);
        }
        // Must follow the listen calls: rooms are matched to servers by port, and a server
        // configured with port 0 has its real one only after listening.
        startGameServers();

        http_.servePackages(publisher_.get());
        registerRoutes();
        http_.start(config_.host, config_.httpPort);
        running_ = true;

        // Written after the HTTP server has started, because the launch texts may contain its
        // address, including a port picked at run time.
        if (config_.writeLaunchFile) {
            // The launch file carries the development secrets: only its owner may read it.
            if (!native::files::writeAtomic(launchFilePath(), launchFile().dump(2) + "\n", true)) {
                throw std::runtime_error("cannot write " + launchFilePath().string());
            }
        }
    } catch (...) {
        // stop() returns at once unless running_ is set, so it is set here to have whatever was
        // built so far released before the exception goes on.
        running_ = true;
        stop();
        throw;
    }
}

// Calling this twice, or before any start, does nothing. It also has to cope with a partly built
// platform, hence the null checks on the logon objects.
void Platform::stop() {
    if (!running_) {
        return;
    }
    running_ = false;
    http_.stop();
    // The HTTP server was given a plain pointer to the publisher, so it is cleared before
    // publisher_ is released below.
    http_.servePackages(nullptr);
    for (auto& h : gameHandlers_) {
        // A slot is null when its game server has no room of a supported kind.
        if (h) {
            h->shutdown();
        }
    }
    for (auto& g : games_) {
        g->stop();
    }
    if (logonHandler_) {
        logonHandler_->shutdown();
    }
    if (logon_) {
        logon_->stop();
    }
    io_.stop();
    // Released only after the I/O thread has stopped. The store goes last because the services
    // before it were constructed on it, and orders_ goes before the accounts_ it was given.
    games_.clear();
    gameHandlers_.clear();
    logon_.reset();
    logonHandler_.reset();
    publisher_.reset();
    bank_.reset();
    orders_.reset();
    accounts_.reset();
    store_.reset();
}

void Platform::startGameServers() {
    std::vector<uint16_t> ports;
    for (const auto& g : games_) {
        ports.push_back(g->port());
    }
    // The client version of each kind: a room logon of another version is told to update.
    std::map<uint16_t, uint32_t> versions;
    for (const auto& game : seed_->serverConfig()["gamelist"]) {
        // An entry whose version is neither a number nor a numeric text is skipped, which leaves
        // its rooms with clientVersion 0.
        try {
            const auto kind = static_cast<uint16_t>(std::stoul(game["KindID"].get<std::string>()));
            const auto& v = game.value("ClientVersion", json(0));
            versions[kind] =
                static_cast<uint32_t>(v.is_number() ? v.get<int64_t>() : std::stoll(v.get<std::string>()));
        } catch (const std::exception&) {
        }
    }
    gameHandlers_.assign(games_.size(), nullptr);
    const std::vector<Room> rooms = listRooms(*store_, config_.host, ports);
    for (const Room& room : rooms) {
        // The position of the room's port in ports is also its index in games_ and gameHandlers_,
        // as all three have the same order and length.
        const auto at = std::find(ports.begin(), ports.end(), room.wServerPort);
        const auto index = static_cast<size_t>(at - ports.begin());
        if (gameHandlers_[index]) {
            throw std::runtime_error("rooms " + std::to_string(gameHandlers_[index]->room().wServerID) +
                                     " and " + std::to_string(room.wServerID) + " share game server " +
                                     std::to_string(index) + ": each room needs a game server of its own");
        }
        if (room.wKindID != tp201::KIND_ID && room.wKindID != tp211::KIND_ID) {
            continue; // no game server of this kind here
        }
        GameServer::Options options;
        options.room = room;
        options.clientVersion = versions.contains(room.wKindID) ? versions[room.wKindID] : 0;
        gameHandlers_[index] =
            std::make_shared<GameServer>(*games_[index], *store_, *accounts_, registry_, options);
        games_[index]->setHandler(gameHandlers_[index]);
    }
    // A lock room names a game of an earlier run, which no game server holds any more.
    store_->prepare("DELETE FROM lock_rooms").run();
}

// Searches by the room's own server id, not by position; gives nullptr when no running room has
// it. The pointer stays owned by gameHandlers_ and is invalid after stop().
GameServer* Platform::gameRoom(uint16_t serverId) {
    for (auto& h : gameHandlers_) {
        if (h && h->room().wServerID == serverId) {
            return h.get();
        }
    }
    return nullptr;
}

void Platform::registerRoutes() {
    // The configuration is built anew for each request, so a version published while running shows
    // up in the next reply.
    http_.route("Init", [this](const HttpRequest&) {
        return json{{"code", 0}, {"msg", ""}, {"data", serverConfig()}};
    });
    routes::registerAccountRoutes(*this, http_);
    routes::registerNoticeRoutes(*this, http_);
    routes::registerMailRoutes(*this, http_);
    routes::registerActivityRoutes(*this, http_);
    routes::registerCheckinRoutes(*this, http_);
    routes::registerRoomRoutes(*this, http_);
    routes::registerPayRoutes(*this, http_);
    routes::registerCashRoutes(*this, http_);
    routes::registerReferralRoutes(*this, http_);
    routes::registerHeadRoutes(*this, http_);
    routes::registerFeedbackRoutes(*this, http_);
}

uint16_t Platform::httpPort() const {
    return http_.port();
}

uint16_t Platform::logonPort() const {
    return logon_ ? logon_->port() : 0;
}

// An index past the last game server throws std::out_of_range.
uint16_t Platform::gamePort(size_t index) const {
    return games_.at(index)->port();
}

std::string Platform::httpBase() const {
    return "http://" + config_.host + ":" + std::to_string(httpPort());
}

std::string Platform::filesBase() const {
    return httpBase() + HttpServer::kPackagesPrefix;
}

std::string Platform::fill(const std::string& text) const {
    std::string out = text;
    replaceAll(out, "{http}", httpBase());
    replaceAll(out, "{files}", filesBase());
    return out;
}

// Works on a filled copy, so the seed keeps its markers. Addresses and versions are assigned after
// filling and replace whatever the seed holds under those keys.
json Platform::serverConfig() const {
    json config = fillTexts(seed_->serverConfig(), [this](const std::string& s) { return fill(s); });
    config["gatelist"] = json::array({json::array({config_.host, logonPort()})});
    config["http_api"] = json::array({httpBase()});
    const json mirrors = json::array({filesBase()});
    for (const char* key :
         {"res_downloadUrl", "res_downloadUrl_64", "game_res_downloadUrl", "game_res_downloadUrl_64"}) {
        config[key] = mirrors;
    }
    config["baseversion"] = publisher_->version("base");
    config["resversion"] = publisher_->version("client");
    for (auto& game : config["gamelist"]) {
        game["ResVersion"] = publisher_->version(game["KindID"].get<std::string>());
    }
    return config;
}

json Platform::channel() const {
    json channel = fillTexts(seed_->channel(), [this](const std::string& s) { return fill(s); });
    for (const char* key : {"HTTP_URL", "HTTP_OPSS", "DOWNLOAD_URL"}) {
        if (channel.contains(key) && channel[key].is_string()) {
            std::string address = channel[key].get<std::string>();
            replaceAll(address, "/", "$");
            channel[key] = address;
        }
    }
    return channel;
}

json Platform::launchFile() const {
    return {{"channel", channel()}, {"settings", seed_->settings()}};
}

} // namespace localplatform
