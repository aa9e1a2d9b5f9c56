/*
 * Tests the client socket against a real server on the local machine, from connecting to closing.
 * A connection attempt sends a validation text as its first frame and then reports a connect
 * event; after that, frames pass both ways until a single error event with a reason code ends the
 * link. Network work happens on another thread, but events reach the callback only while the main
 * thread runs the completions, which waitEvents does. The fixture collects them in order, so in
 * most tests index 0 is the connect event and the messages follow it.
 */
#include "native/ClientSocket.h"

#include "FrameServer.h"
#include "TestSupport.h"
#include "native/Frame.h"

#include <gtest/gtest.h>

#include <thread>

using namespace std::chrono_literals;
using native::CClientSocket;
using native::CCmd_Data;
using native::CmdDataPtr;
namespace nf = native::frame;
using native::test::FrameServer;
using native::test::pumpUntil;

namespace {

const std::string kValidation = "0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F9";

class ClientSocketTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::Completions::instance().run();
        // The defaults belong to the class and not to one socket, and the timeout test changes
        // one, so they are restored on both sides of each test.
        CClientSocket::resetDefaults();
    }
    void TearDown() override { CClientSocket::resetDefaults(); }

    // The callback stores into the fixture without a lock, which works because it runs only in the
    // completion phase on the test's own thread.
    std::shared_ptr<CClientSocket> makeSocket() {
        return CClientSocket::createSocket([this](const CmdDataPtr& p) { events.push_back(p); });
    }

    // The number is the total collected so far, the connect event included, and not how many more
    // to wait for.
    bool waitEvents(size_t n) {
        return pumpUntil([&] { return events.size() >= n; });
    }

    static bool isConnect(const CmdDataPtr& p) {
        return p->getmain() == native::MAIN_SOCKET_INFO && p->getsub() == native::SUB_SOCKET_CONNECT &&
               p->getlen() == 0;
    }
    // Gives the reason code of an error event, or -1 for any other event, so a wrong event fails
    // the comparison instead of being read as a reason.
    static int errorReason(const CmdDataPtr& p) {
        if (p->getmain() != native::MAIN_SOCKET_INFO || p->getsub() != native::SUB_SOCKET_ERROR) {
            return -1;
        }
        // Reading moves the packet's read position, so a rewound copy is read and the stored event
        // stays as it was.
        auto copy = p->clone();
        copy->resetread();
        return copy->readword();
    }

    // Connects to the server, checks the validation frame and waits for the connect event.
    std::unique_ptr<native::test::ServerConnection> connectTo(FrameServer& server, CClientSocket& socket) {
        // A true result only says that the attempt has started; whether it succeeded comes later
        // as an event.
        EXPECT_TRUE(socket.connectSocket("127.0.0.1", server.port(), kValidation));
        auto conn = server.accept();
        EXPECT_TRUE(conn);
        // The check above does not leave the function, and the ASSERT macros cannot be used in one
        // that returns a value, so the null case is handled by hand.
        if (!conn) {
            return nullptr;
        }
        auto first = conn->readFrame();
        EXPECT_TRUE(first);
        if (first) {
            EXPECT_EQ(first->main, nf::kLinkMain);
            EXPECT_EQ(first->sub, nf::kValidationSub);
            EXPECT_EQ(std::string(first->body.begin(), first->body.end()), kValidation);
        }
        // The target is fixed before the wait begins: with no events yet it is 1. This relies on
        // nothing having run the completions since the connect call, or the event would already be
        // counted and the wait would ask for one too many.
        EXPECT_TRUE(waitEvents(events.size() + 1));
        EXPECT_TRUE(!events.empty() && isConnect(events.back()));
        return conn;
    }

    std::vector<CmdDataPtr> events;
};

TEST_F(ClientSocketTest, FramesTravelBothWaysAfterTheValidationText) {
    FrameServer server;
    auto socket = makeSocket();
    auto probe = CCmd_Data::create();
    probe->setcmdinfo(5, 6);
    EXPECT_FALSE(socket->sendData(probe)); // not connected yet

    auto conn = connectTo(server, *socket);
    ASSERT_TRUE(conn);

    auto packet = CCmd_Data::create(8);
    packet->setcmdinfo(5, 6);
    packet->pushdword(123456);
    packet->pushstring("hi", 4);
    ASSERT_TRUE(socket->sendData(packet));
    auto big = CCmd_Data::create();
    big->setcmdinfo(7, 8);
    // Fills the body to exactly the largest size, which must still be accepted.
    for (size_t i = 0; i < nf::kMaxBodySize; ++i) {
        big->pushbyte(static_cast<int64_t>(i));
    }
    ASSERT_TRUE(socket->sendData(big));
    // The packet is changed after it was sent, and the frame the server reads below must still
    // have the size it had at the time of sending.
    big->pushbyte(0);
    EXPECT_FALSE(socket->sendData(big)); // one byte over the frame limit

    auto got = conn->readFrame();
    ASSERT_TRUE(got);
    EXPECT_EQ(got->main, 5);
    EXPECT_EQ(got->sub, 6);
    EXPECT_EQ(got->body, std::vector<uint8_t>(packet->body().begin(), packet->body().end()));
    auto gotBig = conn->readFrame();
    ASSERT_TRUE(gotBig);
    EXPECT_EQ(gotBig->body.size(), nf::kMaxBodySize);

    // Several frames in one write arrive as separate messages, in order.
    std::vector<uint8_t> burst;
    for (uint16_t i = 1; i <= 3; ++i) {
        // Frame i carries i bytes, so both the sub id and the length show whether the frames were
        // split at the right places.
        auto f = nf::encode(100, i, std::vector<uint8_t>(i, static_cast<uint8_t>(i)));
        burst.insert(burst.end(), f->begin(), f->end());
    }
    conn->sendBytes(burst);
    conn->sendFrame(101, 9, std::vector<uint8_t>(nf::kMaxBodySize, 0xEE));
    // Five events: the connect, the three small frames of the burst and the large one.
    ASSERT_TRUE(waitEvents(5));
    for (uint16_t i = 1; i <= 3; ++i) {
        EXPECT_EQ(events[i]->getmain(), 100);
        EXPECT_EQ(events[i]->getsub(), i);
        EXPECT_EQ(events[i]->getlen(), i);
    }
    EXPECT_EQ(events[4]->getlen(), nf::kMaxBodySize);
    EXPECT_TRUE(socket->isConnected());
}

TEST_F(ClientSocketTest, HostNamesResolve) {
    FrameServer server;
    auto socket = makeSocket();
    // This is a name and not a numeric address, so the connection can only reach the server once
    // it has been resolved.
    ASSERT_TRUE(socket->connectSocket("localhost", server.port(), kValidation));
    auto conn = server.accept();
    ASSERT_TRUE(conn);
    ASSERT_TRUE(conn->readFrame());
    ASSERT_TRUE(waitEvents(1));
    EXPECT_TRUE(isConnect(events[0]));
}

TEST_F(ClientSocketTest, AMalformedStreamClosesTheLinkWithReasonFour) {
    auto frameWithBadCheck = [] {
        auto f = *nf::encode(5, 1, std::vector<uint8_t>{1, 2, 3});
        // Only the check byte is flipped, so the size is still plausible and the frame has to be
        // rejected by its check.
        f[7] ^= 0xFF;
        return f;
    };
    auto oversized = [] {
        std::vector<uint8_t> f = *nf::encode(5, 1, {});
        // The size is stored low byte first: 0xFF and 0x40 give 0x40FF, or 16639, which is above
        // 16384. The frame has to be refused from its header, since that many bytes never follow.
        f[0] = 0xFF; // size 0x40FF > 16 KiB
        f[1] = 0x40;
        return f;
    };
    auto linkMain = [] {
        // This frame is well formed, but main id 0 is kept for the link's own frames, such as the
        // validation, and the client does not accept it from the server as a message.
        return *nf::encode(nf::kLinkMain, 3, std::vector<uint8_t>{9});
    };
    struct Case {
        const char* name;
        std::function<std::vector<uint8_t>()> bad;
    };
    const Case cases[] = {
        {"bad check byte", frameWithBadCheck}, {"size over the cap", oversized}, {"main id 0", linkMain}};
    for (const auto& c : cases) {
        // Starting each case with an empty list puts its own connect event at index 0, the good
        // frame at 1 and the error at 2.
        events.clear();
        FrameServer server;
        auto socket = makeSocket();
        auto conn = connectTo(server, *socket);
        ASSERT_TRUE(conn) << c.name;
        // A good frame, then the bad one in the same write: the good one still arrives first.
        std::vector<uint8_t> bytes = *nf::encode(5, 2, std::vector<uint8_t>{7});
        const auto bad = c.bad();
        bytes.insert(bytes.end(), bad.begin(), bad.end());
        conn->sendBytes(bytes);
        ASSERT_TRUE(waitEvents(3)) << c.name;
        EXPECT_EQ(events[1]->getmain(), 5) << c.name;
        EXPECT_EQ(errorReason(events[2]), nf::kReasonBadFrame) << c.name;
        EXPECT_TRUE(conn->waitClosed()) << c.name;
        EXPECT_FALSE(socket->isConnected()) << c.name;
        auto p = CCmd_Data::create();
        p->setcmdinfo(5, 5);
        EXPECT_FALSE(socket->sendData(p)) << c.name;
        // One more run gives a second error event the chance to show up; the count must stay at
        // three.
        engine::Completions::instance().run();
        EXPECT_EQ(events.size(), 3u) << c.name;
    }
}

TEST_F(ClientSocketTest, PeerCloseIsReportedOnce) {
    FrameServer server;
    auto socket = makeSocket();
    auto conn = connectTo(server, *socket);
    ASSERT_TRUE(conn);
    // A frame sent just before the close must be delivered before the error event, not lost with
    // the link.
    conn->sendFrame(9, 9, {1});
    conn->close();
    ASSERT_TRUE(waitEvents(3));
    EXPECT_EQ(events[1]->getmain(), 9);
    EXPECT_EQ(errorReason(events[2]), nf::kReasonClosed);
    EXPECT_FALSE(socket->isConnected());
}

TEST_F(ClientSocketTest, ManyFramesAtOnceArriveWholeAndInOrderBothWays) {
    FrameServer server;
    auto socket = makeSocket();
    auto conn = connectTo(server, *socket);
    ASSERT_TRUE(conn);
    // Every seventh frame, starting with frame 0, has the largest size and the others vary: frame
    // 1 has 97 bytes and frame 8 has 776 % 600 = 176. The mix makes frame borders fall at uneven
    // places in the stream.
    auto sizeOf = [](size_t i) { return i % 7 == 0 ? nf::kMaxBodySize : (i * 97) % 600; };

    // Queued in one go by the main thread; written as they were queued.
    constexpr size_t kFrames = 120;
    for (size_t i = 0; i < kFrames; ++i) {
        auto packet = CCmd_Data::create();
        packet->setcmdinfo(40, static_cast<uint16_t>(i));
        for (size_t b = 0; b < sizeOf(i); ++b) {
            // The content depends on both the frame and the position, so frame 2 starts 2, 3, 4. A
            // lost, repeated or swapped piece then shows up as a wrong byte even when the lengths
            // agree.
            packet->pushbyte(static_cast<int64_t>((i + b) & 0xFF));
        }
        // The completions are not run between these sends, so the frames pile up as one batch.
        ASSERT_TRUE(socket->sendData(packet));
    }
    for (size_t i = 0; i < kFrames; ++i) {
        auto got = conn->readFrame();
        ASSERT_TRUE(got) << i;
        EXPECT_EQ(got->main, 40);
        EXPECT_EQ(got->sub, i);
        ASSERT_EQ(got->body.size(), sizeOf(i));
        for (size_t b = 0; b < got->body.size(); ++b) {
            ASSERT_EQ(got->body[b], static_cast<uint8_t>((i + b) & 0xFF)) << i;
        }
    }

    // Many frames in one write of the server, then its close: every frame in order, then one error.
    std::vector<uint8_t> burst;
    for (size_t i = 0; i < kFrames; ++i) {
        nf::append(burst, 41, static_cast<uint16_t>(i), std::vector<uint8_t>(sizeOf(i), static_cast<uint8_t>(i)));
    }
    conn->sendBytes(burst);
    conn->close();
    // The total is 1 connect event, 120 frames and 1 error event, 122 in all.
    ASSERT_TRUE(waitEvents(1 + kFrames + 1));
    for (size_t i = 0; i < kFrames; ++i) {
        EXPECT_EQ(events[1 + i]->getmain(), 41);
        EXPECT_EQ(events[1 + i]->getsub(), i);
        EXPECT_EQ(events[1 + i]->getlen(), sizeOf(i));
    }
    EXPECT_EQ(errorReason(events.back()), nf::kReasonClosed);
    engine::Completions::instance().run();
    EXPECT_EQ(events.size(), 1 + kFrames + 1);
}

// One frame a turn goes to the socket from the main thread; once a peer stops reading, the network
// thread takes over what the socket refuses, and the main thread sends itself again once that is out.
TEST_F(ClientSocketTest, FramesSentTurnByTurnPastWhatThePeerTakesArriveWholeAndInOrder) {
    FrameServer server;
    auto socket = makeSocket();
    auto conn = connectTo(server, *socket);
    ASSERT_TRUE(conn);
    auto& completions = engine::Completions::instance();
    auto bodyOf = [](size_t i) {
        // Every third body has the largest size and the rest have 100 to 599 bytes, so the 600
        // large ones among the first 1800 make up nearly all of the data. The size and fill depend
        // only on i, which lets the reader rebuild the expected body without storing it.
        return std::vector<uint8_t>(i % 3 == 0 ? nf::kMaxBodySize : 100 + i % 500, static_cast<uint8_t>(i));
    };
    auto sendTurns = [&](size_t from, size_t to) {
        for (size_t i = from; i < to; ++i) {
            // A failed ASSERT leaves only this lambda and not the test, and it is also why the
            // lambda returns nothing.
            ASSERT_TRUE(socket->sendData(CCmd_Data::fromBody(60, static_cast<uint16_t>(i), bodyOf(i)))) << i;
            // Running the completions after each frame makes every send a turn of its own, unlike
            // the batch in the test before.
            completions.run();
        }
    };
    auto readBack = [&](size_t from, size_t to) {
        for (size_t i = from; i < to; ++i) {
            auto got = conn->readFrame();
            ASSERT_TRUE(got) << i;
            ASSERT_EQ(got->sub, i);
            ASSERT_EQ(got->body, bodyOf(i)) << i;
        }
    };
    // About 10 MB while the peer reads nothing: far more than the socket buffers hold.
    constexpr size_t kUnread = 1800;
    // All sends must be accepted although nobody is reading, so data the peer has not taken has to
    // be held on the client's side.
    sendTurns(0, kUnread);
    readBack(0, kUnread);
    // The backlog is empty by now, so these twenty frames check that sending goes on in order
    // after the network thread has done its part.
    sendTurns(kUnread, kUnread + 20);
    readBack(kUnread, kUnread + 20);
    EXPECT_TRUE(socket->isConnected());
    // Only the connect event is there: a slow reader is not treated as an error.
    EXPECT_EQ(events.size(), 1u);
}

// A send to a peer that has gone fails quietly on the main thread; the link ends with one error event.
TEST_F(ClientSocketTest, SendingToAPeerThatHasGoneEndsTheLinkWithOneErrorEvent) {
    FrameServer server;
    auto socket = makeSocket();
    auto conn = connectTo(server, *socket);
    ASSERT_TRUE(conn);
    // Destroying the server's end closes the connection without telling the client's object
    // anything directly.
    conn.reset();
    auto& completions = engine::Completions::instance();
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (socket->isConnected() && std::chrono::steady_clock::now() < deadline) {
        // The result is ignored because early sends may still be accepted before the loss is
        // noticed. The loop keeps sending until the link is marked as down, or gives up after ten
        // seconds.
        socket->sendData(CCmd_Data::fromBody(61, 1, std::vector<uint8_t>(512, 1)));
        completions.waitForWork(1ms);
        completions.run();
    }
    ASSERT_FALSE(socket->isConnected());
    // The link can be marked as down before its error event has been delivered, so the queue is
    // run once more before counting.
    completions.run();
    ASSERT_EQ(events.size(), 2u);
    const int reason = errorReason(events[1]);
    // Either the read side sees the close first or a write fails first; the order depends on
    // timing, so both reasons are accepted.
    EXPECT_TRUE(reason == nf::kReasonClosed || reason == nf::kReasonSendFail) << reason;
}

TEST_F(ClientSocketTest, ASocketDestroyedByItsCallbackGetsNothingMoreOfTheFramesThatCameWithIt) {
    FrameServer server;
    std::shared_ptr<CClientSocket> socket;
    std::vector<uint16_t> subs;
    socket = CClientSocket::createSocket([&](const CmdDataPtr& p) {
        subs.push_back(p->getsub());
        if (p->getmain() == 30) {
            // This drops the test's pointer to the socket while that socket is still inside its
            // own callback, with three more frames behind the current one.
            socket.reset();
        }
    });
    ASSERT_TRUE(socket->connectSocket("127.0.0.1", server.port(), kValidation));
    auto conn = server.accept();
    ASSERT_TRUE(conn);
    ASSERT_TRUE(conn->readFrame());
    std::vector<uint8_t> bytes;
    for (uint16_t i = 1; i <= 4; ++i) {
        nf::append(bytes, 30, static_cast<uint16_t>(10 + i), {});
    }
    conn->sendBytes(bytes);
    ASSERT_TRUE(pumpUntil([&] { return subs.size() >= 2; }));
    EXPECT_TRUE(conn->waitClosed());
    engine::Completions::instance().run();
    // The frames have sub ids 11 to 14; the first one triggers the reset, so 12, 13 and 14 must
    // not arrive, nor an event for the closing.
    EXPECT_EQ(subs, (std::vector<uint16_t>{native::SUB_SOCKET_CONNECT, 11}));
}

TEST_F(ClientSocketTest, NothingIsDeliveredAfterReleaseEvenWhenAlreadyQueued) {
    FrameServer server;
    auto socket = makeSocket();
    auto conn = connectTo(server, *socket);
    ASSERT_TRUE(conn);
    for (uint16_t i = 1; i <= 5; ++i) {
        conn->sendFrame(20, i, {});
    }
    conn->close(); // the error event joins the queue too
    // Wait for the network thread to queue everything (the link is gone there once the error event is
    // queued, after the frames), without running the completions.
    auto& completions = engine::Completions::instance();
    const auto deadline = std::chrono::steady_clock::now() + 5s;
    // linkNoDelay has a value only while a link exists, which lets the test see the end of the
    // link without running the queue it wants to keep full.
    while (socket->linkNoDelay().has_value() && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::yield();
    }
    ASSERT_FALSE(socket->linkNoDelay().has_value());
    // At least one entry is all that is asked for, since the count of queued entries need not
    // equal the count of events.
    ASSERT_GE(completions.pending(), 1u);
    // The release comes after the events were queued and before they run, so delivery has to check
    // for it at the time of the call.
    socket->relaseSocket();
    completions.run();
    EXPECT_EQ(events.size(), 1u); // only the connect event from before
    // Release is final: the same object cannot be connected again.
    EXPECT_FALSE(socket->connectSocket("127.0.0.1", server.port(), kValidation));
}

TEST_F(ClientSocketTest, ReleaseFromInsideTheCallbackStopsTheRestOfTheQueue) {
    FrameServer server;
    std::shared_ptr<CClientSocket> socket;
    std::vector<uint16_t> subs;
    socket = CClientSocket::createSocket([&](const CmdDataPtr& p) {
        subs.push_back(p->getsub());
        if (p->getmain() == 30) {
            // Here the object stays alive and is only released, unlike in the test that destroys
            // it, but the rest of the frames must be held back in the same way.
            socket->relaseSocket();
        }
    });
    ASSERT_TRUE(socket->connectSocket("127.0.0.1", server.port(), kValidation));
    auto conn = server.accept();
    ASSERT_TRUE(conn);
    ASSERT_TRUE(conn->readFrame());
    std::vector<uint8_t> bytes;
    for (uint16_t i = 1; i <= 4; ++i) {
        auto f = nf::encode(30, 10 + i, {});
        bytes.insert(bytes.end(), f->begin(), f->end());
    }
    conn->sendBytes(bytes);
    // Two events are awaited, the connect and sub 11; the run after the close then gives any later
    // frame its chance to appear wrongly.
    ASSERT_TRUE(pumpUntil([&] { return subs.size() >= 2; }));
    EXPECT_TRUE(conn->waitClosed());
    engine::Completions::instance().run();
    EXPECT_EQ(subs, (std::vector<uint16_t>{native::SUB_SOCKET_CONNECT, 11}));
}

TEST_F(ClientSocketTest, DestroyingTheSocketClosesTheLinkSilently) {
    FrameServer server;
    auto socket = makeSocket();
    auto conn = connectTo(server, *socket);
    ASSERT_TRUE(conn);
    conn->sendFrame(40, 1, {});
    // The frame was sent just before, with no wait, so it may be anywhere between the server and
    // the queue when the socket goes.
    socket.reset();
    EXPECT_TRUE(conn->waitClosed());
    engine::Completions::instance().run();
    // The message may or may not have been queued before the close; it is never delivered.
    EXPECT_EQ(events.size(), 1u);
}

TEST_F(ClientSocketTest, ARefusedConnectIsReasonOne) {
    int port = 0;
    {
        // The server is created only to obtain a port number. It is destroyed at the end of the
        // block, which leaves a port where nothing listens.
        FrameServer closed;
        port = closed.port();
    }
    auto socket = makeSocket();
    ASSERT_TRUE(socket->connectSocket("127.0.0.1", port, kValidation));
    ASSERT_TRUE(waitEvents(1));
    EXPECT_EQ(errorReason(events[0]), nf::kReasonRefused);
    // A new attempt may start once the first has ended.
    EXPECT_TRUE(socket->connectSocket("127.0.0.1", port, kValidation));
    ASSERT_TRUE(waitEvents(2));
    EXPECT_EQ(errorReason(events[1]), nf::kReasonRefused);
}

TEST_F(ClientSocketTest, AConnectThatNeverCompletesTimesOutWithReasonThree) {
    // A listener whose accept queue is full drops further connection requests, so the attempt hangs.
    FrameServer server(0);
    // This connection takes up the room in the accept queue and is closed only at the end, because
    // closing it earlier could let the tested attempt through.
    const int filler = native::test::connectPlain(server.port());
    ASSERT_GE(filler, 0);
    // The short limit is set before the socket is created, so the attempt gives up after 200 ms;
    // the fixture puts the default back.
    CClientSocket::setDefaultConnectTimeout(200ms);
    auto socket = makeSocket();
    ASSERT_TRUE(socket->connectSocket("127.0.0.1", server.port(), kValidation));
    ASSERT_TRUE(waitEvents(1));
    EXPECT_EQ(errorReason(events[0]), nf::kReasonTimeout);
    ::close(filler);
}

TEST_F(ClientSocketTest, TheIdleLimitEndsASilentLinkWithReasonSix) {
    FrameServer server;
    auto socket = makeSocket();
    // The server sends nothing after the connection is made, so the limit of 150 ms runs out and
    // the second event is the error.
    socket->setIdleLimit(150ms);
    auto conn = connectTo(server, *socket);
    ASSERT_TRUE(conn);
    ASSERT_TRUE(waitEvents(2));
    EXPECT_EQ(errorReason(events[1]), nf::kReasonIdle);
    EXPECT_TRUE(conn->waitClosed());
}

TEST_F(ClientSocketTest, AttemptsThatCannotStartAreRefusedWithoutAnEvent) {
    FrameServer server;
    auto socket = makeSocket();
    EXPECT_FALSE(socket->connectSocket("", server.port(), kValidation));
    EXPECT_FALSE(socket->connectSocket("127.0.0.1", 0, kValidation));
    EXPECT_FALSE(socket->connectSocket("127.0.0.1", 70000, kValidation));
    // The validation text travels as the body of one frame, so it is bound by the same size limit
    // as any message, and one byte more is refused.
    EXPECT_FALSE(socket->connectSocket("127.0.0.1", server.port(), std::string(nf::kMaxBodySize + 1, 'x')));
    // The same socket can still connect, so the refused calls before it left no half-started
    // attempt behind.
    ASSERT_TRUE(socket->connectSocket("127.0.0.1", server.port(), kValidation));
    EXPECT_FALSE(socket->connectSocket("127.0.0.1", server.port(), kValidation)); // one attempt at a time
    auto conn = server.accept();
    ASSERT_TRUE(conn);
    ASSERT_TRUE(waitEvents(1));
    // The first event being the connect shows that none of the refusals above queued an error
    // ahead of it.
    EXPECT_TRUE(isConnect(events[0]));
    // A second connect is refused on an open link too, not only while an attempt is running.
    EXPECT_FALSE(socket->connectSocket("127.0.0.1", server.port(), kValidation));
    auto linkMain = CCmd_Data::create();
    linkMain->setcmdinfo(nf::kLinkMain, 1);
    // Main id 0 is refused on the sending side as well, so a caller cannot pass off a message as
    // one of the link's own frames.
    EXPECT_FALSE(socket->sendData(linkMain));
    EXPECT_FALSE(socket->sendData(nullptr));
}

TEST_F(ClientSocketTest, TheDelayTimeTurnsWriteCoalescingOnAndOffWhileTheWaitTimeIsOnlyRecorded) {
    FrameServer server;
    auto socket = makeSocket();
    socket->setwaittime(0);
    // An idle limit of zero must not mean that the link expires at once; it has to last through
    // the checks below.
    socket->setIdleLimit(0ms);
    auto conn = connectTo(server, *socket);
    ASSERT_TRUE(conn);
    EXPECT_EQ(socket->linkNoDelay(), std::optional<bool>(true)); // delay time 0 from the start
    socket->setdelaytime(0.5);
    // Any delay above zero counts as on: 0.5 switches no-delay off for the open link, and going
    // back to 0 switches it on again without a reconnect.
    EXPECT_EQ(socket->linkNoDelay(), std::optional<bool>(false));
    socket->setdelaytime(0);
    socket->setwaittime(0.02);
    EXPECT_EQ(socket->linkNoDelay(), std::optional<bool>(true));
    EXPECT_DOUBLE_EQ(socket->getwaittime(), 0.02);
    EXPECT_DOUBLE_EQ(socket->getdelaytime(), 0.0);
    // A tiny wait time does not end the link: messages still arrive.
    conn->sendFrame(50, 1, {});
    ASSERT_TRUE(waitEvents(2));
    EXPECT_EQ(events[1]->getmain(), 50);
}

} // namespace
