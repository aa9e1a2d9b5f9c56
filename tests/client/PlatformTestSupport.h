#pragma once

// A client environment with the host bridges registered and a scripted host installed, and a
// readable form of the calls the host receives.

#include "client/Modules.h"
#include "client/external/platform/MultiPlatform.h"
#include "client/plaza/models/yl.h"
#include "host/Bridge.h"
#include "host/Callbacks.h"
#include "host/ScriptedHost.h"
#include "tests/support/ClientEnvironment.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace platformtest {

// "T:text", "I:5" or "CB" for each Android argument.
inline std::vector<std::string> shape(const std::vector<host::Arg>& args) {
    std::vector<std::string> out;
    for (const auto& a : args) {
        if (const auto* t = std::get_if<std::string>(&a)) {
            out.push_back("T:" + *t);
        } else if (const auto* i = std::get_if<int32_t>(&a)) {
            out.push_back("I:" + std::to_string(*i));
        } else {
            out.push_back("CB");
        }
    }
    return out;
}

inline std::string shape(const host::DictValue& v) {
    if (const auto* t = std::get_if<std::string>(&v)) {
        return "T:" + *t;
    }
    if (const auto* i = std::get_if<int64_t>(&v)) {
        return "I:" + std::to_string(*i);
    }
    if (const auto* b = std::get_if<bool>(&v)) {
        return std::string("B:") + (*b ? "true" : "false");
    }
    return "CB";
}

// "none", "CB" (a lone callback) or "{key=value,...}" in key order for the iOS argument.
inline std::string shape(const host::IosArg& arg) {
    if (std::holds_alternative<std::monostate>(arg)) {
        return "none";
    }
    if (std::holds_alternative<host::Callback>(arg)) {
        return "CB";
    }
    std::string out = "{";
    for (const auto& [k, v] : std::get<host::Dict>(arg)) {
        if (out.size() > 1) {
            out += ",";
        }
        out += k + "=" + shape(v);
    }
    return out + "}";
}

class PlatformTest : public ::testing::Test {
protected:
    explicit PlatformTest(engine::TargetPlatform platform)
        : env(platform) {
        host::Callbacks::instance().clear();
        client::registerClientModules();
        client::MultiPlatform::reset();
        client::yl().reset();
        client::yl().FACEBOOK_AppID = "fb-app";
        client::yl().WeChat_AppID = "wx-app";
        scripted = std::make_shared<host::ScriptedHost>();
        host::installHost(scripted);
    }
    ~PlatformTest() override {
        host::uninstallHost();
        host::Callbacks::instance().clear();
        client::MultiPlatform::setToastFunction(nullptr);
        client::MultiPlatform::reset();
        client::yl().reset();
    }

    client::MultiPlatform& mp() { return client::MultiPlatform::getInstance(); }

    // A callback that keeps what the host answers.
    client::HostCallback recorder() {
        return [this](const std::string& text) {
            answers.push_back(text);
        };
    }

    // The completion phase, where host answers reach the client.
    void drain() { engine::Director::getInstance().step(0); }

    testsupport::ClientEnvironment env;
    std::shared_ptr<host::ScriptedHost> scripted;
    std::vector<std::string> answers;
};

} // namespace platformtest
