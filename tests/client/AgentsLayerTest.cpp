// The referral centre on the product's module table, in the hall against localplatform: the overview
// of the player's network, the referrer binding, the commission claim (the store shows the money
// move), and the lists with their own caches, searches, sources and paging.

#include "client/plaza/views/layer/plaza/AgentsLayer.h"

#include "base/external/ExternalFun.h"
#include "engine/AudioEngine.h"
#include "engine/EditBox.h"
#include "engine/FileUtils.h"
#include "engine/ImageView.h"
#include "native/QrNode.h"
#include "tests/client/ServiceScreensSupport.h"

#include <fmt/format.h>

namespace {

using namespace servicetest;
using client::AgentsLayer;
using halltest::json;
using localplatform::RouteFault;

class Referral : public ServiceHallTest {
public:
    // A player whose referrer has that game id, made today, who brought in `revenue` (and ten times as
    // much turnover) on each of the days that many days ago.
    localplatform::Account member(int64_t referrer, const std::vector<int>& daysAgo = {},
                                  double revenue = 100) {
        // The account name joins a running number and the player's user id, and the machine id is
        // built from the name. Several members made in one test therefore do not collide.
        localplatform::AccountSpec spec;
        spec.account = "member-" + std::to_string(++members_) + "-" + std::to_string(userId());
        spec.password = "secret-member";
        spec.nickname = "Member " + std::to_string(members_);
        spec.machineId = "machine-" + spec.account;
        // A referrer of 0 stands for none, as used by the binding test for accounts outside the
        // player's network.
        spec.spreaderGameId = referrer;
        const auto account = platform.accounts().create(spec);
        // Days are counted back from the platform's own calendar, so 1 is yesterday whatever the
        // real date. With the default revenue of 100 a day gets a turnover of 1000.
        for (int ago : daysAgo) {
            const int64_t date = platform.calendar().dateIdOfDay(platform.calendar().today() - ago);
            platform.accounts().addTurnover(account.userId, date, revenue * 10, revenue);
        }
        return account;
    }
    int64_t gameId() const { return GlobalUserItem().dwGameID; }

    // Opens the page through the hall's own button handler, lets 0.3 s pass for the page change
    // and then waits for the requests. The cast gives null if another page or none is showing, so
    // callers assert the result before using it.
    std::shared_ptr<AgentsLayer> openCentre() {
        hall->onButtonClickedEvent(HallScene::BT_TUIG, nullptr);
        director.advance(0.3);
        settle();
        return std::dynamic_pointer_cast<AgentsLayer>(hall->getPage(YL::SCENE_TUIGUAN));
    }
    void closeCentre() {
        hall->onKeyBack();
        director.advance(0.3);
        settle();
    }
    // The dispatcher, as the button's handler calls it.
    void press(AgentsLayer& page, const std::shared_ptr<engine::Node>& button) {
        ASSERT_TRUE(button);
        page.onButtonClicked(button->getTag(), dynamic_cast<engine::Widget*>(button.get()));
        settle();
    }
    // The money-arrival popup shows the amount; its close button removes it.
    void closeArrival(const std::string& amount) {
        const auto& scene = director.getRunningScene();
        ASSERT_EQ(textOf(base::getChildByNameRecursive(scene, "getmoneyText")), YL::UNIT + amount);
        tap(base::getChildByNameRecursive(scene, "closebt_0"));
        EXPECT_FALSE(base::getChildByNameRecursive(scene, "getmoneyText"));
    }
    static std::string shown(const std::shared_ptr<engine::Node>& parent, const char* name) {
        return textOf(parent->getChildByName(name));
    }
    // The rows a list's table view shows.
    static size_t rows(const AgentsLayer& page, const std::string& name) {
        const auto* state = page.findList(name);
        return state && state->recordTabView ? state->recordTabView->getShownCells().size() : 0;
    }
    // Column numbers are the suffix of the label names, so 1 means "txt_1". The list itself must
    // be known to the page. A missing row gives a readable text, so a failed comparison says what
    // was wrong instead of crashing.
    static std::string cell(const AgentsLayer& page, const std::string& name, long idx, int column) {
        const auto& table = page.findList(name)->recordTabView;
        auto row = table ? table->cellAtIndex(idx) : nullptr;
        return row ? textOf(
                         row->getChildByName("recorditem")->getChildByName("txt_" + std::to_string(column)))
                   : "<no row>";
    }

private:
    int members_ = 0;
};

TEST_F(Referral, TheOverviewShowsTheNetworkAndKeepsOneQrCodeAndOneReferrerBox) {
    enterHall();
    GlobalUserItem().bVistor = false; // a registered player without a referrer gets the box
    // Created before the page opens, so that the first overview already counts one direct member.
    member(gameId());
    auto page = openCentre();
    ASSERT_TRUE(page);
    const auto& overview = page->layer_yueru;
    EXPECT_TRUE(overview->isVisible());
    EXPECT_EQ(shown(overview, "myid"), std::to_string(gameId()));
    EXPECT_EQ(shown(overview, "Text_DirectCount"), "1");
    EXPECT_EQ(shown(overview, "Text_TeamCountNew"), "(1)");
    EXPECT_EQ(shown(overview, "Text_DirectAgentCountNew"), "(0)");
    EXPECT_EQ(shown(overview, "link_text"), base::appdf().SPREAD_URL); // a short link stays on one line
    ASSERT_TRUE(page->qrNode);
    EXPECT_EQ(page->qrNode->getText(), base::appdf().SPREAD_URL);
    EXPECT_EQ(page->qrNode->getParent(), overview->getChildByName("ercodenode").get());
    // The binding row stays hidden for every logged-on player.
    for (const char* name : {"text_tuijian", "input_bg", "bindbtn"}) {
        EXPECT_FALSE(overview->getChildByName(name)->isVisible()) << name;
    }
    // The box for the referrer's id is made even though the row around it is hidden.
    ASSERT_TRUE(page->tf_tuijian);

    // To page 2 and back: the overview is asked again, the QR code and the box are made once.
    tap(page->mytuig);
    settle();
    EXPECT_TRUE(page->layer_zhishiserch->isVisible());
    // Added while page 2 is showing, so the overview can reach a count of 2 only by asking the
    // server again on the way back.
    member(gameId());
    tap(page->yuerubtn);
    settle();
    EXPECT_EQ(shown(overview, "Text_DirectCount"), "2");
    EXPECT_EQ(overview->getChildByName("ercodenode")->getChildrenCount(), 1u);
    EXPECT_EQ(overview->getChildByName("input_bg")->getChildrenCount(), 1u);

    // Numbers out of range show page 1; the disabled tab is the one shown.
    for (int n : {0, 5, 2, 1}) {
        SCOPED_TRACE(n);
        page->showLayer(n);
        const bool first = n != 2;
        EXPECT_EQ(page->layer_yueru->isVisible(), first);
        EXPECT_EQ(std::dynamic_pointer_cast<engine::Widget>(page->yuerubtn)->isEnabled(), !first);
        settle();
    }
    // The rules tab while the rules page shows: nothing at all.
    tap(page->btn_guize);
    settle();
    ASSERT_TRUE(page->layer_guize->isVisible());
    page->showLayer(3);
    // The page is already on 3, so a repeated call must not send a request. This is checked
    // without settling first, as settling would hide one.
    EXPECT_TRUE(idle());
    EXPECT_TRUE(page->layer_guize->isVisible());
    EXPECT_EQ(page->currentPage, 3);
}

TEST_F(Referral, NoPlayerSeesTheBindingRowAndABoundReferrerIsNamedInTheHiddenStatus) {
    enterHall();
    struct Case {
        const char* what;
        bool guest;
        uint32_t spreader;
        bool box;
        const char* status;
    };
    // The box exists only for a registered player without a referrer. A guest gets none, and
    // neither does a player who is already bound, whose status text is filled in although its
    // label stays hidden.
    const Case cases[] = {
        {"guest", true, 0, false, ""},
        {"no referrer", false, 0, true, ""},
        {"referrer 42", false, 42, false, "您已绑定了推荐码，推荐人ID:42"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Both values are set before the page opens, because whether there is a box and what the
        // status says is decided as it opens. Closing at the end of the round lets the next case
        // start from the hall.
        GlobalUserItem().bVistor = c.guest;
        GlobalUserItem().dwSpreaderID = c.spreader;
        auto page = openCentre();
        ASSERT_TRUE(page);
        for (const char* name : {"text_tuijian", "input_bg", "bindbtn"}) {
            EXPECT_FALSE(page->layer_yueru->getChildByName(name)->isVisible()) << name;
        }
        EXPECT_EQ(page->tf_tuijian != nullptr, c.box);
        EXPECT_EQ(shown(page->layer_yueru, "text_tuijian"), c.status);
        closeCentre();
    }
}

TEST_F(Referral, AReferrerIsBoundOnceAndASecondBindingIsRefused) {
    enterHall();
    GlobalUserItem().bVistor = false;
    // Two accounts outside the player's network: one to be bound, the other to try a second
    // binding with.
    const auto referrer = member(0);
    const auto other = member(0);
    auto page = openCentre();
    ASSERT_TRUE(page && page->tf_tuijian);
    int wealthEvents = 0;
    // Counts how often the player's data is announced as changed. The listener refers to a local
    // counter, so it is removed before the test ends.
    auto listener = director.getEventDispatcher().addCustomListener(
        YL::QV_USERINFO_NOTIFY, [&](const engine::EventCustom&) { ++wealthEvents; }, 1);

    // Blanks alone count as an empty id: the page refuses them itself and the store stays at 0.
    page->tf_tuijian->typeText("   ");
    press(*page, page->bindbtn);
    EXPECT_TRUE(toasted("推荐人id不能为空"));
    EXPECT_EQ(platform.accounts().find(userId())->spreaderGameId, 0);

    page->tf_tuijian->typeText(std::to_string(referrer.gameId));
    press(*page, page->bindbtn);
    // The binding must arrive in both places: the platform's account and the client's own copy of
    // the player.
    EXPECT_EQ(platform.accounts().find(userId())->spreaderGameId, referrer.gameId);
    EXPECT_EQ(GlobalUserItem().dwSpreaderID, referrer.gameId);
    EXPECT_EQ(shown(page->layer_yueru, "text_tuijian"),
              "您已经绑定了推荐人玩家ID:" + std::to_string(referrer.gameId));
    EXPECT_TRUE(page->text_tuijian->isVisible());
    EXPECT_TRUE(toasted("绑定成功"));
    EXPECT_EQ(wealthEvents, 1);

    page->tf_tuijian->typeText(std::to_string(other.gameId));
    press(*page, page->bindbtn);
    EXPECT_TRUE(toasted("You have bound a referrer already"));
    // A refused binding clears the status text shown after the first one, but the stored referrer
    // does not change.
    EXPECT_EQ(shown(page->layer_yueru, "text_tuijian"), "");
    EXPECT_EQ(platform.accounts().find(userId())->spreaderGameId, referrer.gameId);
    director.getEventDispatcher().removeEventListener(listener);
}

TEST_F(Referral, AClaimMovesTheCommissionIntoTheWalletOnce) {
    enterHall();
    // The member must have played on an earlier day, here yesterday, for the commission to be
    // ready to claim.
    member(gameId(), {1}, 100); // yesterday's commission: 30 % of 100
    auto page = openCentre();
    ASSERT_TRUE(page);
    EXPECT_EQ(shown(page->layer_yueru, "Text_PresentInComeCount"), "30");
    // Two balances are followed: the platform's wallet and the score the client carries. A claim
    // has to raise both by the same 30, and the hall's label must show the carried one with two
    // decimals.
    const double walletBefore = platform.accounts().wallet(userId()).score;
    const double carriedBefore = GlobalUserItem().lUserScore;

    tap(page->getyongjinbtn);
    settle();
    settle(); // the overview asked again after the claim
    EXPECT_DOUBLE_EQ(platform.accounts().wallet(userId()).score, walletBefore + 30);
    EXPECT_DOUBLE_EQ(GlobalUserItem().lUserScore, carriedBefore + 30);
    EXPECT_EQ(textOf(hall->_gold), fmt::format("{:.2f}", carriedBefore + 30));
    // The claimed amount moves from the open commission to the history, so the two labels swap
    // their values.
    EXPECT_EQ(shown(page->layer_yueru, "Text_PresentInComeCount"), "0");
    EXPECT_EQ(shown(page->layer_yueru, "Text_HistoryInComeCount"), "30");
    closeArrival("30");

    // Nothing more to claim: the server's refusal, and no money moves.
    tap(page->getyongjinbtn);
    settle();
    EXPECT_TRUE(toasted("No commission to claim yet"));
    EXPECT_DOUBLE_EQ(platform.accounts().wallet(userId()).score, walletBefore + 30);
    EXPECT_DOUBLE_EQ(GlobalUserItem().lUserScore, carriedBefore + 30);

    // A credited amount written as a text counts as its number.
    member(gameId(), {1}, 10);
    platform.httpFaults().setRouteEdit(
        "ApplyInCome", [](json& reply) { reply["data"]["Score"] = "12.5"; }, 1);
    tap(page->getyongjinbtn);
    settle();
    EXPECT_DOUBLE_EQ(GlobalUserItem().lUserScore, carriedBefore + 30 + 12.5);
    closeArrival("12.5");
}

TEST_F(Referral, TheOverviewTellsAFailedRequestAndWaitsOutAnInvalidOne) {
    enterHall();
    auto page = openCentre();
    ASSERT_TRUE(page);
    struct Case {
        const char* what;
        std::function<void()> fault;
        bool failureToast;
        // Tells the two failures apart: with no reply the wait is taken down and a toast shown,
        // while an invalid reply shows no toast and leaves the wait up until its time runs out.
        int waitsAfterAnswer;
        // Null means that the label is not checked, as there is no usable reply to fill it from.
        const char* teamNew;
    };
    const Case cases[] = {
        {"no reply", [&] { platform.httpFaults().setRoute("GetMyInfo", RouteFault::NoReply, 1); }, true, 0,
         nullptr},
        {"data not valid", [&] { platform.httpFaults().setRoute("GetMyInfo", RouteFault::InvalidReply, 1); },
         false, 1, nullptr},
        {"no TeamCountNew",
         [&] {
             platform.httpFaults().setRouteEdit(
                 "GetMyInfo", [](json& r) { r["data"].erase("TeamCountNew"); }, 1);
         },
         false, 0, "(0)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The platform now has new members to report, so "(0)" in the last case can come only from
        // the key removed from the reply.
        member(gameId()); // a new team member since the last overview
        c.fault();
        page->getSelfTuiguang();
        EXPECT_EQ(waits(), 1);
        settle();
        EXPECT_EQ(toasted("数据获取失败"), c.failureToast);
        EXPECT_EQ(waits(), c.waitsAfterAnswer);
        // Moves just past the hall's limit, so a wait left over from one case cannot count towards
        // the next.
        director.advance(HallScene::kPopWaitSeconds + 0.1); // the hall's wait ends by itself
        EXPECT_EQ(waits(), 0);
        if (c.teamNew) {
            EXPECT_EQ(shown(page->layer_yueru, "Text_TeamCountNew"), c.teamNew);
        }
    }
}

TEST_F(Referral, TheQrCodeGoesToTheGalleryAndARefusalLeavesTheWaitToItsTimeOut) {
    enterHall();
    // Sets up the scripted phone host that the loop below uses to answer and record native calls,
    // so it comes before the page is opened.
    phone();
    auto page = openCentre();
    ASSERT_TRUE(page && page->qrNode);
    for (const bool saved : {true, false}) {
        SCOPED_TRACE(saved);
        // Cleared in each round, so the check for exactly one call is not upset by the round
        // before.
        scripted->clearCalls();
        scripted->script("saveImgToSystemGallery", host::ScriptedHost::Script::returns(saved));
        tap(page->saveercodebtn);
        settle();
        const auto calls = scripted->callsOf("saveImgToSystemGallery");
        ASSERT_EQ(calls.size(), 1u);
        ASSERT_EQ(calls[0].args.size(), 2u);
        const auto path = std::get<std::string>(calls[0].args[0]);
        EXPECT_EQ(path, engine::FileUtils::getInstance().getWritablePath() + AgentsLayer::kQrFile);
        // The picture is written to the writable folder before the host is asked, so it exists
        // whether or not the gallery accepts it.
        EXPECT_TRUE(engine::FileUtils::getInstance().isFileExist(path));
        EXPECT_EQ(std::get<std::string>(calls[0].args[1]), AgentsLayer::kGalleryName);
        EXPECT_EQ(toasted("保存二维码到相册成功"), saved);
        // A refusal is not reported to the player, and the wait stays up until the hall's limit
        // ends it.
        EXPECT_EQ(waits(), saved ? 0 : 1);
        director.advance(HallScene::kPopWaitSeconds + 0.1);
        EXPECT_EQ(waits(), 0);
    }
}

TEST_F(Referral, TheContactsPopupShowsTheFirstThreeContactsWithTheQqImagesOnQqEntries) {
    enterHall();
    phone();
    auto page = openCentre();
    ASSERT_TRUE(page && page->introductionLayer);
    struct Case {
        const char* what;
        json weChat, qq;
        std::vector<float> ys;
        std::vector<std::string> shown;
        // Index of the first entry that should carry the QQ image. Where it equals the number of
        // entries shown, as in the case "one", no entry is a QQ one.
        size_t firstQq;
    };
    const Case cases[] = {
        {"none", json::array(), json::array(), {}, {}, 0},
        {"one", json::array({"wx-a"}), nullptr, {415}, {"wx-a"}, 1},
        {"two WeChat, one QQ",
         json::array({"wx-a", "wx-b"}),
         json::array({"qq-1"}),
         {525, 415, 306},
         {"wx-a", "wx-b", "qq-1"},
         2},
        {"five",
         json::array({"wx-a"}),
         json::array({"qq-1", "qq-2", "qq-3", "qq-4"}),
         {525, 415, 306},
         {"wx-a", "qq-1", "qq-2"},
         1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto& config = app->serverConfig();
        config["connectWC"] = c.weChat;
        config["connectQQ"] = c.qq;
        page->initIntroductionLayer();
        EXPECT_TRUE(page->introductionLayer->isVisible());
        auto templ = base::getChildByNameRecursive(page->introductionLayer, "wechatdemo");
        ASSERT_TRUE(templ);
        // The template is itself the first entry, so with no contacts it has to be hidden.
        EXPECT_EQ(templ->isVisible(), !c.ys.empty());
        for (size_t i = 0; i < c.ys.size(); ++i) {
            SCOPED_TRACE(i);
            // Further entries are copies found by tag, one higher than their index: the second has
            // tag 2 and the third tag 3.
            auto entry = i == 0 ? templ : page->introductionLayer->getChildByTag(static_cast<int>(i) + 1);
            ASSERT_TRUE(entry);
            EXPECT_FLOAT_EQ(entry->getPositionX(), 679);
            EXPECT_FLOAT_EQ(entry->getPositionY(), c.ys[i]);
            EXPECT_EQ(textOf(entry->getChildByName("wechat_txt")), c.shown[i]);
            auto image = std::dynamic_pointer_cast<engine::ImageView>(entry->getChildByName("Image_1"));
            ASSERT_TRUE(image);
            // Comparing two truth values checks both directions: QQ entries must have the image
            // and WeChat entries must not.
            EXPECT_EQ(image->getImage().name == "Shop/qqdl.png", i >= c.firstQq);
        }
        tap(page->introduction_close);
        EXPECT_FALSE(page->introductionLayer->isVisible());
    }

    // A QQ entry copies its contact and opens QQ.
    scripted->script("copyToClipboard", host::ScriptedHost::Script::returns(true));
    // With a single QQ contact the template is its entry, so the copy button found below belongs
    // to "qq-1".
    app->serverConfig()["connectWC"] = json::array();
    app->serverConfig()["connectQQ"] = json::array({"qq-1"});
    page->initIntroductionLayer();
    tap(base::getChildByNameRecursive(page->introductionLayer, "copywx_btn"));
    EXPECT_TRUE(toasted("复制成功!"));
    ASSERT_FALSE(opened().empty());
    EXPECT_EQ(opened().back(), "mqq://");
}

TEST_F(Referral, TheCommissionTableIsAskedOnceAndClosesBackToThePageItOpenedOver) {
    enterHall();
    auto page = openCentre();
    ASSERT_TRUE(page);
    const auto holder = page->layer_record->getChildByName(AgentsLayer::FANYONG);

    // An empty table: said, and the next opening asks again.
    platform.httpFaults().setRouteEdit(
        "GetLevelReturnConfig", [](json& r) { r["data"]["total"] = 0; }, 1);
    tap(page->fanyongtalebtn);
    EXPECT_EQ(waits(), 1);
    settle();
    EXPECT_EQ(waits(), 0);
    EXPECT_TRUE(toasted("暂无返佣金额表！"));
    // An empty page number marks the list as not loaded, and this is what makes the next opening
    // ask again.
    EXPECT_FALSE(page->findList(AgentsLayer::FANYONG)->cur_page);
    tap(page->btnclose_deltail);

    tap(page->fanyongtalebtn);
    // Read before settling, while the request is still on its way.
    EXPECT_TRUE(page->findList(AgentsLayer::FANYONG)->inloading); // asked again
    settle();
    const size_t levels = page->findList(AgentsLayer::FANYONG)->records.size();
    // At least two levels are needed, otherwise the marker check could not tell the player's own
    // level from another.
    ASSERT_GT(levels, 1u);
    EXPECT_TRUE(page->layer_record->isVisible() && holder->isVisible());
    EXPECT_EQ(rows(*page, AgentsLayer::FANYONG), levels);
    // The marker on the player's own level only.
    const auto& records = page->findList(AgentsLayer::FANYONG)->records;
    for (long i = 0; i < static_cast<long>(levels); ++i) {
        auto item =
            page->findList(AgentsLayer::FANYONG)->recordTabView->cellAtIndex(i)->getChildByName("recorditem");
        // Comparing the JSON value with true holds only for a real boolean true, so a number such
        // as 1 would not count as the player's level.
        EXPECT_EQ(item->getChildByName("Image_6")->isVisible(),
                  records[static_cast<size_t>(i)]["IsMe"] == true)
            << i;
        EXPECT_EQ(textOf(item->getChildByName("txt_1")), records[static_cast<size_t>(i)]["LevelName"]);
    }
    tap(page->btnclose_deltail);
    EXPECT_FALSE(page->layer_record->isVisible());
    EXPECT_TRUE(page->layer_yueru->isVisible());

    // Opened again from the rules page: what was loaded, without asking; closing leaves the rules page.
    tap(page->btn_guize);
    settle();
    tap(page->guize_fanyongtalebtn);
    // Checked straight after the tap, so a request would still be visible here. The rows come from
    // the records kept since the first load.
    EXPECT_TRUE(idle());
    EXPECT_EQ(rows(*page, AgentsLayer::FANYONG), levels);
    tap(page->btnclose_deltail);
    // Closing uncovers the page below and does not jump to the overview: the rules page stays and
    // page 1 remains hidden.
    EXPECT_TRUE(page->layer_guize->isVisible());
    EXPECT_FALSE(page->layer_yueru->isVisible());

    // The claim records, a list of their own: none yet.
    page->showLayer(1);
    settle();
    tap(page->getrecordbtn);
    settle();
    EXPECT_TRUE(toasted("暂无返佣金额表！"));
    // The claim records were empty, but that answer must not touch the rows of the commission
    // table, which has its own state.
    EXPECT_EQ(rows(*page, AgentsLayer::FANYONG), levels);
}

TEST_F(Referral, TheSearchesFindMembersWithBlanksRemovedAndADayShowsItsSources) {
    enterHall();
    const auto a = member(gameId(), {1, 2, 3});
    const auto b = member(gameId(), {1, 2, 3});
    auto page = openCentre();
    ASSERT_TRUE(page);

    tap(page->mytuig); // every direct member: an empty GameID
    settle();
    EXPECT_EQ(rows(*page, AgentsLayer::ZHISHUSERCH), 2u);
    std::string spaced = std::to_string(a.gameId); // a blank in the middle, within the box's 8 characters
    // The blank makes the id one character longer. The assertion after it makes sure that it still
    // fits the box, as a cut-off id would search for another player.
    spaced.insert(spaced.size() / 2, " ");
    ASSERT_LE(spaced.size(), 8u);
    page->zhishu_box->typeText(spaced);
    tap(page->zhishu_ok);
    settle();
    EXPECT_EQ(rows(*page, AgentsLayer::ZHISHUSERCH), 1u);
    EXPECT_EQ(cell(*page, AgentsLayer::ZHISHUSERCH, 0, 1), std::to_string(a.gameId));
    // Nothing found: said, and the rows shown before stay.
    page->zhishu_box->typeText("99999999");
    tap(page->zhishu_ok);
    settle();
    EXPECT_TRUE(toasted("暂无返佣金额表！"));
    EXPECT_EQ(rows(*page, AgentsLayer::ZHISHUSERCH), 1u);
    tap(page->zhishu_reset);
    settle();
    EXPECT_EQ(page->zhishu_box->getText(), "");
    EXPECT_EQ(rows(*page, AgentsLayer::ZHISHUSERCH), 2u);

    // Performance by day: today (the sign-ups) and the three days played, newest first.
    tap(page->btn_yejiserch);
    settle();
    const auto& days = page->findList(AgentsLayer::YEJISERCH)->records;
    ASSERT_EQ(days.size(), 4u);
    // Rows run backwards from today: 0 is today, 1 yesterday and 2 the day before, on which both
    // members played.
    auto third = page->findList(AgentsLayer::YEJISERCH)->recordTabView->cellAtIndex(2);
    ASSERT_TRUE(third);
    auto source = third->getChildByName("recorditem")->getChildByName("Button_source");
    // The button's tag carries its row, RESCORE plus the index, and so tells the handler which day
    // to ask for.
    EXPECT_EQ(source->getTag(), AgentsLayer::RESCORE + 2);
    tap(source);
    settle();
    EXPECT_TRUE(page->layer_yejisource->isVisible());
    EXPECT_EQ(page->viewname, AgentsLayer::YEJISOURCE);
    EXPECT_EQ(rows(*page, AgentsLayer::YEJISOURCE), 2u); // both members played that day
    // The turnover of one member for that day: ten times the revenue of 100.
    EXPECT_EQ(cell(*page, AgentsLayer::YEJISOURCE, 0, 4), "1000");
    tap(page->source_ok);
    EXPECT_FALSE(page->layer_yejisource->isVisible());
    // Closing the sources hands the current name back to the performance list. If it stayed on the
    // sources, later actions would go to the wrong list.
    EXPECT_EQ(page->viewname, AgentsLayer::YEJISERCH);
    // Tapping a row asks for that row's day too; the performance list keeps its own rows.
    page->tableCellTouched(page->findList(AgentsLayer::YEJISERCH)->recordTabView.get(),
                           page->findList(AgentsLayer::YEJISERCH)->recordTabView->cellAtIndex(0).get());
    settle();
    EXPECT_TRUE(page->layer_yejisource->isVisible());
    EXPECT_EQ(rows(*page, AgentsLayer::YEJISOURCE), 2u);
    EXPECT_EQ(page->findList(AgentsLayer::YEJISERCH)->records.size(), 4u);
}

TEST_F(Referral, ASearchAnsweredAfterThePlayerMovedOnIsDrawnInItsOwnList) {
    enterHall();
    member(gameId(), {1, 2, 3});
    member(gameId(), {1, 2, 3});
    auto page = openCentre();
    ASSERT_TRUE(page);
    // There is no settling between the two taps, so the answer to the member search arrives when
    // the performance page is already showing.
    tap(page->mytuig);
    tap(page->btn_yejiserch);
    settle();
    EXPECT_EQ(page->viewname, AgentsLayer::YEJISERCH);
    EXPECT_TRUE(page->layer_yejiserch->isVisible());
    // A direct-member answer that was still on its way arrives while page 4 shows.
    json late = {{"code", 0}, {"total", 2}, {"list", json::array()}};
    for (int i = 0; i < 2; ++i) {
        late["list"].push_back({{"GameID", 100 + i},
                                {"NickName", "late"},
                                {"TeamStreamScore", 0},
                                {"RegisterCount", 0},
                                {"DirectCount", 0}});
    }
    // Handing the reply to the handler directly fixes the moment of arrival. The rows must go into
    // the member list without making its page visible.
    page->getzhishuSerch(true, late);
    EXPECT_FALSE(page->layer_zhishiserch->isVisible());
    EXPECT_EQ(cell(*page, AgentsLayer::ZHISHUSERCH, 1, 1), "101");
    const struct {
        const char* list;
        std::shared_ptr<engine::Node> holder;
        size_t rows;
    } cases[] = {
        {AgentsLayer::ZHISHUSERCH, page->layer_zhishiserch, 2},
        {AgentsLayer::YEJISERCH, page->layer_yejiserch, 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.list);
        const auto* state = page->findList(c.list);
        ASSERT_TRUE(state && state->recordTabView);
        EXPECT_EQ(state->records.size(), c.rows);
        EXPECT_EQ(state->recordTabView->getParent(), c.holder.get());
        // The number of cells is used here and not the shown ones, since one of the two lists lies
        // on a hidden page.
        EXPECT_EQ(state->recordTabView->getNumberOfCells(), static_cast<long>(c.rows));
    }
}

TEST_F(Referral, AMemberListAsksForItsNextPageOnceTenRowsBeforeTheEndWhileScrollingForward) {
    enterHall();
    auto page = openCentre();
    ASSERT_TRUE(page);
    // The direct members' revenue: the player's network has none, so the first page is empty.
    page->openRecordList(AgentsLayer::MYZHISHU);
    // This list is opened without the hall's wait, although its request is under way until settle.
    EXPECT_EQ(waits(), 0);
    settle();
    EXPECT_TRUE(toasted("您还未推广玩家，赶快推广一起来赚钱！"));
    ASSERT_FALSE(page->findList(AgentsLayer::MYZHISHU)->cur_page);

    // A first page of 30 rows out of two pages.
    json reply = {{"code", 0}, {"total", 40}, {"count_page", 2}, {"list", json::array()}};
    for (int i = 0; i < 30; ++i) {
        reply["list"].push_back(
            {{"date", "2026-01-" + std::to_string(i + 1)}, {"tax", i}, {"rate", "30%"}, {"profit", i}});
    }
    page->getMyZhiShuProfit(true, reply);
    // A reference to the list's live state, so the checks after scrolling see its current page
    // number and loading flag without fetching it again.
    const auto& state = *page->findList(AgentsLayer::MYZHISHU);
    ASSERT_EQ(state.records.size(), 30u);
    EXPECT_EQ(state.cur_page, 1);
    ASSERT_TRUE(state.recordTabView);
    auto& table = *state.recordTabView;

    auto& audio = engine::AudioEngine::getInstance();
    // Emptied here so that the clicks counted at the end come from scrolling and not from opening
    // the page.
    audio.clearCallLog();
    // Scroll forward a row at a time, to the end and back again.
    const float top = table.getContentOffset().y;
    const float bottom = table.getMaxContentOffset().y;
    ASSERT_GT(bottom, top);
    std::optional<long> askedAt;
    // Moving by one row height at a time lets rows leave the view singly, so the index noted below
    // is exact. A larger step could jump past the row that triggers the request.
    for (float y = top; y <= bottom; y += AgentsLayer::kRowHeight) {
        table.setContentOffset({0, y});
        if (!askedAt && state.inloading) {
            askedAt = table.getShownCells().front()->getIdx();
        }
    }
    ASSERT_TRUE(askedAt) << "no page was asked for";
    // With 30 rows, ten before the end is row 20. The request goes out as that row leaves the
    // view, so the first row still shown is 21.
    EXPECT_EQ(*askedAt, 21); // row 20 had just left
    // Checked before the answer is handled: the page number already rises when the page is asked
    // for.
    EXPECT_EQ(state.cur_page, 2);
    settle(); // page 2 comes back empty: said, and the list asks for no further page
    // The flag stays set after an empty page, and this is what blocks another request while the
    // rows below are scrolled through row 20 again.
    EXPECT_TRUE(state.inloading);
    for (float y = bottom; y >= top; y -= AgentsLayer::kRowHeight) {
        table.setContentOffset({0, y});
    }
    for (float y = top; y <= bottom; y += AgentsLayer::kRowHeight) {
        table.setContentOffset({0, y});
    }
    EXPECT_TRUE(idle());
    EXPECT_EQ(state.cur_page, 2);
    // A click for every row that left the view.
    size_t clicks = 0;
    for (const auto& call : audio.getCallLog()) {
        // The comparison adds 1 for a match and 0 otherwise. The path is searched and not compared
        // whole, so a folder in front of the sound's name does not matter.
        clicks += call.op == "playEffect" && call.path.find("sound/Click.mp3") != std::string::npos;
    }
    // A lower bound is enough: the first pass alone moves rows 0 to 20 out of view, which makes 21
    // clicks.
    EXPECT_GE(clicks, 20u);
}

} // namespace
