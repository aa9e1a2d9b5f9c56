#pragma once

#include "host/Bridge.h"

#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace host {

// What a launch file (docs/settings.md) gives the host: the launch-parameter object as text, and the
// Android host class path the client's settings name. The client's other settings are not the host's.
struct LaunchFile {
    std::string channel;
    std::string androidHostClass;
};

// Reads a launch file; gives nothing when it cannot be read, is not JSON or has no "channel" object.
std::optional<LaunchFile> readLaunchFile(const std::filesystem::path& path);

// A launch-parameter object given on the command line; gives nothing unless it is a JSON object.
std::optional<std::string> channelFromCommandLine(const std::string& text);

// The launch parameters used when none are given: localplatform on loopback at its default HTTP port.
std::string defaultChannel();

// The social-network identity the desktop host answers thirdLogin with in test builds.
struct ThirdIdentity {
    std::string id;
    std::string name;
    std::string gender; // "male" or anything else
    std::string pictureUrl;
};

struct DesktopOptions {
    std::string channel = defaultChannel();
    std::string androidClass; // the Android host class path this host answers as
    std::filesystem::path writablePath;
    std::string adid = "desktop-advertising-id"; // must not be empty: an empty id ends the client
    std::string defaultTracker = "desktop";
    bool testBuild = false;
    std::optional<ThirdIdentity> testIdentity; // answered only in test builds
    std::map<int, bool> installedPlatforms;    // isPlatformInstalled per platform id (default false)
    std::optional<std::string> shopAnswer;     // shopCallBack answers only when set
    std::string packageVersion = "6.5";        // written as "package_ver" at start
    std::function<void(const std::string& key, const std::string& value)> storeWriter;
    std::function<void(bool foreground)> noticeRaiser;
};

// The host of the desktop build: answers both call shapes as the client's desktop fallbacks need.
// Main thread only.
class DesktopHost : public Host {
public:
    explicit DesktopHost(DesktopOptions options);

    // Writes "package_ver" through the store writer.
    void start();

    // Background (false) and foreground (true) notices, raised through the injected function.
    void raiseNotice(bool foreground);

    // Addresses the client asks the system to open are only logged here.
    void openURL(const std::string& url);

    const std::string& clipboard() const { return clipboard_; }
    // Attribution events received, "method:value" each.
    const std::vector<std::string>& events() const { return events_; }
    const DesktopOptions& options() const { return options_; }

    // The device id: made once, kept in the writable folder.
    std::string deviceId();
    std::filesystem::path documentFolder() const;

    CallResult callStatic(std::string_view className, std::string_view method, const std::vector<Arg>& args,
                          std::string_view signature) override;
    CallResult callClass(std::string_view className, std::string_view method, const IosArg& arg) override;

private:
    std::string thirdLoginResult() const;
    std::string adidInfoResult() const;
    bool platformInstalled(int64_t id) const;
    void event(std::string_view method, const std::string& value);

    DesktopOptions options_;
    std::string clipboard_;
    std::vector<std::string> events_;
    std::string deviceId_;
};

} // namespace host
