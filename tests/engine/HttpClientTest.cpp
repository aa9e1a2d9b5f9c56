/*
 * Exercises the engine's HTTP client end to end over real loopback sockets, from sending a request
 * to the reply handed to its callback. The fixture starts a cpp-httplib server on its own thread,
 * and the tests send requests from the main thread, then pump engine::Completions there until the
 * callback has run or a wall-clock limit passes. Server handlers and test code share a gate and a
 * log of seen requests, both under one mutex; the gate holds back the /slow reply so that a test
 * decides when a transfer may finish. A raw socket listener checks the exact request line and
 * body, and a TLS server with a certificate made on the spot checks host name verification. The
 * client and the completion queue are process-wide singletons, so the fixture resets them around
 * each test.
 */
#include "engine/HttpClient.h"

#include "engine/Completions.h"
#include "engine/Guard.h"
#include "tests/engine/ServiceTestSupport.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <netinet/in.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <thread>

namespace {

using engine::HttpRequest;
using engine::HttpResponse;
using namespace std::chrono_literals;

// What the server saw of one request.
struct Seen {
    std::string method;
    std::string path;
    std::string body;
    std::string query;
    httplib::Headers headers;
};

// A cpp-httplib server on a free loopback port, run on its own thread.
class LocalServer {
public:
    explicit LocalServer(std::unique_ptr<httplib::Server> server)
        : server_(std::move(server)) {}
    // Destroying a joinable std::thread ends the process, so the server is stopped here even when
    // a test returns early from a failed ASSERT.
    ~LocalServer() { stop(); }

    httplib::Server& server() { return *server_; }

    int start() {
        // Binding on the calling thread makes the port known before the accept loop starts on the
        // other one. A failed bind shows up as a port that is not positive, which SetUp checks.
        port_ = server_->bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server_->listen_after_bind(); });
        const auto deadline = std::chrono::steady_clock::now() + 5s;
        // Returning only once the loop runs lets a caller stop the server straight away, as the
        // closed port test does; a stop that came too early would find nothing to stop and the
        // join could hang. The deadline keeps a server that fails to start from blocking the test
        // run.
        while (!server_->is_running() && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::yield();
        }
        return port_;
    }

    void stop() {
        // The joinable check makes a second call do nothing, so tests may call stop() themselves
        // and still leave it to TearDown or the destructor.
        if (thread_.joinable()) {
            server_->stop();
            thread_.join();
        }
    }

    int port() const { return port_; }

private:
    std::unique_ptr<httplib::Server> server_;
    std::thread thread_;
    int port_ = 0;
};

class HttpClientTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::Completions::instance().clear();
        engine::setRethrowCallbackErrors(true);
        serve(local.server());
        port = local.start();
        ASSERT_GT(port, 0);
    }

    // The gate has to open first: stopping the server waits for running handlers, and a /slow
    // handler would otherwise hold the join for up to 20 seconds.
    void TearDown() override {
        openGate();
        local.stop();
        engine::setRethrowCallbackErrors(false);
        engine::HttpClient::getInstance().setCaFile("");
        // Let aborted or timed-out transfers settle so the next test starts from a quiet worker.
        pumpUntil([] { return engine::HttpClient::getInstance().transfersInProgress() == 0; });
        engine::Completions::instance().run();
        engine::Completions::instance().clear();
    }

    // Routes shared by the plain and the TLS server.
    void serve(httplib::Server& s) {
        s.Get("/hello",
              [](const httplib::Request&, httplib::Response& res) { res.set_content("hi", "text/plain"); });
        s.Get("/page", [](const httplib::Request&, httplib::Response& res) {
            res.set_content("<html><body>Service unavailable</body></html>", "text/html");
        });
        // The digits in the path come back in the body, so /n/3 answers "reply 3" and a test can
        // tell which request a reply belongs to.
        s.Get(R"(/n/(\d+))", [](const httplib::Request& req, httplib::Response& res) {
            res.set_content("reply " + req.matches[1].str(), "text/plain");
        });
        // Echoes the Host header, which shows the name the client claimed to talk to whatever
        // address it connected to.
        s.Get("/host", [](const httplib::Request& req, httplib::Response& res) {
            res.set_content(req.get_header_value("Host"), "text/plain");
        });
        s.Get("/slow", [this](const httplib::Request&, httplib::Response& res) {
            std::unique_lock lock(mutex);
            // Waiting releases the mutex, so other handlers can still record requests meanwhile.
            // The 20 seconds exceed pumpUntil's default limit of 10, so a test sees "late" only
            // after it has opened the gate, yet a forgotten gate cannot block the server for good.
            gateCv.wait_for(lock, 20s, [this] { return gateOpen; });
            res.set_content("late", "text/plain");
        });
        s.Get("/redirect",
              [](const httplib::Request&, httplib::Response& res) { res.set_redirect("/hello"); });
        auto record = [this](const httplib::Request& req, httplib::Response& res) {
            std::lock_guard lock(mutex);
            std::string query;
            // Parameters are flattened to one string for easy comparison: ?sig=abc becomes
            // "sig=abc;".
            for (const auto& [k, v] : req.params) {
                query += k + "=" + v + ";";
            }
            seen_.push_back({req.method, req.path, req.body, query, req.headers});
            res.set_content("echo " + req.method, "text/plain");
        };
        s.Post("/echo", record);
        s.Get("/echo", record);
        // Each reply closes its connection, so stopping the server never waits on an idle keep-alive.
        s.set_keep_alive_max_count(1);
    }

    void openGate() {
        {
            // The flag changes under the mutex so that a handler between its check and its sleep
            // cannot miss the notification.
            std::lock_guard lock(mutex);
            gateOpen = true;
        }
        gateCv.notify_all();
    }

    std::string url(const std::string& path) const {
        // Valid only after SetUp has filled in the port.
        return "http://127.0.0.1:" + std::to_string(port) + path;
    }

    // Runs the completion phase until the condition holds, waiting on the wall clock for real I/O between
    // phases (engine time does not move).
    static void pumpUntil(const std::function<bool()>& done, std::chrono::seconds limit = 10s) {
        auto& completions = engine::Completions::instance();
        const auto deadline = std::chrono::steady_clock::now() + limit;
        while (!done() && std::chrono::steady_clock::now() < deadline) {
            // The short wait makes the loop look at the condition and the deadline again
            // regularly, which matters for conditions such as transfersInProgress() that may
            // change without a completion being queued. Running out of time is not reported here,
            // so callers check the outcome themselves.
            completions.waitForWork(50ms);
            completions.run();
        }
    }

    // Sends and waits for the one completion; counts completions to prove there is exactly one.
    HttpResponse exchange(HttpRequest& request) {
        std::optional<HttpResponse> got;
        int calls = 0;
        // EXPECT rather than ASSERT, because ASSERT returns without a value and this method has
        // one to return. The callback captures locals by reference, so it must not run after this
        // method has returned.
        EXPECT_TRUE(request.send([&](const HttpResponse& r) {
            ++calls;
            got = r;
        }));
        pumpUntil([&] { return got.has_value(); });
        // One more phase after the reply gives a wrongly queued second completion the chance to
        // run and push the count to 2.
        engine::Completions::instance().run();
        EXPECT_EQ(calls, 1);
        // After a timeout the caller gets a default response, so its own checks fail instead of an
        // empty optional being read.
        return got.value_or(HttpResponse{});
    }

    std::vector<Seen> seenRequests() {
        // Returns a copy made under the lock, since server threads may still be appending.
        std::lock_guard lock(mutex);
        return seen_;
    }

    // Guards gateOpen and seen_, which server threads and the test thread both touch.
    std::mutex mutex;
    std::condition_variable gateCv;
    bool gateOpen = false;
    std::vector<Seen> seen_;
    // Declared after the mutex, the condition variable and the log so that it is destroyed before
    // them; its handlers use all three.
    LocalServer local{std::make_unique<httplib::Server>()};
    int port = 0;
};

TEST_F(HttpClientTest, AGetCompletesOnceOnTheMainThreadWithTheReply) {
    const auto mainThread = std::this_thread::get_id();
    HttpRequest request("GET", url("/hello"));
    std::optional<HttpResponse> got;
    std::thread::id ranOn;
    int calls = 0;
    ASSERT_TRUE(request.send([&](const HttpResponse& r) {
        ++calls;
        ranOn = std::this_thread::get_id();
        got = r;
    }));
    // The reply may already have arrived by now, but the request has to count as in flight until
    // the completion phase has run on this thread.
    EXPECT_TRUE(request.inFlight());
    pumpUntil([&] { return got.has_value(); });
    for (int i = 0; i < 3; ++i) {
        engine::Completions::instance().run();
    }
    ASSERT_TRUE(got);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(ranOn, mainThread);
    EXPECT_EQ(got->readyState, 4);
    EXPECT_EQ(got->status, 200);
    EXPECT_EQ(got->body, "hi");
    EXPECT_EQ(got->error, "");
    EXPECT_FALSE(request.inFlight());

    // The same request object may be sent again once it has ended.
    EXPECT_EQ(exchange(request).body, "hi");
}

TEST_F(HttpClientTest, StatusAndBodyComeAsTheServerSentThem) {
    struct Case {
        std::string path;
        long status;
        std::string body;
    };
    // An HTTP error status is still a completed exchange: 404 comes with an empty error text. The
    // redirect is followed, so the caller sees the 200 and "hi" of /hello and not the 3xx reply.
    const Case cases[] = {
        {"/missing", 404, ""},
        {"/page", 200, "<html><body>Service unavailable</body></html>"},
        {"/redirect", 200, "hi"},
    };
    for (const auto& c : cases) {
        HttpRequest request("GET", url(c.path));
        const HttpResponse r = exchange(request);
        EXPECT_EQ(r.readyState, 4) << c.path;
        EXPECT_EQ(r.status, c.status) << c.path;
        EXPECT_EQ(r.body, c.body) << c.path;
        EXPECT_EQ(r.error, "") << c.path;
    }
}

TEST_F(HttpClientTest, TransportFailuresCompleteWithStatusZeroAndAnError) {
    // Starting and stopping a server yields a port that was free a moment ago and now has no
    // listener, so connecting to it is refused.
    LocalServer closed(std::make_unique<httplib::Server>());
    const int closedPort = closed.start();
    closed.stop();

    HttpRequest refused("GET", "http://127.0.0.1:" + std::to_string(closedPort) + "/hello");
    HttpRequest slow("GET", url("/slow"));
    // Far below the 20 seconds the gate can hold the reply, so the timeout is what ends this
    // transfer.
    slow.setTimeout(0.2);
    HttpRequest badUrl("GET", "http://[not a url/");
    HttpRequest wrongScheme("GET", "file:///etc/passwd");
    // exchange() also expects send() to return true, so even a malformed URL or a refused scheme
    // must be reported through the completion and not by the return value.
    for (HttpRequest* request : {&refused, &slow, &badUrl, &wrongScheme}) {
        const HttpResponse r = exchange(*request);
        EXPECT_EQ(r.readyState, 4) << request->url();
        EXPECT_EQ(r.status, 0) << request->url();
        EXPECT_NE(r.error, "") << request->url();
        EXPECT_EQ(r.body, "") << request->url();
    }
}

TEST_F(HttpClientTest, PostSendsTheBodyBytesAndTheHeaders) {
    HttpRequest request("POST", url("/echo?sig=abc"));
    // Over a megabyte: libcurl would otherwise ask "Expect: 100-continue" and wait for the answer.
    const std::string body = std::string("account=a%26b&pw=\0\xff", 19) + std::string(1100000, 'x');
    // The explicit length of 19 covers the 17 printable characters, the NUL and the 0xff byte;
    // without it the literal would end at the NUL. The body therefore proves that bytes pass
    // through uncut and that %26 is not decoded.
    request.setBody(body);
    // libcurl labels POST data as a URL-encoded form by default, and cpp-httplib adds the fields
    // of such a form to the request parameters. With this type the recorded query holds only what
    // came in the URL.
    request.setHeader("Content-Type", "application/octet-stream");
    request.setHeader("X-Token", "one");
    request.setHeader("x-token", "two");
    const HttpResponse r = exchange(request);
    EXPECT_EQ(r.status, 200);
    EXPECT_EQ(r.body, "echo POST");

    const auto seen = seenRequests();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].method, "POST");
    EXPECT_EQ(seen[0].body, body);
    EXPECT_EQ(seen[0].query, "sig=abc;");
    // httplib::Headers is a multimap that ignores case, so a count of 1 shows that the second
    // setHeader replaced the first value instead of adding another line.
    ASSERT_EQ(seen[0].headers.count("X-Token"), 1u) << "header names compare without case";
    EXPECT_EQ(seen[0].headers.find("X-Token")->second, "two");
    const auto type = seen[0].headers.find("Content-Type");
    ASSERT_NE(type, seen[0].headers.end());
    EXPECT_EQ(type->second, "application/octet-stream");
    EXPECT_EQ(seen[0].headers.count("Expect"), 0u);
}

// A bare HTTP/1.1 listener that records each request as it arrived on the wire, for methods that a
// framework server would refuse before any handler saw them.
class RawServer {
public:
    struct Request {
        std::string head;
        std::string body;
    };

    // The address is left with port 0, so the kernel picks a free port and getsockname reads it
    // back. The thread starts last, when the listener is ready and all members exist.
    RawServer() {
        listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            ::listen(listener_, 8) != 0 ||
            ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
            throw std::runtime_error("raw server cannot listen");
        }
        port_ = ntohs(address.sin_port);
        thread_ = std::thread([this] { serve(); });
    }

    // Shutting the listener down makes the blocked accept fail, which ends serve(). The descriptor
    // is closed only after the join, so its number cannot be reused while the thread might still
    // pass it to accept.
    ~RawServer() {
        ::shutdown(listener_, SHUT_RDWR);
        thread_.join();
        ::close(listener_);
    }

    int port() const { return port_; }

    std::vector<Request> requests() {
        std::lock_guard lock(mutex_);
        return requests_;
    }

private:
    void serve() {
        // Connections are handled one after another; further clients wait in the listen backlog.
        // That suffices here because the test sends its next request only after the previous
        // reply.
        for (;;) {
            const int connection = ::accept(listener_, nullptr, nullptr);
            if (connection < 0) {
                return;
            }
            handle(connection);
            ::close(connection);
        }
    }

    // Reads until the head and the announced body are complete, records both and answers with a
    // fixed 200. A peer that closes early or a failed read leaves nothing recorded and gets no
    // reply.
    void handle(int connection) {
        std::string data;
        char buffer[4096];
        size_t headEnd = std::string::npos;
        size_t wanted = 0;
        for (;;) {
            if (headEnd == std::string::npos) {
                // The search covers everything received so far, so a blank line split between two
                // reads is still found.
                headEnd = data.find("\r\n\r\n");
                if (headEnd != std::string::npos) {
                    std::string lower = data.substr(0, headEnd);
                    std::transform(lower.begin(), lower.end(), lower.begin(), ::tolower);
                    const auto at = lower.find("\r\ncontent-length:");
                    // The 17 skips the line break and "content-length:", and stoul then passes
                    // over the space and stops at the end of the digits. Without the header no
                    // body is expected, as for a plain GET.
                    wanted = at == std::string::npos ? 0 : std::stoul(lower.substr(at + 17));
                }
            }
            // The 4 is the blank line's "\r\n\r\n". With Content-Length 3 the loop ends once three
            // bytes have arrived after it.
            if (headEnd != std::string::npos && data.size() >= headEnd + 4 + wanted) {
                break;
            }
            const ssize_t n = ::recv(connection, buffer, sizeof buffer, 0);
            if (n <= 0) {
                return;
            }
            data.append(buffer, static_cast<size_t>(n));
        }
        {
            std::lock_guard lock(mutex_);
            // Recorded before the reply goes out, so a test that has its response is sure to find
            // the request in the list.
            requests_.push_back({data.substr(0, headEnd), data.substr(headEnd + 4, wanted)});
        }
        const std::string reply = "HTTP/1.1 200 OK\r\nContent-Length: 2\r\nConnection: close\r\n\r\nok";
        ::send(connection, reply.data(), reply.size(), MSG_NOSIGNAL);
    }

    int listener_ = -1;
    int port_ = 0;
    std::thread thread_;
    std::mutex mutex_;
    std::vector<Request> requests_;
};

TEST_F(HttpClientTest, MethodTextsReachTheServer) {
    struct Case {
        std::string method;
        std::string body;
        std::string requestLine;
        std::string wireBody;
    };
    // Known methods such as get, post and delete are sent in capitals, while "patch" keeps its
    // lower case, the same rule XMLHttpRequest follows. A body set on a GET is dropped; the other
    // methods send theirs.
    const Case cases[] = {
        {"GET", "", "GET /m HTTP/1.1", ""},
        {"get", "", "GET /m HTTP/1.1", ""},
        {"GET", "ignored", "GET /m HTTP/1.1", ""},
        {"post", "a=1", "POST /m HTTP/1.1", "a=1"},
        {"POST", "", "POST /m HTTP/1.1", ""},
        {"delete", "", "DELETE /m HTTP/1.1", ""},
        {"PUT", "whole", "PUT /m HTTP/1.1", "whole"},
        {"PATCH", "p=2", "PATCH /m HTTP/1.1", "p=2"},
        {"PROPFIND", "<x/>", "PROPFIND /m HTTP/1.1", "<x/>"},
        {"patch", "", "patch /m HTTP/1.1", ""},
    };
    RawServer raw;
    for (const auto& c : cases) {
        HttpRequest request(c.method, "http://127.0.0.1:" + std::to_string(raw.port()) + "/m");
        request.setBody(c.body);
        const HttpResponse r = exchange(request);
        EXPECT_EQ(r.status, 200) << c.method << ": " << r.error;
        EXPECT_EQ(r.body, "ok") << c.method;
        const auto seen = raw.requests();
        ASSERT_FALSE(seen.empty()) << c.method;
        // Requests go out one at a time, so the last entry belongs to this case. Cutting at the
        // first line break leaves only the request line.
        EXPECT_EQ(seen.back().head.substr(0, seen.back().head.find("\r\n")), c.requestLine) << c.method;
        EXPECT_EQ(seen.back().body, c.wireBody) << c.method;
    }
}

TEST_F(HttpClientTest, ManyRequestsRunAtOnceAndCompleteInReplyOrder) {
    std::vector<std::string> order;
    HttpRequest slow("GET", url("/slow"));
    ASSERT_TRUE(slow.send([&](const HttpResponse& r) { order.push_back(r.body); }));

    std::vector<HttpRequest> quick;
    // All requests are built before any is sent, because a growing vector moves its elements and
    // would do so to requests already in flight.
    for (int i = 0; i < 8; ++i) {
        quick.emplace_back("GET", url("/n/" + std::to_string(i)));
    }
    for (auto& request : quick) {
        ASSERT_TRUE(request.send([&](const HttpResponse& r) { order.push_back(r.body); }));
    }
    // Eight replies while the gate is still shut can only be the quick ones, which shows that the
    // held transfer does not block them.
    pumpUntil([&] { return order.size() == 8; });
    ASSERT_EQ(order.size(), 8u) << "the quick requests do not wait behind the slow one";
    // The quick replies may arrive in any order among themselves, so they are sorted before
    // comparing; single digits sort the same as text and as numbers.
    std::sort(order.begin(), order.end());
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(order[static_cast<size_t>(i)], "reply " + std::to_string(i));
    }

    openGate();
    pumpUntil([&] { return order.size() == 9; });
    ASSERT_EQ(order.size(), 9u);
    EXPECT_EQ(order.back(), "late");
}

TEST_F(HttpClientTest, ASecondSendWhileInFlightIsRefused) {
    HttpRequest request("GET", url("/slow"));
    int calls = 0;
    ASSERT_TRUE(request.send([&](const HttpResponse&) { ++calls; }));
    // The closed gate guarantees that the first send is still pending. Adding 100 makes a wrongly
    // accepted second callback stand out from a first one that ran twice.
    EXPECT_FALSE(request.send([&](const HttpResponse&) { calls += 100; }));
    openGate();
    pumpUntil([&] { return calls > 0; });
    engine::Completions::instance().run();
    EXPECT_EQ(calls, 1);
}

TEST_F(HttpClientTest, CancelInFlightSuppressesTheCompletionAndEndsTheTransfer) {
    // Lives outside the block because the callback refers to it and the request is destroyed at
    // the end of the block.
    bool cancelledRan = false;
    {
        HttpRequest request("GET", url("/slow"));
        ASSERT_TRUE(request.send([&](const HttpResponse&) { cancelledRan = true; }));
        request.cancel();
        EXPECT_FALSE(request.inFlight());
        // Cancelling a request that has already been cancelled must be harmless.
        request.cancel();
    }
    // The gate is still shut, so the count can reach zero in time only because cancelling ended
    // the transfer, not because the server replied.
    pumpUntil([] { return engine::HttpClient::getInstance().transfersInProgress() == 0; });
    EXPECT_EQ(engine::HttpClient::getInstance().transfersInProgress(), 0u);
    openGate();

    // A full exchange afterwards shows that the client still works, and its pumping gives a
    // leftover callback of the cancelled request the chance to run.
    HttpRequest after("GET", url("/hello"));
    EXPECT_EQ(exchange(after).body, "hi");
    engine::Completions::instance().run();
    EXPECT_FALSE(cancelledRan);
}

TEST_F(HttpClientTest, CancelAfterTheReplyIsQueuedStillSuppressesIt) {
    HttpRequest request("GET", url("/hello"));
    bool ran = false;
    ASSERT_TRUE(request.send([&](const HttpResponse&) { ran = true; }));
    auto& completions = engine::Completions::instance();
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    // Waits without calling run(), so the finished reply stays in the queue and cancel() hits the
    // gap between arrival and delivery.
    while (completions.pending() == 0 && std::chrono::steady_clock::now() < deadline) {
        completions.waitForWork(50ms);
    }
    ASSERT_GT(completions.pending(), 0u);
    request.cancel();
    completions.run();
    EXPECT_FALSE(ran);
}

TEST_F(HttpClientTest, AHostAddressOverrideConnectsThereAndKeepsTheHostName) {
    // Names under .test are reserved and do not resolve publicly, so this succeeds only if the
    // override supplies the address. The Host header must still carry the name and port from the
    // URL.
    HttpRequest request("GET", "http://gate.morvandel.test:" + std::to_string(port) + "/host");
    request.setHostAddress("127.0.0.1");
    const HttpResponse r = exchange(request);
    EXPECT_EQ(r.status, 200);
    EXPECT_EQ(r.body, "gate.morvandel.test:" + std::to_string(port));
}

TEST_F(HttpClientTest, LogLinesCarryNeitherQueriesNorBodies) {
    servicetest::LogCapture logs;
    HttpRequest post("POST", url("/echo?token=secret-query"));
    post.setBody("password=hunter2");
    EXPECT_EQ(exchange(post).status, 200);

    HttpRequest failing("GET", "http://127.0.0.1:1/x?token=secret-query");
    failing.setTimeout(2);
    EXPECT_EQ(exchange(failing).status, 0);

    // The two positive checks prove that both the successful and the failed request were logged;
    // without them the negative checks would also pass on an empty log.
    EXPECT_TRUE(logs.contains("/echo"));
    EXPECT_TRUE(logs.contains("127.0.0.1:1/x"));
    EXPECT_FALSE(logs.contains("secret-query"));
    EXPECT_FALSE(logs.contains("hunter2"));
}

// A self-signed certificate for one host name, written as PEM files.
struct Certificate {
    std::string certFile;
    std::string keyFile;
};

// The folder must end with a separator, because the file names are appended to it directly.
Certificate makeCertificate(const std::string& folder, const std::string& host) {
    EVP_PKEY* key = EVP_EC_gen("P-256");
    X509* cert = X509_new();
    // X.509 versions count from zero, so 2 means version 3, the one that allows extensions.
    X509_set_version(cert, 2);
    ASN1_INTEGER_set(X509_get_serialNumber(cert), 1);
    // Valid from an hour ago, which tolerates small clock differences, until a day from now.
    X509_gmtime_adj(X509_getm_notBefore(cert), -3600);
    X509_gmtime_adj(X509_getm_notAfter(cert), 86400);
    X509_set_pubkey(cert, key);
    X509_NAME* name = X509_get_subject_name(cert);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>(host.c_str()),
                               -1, -1, 0);
    // Issuer and subject are the same name, which makes the certificate self-signed.
    X509_set_issuer_name(cert, name);
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    X509V3_set_ctx(&ctx, cert, cert, nullptr, nullptr, 0);
    // Host name checks use the subject alternative name. The CA flag and keyCertSign let the same
    // certificate act as its own trust anchor when it is given as the CA file.
    const std::pair<int, std::string> extensions[] = {
        {NID_subject_alt_name, "DNS:" + host},
        {NID_basic_constraints, "critical,CA:TRUE"},
        {NID_key_usage, "critical,digitalSignature,keyCertSign"},
    };
    for (const auto& [nid, value] : extensions) {
        X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value.c_str());
        // X509_add_ext stores a copy, so the extension is still owned here and has to be freed.
        X509_add_ext(cert, ext, -1);
        X509_EXTENSION_free(ext);
    }
    // Signing comes last because the signature covers every field and extension set above.
    X509_sign(cert, key, EVP_sha256());

    Certificate out{folder + "cert.pem", folder + "key.pem"};
    if (FILE* f = std::fopen(out.certFile.c_str(), "w")) {
        PEM_write_X509(f, cert);
        std::fclose(f);
    }
    if (FILE* f = std::fopen(out.keyFile.c_str(), "w")) {
        // Without a cipher the key is written unencrypted, so the TLS server can load it with no
        // passphrase.
        PEM_write_PrivateKey(f, key, nullptr, nullptr, 0, nullptr, nullptr);
        std::fclose(f);
    }
    // The name taken from the certificate belongs to it and goes with it; the key has its own
    // reference and is freed separately.
    X509_free(cert);
    EVP_PKEY_free(key);
    return out;
}

TEST_F(HttpClientTest, HttpsIsVerifiedAgainstTheHostNameAlsoOnAnOverriddenAddress) {
    servicetest::TempFolder folder;
    const std::string host = "pay.morvandel.test";
    const Certificate certificate = makeCertificate(folder.path(), host);
    LocalServer tls(
        std::make_unique<httplib::SSLServer>(certificate.certFile.c_str(), certificate.keyFile.c_str()));
    serve(tls.server());
    const std::string tlsPort = std::to_string(tls.start());
    auto& client = engine::HttpClient::getInstance();

    struct Case {
        const char* what;
        std::string caFile;
        std::string url;
        std::string address;
        long status;
    };
    const Case cases[] = {
        {"untrusted certificate", "", "https://" + host + ":" + tlsPort + "/hello", "127.0.0.1", 0},
        {"trusted, by name on the resolved address", certificate.certFile,
         "https://" + host + ":" + tlsPort + "/hello", "127.0.0.1", 200},
        {"trusted, but the address put in place of the name", certificate.certFile,
         "https://127.0.0.1:" + tlsPort + "/hello", "", 0},
    };
    for (const auto& c : cases) {
        // The CA file belongs to the shared client and not to a request, so it is set before each
        // exchange, and TearDown sets it again for the tests that follow.
        client.setCaFile(c.caFile);
        HttpRequest request("GET", c.url);
        request.setHostAddress(c.address);
        const HttpResponse r = exchange(request);
        EXPECT_EQ(r.status, c.status) << c.what << ": " << r.error;
        EXPECT_EQ(r.body, c.status == 200 ? "hi" : "") << c.what;
    }
    tls.stop();
}

} // namespace
