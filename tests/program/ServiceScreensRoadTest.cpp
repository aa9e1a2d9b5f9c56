// The real program from the hall to its service screens, tapped as a player would: the invite popup,
// the WhatsApp customer-service popup, the web-chat popup and the feedback page (desktop: no web view),
// and the referral centre with its lists and the commission claim. The hall stays the running scene.

#include "tests/program/ProgramFixture.h"

namespace {

using programtest::ProgramTest;

class ServiceScreensRoad : public ProgramTest {
protected:
    // The newest account: the guest the first run made.
    localplatform::Account newestAccount() {
        auto row = platform.store().prepare("SELECT user_id FROM accounts ORDER BY user_id DESC LIMIT 1");
        EXPECT_TRUE(row.step());
        return *platform.accounts().find(row.integer(0));
    }

    bool isHall(const nlohmann::json& tree) {
        return tree.value("name", "").find("HallScene") != std::string::npos;
    }
};

TEST_F(ServiceScreensRoad, AGuestOpensTheServiceScreensAndTheReferralCentreFromTheHall) {
    // First run: the guest account comes to be.
    const auto first = runScript(R"(wait btn_visitor 60
tap btn_visitor
wait btn_setting 30
quit 0
)");
    ASSERT_EQ(first.exitCode, 0) << first.log;
    const auto guest = newestAccount();

    // The guest's network: two direct members who played yesterday, so that the lists have rows and
    // there is commission to claim.
    const int64_t yesterday = platform.calendar().dateIdOfDay(platform.calendar().today() - 1);
    for (const char* name : {"member-a", "member-b"}) {
        localplatform::AccountSpec spec;
        spec.account = name;
        spec.password = "secret-member";
        spec.nickname = name;
        spec.machineId = std::string("machine-") + name;
        spec.spreaderGameId = guest.gameId;
        const auto member = platform.accounts().create(spec);
        platform.accounts().addTurnover(member.userId, yesterday, 500, 100);
    }
    const double walletBefore = platform.accounts().wallet(guest.userId).score;

    // Second run: the saved guest logs on by itself.
    const auto run = runScript(R"(wait btn_setting 90
whenever closebt
sleep 2
tap btn_invite
wait text_code 10
sleep 1
dump @OUT@/invite.json
tap btn_close
sleep 1
tap btn_kefu
wait text_phone 10
sleep 1
dump @OUT@/kefu.json
tap btn_close
sleep 1
hallbutton 31
wait btn_Close 10
sleep 1
dump @OUT@/chat.json
tap btn_Close
sleep 1
hallpage 16
wait btn_back 10
sleep 1
dump @OUT@/feedback.json
tap btn_back
sleep 1
hallbutton 28
wait yuerubtn 10
sleep 3
dump @OUT@/overview.json
tap getyongjinbtn
wait getmoneyText 10
sleep 1
dump @OUT@/arrival.json
tap closebt_0
sleep 2
dump @OUT@/claimed.json
tap fanyongtalebtn
wait fanyong 10
sleep 2
dump @OUT@/fanyong.json
tap btnclose_deltail
sleep 1
tap getrecordbtn
wait lingqu 10
sleep 2
dump @OUT@/lingqu.json
tap btnclose_deltail
sleep 1
tap mytuig
sleep 3
dump @OUT@/zhishuserch.json
tap btn_yejiserch
sleep 3
dump @OUT@/yejiserch.json
tap Button_source
wait layer_yejisource 10
sleep 2
dump @OUT@/yejisource.json
tap Button_ok
sleep 1
tap btn_close
sleep 1
dump @OUT@/back.json
quit 0
)");
    ASSERT_EQ(run.exitCode, 0) << run.log;

    for (const char* file :
         {"invite.json", "kefu.json", "chat.json", "feedback.json", "overview.json", "fanyong.json",
          "lingqu.json", "zhishuserch.json", "yejiserch.json", "yejisource.json", "back.json"}) {
        SCOPED_TRACE(file);
        EXPECT_TRUE(isHall(readJson(file)));
    }
    const auto text = [](const nlohmann::json* node) {
        return node ? node->value("text", "") : std::string("<none>");
    };

    // The invite code is the guest's game id; the customer-service number is the configuration's.
    EXPECT_EQ(text(findShown(readJson("invite.json"), "text_code")), std::to_string(guest.gameId));
    EXPECT_EQ(text(findShown(readJson("kefu.json"), "text_phone")),
              platform.serverConfig().value("whatsappAccount", ""));
    // Desktop builds show the web pages' frames without a web view.
    EXPECT_EQ(findNode(readJson("chat.json"),
                       [](const nlohmann::json& n) { return n.value("kind", "") == "WebView"; }),
              nullptr);
    EXPECT_NE(findShown(readJson("feedback.json"), "btn_back"), nullptr);

    // The overview shows the guest's network; the claim moved yesterday's commission into the wallet.
    const auto overview = readJson("overview.json");
    EXPECT_EQ(text(findShown(overview, "myid")), std::to_string(guest.gameId));
    EXPECT_EQ(text(findShown(overview, "Text_DirectCount")), "2");
    EXPECT_EQ(text(findShown(overview, "Text_PresentInComeCount")), "60");
    EXPECT_DOUBLE_EQ(platform.accounts().wallet(guest.userId).score, walletBefore + 60);
    EXPECT_EQ(text(findShown(readJson("arrival.json"), "getmoneyText")), "\u20b960");
    EXPECT_EQ(text(findShown(readJson("claimed.json"), "Text_PresentInComeCount")), "0");
    EXPECT_EQ(findShown(readJson("claimed.json"), "getmoneyText"), nullptr);

    // Each list shows its rows in its own holder.
    const auto rows = [&](const char* file, const char* holder) {
        const auto tree = readJson(file);
        const auto* list = findShown(tree, holder);
        size_t count = 0;
        if (list) {
            findNode(*list, [&](const nlohmann::json& n) {
                count += n.value("name", "") == "recorditem" && n.value("visible", false);
                return false;
            });
        }
        return count;
    };
    EXPECT_GT(rows("fanyong.json", "fanyong"), 0u);
    EXPECT_EQ(rows("lingqu.json", "lingqu"), 1u);
    EXPECT_EQ(rows("zhishuserch.json", "layer_zhishiserch"), 2u);
    EXPECT_EQ(rows("yejiserch.json", "layer_yejiserch"), 2u); // yesterday and the members' sign-up day
    EXPECT_EQ(rows("yejisource.json", "layer_yejisource"), 2u);
    // Closing the referral centre goes back to the game list.
    EXPECT_EQ(findShown(readJson("back.json"), "yuerubtn"), nullptr);
}

} // namespace
