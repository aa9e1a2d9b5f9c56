/*
 * Gives the tests the client's side of a logon. A LogonLink connects and sends the validation text
 * as it is built, a request function fills a packet, and runLogon sends it and hands over to
 * readLogon, which takes the answer apart into a LogonOutcome. After that the same link carries
 * single requests and pushes, read with send and expect. Frames are taken strictly in the order
 * they arrive, so a reply that is left unread is what the next read returns.
 */
#pragma once

// A raw logon-server client for the tests: a blocking loopback link speaking the native framing, the
// logon and user-service requests pushed field by field in the order the client sends them, and the
// replies read back field by field in the order the client reads them. It does not use the server's
// record tables, so a fault in a table shows as a wrong read here.

#include "client/header/Protocol.h"
#include "native/CmdData.h"
#include "native/Frame.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>
#include <optional>
#include <string>
#include <vector>

namespace lptest {

namespace nf = native::frame;

// Owns one socket and cannot be copied, as two owners would close the same descriptor twice. Bytes
// from the socket go into the decoder, and next() takes whole frames out of it.
class LogonLink {
public:
    LogonLink(uint16_t port, const std::string& validation) {
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        // Limits each receive to 5 seconds, so a reply that never comes fails a test instead of
        // hanging it.
        timeval tv{5, 0};
        ::setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_port = htons(port);
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // A failed connect is only noted here, and callers ask connected(). The validation text
        // has to be the first thing on the link, ahead of any frame.
        connected_ = ::connect(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
        if (connected_) {
            sendBytes(nf::encodeValidation(validation));
        }
    }
    ~LogonLink() { ::close(fd_); }
    LogonLink(const LogonLink&) = delete;
    LogonLink& operator=(const LogonLink&) = delete;

    bool connected() const { return connected_; }

    void sendBytes(const std::vector<uint8_t>& bytes) {
        // MSG_NOSIGNAL makes writing to a link the peer has closed an error that this check
        // reports; without it the signal would end the whole test program. The ASSERT leaves only
        // this function, so the calling test goes on.
        ASSERT_EQ(::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL), static_cast<ssize_t>(bytes.size()));
    }
    void send(uint16_t main, uint16_t sub, const native::CCmd_Data& packet) {
        sendBytes(*nf::encode(main, sub, packet.body()));
    }

    // The next frame; nothing when the peer closed the link or nothing came within 5 s.
    std::optional<nf::Frame> next() {
        while (true) {
            // The decoder is asked before the socket, because one receive can bring several
            // frames, such as the success record with the lists behind it. Going to the socket
            // first could wait 5 seconds for data that is already here.
            if (auto f = decoder_.next()) {
                return f;
            }
            if (decoder_.failed()) {
                return std::nullopt;
            }
            uint8_t buf[4096];
            const ssize_t n = ::recv(fd_, buf, sizeof buf, 0);
            if (n <= 0) {
                // A result of 0 is an orderly close, and a negative one is either the timeout or a
                // broken link. Only the timeout is marked, so closedByPeer can tell a silent peer
                // from one that has gone.
                timedOut_ = n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
                return std::nullopt;
            }
            decoder_.feed(std::span<const uint8_t>(buf, static_cast<size_t>(n)));
        }
    }

    // The next frame, which must be (main, sub); its body as a packet to read.
    native::CmdDataPtr expect(uint16_t main, uint16_t sub) {
        auto f = next();
        if (!f) {
            ADD_FAILURE() << "no frame, expected " << main << ":" << sub;
            // An empty packet lets the caller read on without a null check; the failure is already
            // recorded.
            return native::CCmd_Data::create();
        }
        // A wrong frame is reported but its body is still returned, so the checks that follow can
        // show what came instead.
        EXPECT_EQ(f->main, main);
        EXPECT_EQ(f->sub, sub);
        return native::CCmd_Data::fromBody(f->main, f->sub, f->body);
    }

    // True when the peer closed the link without sending anything more.
    bool closedByPeer() {
        // next() has to run before the flags are looked at, since it is what sets them. A frame, a
        // timeout or a decoder failure each make the answer false.
        const bool gotNothing = !next();
        return gotNothing && !timedOut_ && !decoder_.failed();
    }

private:
    int fd_ = -1;
    bool connected_ = false;
    // Set by next() when a receive ran out of time, and read by closedByPeer.
    bool timedOut_ = false;
    nf::Decoder decoder_;
};

// --- Requests, in the client's field order ------------------------------------------------------------

inline native::CCmd_Data visitorRequest(const std::string& machine) {
    // The second argument of pushstring is the field's width in units of two bytes, so the last
    // field here takes 40 bytes however short its text is. The server reads by position alone: a
    // field added, dropped or resized shifts everything after it.
    native::CCmd_Data p;
    p.pushword(client::INVALID_WORD);
    p.pushdword(client::FRAME_VERSION);
    p.pushdword(0); // spreader game id
    p.pushstring("0", client::LEN_ACCOUNTS);
    p.pushbyte(client::DEVICE_TYPE);
    p.pushstring(machine, client::LEN_MACHINE_ID);
    p.pushstring("", client::LEN_MOBILE_PHONE);
    p.pushstring("adid", client::LEN_GOOGLE_ADID);
    p.pushstring("tracker", client::LEN_DEFAULT_TRACKER);
    p.pushstring("brelonix", 20);
    return p;
}

// The password travels as the hex text of its digest and stands before the account name, the
// reverse of this function's argument order.
inline native::CCmd_Data accountRequest(const std::string& account, const std::string& digest,
                                        const std::string& machine) {
    native::CCmd_Data p;
    p.pushword(client::INVALID_WORD);
    p.pushdword(client::FRAME_VERSION);
    p.pushbyte(client::DEVICE_TYPE);
    p.pushstring(digest, client::LEN_MD5);
    p.pushstring(account, client::LEN_ACCOUNTS);
    p.pushstring(machine, client::LEN_MACHINE_ID);
    p.pushstring("", client::LEN_MOBILE_PHONE);
    return p;
}

// The phone number is sent three times, once as the account name and twice as a mobile number. The
// machine id goes into a field of LEN_MD5 width here, unlike in the other logon requests. The
// nickname may stay empty.
inline native::CCmd_Data registerRequest(const std::string& phone, const std::string& digest,
                                         const std::string& machine, const std::string& code,
                                         const std::string& nickname = "") {
    native::CCmd_Data p;
    p.pushword(client::INVALID_WORD);
    p.pushdword(client::FRAME_VERSION);
    p.pushbyte(client::DEVICE_TYPE);
    p.pushstring(digest, client::LEN_MD5);
    p.pushword(1);
    p.pushbyte(0); // gender
    p.pushstring(phone, client::LEN_ACCOUNTS);
    p.pushstring(nickname, client::LEN_NICKNAME);
    p.pushdword(0); // spreader
    p.pushstring("", client::LEN_ACCOUNTS);
    p.pushstring(machine, client::LEN_MD5);
    p.pushstring(phone, client::LEN_MOBILE_PHONE);
    p.pushstring(phone, client::LEN_MOBILE_PHONE);
    p.pushstring(code, client::LEN_MOBILE_CODE);
    p.pushstring("adid", client::LEN_GOOGLE_ADID);
    p.pushstring("tracker", client::LEN_DEFAULT_TRACKER);
    p.pushstring("brelonix", 20);
    return p;
}

// The uin names the user within one network and platform names the network, so the server needs
// both to find the account. The nickname fills two fields of different widths.
inline native::CCmd_Data socialRequest(const std::string& uin, const std::string& nickname, int gender,
                                       int platform, const std::string& machine) {
    native::CCmd_Data p;
    p.pushword(client::INVALID_WORD);
    p.pushdword(client::FRAME_VERSION);
    p.pushbyte(client::DEVICE_TYPE);
    p.pushbyte(gender);
    p.pushbyte(platform);
    p.pushstring(uin, 33);
    p.pushstring(nickname, client::LEN_NICKNAME);
    p.pushstring(nickname, client::LEN_COMPELLATION);
    p.pushstring("", client::LEN_ACCOUNTS);
    p.pushstring(machine, client::LEN_MACHINE_ID);
    p.pushstring("", client::LEN_MOBILE_PHONE);
    p.pushdword(0);
    p.pushstring("adid", client::LEN_GOOGLE_ADID);
    p.pushstring("tracker", client::LEN_DEFAULT_TRACKER);
    p.pushstring("brelonix", 20);
    return p;
}

// --- Replies, in the client's read order --------------------------------------------------------------

struct LogonSuccess {
    uint16_t faceId = 0;
    uint8_t gender = 0;
    uint32_t customId = 0;
    uint32_t userId = 0;
    uint32_t gameId = 0;
    uint32_t spreaderId = 0;
    uint32_t experience = 0;
    std::string account;
    std::string nickname;
    std::string walletAccount;
    std::string bankAccount;
    std::string dynamicPass;
    std::string mobile;
    double score = 0;
    double insure = 0;
    uint8_t insureEnabled = 0;
    uint8_t agent = 0;
    uint8_t lockMachine = 0;
    int32_t almsToday = 0;
    uint32_t lockServerId = 0;
    uint32_t lockKindId = 0;
    std::string facebook;
    // The length of the whole body in bytes, taken before the first read.
    size_t bodySize = 0;
    bool readWhole = false; // every field read, nothing left over
};

// Reads the record in one pass, in the order of the fields on the wire. Numbers take 55 bytes, the
// five texts before the mobile number 2 * (32 + 32 + 30 + 20 + 33) = 294 and the last text 64,
// less the first 23 bytes counted once: 412 in all, plus two bytes for each unit of the mobile
// number.
inline LogonSuccess readLogonSuccess(native::CCmd_Data& p) {
    LogonSuccess s;
    s.bodySize = p.getlen();
    s.faceId = p.readword();
    s.gender = p.readbyte();
    s.customId = p.readdword();
    s.userId = p.readdword();
    s.gameId = p.readdword();
    s.spreaderId = p.readdword();
    s.experience = p.readdword();
    s.account = p.readstring(32);
    s.nickname = p.readstring(32);
    s.walletAccount = p.readstring(30);
    s.bankAccount = p.readstring(20);
    s.dynamicPass = p.readstring(33);
    s.mobile = p.readstring(client::LEN_MOBILE_PHONE);
    s.score = p.readdouble();
    s.insure = p.readdouble();
    s.insureEnabled = p.readbyte();
    s.agent = p.readbyte();
    s.lockMachine = p.readbyte();
    s.almsToday = p.readint();
    s.lockServerId = p.readdword();
    s.lockKindId = p.readdword();
    s.facebook = p.readstring(32);
    // Both halves are needed: overrun shows a body that was too short, and bytes left over show
    // one with more fields than are read here.
    s.readWhole = !p.overrun() && p.remaining() == 0;
    return s;
}

// One room of a list message. Records follow each other in the body with no count and no
// separator, so the fixed record size is all that marks where the next begins.
struct RoomRecord {
    uint16_t kindId = 0, nodeId = 0, sortId = 0, serverId = 0, serverKind = 0, serverType = 0,
             serverLevel = 0, serverPort = 0;
    double cellScore = 0;
    uint8_t enterMember = 0;
    double enterScore = 0, sitDownScore = 0;
    uint32_t serverRule = 0, online = 0, android = 0, full = 0;
    std::string addr, name;
    uint32_t supportType = 0;
    uint16_t tableCount = 0;
    uint32_t dummy = 0;
};

// Eight words, a double and a byte make 25 bytes, two doubles 16, four dwords 16, two texts of 32
// units 128, and the closing dword, word and dword 10. That is 195 bytes, the length readLogon
// checks after each record.
inline RoomRecord readRoom(native::CCmd_Data& p) {
    RoomRecord r;
    r.kindId = p.readword();
    r.nodeId = p.readword();
    r.sortId = p.readword();
    r.serverId = p.readword();
    r.serverKind = p.readword();
    r.serverType = p.readword();
    r.serverLevel = p.readword();
    r.serverPort = p.readword();
    r.cellScore = p.readdouble();
    r.enterMember = p.readbyte();
    r.enterScore = p.readdouble();
    r.sitDownScore = p.readdouble();
    r.serverRule = p.readdword();
    r.online = p.readdword();
    r.android = p.readdword();
    r.full = p.readdword();
    r.addr = p.readstring(32);
    r.name = p.readstring(32);
    r.supportType = p.readdword();
    r.tableCount = p.readword();
    r.dummy = p.readdword();
    return r;
}

// The bank, withdrawal results: bool, double, double, text to the end.
struct InsureResult {
    bool success = false;
    double score = 0;
    double insure = 0;
    std::string text;
};

inline InsureResult readInsureResult(native::CCmd_Data& p) {
    InsureResult r;
    r.success = p.readbool();
    r.score = p.readdouble();
    r.insure = p.readdouble();
    // Without a width, readstring takes the rest of the body, so this has to be the last read.
    r.text = p.readstring();
    return r;
}

// A whole logon: the success record, the rooms of the list messages, and whether the list finished.
struct LogonOutcome {
    // Tells which half of the outcome counts: the record and the rooms when true, the failure code
    // and text when false.
    bool accepted = false;
    LogonSuccess success;
    std::vector<RoomRecord> rooms;
    std::vector<size_t> listBodySizes;
    bool finished = false;
    // On refusal: the failure record.
    int32_t failureCode = 0;
    std::string failureText;
};

// The replies to a logon request sent already.
inline LogonOutcome readLogon(LogonLink& link) {
    LogonOutcome out;
    // The first frame decides everything: a failure record ends the exchange, and a success record
    // is followed by the room lists.
    auto first = link.next();
    if (!first) {
        ADD_FAILURE() << "no logon reply";
        return out;
    }
    auto packet = native::CCmd_Data::fromBody(first->main, first->sub, first->body);
    if (first->main == client::MDM_MB_LOGON && first->sub == client::SUB_MB_LOGON_FAILURE) {
        out.failureCode = packet->readint();
        out.failureText = packet->readstring();
        // No room list follows a refusal, so waiting for one here would only run into the timeout.
        return out;
    }
    EXPECT_EQ(first->main, client::MDM_MB_LOGON);
    EXPECT_EQ(first->sub, client::SUB_MB_LOGON_SUCCESS);
    out.accepted = true;
    out.success = readLogonSuccess(*packet);
    // The rooms may be spread over several messages, and the finish message ends them. If the link
    // closes or stays silent first, the loop ends too, with finished still false, so tests check
    // that flag along with accepted.
    while (auto f = link.next()) {
        EXPECT_EQ(f->main, client::MDM_MB_SERVER_LIST);
        if (f->sub == client::SUB_MB_LIST_FINISH) {
            EXPECT_TRUE(f->body.empty());
            out.finished = true;
            break;
        }
        EXPECT_EQ(f->sub, client::SUB_MB_LIST_SERVER);
        // Kept so that a test can check that the body divides evenly into records; the loop below
        // just stops at a shorter rest.
        out.listBodySizes.push_back(f->body.size());
        auto list = native::CCmd_Data::fromBody(f->main, f->sub, f->body);
        while (list->remaining() >= static_cast<size_t>(client::LEN_GAME_SERVER_ITEM)) {
            const size_t before = list->readPosition();
            out.rooms.push_back(readRoom(*list));
            // Ties the field list in readRoom to the record length. If they disagreed, every later
            // room in the message would be read from the wrong place.
            EXPECT_EQ(list->readPosition() - before, static_cast<size_t>(client::LEN_GAME_SERVER_ITEM));
        }
    }
    return out;
}

inline LogonOutcome runLogon(LogonLink& link, uint16_t sub, const native::CCmd_Data& request) {
    link.send(client::MDM_MB_LOGON, sub, request);
    return readLogon(link);
}

} // namespace lptest
