// The feedback the client package installs when the program starts: the program's own module table and
// entry point are run, then the share and app-installed services and the question dialog's relief and
// register buttons are asked to speak to the player.

#include "base/Modules.h"
#include "base/app/views/layer/other/QueryDialog.h"
#include "base/main.h"
#include "base/packages/mvc/AppBase.h"
#include "base/packages/mvc/ViewBase.h"
#include "client/Modules.h"
#include "client/app/views/layer/other/QueryDialog.h"
#include "client/external/Utils.h"
#include "client/external/platform/MultiPlatform.h"
#include "client/plaza/models/GlobalUserItem.h"
#include "client/plaza/models/yl.h"
#include "engine/Director.h"
#include "engine/Label.h"
#include "engine/Scene.h"
#include "host/Callbacks.h"
#include "tests/support/ClientEnvironment.h"
#include "tests/support/StagedPackages.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

using client::GlobalUserItem;

// The texts of every label below the node, depth first.
void labelsBelow(const engine::Node& node, std::vector<std::string>& out) {
    for (const auto& child : node.getChildren()) {
        if (auto label = std::dynamic_pointer_cast<engine::Label>(child)) {
            out.push_back(label->getString());
        }
        labelsBelow(*child, out);
    }
}

class StartUpFeedbackTest : public ::testing::Test {
protected:
    StartUpFeedbackTest() {
        testsupport::useStagedPackages();
        host::Callbacks::instance().clear();
        client::MultiPlatform::reset();
        GlobalUserItem().reset();
        client::yl().reset();
        // The program's start: its module table, then the entry point (no host answers the launch
        // parameters here, so the launcher waits in its maintenance dialog).
        base::registerBaseModules();
        client::registerClientModules();
        base::runMain();
        director().step(0);
    }
    ~StartUpFeedbackTest() override {
        GlobalUserItem().reset();
        client::yl().reset();
        client::MultiPlatform::reset();
        host::Callbacks::instance().clear();
    }

    static engine::Director& director() { return engine::Director::getInstance(); }
    static std::shared_ptr<engine::Scene> scene() { return director().getRunningScene(); }

    // The texts of the toasts on the running scene.
    std::vector<std::string> toasts() const {
        std::vector<std::string> texts;
        if (const auto list = scene()->getChildByName("listView")) {
            labelsBelow(*list, texts);
        }
        return texts;
    }
    // The messages of the open question dialogs on the running scene.
    std::vector<std::string> dialogs() const {
        std::vector<std::string> texts;
        for (const auto& child : scene()->getChildren()) {
            if (auto d = std::dynamic_pointer_cast<base::QueryDialog>(child); d && !d->_dismiss) {
                labelsBelow(*d, texts);
            }
        }
        return texts;
    }

    testsupport::ClientEnvironment env;
};

TEST_F(StartUpFeedbackTest, AShareThatIsNotConfiguredToastsAndAMissingAppOpensTheDialog) {
    ASSERT_TRUE(scene());
    const auto before = dialogs();
    const auto reply = client::MultiPlatform::getInstance().thirdShare("invite", [](const std::string&) {});
    EXPECT_EQ(reply, client::PlatformReply::failed("not config wechat"));
    director().step(0);
    EXPECT_EQ(toasts(),
              std::vector<std::string>{"Sharing failed, it is not set up (" +
                                       std::to_string(client::YL::ShareErrorCode_NOT_CONFIG) + ")."});

    EXPECT_FALSE(client::Utils::checkAPPInstalled("whatsapp"));
    auto after = dialogs();
    ASSERT_EQ(after.size(), before.size() + 1);
    EXPECT_EQ(after.back(), "whatsapp is not install");
    EXPECT_TRUE(client::Utils::checkAPPInstalled("unknown kind"));
    EXPECT_EQ(dialogs().size(), after.size());
}

// A view that counts the waits it is asked for.
class WaitingView : public base::ViewBase {
public:
    using ViewBase::ViewBase;
    bool showPopWait() override {
        ++waits;
        return true;
    }
    int waits = 0;
};

// The relief button, in each of its cases: what the player is told, or whether the wait shows.
TEST_F(StartUpFeedbackTest, TheReliefButtonChecksTheAccountTheGoldAndTheReliefsLeft) {
    using Config = client::GlobalUserItemTable::ChannelConfig;
    struct Case {
        const char* what;
        std::optional<int> accounttype;
        std::optional<Config> config;
        double gold;
        int taken;
        std::vector<std::string> toasts;
        int waits;
    };
    const std::vector<Case> cases = {
        {"a guest", 0, Config{100, 3}, 0, 0, {"Please register an account to receive free gold."}, 0},
        {"no channel limits", 1, std::nullopt, 0, 0, {}, 0},
        {"gold at the limit",
         1,
         Config{100, 3},
         100,
         1,
         {"You can claim free gold 2 more times today when your gold is below 100."},
         0},
        {"no relief left", 1, Config{100, 3}, 10, 3, {"You have claimed all of today's free gold."}, 0},
        {"a relief to claim", 1, Config{100, 3}, 10, 1, {}, 1},
    };
    base::AppBase app;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto view = base::ViewBase::make<WaitingView>(app, "WaitingView");
        view->showWithScene();
        director().step(0);
        auto& user = GlobalUserItem();
        user.accounttype = c.accounttype;
        user.channelconfig = c.config;
        user.lUserScore = c.gold * 0.75;
        user.lUserInsure = c.gold * 0.25;
        user.TodayAlmsCount = c.taken;
        auto dialog = client::QueryDialog::create("?", [](bool, std::optional<int>) {});
        view->addChild(dialog);
        dialog->onButtonClickedEvent(base::QueryDialog::BT_GETFREE, nullptr);
        director().step(0);
        EXPECT_TRUE(dialog->_dismiss);
        EXPECT_EQ(toasts(), c.toasts);
        EXPECT_EQ(view->waits, c.waits);
    }
}

} // namespace
