#include "native/ClientSocket.h"

#include "engine/Completions.h"
#include "engine/Guard.h"
#include "engine/Log.h"
#include "native/Frame.h"

#include <asio.hpp>

#include <sys/socket.h>

#include <array>
#include <atomic>
#include <future>
#include <mutex>
#include <thread>

namespace native {
namespace {

using Ms = std::chrono::milliseconds;

std::atomic<int64_t> g_defaultConnectMs{5000};
std::atomic<int64_t> g_defaultIdleMs{0};

// The layer's network thread: one io_context shared by every socket.
class Network {
public:
    static Network& instance() {
        static Network network;
        return network;
    }
    asio::io_context& io() { return io_; }

private:
    Network()
        : work_(asio::make_work_guard(io_)) {
        // The completion queue must outlive this thread, which posts to it: make it first so that it is
        // destroyed after this object.
        engine::Completions::instance();
        thread_ = std::thread([this] {
            for (;;) {
                try {
                    io_.run();
                    return;
                } catch (const std::exception& e) {
                    engine::log(engine::LogLevel::Error, std::string("network thread: ") + e.what());
                }
            }
        });
    }
    ~Network() {
        work_.reset();
        io_.stop();
        thread_.join();
    }

    asio::io_context io_;
    asio::executor_work_guard<asio::io_context::executor_type> work_;
    std::thread thread_;
};

CmdDataPtr errorEvent(uint16_t reason) {
    auto packet = CCmd_Data::create(2);
    packet->setcmdinfo(MAIN_SOCKET_INFO, SUB_SOCKET_ERROR);
    packet->pushword(reason);
    return packet;
}

CmdDataPtr connectEvent() {
    auto packet = CCmd_Data::create(0);
    packet->setcmdinfo(MAIN_SOCKET_INFO, SUB_SOCKET_CONNECT);
    return packet;
}

} // namespace

namespace detail {

// One connection attempt and its link, living on the network thread. Every member is touched only
// there, except the write side under outMutex_, which the main thread uses to send; `post_` hands
// events to the main thread, every frame of one read in one batch.
struct Link : std::enable_shared_from_this<Link> {
    using Post = std::function<void(std::vector<CmdDataPtr>)>;
    using Clock = std::chrono::steady_clock;

    Link(asio::io_context& io, Post post, Ms connectTimeout, Ms idleLimit, bool noDelay)
        : io_(io)
        , resolver_(io)
        , socket_(io)
        , connectTimer_(io)
        , idleTimer_(io)
        , post_(std::move(post))
        , connectTimeout_(connectTimeout)
        , idleLimit_(idleLimit)
        , noDelay_(noDelay) {}

    void start(const std::string& host, int port, std::vector<uint8_t> validation) {
        auto self = shared_from_this();
        if (connectTimeout_.count() > 0) {
            connectTimer_.expires_after(connectTimeout_);
            connectTimer_.async_wait([self](const asio::error_code& ec) {
                if (!ec && !self->linkUp_) {
                    self->fail(frame::kReasonTimeout);
                }
            });
        }
        pending_ = std::move(validation);
        resolver_.async_resolve(
            host, std::to_string(port),
            [self](const asio::error_code& ec, const asio::ip::tcp::resolver::results_type& results) {
                if (self->closed_) {
                    return;
                }
                if (ec) {
                    self->fail(frame::kReasonRefused);
                    return;
                }
                asio::async_connect(self->socket_, results,
                                    [self](const asio::error_code& cec, const asio::ip::tcp::endpoint&) {
                                        if (self->closed_) {
                                            return;
                                        }
                                        if (cec) {
                                            self->fail(frame::kReasonRefused);
                                            return;
                                        }
                                        self->applyNoDelay();
                                        self->writeNext();
                                    });
            });
    }

    // Main thread: sends one frame. The first frame of a turn of the main thread (see
    // Completions::phase) goes straight to the socket from here when the network thread has nothing to
    // write, without waking that thread. The network thread writes the rest: what the socket did not
    // take at once, and the other frames of the turn, every frame queued meanwhile in one send.
    bool queue(uint16_t main, uint16_t sub, std::span<const uint8_t> body) {
        const uint64_t turn = engine::Completions::instance().phase();
        bool wake = false;
        {
            std::lock_guard lock(outMutex_);
            if (broken_) {
                return true; // the link is going: the error event is on its way
            }
            if (!networkWrites_ && writable_ && turn != directTurn_) {
                directTurn_ = turn;
                direct_.clear();
                if (!frame::append(direct_, main, sub, body)) {
                    return false;
                }
                const size_t sent = sendNow(direct_);
                if (sent == direct_.size()) {
                    return true;
                }
                outbox_.insert(outbox_.end(), direct_.begin() + static_cast<std::ptrdiff_t>(sent), direct_.end());
            } else if (!frame::append(outbox_, main, sub, body)) {
                return false;
            }
            wake = !networkWrites_;
            networkWrites_ = true;
        }
        if (wake) {
            asio::post(io_, [self = shared_from_this()] { self->flush(); });
        }
        return true;
    }

    void setNoDelay(bool on) {
        noDelay_ = on;
        if (!closed_ && socket_.is_open()) {
            applyNoDelay();
        }
    }

    std::optional<bool> noDelay() {
        if (closed_ || !socket_.is_open()) {
            return std::nullopt;
        }
        asio::ip::tcp::no_delay option;
        asio::error_code ec;
        socket_.get_option(option, ec);
        if (ec) {
            return std::nullopt;
        }
        return option.value();
    }

    // Release: no event.
    void close() {
        if (closed_) {
            return;
        }
        closed_ = true;
        shutdown();
    }

private:
    void fail(uint16_t reason) {
        if (closed_) {
            return;
        }
        closed_ = true;
        post_({errorEvent(reason)});
        shutdown();
    }

    void shutdown() {
        {
            std::lock_guard lock(outMutex_);
            writable_ = false; // the main thread sends nothing more on this socket
            broken_ = true;
            outbox_.clear();
        }
        asio::error_code ec;
        resolver_.cancel();
        connectTimer_.cancel();
        idleTimer_.cancel();
        socket_.shutdown(asio::ip::tcp::socket::shutdown_both, ec);
        socket_.close(ec);
        pending_.clear();
    }

    // Takes what the main thread queued.
    void flush() {
        if (!writing_) {
            writeNext();
        }
    }

    // Main thread, under outMutex_: what a non-blocking send took of the bytes (0 on any failure: the
    // network thread then writes them and reports a broken link as it does for its own writes).
    size_t sendNow(const std::vector<uint8_t>& bytes) {
        const ssize_t n = ::send(fd_, bytes.data(), bytes.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
        return n > 0 ? static_cast<size_t>(n) : 0;
    }

    void applyNoDelay() {
        asio::error_code ec;
        socket_.set_option(asio::ip::tcp::no_delay(noDelay_), ec);
    }

    // Writes everything pending in one go; what is queued meanwhile goes in the next. With nothing left
    // the main thread may send on its own again.
    void writeNext() {
        if (closed_ || !socket_.is_open()) {
            writing_ = false;
            return;
        }
        if (pending_.empty()) {
            std::lock_guard lock(outMutex_);
            if (outbox_.empty()) {
                writing_ = false;
                networkWrites_ = false;
                return;
            }
            pending_.swap(outbox_);
        }
        writing_ = true;
        writingNow_.swap(pending_);
        pending_.clear();
        auto self = shared_from_this();
        asio::async_write(socket_, asio::buffer(writingNow_), [self](const asio::error_code& ec, size_t) {
            if (self->closed_) {
                return;
            }
            if (ec) {
                self->fail(frame::kReasonSendFail);
                return;
            }
            self->writingNow_.clear();
            if (!self->linkUp_) {
                self->onLinkUp(); // the validation frame is out
            }
            self->writeNext();
        });
    }

    void onLinkUp() {
        linkUp_ = true;
        connectTimer_.cancel();
        {
            std::lock_guard lock(outMutex_);
            fd_ = socket_.native_handle();
            writable_ = true;
        }
        post_({connectEvent()});
        lastReceive_ = Clock::now();
        if (idleLimit_.count() > 0) {
            armIdle(idleLimit_);
        }
        readNext();
    }

    void armIdle(Clock::duration delay) {
        auto self = shared_from_this();
        idleTimer_.expires_after(delay);
        idleTimer_.async_wait([self](const asio::error_code& ec) {
            if (ec || self->closed_) {
                return;
            }
            const auto since = Clock::now() - self->lastReceive_;
            if (since >= self->idleLimit_) {
                self->fail(frame::kReasonIdle);
            } else {
                self->armIdle(self->idleLimit_ - since);
            }
        });
    }

    void readNext() {
        auto self = shared_from_this();
        socket_.async_read_some(asio::buffer(buffer_), [self](const asio::error_code& ec, size_t n) {
            if (self->closed_) {
                return;
            }
            if (ec) {
                self->fail(frame::kReasonClosed);
                return;
            }
            self->lastReceive_ = Clock::now();
            const bool good = self->decoder_.feed(std::span<const uint8_t>(self->buffer_.data(), n));
            // Frames that came whole before a malformed one are still delivered, in order.
            std::vector<CmdDataPtr> batch;
            while (auto f = self->decoder_.next()) {
                if (f->main == frame::kLinkMain) {
                    if (!batch.empty()) {
                        self->post_(std::move(batch));
                    }
                    self->fail(frame::kReasonBadFrame);
                    return;
                }
                batch.push_back(CCmd_Data::fromBody(f->main, f->sub, std::move(f->body)));
            }
            if (!batch.empty()) {
                self->post_(std::move(batch));
            }
            if (!good) {
                self->fail(frame::kReasonBadFrame);
                return;
            }
            self->readNext();
        });
    }

    asio::io_context& io_;
    asio::ip::tcp::resolver resolver_;
    asio::ip::tcp::socket socket_;
    asio::steady_timer connectTimer_;
    asio::steady_timer idleTimer_;
    Post post_;
    Ms connectTimeout_;
    Ms idleLimit_;
    bool noDelay_;
    bool linkUp_ = false;
    bool closed_ = false;
    bool writing_ = false;
    std::vector<uint8_t> pending_;    // to write next
    std::vector<uint8_t> writingNow_; // under way
    // The write side shared with the main thread. The main thread sends only while writable_, which
    // shutdown clears under this lock before it closes the socket, so a send from the main thread never
    // meets a closed (or reused) descriptor.
    std::mutex outMutex_;
    std::vector<uint8_t> outbox_; // guarded by outMutex_: queued for the network thread
    std::vector<uint8_t> direct_; // guarded by outMutex_: the frame the main thread sends itself
    bool writable_ = false;       // guarded by outMutex_: the link is up and open, on fd_
    int fd_ = -1;                 // guarded by outMutex_
    uint64_t directTurn_ = UINT64_MAX; // guarded by outMutex_: the turn of the last frame sent at once
    bool broken_ = false;         // guarded by outMutex_: the link is closed
    bool networkWrites_ = true;   // guarded by outMutex_: the network thread has bytes to write or takes them
    frame::Decoder decoder_;
    std::array<uint8_t, 32768> buffer_{};
    Clock::time_point lastReceive_{};
};

} // namespace detail

std::shared_ptr<CClientSocket> CClientSocket::createSocket(Callback fn) {
    return std::shared_ptr<CClientSocket>(new CClientSocket(std::move(fn)));
}

CClientSocket::CClientSocket(Callback fn)
    : fn_(std::move(fn))
    , connectTimeout_(Ms(g_defaultConnectMs.load()))
    , idleLimit_(Ms(g_defaultIdleMs.load())) {}

CClientSocket::~CClientSocket() {
    dropLink();
}

void CClientSocket::setDefaultConnectTimeout(std::chrono::milliseconds timeout) {
    g_defaultConnectMs = timeout.count();
}
void CClientSocket::setDefaultIdleLimit(std::chrono::milliseconds limit) {
    g_defaultIdleMs = limit.count();
}
void CClientSocket::resetDefaults() {
    g_defaultConnectMs = 5000;
    g_defaultIdleMs = 0;
}

bool CClientSocket::connectSocket(const std::string& host, int port, const std::string& validation) {
    if (state_ == State::Released || state_ == State::Connecting || state_ == State::Connected) {
        return false;
    }
    if (host.empty() || port < 1 || port > 65535 || validation.size() > frame::kMaxBodySize) {
        return false;
    }
    dropLink();
    const uint64_t generation = ++generation_;
    std::weak_ptr<CClientSocket> weak = weak_from_this();
    auto post = [weak, generation](std::vector<CmdDataPtr> packets) {
        engine::Completions::instance().post([weak, generation, packets = std::move(packets)] {
            // Each is delivered only while the socket lives and takes it: a callback may release it.
            for (const auto& packet : packets) {
                auto self = weak.lock();
                if (!self) {
                    return;
                }
                self->deliver(generation, packet);
            }
        });
    };
    auto& io = Network::instance().io();
    link_ = std::make_shared<detail::Link>(io, std::move(post), connectTimeout_, idleLimit_, delayTime_ <= 0);
    state_ = State::Connecting;
    asio::post(io, [link = link_, host, port, bytes = frame::encodeValidation(validation)]() mutable {
        link->start(host, port, std::move(bytes));
    });
    return true;
}

bool CClientSocket::sendData(const CmdDataPtr& packet) {
    if (state_ != State::Connected || !packet || !link_ || packet->getmain() == frame::kLinkMain) {
        return false;
    }
    return link_->queue(packet->getmain(), packet->getsub(), packet->body());
}

void CClientSocket::relaseSocket() {
    state_ = State::Released;
    ++generation_;
    fn_ = nullptr;
    dropLink();
}

void CClientSocket::setdelaytime(double seconds) {
    delayTime_ = seconds;
    if (link_) {
        asio::post(Network::instance().io(), [link = link_, on = seconds <= 0] { link->setNoDelay(on); });
    }
}

std::optional<bool> CClientSocket::linkNoDelay() const {
    if (!link_) {
        return std::nullopt;
    }
    auto promise = std::make_shared<std::promise<std::optional<bool>>>();
    auto answer = promise->get_future();
    asio::post(Network::instance().io(), [link = link_, promise] { promise->set_value(link->noDelay()); });
    if (answer.wait_for(std::chrono::seconds(1)) != std::future_status::ready) {
        return std::nullopt;
    }
    return answer.get();
}

void CClientSocket::dropLink() {
    if (link_) {
        asio::post(Network::instance().io(), [link = std::move(link_)] { link->close(); });
        link_.reset();
    }
}

void CClientSocket::deliver(uint64_t generation, const CmdDataPtr& packet) {
    if (generation != generation_ || state_ == State::Released) {
        return;
    }
    if (packet->getmain() == MAIN_SOCKET_INFO) {
        if (packet->getsub() == SUB_SOCKET_CONNECT) {
            state_ = State::Connected;
        } else {
            state_ = State::Closed;
            link_.reset(); // the link closed itself on the network thread
        }
    }
    Callback fn = fn_;
    if (fn) {
        engine::guarded("socket callback", [&] { fn(packet); });
    }
}

} // namespace native
