/*
 * Tests how the client's one connection object starts, retries, rotates through the gate list,
 * holds requests and shuts down. A connection is started with reSetAndLogin or by a request that
 * fails, then moved on in two ways: the director's clock drives the 5 s retry timer, and the event
 * pump lets socket events arrive. Outcomes are read from the frame's state, the codes reported to
 * the view callback, the view's counts of waits shown and dismissed, and sometimes a peer at the
 * other end. The server in use and the gate index live in the shared base::appdf(), which some
 * tests change directly.
 */
#include "base/ModuleRegistry.h"
#include "client/external/ExternalFunNetData.h"
#include "client/header/CMD_LogonServer.h"
#include "native/Digest.h"
#include "tests/client/ClientFrameSupport.h"

#include <set>

namespace {

using client::ClientFrame;
using namespace cftest;
using Key = ClientFrame::CacheKey;

auto& director() {
    return engine::Director::getInstance();
}

TEST_F(ClientFrameTest, OneConnectionMadeOnFirstUseWithTheFrameVersionAndDevice) {
    EXPECT_EQ(&ClientFrame::getInstance(), &ClientFrame::getInstance());
    EXPECT_EQ(frame().plazaVersion(), 0x06070001u);
    EXPECT_EQ(frame().changeCount(), 5);
    EXPECT_EQ(frame().machineId(), "Z50216TTTTTTTTTTTTTTTTTTT");
    EXPECT_FALSE(frame().isConnected());
    EXPECT_FALSE(frame().isRetryTimerRunning());

    const std::vector<std::pair<engine::TargetPlatform, int>> devices = {
        {engine::TargetPlatform::Linux, 16},   {engine::TargetPlatform::Windows, 16},
        {engine::TargetPlatform::Android, 17}, {engine::TargetPlatform::IPhone, 18},
        {engine::TargetPlatform::IPad, 19},
    };
    // The platform is set before the reset, so the frame made by the next frame() call finds it in
    // place. The platform's number is printed on failure because all five rounds share one check.
    for (const auto& [platform, device] : devices) {
        director().setTargetPlatform(platform);
        ClientFrame::reset();
        EXPECT_EQ(frame().deviceType(), device) << static_cast<int>(platform);
    }
}

TEST_F(ClientFrameTest, UnloadingTheModuleDropsTheConnectionWithItsSocketAndTimer) {
    native::test::FrameServer peer;
    setGates({loopback(peer.port())});
    auto& registry = base::ModuleRegistry::instance();
    registry.require("client.plaza.models.ClientFrame");
    frame().reSetAndLogin();
    ASSERT_TRUE(frame().isConnected());
    auto link = peer.accept();
    ASSERT_TRUE(link);

    registry.unload("client.plaza.models.ClientFrame");
    // The peer's end shows that the socket itself was closed, not just that the frame no longer
    // reports one.
    EXPECT_TRUE(link->waitClosed());
    EXPECT_FALSE(frame().isConnected());
    EXPECT_FALSE(frame().isRetryTimerRunning());
    // Ten seconds cover two periods of the 5 s retry timer. The gate is still set, so a timer that
    // outlived the unload would open a new socket and the peer would see it.
    director().advance(10, 1);
    EXPECT_FALSE(frame().isConnected());
    EXPECT_FALSE(peer.accept(std::chrono::milliseconds(50)));
}

TEST_F(ClientFrameTest, NoLogonServerReportsConnectFailAtOnceAndOnEveryTick) {
    listen();
    frame().reSetAndLogin();
    // Nothing is pumped or advanced between the call and this check, so the report must come from
    // inside reSetAndLogin itself.
    EXPECT_EQ(codes(), (std::vector<int>{client::CONNECT_FAIL}));
    EXPECT_EQ(view->shown, 1);
    EXPECT_FALSE(frame().isConnected());
    EXPECT_TRUE(frame().isRetryTimerRunning());

    // Time moves in 0.1 s steps. 4.9 s stop one step short of the 5 s tick, so the count stays at
    // 1, and the next step brings the second report.
    director().advance(4.9, 0.1);
    EXPECT_EQ(countOf(client::CONNECT_FAIL), 1u);
    director().advance(0.1, 0.1);
    EXPECT_EQ(countOf(client::CONNECT_FAIL), 2u);
    director().advance(2, 0.1); // t = 7

    // A restart while the timer runs: the timer starts over and the wait is not shown again.
    frame().reSetAndLogin();
    EXPECT_EQ(countOf(client::CONNECT_FAIL), 3u);
    EXPECT_EQ(view->shown, 1);
    director().advance(4.9, 0.1); // t = 11.9: the old timer's tick at 10 did not come
    EXPECT_EQ(countOf(client::CONNECT_FAIL), 3u);
    // The restart came at t = 7, so the new timer ticks at 12 and then at 17, which gives reports
    // four and five.
    director().advance(0.1, 0.1);
    EXPECT_EQ(countOf(client::CONNECT_FAIL), 4u);
    director().advance(5, 0.1);
    EXPECT_EQ(countOf(client::CONNECT_FAIL), 5u);
    // No connection was ever made, so the wait shown at the start is still up.
    EXPECT_EQ(view->dismissed, 0);
}

// Every error event of the rotation, in turn: the retries left, the gate index and the server in use.
TEST_F(ClientFrameTest, RotationMovesOnAfterSixErrorsAndStaysPastTheEnd) {
    listen();
    // Three different ports that refuse connections give each gate its own address, by which now()
    // can tell which server is in use.
    const RefusingPort ports[3];
    const std::vector<base::GateEntry> gates = {loopback(ports[0].port()), loopback(ports[1].port()),
                                                loopback(ports[2].port())};
    setGates(gates);
    auto& df = base::appdf();

    struct State {
        int retries;
        int index;
        size_t server; // 0-based entry of the gate list in LOGONSERVER
        bool socket;
        bool operator==(const State&) const = default;
    };
    // Reads the rotation state in one go. LOGONSERVER must be set, as it is dereferenced. A server
    // that is not in the gate list would give entry 3, which no expected state contains.
    auto now = [&] {
        const auto it = std::find(gates.begin(), gates.end(), *df.LOGONSERVER);
        return State{frame().changeCount(), df.CURRENT_INDEX, static_cast<size_t>(it - gates.begin()),
                     frame().isConnected()};
    };
    // The state after the next error event.
    auto nextError = [&] {
        const State before = now();
        EXPECT_TRUE(env.pumpUntil([&] {
            const State s = now();
            return s.retries != before.retries || s.index != before.index;
        }));
        return now();
    };

    frame().reSetAndLogin();
    // The port refuses connections, yet isConnected is true: it tells of a socket that exists, not
    // of an established link. CURRENT_INDEX counts from 1, so entry 0 goes with index 1.
    EXPECT_EQ(now(), (State{5, 1, 0, true}));
    std::vector<State> expected;
    for (size_t server = 0; server < 3; ++server) {
        // Six errors per server make 18 states in all. Server 0 gives {4,1,0} down to {0,1,0}, and
        // its sixth error gives {5,2,1}, already on the next server.
        for (int retries = 4; retries >= 0; --retries) {
            expected.push_back({retries, static_cast<int>(server) + 1, server, true});
        }
        const bool last = server == 2;
        // After the last server the index still rises, to 4, but the server stays at entry 2 and
        // there is no socket.
        expected.push_back({5, static_cast<int>(server) + 2, last ? 2 : server + 1, !last});
    }
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(nextError(), expected[i]) << "error " << i + 1;
    }

    // Past the end: no socket until the retry timer's next tick, then the last server again, with its
    // errors counted down and the index moved on once more.
    EXPECT_TRUE(frame().isRetryTimerRunning());
    director().advance(4.9, 0.1);
    EXPECT_FALSE(frame().isConnected());
    director().advance(0.1, 0.1);
    EXPECT_TRUE(frame().isConnected());
    // Index 4 is kept through five errors on the last server, and the sixth raises it to 5. The
    // index therefore keeps growing past the list and must not be used as a position in it without
    // a bound.
    for (int retries = 4; retries >= 0; --retries) {
        EXPECT_EQ(nextError(), (State{retries, 4, 2, true}));
    }
    EXPECT_EQ(nextError(), (State{5, 5, 2, false}));
    director().advance(5, 0.1);
    EXPECT_TRUE(frame().isConnected());

    // Connection errors reach neither the view callback nor the wait a second time.
    EXPECT_TRUE(reports.empty());
    EXPECT_EQ(view->shown, 1);
}

TEST_F(ClientFrameTest, ATickDuringAnAttemptStartsNoSecondSocketAndATimeOutCountsAsAnError) {
    listen();
    // The default must be shortened before reSetAndLogin makes the socket. The silent port never
    // completes the attempt, so the time-out is what ends it.
    native::CClientSocket::setDefaultConnectTimeout(std::chrono::milliseconds(300));
    SilentPort silent;
    setGates({loopback(silent.port())});
    frame().reSetAndLogin();
    const auto first = frame().socket();
    ASSERT_TRUE(first);
    // This reaches the retry timer's tick while the first attempt is still open. The same socket
    // must remain, or each tick would cut off a slow attempt.
    director().advance(5, 0.5);
    EXPECT_EQ(frame().socket(), first);

    // The time-out uses one retry, 5 to 4, and a new socket to the same gate follows without
    // waiting for the timer.
    ASSERT_TRUE(env.pumpUntil([&] { return frame().changeCount() == 4; }));
    EXPECT_TRUE(frame().socket());
    EXPECT_NE(frame().socket(), first);
    EXPECT_TRUE(reports.empty());
}

// The retries used up by earlier errors are not given back by a connection.
TEST_F(ScriptedPeerTest, RetriesLeftCarryOverAConnection) {
    auto link = connect();
    ASSERT_TRUE(link);
    EXPECT_EQ(view->shown, 1);
    EXPECT_EQ(view->dismissed, 1);
    EXPECT_FALSE(frame().isRetryTimerRunning());
    EXPECT_EQ(frame().socket()->getdelaytime(), 0);

    // A break of an established link counts as an error just as a refused attempt does, so the
    // retries go from 5 to 4.
    link->close();
    ASSERT_TRUE(env.pumpUntil([] { return frame().changeCount() == 4; }));
    auto again = peer.accept();
    ASSERT_TRUE(again);
    // The client sends a frame of its own on each new connection. It is read off here, so that a
    // later read would start at the next request.
    ASSERT_TRUE(again->readFrame());
    ASSERT_TRUE(waitFor(client::CONNECT_OK, 2));
    EXPECT_EQ(frame().changeCount(), 4);
    // The restart after the error found no timer running (the connection had stopped it): a new wait.
    EXPECT_EQ(view->shown, 2);
    EXPECT_EQ(view->dismissed, 2);
    EXPECT_EQ(codes(), (std::vector<int>{client::CONNECT_OK, client::CONNECT_OK}));

    again->close();
    ASSERT_TRUE(env.pumpUntil([] { return frame().changeCount() == 3; }));
    EXPECT_TRUE(peer.accept());
}

// The only server's retries are used up by breaks of established links; the break after that moves the
// index past the end. The link must not stay down: the last server is tried again every 5 s.
TEST_F(ScriptedPeerTest, ABreakAfterTheLastServersRetriesKeepsTryingThatServer) {
    auto link = connect();
    ASSERT_TRUE(link);
    // Five breaks take the retries from 4 to 0, and each is followed by an immediate reconnect to
    // the same peer. With the first connection that makes six CONNECT_OK reports, so the one after
    // the timer's tick is the seventh.
    for (int retries = 4; retries >= 0; --retries) {
        link->close();
        ASSERT_TRUE(env.pumpUntil([&] { return frame().changeCount() == retries; }));
        link = peer.accept();
        ASSERT_TRUE(link);
        ASSERT_TRUE(link->readFrame());
        ASSERT_TRUE(waitFor(client::CONNECT_OK, countOf(client::CONNECT_OK) + 1));
        EXPECT_FALSE(frame().isRetryTimerRunning());
    }

    link->close();
    ASSERT_TRUE(env.pumpUntil([] { return base::appdf().CURRENT_INDEX == 2; }));
    EXPECT_FALSE(frame().isConnected());
    // Each connection stopped the timer, so this break has to start it again. Nothing else would
    // bring the link back.
    EXPECT_TRUE(frame().isRetryTimerRunning());
    director().advance(4.9, 0.1);
    EXPECT_FALSE(frame().isConnected());
    director().advance(0.1, 0.1);
    EXPECT_TRUE(frame().isConnected());
    link = peer.accept();
    ASSERT_TRUE(link);
    ASSERT_TRUE(link->readFrame());
    ASSERT_TRUE(waitFor(client::CONNECT_OK, 7));
    EXPECT_EQ(base::appdf().LOGONSERVER, loopback(peer.port()));
}

TEST_F(ScriptedPeerTest, HeldRequestsGoOutAfterConnectOkOnePerCommandAndMoneyIsNeverHeld) {
    // With no server set, each request below fails at once and stays inside the frame.
    base::appdf().LOGONSERVER.reset();
    client::GlobalUserItem().dwUserID = 42;
    client::GlobalUserItem().szPassword = "pw-42";
    std::vector<size_t> heldAtConnect;
    // Takes the number of held requests at the moment CONNECT_OK is reported. Finding all five
    // still there proves that they are sent after the report.
    onReport = [&](int code, const json&) {
        if (code == client::CONNECT_OK) {
            heldAtConnect.push_back(frame().cachedKeys().size());
        }
    };

    // A registration (100, 3) and a relief claim (102, 1) add up to the same number: both are held.
    EXPECT_FALSE(frame().sendRegister("9123456789", "pw", std::nullopt, std::nullopt, "1234"));
    EXPECT_FALSE(frame().sendBaseEnsureTake());
    EXPECT_FALSE(frame().sendModifyUserInfo("First"));
    // Both nickname changes have the same main and sub id, so the second takes the first one's
    // place: six requests leave five keys.
    EXPECT_FALSE(frame().sendModifyUserInfo("Second"));
    EXPECT_FALSE(frame().sendModifySystemHead(2));
    EXPECT_FALSE(frame().sendTradableScore(7));
    const std::set<Key> held = {{client::MDM_MB_LOGON, client::SUB_MB_REGISTER_ACCOUNTS},
                                {client::MDM_GP_USER_SERVICE, client::SUB_GP_BASEENSURE_TAKE},
                                {client::MDM_GP_USER_SERVICE, client::SUB_GP_MODIFY_INDIVIDUAL},
                                {client::MDM_GP_USER_SERVICE, client::SUB_GP_SYSTEM_FACE_INFO},
                                {client::MDM_GP_USER_SERVICE, client::SUB_GP_QUERY_TRADABLE_SCORE}};
    auto heldNow = [] {
        const auto keys = frame().cachedKeys();
        return std::set<Key>(keys.begin(), keys.end());
    };
    EXPECT_EQ(heldNow(), held);
    // Each failed request restarted the connection once; the wait was shown by the first only.
    EXPECT_EQ(countOf(client::CONNECT_FAIL), 6u);
    EXPECT_EQ(view->shown, 1);

    // Money requests are reported as not sent and are not held.
    EXPECT_FALSE(frame().sendSaveScore(10));
    EXPECT_FALSE(frame().sendTakeScore(10, "bank-pass"));
    EXPECT_FALSE(frame().sendExchangeScore(10, 0));
    EXPECT_EQ(countOf(client::INVALID_SEND), 3u);
    EXPECT_EQ(heldNow(), held);

    base::appdf().LOGONSERVER = loopback(peer.port());
    // The timer's tick picks up the server just set; no new reSetAndLogin is needed.
    director().advance(5, 0.5);
    auto link = peer.accept();
    ASSERT_TRUE(link);
    ASSERT_TRUE(link->readFrame());
    ASSERT_TRUE(waitFor(client::CONNECT_OK));
    EXPECT_EQ(heldAtConnect, (std::vector<size_t>{held.size()}));

    // Collected as a set because the order in which held requests go out is not part of the test.
    std::set<Key> received;
    for (size_t i = 0; i < held.size(); ++i) {
        const auto f = link->readFrame();
        ASSERT_TRUE(f);
        received.insert({f->main, f->sub});
        auto packet = native::CCmd_Data::fromBody(f->main, f->sub, f->body);
        if (f->main != client::MDM_GP_USER_SERVICE) {
            continue;
        }
        if (f->sub == client::SUB_GP_MODIFY_INDIVIDUAL) {
            const auto r = client::ExternalFun::read_netdata(
                client::descriptorOf(client::CMD_GP_ModifyIndividual), *packet);
            EXPECT_EQ(r["dwUserID"], 42);
            EXPECT_EQ(r["szPassword"], native::md5("pw-42"));
            EXPECT_EQ(r["szNickName"], "Second");
        } else if (f->sub == client::SUB_GP_QUERY_TRADABLE_SCORE) {
            EXPECT_EQ(packet->readdword(), 7u);
        }
    }
    EXPECT_EQ(received, held);
    // A sixth frame would mean that the replaced nickname or a money request had been kept after
    // all.
    EXPECT_FALSE(link->readFrame(std::chrono::milliseconds(200)));
    EXPECT_TRUE(frame().cachedKeys().empty());
}

TEST_F(ClientFrameTest, ARefusedPacketReportsInvalidSendAndRestartsOnce) {
    listen();
    SilentPort silent;
    setGates({loopback(silent.port())});
    frame().reSetAndLogin();
    const auto attempt = frame().socket();
    ASSERT_TRUE(attempt);

    // The attempt has not connected: the socket refuses the packet.
    EXPECT_FALSE(frame().sendTradableScore(9));
    EXPECT_EQ(codes(), (std::vector<int>{client::INVALID_SEND}));
    // The failed send replaces the pending socket with a new attempt. The retry timer is already
    // running, so the wait is not shown again.
    EXPECT_TRUE(frame().socket());
    EXPECT_NE(frame().socket(), attempt);
    EXPECT_EQ(frame().cachedKeys(),
              (std::vector<Key>{{client::MDM_GP_USER_SERVICE, client::SUB_GP_QUERY_TRADABLE_SCORE}}));

    const auto second = frame().socket();
    EXPECT_FALSE(frame().sendSaveScore(1));
    EXPECT_EQ(codes(), (std::vector<int>{client::INVALID_SEND, client::INVALID_SEND}));
    EXPECT_NE(frame().socket(), second);
    // The money request restarts the connection too but adds no key, so the one held request
    // remains.
    EXPECT_EQ(frame().cachedKeys().size(), 1u);
    EXPECT_EQ(view->shown, 1);
}

TEST_F(ClientFrameTest, WithoutAViewCallbackAFailedRequestIsDropped) {
    native::test::FrameServer peer;
    setGates({loopback(peer.port())});
    // listen() was not called, so there is no callback to report to. The request is then neither
    // held nor a reason to connect, although a gate is set.
    EXPECT_FALSE(frame().sendTradableScore(3));
    EXPECT_FALSE(frame().sendSaveScore(3));
    EXPECT_TRUE(frame().cachedKeys().empty());
    EXPECT_FALSE(frame().isConnected());
    EXPECT_FALSE(frame().isRetryTimerRunning());
}

TEST_F(ScriptedPeerTest, ResetAndDisconnectDropsHeldRequestsAndClosesTheSocket) {
    base::appdf().LOGONSERVER.reset();
    frame().sendTradableScore(3);
    ASSERT_EQ(frame().cachedKeys().size(), 1u);
    base::appdf().LOGONSERVER = loopback(peer.port());
    director().advance(5, 0.5);
    ASSERT_TRUE(frame().isConnected());
    // A held request must go along with the socket, or the next connection would send it after the
    // reset.
    frame().reSetAndDisconnect();
    EXPECT_FALSE(frame().isConnected());
    EXPECT_TRUE(frame().cachedKeys().empty());
    EXPECT_EQ(frame().changeCount(), 5);
}

} // namespace
