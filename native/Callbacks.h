#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

// The hooks through which the native layer calls the client: named global callbacks and the
// background/foreground notice. Everything here is delivered on the main thread in the completion
// phase (engine::Completions), wrapped with engine::guarded.
namespace native {

// A value the native layer hands the client: a number or a text.
using CallbackValue = std::variant<int64_t, std::string>;
using CallbackArgs = std::vector<CallbackValue>;
using NamedCallback = std::function<void(const CallbackArgs&)>;

// The names the layer calls.
inline constexpr const char* kNativeToast = "g_NativeToast";                   // (text)
inline constexpr const char* kFaceDownloadListener = "g_FaceDownloadListener"; // (code, message, file)
inline constexpr const char* kFaceResizeListener = "g_FaceResizeListener";     // (old path, new path)
inline constexpr const char* kNativeRecord = "g_NativeRecord";                 // (text)

// One function per name; registering again replaces it, an empty function unregisters.
void registerCallback(const std::string& name, NamedCallback fn);
void unregisterCallback(const std::string& name);
void clearCallbacks();

// Typed registration: the arguments are converted from the values the layer passes (integers for
// integral parameters, texts for std::string). A call whose arguments do not match is logged and dropped.
template <class... A>
void registerCallback(const std::string& name, std::function<void(A...)> fn);

// Queues a call of the named function for the completion phase. The name is looked up when the call
// runs; an unregistered name is logged (the name only) and the call dropped. Thread-safe.
void callNamed(const std::string& name, CallbackArgs args);
// The same call made at once; for code already running on the main thread.
void invokeNamed(const std::string& name, const CallbackArgs& args);

// Background notices: one slot. The flag is false on going to the background, true on return.
void setbackgroundcallback(std::function<void(bool foreground)> fn);
void removebackgroundcallback();
// Raised by the host (or a test); delivered in the completion phase to the function in the slot at
// that time. Thread-safe.
void raiseBackgroundNotice(bool foreground);

namespace detail {

template <class T>
bool convertArg(const CallbackValue& v, std::decay_t<T>& out) {
    using D = std::decay_t<T>;
    if constexpr (std::is_same_v<D, std::string>) {
        if (auto* s = std::get_if<std::string>(&v)) {
            out = *s;
            return true;
        }
        return false;
    } else if constexpr (std::is_arithmetic_v<D>) {
        if (auto* n = std::get_if<int64_t>(&v)) {
            out = static_cast<D>(*n);
            return true;
        }
        return false;
    } else {
        static_assert(std::is_same_v<D, CallbackValue>, "callback parameters are integers, texts or values");
        out = v;
        return true;
    }
}

bool reportArgMismatch(const std::string& name);

template <class... A, size_t... I>
void invokeConverted(const std::string& name, const std::function<void(A...)>& fn, const CallbackArgs& args,
                     std::index_sequence<I...>) {
    std::tuple<std::decay_t<A>...> converted;
    if (args.size() != sizeof...(A) || !(convertArg<A>(args[I], std::get<I>(converted)) && ...)) {
        reportArgMismatch(name);
        return;
    }
    fn(std::get<I>(converted)...);
}

} // namespace detail

template <class... A>
void registerCallback(const std::string& name, std::function<void(A...)> fn) {
    if (!fn) {
        unregisterCallback(name);
        return;
    }
    registerCallback(name, NamedCallback([name, fn = std::move(fn)](const CallbackArgs& args) {
                         detail::invokeConverted(name, fn, args, std::index_sequence_for<A...>{});
                     }));
}

} // namespace native
