#pragma once

#include <nlohmann/json_fwd.hpp>

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <shared_mutex>
#include <string>
#include <thread>

namespace httplib {
class Server;
}

namespace localplatform {

class Publisher;

struct UploadedFile {
    std::string filename;
    std::string contentType;
    std::string content;
};

struct HttpRequest {
    std::string method;
    std::string path;                          // lower case, single slashes, no trailing slash
    std::map<std::string, std::string> params; // query, form body and the text fields of a multipart
                                               // form, decoded (first value of a repeated key)
    std::map<std::string, UploadedFile> files; // the file fields of a multipart form
    std::string body;

    std::string param(const std::string& key, const std::string& fallback = {}) const;
    bool has(const std::string& key) const { return params.count(key) != 0; }
};

// A route answers with a JSON reply.
using RouteHandler = std::function<nlohmann::json(const HttpRequest&)>;
// The reply a route gives when it refuses, in that route's own shape, for a message.
using FailureShape = std::function<nlohmann::json(const std::string& message)>;

// A path that answers with bytes of its own (images).
struct RawReply {
    int status = 200;
    std::string contentType = "application/octet-stream";
    std::string body;
};
using RawHandler = std::function<RawReply(const HttpRequest&)>;

enum class RouteFault {
    None,
    NoReply,      // the link closes before the reply's body
    NotJson,      // status 200 with a text that is not JSON
    FailureReply, // status 200 with the route's own refusal (its failure shape); 404 for a raw path
    ServerError,  // status 500
    InvalidReply, // the route's real reply with `valid` of its `data` false
    CodeNotZero,  // the route's real reply with `code` 1
};

// A change a test makes to a route's real reply (a member of the wrong type, one left out ...).
using ReplyEdit = std::function<void(nlohmann::json& reply)>;

enum class FileFault {
    None,
    Truncate, // the transfer stops half way, under the full length
    Corrupt,  // full length, some bytes changed
    Hostile,  // an archive with an entry that climbs out of its folder
    Missing,  // status 404
    Oversized, // the file and then filler, megabytes of it, without a length
};

// Fault switches of the HTTP side. A switch applies to the next `times` requests (-1: until cleared).
// Routes are keyed by their route or action name ("Init"), path handlers by their path
// ("/interface/code"); files by their path below the mirror ("client.zip", "client/res/a.png").
class HttpFaults {
public:
    void setRoute(const std::string& key, RouteFault fault, int times = -1);
    void setRouteDelay(const std::string& key, std::chrono::milliseconds delay, int times = -1);
    void setRouteEdit(const std::string& key, ReplyEdit edit, int times = -1);
    void setFile(const std::string& servedPath, FileFault fault, int times = -1);
    void setFileDelay(const std::string& servedPath, std::chrono::milliseconds delay, int times = -1);
    void clear();

    // Used by the server: the switches for one request, each use counted.
    RouteFault takeRoute(const std::string& key, std::chrono::milliseconds& delay, ReplyEdit* edit = nullptr);
    FileFault takeFile(const std::string& servedPath, std::chrono::milliseconds& delay);

private:
    template <class T>
    struct Switch {
        T value{};
        int remaining = 0;
    };
    struct Entry {
        Switch<int> fault;
        Switch<std::chrono::milliseconds> delay;
        Switch<ReplyEdit> edit;
    };
    static int take(Entry& e, std::chrono::milliseconds& delay);

    std::mutex mutex_;
    std::map<std::string, Entry> routes_;
    std::map<std::string, Entry> files_;
};

// The HTTP side of localplatform: the interface routes and the package files under /packages/.
// Adding a route is one line: server.route("Init", handler).
class HttpServer {
public:
    HttpServer();
    ~HttpServer();
    HttpServer(const HttpServer&) = delete;
    HttpServer& operator=(const HttpServer&) = delete;

    // /interface?route=NAME
    void route(const std::string& name, RouteHandler handler, FailureShape failure = {});
    // PATH?route=NAME or PATH?action=NAME
    void route(const std::string& path, const std::string& name, RouteHandler handler,
               FailureShape failure = {});
    // Every request to PATH without a route of its own.
    void path(const std::string& path, RouteHandler handler, FailureShape failure = {});
    // Every request to PATH, answered with the handler's own bytes.
    void rawPath(const std::string& path, RawHandler handler);

    // Serves the publisher's files at /packages/<served path>.
    void servePackages(const Publisher* publisher) { publisher_ = publisher; }
    static constexpr const char* kPackagesPrefix = "/packages";

    // Listens on host:port (0: a free port) and gives the port. Throws std::runtime_error.
    uint16_t start(const std::string& host, uint16_t port);
    void stop();
    uint16_t port() const { return port_; }

    HttpFaults& faults() { return faults_; }

    // The JSON failure answer: {"code": -1, "msg": message, "data": {"valid": false}}.
    static nlohmann::json failure(const std::string& message);

private:
    struct Exchange;
    void dispatch(Exchange& ex);
    void serveFile(Exchange& ex, const std::string& servedPath);
    struct Route {
        RouteHandler handler;
        FailureShape failure;
        RawHandler raw;
    };
    std::optional<Route> find(const std::string& path, const std::string& name, std::string& faultKey) const;
    void addRoute(const std::string& path, const std::string& name, Route route);

    mutable std::shared_mutex routesMutex_;
    std::map<std::pair<std::string, std::string>, Route> routes_;
    const Publisher* publisher_ = nullptr;
    HttpFaults faults_;
    std::unique_ptr<httplib::Server> server_;
    std::thread thread_;
    uint16_t port_ = 0;
};

} // namespace localplatform
