// Load on localplatform over loopback: HTTP requests on kept-alive links (an unsigned route, a signed
// route, and a minimal server of the same library beside them), and guest logons on the logon server
// (returning guests, and new guests), from 1 to 64 clients at once. Every point is bounded in time and
// in requests; the program ends by itself and prints one line per point.
//
//   bench_platform_load [--seconds S] [--most N] [--only http|logon]

#include "client/header/CMD_LogonServer.h"
#include "client/header/Protocol.h"
#include "localplatform/Platform.h"
#include "localplatform/logon/Records.h"
#include "native/Frame.h"
#include "tests/support/TestFiles.h"

#include <httplib.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

using steady = std::chrono::steady_clock;

// Measures rate and latency of HTTP requests and guest logons against a platform started inside
// this process. Each point goes through one driver, which runs client threads on a callback until
// time or budget is spent and returns successes, percentiles and failures for printing. HTTP
// points are compared with a bare server measured just before at the same client count, returning
// guests with their single-client point. Accounts, signed URLs and the first logons of returning
// guests are made before the timed part.
struct Limits {
    double seconds = 2;
    long most = 200000; // requests of one point, all clients together
};

// done counts successes alone, so rate() and the percentiles leave failed calls out; seconds is
// the time measured, not the limit asked for.
struct Result {
    long done = 0;
    long failed = 0;
    double seconds = 0;
    double p50Ms = 0;
    double p99Ms = 0;
    double rate() const { return seconds > 0 ? static_cast<double>(done) / seconds : 0; }
};

// Runs `clients` threads, each calling `one(client)` (true when it succeeded) until the time or the
// request budget is spent.
Result drive(int clients, const Limits& limits, const std::function<bool(int)>& one,
             const std::function<void(int)>& prepare = {}) {
    // Preparing happens on the calling thread before the clock starts, so it is neither timed nor
    // run concurrently.
    if (prepare) {
        for (int c = 0; c < clients; ++c) {
            prepare(c);
        }
    }
    std::atomic<long> budget{limits.most};
    std::atomic<long> failed{0};
    std::mutex mutex;
    std::vector<double> latencies;
    const auto start = steady::now();
    const auto deadline = start + std::chrono::milliseconds(static_cast<long>(limits.seconds * 1000));
    std::vector<std::thread> threads;
    for (int c = 0; c < clients; ++c) {
        // `one` is called from all threads at once, so what it touches must be separate for each
        // client or safe to share. c is captured by value because the loop goes on changing it.
        threads.emplace_back([&, c] {
            std::vector<double> mine;
            // fetch_sub returns the value before the subtraction: a budget of 3 lets through the
            // calls that see 3, 2 and 1 and stops the one that sees 0. The deadline is tested only
            // between calls, so a call under way is finished and the point can overrun by its
            // length. Failed calls use up budget too.
            while (steady::now() < deadline && budget.fetch_sub(1) > 0) {
                const auto t0 = steady::now();
                if (!one(c)) {
                    ++failed;
                    continue;
                }
                mine.push_back(std::chrono::duration<double, std::milli>(steady::now() - t0).count());
            }
            std::lock_guard lock(mutex);
            latencies.insert(latencies.end(), mine.begin(), mine.end());
        });
    }
    for (auto& t : threads) {
        t.join();
    }
    Result r;
    r.seconds = std::chrono::duration<double>(steady::now() - start).count();
    r.done = static_cast<long>(latencies.size());
    r.failed = failed;
    if (!latencies.empty()) {
        std::sort(latencies.begin(), latencies.end());
        // With 200 samples p50 is the one at index 100 and p99 the one at 198; a single sample
        // serves as both. Without any success both stay 0.
        r.p50Ms = latencies[latencies.size() / 2];
        r.p99Ms = latencies[std::min(latencies.size() - 1, latencies.size() * 99 / 100)];
    }
    return r;
}

void print(const std::string& what, int clients, const Result& r, double reference = 0) {
    std::printf("%-28s clients %3d  %9.0f /s  p50 %7.3f ms  p99 %7.3f ms  failed %ld", what.c_str(), clients,
                r.rate(), r.p50Ms, r.p99Ms, r.failed);
    // A reference of 0, the default and also the rate of a point without successes, prints no
    // ratio. 30000 /s against 40000 /s prints 0.75 x.
    if (reference > 0) {
        std::printf("  (%.2f x)", r.rate() / reference);
    }
    std::printf("\n");
    std::fflush(stdout);
}

// A minimal server of the same library: one fixed JSON reply, no delay, as many workers.
class MinimalServer {
public:
    MinimalServer() {
        // A kept-alive link holds its worker while it is open, so the pool has to be larger than
        // the 64 clients of the biggest point, or some would wait for a worker. The server takes
        // ownership of the pool.
        server_.new_task_queue = [] { return new httplib::ThreadPool(96); };
        server_.set_socket_options([](socket_t sock) {
            int yes = 1;
            ::setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
            ::setsockopt(sock, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
        });
        server_.set_keep_alive_max_count(1000);
        server_.Get("/interface", [](const httplib::Request&, httplib::Response& res) {
            res.set_content(R"({"code":0,"msg":"","data":{"valid":true,"Score":100}})", "application/json");
        });
        port_ = server_.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server_.listen_after_bind(); });
        // listen_after_bind blocks, hence the thread. Waiting here means the object is ready for
        // requests once constructed, so no point times the server's start.
        while (!server_.is_running()) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    ~MinimalServer() {
        server_.stop();
        thread_.join();
    }
    int port() const { return port_; }

private:
    httplib::Server server_;
    std::thread thread_;
    int port_ = 0;
};

// HTTP clients, one kept-alive link each.
Result httpPoint(int port, int clients, const Limits& limits, const std::function<std::string(int)>& target) {
    // One slot per client, sized before the threads start, so each thread uses only its own link
    // and no lock is needed.
    std::vector<std::unique_ptr<httplib::Client>> links(static_cast<size_t>(clients));
    return drive(
        clients, limits,
        [&](int c) {
            auto res = links[static_cast<size_t>(c)]->Get(target(c));
            // res is empty when no reply came, for example after the 10 second read timeout; that
            // and any status but 200 count as failed.
            return res && res->status == 200;
        },
        [&](int c) {
            links[static_cast<size_t>(c)] = std::make_unique<httplib::Client>("127.0.0.1", port);
            links[static_cast<size_t>(c)]->set_keep_alive(true);
            links[static_cast<size_t>(c)]->set_read_timeout(10, 0);
        });
}

// One guest logon on a new link: validation, the guest logon request, then everything up to the end
// of the server list.
bool guestLogon(int port, const std::string& validation, const std::string& machine) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        return false;
    }
    int yes = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
    localplatform::Record request;
    request.set("wModuleID", int64_t{0})
        .set("dwPlazaVersion", int64_t{0})
        .set("dwSpreaderGameID", int64_t{0})
        .set("szAgentID", "0")
        .set("cbDeviceType", int64_t{0})
        .set("szMachineID", machine)
        .set("szMobilePhone", "")
        .set("szGoogleAdid", "")
        .set("szDefaultTracker", "")
        .set("szEditionID", "");
    std::vector<uint8_t> out = native::frame::encodeValidation(validation);
    native::frame::append(out, client::MDM_MB_LOGON, client::SUB_MB_LOGON_VISITOR,
                          request.body(client::CMD_MB_LogonVisitor));
    // MSG_NOSIGNAL turns a closed peer into an error return instead of a SIGPIPE that would end
    // the program. Validation and request go out in one buffer, and a partial send counts as a
    // failure.
    bool ok = ::send(fd, out.data(), out.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(out.size());
    native::frame::Decoder decoder;
    bool logged = false;
    bool finished = false;
    uint8_t buffer[65536];
    while (ok && !finished) {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, 10000) <= 0) {
            ok = false;
            break;
        }
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        if (n <= 0 || !decoder.feed(std::span<const uint8_t>(buffer, static_cast<size_t>(n)))) {
            ok = false;
            break;
        }
        // One recv can bring part of a frame or several frames, so the complete ones are all taken
        // out before the next poll.
        while (auto f = decoder.next()) {
            if (f->main == client::MDM_MB_LOGON) {
                // A logon frame with any other sub command than success makes the whole attempt
                // fail.
                logged = f->sub == client::SUB_MB_LOGON_SUCCESS;
                ok = logged;
            } else if (f->main == client::MDM_MB_SERVER_LIST && f->sub == client::SUB_MB_LIST_FINISH) {
                finished = true;
            }
        }
    }
    ::close(fd);
    return ok && logged && finished;
}

} // namespace

int main(int argc, char** argv) {
    Limits limits;
    std::string only;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--seconds") == 0) {
            limits.seconds = std::clamp(std::atof(argv[i + 1]), 0.1, 30.0);
        } else if (std::strcmp(argv[i], "--most") == 0) {
            limits.most = std::clamp(std::atol(argv[i + 1]), 1L, 10'000'000L);
        } else if (std::strcmp(argv[i], "--only") == 0) {
            only = argv[i + 1];
        }
    }

    testsupport::TempFolder data;
    localplatform::Platform platform;
    localplatform::Config config;
    config.dataDir = data.path() + "platform";
    config.writeLaunchFile = false;
    platform.start(config);
    const std::string validation = platform.seed().validation();

    // Signed requests of logged-on users, one per client.
    const std::vector<int> httpClients =
        only.empty() || only == "http" ? std::vector<int>{1, 16, 64} : std::vector<int>{};
    std::vector<std::string> signedTargets;
    // 64 is the largest client count of the HTTP points, and a client's index picks its URL; a
    // larger point needs as many accounts here.
    for (int c = 0; c < 64; ++c) {
        localplatform::AccountSpec spec;
        spec.namePrefix = "Load";
        spec.machineId = "load-http-" + std::to_string(c);
        const auto account = platform.accounts().create(spec);
        const std::string dynamic = platform.accounts().issueDynamicPassword(account.userId);
        const std::string time = "1700000000";
        signedTargets.push_back("/interface?route=GetScoreInfo&userid=" + std::to_string(account.userId) +
                                "&time=" + time + "&signature=" +
                                localplatform::requestSignature(account.userId, dynamic, time,
                                                                platform.seed().setting("signatureKey")));
    }

    MinimalServer minimal;
    for (int clients : httpClients) {
        const Result reference = httpPoint(minimal.port(), clients, limits, [](int) { return "/interface"; });
        print("http minimal server", clients, reference);
        print("http Init", clients,
              httpPoint(platform.httpPort(), clients, limits, [](int) { return "/interface?route=Init"; }),
              reference.rate());
        print("http GetScoreInfo (signed)", clients,
              httpPoint(platform.httpPort(), clients, limits,
                        [&](int c) { return signedTargets[static_cast<size_t>(c)]; }),
              reference.rate());
    }

    // Returning guests: every client logs on again and again with its own machine.
    double single = 0;
    const std::vector<int> logonClients =
        only.empty() || only == "logon" ? std::vector<int>{1, 8, 16, 64} : std::vector<int>{};
    for (int clients : logonClients) {
        for (int c = 0; c < clients; ++c) {
            // The first logon of each machine is left untimed, so that the timed ones come from
            // machines the server has already met. Its result is not looked at.
            guestLogon(platform.logonPort(), validation, "load-guest-" + std::to_string(c));
        }
        const Result r = drive(clients, limits, [&](int c) {
            return guestLogon(platform.logonPort(), validation, "load-guest-" + std::to_string(c));
        });
        // The list begins with 1, so this is set before the first print: that point shows 1.00 x
        // and the later ones their gain over a single client.
        if (clients == 1) {
            single = r.rate();
        }
        print("logon returning guest", clients, r, single);
    }
    // New guests: a machine never seen before on every logon.
    std::atomic<long> fresh{0};
    for (int clients : logonClients.empty() ? std::vector<int>{} : std::vector<int>{1, 16}) {
        Limits few = limits;
        // Each of these logons names a new machine, so the cap of 2000 bounds how many guests one
        // point can add.
        few.most = std::min(limits.most, 2000L);
        print("logon new guest", clients, drive(clients, few, [&](int) {
                  return guestLogon(platform.logonPort(), validation, "load-new-" + std::to_string(++fresh));
              }));
    }
    platform.stop();
    return 0;
}
