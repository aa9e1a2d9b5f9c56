/*
 * Checks which answers getValue gives for a fixed list of switch names as setIndex moves between
 * tables. The object behind GlobalSwitch() is shared by the whole process, so the fixture resets
 * it around each test and calls onLoad to start from index 0. Tests then change the index and read
 * the switches back, name by name or as one map. The last test drives the same object through the
 * module registry instead of calling onLoad itself.
 */
#include "client/plaza/models/GlobalSwitch.h"

#include "base/ModuleRegistry.h"
#include "client/Modules.h"
#include "tests/support/ClientEnvironment.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace {

using client::GlobalSwitch;
using nlohmann::json;

// values() reads just these names and whole maps are compared, so a name added here must also be
// added to full, while review takes it as false by itself.
const std::vector<std::string> kNames = {
    "SystemNotice",
    "btn_kefu",
    "is_google_play",
    "plaza_btn_add",
    "plaza_btn_addCash",
    "plaza_btn_binding",
    "plaza_btn_checkin",
    "plaza_btn_exchange",
    "plaza_btn_firstRecharge",
    "plaza_btn_invite",
    "plaza_btn_kefu",
    "plaza_btn_notic",
    "plaza_btn_pay",
    "plaza_btn_rechargeGift",
    "plaza_btn_rule",
    "plaza_btn_setting",
    "plaza_sp_trumpet_bg",
    "roomlist",
    "rupee",
};

class SwitchTest : public ::testing::Test {
protected:
    SwitchTest() {
        GlobalSwitch().reset();
        GlobalSwitch().onLoad();
    }
    ~SwitchTest() override { GlobalSwitch().reset(); }

    static std::map<std::string, bool> values() {
        std::map<std::string, bool> out;
        for (const auto& n : kNames) {
            out[n] = GlobalSwitch().getValue(n);
        }
        return out;
    }

    // Built before the constructor body and destroyed after the destructor body, so the
    // environment exists during both resets and onLoad.
    testsupport::ClientEnvironment env;
};

TEST_F(SwitchTest, ThePresetTables) {
    const std::map<std::string, bool> full = {
        {"SystemNotice", true},
        {"btn_kefu", true},
        {"is_google_play", false},
        {"plaza_btn_add", true},
        {"plaza_btn_addCash", true},
        {"plaza_btn_binding", true},
        {"plaza_btn_checkin", true},
        {"plaza_btn_exchange", true},
        {"plaza_btn_firstRecharge", true},
        {"plaza_btn_invite", true},
        {"plaza_btn_kefu", true},
        {"plaza_btn_notic", true},
        {"plaza_btn_pay", true},
        {"plaza_btn_rechargeGift", true},
        {"plaza_btn_rule", true},
        {"plaza_btn_setting", true},
        {"plaza_sp_trumpet_bg", false},
        {"roomlist", true},
        {"rupee", true},
    };
    std::map<std::string, bool> review;
    for (const auto& n : kNames) {
        review[n] = false;
    }
    // Five of the 19 names are on here. is_google_play goes the other way from the rest: off in
    // full, on in this table.
    for (const char* on :
         {"is_google_play", "plaza_btn_kefu", "plaza_btn_notic", "plaza_btn_rule", "plaza_btn_setting"}) {
        review[on] = true;
    }
    EXPECT_EQ(GlobalSwitch().index, 0); // after load
    EXPECT_EQ(values(), full);
    GlobalSwitch().setIndex(json(1));
    EXPECT_EQ(values(), review);
    EXPECT_FALSE(GlobalSwitch().getValue("unknown_switch"));
    GlobalSwitch().setIndex(json(0));
    EXPECT_EQ(values(), full);
    EXPECT_FALSE(GlobalSwitch().getValue("unknown_switch"));
    EXPECT_TRUE(env.logged("setIndex(index) ==>  0"));
}

// Without a table even an unknown name answers true, whereas both tables answer false for it. The
// strings "1" and "0" are not converted to numbers, so they select no table either.
TEST_F(SwitchTest, AUserTypeWithoutATableTurnsEverySwitchOn) {
    for (const json& userType :
         {json(), json(2), json(-1), json("1"), json("0"), json(1.5), json(true), json::array()}) {
        SCOPED_TRACE(userType.dump());
        GlobalSwitch().setIndex(userType);
        for (const auto& n : kNames) {
            EXPECT_TRUE(GlobalSwitch().getValue(n)) << n;
        }
        EXPECT_TRUE(GlobalSwitch().getValue("unknown_switch"));
    }
    GlobalSwitch().setIndex(json(1.0)); // a whole number sent as a real still selects its table
    EXPECT_FALSE(GlobalSwitch().getValue("btn_kefu"));
}

TEST_F(SwitchTest, LoadingTheModuleAgainResetsTheIndex) {
    base::ModuleRegistry::instance().clear();
    client::registerClientModules();
    auto& registry = base::ModuleRegistry::instance();
    registry.require("client.src64.plaza.models.GlobalSwitch");
    GlobalSwitch().setIndex(1);
    EXPECT_FALSE(GlobalSwitch().getValue("rupee"));
    registry.unload("client.plaza.models.GlobalSwitch");
    // Unloading leaves the index alone; it is the next require that sets it back to 0.
    EXPECT_EQ(GlobalSwitch().index, 1);
    registry.require("client.src64.plaza.models.GlobalSwitch");
    EXPECT_EQ(GlobalSwitch().index, 0);
    EXPECT_TRUE(GlobalSwitch().getValue("rupee"));
}

} // namespace
