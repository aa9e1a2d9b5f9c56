#pragma once

// The client's HTTP routes against a localplatform started in-process on free loopback ports: a player
// made in its store and logged on (user id and dynamic password in GlobalUserItem), the client's HTTP
// base pointing at the platform, and helpers that wait for a callback while real I/O completes.

#include "base/ClientSettings.h"
#include "base/app/models/AppDF.h"
#include "client/external/Utils.h"
#include "client/plaza/models/GlobalUserItem.h"
#include "engine/Clock.h"
#include "engine/Director.h"
#include "engine/HttpClient.h"
#include "localplatform/Platform.h"
#include "tests/support/ClientEnvironment.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <optional>
#include <string>

namespace routetest {

using nlohmann::json;

// What one callback delivered.
struct Outcome {
    bool called = false;
    bool ok = false;
    json value;                         // ReplyCallback's value, RawReplyCallback's reply
    std::optional<std::string> message; // MessageCallback's message
    double score = -1;                  // ScoreCallback's score
    json limits;                        // PayListCallback's limits and config
    json config;

    client::Utils::ReplyCallback reply() {
        return [this](bool k, const json& v) {
            called = true;
            ok = k;
            value = v;
        };
    }
    client::Utils::MessageCallback text() {
        return [this](bool k, const std::optional<std::string>& m) {
            called = true;
            ok = k;
            message = m;
        };
    }
    client::Utils::ScoreCallback number() {
        return [this](bool k, double s) {
            called = true;
            ok = k;
            score = s;
        };
    }
    client::Utils::PayListCallback payList() {
        return [this](bool k, const json& channels, const json& l, const json& c) {
            called = true;
            ok = k;
            value = channels;
            limits = l;
            config = c;
        };
    }
    client::Utils::RawReplyCallback raw() {
        return [this](const json* r) {
            called = true;
            ok = r != nullptr;
            value = r ? *r : json();
        };
    }
};

// One platform serves every test of the suite (stopping one waits out the client's kept-alive
// connections); each test makes its own players.
class HttpRouteTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        data_ = new testsupport::TempFolder();
        platform_ = new localplatform::Platform();
        localplatform::Config config;
        config.dataDir = data_->path();
        config.writeLaunchFile = false;
        // Where the client's virtual clock starts: signatures carry the client's time.
        config.clock = [] {
            return engine::Clock::kVirtualStartEpoch;
        };
        platform_->start(config);
    }

    static void TearDownTestSuite() {
        platform_->stop();
        delete platform_;
        delete data_;
        platform_ = nullptr;
        data_ = nullptr;
    }

    void SetUp() override {
        platform.httpFaults().clear();
        base::clientSettings().signatureKey = platform.seed().setting("signatureKey");
        base::appdf().HTTP_URL = platform.httpBase() + "/";
        client::GlobalUserItem().reset();
        player = makePlayer("asha");
        logOn(player);
    }

    void TearDown() override {
        platform.httpFaults().clear();
        client::GlobalUserItem().reset();
    }

    // A new account (its name made unique within the run) with a wallet, logged on at the platform.
    localplatform::Account makePlayer(const std::string& name, double score = 0, int64_t spreaderGameId = 0) {
        localplatform::AccountSpec spec;
        spec.account = name + "-" + std::to_string(++serial_);
        spec.password = "secret-" + name;
        spec.nickname = "Nick " + name;
        spec.machineId = "machine-" + name;
        spec.score = score;
        spec.spreaderGameId = spreaderGameId;
        auto account = platform.accounts().create(spec);
        account.dynamicPassword = platform.accounts().issueDynamicPassword(account.userId);
        return account;
    }

    // A mobile number no other test uses.
    static std::string freshMobile() { return std::to_string(9000000000LL + ++serial_); }

    void logOn(const localplatform::Account& account) {
        auto& user = client::GlobalUserItem();
        user.dwUserID = static_cast<uint32_t>(account.userId);
        user.dwGameID = static_cast<uint32_t>(account.gameId);
        user.szDynamicPass = account.dynamicPassword;
    }

    // Waits (on real I/O, never on virtual time) for the outcome's callback.
    void await(const Outcome& outcome) {
        ASSERT_TRUE(env.pumpUntil([&] { return outcome.called; }));
    }

    // Waits (on real I/O) until no request is on its way and every answer has been delivered: what has
    // not called back by then never will.
    void settle() {
        ASSERT_TRUE(env.pumpUntil([] { return engine::HttpClient::getInstance().transfersInProgress() == 0; }));
        engine::Director::getInstance().step(0);
        engine::Director::getInstance().step(0);
    }

    // The signed tail a caller of the parameter-text routes builds itself.
    std::string signedTail() {
        const auto time = engine::Clock::instance().epochSeconds();
        return "&time=" + std::to_string(time) +
               "&signature=" + *client::GlobalUserItem().getSignature(static_cast<double>(time));
    }

    // One text of the store (the first column of the first row), or nothing.
    std::optional<std::string> storeText(const std::string& sql, int64_t bound) {
        auto row = platform.store().prepare(sql);
        row.bind(1, bound);
        if (!row.step()) {
            return std::nullopt;
        }
        return row.text(0);
    }

    testsupport::ClientEnvironment env;
    localplatform::Platform& platform = *platform_;
    localplatform::Account player;

private:
    static inline testsupport::TempFolder* data_ = nullptr;
    static inline localplatform::Platform* platform_ = nullptr;
    static inline int serial_ = 0;
};

} // namespace routetest
