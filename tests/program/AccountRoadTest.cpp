// The real program in the hall, tapped as a player would: a guest opens the rules, the settings, the
// check-in (and checks in), the mailbox (and reads a welcome mail), the profile with its nickname and
// avatar popups (and changes both) and the mobile binding; the running scene stays the hall.

#include "tests/program/ProgramFixture.h"

namespace {

using programtest::ProgramTest;
using nlohmann::json;

class AccountRoadTest : public ProgramTest {
protected:
    // The guest the run made: the newest account.
    int64_t newestUser() {
        auto statement = platform.store().prepare("SELECT user_id FROM accounts ORDER BY user_id DESC LIMIT 1");
        return statement.step() ? statement.integer(0) : 0;
    }
    int64_t count(const char* sql, int64_t userId) {
        auto statement = platform.store().prepare(sql);
        statement.bind(1, userId);
        return statement.step() ? statement.integer(0) : -1;
    }
    void expectHall(const char* dump) {
        const auto tree = readJson(dump);
        EXPECT_NE(tree.value("name", "").find("HallScene"), std::string::npos) << dump;
    }
};

TEST_F(AccountRoadTest, AGuestOpensTheAccountScreensChecksInReadsAMailAndRenames) {
    // A popup of the hall's start (its replies may come late on a loaded machine) can cover a button
    // as it is tapped. Each step taps until what it opens shows (again after 3 s), and each close taps
    // until its popup has gone, so a tap that a late popup took is tried again.
    auto opens = [](const std::string& button, const std::string& shows) {
        return "whenever " + button + "\nwait " + shows + " 30\nwhenever " + button + " off\n";
    };
    auto closes = [](const std::string& button, const std::string& gone) {
        return "whenever " + button + "\ngone " + gone + " 30\nwhenever " + button + " off\n";
    };
    const auto run = runScript(R"(# into the hall; the popups pop in for 0.5 s before they are tapped
wait btn_visitor 60
tap btn_visitor
wait btn_setting 30
whenever Image_bg/closebt
sleep 2
)" + opens("btn_rule", "text_rules") +
                               R"(sleep 0.6
dump @OUT@/rule.json
)" + closes("quindalo_rule/node_item/btn_close", "text_rules") +
                               opens("btn_setting", "text_versions") + R"(sleep 0.6
dump @OUT@/setting.json
)" + closes("quindalo_setting/node_item/btn_close", "text_versions") +
                               opens("checkinGiftIcon/btn", "btn_item_1") + R"(sleep 0.6
tap btn_checkin
wait node_time/txt_next_time 30
dump @OUT@/checkin.json
)" + closes("quindalo_checkin/node_item/btn_close", "btn_item_1") +
                               opens("btn_notic", "mail_row") + R"(sleep 0.5
)" + opens("mail_row", "anima_panel/content_text") + R"(sleep 0.6
dump @OUT@/mail.json
)" + closes("anima_panel/closebt", "anima_panel/content_text") +
                               closes("myMail_Panel/btn_close", "mail_row") +
                               opens("bt_person", "text_nickname") + opens("btn_modyname", "tf_newname") +
                               R"(sleep 0.6
type tf_newname AceKing
tap bg/btn_sure
sleep 4
dump @OUT@/profile.json
)" + opens("btn_head", "head3/btn") +
                               R"(tap head3/btn
tap panel/btn_sure
sleep 2
)" + closes("panel_layout/btn_close", "text_nickname") +
                               opens("bindingGiftNode/btn", "TextField_phone") + R"(sleep 0.6
dump @OUT@/binding.json
)" + closes("quindalo_binding/node_item/btn_close", "TextField_phone") +
                               R"(dump @OUT@/hall.json
quit 0
)");
    ASSERT_EQ(run.exitCode, 0) << run.log;
    for (const char* dump : {"rule.json", "setting.json", "checkin.json", "mail.json", "profile.json", "binding.json",
                             "hall.json"}) {
        expectHall(dump);
    }
    const auto setting = readJson("setting.json");
    const auto* versions = findShown(setting, "text_versions");
    ASSERT_TRUE(versions);
    EXPECT_EQ(versions->value("text", "").rfind("Versions:1.", 0), 0u) << versions->dump();
    const auto checkin = readJson("checkin.json");
    const auto* day1 = findShown(checkin, "btn_item_1");
    ASSERT_TRUE(day1);
    EXPECT_TRUE(findShown(*day1, "img_select")) << "today's cell is ticked";
    EXPECT_FALSE(findShown(checkin, "btn_checkin"));
    const auto mail = readJson("mail.json");
    EXPECT_TRUE(findShown(mail, "content_text"));
    const auto profile = readJson("profile.json");
    const auto* nickname = findShown(profile, "text_nickname");
    ASSERT_TRUE(nickname);
    EXPECT_EQ(nickname->value("text", ""), "AceKing");
    EXPECT_TRUE(findShown(readJson("binding.json"), "txtAtlas_gold"));
    EXPECT_FALSE(findShown(readJson("hall.json"), "TextField_phone"));

    // What the store shows.
    const int64_t user = newestUser();
    ASSERT_GT(user, 0);
    const auto account = platform.accounts().find(user);
    ASSERT_TRUE(account);
    EXPECT_EQ(account->nickname, "AceKing");
    EXPECT_EQ(account->faceId, 2);
    EXPECT_EQ(count("SELECT COUNT(*) FROM checkins WHERE user_id = ?1", user), 1);
    EXPECT_EQ(count("SELECT COUNT(*) FROM mails WHERE user_id = ?1 AND status = 1", user), 1);
}

} // namespace
