#pragma once

#include "engine/SourceLocation.h"

#include <functional>
#include <string_view>

namespace engine {

enum class LogLevel { Debug, Info, Warn, Error, Fatal };

const char* logLevelName(LogLevel level);

// Where log lines of every layer go. The default sink writes "[LEVEL] [file:line] message" to standard
// error; the client installs its own logger as the sink at start, tests install a capturing one.
using LogSink = std::function<void(LogLevel, std::string_view message, const SourceLocation&)>;

void setLogSink(LogSink sink);
void resetLogSink();

void log(LogLevel level, std::string_view message,
         const SourceLocation& where = SourceLocation::current());

} // namespace engine
