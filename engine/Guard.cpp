/*
 * Logs an exception that escaped a client callback and, while a process-wide flag is set, throws
 * it on to the caller.
 */
#include "engine/Guard.h"

#include "engine/Log.h"

#include <atomic>
#include <stdexcept>

namespace engine {
namespace {
std::atomic<bool> g_rethrow{false};
}

void setRethrowCallbackErrors(bool rethrow) { g_rethrow = rethrow; }
bool rethrowCallbackErrors() { return g_rethrow; }

void reportCallbackError(const char* origin, const std::exception_ptr& error) {
    // Remains for a thrown object not derived from std::exception, which has no what().
    std::string what = "unknown exception";
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        what = e.what();
    } catch (...) {
    }
    log(LogLevel::Error, std::string("callback error in ") + origin + ": " + what);
    if (g_rethrow) {
        std::rethrow_exception(error);
    }
}

} // namespace engine
