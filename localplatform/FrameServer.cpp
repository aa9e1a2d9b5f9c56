/*
 * Runs framed TCP listeners on one asio thread. An accepted socket becomes a Session: read() feeds
 * its decoder, received() takes out whole frames, and handle() checks the validation frame before
 * later ones reach the handler. Replies go the other way: send() encodes and posts to the io
 * thread, queue() applies the byte cap and the due time, writeNext() writes one frame after
 * another, and finish() ends the link. Sessions and timers belong to the io thread; the mutex and
 * the atomics cover what other threads share. IoThread must outlive its servers.
 */
#include "localplatform/FrameServer.h"

#include "engine/Log.h"

#include <asio.hpp>

#include <array>
#include <atomic>
#include <deque>
#include <future>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <stdexcept>
#include <thread>

namespace localplatform {

using asio::ip::tcp;
using Clock = std::chrono::steady_clock;

// Both notices default to nothing, so a protocol that keeps no state per link has to implement
// onFrame alone.
void FrameHandler::onOpen(FrameServer&, SessionId) {}
void FrameHandler::onClose(FrameServer&, SessionId) {}

struct IoThread::Impl {
    asio::io_context io;
    // While the guard exists, io.run() does not return for lack of work, so the thread lasts
    // through times with no listener and no link.
    std::optional<asio::executor_work_guard<asio::io_context::executor_type>> guard;
    std::thread thread;
    std::atomic<bool> running{false};
    std::thread::id id;
};

IoThread::IoThread()
    : impl_(std::make_unique<Impl>()) {}

IoThread::~IoThread() {
    stop();
}

void IoThread::start() {
    if (impl_->running) {
        return;
    }
    // A stopped io_context stays stopped: without this, run() would return at once on a second
    // start.
    impl_->io.restart();
    impl_->guard.emplace(impl_->io.get_executor());
    impl_->running = true;
    std::promise<void> started;
    auto ready = started.get_future();
    // started lives on this stack; the reference holds because ready.wait() keeps start() from
    // returning first. id is written before the promise is set, so inThread() answers correctly
    // from then on.
    impl_->thread = std::thread([this, &started] {
        impl_->id = std::this_thread::get_id();
        started.set_value();
        impl_->io.run();
    });
    ready.wait();
}

// Call it from another thread, since a thread cannot join itself. Callbacks that have not run stay
// in the io_context until a later start() runs them or the context is destroyed.
void IoThread::stop() {
    if (!impl_->running) {
        return;
    }
    impl_->guard.reset();
    impl_->io.stop();
    if (impl_->thread.joinable()) {
        impl_->thread.join();
    }
    impl_->running = false;
    impl_->id = {};
}

bool IoThread::running() const {
    return impl_->running;
}

bool IoThread::inThread() const {
    return impl_->running && std::this_thread::get_id() == impl_->id;
}

// Posting from the io thread and then waiting there would block for ever, hence the direct call.
// fn must not throw: on the io thread the exception would leave io.run() and never reach the
// caller, so listen() and setRefuse() catch inside their own fn and carry the text out.
void IoThread::runSync(const std::function<void()>& fn) {
    if (!impl_->running || inThread()) {
        fn();
        return;
    }
    std::promise<void> done;
    auto finished = done.get_future();
    asio::post(impl_->io, [&] {
        fn();
        done.set_value();
    });
    finished.wait();
}

namespace {

// One link's state, used on the io thread and therefore without a lock. Pending callbacks share
// its ownership, so it may outlive its entry in links; they test closed before they go on.
struct Session {
    Session(SessionId sessionId, tcp::socket s)
        : id(sessionId)
        , socket(std::move(s))
        , timer(socket.get_executor())
        , deadlineTimer(socket.get_executor()) {}

    struct Pending {
        Clock::time_point due;
        std::vector<uint8_t> bytes;
    };

    SessionId id;
    tcp::socket socket;
    // Holds back the front frame until it is due, when sends are delayed.
    asio::steady_timer timer;
    native::frame::Decoder decoder;
    std::array<uint8_t, 4096> buffer{};
    // The front frame stays here while it is being written, since the write reads from its bytes;
    // queuedBytes counts it until then.
    std::deque<Pending> out;
    size_t queuedBytes = 0;
    Clock::time_point lastDue{};
    // The link is closed when this passes: the validation, the rest of a frame begun, or the next frame.
    asio::steady_timer deadlineTimer;
    Clock::time_point deadline{};
    // When deadlineTimer will fire, which may be earlier than deadline; the zero value means it
    // was never armed.
    Clock::time_point armedFor{};
    bool partial = false;
    bool validated = false;
    // True while a write is under way and also while timer waits for a due time, so that queue()
    // does not start a second chain of writes.
    bool writing = false;
    bool closing = false;
    bool closed = false;
    int frames = 0;
};

} // namespace

// Asynchronous callbacks hold a shared_ptr to this, so it stays alive until the last of them has
// run, even if the FrameServer is gone.
struct FrameServer::Impl : std::enable_shared_from_this<FrameServer::Impl> {
    Impl(asio::io_context& ctx, std::string serverName, std::string validationText, FrameServer& owner)
        : io(ctx)
        , name(std::move(serverName))
        , validation(std::move(validationText))
        , self(&owner) {}

    asio::io_context& io;
    const std::string name;
    const std::string validation;
    FrameServer* self;

    std::string host;
    std::atomic<uint16_t> port{0};
    std::optional<tcp::acceptor> acceptor;
    bool refusing = false;
    bool stopped = false;
    SessionId nextId = 1;
    std::map<SessionId, std::shared_ptr<Session>> links; // io thread only
    // Timers of runAfter(), kept so that shutdown() can cancel them.
    std::set<std::shared_ptr<asio::steady_timer>> timers;
    std::optional<asio::steady_timer> acceptTimer;
    bool atCap = false;

    mutable std::mutex mutex; // guards what other threads read
    // Ids of the validated links: the view of links that other threads may read under the mutex.
    std::set<SessionId> open;
    std::shared_ptr<FrameHandler> handler;
    std::atomic<int> dropAfter{0};
    std::atomic<int64_t> sendDelayMs{0};
    FrameServer::Limits limitSettings; // guarded by mutex

    FrameServer::Limits currentLimits() {
        std::lock_guard lock(mutex);
        return limitSettings;
    }

    // Gives a shared copy, so a handler replaced by setHandler() during a call lives until that
    // call returns. The lock is released before the call, because handlers may call methods that
    // take the same mutex.
    std::shared_ptr<FrameHandler> currentHandler() {
        std::lock_guard lock(mutex);
        return handler;
    }

    void log(engine::LogLevel level, const std::string& text) { engine::log(level, name + ": " + text); }

    // Builds the acceptor in a local and stores it only once it listens, so a failed step throws
    // without replacing the old one.
    void openAcceptor() {
        tcp::endpoint endpoint(asio::ip::make_address(host), port);
        tcp::acceptor a(io);
        a.open(endpoint.protocol());
        a.set_option(tcp::acceptor::reuse_address(true));
        a.bind(endpoint);
        a.listen();
        // With port 0 the system picks one; storing it here lets setRefuse(false) come back on the
        // same port.
        port = a.local_endpoint().port();
        acceptor.emplace(std::move(a));
        // Made while files are there: it is needed when they have run out.
        if (!acceptTimer) {
            acceptTimer.emplace(io);
        }
    }

    // Keeps one accept pending: each accepted or refused link starts the next, and a failure
    // starts it again through the pause. A closed acceptor ends the chain.
    void accept() {
        if (!acceptor || !acceptor->is_open()) {
            return;
        }
        acceptor->async_accept([me = shared_from_this()](const asio::error_code& ec, tcp::socket socket) {
            if (ec) {
                if (ec != asio::error::operation_aborted && me->acceptor && me->acceptor->is_open()) {
                    // Out of files, most likely: accepting again at once would only spin.
                    me->log(engine::LogLevel::Warn, "accept failed (" + ec.message() + "): pausing");
                    me->acceptLater();
                }
                return;
            }
            const auto limits = me->currentLimits();
            asio::error_code ignored;
            // links also counts those still to validate, so silent connects fill the cap too.
            // atCap keeps the log to one line until a link is let in again.
            if (me->links.size() >= limits.maxLinks) {
                if (!me->atCap) {
                    me->atCap = true;
                    me->log(engine::LogLevel::Warn, "link cap of " + std::to_string(limits.maxLinks) +
                                                        " reached: new links are closed");
                }
                socket.close(ignored);
                me->accept();
                return;
            }
            me->atCap = false;
            // Ids only grow and are not reused, so a late call with an old id finds nothing rather
            // than a newer link. It also makes id order the order of connecting.
            auto s = std::make_shared<Session>(me->nextId++, std::move(socket));
            s->socket.set_option(tcp::no_delay(true), ignored);
            me->links[s->id] = s;
            me->setDeadline(s, Clock::now() + limits.validation);
            me->read(s);
            me->accept();
        });
    }

    void acceptLater() {
        acceptTimer->expires_after(currentLimits().acceptPause);
        acceptTimer->async_wait([me = shared_from_this()](const asio::error_code& ec) {
            if (!ec && !me->stopped) {
                me->accept();
            }
        });
    }

    // Moves the link's deadline; the timer is armed again only when the deadline comes earlier than
    // it was armed for (a later one is found when the timer fires).
    void setDeadline(const std::shared_ptr<Session>& s, Clock::time_point deadline) {
        s->deadline = deadline;
        // Most frames only push the deadline back, and this spares a timer change for each. Armed
        // for second 10 and moved to second 40, the timer fires at 10, sees it is early and arms
        // itself for 40.
        if (s->armedFor != Clock::time_point{} && s->armedFor <= deadline) {
            return;
        }
        armDeadline(s);
    }

    void armDeadline(const std::shared_ptr<Session>& s) {
        s->armedFor = s->deadline;
        // Setting a new expiry cancels the wait before it, whose callback then gets an error and
        // returns.
        s->deadlineTimer.expires_at(s->deadline);
        s->deadlineTimer.async_wait([me = shared_from_this(), s](const asio::error_code& ec) {
            if (ec || s->closed) {
                return;
            }
            if (Clock::now() < s->deadline) {
                me->armDeadline(s);
                return;
            }
            const char* what = !s->validated ? "did not validate in time"
                               : s->partial  ? "left a frame unfinished"
                                             : "was silent too long";
            me->log(engine::LogLevel::Warn, "link " + std::to_string(s->id) + " " + what + ": closed");
            me->finish(s);
        });
    }

    // After what arrived: a validated link has the rest of a frame begun, or its idle time, to send more.
    // A frame begun in an earlier read keeps its deadline unless a whole frame came meanwhile.
    void renewDeadline(const std::shared_ptr<Session>& s, bool framed) {
        // Until it validates, a link keeps the deadline set at accept, however many bytes it
        // sends.
        if (!s->validated || s->closed) {
            return;
        }
        const auto limits = currentLimits();
        const bool partial = s->decoder.buffered() > 0;
        // Otherwise a peer sending one byte at a time could extend the same frame's time without
        // end. When framed is true, the leftover belongs to a new frame, which gets its own full
        // time.
        if (partial && s->partial && !framed) {
            return;
        }
        s->partial = partial;
        setDeadline(s, Clock::now() + (partial ? limits.partialFrame : limits.idle));
    }

    void read(const std::shared_ptr<Session>& s) {
        s->socket.async_read_some(asio::buffer(s->buffer),
                                  [me = shared_from_this(), s](const asio::error_code& ec, size_t n) {
                                      if (s->closed) {
                                          return;
                                      }
                                      if (ec) {
                                          me->finish(s);
                                          return;
                                      }
                                      me->received(s, n);
                                  });
    }

    void received(const std::shared_ptr<Session>& s, size_t n) {
        // Frames that arrived whole before a malformed part are handled first, in order.
        const bool intact = s->decoder.feed(std::span<const uint8_t>(s->buffer.data(), n));
        bool framed = false;
        while (auto frame = s->decoder.next()) {
            framed = true;
            if (s->closed || !handle(s, *frame)) {
                return;
            }
        }
        if (!intact) {
            log(engine::LogLevel::Warn, "malformed frame on link " + std::to_string(s->id) + ": closed");
            finish(s);
            return;
        }
        // The next read starts only here, once this one is used up, so there is one read at a time
        // on the buffer and frames are handled in order.
        if (!s->closed) {
            renewDeadline(s, framed);
            read(s);
        }
    }

    // False once the link is closed.
    bool handle(const std::shared_ptr<Session>& s, const native::frame::Frame& frame) {
        // The first frame must match in both ids and in the whole text; a mismatch closes the link
        // and the handler never hears of it.
        if (!s->validated) {
            const bool ok = frame.main == native::frame::kLinkMain &&
                            frame.sub == native::frame::kValidationSub &&
                            std::string(frame.body.begin(), frame.body.end()) == validation;
            if (!ok) {
                log(engine::LogLevel::Warn, "link " + std::to_string(s->id) + " did not validate: closed");
                finish(s);
                return false;
            }
            s->validated = true;
            {
                std::lock_guard lock(mutex);
                // Entered before onOpen, so that the handler can already send to the link from
                // inside that call.
                open.insert(s->id);
            }
            call(s, [&](FrameHandler& h) { h.onOpen(*self, s->id); });
            return !s->closed;
        }
        ++s->frames;
        const int limit = dropAfter.load();
        // The validation frame is not counted. With a limit of 3, frames 1 and 2 are handled and
        // the third breaks the link undelivered. A link already past the limit when the switch is
        // set breaks on its next frame.
        if (limit > 0 && s->frames >= limit) {
            log(engine::LogLevel::Info, "dropping link " + std::to_string(s->id) + " (fault switch)");
            finish(s);
            return false;
        }
        if (frame.main == native::frame::kLinkMain) {
            log(engine::LogLevel::Warn, "link frame after validation ignored");
            return true;
        }
        call(s, [&](FrameHandler& h) { h.onFrame(*self, s->id, frame); });
        return !s->closed;
    }

    // Runs one handler call and turns a std::exception into the end of this link, so that it does
    // not leave io.run() and stop every listener on the thread. Without a handler the event is
    // dropped.
    template <class F>
    void call(const std::shared_ptr<Session>& s, F&& fn) {
        auto h = currentHandler();
        if (!h) {
            return;
        }
        try {
            fn(*h);
        } catch (const std::exception& e) {
            log(engine::LogLevel::Error, std::string("handler failed: ") + e.what() + "; link closed");
            finish(s);
        }
    }

    void queue(const std::shared_ptr<Session>& s, std::vector<uint8_t> bytes) {
        // A peer that does not read would have its replies pile up without end.
        const size_t cap = currentLimits().maxQueuedBytes;
        // The frame being written still counts. With a cap of 100 and 80 bytes waiting, 20 more
        // are taken and 21 close the link.
        if (s->queuedBytes + bytes.size() > cap) {
            log(engine::LogLevel::Warn, "link " + std::to_string(s->id) + " does not read what it is sent (" +
                                            std::to_string(s->queuedBytes) + " bytes waiting): closed");
            finish(s);
            return;
        }
        s->queuedBytes += bytes.size();
        const auto now = Clock::now();
        auto due = now + std::chrono::milliseconds(sendDelayMs.load());
        // Matters when the delay is lowered: a frame due at 500 ms, followed at 100 ms by one
        // without delay, moves the second to 500 ms as well.
        if (due < s->lastDue) {
            due = s->lastDue; // a frame never overtakes an earlier one
        }
        s->lastDue = due;
        s->out.push_back({due, std::move(bytes)});
        if (!s->writing) {
            writeNext(s);
        }
    }

    void writeNext(const std::shared_ptr<Session>& s) {
        if (s->closed) {
            return;
        }
        // The end of the chain: the queue is empty, and a close() that was waiting for it takes
        // effect now.
        if (s->out.empty()) {
            s->writing = false;
            if (s->closing) {
                finish(s);
            }
            return;
        }
        s->writing = true;
        // Due times never decrease along the queue, so waiting for the front frame is enough.
        if (s->out.front().due > Clock::now()) {
            s->timer.expires_at(s->out.front().due);
            s->timer.async_wait([me = shared_from_this(), s](const asio::error_code& ec) {
                if (!ec) {
                    me->writeNext(s);
                }
            });
            return;
        }
        asio::async_write(s->socket, asio::buffer(s->out.front().bytes),
                          [me = shared_from_this(), s](const asio::error_code& ec, size_t) {
                              // Must come before front() is used: finish() has emptied the queue
                              // by the time a cancelled write reports back.
                              if (s->closed) {
                                  return;
                              }
                              if (ec) {
                                  me->finish(s);
                                  return;
                              }
                              s->queuedBytes -= s->out.front().bytes.size();
                              s->out.pop_front();
                              me->writeNext(s);
                          });
    }

    // Closes a link at once; the handler hears of it when the link had validated.
    void finish(const std::shared_ptr<Session>& s) {
        // Reached from reads, writes, timers and callers alike; the flag makes the second call do
        // nothing, so onClose comes at most once.
        if (s->closed) {
            return;
        }
        s->closed = true;
        s->out.clear();
        s->queuedBytes = 0;
        asio::error_code ignored;
        s->timer.cancel();
        s->deadlineTimer.cancel();
        s->socket.shutdown(tcp::socket::shutdown_both, ignored);
        s->socket.close(ignored);
        // The link leaves links and open before onClose runs, so the handler no longer finds it in
        // sessions() and a send to it returns false. The mutex is released by then, which lets the
        // handler call back into the server.
        links.erase(s->id);
        {
            std::lock_guard lock(mutex);
            open.erase(s->id);
        }
        if (s->validated) {
            if (auto h = currentHandler()) {
                try {
                    h->onClose(*self, s->id);
                } catch (const std::exception& e) {
                    log(engine::LogLevel::Error, std::string("handler failed on close: ") + e.what());
                }
            }
        }
    }

    std::shared_ptr<Session> find(SessionId id) {
        auto it = links.find(id);
        return it == links.end() ? nullptr : it->second;
    }

    void shutdown() {
        stopped = true;
        asio::error_code ignored;
        if (acceptor) {
            acceptor->close(ignored);
        }
        if (acceptTimer) {
            acceptTimer->cancel();
        }
        // cancel() does not run the callbacks here but later on the io thread, so the set does not
        // change under this loop, and their erase() then finds nothing.
        for (auto& t : timers) {
            t->cancel();
        }
        timers.clear();
        // A copy, because finish() erases from links while the loop runs.
        auto all = links;
        for (auto& [id, s] : all) {
            finish(s);
        }
    }
};

FrameServer::FrameServer(IoThread& io, std::string name, std::string validation)
    : io_(io)
    , impl_(std::make_shared<Impl>(io.impl().io, std::move(name), std::move(validation), *this)) {}

FrameServer::~FrameServer() {
    stop();
    // Callbacks still pending may keep Impl alive after this object, so its pointer back is
    // cleared.
    impl_->self = nullptr;
}

// Blocks until the io thread has opened the listener, then throws here, on the caller's thread, if
// that failed. Links may arrive before it returns, so set the handler first.
uint16_t FrameServer::listen(const std::string& host, uint16_t port) {
    std::string error;
    io_.runSync([&] {
        try {
            impl_->host = host;
            impl_->port = port;
            impl_->stopped = false;
            impl_->openAcceptor();
            impl_->accept();
        } catch (const std::exception& e) {
            error = e.what();
        }
    });
    if (!error.empty()) {
        throw std::runtime_error(impl_->name + ": cannot listen on " + host + ":" + std::to_string(port) +
                                 ": " + error);
    }
    return impl_->port;
}

void FrameServer::stop() {
    io_.runSync([&] { impl_->shutdown(); });
}

uint16_t FrameServer::port() const {
    return impl_->port;
}

const std::string& FrameServer::name() const {
    return impl_->name;
}

void FrameServer::setHandler(std::shared_ptr<FrameHandler> handler) {
    std::lock_guard lock(impl_->mutex);
    impl_->handler = std::move(handler);
}

void FrameServer::setLimits(const Limits& limits) {
    std::lock_guard lock(impl_->mutex);
    impl_->limitSettings = limits;
}

FrameServer::Limits FrameServer::limits() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->limitSettings;
}

// Encodes on the caller's thread; only the finished bytes cross to the io thread.
bool FrameServer::send(SessionId session, uint16_t main, uint16_t sub, std::vector<uint8_t> body) {
    if (main == native::frame::kLinkMain) {
        return false; // a server never sends the link's own main id
    }
    auto bytes = native::frame::encode(main, sub, body);
    if (!bytes) {
        return false;
    }
    return sendRaw(session, std::move(*bytes));
}

// True means that the link was open at the moment of asking, not that the bytes were written: the
// link can still end, or be closing, before the posted part runs.
bool FrameServer::sendRaw(SessionId session, std::vector<uint8_t> bytes) {
    {
        std::lock_guard lock(impl_->mutex);
        if (!impl_->open.contains(session)) {
            return false;
        }
    }
    asio::post(impl_->io, [me = impl_, session, bytes = std::move(bytes)]() mutable {
        // Looked up again by id, as the link may have gone since the check above. Once close() has
        // taken effect, nothing more is queued.
        if (auto s = me->find(session); s && !s->closing) {
            me->queue(s, std::move(bytes));
        }
    });
    return true;
}

bool FrameServer::sendMalformed(SessionId session) {
    const std::vector<uint8_t> body{1, 2, 3, 4};
    auto bytes = *native::frame::encode(1, 1, body);
    // Inverting all the bits ensures that the byte differs from the one encode() wrote.
    bytes[7] = static_cast<uint8_t>(~bytes[7]);
    return sendRaw(session, std::move(bytes));
}

void FrameServer::close(SessionId session) {
    asio::post(impl_->io, [me = impl_, session] {
        if (auto s = me->find(session)) {
            s->closing = true;
            // Not writing means that the queue is empty, so the link can end now; otherwise
            // writeNext() ends it after the last frame. Sends posted earlier by the same thread
            // are queued before this runs.
            if (!s->writing) {
                me->finish(s);
            }
        }
    });
}

void FrameServer::drop(SessionId session) {
    asio::post(impl_->io, [me = impl_, session] {
        if (auto s = me->find(session)) {
            me->finish(s);
        }
    });
}

void FrameServer::dropAll() {
    asio::post(impl_->io, [me = impl_] {
        // finish() changes links, so the loop walks a copy.
        auto all = me->links;
        for (auto& [id, s] : all) {
            me->finish(s);
        }
    });
}

std::vector<SessionId> FrameServer::sessions() const {
    std::lock_guard lock(impl_->mutex);
    return {impl_->open.begin(), impl_->open.end()};
}

void FrameServer::post(std::function<void()> fn) {
    asio::post(impl_->io, std::move(fn));
}

// Posts first because stopped and timers belong to the io thread. After stop() the work is
// dropped, whether it was waiting or is newly asked for, until listen() is called again.
void FrameServer::runAfter(std::chrono::milliseconds delay, std::function<void()> fn) {
    asio::post(impl_->io, [me = impl_, delay, fn = std::move(fn)]() mutable {
        if (me->stopped) {
            return;
        }
        auto timer = std::make_shared<asio::steady_timer>(me->io, delay);
        me->timers.insert(timer);
        // The callback holds its own timer, which keeps it alive after the set lets go of it.
        timer->async_wait([me, timer, fn = std::move(fn)](const asio::error_code& ec) {
            me->timers.erase(timer);
            if (!ec) {
                fn();
            }
        });
    });
}

// Closes only the acceptor, so links already open go on working. On a stopped server it records
// the flag and opens nothing.
void FrameServer::setRefuse(bool refuse) {
    std::string error;
    io_.runSync([&] {
        if (refuse == impl_->refusing || impl_->stopped) {
            impl_->refusing = refuse;
            return;
        }
        impl_->refusing = refuse;
        asio::error_code ignored;
        if (refuse) {
            if (impl_->acceptor) {
                impl_->acceptor->close(ignored);
            }
            return;
        }
        try {
            impl_->openAcceptor(); // the same port again
            impl_->accept();
        } catch (const std::exception& e) {
            error = e.what();
        }
    });
    if (!error.empty()) {
        throw std::runtime_error(impl_->name + ": cannot listen again: " + error);
    }
}

void FrameServer::setDropAfterFrames(int frames) {
    // Read at each frame, so it also applies to links already open.
    impl_->dropAfter = frames;
}

void FrameServer::setSendDelay(std::chrono::milliseconds delay) {
    impl_->sendDelayMs = delay.count();
}

} // namespace localplatform
