#pragma once

// A clean client environment for a test: a temporary writable folder, virtual time, a fresh director,
// file utilities, key-value store, module registry, settings table and constant table, and the
// logger writing into a list the test can read.

#include "base/ClientSettings.h"
#include "base/ModuleRegistry.h"
#include "base/Modules.h"
#include "base/app/MyApp.h"
#include "base/app/models/AppDF.h"
#include "base/logger.h"
#include "base/main.h"
#include "engine/Clock.h"
#include "engine/Completions.h"
#include "engine/Director.h"
#include "engine/FileUtils.h"
#include "engine/Guard.h"
#include "engine/Random.h"
#include "engine/UserDefault.h"
#include "native/LogAsset.h"
#include "native/Platform.h"
#include "tests/support/TestFiles.h"

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

namespace testsupport {

// The repository root, where the installed packages (base/res, client/res) live.
inline std::string sourceRoot() {
    const char* root = std::getenv("MORVANDEL_SOURCE_DIR");
    return root ? std::string(root) + "/" : std::string("./");
}

class ClientEnvironment {
public:
    explicit ClientEnvironment(engine::TargetPlatform platform = engine::TargetPlatform::Linux) {
        engine::Completions::instance().clear();
        engine::Clock::instance().reset();
        engine::Director::getInstance().reset();
        engine::Director::getInstance().setTargetPlatform(platform);
        engine::setRethrowCallbackErrors(false);
        auto& files = engine::FileUtils::getInstance();
        files.reset();
        files.setResourceRoot(resources_.path());
        files.setWritablePath(writable_.path());
        engine::UserDefault::getInstance().open(writable_.path());
        engine::Random::getInstance().reset();
        native::resetFlags();
        native::setWritableFolder(writable_.path());
        native::LogAsset::getInstance().reset();
        native::LogAsset::getInstance().init(writable_.path(), false, false);
        base::ModuleRegistry::instance().clear();
        base::registerBaseModules();
        base::ClientSettings settings;
        settings.validate = "0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F9";
        settings.signatureKey = "test-signature-key";
        settings.exchangePass = "PASS123456";
        settings.guestMarker = "GuestMarker#2026";
        settings.androidHostClass = "org/test/Host";
        base::clientSettings() = settings;
        base::cpu_bit_name() = "src64";
        base::appdf().load();
        base::Logger::instance().setSink([this](std::string_view line) { lines_.emplace_back(line); });
        base::Logger::instance().install();
    }

    ~ClientEnvironment() {
        base::resetCurrentApp();
        base::Logger::instance().reset();
        base::Logger::instance().setSink(nullptr);
        base::ModuleRegistry::instance().clear();
        engine::Director::getInstance().reset();
        engine::Completions::instance().clear();
        native::LogAsset::getInstance().reset();
        engine::UserDefault::getInstance().reset();
        engine::FileUtils::getInstance().reset();
    }

    ClientEnvironment(const ClientEnvironment&) = delete;
    ClientEnvironment& operator=(const ClientEnvironment&) = delete;

    const std::string& writable() const { return writable_.path(); }
    const std::string& resources() const { return resources_.path(); }
    const std::vector<std::string>& lines() const { return lines_; }
    void clearLines() { lines_.clear(); }
    bool logged(const std::string& fragment) const {
        for (const auto& l : lines_) {
            if (l.find(fragment) != std::string::npos) {
                return true;
            }
        }
        return false;
    }
    std::string nativeLog() const { return readFile(native::LogAsset::getInstance().currentFile().string()); }

    // Runs zero-length steps (completions, input) until the predicate holds, waiting on the wall clock
    // for real I/O in between; virtual time does not move.
    template <class Pred>
    // The limit is generous because a loaded machine running the sanitizer build can be slow; a test
    // that passes never waits for it.
    bool pumpUntil(Pred done, int maxMillis = 30000) {
        auto& director = engine::Director::getInstance();
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(maxMillis);
        while (std::chrono::steady_clock::now() < deadline) {
            director.step(0);
            if (done()) {
                return true;
            }
            engine::Completions::instance().waitForWork(std::chrono::milliseconds(5));
        }
        return done();
    }

private:
    TempFolder writable_;
    TempFolder resources_;
    std::vector<std::string> lines_;
};

} // namespace testsupport
