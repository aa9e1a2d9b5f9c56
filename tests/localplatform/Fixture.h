/*
 * Gives the platform tests a running server over throwaway folders, with helpers to reach it over
 * HTTP. SetUp writes a small project tree and starts the platform on it, and TearDown stops the
 * platform before deleting the folders it works in. getJson turns a failed request into a test
 * failure, while getFile hands it back as a value, so tests that expect a broken transfer use
 * getFile or a bare client.
 */
#pragma once

#include "localplatform/Platform.h"

#include <gtest/gtest.h>
#include <httplib.h>
#include <nlohmann/json.hpp>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>

namespace lptest {

namespace fs = std::filesystem;
using nlohmann::json;

// Process id and counter keep parallel runs and repeated calls apart: in process 4321 a first call
// with "data" ends in data-4321-0 and a second with "project" in project-4321-1. A folder left by
// an earlier process with the same id is removed first.
inline fs::path freshDir(const std::string& tag) {
    static std::atomic<int> counter{0};
    const fs::path p = fs::temp_directory_path() / ("morvandel-lp-" + tag + "-" + std::to_string(::getpid()) +
                                                    "-" + std::to_string(counter++));
    fs::remove_all(p);
    fs::create_directories(p);
    return p;
}

inline void writeFile(const fs::path& p, const std::string& bytes) {
    fs::create_directories(p.parent_path());
    // The temporary stream closes at the end of this statement, so the file is complete when the
    // function returns.
    std::ofstream(p, std::ios::binary | std::ios::trunc) << bytes;
}

// A file that cannot be opened gives an empty string, just as an empty file does.
inline std::string readFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// MD5 of fixed texts, from the algorithm's published test vectors.
inline constexpr const char* kMd5Empty = "d41d8cd98f00b204e9800998ecf8427e";
inline constexpr const char* kMd5Abc = "900150983cd24fb0d6963f7d28e17f72";
inline constexpr const char* kFox = "The quick brown fox jumps over the lazy dog";
inline constexpr const char* kMd5Fox = "9e107d9d372bb6826bd81d3542a419d6";

// A platform on free loopback ports over a scratch data folder and a small project tree:
//   base/res/a.txt ("abc"), client/res/a.txt (""), client/res/plaza/fox.txt (fox),
//   download/201/res/cards/fox.txt (fox); nothing for kind 211.
class PlatformTest : public ::testing::Test {
protected:
    void SetUp() override {
        dataDir = freshDir("data");
        project = freshDir("project");
        writeFile(project / "base/res/a.txt", "abc");
        writeFile(project / "client/res/a.txt", "");
        writeFile(project / "client/res/plaza/fox.txt", kFox);
        writeFile(project / "client/res/.hidden", "not served");
        writeFile(project / "download/201/res/cards/fox.txt", kFox);
        start();
    }

    void TearDown() override {
        platform.stop();
        std::error_code ec;
        fs::remove_all(dataDir, ec);
        fs::remove_all(project, ec);
    }

    void start() {
        localplatform::Config config;
        config.dataDir = dataDir;
        config.packagesRoot = project;
        platform.start(config);
    }

    // Keeps both folders. The config names no port, so build new clients afterwards.
    void restart() {
        platform.stop();
        start();
    }

    httplib::Client client() {
        httplib::Client c("127.0.0.1", platform.httpPort());
        c.set_connection_timeout(5, 0);
        c.set_read_timeout(5, 0);
        return c;
    }

    // GET and parse; a failed request or a non-JSON body fails the test.
    json getJson(const std::string& target) {
        auto c = client();
        auto res = c.Get(target);
        // ASSERT cannot be used in a function that returns a value, hence EXPECT and the early
        // return of a JSON null.
        EXPECT_TRUE(res) << target;
        if (!res) {
            return nullptr;
        }
        EXPECT_EQ(res->status, 200) << target;
        json doc = json::parse(res->body, nullptr, false);
        EXPECT_FALSE(doc.is_discarded()) << target << ": " << res->body;
        return doc;
    }

    // A served file by its address below the mirror; nothing when the transfer failed.
    std::optional<std::string> getFile(const std::string& servedPath, int* status = nullptr) {
        auto c = client();
        auto res = c.Get(std::string(localplatform::HttpServer::kPackagesPrefix) + "/" + servedPath);
        if (!res) {
            return std::nullopt;
        }
        // Left untouched when no response came, so callers give it a starting value.
        if (status) {
            *status = res->status;
        }
        return res->body;
    }

    json init() { return getJson("/interface?route=Init&TypeID=2&timeStamp=1767225600&package=brelonix"); }

    fs::path dataDir;
    fs::path project;
    localplatform::Platform platform;
};

} // namespace lptest
