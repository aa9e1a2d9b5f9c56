/*
 * Holds the layer's process-wide settings in one State, whose mutex each getter and setter takes.
 * The flags and the folder are optionals, and an empty one means that the default applies.
 * LogAsset::logData may call writableFolder while holding its own mutex, so code here must not log
 * with the state mutex held: the two locks would be taken in opposite orders.
 */
#include "native/Platform.h"

#include "native/LogAsset.h"

#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <system_error>

namespace native {
namespace {

struct State {
    std::mutex mutex;
    std::optional<std::filesystem::path> folder;
    std::optional<bool> is64;
    std::optional<bool> isDebug;
    std::optional<std::string> androidClass;
    MessageBoxSink messageBoxSink;
};

State& state() {
    static State s;
    return s;
}

std::filesystem::path defaultWritableFolder() {
    // A variable that is set but empty counts as unset and falls through to the next choice.
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg) {
        return std::filesystem::path(xdg) / "morvandel";
    }
    if (const char* home = std::getenv("HOME"); home && *home) {
        return std::filesystem::path(home) / ".local" / "share" / "morvandel";
    }
    return std::filesystem::current_path() / "writable";
}

} // namespace

void setWritableFolder(std::filesystem::path folder) {
    std::lock_guard lock(state().mutex);
    state().folder = std::move(folder);
}

std::filesystem::path writableFolder() {
    std::lock_guard lock(state().mutex);
    if (!state().folder) {
        // The default is worked out once and kept, so later changes to the environment do not move
        // the folder.
        state().folder = defaultWritableFolder();
    }
    return *state().folder;
}

bool is64() {
    std::lock_guard lock(state().mutex);
    return state().is64.value_or(sizeof(void*) == 8);
}

bool isDebug() {
#ifdef NDEBUG
    constexpr bool kDebugBuild = false;
#else
    constexpr bool kDebugBuild = true;
#endif
    std::lock_guard lock(state().mutex);
    return state().isDebug.value_or(kDebugBuild);
}

void setIs64(bool value) {
    std::lock_guard lock(state().mutex);
    state().is64 = value;
}

void setIsDebug(bool value) {
    std::lock_guard lock(state().mutex);
    state().isDebug = value;
}

// Drops the two flag overrides; the folder, the class path and the sink stay as they are.
void resetFlags() {
    std::lock_guard lock(state().mutex);
    state().is64.reset();
    state().isDebug.reset();
}

void debugXpCall() {}

std::optional<std::string> GetBridgeAndroidClass() {
    std::lock_guard lock(state().mutex);
    return state().androidClass;
}

void setBridgeAndroidClass(std::optional<std::string> classPath) {
    std::lock_guard lock(state().mutex);
    state().androidClass = std::move(classPath);
}

void nativeMessageBox(std::string_view text, std::string_view title) {
    std::string line = "message box [";
    line.append(title).append("] ").append(text);
    LogAsset::getInstance().logData(line, true);
    MessageBoxSink sink;
    {
        std::lock_guard lock(state().mutex);
        // The sink is copied under the lock and called after it is released, so a sink may itself
        // use the functions here without deadlocking.
        sink = state().messageBoxSink;
    }
    if (sink) {
        sink(std::string(text), std::string(title));
    } else {
        std::fprintf(stderr, "%s\n", line.c_str());
    }
}

void setMessageBoxSink(MessageBoxSink sink) {
    std::lock_guard lock(state().mutex);
    state().messageBoxSink = std::move(sink);
}

bool createDirectory(const std::string& path) {
    if (path.empty()) {
        return false;
    }
    std::error_code ec;
    std::filesystem::create_directories(path, ec);
    // The answer comes from this test because create_directories also gives false for a folder
    // that already exists. A plain file at the path gives false.
    return std::filesystem::is_directory(path, ec);
}

} // namespace native
