#pragma once

// A raw game-server client for the tests: a blocking loopback link speaking the native framing, the room
// logon pushed field by field in the order the client sends it, and helpers that wait for a given
// message. Records the tests read field by field follow the client's reading order; game messages are
// read through the shared record tables (localplatform/game/WireRecord.h).

#include "client/header/CMD_GameServer.h"
#include "client/header/Protocol.h"
#include "download/201/header/CMD_Game.h"
#include "localplatform/game/WireRecord.h"
#include "native/CmdData.h"
#include "native/Frame.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace lptest {

namespace nf = native::frame;

// The user record of SUB_GR_USER_ENTER, read in the client's order.
struct UserEnter {
    uint32_t gameId = 0, userId = 0;
    uint16_t faceId = 0;
    uint32_t customId = 0;
    std::string nickname;
    uint8_t gender = 0, memberOrder = 0;
    uint16_t table = 0, chair = 0;
    uint8_t status = 0;
    double score = 0;
    uint32_t wins = 0, losses = 0, draws = 0, flees = 0;
    bool bot = false;
};

inline UserEnter readUserEnter(const nf::Frame& f) {
    auto p = native::CCmd_Data::fromBody(f.main, f.sub, f.body);
    UserEnter u;
    u.gameId = p->readdword();
    u.userId = p->readdword();
    u.faceId = p->readword();
    u.customId = p->readdword();
    u.nickname = p->readstring(client::LEN_NICKNAME);
    u.gender = p->readbyte();
    u.memberOrder = p->readbyte();
    u.table = p->readword();
    u.chair = p->readword();
    u.status = p->readbyte();
    u.score = p->readdouble();
    u.wins = p->readdword();
    u.losses = p->readdword();
    u.draws = p->readdword();
    u.flees = p->readdword();
    u.bot = p->readbool();
    return u;
}

struct UserStatus {
    uint32_t userId = 0;
    uint16_t table = 0, chair = 0;
    uint8_t status = 0;
};

inline UserStatus readUserStatus(const nf::Frame& f) {
    auto p = native::CCmd_Data::fromBody(f.main, f.sub, f.body);
    UserStatus s;
    s.userId = p->readdword();
    s.table = p->readword();
    s.chair = p->readword();
    s.status = p->readbyte();
    return s;
}

// A game message read through its record table.
inline localplatform::WireRecord readRecord(const nf::Frame& f, std::span<const client::WireField> table) {
    auto p = native::CCmd_Data::fromBody(f.main, f.sub, f.body);
    auto r = localplatform::WireRecord::read(*p, table);
    EXPECT_TRUE(r) << "message " << f.main << "/" << f.sub << " is shorter than its record";
    EXPECT_EQ(p->remaining(), 0u) << "message " << f.main << "/" << f.sub << " is longer than its record";
    return r ? *r : localplatform::WireRecord{};
}

class GameLink {
public:
    GameLink(uint16_t port, const std::string& validation) {
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        timeval tv{5, 0};
        ::setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_port = htons(port);
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        connected_ = ::connect(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
        if (connected_) {
            sendBytes(nf::encodeValidation(validation));
        }
    }
    ~GameLink() { ::close(fd_); }
    GameLink(const GameLink&) = delete;
    GameLink& operator=(const GameLink&) = delete;

    bool connected() const { return connected_; }

    void sendBytes(const std::vector<uint8_t>& bytes) {
        ASSERT_EQ(::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL), static_cast<ssize_t>(bytes.size()));
    }
    void send(uint16_t main, uint16_t sub, const native::CCmd_Data& packet) {
        sendBytes(*nf::encode(main, sub, packet.body()));
    }
    void send(uint16_t main, uint16_t sub) { send(main, sub, native::CCmd_Data()); }

    // The room logon of the client: 213 bytes.
    void logon(uint16_t kind, uint32_t kindVersion, uint32_t userId, const std::string& dynamicPassword) {
        native::CCmd_Data p;
        p.pushword(kind);
        p.pushdword(kindVersion);
        p.pushbyte(client::DEVICE_TYPE);
        p.pushword(17);
        p.pushword(255);
        p.pushdword(userId);
        p.pushstring(dynamicPassword, 33);
        p.pushstring("", 33);
        p.pushstring("machine-of-the-test", 33);
        ASSERT_EQ(p.getlen(), 213u);
        send(client::MDM_GR_LOGON, client::SUB_GR_LOGON_MOBILE, p);
    }

    void gameOption(uint32_t kindVersion) {
        native::CCmd_Data p;
        p.pushbyte(0);
        p.pushdword(client::FRAME_VERSION);
        p.pushdword(kindVersion);
        send(client::MDM_GF_FRAME, client::SUB_GF_GAME_OPTION, p);
    }

    void game(uint16_t sub, const native::CCmd_Data& packet = native::CCmd_Data()) {
        send(client::MDM_GF_GAME, sub, packet);
    }
    void bet(double amount) {
        native::CCmd_Data p;
        p.pushdouble(amount);
        game(tp201::SUB_C_PLAYER_BET, p);
    }
    void compare(uint16_t ownChair) {
        native::CCmd_Data p;
        p.pushword(ownChair);
        game(tp201::SUB_C_PLAYER_COMPARE_CARD, p);
    }

    // The next frame; nothing when the peer closed the link or nothing came within 5 s.
    std::optional<nf::Frame> next() {
        while (true) {
            if (auto f = decoder_.next()) {
                seen_.push_back(*f);
                return f;
            }
            if (decoder_.failed() || closed_) {
                return std::nullopt;
            }
            uint8_t buf[4096];
            const ssize_t n = ::recv(fd_, buf, sizeof buf, 0);
            if (n <= 0) {
                timedOut_ = n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
                closed_ = !timedOut_;
                return std::nullopt;
            }
            decoder_.feed(std::span<const uint8_t>(buf, static_cast<size_t>(n)));
        }
    }

    // Frames up to and including the first of (main, sub) that passes the test; nothing when it does
    // not come. Every frame read is kept in seen().
    std::optional<nf::Frame> waitFor(uint16_t main, uint16_t sub,
                                     const std::function<bool(const nf::Frame&)>& test = nullptr) {
        while (auto f = next()) {
            if (f->main == main && f->sub == sub && (!test || test(*f))) {
                return f;
            }
        }
        return std::nullopt;
    }

    // True when the peer closed the link (rather than the wait timing out).
    bool closedByPeer() {
        while (next()) {
        }
        return closed_ && !timedOut_;
    }

    const std::vector<nf::Frame>& seen() const { return seen_; }
    void forget() { seen_.clear(); }

private:
    int fd_ = -1;
    bool connected_ = false;
    bool timedOut_ = false;
    bool closed_ = false;
    nf::Decoder decoder_;
    std::vector<nf::Frame> seen_;
};

} // namespace lptest
