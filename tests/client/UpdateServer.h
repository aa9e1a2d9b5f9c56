#pragma once

// A small file server for updater tests: serves texts by path, and lets a test make the next requests of
// a path stall, answer late, fail or carry other bytes. Counts the requests of each path and the most
// requests it had in hand at once.

#include "native/Digest.h"
#include "tests/native/HttpServer.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <deque>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace updatetest {

// Slow: answered right, after a wait shorter than the transfer limits the tests set.
enum class Fault { Stall, Slow, NotFound, OtherBytes };

class UpdateServer {
public:
    UpdateServer() {
        server_.server().Get(R"(/.*)", [this](const httplib::Request& req, httplib::Response& res) {
            std::optional<Fault> fault;
            std::string body;
            bool found = false;
            struct InHand {
                UpdateServer& server;
                explicit InHand(UpdateServer& s) : server(s) {
                    std::lock_guard lock(server.mutex_);
                    server.mostInHand_ = std::max(server.mostInHand_, ++server.inHand_);
                }
                ~InHand() {
                    std::lock_guard lock(server.mutex_);
                    --server.inHand_;
                }
            } inHand(*this);
            {
                std::lock_guard lock(mutex_);
                ++hits_[req.path];
                auto& queue = faults_[req.path];
                if (!queue.empty()) {
                    fault = queue.front();
                    queue.pop_front();
                }
                if (auto it = files_.find(req.path); it != files_.end()) {
                    found = true;
                    body = it->second;
                }
            }
            if (fault == Fault::Stall) {
                // Longer than the transfer limits the tests set: the client gives up first.
                std::this_thread::sleep_for(std::chrono::milliseconds(600));
            } else if (fault == Fault::Slow) {
                std::this_thread::sleep_for(std::chrono::milliseconds(60));
            }
            if (!found || fault == Fault::NotFound) {
                res.status = 404;
                return;
            }
            if (fault == Fault::OtherBytes) {
                body += "-changed";
            }
            res.set_content(body, "application/octet-stream");
        });
        server_.start();
    }

    void put(const std::string& path, const std::string& body) {
        std::lock_guard lock(mutex_);
        files_[path] = body;
    }
    void fault(const std::string& path, Fault fault, int times = 1) {
        std::lock_guard lock(mutex_);
        for (int i = 0; i < times; ++i) {
            faults_[path].push_back(fault);
        }
    }
    int hits(const std::string& path) const {
        std::lock_guard lock(mutex_);
        const auto it = hits_.find(path);
        return it == hits_.end() ? 0 : it->second;
    }
    int totalHits() const {
        std::lock_guard lock(mutex_);
        int n = 0;
        for (const auto& [path, count] : hits_) {
            n += count;
        }
        return n;
    }
    int mostInHand() const {
        std::lock_guard lock(mutex_);
        return mostInHand_;
    }
    std::string url(const std::string& path) const { return server_.url(path); }

private:
    native::test::HttpServer server_;
    mutable std::mutex mutex_;
    std::map<std::string, std::string> files_;
    std::map<std::string, std::deque<Fault>> faults_;
    std::map<std::string, int> hits_;
    int inHand_ = 0;
    int mostInHand_ = 0;
};

struct FileSpec {
    std::string path;
    std::string name;
    std::string content;
};

// A manifest text listing the files with their real digests.
inline std::string manifestOf(const std::vector<FileSpec>& files) {
    nlohmann::json list = nlohmann::json::array();
    for (const auto& f : files) {
        list.push_back({{"path", f.path}, {"name", f.name}, {"md5", native::md5(f.content)}});
    }
    return nlohmann::json{{"listdata", list}}.dump();
}

} // namespace updatetest
