/*
 * Serves JSON and raw routes and package files over HTTP, and can spoil the replies on purpose.
 * start() binds httplib and runs its accept loop on a thread; its workers call dispatch(), which
 * sends package downloads to serveFile() and other requests through find() to a handler. Both
 * paths first take a fault and a delay from HttpFaults, whose switches count down under their own
 * lock. Routes sit behind a shared mutex, so they can be added while requests run. stop() ends the
 * loop before the server object goes.
 */
#include "localplatform/HttpServer.h"

#include "engine/Log.h"
#include "localplatform/Packages.h"

#include <httplib.h>
#include <nlohmann/json.hpp>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

#include <cctype>
#include <stdexcept>

namespace localplatform {
namespace {

using nlohmann::json;
using std::chrono::milliseconds;

// Also the number of kept-alive links served at once; further ones wait for a free worker.
constexpr size_t kWorkers = 96;

// Single slashes, a leading one, no trailing one: "//interface/" and "/interface" are one path.
std::string collapseSlashes(const std::string& path) {
    // Starting with the slash makes a leading one in the path a repeat to skip: "//a//b/" gives
    // "/a/b", and an empty path gives "/".
    std::string out = "/";
    for (char c : path) {
        if (c == '/' && out.back() == '/') {
            continue;
        }
        out.push_back(c);
    }
    if (out.size() > 1 && out.back() == '/') {
        out.pop_back();
    }
    return out;
}

std::string lower(std::string s) {
    for (auto& c : s) {
        // tolower() is undefined for negative values, which a plain char holds for bytes above 127
        // where it is signed.
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return s;
}

// The form in which paths are stored; dispatch() brings the request's path to the same form, so
// case and extra slashes do not matter.
std::string routeKey(const std::string& path) {
    return lower(collapseSlashes(path));
}

// Gives 0 to 15, or -1 for a character that is no hex digit, which urlDecode() uses as its test.
int decodeHex(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
}

std::string urlDecode(std::string_view s) {
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '+') {
            // A "%" without two hex digits after it is kept as it stands: "%41" gives "A" (4 * 16
            // + 1 = 65), while "%4" and "%zz" stay unchanged.
            out.push_back(' ');
        } else if (s[i] == '%' && i + 2 < s.size() && decodeHex(s[i + 1]) >= 0 && decodeHex(s[i + 2]) >= 0) {
            out.push_back(static_cast<char>(decodeHex(s[i + 1]) * 16 + decodeHex(s[i + 2])));
            i += 2;
        } else {
            out.push_back(s[i]);
        }
    }
    return out;
}

// A query or form body ("&a=1&b=2"): "+" is a blank, "%XX" a byte; empty pairs are skipped.
void parseForm(std::string_view body, std::map<std::string, std::string>& params) {
    size_t start = 0;
    // In "&a=1" the first pair is empty and skipped, the second runs from 1 to 4, and start
    // becomes 5, past the size, which ends the loop.
    while (start <= body.size()) {
        const size_t end = std::min(body.find('&', start), body.size());
        const std::string_view pair = body.substr(start, end - start);
        if (!pair.empty()) {
            const size_t eq = pair.find('=');
            const std::string key = urlDecode(pair.substr(0, eq));
            const std::string value =
                eq == std::string_view::npos ? std::string() : urlDecode(pair.substr(eq + 1));
            // emplace keeps the first value of a repeated key. As dispatch() parses the query
            // before the body, the query wins over the body too.
            params.emplace(key, value);
        }
        start = end + 1;
    }
}

std::string contentTypeOf(const std::string& path) {
    if (path.ends_with(".zip")) {
        return "application/zip";
    }
    if (path.ends_with(".json")) {
        return "application/json";
    }
    return "application/octet-stream";
}

// Sends the headers with the given length, then the first `sent` bytes, then breaks the link.
void cutShort(httplib::Response& res, std::string body, size_t sent, const std::string& type) {
    const size_t length = body.size();
    // Shared because httplib calls the provider after this function has returned.
    auto data = std::make_shared<std::string>(std::move(body));
    res.set_content_provider(length, type, [data, sent](size_t offset, size_t, httplib::DataSink& sink) {
        if (offset < sent) {
            sink.write(data->data() + offset, sent - offset);
        }
        // Returning false makes httplib give up the reply short of the announced length, which the
        // client sees as a broken transfer.
        return false;
    });
}

// The file, then filler without end (bounded at 64 MiB), with no length announced: a mirror gone wrong.
void flood(httplib::Response& res, std::string body, const std::string& type) {
    auto data = std::make_shared<std::string>(std::move(body));
    res.set_chunked_content_provider(type, [data](size_t offset, httplib::DataSink& sink) {
        static const std::string filler(64 * 1024, 'z');
        // offset counts what has been sent so far, file included: the file goes first, then 64 KiB
        // blocks until 64 MiB are reached or the client is gone.
        if (offset >= (size_t{64} << 20) || !sink.is_writable()) {
            return false;
        }
        if (offset < data->size()) {
            return sink.write(data->data() + offset, data->size() - offset);
        }
        return sink.write(filler.data(), filler.size());
    });
}

} // namespace

// Holds references only, so it must not be kept beyond the handler call that made it.
struct HttpServer::Exchange {
    const httplib::Request& req;
    httplib::Response& res;
};

std::string HttpRequest::param(const std::string& key, const std::string& fallback) const {
    auto it = params.find(key);
    return it == params.end() ? fallback : it->second;
}

// Takes one use of a switch that is on.
template <class T>
static bool use(T& sw) {
    // A remaining count of 0 means off, a positive one is used up one by one, and a negative one
    // lasts until it is set again or cleared.
    if (sw.remaining == 0) {
        return false;
    }
    if (sw.remaining > 0) {
        --sw.remaining;
    }
    return true;
}

// Fault and delay count down separately. With a fault set for 2 uses and a delay for 1, the first
// request gets both, the second the fault alone, the third neither. delay is left as it was when
// its switch is off.
int HttpFaults::take(Entry& e, milliseconds& delay) {
    int fault = 0;
    if (e.fault.remaining != 0) {
        fault = e.fault.value;
        if (e.fault.remaining > 0) {
            --e.fault.remaining;
        }
    }
    if (e.delay.remaining != 0) {
        delay = e.delay.value;
        if (e.delay.remaining > 0) {
            --e.delay.remaining;
        }
    }
    return fault;
}

// The key must be what find() reports: the route's name when it was found by name, otherwise its
// path in lower case with single slashes. None switches the fault off whatever times says, and
// leaves a delay or an edit in place.
void HttpFaults::setRoute(const std::string& key, RouteFault fault, int times) {
    std::lock_guard lock(mutex_);
    routes_[key].fault = {static_cast<int>(fault), fault == RouteFault::None ? 0 : times};
}

void HttpFaults::setRouteDelay(const std::string& key, milliseconds delay, int times) {
    std::lock_guard lock(mutex_);
    routes_[key].delay = {delay, times};
}

void HttpFaults::setRouteEdit(const std::string& key, ReplyEdit edit, int times) {
    std::lock_guard lock(mutex_);
    // Tested before the move below, which may leave edit empty. An empty function switches the
    // edit off.
    const bool on = static_cast<bool>(edit);
    routes_[key].edit = {std::move(edit), on ? times : 0};
}

// servedPath is the part after the packages prefix, and its case counts, unlike that of a route's
// path.
void HttpFaults::setFile(const std::string& servedPath, FileFault fault, int times) {
    std::lock_guard lock(mutex_);
    files_[servedPath].fault = {static_cast<int>(fault), fault == FileFault::None ? 0 : times};
}

void HttpFaults::setFileDelay(const std::string& servedPath, milliseconds delay, int times) {
    std::lock_guard lock(mutex_);
    files_[servedPath].delay = {delay, times};
}

void HttpFaults::clear() {
    std::lock_guard lock(mutex_);
    routes_.clear();
    files_.clear();
}

// Spends one use of each switch that is on, the edit included, even when the fault then answers in
// place of the handler. The lock covers only the counting; the caller does the waiting.
RouteFault HttpFaults::takeRoute(const std::string& key, milliseconds& delay, ReplyEdit* edit) {
    std::lock_guard lock(mutex_);
    auto it = routes_.find(key);
    if (it == routes_.end()) {
        return RouteFault::None;
    }
    if (edit && use(it->second.edit)) {
        *edit = it->second.edit.value;
    }
    return static_cast<RouteFault>(take(it->second, delay));
}

FileFault HttpFaults::takeFile(const std::string& servedPath, milliseconds& delay) {
    std::lock_guard lock(mutex_);
    auto it = files_.find(servedPath);
    return it == files_.end() ? FileFault::None : static_cast<FileFault>(take(it->second, delay));
}

HttpServer::HttpServer() = default;

HttpServer::~HttpServer() {
    stop();
}

json HttpServer::failure(const std::string& message) {
    // The double braces around "valid" make an object; with a single pair, nlohmann would build
    // the array ["valid", false].
    return {{"code", -1}, {"msg", message}, {"data", {{"valid", false}}}};
}

void HttpServer::route(const std::string& name, RouteHandler handler, FailureShape failure) {
    route("/interface", name, std::move(handler), std::move(failure));
}

void HttpServer::route(const std::string& path, const std::string& name, RouteHandler handler,
                       FailureShape failure) {
    addRoute(path, name, Route{std::move(handler), std::move(failure), nullptr});
}

// Registered with an empty name, which find() uses when the request has no name or one that is not
// registered for this path.
void HttpServer::path(const std::string& path, RouteHandler handler, FailureShape failure) {
    route(path, "", std::move(handler), std::move(failure));
}

void HttpServer::rawPath(const std::string& path, RawHandler handler) {
    addRoute(path, "", Route{nullptr, nullptr, std::move(handler)});
}

void HttpServer::addRoute(const std::string& path, const std::string& name, Route route) {
    std::unique_lock lock(routesMutex_);
    // Registering the same path and name again replaces the earlier route.
    routes_[{routeKey(path), name}] = std::move(route);
}

// Expects a path already in routeKey() form, while the name must match exactly. Returns a copy, so
// the handler runs without the lock and may itself add routes. faultKey is set only when a route
// is found.
std::optional<HttpServer::Route> HttpServer::find(const std::string& path, const std::string& name,
                                                  std::string& faultKey) const {
    std::shared_lock lock(routesMutex_);
    if (!name.empty()) {
        if (auto it = routes_.find({path, name}); it != routes_.end()) {
            faultKey = name;
            return it->second;
        }
    }
    if (auto it = routes_.find({path, ""}); it != routes_.end()) {
        faultKey = path;
        return it->second;
    }
    return std::nullopt;
}

uint16_t HttpServer::start(const std::string& host, uint16_t port) {
    // Starting again is allowed: the old server is ended and its thread joined first.
    stop();
    server_ = std::make_unique<httplib::Server>();
    // Address reuse only: the library's default also shares the port with any other listener on it,
    // which would let a second platform start on a port that is taken. No delay: a reply goes out as
    // headers and body in two writes, and with Nagle's rule the body of every reply on a kept-alive
    // link waits for the peer's delayed acknowledgement (about 40 ms). Accepted links inherit it.
    server_->set_socket_options([](socket_t sock) {
        int yes = 1;
        ::setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
        ::setsockopt(sock, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
    });
    // A kept-alive link holds one worker for its whole life: enough workers for many clients at once,
    // and many requests per link.
    server_->new_task_queue = [] { return new httplib::ThreadPool(kWorkers); };
    server_->set_keep_alive_max_count(1000);
    // A quiet kept-alive link gives its worker back after 2 seconds.
    server_->set_keep_alive_timeout(2);
    server_->set_read_timeout(5, 0);
    // 8 MiB; httplib refuses a larger body before dispatch() sees it.
    server_->set_payload_max_length(size_t{8} << 20);
    auto handler = [this](const httplib::Request& req, httplib::Response& res) {
        Exchange ex{req, res};
        dispatch(ex);
    };
    server_->Get(".*", handler);
    server_->Post(".*", handler);

    int bound = -1;
    if (port == 0) {
        bound = server_->bind_to_any_port(host);
    } else if (server_->bind_to_port(host, port)) {
        bound = port;
    }
    if (bound <= 0) {
        server_.reset();
        throw std::runtime_error("http: cannot listen on " + host + ":" + std::to_string(port));
    }
    port_ = static_cast<uint16_t>(bound);
    // The thread uses a bare pointer, which holds because stop() joins it before it frees the
    // server.
    thread_ = std::thread([server = server_.get()] { server->listen_after_bind(); });
    // The listening socket is bound already; wait for the accept loop to run.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!server_->is_running() && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(milliseconds(1));
    }
    if (!server_->is_running()) {
        stop();
        throw std::runtime_error("http: server did not start");
    }
    return port_;
}

// The order matters: stopping makes listen_after_bind() return, the join waits for that, and only
// then is the server destroyed. Calling it with nothing running does nothing.
void HttpServer::stop() {
    if (server_) {
        server_->stop();
    }
    if (thread_.joinable()) {
        thread_.join();
    }
    server_.reset();
}

void HttpServer::dispatch(Exchange& ex) {
    const std::string slashes = collapseSlashes(ex.req.path);
    const std::string prefix = std::string(kPackagesPrefix) + "/";
    // Tested on the path with its case kept, since file names need it; lower case is used only for
    // finding routes.
    if (ex.req.method == "GET" && slashes.starts_with(prefix)) {
        serveFile(ex, slashes.substr(prefix.size()));
        return;
    }

    HttpRequest request;
    request.method = ex.req.method;
    request.path = lower(slashes);
    request.body = ex.req.body;
    // The query and a form body are decoded in one place and one way ("+" a blank, "%XX" a byte),
    // whatever content type the body came with.
    if (const size_t q = ex.req.target.find('?'); q != std::string::npos) {
        parseForm(std::string_view(ex.req.target).substr(q + 1), request.params);
    }
    if (ex.req.is_multipart_form_data()) {
        for (const auto& [key, part] : ex.req.files) {
            // A part without a file name is a plain form field and joins the parameters; one with
            // a name becomes an upload.
            if (part.filename.empty()) {
                request.params.emplace(key, part.content);
            } else {
                request.files.emplace(key, UploadedFile{part.filename, part.content_type, part.content});
            }
        }
    } else if (ex.req.method == "POST") {
        parseForm(ex.req.body, request.params);
    }
    // "route" comes before "action", which is read only when the first is missing or empty.
    std::string name = request.param("route");
    if (name.empty()) {
        name = request.param("action");
    }

    std::string faultKey;
    const std::optional<Route> route = find(request.path, name, faultKey);
    // Answered as a JSON failure and not as an HTTP error. No fault can apply, as there is no key
    // to look one up by.
    if (!route) {
        engine::log(engine::LogLevel::Info, "http: no route " + request.path + " " + name);
        ex.res.set_content(failure("unknown route").dump(), "application/json");
        return;
    }
    milliseconds delay{0};
    ReplyEdit edit;
    const RouteFault fault = faults_.takeRoute(faultKey, delay, &edit);
    if (delay.count() > 0) {
        // Holds up this worker alone; other requests go on.
        std::this_thread::sleep_for(delay);
    }
    const FailureShape refusal = route->failure ? route->failure : FailureShape(&HttpServer::failure);
    // The faults that return here answer without calling the handler, so the request changes
    // nothing on the handler's side.
    switch (fault) {
    case RouteFault::NoReply:
        cutShort(ex.res, failure("no reply").dump(), 0, "application/json");
        return;
    case RouteFault::NotJson:
        ex.res.set_content("<html><body>Service Unavailable</body></html>", "text/html");
        return;
    case RouteFault::FailureReply:
        if (route->raw) {
            ex.res.status = 404;
            ex.res.set_content("not found", "text/plain");
        } else {
            ex.res.set_content(refusal("service failure").dump(), "application/json");
        }
        return;
    case RouteFault::ServerError:
        ex.res.status = 500;
        ex.res.set_content("", "text/plain");
        return;
    // These need the handler's reply first: its effects take place even though the client is then
    // told of a failure.
    case RouteFault::InvalidReply:
    case RouteFault::CodeNotZero:
    case RouteFault::None:
        break;
    }
    try {
        // Raw replies leave here as they are, so the two reply faults and the edit below do not
        // touch them.
        if (route->raw) {
            RawReply reply = route->raw(request);
            ex.res.status = reply.status;
            ex.res.set_content(std::move(reply.body), reply.contentType);
            return;
        }
        json reply = route->handler(request);
        if (fault == RouteFault::InvalidReply) {
            // Indexing by name throws on an array or a text, so any other shape is replaced first.
            // A reply whose data is [1] ends up with data {"valid": false}; its other fields stay.
            if (!reply.is_object()) {
                reply = json::object();
            }
            if (!reply["data"].is_object()) {
                reply["data"] = json::object();
            }
            reply["data"]["valid"] = false;
        } else if (fault == RouteFault::CodeNotZero) {
            if (!reply.is_object()) {
                reply = json::object();
            }
            reply["code"] = 1;
        }
        // Runs last, so the edit sees the reply with the fault already in it and has the final
        // word.
        if (edit) {
            edit(reply);
        }
        // A stored text that is not valid UTF-8 (typed by a player) must not fail the whole reply.
        ex.res.set_content(reply.dump(-1, ' ', false, json::error_handler_t::replace), "application/json");
    } catch (const std::exception& e) {
        // Never the request's values: they may carry signatures or passwords.
        engine::log(engine::LogLevel::Error, "http: route " + faultKey + " failed: " + e.what());
        // Replaces the status of a reply that was half made; the body keeps the route's own
        // failure shape.
        ex.res.status = 500;
        ex.res.set_content(refusal("server error").dump(), "application/json");
    }
}

// The file is read before the delay, so what is published during the wait does not change this
// reply. A use of the fault is spent even when there is no such file.
void HttpServer::serveFile(Exchange& ex, const std::string& servedPath) {
    std::optional<std::string> bytes;
    if (publisher_) {
        bytes = publisher_->read(servedPath);
    }
    milliseconds delay{0};
    const FileFault fault = faults_.takeFile(servedPath, delay);
    if (delay.count() > 0) {
        std::this_thread::sleep_for(delay);
    }
    if (!bytes || fault == FileFault::Missing) {
        ex.res.status = 404;
        ex.res.set_content("not found", "text/plain");
        return;
    }
    const std::string type = contentTypeOf(servedPath);
    switch (fault) {
    case FileFault::Truncate: {
        // The full length is announced and half is sent: of 101 bytes, 50 arrive before the link
        // breaks.
        const size_t half = bytes->size() / 2;
        cutShort(ex.res, std::move(*bytes), half, type);
        return;
    }
    case FileFault::Corrupt: {
        std::string& b = *bytes;
        if (!b.empty()) {
            // Changes up to 16 bytes from the middle on; in a file of 10 bytes, those at 5 to 9.
            // The length stays right, so a client can notice only by checking the content.
            const size_t from = b.size() / 2;
            for (size_t i = from; i < std::min(b.size(), from + 16); ++i) {
                b[i] = static_cast<char>(b[i] ^ 0x5A);
            }
        }
        break;
    }
    case FileFault::Hostile:
        // publisher_ is set here, as bytes came from it. When it has no such archive for this
        // path, the real file is sent.
        if (auto hostile = publisher_->hostileArchive(servedPath)) {
            bytes = std::move(hostile);
        }
        break;
    case FileFault::Oversized:
        flood(ex.res, std::move(*bytes), type);
        return;
    case FileFault::Missing:
    case FileFault::None:
        break;
    }
    ex.res.set_content(std::move(*bytes), type);
}

} // namespace localplatform
