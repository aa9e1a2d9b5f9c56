/*
 * Keeps a property-list dictionary in memory and writes it back whole to the writable
 * "version.plist". Package versions pass through raise(), which turns the incoming value into a
 * number, compares it with the stored one and saves at once. The plain setters in the header
 * change the dictionary alone, so their values reach the disk with the next save(). Reading goes
 * the other way, from get() through number() and asVersion(), so a damaged entry counts as absent.
 */
#include "base/app/models/Version.h"

#include "base/logger.h"
#include "engine/FileUtils.h"

#include <charconv>
#include <cmath>

namespace base {
namespace {

// Text for the log line of raise(); a value that is neither a text nor a number is logged as
// empty.
std::string valueText(const engine::PlistValue& value) {
    if (auto s = value.asString()) {
        return *s;
    }
    if (auto n = Version::number(value)) {
        return numberToText(*n);
    }
    return "";
}

} // namespace

Version::Version() {
    auto& files = engine::FileUtils::getInstance();
    path_ = files.getWritablePath() + "version.plist";
    info_ = files.isFileExist(path_) ? files.readPlist(path_) : engine::PlistDict{};
    if (info_.empty() || !info_.count("cid")) {
        // The installed copy; the first save still writes the writable file.
        const std::string installed = files.fullPathForFilename("version.plist");
        // When the search leads back to the writable file, which has just proved unusable, the
        // dictionary starts empty instead of reading it again.
        info_ = installed.empty() || installed == path_ ? engine::PlistDict{} : files.readPlist(installed);
    }
}

engine::PlistValue Version::get(const std::string& key) const {
    const auto it = info_.find(key);
    return it == info_.end() ? engine::PlistValue{} : it->second;
}

std::optional<double> Version::number(const engine::PlistValue& value) {
    if (auto i = value.asInteger()) {
        return static_cast<double>(*i);
    }
    if (auto r = value.asReal()) {
        return *r;
    }
    if (auto s = value.asString()) {
        double out = 0;
        const char* begin = s->data();
        const char* end = begin + s->size();
        const auto [ptr, ec] = std::from_chars(begin, end, out);
        // The whole text must be used up: "12" is a number, while "12a", " 12" and an empty text
        // give nothing. Texts such as "inf" parse but are dropped by the finite test.
        if (ec == std::errc() && ptr == end && std::isfinite(out)) {
            return out;
        }
    }
    return std::nullopt;
}

std::optional<int64_t> Version::asVersion(std::optional<double> value) {
    // The range is tested before the cast below, which would be undefined for a double that does
    // not fit. 7 passes; 2.5, -1 and 2147483648 do not.
    if (!value || !std::isfinite(*value) || *value < 0 || *value > static_cast<double>(kMaxVersion) ||
        std::floor(*value) != *value) {
        return std::nullopt;
    }
    return static_cast<int64_t>(*value);
}

std::optional<double> Version::stored(const std::string& key) const {
    const auto v = asVersion(get(key));
    return v ? std::optional<double>(static_cast<double>(*v)) : std::nullopt;
}

void Version::raise(const std::string& key, const engine::PlistValue& version, const std::string& logTitle) {
    print{logTitle, valueText(version)};
    const auto incoming = asVersion(version);
    if (!incoming) {
        // Not a version at all: nothing is stored, so the file never holds a value it cannot compare
        // or that no later version could pass.
        print{logTitle, "ignored: not a version"};
        return;
    }
    const auto current = stored(key);
    // Only a higher stored version blocks the write: with 7 stored, 6 is dropped, while 7 and 8
    // are written. A stored entry that is no version does not block.
    if (current && *current > static_cast<double>(*incoming)) {
        return;
    }
    // The value goes in as received, so a numeric text stays a text in the file.
    info_[key] = version;
    save();
}

void Version::setBaseVersion(const engine::PlistValue& version) {
    raise("res_base", version, "setBaseVersion>>>>");
}

void Version::setClientVersion(const engine::PlistValue& version) {
    raise("res_client", version, "setClientVersion>>>>");
}

void Version::setGameVersion(const engine::PlistValue& version, int kind) {
    raise("res_game_" + std::to_string(kind), version, "setGameVersion>>>>" + std::to_string(kind));
}

double Version::getGameVersion(int kind) const {
    print{"getGameVersion>>>>", kind};
    return stored("res_game_" + std::to_string(kind)).value_or(0);
}

bool Version::save() const {
    return engine::FileUtils::getInstance().writePlist(info_, path_);
}

} // namespace base
