/*
 * Lets tests run the hall's pages against a hall that does no work of its own. Operations such as
 * starting a game or showing the wait are only written down in order, while the current game entry
 * is really kept and handed back. A test fills a game entry and the global room list, drives a
 * page, then reads the recorded calls, the toasts and the tile masks. The fixture resets and loads
 * the global tables before it builds the hall, and clears them again at the end, because the tests
 * of one process share them.
 */
#pragma once

// A stand-in hall for the game-list and room pages: the tile panel of the hall layout, the hall field
// gameInfo, and a record of every hall operation the pages call. Plus the rooms the platform seeds and
// readers for toasts and the tiles' download masks.

#include "base/app/MyApp.h"
#include "client/Modules.h"
#include "client/plaza/models/GlobalSwitch.h"
#include "client/plaza/models/GlobalUserItem.h"
#include "client/plaza/models/yl.h"
#include "client/plaza/views/HallScene.h"
#include "client/plaza/views/layer/plaza/HallPages.h"
#include "engine/Button.h"
#include "engine/Director.h"
#include "engine/Label.h"
#include "engine/ListView.h"
#include "engine/ProgressTimer.h"
#include "engine/Scene.h"
#include "tests/support/ClientEnvironment.h"
#include "tests/support/StagedPackages.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace gamelisttest {

// One call the pages made on the hall.
struct HallCall {
    std::string op;
    // Holds the page, kind or room index, depending on the operation, and stays empty for
    // operations that have no number or were called without one.
    std::optional<int> number;
    std::string text;
    // Shares the entry with the page instead of copying it, so a field changed after the call
    // shows here with its new value.
    std::shared_ptr<base::GameListItem> entry;
};

class RecordingHall : public client::HallPages {
public:
    RecordingHall() {
        panel = engine::Node::create();
        panel->setName("panel_root");
        panel->setContentSize({1334, 750});
        // Places the tiles 310 apart with a width of 300, which leaves a gap of 10: btn_1 is at x
        // 200, btn_2 at 510, btn_3 at 820 and btn_4 at 1130. Tests find a tile by this name.
        for (int i = 1; i <= 4; ++i) {
            auto tile = engine::Button::create();
            tile->setName("btn_" + std::to_string(i));
            tile->setContentSize({300, 300});
            tile->setPosition(static_cast<float>(200 + (i - 1) * 310), 375);
            panel->addChild(tile);
        }
    }

    std::shared_ptr<base::MyApp> getApp() override { return app; }
    std::shared_ptr<engine::Node> roomPanel() override { return panel; }
    std::shared_ptr<base::GameListItem> gameInfo() override { return game; }
    // Leaves no record in calls; a test checks the outcome through game instead.
    void setGameInfo(std::shared_ptr<base::GameListItem> entry) override { game = std::move(entry); }
    void updateEnterGameInfo(std::shared_ptr<base::GameListItem> entry) override {
        calls.push_back({"updateEnterGameInfo", std::nullopt, "", entry});
    }
    void addGameSearchpath(std::optional<int> kind) override {
        calls.push_back({"addGameSearchpath", kind, "", {}});
    }
    void onChangeShowMode(int page, bool, std::shared_ptr<base::GameListItem> entry) override {
        calls.push_back({"onChangeShowMode", page, "", entry});
    }
    // Takes no arguments, so the record copies the global room choice as it stands at this moment.
    // Kind 201 with room 102 gives the text "201/102"; with no room chosen it ends in "/-1".
    void onStartGame() override {
        const auto& user = client::GlobalUserItem();
        calls.push_back(
            {"onStartGame",
             user.nCurRoomIndex,
             std::to_string(user.nCurGameKind) + "/" + std::to_string(user.nCurRoomID.value_or(-1)),
             {}});
    }
    void refreshRoomList() override { calls.push_back({"refreshRoomList", std::nullopt, "", {}}); }
    void onLogonRoomGoldFail(const std::string& text) override {
        calls.push_back({"onLogonRoomGoldFail", std::nullopt, text, {}});
    }
    void showPopWait(std::optional<int> kind) override { calls.push_back({"showPopWait", kind, "", {}}); }
    void dismissPopWait() override { calls.push_back({"dismissPopWait", std::nullopt, "", {}}); }
    double getJackPotNum() const override { return jackpot; }

    std::vector<std::string> ops() const {
        std::vector<std::string> out;
        for (const auto& c : calls) {
            out.push_back(c.op);
        }
        return out;
    }
    // Searches from the back, so after two calls of the same operation the later one is returned.
    // The pointer refers into calls and must not be used after another call is recorded or the
    // list is cleared; it is null when the operation was never called.
    const HallCall* last(const std::string& op) const {
        for (auto it = calls.rbegin(); it != calls.rend(); ++it) {
            if (it->op == op) {
                return &*it;
            }
        }
        return nullptr;
    }

    std::shared_ptr<base::MyApp> app = base::MyApp::create();
    std::shared_ptr<engine::Node> panel;
    std::shared_ptr<base::GameListItem> game;
    std::vector<HallCall> calls;
    double jackpot = 0;
};

// A room record in the form of the HTTP room list.
inline nlohmann::json room(int serverId, int kind, int sortId, const std::string& name, double cell,
                           double enter, std::optional<int> index = std::nullopt) {
    nlohmann::json r = {{"wServerID", serverId},       {"wKindID", kind},
                        {"wSortID", sortId},           {"szServerName", name},
                        {"lCellScore", cell},          {"lEnterScore", enter},
                        {"szServerAddr", "127.0.0.1"}, {"wServerPort", 9000 + serverId}};
    // Without an index the key is missing altogether, not null, so a test can also build a room
    // that has not been indexed yet.
    if (index) {
        r["_nRoomIndex"] = *index;
    }
    return r;
}

// The seeded rooms of kind 201 (practice, bronze with entry 50, silver with entry 500), indexed.
inline nlohmann::json teenPattiRooms() {
    return nlohmann::json::array({room(101, 201, 1, "Practice", 1, 0, 1),
                                  room(102, 201, 2, "Bronze", 1, 50, 2),
                                  room(103, 201, 3, "Silver", 10, 500, 3)});
}

// Gives the entry the rooms and files them in GlobalUserItem's room list as the hall's refresh does.
inline void giveRooms(base::GameListItem& entry, const nlohmann::json& rooms) {
    // Stores a copy of the rooms, so later changes to the caller's JSON do not reach the entry. It
    // must come before roomsOf, which is handed the entry and not the JSON.
    entry.roomls = std::make_shared<nlohmann::json>(rooms);
    auto& list = client::GlobalUserItem().roomlist;
    // Drops the kind's earlier record first, so giving rooms twice leaves one record per kind with
    // the latest rooms.
    std::erase_if(list, [&](const client::KindRooms& k) { return k.kind == entry.gameid; });
    client::KindRooms kind{entry.gameid, {}};
    kind.rooms = client::HallScene::roomsOf(entry);
    list.push_back(kind);
}

// The texts of the toasts on the running scene, newest first.
inline std::vector<std::string> toasts() {
    std::vector<std::string> out;
    auto scene = engine::Director::getInstance().getRunningScene();
    auto list = scene ? scene->getChildByName<engine::ListView>("listView") : nullptr;
    if (list) {
        for (const auto& item : list->getItems()) {
            if (auto label = item->getChildByName<engine::Label>("toast_lab")) {
                out.push_back(label->getString());
            }
        }
    }
    return out;
}

// Compares the whole text; a toast that merely contains it does not count.
inline bool toasted(const std::string& text) {
    for (const auto& t : toasts()) {
        if (t == text) {
            return true;
        }
    }
    return false;
}

// The download mask of a tile as the player sees it.
struct MaskLook {
    bool shown = false;
    bool labelShown = false;
    std::string label;
    bool arrowShown = false;
    // Becomes -1 when the mask has no progress timer, which keeps that case apart from a real 0
    // percent.
    float percent = 0;
};

// Gives no value when the tile has no mask or the mask has no background. A mask that exists but
// is hidden still gives a value, with shown false.
inline std::optional<MaskLook> maskLook(const std::shared_ptr<engine::Node>& tile) {
    auto mask = tile->getChildByName("download_mask");
    if (!mask) {
        return std::nullopt;
    }
    auto bg = mask->getChildByName("downbg");
    if (!bg) {
        return std::nullopt;
    }
    MaskLook look;
    look.shown = mask->isVisible() && bg->isVisible();
    auto label = bg->getChildByName<engine::Label>("download_mask_tip");
    // Reads the label's own flag only, so labelShown can be true while the mask around it is
    // hidden; check shown as well. The arrow is read the same way.
    look.labelShown = label && label->isVisible();
    look.label = label ? label->getString() : "";
    auto arrow = bg->getChildByName("download_mask_jt");
    look.arrowShown = arrow && arrow->isVisible();
    auto timer = bg->getChildByName<engine::ProgressTimer>("download_mask_sp");
    look.percent = timer ? timer->getPercentage() : -1;
    return look;
}

// The client environment with the staged packages on the search path, fresh tables and the client's
// modules registered.
class PagesTest : public ::testing::Test {
protected:
    PagesTest(engine::TargetPlatform platform = engine::TargetPlatform::Linux)
        : env(platform) {
        testsupport::useStagedPackages();
        client::registerClientModules();
        client::yl().reset();
        client::yl().load();
        client::GlobalUserItem().reset();
        client::GlobalSwitch().reset();
        client::GlobalSwitch().onLoad();
        hall = std::make_shared<RecordingHall>();
        scene = engine::Scene::create();
        scene->addChild(hall->panel);
        engine::Director::getInstance().runWithScene(scene);
        engine::Director::getInstance().step(0);
    }
    // The body runs before the members are destroyed, so these resets still have the client
    // environment around them.
    ~PagesTest() override {
        client::GlobalUserItem().reset();
        client::GlobalSwitch().reset();
        client::yl().reset();
    }

    // Must stay the first member: it is then built before the hall and the scene and destroyed
    // after them.
    testsupport::ClientEnvironment env;
    std::shared_ptr<RecordingHall> hall;
    std::shared_ptr<engine::Scene> scene;
};

} // namespace gamelisttest
