#pragma once

// Fixtures for the logon connection: a clean client with a running test view that counts the waits it
// is asked to show, the connection's reports recorded, loopback ports that refuse or never answer, a
// scripted frame peer, and localplatform started in-process with the client's shared settings set to
// its own.

#include "base/ClientSettings.h"
#include "base/app/models/AppDF.h"
#include "base/logger.h"
#include "base/packages/mvc/AppBase.h"
#include "base/packages/mvc/ViewBase.h"
#include "client/Modules.h"
#include "client/external/platform/MultiPlatform.h"
#include "client/header/Protocol.h"
#include "client/plaza/models/ClientFrame.h"
#include "client/plaza/models/GlobalUserItem.h"
#include "engine/Clock.h"
#include "client/plaza/models/yl.h"
#include "engine/Director.h"
#include "host/Bridge.h"
#include "host/Callbacks.h"
#include "host/ScriptedHost.h"
#include "localplatform/Platform.h"
#include "native/ClientSocket.h"
#include "tests/native/FrameServer.h"
#include "tests/support/ClientEnvironment.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <nlohmann/json.hpp>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace cftest {

using nlohmann::json;

struct Report {
    int code;
    json data;
};

// A scene view with the waiting popup's two hooks, counting the calls.
class WaitView : public base::ViewBase {
public:
    using ViewBase::ViewBase;
    bool showPopWait() override {
        ++shown;
        return true;
    }
    bool dismissPopWait() override {
        ++dismissed;
        return true;
    }
    int shown = 0;
    int dismissed = 0;
};

// A loopback port bound but not listening: a connect to it is refused at once, and no other program
// can take the port while the object lives.
class RefusingPort {
public:
    RefusingPort()
        : fd_(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        addr.sin_port = 0;
        ::bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
        socklen_t len = sizeof addr;
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &len);
        port_ = ntohs(addr.sin_port);
    }
    ~RefusingPort() { ::close(fd_); }
    RefusingPort(const RefusingPort&) = delete;
    RefusingPort& operator=(const RefusingPort&) = delete;
    int port() const { return port_; }

private:
    int fd_;
    int port_ = 0;
};

// A loopback port whose listener's queue is full: a connect to it hangs until the client's connect
// time-out.
class SilentPort {
public:
    SilentPort()
        : server_(0)
        , filler_(native::test::connectPlain(server_.port())) {}
    ~SilentPort() {
        if (filler_ >= 0) {
            ::close(filler_);
        }
    }
    SilentPort(const SilentPort&) = delete;
    SilentPort& operator=(const SilentPort&) = delete;
    int port() const { return server_.port(); }

private:
    native::test::FrameServer server_;
    int filler_;
};

class ClientFrameTest : public ::testing::Test {
protected:
    explicit ClientFrameTest(engine::TargetPlatform platform = engine::TargetPlatform::Linux)
        : env(platform) {
        host::Callbacks::instance().clear();
        client::registerClientModules();
        client::MultiPlatform::reset();
        client::yl().reset();
        client::yl().load();
        client::GlobalUserItem().reset();
        client::ClientFrame::reset();
        native::CClientSocket::resetDefaults();
        view = base::ViewBase::make<WaitView>(app, "WaitView");
        view->showWithScene();
        engine::Director::getInstance().step(0);
    }

    ~ClientFrameTest() override {
        client::ClientFrame::reset();
        native::CClientSocket::resetDefaults();
        client::GlobalUserItem().reset();
        client::MultiPlatform::reset();
        client::yl().reset();
        host::Callbacks::instance().clear();
    }

    static client::ClientFrame& frame() { return client::ClientFrame::getInstance(); }

    // Records every report; `onReport` then plays the scene's part where a test needs it.
    void listen() {
        frame().setViewCallBack([this](int code, const json& data) {
            reports.push_back({code, data});
            if (onReport) {
                onReport(code, data);
            }
        });
    }

    // The gate list of the start-up reply, starting at the 1-based index.
    static void setGates(const std::vector<base::GateEntry>& gates, int index = 1) {
        auto& df = base::appdf();
        df.SERVER_LIST = gates;
        df.TOTAL_COUNT = static_cast<int>(gates.size());
        df.CURRENT_INDEX = index;
        df.LOGONSERVER = gates.at(static_cast<size_t>(index) - 1);
    }
    static base::GateEntry loopback(int port) { return {"127.0.0.1", port}; }

    std::vector<int> codes() const {
        std::vector<int> out;
        for (const auto& r : reports) {
            out.push_back(r.code);
        }
        return out;
    }
    size_t countOf(int code) const {
        return static_cast<size_t>(std::count_if(reports.begin(), reports.end(),
                                                 [code](const Report& r) { return r.code == code; }));
    }
    const Report* last(int code) const {
        for (auto it = reports.rbegin(); it != reports.rend(); ++it) {
            if (it->code == code) {
                return &*it;
            }
        }
        return nullptr;
    }
    bool waitFor(int code, size_t times = 1, int maxMillis = 5000) {
        return env.pumpUntil([&] { return countOf(code) >= times; }, maxMillis);
    }

    testsupport::ClientEnvironment env;
    base::AppBase app;
    std::shared_ptr<WaitView> view;
    std::vector<Report> reports;
    std::function<void(int, const json&)> onReport;
};

// The connection against a scripted frame peer on loopback.
class ScriptedPeerTest : public ClientFrameTest {
protected:
    explicit ScriptedPeerTest(engine::TargetPlatform platform = engine::TargetPlatform::Linux)
        : ClientFrameTest(platform) {
        setGates({loopback(peer.port())});
        listen();
    }

    // Connects and takes the link on the peer's side once CONNECT_OK has been reported.
    std::unique_ptr<native::test::ServerConnection> connect() {
        frame().reSetAndLogin();
        auto link = peer.accept();
        EXPECT_TRUE(link);
        if (!link) {
            return nullptr;
        }
        EXPECT_TRUE(link->readFrame()); // the validation frame
        EXPECT_TRUE(waitFor(client::CONNECT_OK, countOf(client::CONNECT_OK) + 1));
        return link;
    }

    // Sends a frame from the peer and waits until the client has taken it in.
    void push(native::test::ServerConnection& link, uint16_t main, uint16_t sub,
              const std::vector<uint8_t>& body, size_t expectReports = 1) {
        const size_t before = reports.size();
        link.sendFrame(main, sub, body);
        waitForReports(before + expectReports);
    }
    void waitForReports(size_t n, int maxMillis = 2000) {
        env.pumpUntil([&] { return reports.size() >= n; }, maxMillis);
    }

    native::test::FrameServer peer;
};

// The connection against localplatform's logon server, with the client's shared settings set to the
// platform's. Log lines are captured under a lock: the platform logs from its own threads.
class PlatformFrameTest : public ClientFrameTest {
protected:
    explicit PlatformFrameTest(engine::TargetPlatform platform = engine::TargetPlatform::Linux)
        : ClientFrameTest(platform) {
        base::Logger::instance().setSink([this](std::string_view line) {
            std::lock_guard lock(linesMutex_);
            lines_.emplace_back(line);
        });
        localplatform::Config config;
        config.dataDir = dataDir.path();
        config.writeLaunchFile = false;
        // The platform's clock stands where the client's virtual clock starts: signatures carry the
        // client's time and are refused far from the platform's.
        config.clock = [] {
            return engine::Clock::kVirtualStartEpoch;
        };
        server.start(config);
        auto& settings = base::clientSettings();
        settings.validate = server.seed().setting("validate");
        settings.signatureKey = server.seed().setting("signatureKey");
        settings.exchangePass = server.seed().setting("exchangePass");
        settings.guestMarker = server.seed().setting("guestMarker");
        base::appdf().VALIDATE = settings.validate;
        setGates({loopback(server.logonPort())});
        listen();
    }

    ~PlatformFrameTest() override {
        client::ClientFrame::reset();
        server.stop();
        base::Logger::instance().setSink([](std::string_view) {});
    }

    void connect() {
        frame().reSetAndLogin();
        ASSERT_TRUE(waitFor(client::CONNECT_OK, countOf(client::CONNECT_OK) + 1));
    }

    // A guest logon to its end, with the guest marker as the password as the logon scene keeps it.
    void logonAsGuest() {
        connect();
        frame().sendVisitor();
        ASSERT_TRUE(waitFor(client::SUCCESS_LOGIN, countOf(client::SUCCESS_LOGIN) + 1));
        client::GlobalUserItem().szPassword = base::clientSettings().guestMarker;
    }

    int64_t userId() const { return static_cast<int64_t>(client::GlobalUserItem().dwUserID.value_or(0)); }

    std::vector<std::string> logLines() {
        std::lock_guard lock(linesMutex_);
        return lines_;
    }

    testsupport::TempFolder dataDir;
    localplatform::Platform server;

private:
    std::mutex linesMutex_;
    std::vector<std::string> lines_;
};

} // namespace cftest
