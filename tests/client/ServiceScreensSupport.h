#pragma once

// The hall on the product's own module table against localplatform, for the service screens: the
// invite and customer-service popups, the web pages and the referral centre. A test can turn the
// program into a phone (the platform setting and a scripted host) for the host-layer and web-view paths.

#include "client/plaza/views/layer/plaza/PlazaWidgets.h"
#include "engine/HttpClient.h"
#include "engine/UrlOpener.h"
#include "host/Bridge.h"
#include "host/ScriptedHost.h"
#include "tests/client/GameListSupport.h"
#include "tests/client/HallSupport.h"

#include <memory>
#include <string>
#include <vector>

namespace servicetest {

using client::GlobalUserItem;
using client::HallScene;
using client::YL;
using gamelisttest::toasted;
using gamelisttest::toasts;

class ServiceHallTest : public halltest::HallTest {
public:
    ServiceHallTest() { standIns = false; }

    void SetUp() override {
        HallTest::SetUp();
        engine::UrlOpener::getInstance().reset();
    }
    void TearDown() override {
        if (scripted) {
            host::uninstallHost();
            scripted.reset();
        }
        engine::UrlOpener::getInstance().reset();
        HallTest::TearDown();
    }

    // From now on the program runs as a phone of that platform, its host scripted by the test.
    void phone(engine::TargetPlatform target = engine::TargetPlatform::Android) {
        director.setTargetPlatform(target);
        client::yl().FACEBOOK_AppID = "fb-app";
        scripted = std::make_shared<host::ScriptedHost>();
        host::installHost(scripted);
    }
    void installed(bool yes) {
        scripted->script("isPlatformInstalled", host::ScriptedHost::Script::returns(yes));
    }

    // The hall's newest child of that type, or null.
    template <class T>
    std::shared_ptr<T> popup() const {
        std::shared_ptr<T> found;
        for (const auto& child : hall->getChildren()) {
            if (auto t = std::dynamic_pointer_cast<T>(child)) {
                found = t;
            }
        }
        return found;
    }

    // A node below `node` (depth first) showing the text.
    static std::shared_ptr<engine::Node> findText(const std::shared_ptr<engine::Node>& node,
                                                  const std::string& text) {
        if (!node) {
            return nullptr;
        }
        for (const auto& child : node->getChildren()) {
            if (client::plaza::textOf(child) == text) {
                return child;
            }
            if (auto found = findText(child, text)) {
                return found;
            }
        }
        return nullptr;
    }

    static std::vector<std::string> opened() { return engine::UrlOpener::getInstance().requests(); }
    static bool idle() { return engine::HttpClient::getInstance().transfersInProgress() == 0; }
    static int waits() { return client::HallScene::GlobalPopWaitCount(); }

    std::shared_ptr<host::ScriptedHost> scripted;
};

} // namespace servicetest
