#pragma once

#include "engine/PlistValue.h"

#include <cstdint>
#include <optional>
#include <string>

namespace base {

// The installed package versions and the channel id, kept in "version.plist" in the writable folder.
// Versions only go up: a setter never replaces a stored version by a lower one. Versions are stored as
// given (a number or a numeric text) and compared as numbers. A version is a whole number from 0 to
// kMaxVersion: a setter ignores anything else, and a stored value that is none reads as absent (and is
// replaced by the next real version).
class Version {
public:
    // Reads the writable "version.plist", or the installed copy through the search paths when the
    // writable one cannot be read or has no "cid". Saving always writes the writable file.
    Version();

    void setNeedZip(engine::PlistValue value) { info_["zip"] = std::move(value); }
    engine::PlistValue getNeedZip() const { return get("zip"); }
    void setHostVersion(engine::PlistValue value) { info_["host"] = std::move(value); }
    engine::PlistValue getHostVersion() const { return get("host"); }
    void setBeganVersion(engine::PlistValue value) { info_["beganClient"] = std::move(value); }
    engine::PlistValue getBeganVersion() const { return get("beganClient"); }
    void setChannelID(engine::PlistValue value) { info_["cid"] = std::move(value); }
    // The channel id as a number, or nothing.
    std::optional<double> getChannelID() const { return number(get("cid")); }
    engine::PlistValue getIsPad() const { return get("pad"); }
    engine::PlistValue getPadGameid() const { return get("padgameid"); }
    engine::PlistValue getIsTest() const { return get("isTest"); }
    engine::PlistValue getIsOpen() const { return get("isOpen"); }
    engine::PlistValue getPriceList() const { return get("iosprice"); }
    engine::PlistValue getGameList() const { return get("gamelist"); }

    void setBaseVersion(const engine::PlistValue& version);
    // Nothing when absent.
    std::optional<double> getBaseVersion() const { return stored("res_base"); }
    void setClientVersion(const engine::PlistValue& version);
    std::optional<double> getClientVersion() const { return stored("res_client"); }
    void setGameVersion(const engine::PlistValue& version, int kind);
    // 0 when absent.
    double getGameVersion(int kind) const;

    // Writes the whole dictionary to the writable "version.plist" (atomically).
    bool save() const;

    const std::string& path() const { return path_; }
    const engine::PlistDict& info() const { return info_; }

    // A stored value as a number: an integer, a real, or a text holding a number.
    static std::optional<double> number(const engine::PlistValue& value);

    static constexpr int64_t kMaxVersion = 2147483647;
    // A number as a version: a whole number from 0 to kMaxVersion, or nothing.
    static std::optional<int64_t> asVersion(std::optional<double> value);
    static std::optional<int64_t> asVersion(const engine::PlistValue& value) { return asVersion(number(value)); }

private:
    engine::PlistValue get(const std::string& key) const;
    // The stored version of the key, or nothing when it is absent or no version.
    std::optional<double> stored(const std::string& key) const;
    // The rule shared by the version setters.
    void raise(const std::string& key, const engine::PlistValue& version, const std::string& logTitle);

    std::string path_;
    engine::PlistDict info_;
};

} // namespace base
