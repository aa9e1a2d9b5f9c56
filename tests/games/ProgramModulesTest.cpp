// The program's own module table, built as morvandel builds it: every module the hall, the game list and
// the room page ask for on the road to a Teen Patti table resolves there, the game's modules count as
// present only once its package is installed, and the hall's game-layer factory makes the table's own
// controller.

#include "base/ModuleRegistry.h"
#include "base/app/models/AppDF.h"
#include "base/main.h"
#include "base/morvandel/ProgramModules.h"
#include "client/plaza/models/GameFrameEngine.h"
#include "client/plaza/views/HallScene.h"
#include "client/plaza/views/ScreenModules.h"
#include "client/plaza/views/layer/plaza/RuleLayerEx.h"
#include "download/201/views/GameLayer.h"
#include "download/201/views/layer/GameViewLayer.h"
#include "tests/support/ClientEnvironment.h"
#include "tests/support/StagedPackages.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

class ProgramModulesTest : public ::testing::Test {
protected:
    void SetUp() override { morvandel::registerProgramModules(); }

    testsupport::ClientEnvironment env;
    base::ModuleRegistry& registry = base::ModuleRegistry::instance();
};

TEST_F(ProgramModulesTest, TheRoadToATableResolvesInTheProgramsTable) {
    namespace fs = std::filesystem;
    // The hall's pages on the road, with the modules they load.
    for (const char* name : {"client.plaza.views.HallScene", "client.plaza.views.LogonScene",
                             "client.plaza.views.layer.plaza.RoomListLayerEx",
                             "client.plaza.views.layer.room.RoomLayerEx", "client.plaza.views.layer.room.RoomLayer",
                             "client.public.ScrollDigital", "client.plaza.views.layer.plaza.BroadcastLayer"}) {
        EXPECT_TRUE(registry.exists(name)) << name;
        EXPECT_NO_THROW(registry.require(name)) << name;
    }
    // The game's modules, by the names the hall and the game list make for kind 201.
    const std::vector<std::string> game = {
        client::HallScene::gameModule(201),          "download.201.views.RoomView",
        "download.201.views.GameRoomLayer",          "download.201.views.layer.GameViewLayer",
        "download.201.models.CMD_Game",              "download.201.models.GameLogic",
        "download.201.models.Poker",                 "download.201.views.layer.CompareView",
        "download.201.views.layer.GameEndView",      "download.201.views.layer.RuleLayer",
    };
    for (const auto& name : game) {
        EXPECT_FALSE(registry.exists(name)) << name << ": absent before the package is installed";
    }
    fs::create_directories(env.writable() + "download/201/res");
    for (const auto& name : game) {
        EXPECT_TRUE(registry.exists(name)) << name;
    }
    // Loading the controller loads the view, and the view its overlays and rules popup.
    EXPECT_NO_THROW(registry.require(client::HallScene::gameModule(201)));
    for (const char* name : {"download.201.views.layer.GameViewLayer", "download.201.views.layer.CompareView",
                             "download.201.views.layer.GameEndView", "download.201.views.layer.RuleLayer"}) {
        EXPECT_TRUE(registry.isLoaded(name)) << name;
    }
    // The table's rules popup is the hall's, made under the game's module name, on the client's layout.
    testsupport::useStagedPackages();
    EXPECT_TRUE(std::dynamic_pointer_cast<client::RuleLayer>(
        client::createScreen("download.201.views.layer.RuleLayer", nullptr)));

    // The factory makes the table's own controller and view.
    auto frame = client::GameFrameEngine::create(std::weak_ptr<client::ViewFrame>(), nullptr);
    auto layer = client::createGameLayer(client::HallScene::gameModule(201), frame, nullptr, [](int) {});
    auto table = std::dynamic_pointer_cast<game201::GameLayer>(layer);
    ASSERT_TRUE(table);
    EXPECT_EQ(table->getGameKind(), 201);
    EXPECT_TRUE(table->view());
}

} // namespace
