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
    const auto run = runScript(R"(# into the hall; the popups pop in for 0.5 s before they are tapped
wait btn_visitor 60
tap btn_visitor
wait btn_setting 30
whenever Image_bg/closebt
sleep 2
# rules
tap btn_rule
wait text_rules 30
sleep 0.6
dump @OUT@/rule.json
tap quindalo_rule/node_item/btn_close
sleep 0.5
# settings
tap btn_setting
wait text_versions 30
sleep 0.6
dump @OUT@/setting.json
tap quindalo_setting/node_item/btn_close
sleep 0.5
# check-in
tap checkinGiftIcon/btn
wait btn_item_1 10
sleep 0.6
tap btn_checkin
wait node_time/txt_next_time 10
dump @OUT@/checkin.json
tap quindalo_checkin/node_item/btn_close
sleep 0.5
# mailbox
tap btn_notic
wait mail_row 10
sleep 0.5
tap mail_row
wait anima_panel/content_text 30
sleep 0.6
dump @OUT@/mail.json
tap anima_panel/closebt
tap myMail_Panel/btn_close
sleep 0.5
# profile, nickname, avatar
tap bt_person
wait text_nickname 30
tap btn_modyname
wait tf_newname 30
sleep 0.6
type tf_newname AceKing
tap bg/btn_sure
sleep 4
dump @OUT@/profile.json
tap btn_head
wait head3/btn 30
tap head3/btn
tap panel/btn_sure
sleep 4
tap panel_layout/btn_close
sleep 1.2
# mobile binding
tap bindingGiftNode/btn
wait TextField_phone 30
sleep 0.6
dump @OUT@/binding.json
tap quindalo_binding/node_item/btn_close
sleep 0.5
dump @OUT@/hall.json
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
