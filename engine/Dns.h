#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>

namespace engine {

// Host-name lookup for the client's address fallbacks.
using Resolver = std::function<std::optional<std::string>(const std::string& host)>;

// The first IPv4 address of the host as dotted text, or none when the lookup fails or gives no IPv4
// address. Blocks the caller for at most 2 s of wall-clock time. A replacement resolver, when set,
// answers instead (directly, on the calling thread).
std::optional<std::string> resolve(const std::string& host);

// Replaces the system lookup (tests); an empty function restores it.
void setResolver(Resolver resolver);

// The system lookup itself, without a time limit.
std::optional<std::string> systemResolve(const std::string& host);

// Runs the lookup on its own thread and waits at most `limit` for it; a late answer is dropped.
std::optional<std::string> resolveWithin(const std::string& host, Resolver lookup,
                                         std::chrono::milliseconds limit);

} // namespace engine
