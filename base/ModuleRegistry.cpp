/*
 * Keeps a map of modules by width-free name and, apart from it, a list of loaded names in load
 * order. Lookups pass their name through canonical() first, so "base.src64.app.MyApp" and
 * "base.app.MyApp" reach the same entry. require() runs a module's body once and then returns the
 * entry directly until unload() or remove() drops the name from the list.
 */
#include "base/ModuleRegistry.h"

#include <algorithm>

namespace base {
namespace {

bool isWidthWord(const std::string& word) {
    return word == "src32" || word == "src64" || word == "src";
}

// Empty pieces are kept: "a..b" gives "a", "" and "b", so joining the parts with dots restores the
// name exactly.
std::vector<std::string> splitDots(const std::string& name) {
    std::vector<std::string> parts;
    size_t start = 0;
    for (;;) {
        const size_t dot = name.find('.', start);
        parts.push_back(name.substr(start, dot == std::string::npos ? std::string::npos : dot - start));
        if (dot == std::string::npos) {
            return parts;
        }
        start = dot + 1;
    }
}

} // namespace

ModuleRegistry& ModuleRegistry::instance() {
    static ModuleRegistry registry;
    return registry;
}

// Replacing an entry leaves its loaded mark alone: the new body of a loaded module runs only after
// an unload and another require().
void ModuleRegistry::add(ModuleInfo info) {
    const std::string key = canonical(info.name);
    info.name = key;
    modules_[key] = std::move(info);
}

// Drops the entry and its loaded mark without running the module's unload function.
void ModuleRegistry::remove(const std::string& name) {
    const std::string key = canonical(name);
    modules_.erase(key);
    std::erase(loaded_, key);
}

std::string ModuleRegistry::canonical(const std::string& fullName) {
    auto parts = splitDots(fullName);
    // The width word follows the package: "base.<w>", "client.<w>", "download.<kind>.<w>".
    size_t at = parts.size();
    // The length tests ask for at least one part after the width word: "client.src64" stays whole,
    // while "download.201.src.views.GameLayer" loses its third part.
    if (parts.size() > 2 && (parts[0] == "base" || parts[0] == "client")) {
        at = 1;
    } else if (parts.size() > 3 && parts[0] == "download") {
        at = 2;
    }
    if (at < parts.size() && isWidthWord(parts[at])) {
        parts.erase(parts.begin() + static_cast<std::ptrdiff_t>(at));
    }
    std::string out;
    for (size_t i = 0; i < parts.size(); ++i) {
        if (i) {
            out += '.';
        }
        out += parts[i];
    }
    return out;
}

bool ModuleRegistry::exists(const std::string& fullName) const {
    const auto it = modules_.find(canonical(fullName));
    // The present function is asked on each call, so the answer can change once a package is
    // installed.
    return it != modules_.end() && (!it->second.present || it->second.present());
}

const ModuleInfo& ModuleRegistry::require(const std::string& fullName) {
    const std::string key = canonical(fullName);
    const auto it = modules_.find(key);
    if (it == modules_.end() || (it->second.present && !it->second.present())) {
        throw ModuleNotFound("module '" + fullName + "' not found");
    }
    if (std::find(loaded_.begin(), loaded_.end(), key) == loaded_.end()) {
        // Marked first, so a module body that loads itself again does not recurse.
        loaded_.push_back(key);
        try {
            if (it->second.load) {
                it->second.load();
            }
        } catch (...) {
            // If the mark stayed, the next require() would return the module without running its
            // body.
            std::erase(loaded_, key);
            throw;
        }
    }
    return it->second;
}

bool ModuleRegistry::isLoaded(const std::string& fullName) const {
    const std::string key = canonical(fullName);
    return std::find(loaded_.begin(), loaded_.end(), key) != loaded_.end();
}

void ModuleRegistry::unload(const std::string& fullName) {
    const std::string key = canonical(fullName);
    const auto pos = std::find(loaded_.begin(), loaded_.end(), key);
    if (pos == loaded_.end()) {
        return;
    }
    // The mark goes before the unload function runs, so a nested unload of the same name finds
    // nothing to do.
    loaded_.erase(pos);
    const auto it = modules_.find(key);
    if (it != modules_.end() && it->second.unload) {
        it->second.unload();
    }
}

void ModuleRegistry::unloadPrefix(const std::string& prefix) {
    const std::string key = canonical(prefix);
    // A copy, because unload() erases from loaded_ while this loop runs.
    const auto names = loaded_;
    for (const auto& name : names) {
        // This is a plain text match: "base.app" would also take in "base.apple", so a prefix
        // needs its closing dot to stop at a whole part.
        if (name.rfind(key, 0) == 0) {
            unload(name);
        }
    }
}

std::vector<std::string> ModuleRegistry::loadedModules() const {
    return loaded_;
}

void ModuleRegistry::clear() {
    modules_.clear();
    loaded_.clear();
}

} // namespace base
