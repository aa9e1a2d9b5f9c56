/*
 * Drives the connection base class over a real loopback socket. A recording subclass takes the
 * place of a derived connection and keeps what the base passes on, while the owner callback
 * collects the code and text of each report in the fixture. A test first calls connect() when it
 * needs an established link; after that it either pumps the environment until a condition holds,
 * or hands a prepared packet straight to onSocketCallBack to pick the event itself. The thread id
 * shows the state throughout: unset without a socket, 0 while connecting, 1 once connected. The
 * global user item is shared state, as its nCurGameKind ends up in the sends log.
 */
#include "client/plaza/models/BaseFrame.h"

#include "client/header/Protocol.h"
#include "client/plaza/models/GlobalUserItem.h"
#include "native/Frame.h"
#include "tests/client/WireBytes.h"
#include "tests/native/FrameServer.h"
#include "tests/support/ClientEnvironment.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace {

using client::BaseFrame;
using native::CmdDataPtr;
using Record = BaseFrame::SendRecord;

// A connection that records what the base hands to the derived connection.
class RecordingFrame : public BaseFrame {
public:
    using BaseFrame::BaseFrame;
    void onConnectCompeleted() override { ++connected; }
    // Keeps the numbers and the body length, not the packet. The fourth value is the game kind,
    // which belongs to sent messages, so it stays 0 here.
    void onSocketEvent(uint16_t main, uint16_t sub, const CmdDataPtr& packet) override {
        messages.push_back({main, sub, packet->getlen(), 0});
    }
    int connected = 0;
    std::vector<Record> messages;
};

struct Report {
    int code;
    std::string text;
    // Lets a whole vector of reports be compared at once, so an extra or missing report fails as
    // clearly as a wrong text.
    bool operator==(const Report&) const = default;
};

class BaseFrameTest : public ::testing::Test {
protected:
    // Reset on both sides, so that an nCurGameKind set by one test never reaches the next one, in
    // this fixture or another.
    BaseFrameTest() { client::GlobalUserItem().reset(); }
    ~BaseFrameTest() override { client::GlobalUserItem().reset(); }

    // The callback captures the fixture, so a frame must not outlive the test that made it. The
    // empty weak pointer means that the frame starts without a view.
    std::unique_ptr<RecordingFrame> makeFrame() {
        return std::make_unique<RecordingFrame>(std::weak_ptr<client::ViewFrame>(),
                                                [this](int code, const nlohmann::json& data) {
                                                    // get<std::string> throws when the data is not a
                                                    // JSON string, so a report with another kind of
                                                    // payload fails the test.
                                                    reports.push_back({code, data.get<std::string>()});
                                                });
    }

    // Connects the frame to the loopback server and waits for the connect event.
    std::unique_ptr<native::test::ServerConnection> connect(RecordingFrame& frame) {
        EXPECT_TRUE(frame.onCreateSocket("127.0.0.1", server.port()));
        // onCreateSocket returns before the link is up; the id stays 0 until the connect event is
        // pumped below.
        EXPECT_EQ(frame.threadId(), 0);
        auto conn = server.accept();
        EXPECT_TRUE(conn);
        // The client sends a validation frame first, unasked. It is taken here so that the next
        // readFrame of a test gives the test's own message.
        const auto validation = conn->readFrame();
        EXPECT_TRUE(validation);
        // Compares with exactly 1, so this helper works once for each frame.
        EXPECT_TRUE(env.pumpUntil([&] { return frame.connected == 1; }));
        EXPECT_EQ(frame.threadId(), 1);
        return conn;
    }

    // Builds a socket event as the socket would deliver it. The reason goes in low byte first: 3
    // becomes the bytes 03 00. Without a reason the body is empty.
    static CmdDataPtr event(uint16_t sub, std::optional<uint16_t> reason = std::nullopt) {
        wiretest::Bytes body;
        if (reason) {
            body = {static_cast<uint8_t>(*reason), static_cast<uint8_t>(*reason >> 8)};
        }
        return wiretest::packet(body, client::MAIN_SOCKET_INFO, sub);
    }

    // The filler bytes mean nothing; the tests look at the body's length alone.
    static CmdDataPtr message(uint16_t main, uint16_t sub, size_t bytes = 3) {
        return wiretest::packet(wiretest::Bytes(bytes, 0x11), main, sub);
    }

    // Declared first, so it is built before the server and destroyed after it. The resets in the
    // constructor and destructor bodies both run while it exists.
    testsupport::ClientEnvironment env;
    native::test::FrameServer server;
    std::vector<Report> reports;
};

TEST_F(BaseFrameTest, ConnectsRoutesMessagesAndSends) {
    auto frame = makeFrame();
    EXPECT_FALSE(frame->isSocketServer());
    EXPECT_FALSE(frame->threadId());
    auto conn = connect(*frame);
    EXPECT_TRUE(frame->isSocketServer());
    EXPECT_EQ(frame->serverUrl(), "127.0.0.1");
    EXPECT_EQ(frame->serverPort(), server.port());
    EXPECT_EQ(frame->socket()->getwaittime(), 0);

    conn->sendFrame(client::MDM_GR_USER, client::SUB_GR_USER_ENTER, {1, 2, 3, 4});
    ASSERT_TRUE(env.pumpUntil([&] { return !frame->messages.empty(); }));
    // The four body bytes show up as length 4.
    EXPECT_EQ(frame->messages[0], (Record{client::MDM_GR_USER, client::SUB_GR_USER_ENTER, 4, 0}));

    auto out = native::CCmd_Data::create(2);
    out->setcmdinfo(client::MDM_GF_FRAME, client::SUB_GF_USER_CHAT);
    // One word fills the two bytes reserved above and arrives as 7, 0, low byte first.
    out->pushword(7);
    EXPECT_TRUE(frame->sendSocketData(out));
    const auto got = conn->readFrame();
    ASSERT_TRUE(got);
    EXPECT_EQ(got->main, client::MDM_GF_FRAME);
    EXPECT_EQ(got->sub, client::SUB_GF_USER_CHAT);
    EXPECT_EQ(got->body, (wiretest::Bytes{7, 0}));
    EXPECT_TRUE(reports.empty());

    // A second connect while a socket exists changes nothing.
    EXPECT_FALSE(frame->onCreateSocket("10.0.0.1", 1));
    EXPECT_EQ(frame->serverUrl(), "127.0.0.1");
    EXPECT_EQ(frame->threadId(), 1);
    EXPECT_TRUE(frame->socket()->isConnected());
}

// The error event is handed in by the test, so each reason can be chosen without causing the real
// failure. Reason 2 and a missing reason give the same text.
TEST_F(BaseFrameTest, ErrorEventsCloseAndReportTheirTexts) {
    struct Case {
        std::optional<uint16_t> reason;
        const char* text;
    };
    const std::vector<Case> cases = {
        {3, BaseFrame::kTextTimedOut},
        {6, BaseFrame::kTextNoResponse},
        {2, BaseFrame::kTextAbnormal},
        {std::nullopt, BaseFrame::kTextAbnormal},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        reports.clear();
        // The error closes the connection, so each case needs a new frame and a new link.
        auto frame = makeFrame();
        auto conn = connect(*frame);
        frame->onSocketCallBack(event(client::SUB_SOCKET_ERROR, c.reason));
        EXPECT_EQ(reports, (std::vector<Report>{{-1, c.text}}));
        EXPECT_FALSE(frame->socket());
        EXPECT_FALSE(frame->threadId());
        EXPECT_FALSE(frame->isSocketServer());
        // The server sees the close too, which proves that the socket itself was shut and not just
        // forgotten by the frame.
        EXPECT_TRUE(conn->waitClosed());
    }
}

// Here the close comes from the server, so the error event takes the whole way through the real
// socket and the pump.
TEST_F(BaseFrameTest, APeerThatClosesIsAnAbnormalNetwork) {
    auto frame = makeFrame();
    auto conn = connect(*frame);
    conn->close();
    ASSERT_TRUE(env.pumpUntil([&] { return !reports.empty(); }));
    EXPECT_EQ(reports, (std::vector<Report>{{-1, BaseFrame::kTextAbnormal}}));
    EXPECT_FALSE(frame->socket());
}

TEST_F(BaseFrameTest, QuietCases) {
    {
        // A connect that cannot start closes quietly.
        auto frame = makeFrame();
        EXPECT_FALSE(frame->onCreateSocket("", 0));
        EXPECT_FALSE(frame->socket());
        EXPECT_FALSE(frame->threadId());
    }
    {
        // An error event while closed, any other socket event, and a missing packet report nothing.
        auto frame = makeFrame();
        frame->onSocketCallBack(event(client::SUB_SOCKET_ERROR, 3));
        frame->onSocketCallBack(nullptr);
        EXPECT_FALSE(frame->threadId());
        auto conn = connect(*frame);
        frame->onSocketCallBack(event(9));
        // The unknown event reports nothing, yet it still closes the connection.
        EXPECT_FALSE(frame->socket());
        EXPECT_FALSE(frame->threadId());
        EXPECT_TRUE(conn->waitClosed());
        // Closing again changes nothing.
        frame->onCloseSocket();
        EXPECT_FALSE(frame->socket());
    }
    // The reports belong to the fixture, so this one check covers both blocks.
    EXPECT_TRUE(reports.empty());
}

// Nothing pumps the environment between the two calls, so the connect event cannot have been
// handled and the id is still 0 when the message arrives.
TEST_F(BaseFrameTest, MessagesBeforeTheConnectEventAreDropped) {
    auto frame = makeFrame();
    ASSERT_TRUE(frame->onCreateSocket("127.0.0.1", server.port()));
    frame->onSocketCallBack(message(client::MDM_GR_USER, client::SUB_GR_USER_SCORE));
    EXPECT_TRUE(frame->messages.empty());
    EXPECT_EQ(frame->threadId(), 0);
    EXPECT_TRUE(reports.empty());
}

// Without a socket the message never reaches the sends log, unlike a message that an existing
// socket refuses.
TEST_F(BaseFrameTest, SendingWithoutASocketReportsAndLogsNothing) {
    auto frame = makeFrame();
    EXPECT_FALSE(frame->sendSocketData(message(client::MDM_GF_FRAME, 1)));
    EXPECT_EQ(reports, (std::vector<Report>{{-1, BaseFrame::kTextAbnormal}}));
    EXPECT_TRUE(frame->sendsLog().empty());
}

TEST_F(BaseFrameTest, ARefusedSendClosesTheConnection) {
    auto frame = makeFrame();
    ASSERT_TRUE(frame->onCreateSocket("127.0.0.1", server.port())); // connecting: the socket refuses
    client::GlobalUserItem().nCurGameKind = 201;
    EXPECT_FALSE(frame->sendSocketData(message(client::MDM_GF_GAME, 5, 6)));
    EXPECT_EQ(reports, (std::vector<Report>{{-1, BaseFrame::kTextSendFailed}}));
    EXPECT_FALSE(frame->socket());
    EXPECT_FALSE(frame->threadId());
    // The refused message is logged all the same, with its length 6 and the game kind 201 current
    // at the time of sending.
    EXPECT_EQ(frame->sendsLog(), (std::deque<Record>{{client::MDM_GF_GAME, 5, 6, 201}}));
}

TEST_F(BaseFrameTest, TheSendsLogKeepsTheLastFive) {
    auto frame = makeFrame();
    auto conn = connect(*frame);
    for (uint16_t i = 1; i <= 6; ++i) {
        client::GlobalUserItem().nCurGameKind = 200 + i;
        EXPECT_TRUE(frame->sendSocketData(message(client::MDM_GF_GAME, i, i)));
    }
    // Six sends into a log of five push out the first. What remains starts at sub 2 with length 2
    // and kind 202 and ends at sub 6 with length 6 and kind 206, oldest first.
    std::deque<Record> expected;
    for (uint16_t i = 2; i <= 6; ++i) {
        expected.push_back({client::MDM_GF_GAME, i, i, 200 + i});
    }
    EXPECT_EQ(frame->sendsLog(), expected);
}

TEST_F(BaseFrameTest, OnWindowsTheErrorStepWritesTheSendsLogToTheNativeLog) {
    // Linux has to come first: the native log is not cleared between the passes, so a line written
    // by the Windows pass would be found by a later search.
    for (const auto platform : {engine::TargetPlatform::Linux, engine::TargetPlatform::Windows}) {
        engine::Director::getInstance().setTargetPlatform(platform);
        auto frame = makeFrame();
        auto conn = connect(*frame);
        client::GlobalUserItem().nCurGameKind = 211;
        frame->sendSocketData(message(client::MDM_GF_GAME, 9, 4));
        frame->onSocketCallBack(event(client::SUB_SOCKET_ERROR, 2));
        // The frame is new in each pass, so the array holds one entry: kind 211, body length 4,
        // main 200 and sub 9.
        const bool written =
            env.nativeLog().find(R"([{"kindid":211,"len":4,"main":200,"sub":9}])") != std::string::npos;
        EXPECT_EQ(written, platform == engine::TargetPlatform::Windows);
    }
}

// The connect event is handed in directly and finds no callback to report to, so the derived
// connection never hears of it and the socket is closed.
TEST_F(BaseFrameTest, WithoutAnOwnerCallbackThePacketClosesTheConnection) {
    RecordingFrame frame(std::weak_ptr<client::ViewFrame>(), nullptr);
    ASSERT_TRUE(frame.onCreateSocket("127.0.0.1", server.port()));
    frame.onSocketCallBack(event(client::SUB_SOCKET_CONNECT));
    EXPECT_EQ(frame.connected, 0);
    EXPECT_FALSE(frame.socket());
    EXPECT_TRUE(env.logged("base frame no callback"));
}

TEST_F(BaseFrameTest, TheViewFrameIsNotKeptAlive) {
    auto frame = makeFrame();
    auto view = std::make_shared<client::ViewFrame>();
    frame->setViewFrame(view);
    EXPECT_EQ(frame->getViewFrame(), view);
    view.reset();
    // The frame holds the view weakly; dropping the last outside pointer is enough to end it.
    EXPECT_FALSE(frame->getViewFrame());
}

// Calls the hooks on the base itself, since RecordingFrame overrides two of them. The numbers 3
// and 4 differ from the others, so the last check can match the game hook's line alone.
TEST_F(BaseFrameTest, TheBaseHooksOnlyWarn) {
    BaseFrame frame(std::weak_ptr<client::ViewFrame>(), [](int, const nlohmann::json&) {});
    frame.onConnectCompeleted();
    frame.onSocketEvent(1, 2, message(1, 2));
    frame.onGameSocketEvent(3, 4, message(3, 4));
    EXPECT_TRUE(env.logged("[WARN]"));
    EXPECT_TRUE(env.logged("main 3 sub 4"));
}

} // namespace
