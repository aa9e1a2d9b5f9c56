/*
 * Turns log calls into whole lines of text and sends them to one output, the installed sink or
 * standard output. The print, printf and level operations, and after install() the engine's own
 * log lines, meet in write(), which puts stamp, level and position before the message. Before
 * install() and after reset(), write() passes on the bare message. Both paths and writePlain() end
 * in writeLine(), where the lock is taken.
 */
#include "base/logger.h"

#include "engine/Clock.h"
#include "engine/Log.h"

#include <fmt/format.h>

#include <cstdio>

namespace base {
namespace {

const char* levelTag(LogLevel level) {
    switch (level) {
    case LogLevel::Debug:
        return "[DEBUG]";
    case LogLevel::Info:
        return "[INFO]";
    case LogLevel::Warn:
        return "[WARN]";
    case LogLevel::Error:
        return "[ERROR]";
    case LogLevel::Fatal:
        return "[FATAL]";
    }
    // Reached only by a value outside the enumerators; without a default label, compilers can warn
    // when a new level lacks its case.
    return "[DEBUG]";
}

LogLevel fromEngine(engine::LogLevel level) {
    switch (level) {
    case engine::LogLevel::Debug:
        return LogLevel::Debug;
    case engine::LogLevel::Info:
        return LogLevel::Info;
    case engine::LogLevel::Warn:
        return LogLevel::Warn;
    case engine::LogLevel::Error:
        return LogLevel::Error;
    case engine::LogLevel::Fatal:
        return LogLevel::Fatal;
    }
    return LogLevel::Debug;
}

// Cuts after the last slash or backslash, so "a/b\c.cpp" gives "c.cpp"; null or empty gives "?".
// The result points into path and must not outlive it.
std::string_view fileBaseName(const char* path) {
    if (path == nullptr || *path == '\0') {
        return "?";
    }
    std::string_view p(path);
    const auto slash = p.find_last_of("/\\");
    return slash == std::string_view::npos ? p : p.substr(slash + 1);
}

} // namespace

Logger& Logger::instance() {
    static Logger logger;
    return logger;
}

void Logger::install() {
    installed_ = true;
    engine::setLogSink(
        [this](engine::LogLevel level, std::string_view message, const engine::SourceLocation& where) {
            write(fromEngine(level), message, where);
        });
}

void Logger::reset() {
    // Cleared first, so an engine line arriving before its sink is removed comes out plain. A sink
    // given to setSink() stays.
    installed_ = false;
    engine::resetLogSink();
}

void Logger::setSink(Sink sink) {
    // Shares writeLine()'s lock, so the sink is not swapped while another thread is calling it. An
    // empty Sink brings back standard output.
    std::lock_guard lock(mutex_);
    sink_ = std::move(sink);
}

void Logger::write(LogLevel level, std::string_view message, const engine::SourceLocation& where) {
    if (!installed_.load()) {
        writeLine(message);
        return;
    }
    // The line is built before the lock is taken, so lines of two threads can come out in another
    // order than their stamps.
    const auto t = engine::Clock::instance().localTime();
    const std::string line = fmt::format("[{:04d}-{:02d}-{:02d} {:02d}:{:02d}:{:02d}] {} [{}:{}] {}", t.year,
                                         t.month, t.day, t.hour, t.minute, t.second, levelTag(level),
                                         fileBaseName(where.file_name()), where.line(), message);
    writeLine(line);
}

void Logger::writePlain(std::string_view message) {
    writeLine(message);
}

void Logger::writeLine(std::string_view line) {
    std::lock_guard lock(mutex_);
    // The sink runs with the lock held, so other writing threads wait until it returns.
    if (sink_) {
        sink_(line);
        return;
    }
    // Written by length because a string_view need not end in a null character.
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

namespace detail {

std::string joinPrintArgs(std::initializer_list<std::optional<std::string>> parts) {
    std::string joined;
    for (const auto& part : parts) {
        if (!part) {
            continue;
        }
        // Tests the text so far, not the position: {"", "b"} gives "b", while {"a", "", "b"} gives
        // "a", two blanks, "b".
        if (!joined.empty()) {
            joined += ' ';
        }
        joined += *part;
    }
    return joined;
}

std::string fillFormat(std::string_view format, fmt::printf_args args) {
    try {
        return fmt::vsprintf(format, args);
    } catch (const fmt::format_error&) {
        // A format that does not match its arguments is written as it stands rather than lost.
        return std::string(format);
    }
}

} // namespace detail

} // namespace base
