/*
 * Sends each log line to the installed sink, or to standard error when none is set. The sink is
 * shared by all threads and guarded by one mutex.
 */
#include "engine/Log.h"

#include <cstdio>
#include <mutex>
#include <string>

namespace engine {
namespace {

// A function-local static is built on first use, so logging also works from constructors of other
// static objects.
std::mutex& sinkMutex() {
    static std::mutex m;
    return m;
}

LogSink& sinkSlot() {
    static LogSink sink;
    return sink;
}

std::string_view baseName(const char* path) {
    std::string_view p(path);
    const auto slash = p.find_last_of('/');
    return slash == std::string_view::npos ? p : p.substr(slash + 1);
}

} // namespace

const char* logLevelName(LogLevel level) {
    switch (level) {
    case LogLevel::Debug:
        return "DEBUG";
    case LogLevel::Info:
        return "INFO";
    case LogLevel::Warn:
        return "WARN";
    case LogLevel::Error:
        return "ERROR";
    case LogLevel::Fatal:
        return "FATAL";
    }
    return "?";
}

void setLogSink(LogSink sink) {
    std::lock_guard lock(sinkMutex());
    sinkSlot() = std::move(sink);
}

void resetLogSink() { setLogSink(nullptr); }

void log(LogLevel level, std::string_view message, const SourceLocation& where) {
    // The sink is copied under the lock and called outside it, so a sink may itself log or replace
    // the sink without deadlock.
    LogSink sink;
    {
        std::lock_guard lock(sinkMutex());
        sink = sinkSlot();
    }
    if (sink) {
        sink(level, message, where);
        return;
    }
    const std::string_view file = baseName(where.file_name());
    std::fprintf(stderr, "[%s] [%.*s:%u] %.*s\n", logLevelName(level), static_cast<int>(file.size()), file.data(),
                 static_cast<unsigned>(where.line()), static_cast<int>(message.size()), message.data());
}

} // namespace engine
