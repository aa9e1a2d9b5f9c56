#pragma once

#include "native/CmdData.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace native {

// Main id and sub ids of the socket's own events (see docs/protocol.md).
inline constexpr uint16_t MAIN_SOCKET_INFO = 0;
inline constexpr uint16_t SUB_SOCKET_CONNECT = 1;
inline constexpr uint16_t SUB_SOCKET_ERROR = 2;

namespace detail {
struct Link;
}

// The client's TCP connection to a logon or game server, in the framing of docs/protocol.md. The
// transport runs on the layer's network thread; every event and message is delivered to the callback
// on the main thread in the completion phase, in the order it happened:
// - MAIN_SOCKET_INFO / SUB_SOCKET_CONNECT (empty body) once the link is up and the validation frame is
//   written;
// - MAIN_SOCKET_INFO / SUB_SOCKET_ERROR with a word reason when the attempt fails or the link breaks
//   (after it, nothing more arrives from that attempt);
// - every frame the server sends, as a packet with its main and sub id.
// After relaseSocket (or when the object is destroyed) nothing more is delivered, not even what was
// already queued.
class CClientSocket : public std::enable_shared_from_this<CClientSocket> {
public:
    using Callback = std::function<void(const CmdDataPtr& packet)>;

    static std::shared_ptr<CClientSocket> createSocket(Callback fn);
    ~CClientSocket();

    CClientSocket(const CClientSocket&) = delete;
    CClientSocket& operator=(const CClientSocket&) = delete;

    // Starts an attempt; true when it started (an event follows). False when the socket was released,
    // an attempt is running or connected, the host is empty, the port is outside 1..65535 or the
    // validation text does not fit in a frame. Host names resolve asynchronously.
    bool connectSocket(const std::string& host, int port, const std::string& validation);

    // Queues the packet's frame for writing; false when not connected (the connect event not delivered
    // yet, or the link broke), when the packet is missing, uses the link's main id 0, or its body does not
    // fit in a frame.
    bool sendData(const CmdDataPtr& packet);

    // Closes the link and drops the callback; no event of this socket is delivered afterwards.
    void relaseSocket();

    // The wait time is recorded only: the socket delivers data as soon as it arrives, so there is no
    // polling interval for it to set. The delay time governs write coalescing: 0 sends every frame at
    // once (TCP_NODELAY), a positive value lets the system coalesce small writes (Nagle's algorithm).
    // Both start at 0.
    void setwaittime(double seconds) { waitTime_ = seconds; }
    void setdelaytime(double seconds);
    double getwaittime() const { return waitTime_; }
    double getdelaytime() const { return delayTime_; }

    // Transport limits on the wall clock. Connect time-out (resolve, connect and validation write):
    // error reason 3, default 5 s. Idle limit (nothing received for that long once connected): error
    // reason 6, 0 = off (the default). Each new socket takes the process-wide defaults.
    void setConnectTimeout(std::chrono::milliseconds timeout) { connectTimeout_ = timeout; }
    void setIdleLimit(std::chrono::milliseconds limit) { idleLimit_ = limit; }
    static void setDefaultConnectTimeout(std::chrono::milliseconds timeout);
    static void setDefaultIdleLimit(std::chrono::milliseconds limit);
    static void resetDefaults();

    bool isConnected() const { return state_ == State::Connected; }
    bool isReleased() const { return state_ == State::Released; }

    // Diagnostics: whether the live link has TCP_NODELAY set, asked of the network thread (waits up to
    // a second for the answer). Nothing when there is no link.
    std::optional<bool> linkNoDelay() const;

private:
    enum class State { Idle, Connecting, Connected, Closed, Released };

    explicit CClientSocket(Callback fn);
    void deliver(uint64_t generation, const CmdDataPtr& packet);
    void dropLink();

    Callback fn_;
    State state_ = State::Idle;
    uint64_t generation_ = 0;
    std::shared_ptr<detail::Link> link_;
    double waitTime_ = 0;
    double delayTime_ = 0;
    std::chrono::milliseconds connectTimeout_;
    std::chrono::milliseconds idleLimit_;
};

} // namespace native
