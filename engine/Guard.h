#pragma once

#include <exception>
#include <string>
#include <utility>

namespace engine {

// Calls into client code from the engine (completions, scheduler entries, actions, listeners) go
// through guarded(): an exception is logged with its origin and never crosses into the engine.
// Tests may ask for it to be rethrown instead, so a fault in a callback fails the test.
void setRethrowCallbackErrors(bool rethrow);
bool rethrowCallbackErrors();
void reportCallbackError(const char* origin, const std::exception_ptr& error);

template <class F>
void guarded(const char* origin, F&& fn) {
    try {
        std::forward<F>(fn)();
    } catch (...) {
        reportCallbackError(origin, std::current_exception());
    }
}

} // namespace engine
