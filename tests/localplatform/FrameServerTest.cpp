/*
 * Runs the logon and game frame servers against real loopback sockets. A Link plays the client:
 * its first frame must be the validation, after which the server passes frames to the Echo
 * handler, whose answers the Link reads back. Echo also logs what it was told, under a lock,
 * because the server calls it from another thread; tests wait on that log before looking at it.
 * Limits and fault switches are mostly set before the links they should affect are opened.
 */
#include "Fixture.h"
#include "engine/Log.h"
#include "native/Frame.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/time.h>

#include <algorithm>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

namespace {

using localplatform::FrameServer;
using localplatform::SessionId;
using lptest::PlatformTest;
namespace fs = std::filesystem;
namespace nf = native::frame;
using namespace std::chrono_literals;

// A blocking loopback client with a receive time-out, so a server that fails to close cannot hang a test.
class Link {
public:
    // A receive buffer (bytes) above 0 is set before the connect: a peer that reads slowly.
    explicit Link(uint16_t port, int receiveBuffer = 0, const std::function<void()>& beforeConnect = {}) {
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        // Runs once the socket exists, so a hook that takes all remaining file descriptors does
        // not starve this client itself.
        if (beforeConnect) {
            beforeConnect();
        }
        timeval tv{5, 0};
        ::setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
        // TCP settles its window scaling during the handshake, so a buffer size set after the
        // connect would come too late to shape it.
        if (receiveBuffer > 0) {
            ::setsockopt(fd_, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof receiveBuffer);
        }
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_port = htons(port);
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        connected_ = ::connect(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
    }
    ~Link() { ::close(fd_); }
    Link(const Link&) = delete;
    Link& operator=(const Link&) = delete;

    bool connected() const { return connected_; }

    void send(const std::vector<uint8_t>& bytes) {
        // MSG_NOSIGNAL turns a write to a closed link into an error; otherwise SIGPIPE would end
        // the whole test process. A failed ASSERT leaves only this method, and the test goes on.
        ASSERT_EQ(::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL), static_cast<ssize_t>(bytes.size()));
    }
    void sendFrame(uint16_t main, uint16_t sub, std::vector<uint8_t> body = {}) {
        send(*nf::encode(main, sub, body));
    }
    // False once the peer has closed the link.
    bool trySend(const std::vector<uint8_t>& bytes) {
        return ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(bytes.size());
    }

    // The next frame; nothing when the peer closed the link (or the stream is malformed).
    std::optional<nf::Frame> next() {
        // Asks the decoder before the socket: one recv may bring several frames, and the later
        // ones must come out on the next calls without waiting for new bytes.
        while (true) {
            if (auto f = decoder_.next()) {
                return f;
            }
            if (decoder_.failed()) {
                return std::nullopt;
            }
            uint8_t buf[4096];
            const ssize_t n = ::recv(fd_, buf, sizeof buf, 0);
            if (n <= 0) {
                // Tells the five-second time-out from a real end. A return of 0 or another error,
                // such as a reset, counts as the peer having closed.
                timedOut_ = n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
                return std::nullopt;
            }
            decoder_.feed(std::span<const uint8_t>(buf, static_cast<size_t>(n)));
        }
    }

    // True when the peer closed the link without sending anything more.
    bool closedByPeer() {
        // Consumes a frame if one is waiting, and is then false. Read the expected answers first.
        const bool gotNothing = !next();
        return gotNothing && !timedOut_ && !decoder_.failed();
    }
    bool malformed() const { return decoder_.failed(); }

private:
    int fd_ = -1;
    bool connected_ = false;
    bool timedOut_ = false;
    nf::Decoder decoder_;
};

// Records what the server's handler sees, and echoes every frame back with sub + 1.
class Echo : public localplatform::FrameHandler {
public:
    void onOpen(FrameServer&, SessionId s) override { note("open " + std::to_string(s)); }
    void onFrame(FrameServer& server, SessionId s, const nf::Frame& f) override {
        // Noted before the echo is sent, so a client holding the answer knows the event is already
        // in the log. Main 1 with sub 2 is logged as "frame 1:2".
        note("frame " + std::to_string(f.main) + ":" + std::to_string(f.sub));
        server.send(s, f.main, static_cast<uint16_t>(f.sub + 1), f.body);
    }
    void onClose(FrameServer&, SessionId s) override { note("close " + std::to_string(s)); }

    std::vector<std::string> seen() {
        std::lock_guard lock(mutex_);
        return events_;
    }
    // Waits (wall clock, for the io thread) until an event beginning with the text was seen.
    bool waitForEvent(const std::string& begin) {
        std::unique_lock lock(mutex_);
        // Events logged before the call count too, since the predicate is tested before the first
        // wait. "close" matches the closing of whichever session came first.
        return cv_.wait_for(lock, 5s, [&] {
            return std::any_of(events_.begin(), events_.end(),
                               [&](const std::string& e) { return e.rfind(begin, 0) == 0; });
        });
    }
    // Waits (wall clock, for the io thread) until n events were seen.
    bool waitFor(size_t n) {
        std::unique_lock lock(mutex_);
        return cv_.wait_for(lock, 5s, [&] { return events_.size() >= n; });
    }

private:
    void note(std::string e) {
        {
            std::lock_guard lock(mutex_);
            events_.push_back(std::move(e));
        }
        // Notified after the lock is released, so a woken waiter can take it at once.
        cv_.notify_all();
    }
    std::mutex mutex_;
    std::condition_variable cv_;
    std::vector<std::string> events_;
};

class FrameServerTest : public PlatformTest {
protected:
    void SetUp() override {
        PlatformTest::SetUp();
        echo = std::make_shared<Echo>();
        // Set before a test opens its first link, so no event is missed.
        platform.logonServer().setHandler(echo);
    }
    std::vector<uint8_t> validation() { return nf::encodeValidation(platform.seed().validation()); }
    std::shared_ptr<Echo> echo;
};

TEST_F(FrameServerTest, AValidatedLinkReachesTheHandlerAndGetsItsAnswers) {
    Link link(platform.logonPort());
    ASSERT_TRUE(link.connected());
    link.send(validation());
    link.sendFrame(1, 2, {9, 8, 7});
    const auto answer = link.next();
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->main, 1);
    EXPECT_EQ(answer->sub, 3);
    EXPECT_EQ(answer->body, (std::vector<uint8_t>{9, 8, 7}));
    // The two events are the open and frame 1:2. Waiting for them makes index 0 valid below.
    ASSERT_TRUE(echo->waitFor(2));
    const auto sessions = platform.logonServer().sessions();
    ASSERT_EQ(sessions.size(), 1u);
    EXPECT_EQ(echo->seen()[0], "open " + std::to_string(sessions[0]));

    // The refused frame must not reach the client either: the next one it reads is 5:5.
    EXPECT_FALSE(platform.logonServer().send(sessions[0], 0, 1, {})) << "a server never sends main id 0";
    platform.logonServer().send(sessions[0], 5, 5, {1});
    platform.logonServer().close(sessions[0]);
    const auto last = link.next();
    ASSERT_TRUE(last) << "frames queued before the close are still written";
    EXPECT_EQ(last->main, 5);
    EXPECT_TRUE(link.closedByPeer());
    // Only the close is added, as frames the server sends by itself do not pass through the
    // handler.
    ASSERT_TRUE(echo->waitFor(3));
    EXPECT_EQ(echo->seen()[2], "close " + std::to_string(sessions[0]));
}

TEST_F(FrameServerTest, ALinkThatDoesNotValidateIsClosedWithoutAnAnswer) {
    const std::string good = platform.seed().validation();
    std::string lower = good;
    for (auto& c : lower) {
        // tolower takes only values of unsigned char or EOF, so a negative char must be converted
        // first.
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    auto withCheck = [](std::vector<uint8_t> bytes) {
        bytes[7] = static_cast<uint8_t>(~bytes[7]);
        return bytes;
    };
    struct Case {
        const char* name;
        std::vector<uint8_t> first;
    };
    // The last two rows are bare headers that start with the size, low byte first. 4 is less than
    // a header takes, and 0x01 0x41 is 0x4101 or 16641, above the 16384 of 16 KiB.
    const Case cases[] = {
        {"wrong text", nf::encodeValidation("00000000-0000-0000-0000-000000000000")},
        {"text in other case", nf::encodeValidation(lower)},
        {"text cut short", nf::encodeValidation(good.substr(0, 35))},
        {"text with a trailing zero", nf::encodeValidation(good + std::string(1, '\0'))},
        {"another frame first", *nf::encode(1, 1, std::vector<uint8_t>(good.begin(), good.end()))},
        {"validation under another sub id",
         *nf::encode(0, 2, std::vector<uint8_t>(good.begin(), good.end()))},
        {"malformed check byte", withCheck(validation())},
        {"size below the header", {4, 0, 0, 0, 1, 0, 1, 0}},
        {"frame over 16 KiB", {0x01, 0x41, 0, 0, 1, 0, 1, 0}},
    };
    for (const auto& c : cases) {
        Link link(platform.logonPort());
        ASSERT_TRUE(link.connected()) << c.name;
        link.send(c.first);
        // A server that wrongly accepted the first frame would echo this one, and the answer would
        // make closedByPeer false.
        link.sendFrame(1, 2);
        EXPECT_TRUE(link.closedByPeer()) << c.name;
    }
    EXPECT_TRUE(echo->seen().empty()) << "the handler never hears of a link that did not validate";
    EXPECT_TRUE(platform.logonServer().sessions().empty());
}

TEST_F(FrameServerTest, AMalformedStreamAfterValidationClosesTheLink) {
    Link link(platform.logonPort());
    link.send(validation());
    auto bad = *nf::encode(1, 1, std::vector<uint8_t>{1, 2});
    bad[6] = 2; // another version
    link.send(bad);
    EXPECT_TRUE(link.closedByPeer());
    // Just two events, open and close: the bad frame itself never becomes a frame event.
    ASSERT_TRUE(echo->waitFor(2));
    EXPECT_EQ(echo->seen()[1].rfind("close", 0), 0u);
}

TEST_F(FrameServerTest, GameServersValidateToo) {
    platform.gameServer().setHandler(echo);
    Link bad(platform.gamePort());
    bad.send(nf::encodeValidation("nope"));
    EXPECT_TRUE(bad.closedByPeer());
    Link good(platform.gamePort());
    good.send(validation());
    good.sendFrame(100, 1);
    const auto answer = good.next();
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->sub, 2);
}

// A hostile peer cannot make the server hold memory or files without end.
TEST_F(FrameServerTest, APeerThatNeverReadsIsClosedOnceItsRepliesPassTheCap) {
    auto& server = platform.logonServer();
    // Limits are copied, changed and set back whole, so the fields not named here keep their
    // values.
    auto limits = server.limits();
    limits.maxQueuedBytes = 256 * 1024;
    server.setLimits(limits);
    Link link(platform.logonPort(), 4096);
    link.send(validation());
    // Each request is answered with as many bytes; the peer reads none of them. The kernel's buffers
    // take a few megabytes before the server's own queue grows.
    const std::vector<uint8_t> request = *nf::encode(1, 1, std::vector<uint8_t>(nf::kMaxBodySize, 7));
    int sent = 0;
    // The bound ends the loop should the server go on taking and answering requests without
    // closing.
    while (sent < 4096 && link.trySend(request)) {
        ++sent;
    }
    EXPECT_LT(sent, 4096) << "the server never closed the link";
    EXPECT_TRUE(echo->waitForEvent("close"));
    EXPECT_TRUE(server.sessions().empty());
}

TEST_F(FrameServerTest, LinksThatDoNotValidateFinishAFrameOrSpeakInTimeAreClosed) {
    auto& server = platform.logonServer();
    auto limits = server.limits();
    // All three deadlines lie far below the Link's five-second receive time-out, so closedByPeer
    // can tell a server that closed from one that did nothing.
    limits.validation = 300ms;
    limits.partialFrame = 300ms;
    limits.idle = 600ms;
    server.setLimits(limits);
    const auto whole = validation();
    const std::vector<uint8_t> half(whole.begin(), whole.begin() + 5);
    struct Case {
        const char* name;
        bool validate;
        std::vector<uint8_t> then;
    };
    // The first two rows run into the validation limit, the third into the partial-frame limit and
    // the last into the idle limit. The third announces 20 bytes and sends 4 of them.
    const Case cases[] = {
        {"silent from the connect", false, {}},
        {"half a validation frame", false, half},
        {"half a frame after validating", true, {20, 0, 1, 0}},
        {"silent after validating", true, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Link link(platform.logonPort());
        ASSERT_TRUE(link.connected());
        if (c.validate) {
            link.send(whole);
            // The answer proves that validation succeeded, so the close that follows cannot come
            // from the validation deadline.
            link.sendFrame(1, 1);
            ASSERT_TRUE(link.next()) << "a validated link is answered";
        }
        if (!c.then.empty()) {
            link.send(c.then);
        }
        EXPECT_TRUE(link.closedByPeer());
    }
    // A link that keeps sending whole frames stays open past its idle and its frame time, also when each
    // of its writes ends inside a frame. The limits are wide against the gaps between the writes, so
    // that a loaded machine's late wake-ups cannot close it.
    limits.partialFrame = 800ms;
    limits.idle = 1200ms;
    server.setLimits(limits);
    Link busy(platform.logonPort());
    busy.send(whole);
    const auto frame = *nf::encode(1, 1, std::vector<uint8_t>(10, 1));
    const std::vector<uint8_t> head(frame.begin(), frame.begin() + 5);
    std::vector<uint8_t> tailThenHead(frame.begin() + 5, frame.end());
    tailThenHead.insert(tailThenHead.end(), head.begin(), head.end());
    busy.send(head);
    // Ten rounds of 150ms make 1500ms, past both the 1200ms idle and the 800ms frame limit. Each
    // write finishes one frame and starts the next, so the server holds a partial frame in every
    // pause; its frame time must start afresh with each frame for the link to survive.
    for (int i = 0; i < 10; ++i) {
        std::this_thread::sleep_for(150ms); // real I/O: the server's deadlines run on the wall clock
        busy.send(tailThenHead);
        ASSERT_TRUE(busy.next()) << i;
    }
}

TEST_F(FrameServerTest, LinksBeyondTheCapAreClosedAndAFreedPlaceIsTakenAgain) {
    auto& server = platform.logonServer();
    auto limits = server.limits();
    limits.maxLinks = 2;
    server.setLimits(limits);
    // A link over the cap may be closed before its frames are written.
    auto open = [&] {
        auto link = std::make_unique<Link>(platform.logonPort());
        link->trySend(validation());
        link->trySend(*nf::encode(1, 1, {}));
        return link;
    };
    auto first = open();
    // The answer shows that the first link holds its place before the second one is opened.
    ASSERT_TRUE(first->next());
    auto second = open();
    ASSERT_TRUE(second->next());
    EXPECT_TRUE(open()->closedByPeer()) << "a third link";
    first.reset();
    // Without this wait the next link could arrive while the server still counts the old one, and
    // be closed as a third.
    ASSERT_TRUE(echo->waitForEvent("close")) << "the server saw the first link go";
    auto again = open();
    EXPECT_TRUE(again->next()) << "the freed place is taken";
}

// Out of files, accepting fails at once each time: the server pauses between tries instead of spinning,
// and takes the waiting link once a file is free.
TEST_F(FrameServerTest, AFailingAcceptIsTriedAgainAfterAPause) {
    auto& server = platform.logonServer();
    auto limits = server.limits();
    limits.acceptPause = 100ms;
    server.setLimits(limits);
    std::mutex mutex;
    int failures = 0;
    // The sink may be called from the server's thread while the test runs, hence the mutex around
    // the counter.
    engine::setLogSink([&](engine::LogLevel, std::string_view message, const engine::SourceLocation&) {
        if (message.find("accept failed") != std::string_view::npos) {
            std::lock_guard lock(mutex);
            ++failures;
        }
    });
    // Every descriptor the process may have is taken but one, which the client's side of the next link
    // takes: the server's side finds none. Taken again just before the connect, in case another thread
    // gave one back meanwhile.
    rlimit saved{};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &saved), 0);
    int highest = 0;
    for (const auto& entry : fs::directory_iterator("/proc/self/fd")) {
        highest = std::max(highest, std::stoi(entry.path().filename().string()));
    }
    rlimit tight = saved;
    // The limit is one above the highest number allowed. With 20 as the highest open descriptor it
    // becomes 22, so 21 is still usable and takeAll gets at least one.
    tight.rlim_cur = static_cast<rlim_t>(highest) + 2;
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &tight), 0);
    std::vector<int> taken;
    auto takeAll = [&] {
        // dup takes the lowest free number, so this also fills gaps below the limit, and it stops
        // at the first failure.
        for (int fd = ::dup(0); fd >= 0; fd = ::dup(0)) {
            taken.push_back(fd);
        }
    };
    takeAll();
    ASSERT_FALSE(taken.empty());
    ::close(taken.back());
    taken.pop_back();
    // The connect can succeed although the server has no descriptor left: the kernel completes the
    // handshake and keeps the link in the listen queue until it is accepted.
    Link waiting(platform.logonPort(), 0, takeAll);
    // With a pause of 100ms, one second leaves room for about ten tries, well inside the range of
    // 1 to 20 checked below. A server without a pause would log far more.
    std::this_thread::sleep_for(1s);
    for (int fd : taken) {
        ::close(fd);
    }
    ::setrlimit(RLIMIT_NOFILE, &saved);
    int seen = 0;
    {
        std::lock_guard lock(mutex);
        seen = failures;
    }
    // The sink refers to the local mutex and counter, so it has to go before they do.
    engine::resetLogSink();
    EXPECT_GE(seen, 1) << "the accept never failed: the test did not run out of files";
    EXPECT_LE(seen, 20) << "the server spun on the failing accept";
    waiting.send(validation());
    waiting.sendFrame(1, 1);
    EXPECT_TRUE(waiting.next()) << "the link that waited is taken";
}

TEST_F(FrameServerTest, FaultSwitches) {
    auto& server = platform.logonServer();

    server.setRefuse(true);
    EXPECT_FALSE(Link(platform.logonPort()).connected()) << "refused while the switch is set";
    server.setRefuse(false);
    {
        Link link(platform.logonPort());
        ASSERT_TRUE(link.connected());
        link.send(validation());
        link.sendFrame(1, 1);
        EXPECT_TRUE(link.next());
    }

    // The validation frame does not count towards the two: the first 1:1 is still answered and the
    // second one breaks the link.
    server.setDropAfterFrames(2);
    {
        Link link(platform.logonPort());
        link.send(validation());
        link.sendFrame(1, 1);
        EXPECT_TRUE(link.next());
        link.sendFrame(1, 1);
        EXPECT_TRUE(link.closedByPeer()) << "the second frame breaks the link";
    }
    // Zero turns the switch off; left on, it would break the last block, which sends three frames
    // on one link.
    server.setDropAfterFrames(0);

    {
        Link link(platform.logonPort());
        link.send(validation());
        link.sendFrame(1, 1);
        // Having the answer means the session is validated, so it is listed when its id is taken
        // below.
        ASSERT_TRUE(link.next());
        const auto sessions = server.sessions();
        ASSERT_EQ(sessions.size(), 1u);
        EXPECT_TRUE(server.sendMalformed(sessions[0]));
        // next() also gives nothing on a close or a time-out; malformed() shows that bad bytes
        // really arrived.
        EXPECT_FALSE(link.next());
        EXPECT_TRUE(link.malformed());
        server.drop(sessions[0]);
    }

    server.setSendDelay(30ms);
    {
        Link link(platform.logonPort());
        link.send(validation());
        const auto before = std::chrono::steady_clock::now();
        for (uint16_t sub = 10; sub < 13; ++sub) {
            link.sendFrame(1, sub);
        }
        // Requests 10, 11 and 12 come back as 11, 12 and 13, each sub raised by one in Echo.
        for (uint16_t sub = 11; sub < 14; ++sub) {
            const auto f = link.next();
            ASSERT_TRUE(f);
            EXPECT_EQ(f->sub, sub) << "held frames keep their order";
        }
        // Measured from before the first send. Only a single delay is required, so the test does
        // not settle whether the delays of several frames add up.
        EXPECT_GE(std::chrono::steady_clock::now() - before, 30ms);
        server.dropAll();
        EXPECT_TRUE(link.closedByPeer());
    }
}

} // namespace
