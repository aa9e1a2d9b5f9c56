#pragma once

#include "base/NumberText.h"
#include "engine/SourceLocation.h"

#include <fmt/printf.h>

#include <atomic>
#include <concepts>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>

namespace base {

enum class LogLevel { Debug, Info, Warn, Error, Fatal };

// The client's logger. Once installed, every line written through print, printf and the level
// operations is "[YYYY-MM-DD hh:mm:ss] [LEVEL] [file:line] message", the stamp in local time of the
// engine clock and the position that of the caller. reset() puts back plain lines (the message only).
// Lines go to standard output, or to a sink that tests install. Any thread may write: the download and
// unpacking workers log too, so each line is made and written whole under one lock, and the stamp reads
// the clock atomically.
class Logger {
public:
    using Sink = std::function<void(std::string_view line)>;

    static Logger& instance();

    // Loading the logger: stamped lines from now on, and engine log lines routed through it.
    void install();
    // Puts back the plain print and printf that were in force when the logger was loaded.
    void reset();
    bool installed() const { return installed_.load(); }

    void setSink(Sink sink);

    void write(LogLevel level, std::string_view message, const engine::SourceLocation& where);
    // A line without stamp, level or position: the engine's own print.
    void writePlain(std::string_view message);

private:
    Logger() = default;
    void writeLine(std::string_view line);

    std::atomic<bool> installed_ = false;
    // Recursive: a sink that logs again must not lock itself out.
    std::recursive_mutex mutex_;
    Sink sink_;
};

// One argument of print, converted to text as the script runtime did. An absent value (std::nullopt,
// nullptr or an empty optional) is left out of the line.
namespace detail {

template <class T>
std::optional<std::string> argText(const T& value) {
    using U = std::remove_cvref_t<T>;
    if constexpr (std::is_same_v<U, std::nullopt_t> || std::is_same_v<U, std::nullptr_t>) {
        return std::nullopt;
    } else if constexpr (std::is_same_v<U, bool>) {
        return std::string(value ? "true" : "false");
    } else if constexpr (std::is_integral_v<U>) {
        return numberToText(static_cast<long long>(value));
    } else if constexpr (std::is_floating_point_v<U>) {
        return numberToText(static_cast<double>(value));
    } else if constexpr (std::is_convertible_v<const U&, std::string_view>) {
        return std::string(std::string_view(value));
    } else if constexpr (requires {
                             value.has_value();
                             *value;
                         }) {
        if (!value.has_value()) {
            return std::nullopt;
        }
        return argText(*value);
    } else {
        static_assert(sizeof(U) == 0, "print: unsupported argument type");
    }
}

std::string joinPrintArgs(std::initializer_list<std::optional<std::string>> parts);

// printf-style arguments: integers, reals, texts and booleans as the script runtime formats them.
template <class T>
decltype(auto) formatArg(const T& value) {
    using U = std::remove_cvref_t<T>;
    if constexpr (std::is_same_v<U, bool>) {
        return value ? "true" : "false";
    } else if constexpr (std::is_same_v<U, std::string_view>) {
        return std::string(value);
    } else {
        return (value);
    }
}

std::string fillFormat(std::string_view format, fmt::printf_args args);

template <class... Ts>
std::string formatMessage(std::string_view format, const Ts&... args) {
    return fillFormat(format, fmt::make_printf_args(formatArg(args)...));
}

} // namespace detail

// print(args...): one "[DEBUG]" line of the arguments joined by one blank.
template <class... Ts>
struct print {
    explicit print(const Ts&... args, const engine::SourceLocation& where = engine::SourceLocation::current()) {
        Logger::instance().write(LogLevel::Debug, detail::joinPrintArgs({detail::argText(args)...}), where);
    }
};
template <class... Ts>
print(const Ts&...) -> print<Ts...>;

// printf(format, args...): one "[DEBUG]" line of the filled format.
template <class... Ts>
struct printf {
    explicit printf(std::string_view format, const Ts&... args,
                    const engine::SourceLocation& where = engine::SourceLocation::current()) {
        Logger::instance().write(LogLevel::Debug, detail::formatMessage(format, args...), where);
    }
};
template <class... Ts>
printf(std::string_view, const Ts&...) -> printf<Ts...>;

// The level operations of the logger: logger::info(format, args...) and its siblings.
namespace logger {

template <LogLevel Level, class... Ts>
struct LevelLine {
    explicit LevelLine(std::string_view format, const Ts&... args,
                       const engine::SourceLocation& where = engine::SourceLocation::current()) {
        Logger::instance().write(Level, detail::formatMessage(format, args...), where);
    }
};

#define BASE_LOGGER_LEVEL(name, level)                                                                       \
    template <class... Ts>                                                                                   \
    struct name : LevelLine<level, Ts...> {                                                                  \
        explicit name(std::string_view format, const Ts&... args,                                            \
                      const engine::SourceLocation& where = engine::SourceLocation::current())                   \
            : LevelLine<level, Ts...>(format, args..., where) {}                                             \
    };                                                                                                       \
    template <class... Ts>                                                                                   \
    name(std::string_view, const Ts&...) -> name<Ts...>;

BASE_LOGGER_LEVEL(debug, LogLevel::Debug)
BASE_LOGGER_LEVEL(info, LogLevel::Info)
BASE_LOGGER_LEVEL(warn, LogLevel::Warn)
BASE_LOGGER_LEVEL(error, LogLevel::Error)
BASE_LOGGER_LEVEL(fatal, LogLevel::Fatal)
#undef BASE_LOGGER_LEVEL

inline void reset() {
    Logger::instance().reset();
}

} // namespace logger

} // namespace base
