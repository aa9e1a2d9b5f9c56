#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

// Build flags, the layer's writable folder, the desktop message box and folder creation.
namespace native {

// The folder the layer keeps its own files in (the encrypted store's key, log lines written before
// LogAsset::init). The program sets it to the engine's writable path at start; the default is
// $XDG_DATA_HOME/morvandel, else ~/.local/share/morvandel, else ./writable.
void setWritableFolder(std::filesystem::path folder);
std::filesystem::path writableFolder();

// True on 64-bit builds and on debug builds; tests may override either (resetFlags() restores them).
bool is64();
bool isDebug();
void setIs64(bool value);
void setIsDebug(bool value);
void resetFlags();

// The desktop debugger hook: this build has no debugger to break into.
void debugXpCall();

// The Android host class path, when the host set one.
std::optional<std::string> GetBridgeAndroidClass();
void setBridgeAndroidClass(std::optional<std::string> classPath);

// The desktop has no blocking message box: the text goes to the log file and standard error, or to the
// sink when one is set (tests record it that way).
void nativeMessageBox(std::string_view text, std::string_view title);
using MessageBoxSink = std::function<void(const std::string& text, const std::string& title)>;
void setMessageBoxSink(MessageBoxSink sink);

// Makes the folder and its parents; true when it exists as a folder afterwards.
bool createDirectory(const std::string& path);

} // namespace native
