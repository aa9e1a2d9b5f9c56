#pragma once

#include "native/Frame.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace localplatform {

using SessionId = uint64_t;
class FrameServer;

// The protocol behind a listener (the logon server, a game server). Called on the io thread, only for
// links that passed the validation frame; frames of main id 0 never reach it.
class FrameHandler {
public:
    virtual ~FrameHandler() = default;
    virtual void onOpen(FrameServer& server, SessionId session);
    virtual void onFrame(FrameServer& server, SessionId session, const native::frame::Frame& frame) = 0;
    virtual void onClose(FrameServer& server, SessionId session);
};

// The one io thread that every listener of a platform runs on.
class IoThread {
public:
    IoThread();
    ~IoThread();
    IoThread(const IoThread&) = delete;
    IoThread& operator=(const IoThread&) = delete;

    void start();
    void stop();
    bool running() const;
    bool inThread() const;

    // Runs fn on the io thread and waits for it (at once when called on it or when it is not running).
    void runSync(const std::function<void()>& fn);

    struct Impl;
    Impl& impl() { return *impl_; }

private:
    std::unique_ptr<Impl> impl_;
};

// A TCP listener speaking the native framing: it requires the validation frame (main 0, sub 1, the
// validation text) first and closes a link whose first frame is anything else, or whose stream is
// malformed, without answering. Thread-safe: every method may be called from any thread.
//
// It keeps hostile peers from taking the process's memory and files (see Limits): a link that does not
// read what it is sent, that does not validate in time, that leaves a frame half sent or stays silent
// too long is closed; links beyond the cap are closed as they are accepted; an accept that fails (no
// file left) is tried again after a pause, not at once.
class FrameServer {
public:
    struct Limits {
        size_t maxLinks = 1000;                     // open links, validated or not
        size_t maxQueuedBytes = 4 * 1024 * 1024;    // written to a link and not yet taken by its peer
        std::chrono::milliseconds validation{10000}; // from the connect to the validation frame
        std::chrono::milliseconds partialFrame{30000}; // from a frame's first bytes to its last
        std::chrono::milliseconds idle{30 * 60 * 1000}; // a validated link receiving nothing
        std::chrono::milliseconds acceptPause{100};  // after a failed accept
    };

    FrameServer(IoThread& io, std::string name, std::string validation);
    ~FrameServer();
    FrameServer(const FrameServer&) = delete;
    FrameServer& operator=(const FrameServer&) = delete;

    // Listens on host:port (0: a free port) and gives the port. Throws std::runtime_error.
    uint16_t listen(const std::string& host, uint16_t port);
    // Closes the listener and every link.
    void stop();
    uint16_t port() const;
    const std::string& name() const;

    void setHandler(std::shared_ptr<FrameHandler> handler);

    // The limits apply to links accepted from then on, and to what is sent and received from then on.
    void setLimits(const Limits& limits);
    Limits limits() const;

    // Queues one frame for a validated link. False for main id 0 (the link's own), a body too long for a
    // frame, or a link that is not open.
    bool send(SessionId session, uint16_t main, uint16_t sub, std::vector<uint8_t> body);
    // Closes a link once what was queued for it has been written.
    void close(SessionId session);
    // The validated links, oldest first.
    std::vector<SessionId> sessions() const;

    // Work on the io thread, now or after a wall-clock delay (bots, timed server pushes).
    void post(std::function<void()> fn);
    void runAfter(std::chrono::milliseconds delay, std::function<void()> fn);

    // Fault injection.
    void setRefuse(bool refuse);  // connects are refused while set
    void drop(SessionId session); // breaks the link at once, queued frames unsent
    void dropAll();
    void setDropAfterFrames(int frames);                // a link breaks on receiving its n-th frame (0: off)
    void setSendDelay(std::chrono::milliseconds delay); // holds every frame sent from now on
    bool sendRaw(SessionId session, std::vector<uint8_t> bytes);
    bool sendMalformed(SessionId session); // a frame whose check byte is wrong

    struct Impl;

private:
    IoThread& io_;
    std::shared_ptr<Impl> impl_;
};

} // namespace localplatform
