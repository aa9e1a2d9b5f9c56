// The frame codec beside an allocate-and-copy of the same bytes, and the client socket beside a raw
// blocking socket client of the same framing, both against an in-process echo server on loopback.

#include "engine/Completions.h"
#include "native/ClientSocket.h"
#include "native/Frame.h"

#include <asio.hpp>
#include <benchmark/benchmark.h>

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>

namespace {

using namespace native;

// Byte i is i * 31 + 7 cut to eight bits: 7, 38, 69 and so on, with byte 9 wrapping from 286 to
// 30. As 31 is odd, all 256 values occur before the pattern repeats.
std::vector<uint8_t> bodyOf(size_t size) {
    std::vector<uint8_t> body(size);
    for (size_t i = 0; i < size; ++i) {
        body[i] = static_cast<uint8_t>(i * 31 + 7);
    }
    return body;
}

// ---- The codec --------------------------------------------------------------------------------------

void BM_FrameEncode(benchmark::State& state) {
    const auto body = bodyOf(static_cast<size_t>(state.range(0)));
    for (auto _ : state) {
        // The encoded frame is otherwise unused; DoNotOptimize keeps the compiler from dropping
        // the work being timed.
        benchmark::DoNotOptimize(frame::encode(3, 100, body));
    }
    // Counts body bytes alone, as the other two codec benchmarks do, so the three rates compare
    // directly.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}

void BM_FrameDecode(benchmark::State& state) {
    const auto bytes = *frame::encode(3, 100, bodyOf(static_cast<size_t>(state.range(0))));
    // One decoder serves every iteration: each pass feeds one whole frame and takes one out, so
    // its setup stays out of the timing.
    frame::Decoder decoder;
    for (auto _ : state) {
        decoder.feed(bytes);
        benchmark::DoNotOptimize(decoder.next());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}

// What any receiver does at the least: a buffer of the frame's size and a copy of its bytes.
void BM_AllocateAndCopy(benchmark::State& state) {
    const auto bytes = bodyOf(static_cast<size_t>(state.range(0)) + frame::kHeaderSize);
    for (auto _ : state) {
        std::vector<uint8_t> copy(bytes.begin(), bytes.end());
        benchmark::DoNotOptimize(copy.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}

// The sizes run 4, 8, 64, 512, 4096 and 16376: both ends of the range, with the powers of 8
// between them.
BENCHMARK(BM_FrameEncode)->RangeMultiplier(8)->Range(4, 16 * 1024 - 8);
BENCHMARK(BM_FrameDecode)->RangeMultiplier(8)->Range(4, 16 * 1024 - 8);
BENCHMARK(BM_AllocateAndCopy)->RangeMultiplier(8)->Range(4, 16 * 1024 - 8);

// ---- The echo server --------------------------------------------------------------------------------

// Sends every frame back as it came, except the link's own (the validation frame). One thread.
class EchoServer {
public:
    // The server starts on the first call, from whichever client benchmark runs first, and is
    // shared until the process exits.
    static EchoServer& instance() {
        static EchoServer server;
        return server;
    }
    uint16_t port() const { return port_; }

private:
    // No list of sessions is kept. Each outstanding handler holds a shared_ptr to its session, so
    // the session and its socket last until neither a read nor a write is in progress.
    struct Session : std::enable_shared_from_this<Session> {
        explicit Session(asio::ip::tcp::socket s)
            : socket(std::move(s)) {}
        void read() {
            auto self = shared_from_this();
            socket.async_read_some(asio::buffer(in), [self](const asio::error_code& ec, size_t n) {
                // Returning without another read() ends the receiving side; a write already under
                // way still holds the session until it completes.
                if (ec || !self->decoder.feed(std::span<const uint8_t>(self->in.data(), n))) {
                    return;
                }
                // One read may complete several frames or none. Their echoes gather in pending
                // first, so they leave in one write.
                while (auto f = self->decoder.next()) {
                    if (f->main != frame::kLinkMain) {
                        const auto bytes = *frame::encode(f->main, f->sub, f->body);
                        self->pending.insert(self->pending.end(), bytes.begin(), bytes.end());
                    }
                }
                self->write();
                // The next read does not wait for the write, so echoes can pile up in pending
                // while out is being sent.
                self->read();
            });
        }
        void write() {
            // Only one async_write may run on the socket at a time, or the bytes of two could
            // interleave. Later frames wait in pending until the handler calls write() again.
            if (writing || pending.empty()) {
                return;
            }
            writing = true;
            // asio does not copy the buffer, so out must stay untouched until the handler runs.
            // Swapping hands it the waiting bytes and gives pending the old storage to reuse.
            out.swap(pending);
            pending.clear();
            auto self = shared_from_this();
            asio::async_write(socket, asio::buffer(out), [self](const asio::error_code& ec, size_t) {
                self->writing = false;
                if (!ec) {
                    self->write();
                }
            });
        }
        asio::ip::tcp::socket socket;
        std::array<uint8_t, 65536> in{};
        std::vector<uint8_t> pending;
        std::vector<uint8_t> out;
        frame::Decoder decoder;
        bool writing = false;
    };

    EchoServer()
        : acceptor_(io_, asio::ip::tcp::endpoint(asio::ip::make_address("127.0.0.1"), 0)) {
        // Binding to port 0 lets the system pick a free port, read back here. accept() must come
        // before the thread starts, since run() returns at once when it has no work.
        port_ = acceptor_.local_endpoint().port();
        accept();
        thread_ = std::thread([this] { io_.run(); });
    }
    ~EchoServer() {
        // stop() makes run() return despite the accept still outstanding; the join then ends all
        // use of the members before they are destroyed.
        io_.stop();
        thread_.join();
    }
    void accept() {
        acceptor_.async_accept([this](const asio::error_code& ec, asio::ip::tcp::socket s) {
            if (!ec) {
                s.set_option(asio::ip::tcp::no_delay(true));
                std::make_shared<Session>(std::move(s))->read();
            }
            // Rearmed after a failure as well, so one failed accept does not stop the server from
            // taking clients.
            accept();
        });
    }

    asio::io_context io_;
    asio::ip::tcp::acceptor acceptor_;
    std::thread thread_;
    uint16_t port_ = 0;
};

// ---- The clients ------------------------------------------------------------------------------------

constexpr size_t kRequestBody = 64;

// Argument: requests in flight. A blocking socket writes them in one call and reads every answer back.
void BM_RawSocketEcho(benchmark::State& state) {
    const int inFlight = static_cast<int>(state.range(0));
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(EchoServer::instance().port());
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        state.SkipWithError("cannot connect");
        return;
    }
    int yes = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
    // The server does not echo this frame, so it adds nothing to the answers counted below.
    const auto validation = frame::encodeValidation("bench");
    (void)::write(fd, validation.data(), validation.size());
    std::vector<uint8_t> batch;
    const auto one = *frame::encode(3, 100, bodyOf(kRequestBody));
    for (int i = 0; i < inFlight; ++i) {
        batch.insert(batch.end(), one.begin(), one.end());
    }
    frame::Decoder decoder;
    std::array<uint8_t, 65536> buffer{};
    for (auto _ : state) {
        if (::write(fd, batch.data(), batch.size()) != static_cast<ssize_t>(batch.size())) {
            state.SkipWithError("write failed");
            break;
        }
        int answers = 0;
        // TCP keeps no frame boundaries: a read may end inside a frame or hold several. The
        // decoder carries the partial one over, and only whole frames count as answers.
        while (answers < inFlight) {
            const ssize_t n = ::read(fd, buffer.data(), buffer.size());
            if (n <= 0) {
                state.SkipWithError("read failed");
                ::close(fd);
                return;
            }
            decoder.feed(std::span<const uint8_t>(buffer.data(), static_cast<size_t>(n)));
            while (decoder.next()) {
                ++answers;
            }
        }
    }
    ::close(fd);
    // This counter kind multiplies by the iterations and divides by the time: 16 in flight over
    // 1000 iterations in 0.5 s gives 32000 requests/s.
    state.counters["requests/s"] =
        benchmark::Counter(static_cast<double>(inFlight), benchmark::Counter::kIsIterationInvariantRate);
}

// The same through the client socket: frames queued with sendData, answers taken on the "main" thread
// (this one) in completion phases run as soon as something waits. Arguments: requests in flight;
// whether the main thread sleeps until a completion wakes it (0) or spins on the queue (1), which
// leaves the wake-up out.
void BM_ClientSocketEcho(benchmark::State& state) {
    const int inFlight = static_cast<int>(state.range(0));
    const bool spin = state.range(1) != 0;
    auto& completions = engine::Completions::instance();
    completions.clear();
    int answers = 0;
    bool connected = false;
    // The handler runs inside completions.run() on this thread, so answers and connected need no
    // lock. Any socket-info packet other than a connect clears connected, which ends the wait for
    // answers.
    auto socket = CClientSocket::createSocket([&](const CmdDataPtr& packet) {
        if (packet->getmain() == MAIN_SOCKET_INFO) {
            connected = packet->getsub() == SUB_SOCKET_CONNECT;
            return;
        }
        ++answers;
    });
    socket->connectSocket("127.0.0.1", EchoServer::instance().port(), "bench");
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    // The connect result arrives as a completion too, so the queue must be run here. Waiting in 10
    // ms slices lets the five-second limit be checked.
    while (!connected && std::chrono::steady_clock::now() < deadline) {
        completions.waitForWork(std::chrono::milliseconds(10));
        completions.run();
    }
    if (!connected) {
        state.SkipWithError("cannot connect");
        return;
    }
    for (auto _ : state) {
        answers = 0;
        for (int i = 0; i < inFlight; ++i) {
            // Packets are built inside the timed loop, so their creation and filling count here,
            // whereas the raw client sends a batch prepared beforehand.
            auto packet = CCmd_Data::create(kRequestBody);
            packet->setcmdinfo(3, 100);
            for (size_t w = 0; w < kRequestBody / 4; ++w) {
                packet->pushdword(static_cast<int64_t>(w * 31 + 7));
            }
            socket->sendData(packet);
        }
        while (answers < inFlight && connected) {
            if (spin) {
                while (completions.pending() == 0) {
                }
            } else {
                completions.waitForWork(std::chrono::milliseconds(100));
            }
            completions.run();
        }
    }
    socket->relaseSocket();
    state.counters["requests/s"] =
        benchmark::Counter(static_cast<double>(inFlight), benchmark::Counter::kIsIterationInvariantRate);
}

// Much of each round trip passes on other threads or asleep, so wall-clock time is used in place
// of this thread's CPU time.
BENCHMARK(BM_RawSocketEcho)->ArgName("inflight")->Arg(1)->Arg(16)->UseRealTime();
BENCHMARK(BM_ClientSocketEcho)->ArgNames({"inflight", "spin"})->ArgsProduct({{1, 16}, {0, 1}})->UseRealTime();

} // namespace

BENCHMARK_MAIN();
