/*
 * Turns a host name into IPv4 text, with a replaceable lookup and a time limit. resolve first
 * looks in the shared resolver slot, which setResolver fills under a mutex, and a resolver found
 * there answers directly on the calling thread. Otherwise systemResolve runs through resolveWithin
 * on a detached thread, and the caller waits on a condition variable for at most kLimit.
 */
#include "engine/Dns.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

namespace engine {
namespace {

constexpr std::chrono::milliseconds kLimit{2000};

std::mutex& resolverMutex() {
    static std::mutex m;
    return m;
}

// Read and written only with resolverMutex held. As function-local statics, both are built on
// first use, so a call during static initialisation also finds them ready.
Resolver& resolverSlot() {
    static Resolver r;
    return r;
}

} // namespace

std::optional<std::string> systemResolve(const std::string& host) {
    if (host.empty()) {
        return std::nullopt;
    }
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* list = nullptr;
    if (::getaddrinfo(host.c_str(), nullptr, &hints, &list) != 0 || !list) {
        return std::nullopt;
    }
    std::optional<std::string> answer;
    for (const addrinfo* a = list; a; a = a->ai_next) {
        if (a->ai_family == AF_INET && a->ai_addr) {
            const auto* in = reinterpret_cast<const sockaddr_in*>(a->ai_addr);
            char text[INET_ADDRSTRLEN] = {};
            if (::inet_ntop(AF_INET, &in->sin_addr, text, sizeof text)) {
                answer = text;
                break;
            }
        }
    }
    ::freeaddrinfo(list);
    return answer;
}

std::optional<std::string> resolveWithin(const std::string& host, Resolver lookup,
                                         std::chrono::milliseconds limit) {
    struct Shared {
        std::mutex mutex;
        std::condition_variable done;
        bool finished = false;
        std::optional<std::string> answer;
    };
    // Owned jointly by the caller and the worker: after a timeout the caller returns while the
    // detached thread still writes here, so this state can't live on the caller's stack.
    auto shared = std::make_shared<Shared>();
    std::thread([shared, host, lookup = std::move(lookup)] {
        std::optional<std::string> answer;
        // An exception leaving a thread's function would end the program. Caught here, it leaves
        // the answer empty, and finished is still set, so the caller wakes at once instead of
        // waiting out the limit.
        try {
            answer = lookup(host);
        } catch (...) {
        }
        std::lock_guard lock(shared->mutex);
        shared->answer = std::move(answer);
        shared->finished = true;
        shared->done.notify_all();
    }).detach();
    std::unique_lock lock(shared->mutex);
    if (!shared->done.wait_for(lock, limit, [&] { return shared->finished; })) {
        return std::nullopt;
    }
    return shared->answer;
}

std::optional<std::string> resolve(const std::string& host) {
    Resolver custom;
    {
        // Copied under the lock but called after it is released, so a slow resolver doesn't block
        // setResolver, and one that calls setResolver itself doesn't deadlock.
        std::lock_guard lock(resolverMutex());
        custom = resolverSlot();
    }
    if (custom) {
        return custom(host);
    }
    if (host.empty()) {
        return std::nullopt;
    }
    return resolveWithin(host, systemResolve, kLimit);
}

void setResolver(Resolver resolver) {
    std::lock_guard lock(resolverMutex());
    resolverSlot() = std::move(resolver);
}

} // namespace engine
