/*
 * Gives tests the server end of a TCP link on the loopback interface. The listener binds a port
 * chosen by the system, and its accept hands out an owning connection object that can push raw
 * bytes or encoded frames and read the client's frames back. Incoming bytes go through one decoder
 * per connection, so a frame cut across several receives is put together there. Waits use poll
 * with a time limit, so a silent client ends in an empty result rather than a hung test. Accepted
 * connections own their descriptors and outlive the listener.
 */
#pragma once

#include "native/Frame.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <memory>
#include <optional>
#include <span>
#include <stdexcept>
#include <vector>

namespace native::test {

// One accepted connection of the test server, with blocking calls bounded by wall-clock time-outs.
class ServerConnection {
public:
    explicit ServerConnection(int fd)
        : fd_(fd) {}
    ~ServerConnection() { close(); }
    ServerConnection(const ServerConnection&) = delete;
    ServerConnection& operator=(const ServerConnection&) = delete;

    // Setting the descriptor to -1 makes a second call harmless, so a test may close early and the
    // destructor still runs. Without it the second close could hit an unrelated descriptor that
    // has reused the number.
    void close() {
        if (fd_ >= 0) {
            ::close(fd_);
            fd_ = -1;
        }
    }

    void sendBytes(std::span<const uint8_t> bytes) {
        size_t done = 0;
        // A stream socket may take only part of the data, so the loop resumes at the first unsent
        // byte.
        while (done < bytes.size()) {
            // MSG_NOSIGNAL turns a write to a closed peer into an error return; otherwise SIGPIPE
            // would end the whole test process.
            const ssize_t n = ::send(fd_, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
            if (n <= 0) {
                throw std::runtime_error("test server send failed");
            }
            done += static_cast<size_t>(n);
        }
    }

    // The body must fit within frame::kMaxBodySize, since encode yields no bytes above it.
    void sendFrame(uint16_t main, uint16_t sub, std::vector<uint8_t> body = {}) {
        auto bytes = frame::encode(main, sub, body);
        sendBytes(*bytes);
    }

    // The next whole frame from the client, or nothing on time-out, close or a malformed stream.
    std::optional<frame::Frame> readFrame(std::chrono::milliseconds timeout = std::chrono::seconds(5)) {
        // The deadline is fixed once, so a client that trickles bytes cannot extend the total
        // wait.
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        for (;;) {
            // The decoder is asked before the socket: one receive may have brought several frames,
            // and the later ones are returned here without any new data arriving.
            if (auto f = decoder_.next()) {
                return f;
            }
            if (decoder_.failed()) {
                return std::nullopt;
            }
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            // The cast drops fractions, so less than a millisecond left counts as timed out. This
            // check also keeps a negative value from poll, which would then wait without limit.
            if (left.count() <= 0) {
                return std::nullopt;
            }
            pollfd p{fd_, POLLIN, 0};
            if (::poll(&p, 1, static_cast<int>(left.count())) <= 0) {
                return std::nullopt;
            }
            uint8_t buf[4096];
            const ssize_t n = ::recv(fd_, buf, sizeof buf, 0);
            if (n <= 0) {
                return std::nullopt;
            }
            decoder_.feed(std::span<const uint8_t>(buf, static_cast<size_t>(n)));
        }
    }

    // True once the client has closed its side (EOF or reset) within the time-out.
    bool waitClosed(std::chrono::milliseconds timeout = std::chrono::seconds(5)) {
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        for (;;) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0) {
                return false;
            }
            pollfd p{fd_, POLLIN, 0};
            if (::poll(&p, 1, static_cast<int>(left.count())) <= 0) {
                return false;
            }
            uint8_t buf[4096];
            const ssize_t n = ::recv(fd_, buf, sizeof buf, 0);
            if (n <= 0) {
                return true;
            }
        }
    }

private:
    int fd_;
    frame::Decoder decoder_;
};

// A loopback listener on a free port.
class FrameServer {
public:
    explicit FrameServer(int backlog = 16) {
        fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // Port 0 lets the system pick a free port, which getsockname then reports for port().
        addr.sin_port = 0;
        if (::bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
            ::listen(fd_, backlog) != 0) {
            throw std::runtime_error("test server cannot listen");
        }
        socklen_t len = sizeof addr;
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &len);
        port_ = ntohs(addr.sin_port);
    }
    ~FrameServer() { close(); }
    FrameServer(const FrameServer&) = delete;
    FrameServer& operator=(const FrameServer&) = delete;

    int port() const { return port_; }
    void close() {
        if (fd_ >= 0) {
            ::close(fd_);
            fd_ = -1;
        }
    }

    // Returns null when no client arrives in time or accepting fails, so callers should check the
    // result.
    std::unique_ptr<ServerConnection> accept(std::chrono::milliseconds timeout = std::chrono::seconds(5)) {
        pollfd p{fd_, POLLIN, 0};
        if (::poll(&p, 1, static_cast<int>(timeout.count())) <= 0) {
            return nullptr;
        }
        const int c = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
        return c < 0 ? nullptr : std::make_unique<ServerConnection>(c);
    }

private:
    int fd_ = -1;
    int port_ = 0;
};

// A plain client connection of the test itself (to fill a listener's queue).
inline int connectPlain(int port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = htons(static_cast<uint16_t>(port));
    if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

} // namespace native::test
