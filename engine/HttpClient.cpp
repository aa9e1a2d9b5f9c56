/*
 * Runs HTTP transfers through libcurl on one worker thread and reports each outcome through a
 * callback. A send copies the request into a shared HttpTransfer, queues it under the mutex and
 * wakes the worker. The worker's loop begins it on the multi handle, gathers the body, frees the
 * curl objects and posts deliver() to Completions. Cancelling marks the transfer finished at once,
 * which silences a delivery already queued, and leaves the worker to drop it by id. While the
 * worker runs, other threads touch the multi handle only to wake it.
 */
#include "engine/HttpClient.h"

#include "engine/Completions.h"
#include "engine/Guard.h"
#include "engine/Log.h"

#include <curl/curl.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cmath>
#include <mutex>
#include <set>
#include <thread>
#include <unordered_map>

namespace engine {

// Everything one send needs, shared by the request (to cancel), the worker (while the transfer runs)
// and the queued completion.
struct HttpTransfer {
    // Unique per send, so an abort names one attempt and not a later one from the same request.
    uint64_t id = 0;
    std::string method;
    std::string url;
    HttpRequest::Headers headers;
    std::string body;
    long timeoutMs = 0;
    std::string hostAddress;

    // Main thread only.
    HttpRequest::Callback done;
    // Set by deliver() or cancel(), whichever comes first; the other then does nothing.
    bool finished = false;

    // Worker thread only.
    CURL* easy = nullptr;
    // libcurl does not copy these two lists, so they must live until the easy handle is cleaned
    // up.
    curl_slist* headerList = nullptr;
    curl_slist* resolveList = nullptr;
    std::string received;
    char errorText[CURL_ERROR_SIZE] = {};
};

namespace {

std::string upper(std::string text) {
    // The unsigned char parameter matters: toupper() is undefined for negative values, which a
    // plain char may hold.
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return text;
}

// HTTP header names are case-insensitive.
bool sameName(const std::string& a, const std::string& b) {
    return upper(a) == upper(b);
}

// The standard method names are case-insensitive and sent in upper case; others pass unchanged.
std::string wireMethod(const std::string& method) {
    static const char* const standard[] = {"DELETE", "GET", "HEAD", "OPTIONS", "POST", "PUT"};
    const std::string up = upper(method);
    for (const char* name : standard) {
        if (up == name) {
            return up;
        }
    }
    return method;
}

// Used for log lines, so values carried in a query stay out of the log. Without a "?" find() gives
// npos and the whole URL is returned.
std::string withoutQuery(const std::string& url) {
    return url.substr(0, url.find('?'));
}

// libcurl may call this many times per response. Returning a count other than the one offered
// would make it abort the transfer.
size_t collect(char* data, size_t size, size_t count, void* user) {
    auto* transfer = static_cast<HttpTransfer*>(user);
    transfer->received.append(data, size * count);
    return size * count;
}

void deliver(const std::shared_ptr<HttpTransfer>& transfer, const HttpResponse& response) {
    if (transfer->finished) {
        return;
    }
    // Marked and emptied before the callback runs, so the callback may call send() again on the
    // same request.
    transfer->finished = true;
    HttpRequest::Callback done = std::move(transfer->done);
    transfer->done = nullptr;
    // A status of 0 means that no HTTP response was obtained; an answer such as 404 is not logged
    // as a failure here.
    if (response.status == 0) {
        log(LogLevel::Warn,
            "HTTP " + transfer->method + " " + withoutQuery(transfer->url) + " failed: " + response.error);
    }
    if (done) {
        guarded("HTTP completion", [&] { done(response); });
    }
}

} // namespace

struct HttpClient::Impl {
    Impl() {
        // The completion queue must outlive the worker, which posts to it until it stops.
        Completions::instance();
        curl_global_init(CURL_GLOBAL_DEFAULT);
        multi = curl_multi_init();
        worker = std::thread([this] { loop(); });
    }

    // The flag is set under the mutex and the wakeup ends the poll early. The worker must be
    // joined before the multi handle is cleaned up, because the loop uses it until it returns.
    ~Impl() {
        {
            std::lock_guard lock(mutex);
            stopping = true;
        }
        curl_multi_wakeup(multi);
        worker.join();
        curl_multi_cleanup(multi);
        curl_global_cleanup();
    }

    void loop();
    bool begin(HttpTransfer& t, std::string& error);
    void release(HttpTransfer& t);
    void finish(CURL* easy, CURLcode result);

    // Guards stopping, toStart, toAbort and caFile.
    mutable std::mutex mutex;
    bool stopping = false;
    std::vector<std::shared_ptr<HttpTransfer>> toStart;
    std::vector<uint64_t> toAbort;
    std::string caFile;
    // Counts transfers from start() until the worker lets go of them, queued ones included. It can
    // reach 0 before the last callback has run.
    std::atomic<size_t> inProgress{0};

    CURLM* multi = nullptr;
    std::thread worker;
    // Worker thread only.
    std::unordered_map<uint64_t, std::shared_ptr<HttpTransfer>> active;
    // Keys of the form host:port whose address override is still in the multi handle's name cache.
    std::set<std::string> overridden;
};

// Each round takes over the queued work, drops aborted transfers, begins new ones, lets curl make
// progress, and then sleeps until there is activity.
void HttpClient::Impl::loop() {
    for (;;) {
        std::vector<std::shared_ptr<HttpTransfer>> starting;
        std::vector<uint64_t> aborting;
        {
            std::lock_guard lock(mutex);
            if (stopping) {
                break;
            }
            // Swapping keeps the lock short, so start() and abort() never wait for network work.
            starting.swap(toStart);
            aborting.swap(toAbort);
        }
        for (uint64_t id : aborting) {
            // An id that is not active has either finished already, and been counted down there,
            // or is still in this round's starting list.
            if (auto it = active.find(id); it != active.end()) {
                release(*it->second);
                active.erase(it);
                --inProgress;
            }
        }
        for (auto& t : starting) {
            // Sent and cancelled before the worker woke: the transfer is dropped without ever
            // touching the network.
            if (std::find(aborting.begin(), aborting.end(), t->id) != aborting.end()) {
                --inProgress;
                continue;
            }
            std::string error;
            if (!begin(*t, error)) {
                release(*t);
                --inProgress;
                HttpResponse response;
                response.error = error;
                // Even a failure to start is posted, so the callback never runs inside send().
                Completions::instance().post([t, response] { deliver(t, response); });
                continue;
            }
            active.emplace(t->id, t);
        }

        int running = 0;
        curl_multi_perform(multi, &running);
        int left = 0;
        while (CURLMsg* message = curl_multi_info_read(multi, &left)) {
            if (message->msg == CURLMSG_DONE) {
                // The result is passed by value because the message becomes invalid once finish()
                // removes its easy handle.
                finish(message->easy_handle, message->data.result);
            }
        }
        // Waits for socket activity, a wakeup, or at most one second. A wakeup sent before the
        // poll starts makes it return at once, so work queued just after the swap is not left
        // waiting.
        curl_multi_poll(multi, nullptr, 0, 1000, nullptr);
    }
    // Transfers still active at shutdown are freed without a delivery.
    for (auto& [id, t] : active) {
        release(*t);
    }
    active.clear();
}

// Sets up the easy handle and adds it to the multi handle. On false, error is filled and the
// caller must call release(), which copes with a half-prepared transfer.
bool HttpClient::Impl::begin(HttpTransfer& t, std::string& error) {
    CURL* easy = curl_easy_init();
    if (!easy) {
        error = "cannot create a transfer";
        return false;
    }
    t.easy = easy;
    // Lets finish() get from the easy handle back to its transfer. The error buffer below also
    // lies inside t, so t must outlive the handle.
    curl_easy_setopt(easy, CURLOPT_PRIVATE, &t);
    curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, t.errorText);
    // Without this libcurl may use signals for timeouts, which does not suit a program with
    // several threads.
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    // The "*" matches every host, so proxy settings from the environment are not used.
    curl_easy_setopt(easy, CURLOPT_NOPROXY, "*");
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(easy, CURLOPT_MAXREDIRS, 5L);
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
    {
        std::lock_guard lock(mutex);
        // Read as the transfer begins, so a changed path applies to transfers begun later. Without
        // one, libcurl's own default stays in force.
        if (!caFile.empty()) {
            curl_easy_setopt(easy, CURLOPT_CAINFO, caFile.c_str());
        }
    }
    curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, t.timeoutMs);
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, collect);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, &t);
    if (curl_easy_setopt(easy, CURLOPT_URL, t.url.c_str()) != CURLE_OK) {
        error = "bad URL";
        return false;
    }

    const std::string method = wireMethod(t.method);
    if (method == "GET") {
        curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L);
    } else if (method == "HEAD") {
        curl_easy_setopt(easy, CURLOPT_NOBODY, 1L);
    } else {
        // A POST always sets its size, even 0, so that libcurl does not try to read a body from
        // elsewhere. The explicit size also allows NUL bytes.
        if (method == "POST" || !t.body.empty()) {
            curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(t.body.size()));
            // libcurl keeps this pointer without copying the data, so t.body must not change while
            // the transfer runs.
            curl_easy_setopt(easy, CURLOPT_POSTFIELDS, t.body.data());
        }
        if (method != "POST") {
            // Replaces only the verb: a PUT with a body is sent the way a POST is, and a DELETE
            // without one the way a GET is.
            curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, method.c_str());
        }
    }

    // No "Expect: 100-continue" round trip before a body.
    t.headerList = curl_slist_append(t.headerList, "Expect:");
    for (const auto& [name, value] : t.headers) {
        t.headerList = curl_slist_append(t.headerList, (name + ": " + value).c_str());
    }
    curl_easy_setopt(easy, CURLOPT_HTTPHEADER, t.headerList);

    // The address override goes into the multi handle's shared name cache, so it is taken out again
    // before a later request to the same host and port that has no override.
    CURLU* parts = curl_url();
    char* host = nullptr;
    char* port = nullptr;
    // CURLU_DEFAULT_PORT fills in the scheme's port when the URL names none, so an https URL for
    // host "h" gives the key "h:443".
    const bool parsed = curl_url_set(parts, CURLUPART_URL, t.url.c_str(), 0) == CURLUE_OK &&
                        curl_url_get(parts, CURLUPART_HOST, &host, 0) == CURLUE_OK &&
                        curl_url_get(parts, CURLUPART_PORT, &port, CURLU_DEFAULT_PORT) == CURLUE_OK;
    const std::string key = parsed ? std::string(host) + ":" + port : std::string();
    curl_free(host);
    curl_free(port);
    curl_url_cleanup(parts);
    if (!t.hostAddress.empty()) {
        if (!parsed) {
            error = "bad URL";
            return false;
        }
        // Only an IPv6 address contains a colon; the brackets keep its colons apart from those
        // that separate host, port and address.
        const bool v6 = t.hostAddress.find(':') != std::string::npos;
        const std::string address = v6 ? "[" + t.hostAddress + "]" : t.hostAddress;
        // The "-" entry clears what the cache holds for this key before the new address is added.
        t.resolveList = curl_slist_append(t.resolveList, ("-" + key).c_str());
        t.resolveList = curl_slist_append(t.resolveList, (key + ":" + address).c_str());
        overridden.insert(key);
    } else if (parsed && overridden.erase(key) > 0) {
        t.resolveList = curl_slist_append(t.resolveList, ("-" + key).c_str());
    }
    if (t.resolveList) {
        curl_easy_setopt(easy, CURLOPT_RESOLVE, t.resolveList);
    }

    if (curl_multi_add_handle(multi, easy) != CURLM_OK) {
        error = "cannot start the transfer";
        return false;
    }
    return true;
}

// The easy handle leaves the multi handle before it is cleaned up, and the lists are freed only
// after that, as the handle refers to them. The pointers are reset, so a second call does nothing.
void HttpClient::Impl::release(HttpTransfer& t) {
    if (t.easy) {
        curl_multi_remove_handle(multi, t.easy);
        curl_easy_cleanup(t.easy);
        t.easy = nullptr;
    }
    curl_slist_free_all(t.headerList);
    t.headerList = nullptr;
    curl_slist_free_all(t.resolveList);
    t.resolveList = nullptr;
}

void HttpClient::Impl::finish(CURL* easy, CURLcode result) {
    HttpTransfer* raw = nullptr;
    curl_easy_getinfo(easy, CURLINFO_PRIVATE, &raw);
    auto it = raw ? active.find(raw->id) : active.end();
    if (it == active.end()) {
        return;
    }
    // This copy keeps the transfer alive once the map entry is gone; raw would otherwise be left
    // dangling.
    std::shared_ptr<HttpTransfer> t = it->second;
    active.erase(it);

    HttpResponse response;
    if (result == CURLE_OK) {
        curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &response.status);
        // Only a completed transfer hands over its body; a partial one is discarded below.
        response.body = std::move(t->received);
    } else {
        // The buffer holds the more detailed text when libcurl wrote one; otherwise the general
        // text for the code is used.
        response.error = t->errorText[0] ? t->errorText : curl_easy_strerror(result);
    }
    t->received.clear();
    release(*t);
    --inProgress;
    Completions::instance().post([t, response = std::move(response)] { deliver(t, response); });
}

HttpClient& HttpClient::getInstance() {
    static HttpClient instance;
    return instance;
}

HttpClient::HttpClient()
    : impl_(std::make_unique<Impl>()) {}

HttpClient::~HttpClient() = default;

void HttpClient::setCaFile(std::string path) {
    std::lock_guard lock(impl_->mutex);
    impl_->caFile = std::move(path);
}

size_t HttpClient::transfersInProgress() const {
    return impl_->inProgress;
}

void HttpClient::start(std::shared_ptr<HttpTransfer> transfer) {
    {
        std::lock_guard lock(impl_->mutex);
        // Counted under the lock before the worker can take the transfer, so its decrement cannot
        // come first.
        ++impl_->inProgress;
        impl_->toStart.push_back(std::move(transfer));
    }
    curl_multi_wakeup(impl_->multi);
}

void HttpClient::abort(std::shared_ptr<HttpTransfer> transfer) {
    {
        std::lock_guard lock(impl_->mutex);
        impl_->toAbort.push_back(transfer->id);
    }
    curl_multi_wakeup(impl_->multi);
}

void HttpRequest::setHeader(const std::string& name, std::string value) {
    for (auto& [existing, current] : headers_) {
        if (sameName(existing, name)) {
            // The header keeps its place and its first spelling; only the value is replaced.
            current = std::move(value);
            return;
        }
    }
    headers_.emplace_back(name, std::move(value));
}

bool HttpRequest::inFlight() const {
    return transfer_ && !transfer_->finished;
}

bool HttpRequest::send(Callback done) {
    if (inFlight()) {
        log(LogLevel::Warn, "HTTP request to " + withoutQuery(url_) + " is already in flight");
        return false;
    }
    static std::atomic<uint64_t> nextId{1};
    // Each send gets its own copy of the settings, so changing the request afterwards does not
    // affect a running transfer.
    auto t = std::make_shared<HttpTransfer>();
    t->id = nextId++;
    t->method = method_;
    t->url = url_;
    t->headers = headers_;
    const std::string method = wireMethod(method_);
    if (method != "GET" && method != "HEAD") {
        t->body = body_;
    }
    // Rounded up, so 0.0004 s becomes 1 ms rather than 0, which libcurl reads as no limit. Zero,
    // negative, non-finite or huge values (2,000,000 s and more) fall back to the default; the
    // bound also keeps the cast within a 32-bit long.
    const double ms = std::isfinite(timeoutSeconds_) ? std::ceil(timeoutSeconds_ * 1000.0) : 0.0;
    t->timeoutMs =
        ms > 0.0 && ms < 2.0e9 ? static_cast<long>(ms) : static_cast<long>(kDefaultTimeoutSeconds * 1000);
    t->hostAddress = hostAddress_;
    t->done = std::move(done);
    transfer_ = t;
    log(LogLevel::Debug, "HTTP " + method + " " + withoutQuery(url_));
    HttpClient::getInstance().start(std::move(t));
    return true;
}

void HttpRequest::cancel() {
    if (!inFlight()) {
        return;
    }
    transfer_->finished = true;
    // Frees whatever the callback captured now, without waiting for the worker to drop the
    // transfer.
    transfer_->done = nullptr;
    HttpClient::getInstance().abort(transfer_);
}

} // namespace engine
