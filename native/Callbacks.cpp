/*
 * Holds the client's hooks in one mutex-guarded registry and calls them. callNamed and
 * raiseBackgroundNotice post work to the completion queue, and the hook is looked up when that
 * work runs, so one replaced or removed in between is not called.
 */
#include "native/Callbacks.h"

#include "engine/Completions.h"
#include "engine/Guard.h"
#include "engine/Log.h"

#include <map>
#include <mutex>

namespace native {
namespace {

struct Registry {
    std::mutex mutex;
    std::map<std::string, NamedCallback> named;
    std::function<void(bool)> background;
};

Registry& registry() {
    static Registry r;
    return r;
}

} // namespace

void registerCallback(const std::string& name, NamedCallback fn) {
    if (!fn) {
        unregisterCallback(name);
        return;
    }
    std::lock_guard lock(registry().mutex);
    registry().named[name] = std::move(fn);
}

void unregisterCallback(const std::string& name) {
    std::lock_guard lock(registry().mutex);
    registry().named.erase(name);
}

// Calls already queued still run but find nothing: a named one is logged, a background notice is
// dropped silently.
void clearCallbacks() {
    std::lock_guard lock(registry().mutex);
    registry().named.clear();
    registry().background = nullptr;
}

void invokeNamed(const std::string& name, const CallbackArgs& args) {
    NamedCallback fn;
    {
        std::lock_guard lock(registry().mutex);
        if (auto it = registry().named.find(name); it != registry().named.end()) {
            // Copied under the lock and run after its release: the mutex is not recursive, so a
            // callback that registers or unregisters would otherwise deadlock.
            fn = it->second;
        }
    }
    if (!fn) {
        engine::log(engine::LogLevel::Warn, "native callback not registered: " + name);
        return;
    }
    engine::guarded(name.c_str(), [&] { fn(args); });
}

void callNamed(const std::string& name, CallbackArgs args) {
    // The closure owns the name and arguments, so nothing of the caller's needs to outlive this
    // call.
    engine::Completions::instance().post([name, args = std::move(args)] { invokeNamed(name, args); });
}

namespace detail {
bool reportArgMismatch(const std::string& name) {
    engine::log(engine::LogLevel::Warn, "native callback arguments do not match: " + name);
    return false;
}
} // namespace detail

void setbackgroundcallback(std::function<void(bool foreground)> fn) {
    std::lock_guard lock(registry().mutex);
    registry().background = std::move(fn);
}

void removebackgroundcallback() {
    setbackgroundcallback(nullptr);
}

void raiseBackgroundNotice(bool foreground) {
    engine::Completions::instance().post([foreground] {
        std::function<void(bool)> fn;
        {
            std::lock_guard lock(registry().mutex);
            fn = registry().background;
        }
        if (fn) {
            engine::guarded("background notice", [&] { fn(foreground); });
        }
    });
}

} // namespace native
