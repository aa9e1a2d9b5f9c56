#pragma once

#include "Fixture.h"
#include "localplatform/Platform.h"

#include <atomic>
#include <string>
#include <utility>
#include <vector>

namespace lptest {

using Params = std::vector<std::pair<std::string, std::string>>;

// The client's encoding of a value: every byte but letters, digits, "." and "-" and blanks as "%XX",
// blanks as "+".
inline std::string urlEncode(const std::string& s) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : s) {
        if (std::isalnum(c) || c == '.' || c == '-') {
            out.push_back(static_cast<char>(c));
        } else if (c == ' ') {
            out.push_back('+');
        } else {
            out.push_back('%');
            out.push_back(kHex[c >> 4]);
            out.push_back(kHex[c & 15]);
        }
    }
    return out;
}

inline std::string encode(const Params& params) {
    std::string out;
    for (const auto& [k, v] : params) {
        if (!out.empty()) {
            out.push_back('&');
        }
        out += k + "=" + urlEncode(v);
    }
    return out;
}

// The reply parsed; null when the request failed, discarded JSON when the text is not JSON.
inline json parsed(const httplib::Result& res) {
    if (!res) {
        return nullptr;
    }
    return json::parse(res->body, nullptr, false);
}

// The success test of the routes tested on `valid`: data's `valid` is the boolean true.
inline bool valid(const json& reply) {
    return reply.is_object() && reply.contains("data") && reply["data"].is_object() &&
           reply["data"].contains("valid") && reply["data"]["valid"] == true;
}

// A platform on free loopback ports with its own clock, which the test sets (2026-01-10 12:00:00 UTC at
// the start), and helpers to make players and send the requests the client sends.
class RouteTest : public ::testing::Test {
protected:
    static constexpr int64_t kStart = 1768046400; // 2026-01-10 12:00:00 UTC

    void SetUp() override {
        dataDir = freshDir("routes");
        start();
    }

    void TearDown() override {
        platform.stop();
        std::error_code ec;
        fs::remove_all(dataDir, ec);
    }

    virtual void configure(localplatform::Config&) {}

    void start() {
        localplatform::Config config;
        config.dataDir = dataDir;
        config.clock = [this] {
            return now.load();
        };
        configure(config);
        platform.start(config);
    }

    void advance(int64_t seconds) { now += seconds; }

    // An account with a wallet, logged on: it has a dynamic password.
    localplatform::Account player(const std::string& name, double score = 0) {
        localplatform::AccountSpec spec;
        spec.account = name;
        spec.password = "secret-" + name;
        spec.nickname = "Nick " + name;
        spec.machineId = "machine-" + name;
        spec.score = score;
        auto account = platform.accounts().create(spec);
        account.dynamicPassword = platform.accounts().issueDynamicPassword(account.userId);
        return account;
    }

    std::string signatureOf(const localplatform::Account& a, const std::string& time) {
        return localplatform::requestSignature(a.userId, a.dynamicPassword, time,
                                               platform.seed().setting("signatureKey"));
    }

    // The parameters of a signed request in the client's order: name, user id, extra, time, signature.
    Params signedParams(const std::string& nameKey, const std::string& name, const localplatform::Account& a,
                        const Params& extra = {}, const std::string& userKey = "userid",
                        const std::string& sigKey = "signature") {
        const std::string time = std::to_string(now.load());
        Params p{{nameKey, name}, {userKey, std::to_string(a.userId)}};
        p.insert(p.end(), extra.begin(), extra.end());
        p.emplace_back("time", time);
        p.emplace_back(sigKey, signatureOf(a, time));
        return p;
    }

    httplib::Client client() {
        httplib::Client c("127.0.0.1", platform.httpPort());
        c.set_connection_timeout(5, 0);
        c.set_read_timeout(5, 0);
        // The query is sent as built, encoded the client's way; the library would encode it again.
        c.set_url_encode(false);
        return c;
    }

    // GET path?params&package=... as the client sends it.
    json get(const std::string& path, const Params& params) {
        auto c = client();
        return parsed(c.Get(path + "?" + encode(params) + "&package=brelonix"));
    }

    // POST with a body that begins with "&", as the client builds it.
    json post(const std::string& target, const Params& params) {
        auto c = client();
        return parsed(
            c.Post(target, "&" + encode(params) + "&package=brelonix", "application/x-www-form-urlencoded"));
    }

    json interfaceGet(const std::string& route, const localplatform::Account& a, const Params& extra = {},
                      const std::string& sigKey = "signature", const std::string& userKey = "userid") {
        return get("/interface", signedParams("route", route, a, extra, userKey, sigKey));
    }

    // One number of the store.
    double storeValue(const std::string& sql, int64_t bound) {
        auto row = platform.store().prepare(sql);
        row.bind(1, bound);
        return row.step() ? row.real(0) : -1;
    }

    double score(const localplatform::Account& a) { return platform.accounts().wallet(a.userId).score; }

    fs::path dataDir;
    std::atomic<int64_t> now{kStart};
    localplatform::Platform platform;
};

} // namespace lptest
