#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace engine {

struct HttpTransfer;

// The end of one request, as the main thread receives it.
struct HttpResponse {
    int readyState = 4;
    // HTTP status of the final reply; 0 when the transport failed (no connection, time-out, TLS).
    long status = 0;
    std::string body;
    // Why the transport failed; empty when a reply arrived.
    std::string error;
};

// One HTTP request. Configure it, then send(): the transfer runs on the HTTP worker and `done` runs
// exactly once on the main thread (during Completions::run) with ready state 4, unless cancel() comes
// first. The request may be dropped after send(); the transfer keeps what it needs.
//
// Methods: GET, POST and the other standard names (DELETE, HEAD, OPTIONS, PUT) are matched without
// regard to case and sent in upper case; any other method text is sent unchanged. GET and HEAD send no
// body. Main thread only.
class HttpRequest {
public:
    using Callback = std::function<void(const HttpResponse&)>;
    using Headers = std::vector<std::pair<std::string, std::string>>;
    static constexpr double kDefaultTimeoutSeconds = 30.0;

    HttpRequest() = default;
    HttpRequest(std::string method, std::string url)
        : method_(std::move(method))
        , url_(std::move(url)) {}

    void setMethod(std::string method) { method_ = std::move(method); }
    const std::string& method() const { return method_; }
    void setUrl(std::string url) { url_ = std::move(url); }
    const std::string& url() const { return url_; }
    // Sets a header, replacing an earlier one of the same name (names compare without case).
    void setHeader(const std::string& name, std::string value);
    const Headers& headers() const { return headers_; }
    void setBody(std::string bytes) { body_ = std::move(bytes); }
    const std::string& body() const { return body_; }
    // Whole-transfer limit in seconds of wall-clock time (30 s unless set).
    void setTimeout(double seconds) { timeoutSeconds_ = seconds; }
    double timeout() const { return timeoutSeconds_; }
    // Connects to this IPv4 address instead of looking up the URL's host. The host name still goes in
    // the request and the server's certificate is still checked against it.
    void setHostAddress(std::string address) { hostAddress_ = std::move(address); }
    const std::string& hostAddress() const { return hostAddress_; }

    // Starts the transfer. False, and nothing sent, while this request's previous send is in flight.
    bool send(Callback done);
    // Suppresses the completion of the transfer in flight (also one already queued) and aborts it.
    void cancel();
    bool inFlight() const;

private:
    std::string method_ = "GET";
    std::string url_;
    Headers headers_;
    std::string body_;
    double timeoutSeconds_ = kDefaultTimeoutSeconds;
    std::string hostAddress_;
    std::shared_ptr<HttpTransfer> transfer_;
};

// The HTTP worker: one thread running every transfer on libcurl's multi interface. Many transfers may
// be in flight; their completions are posted in the order the replies end. https is always verified
// against the trusted certificates; proxies from the environment are never used.
class HttpClient {
public:
    static HttpClient& getInstance();

    // Trusted certificates (a PEM file) for https instead of the system's store; "" restores the system
    // store. For a local platform serving development certificates, and for tests.
    void setCaFile(std::string path);
    // Transfers started and not yet ended or aborted on the worker.
    size_t transfersInProgress() const;

    ~HttpClient();
    HttpClient(const HttpClient&) = delete;
    HttpClient& operator=(const HttpClient&) = delete;

private:
    friend class HttpRequest;
    HttpClient();
    void start(std::shared_ptr<HttpTransfer> transfer);
    void abort(std::shared_ptr<HttpTransfer> transfer);

    struct Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace engine
