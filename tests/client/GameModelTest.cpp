// The game model base: its construction, the seat mapping, the user events on the view, the paced
// game-message queue and the clock on virtual time, and the leave flow against a fake hall (a room
// picture fed straight into the connection, and a real seat at localplatform's game server).

#include "client/gamemodel/GameModel.h"

#include "base/ModuleRegistry.h"
#include "base/app/views/layer/other/QueryDialog.h"
#include "client/Modules.h"
#include "client/plaza/models/yl.h"
#include "engine/Clock.h"
#include "engine/Director.h"
#include "engine/Label.h"
#include "engine/Scene.h"
#include "tests/client/GamePlatformFixture.h"
#include "tests/client/GameRoomSupport.h"
#include "tests/support/ClientEnvironment.h"
#include "tests/support/StagedPackages.h"

#include <gtest/gtest.h>

namespace {

using namespace client;
using namespace roomtest;

// The fixture stores this id as the logged-on user before the connection is created, so a user
// record carrying it is the own user. The other ids in these tests, from 6001 up, are other
// players.
constexpr uint32_t kMe = 5001;

// A table view that writes down the model's calls.
class TableView : public engine::Node, public GameModelView {
public:
    // Decides how leaving goes: with true the model asks the player first, with false it leaves at
    // once.
    bool inGaming = false;
    std::vector<std::string> calls;
    bool isInGaming() const override { return inGaming; }
    // A null user means the seat became empty and is written as "none", for example "user 5 none".
    void OnUpdateUser(uint16_t seat, const UserItemPtr& user) override {
        calls.push_back("user " + std::to_string(seat) + " " +
                        (user ? std::to_string(user->dwUserID) : "none"));
    }
    void OnUpdateUserScore(uint16_t seat, double score) override {
        calls.push_back("score " + std::to_string(seat) + " " + std::to_string(static_cast<int>(score)));
    }
    // Cuts the seconds to a whole number. A stopped clock is reported for seat 65535, the largest
    // uint16_t, with 0 seconds.
    void OnUpdataClockView(uint16_t seat, double seconds) override {
        calls.push_back("clock " + std::to_string(seat) + " " + std::to_string(static_cast<int>(seconds)));
    }
};

// A game on the model: records what reaches it and hands each message on like a game does.
class TestGame : public GameModel {
public:
    using GameModel::GameModel;

    // Describes one message at the moment it was handled. The packet pointer is kept only to
    // compare identity and must not be followed later, as nothing here keeps the packet alive.
    struct Handled {
        uint16_t sub;
        uint8_t first;
        int64_t atUs;
        const native::CCmd_Data* packet;
    };
    std::vector<std::string> order;
    std::vector<Handled> handled;
    std::vector<std::string> ticks;
    std::shared_ptr<TableView> table;
    bool stopOnTick = false;

    // Runs the base step first, so "init" is noted only once the model's own set-up has been done.
    void OnInitGameEngine() override {
        GameModel::OnInitGameEngine();
        order.push_back("init");
    }
    // Adds the view as a child here, since the construction test expects the controller to be its
    // parent, and keeps a typed pointer so that tests can reach the recorded calls.
    std::shared_ptr<engine::Node> CreateView() override {
        order.push_back("view");
        table = std::make_shared<TableView>();
        addChild(table);
        return table;
    }
    void onEventGameMessage(uint16_t sub, const native::CmdDataPtr& packet) override {
        // An empty packet is noted with first byte 0 instead of being read. Reading moves the
        // packet's read position, so the noted value also tells where reading began.
        handled.push_back({sub, packet->getlen() ? packet->readbyte() : uint8_t{0},
                           engine::Clock::instance().engineTimeUs(), packet.get()});
        // Asks the queue for its next step. The queue does not move on by itself after a message,
        // so without this call later messages would stay waiting.
        onExecuteQueue();
    }
    // Clears the queue as a game does when it receives the full table state, which makes messages
    // queued earlier out of date.
    void onEventGameScene(int, const native::CmdDataPtr&) override { onClearQueue(); }
    // Writes "chair left id", so "4 2 7" is chair 4 with 2 seconds left on clock 7. The chair is
    // the server's number, not the view seat. Answering true stops the clock.
    bool OnEventGameClockInfo(uint16_t chair, double left, int id) override {
        ticks.push_back(std::to_string(chair) + " " + std::to_string(static_cast<int>(left)) + " " +
                        std::to_string(id));
        return stopOnTick;
    }
};

// Builds a body of two bytes, the given one and 0xEE. Reading from the start gives the first; a
// packet that has already been read once would give 0xEE, which shows whether the read position
// was reset.
native::CmdDataPtr gameMessage(uint16_t sub, uint8_t first) {
    return native::CCmd_Data::fromBody(MDM_GF_GAME, sub, {first, 0xEE});
}

class GameModelTest : public ::testing::Test {
protected:
    GameModelTest() {
        GlobalUserItem().reset();
        GlobalUserItem().dwUserID = kMe;
        // Starts as false so that the construction test can see the model switch it on.
        GlobalUserItem().bAutoConnect = false;
        frame = GameFrameEngine::create({}, [this](int code, const nlohmann::json& data) {
            reports.push_back({code, data});
        });
        scene = engine::Scene::create();
        engine::Director::getInstance().runWithScene(scene);
    }
    ~GameModelTest() override { GlobalUserItem().reset(); }

    // A room of `chairs` chairs with the own user at (0, myChair).
    void room(uint16_t chairs, uint16_t myChair) {
        // The configuration has to come first: it brings the number of chairs, without which no
        // chair maps to a seat.
        feed(MDM_GR_CONFIG, SUB_GR_CONFIG_SERVER, configRecord(10, chairs));
        feed(MDM_GR_USER, SUB_GR_USER_ENTER, userRecord(kMe, 0, myChair, US_SIT));
    }
    void feed(uint16_t main, uint16_t sub, const Body& body) {
        // Hands the packet to the connection directly, as if it had come from the socket, so its
        // effects are there when the call returns and no pumping is needed.
        frame->onSocketEvent(main, sub, native::CCmd_Data::fromBody(main, sub, body));
    }

    // A controller on the running scene, made the connection's view frame as the hall does.
    std::shared_ptr<TestGame> makeGame() {
        // Rooms are usually fed before this call, so the own user's arrival is not among the
        // view's calls.
        auto game = GameModel::create<TestGame>(frame, hall);
        scene->addChild(game);
        frame->setViewFrame(game);
        return game;
    }

    // Advances virtual time with a grain of 1 ms, fine enough for the queue test to tell 19 ms
    // from 20 ms.
    void step(double seconds) { engine::Director::getInstance().advance(seconds, 0.001); }

    testsupport::ClientEnvironment env;
    std::shared_ptr<GameFrameEngine> frame;
    std::shared_ptr<FakeHall> hall = std::make_shared<FakeHall>();
    std::shared_ptr<engine::Scene> scene;
    std::vector<Report> reports;
};

TEST_F(GameModelTest, ConstructionRunsTheGamesStepsInOrder) {
    auto game = GameModel::create<TestGame>(frame, hall);
    EXPECT_EQ(game->order, (std::vector<std::string>{"init", "view"}));
    EXPECT_EQ(game->gameView(), game->table);
    EXPECT_EQ(game->table->getParent(), game.get());
    EXPECT_TRUE(GlobalUserItem().bAutoConnect);
    EXPECT_EQ(game->GetClockID(), INVALID_ITEM);
    EXPECT_EQ(game->GetClockViewID(), INVALID_CHAIR);
    EXPECT_EQ(game->queueSize(), 0u);
    EXPECT_FALSE(game->isQueueExecuting());
    EXPECT_EQ(game->scene(), hall);
    EXPECT_EQ(game->getContentSize().width, engine::Director::getInstance().getVisibleSize().width);
}

// The own chair always lands on seat (3 * chairs / 2) % chairs + 1 in integer arithmetic, and the
// others follow in a circle. With 5 chairs that is 15 / 2 = 7, 7 % 5 = 2, so seat 3; with 3 chairs
// it is 4 % 3 = 1, so seat 2. For own chair 4 of 5, chair 0 is one place further on and gets seat
// 4.
TEST_F(GameModelTest, ChairsMapToViewSeatsAroundTheOwnChair) {
    struct Case {
        uint16_t chairs;
        uint16_t me;
        std::vector<uint16_t> seats; // view seat of chairs 0 .. chairs - 1
    };
    const std::vector<Case> cases = {
        {5, 0, {3, 4, 5, 1, 2}}, {5, 2, {1, 2, 3, 4, 5}}, {5, 4, {4, 5, 1, 2, 3}},
        {4, 0, {3, 4, 1, 2}},    {3, 1, {1, 2, 3}},       {2, 1, {1, 2}},
    };
    auto game = GameModel::create<TestGame>(frame, hall);
    for (const auto& c : cases) {
        SCOPED_TRACE("chairs " + std::to_string(c.chairs) + ", own chair " + std::to_string(c.me));
        // Clears the room of the previous case, so its chair count and own seat cannot carry over
        // into this one.
        frame->onInitData();
        room(c.chairs, c.me);
        for (uint16_t chair = 0; chair < c.chairs; ++chair) {
            EXPECT_EQ(game->SwitchViewChairID(chair), c.seats[chair]) << "chair " << chair;
            EXPECT_EQ(game->SwitchViewViewId(c.seats[chair]), chair) << "seat " << c.seats[chair];
            EXPECT_TRUE(game->IsValidViewID(c.seats[chair]));
        }
        EXPECT_EQ(game->SwitchViewChairID(c.me), (3 * c.chairs / 2) % c.chairs + 1) << "the own seat";
        // Chairs count from 0 and seats from 1, so the first invalid chair is the chair count
        // itself, while the invalid seats next to the range are 0 and the count plus one.
        EXPECT_EQ(game->SwitchViewChairID(c.chairs), INVALID_CHAIR);
        EXPECT_EQ(game->SwitchViewChairID(INVALID_CHAIR), INVALID_CHAIR);
        EXPECT_EQ(game->SwitchViewViewId(c.chairs + 1), INVALID_CHAIR);
        EXPECT_EQ(game->SwitchViewViewId(INVALID_CHAIR), INVALID_CHAIR);
        EXPECT_FALSE(game->IsValidViewID(0));
        EXPECT_FALSE(game->IsValidViewID(c.chairs + 1));
    }
    // Before the room's configuration there are no seats.
    frame->onInitData();
    EXPECT_EQ(game->SwitchViewChairID(0), INVALID_CHAIR);
    EXPECT_EQ(game->SwitchViewViewId(1), INVALID_CHAIR);
}

// With the own user on chair 2 of 5, each chair maps to the seat one higher: chair 4 is seat 5,
// chair 0 is seat 1 and chair 1 is seat 2. The expected strings below follow from that.
TEST_F(GameModelTest, UserEventsOfTheOwnTableReachTheViewSeats) {
    room(5, 2);
    auto game = makeGame();
    auto& calls = game->table->calls;
    // Another user sits down at the own table, one at another table.
    feed(MDM_GR_USER, SUB_GR_USER_ENTER, userRecord(6001, 0, 4, US_SIT));
    // Has the same chair number as user 6001 but another table, so a model that compared chairs
    // alone would wrongly report it for seat 5.
    feed(MDM_GR_USER, SUB_GR_USER_ENTER, userRecord(6002, 3, 4, US_SIT));
    feed(MDM_GR_USER, SUB_GR_USER_ENTER, userRecord(6003, INVALID_TABLE, INVALID_CHAIR, US_FREE));
    EXPECT_EQ(calls, (std::vector<std::string>{"user 5 6001"}));
    calls.clear();

    localplatform::WireRecord score;
    score.set("dwUserID", int64_t{6001})
        .set("lScore", 250.0)
        .set("dwWinCount", 0)
        .set("dwLostCount", 0)
        .set("dwDrawCount", 0)
        .set("dwFleeCount", 0);
    feed(MDM_GR_USER, SUB_GR_USER_SCORE, score.body(CMD_GR_UserScore));
    // Changes only the user id; the same score for a player at table 3 must not reach the view.
    score.set("dwUserID", int64_t{6002});
    feed(MDM_GR_USER, SUB_GR_USER_SCORE, score.body(CMD_GR_UserScore));
    EXPECT_EQ(calls, (std::vector<std::string>{"score 5 250"}));
    calls.clear();

    // A user stands up and leaves the seat; another sits down at the own table.
    feed(MDM_GR_USER, SUB_GR_USER_STATUS, statusRecord(6001, INVALID_TABLE, INVALID_CHAIR, US_FREE));
    feed(MDM_GR_USER, SUB_GR_USER_STATUS, statusRecord(6003, 0, 0, US_SIT));
    // A user moves to the own table from another one.
    feed(MDM_GR_USER, SUB_GR_USER_STATUS, statusRecord(6002, 0, 1, US_SIT));
    EXPECT_EQ(calls, (std::vector<std::string>{"user 5 none", "user 1 6003", "user 2 6002"}));

    // Seated players of the table as the game sees them.
    EXPECT_EQ(game->GetTableUserItem(1)->dwUserID, 6002u);
    EXPECT_EQ(game->GetTableUserItem(2)->dwUserID, kMe);
    EXPECT_FALSE(game->GetTableUserItem(4));
    EXPECT_EQ(game->GetMeChairID(), 2);
    EXPECT_EQ(game->GetMeTableID(), 0);
}

TEST_F(GameModelTest, WithoutSeatHooksOrOwnTableTheUserEventsDoNothing) {
    auto game = GameModel::create<TestGame>(frame, hall);
    scene->addChild(game);
    frame->setViewFrame(game);
    feed(MDM_GR_CONFIG, SUB_GR_CONFIG_SERVER, configRecord(10, 5));
    // The record gives the own user no table. The room is configured, so it is this alone that
    // keeps user 6001 at table 0 from being reported.
    feed(MDM_GR_USER, SUB_GR_USER_ENTER, userRecord(kMe));
    feed(MDM_GR_USER, SUB_GR_USER_ENTER, userRecord(6001, 0, 4, US_SIT));
    EXPECT_TRUE(game->table->calls.empty()) << "the own user is at no table";
}

TEST_F(GameModelTest, GameMessagesArePacedOneAtATime) {
    room(5, 2);
    auto game = makeGame();
    const int64_t start = engine::Clock::instance().engineTimeUs();

    // A message received and read by the connection's caller: the queue keeps its own copy.
    auto first = gameMessage(101, 1);
    // Moves the read position of the original past its first byte. The queued copy must still
    // yield 1 and not 0xEE.
    first->readbyte();
    frame->onSocketEvent(MDM_GF_GAME, 101, first);
    EXPECT_EQ(game->queueSize(), 1u);
    engine::Director::getInstance().step(0); // the delay starts in this action pass
    // Time is split as 19 ms and then 1 ms to pin the delay to exactly 20 ms: nothing may be
    // handled after the first part.
    step(0.019);
    EXPECT_TRUE(game->handled.empty()) << "not before 0.02 s";
    step(0.001);
    ASSERT_EQ(game->handled.size(), 1u);
    EXPECT_EQ(game->handled[0].sub, 101);
    EXPECT_EQ(game->handled[0].first, 1) << "a copy read from its start";
    EXPECT_NE(game->handled[0].packet, first.get());
    EXPECT_EQ(game->handled[0].atUs - start, 20000);
    // Still true with an empty queue, because the game asked for the next step while handling the
    // message.
    EXPECT_TRUE(game->isQueueExecuting());

    // A message arriving while the chain runs waits for the step the game asked for.
    game->onCreateCommand(102, gameMessage(102, 2));
    step(0.015);
    EXPECT_EQ(game->handled.size(), 1u);
    step(0.010);
    ASSERT_EQ(game->handled.size(), 2u);
    EXPECT_GE(game->handled[1].atUs - game->handled[0].atUs, 20000);
    // Leaves time for one more step, which finds nothing and ends the chain; only then does
    // isQueueExecuting turn false.
    step(0.05);
    EXPECT_FALSE(game->isQueueExecuting()) << "the chain found the queue empty";

    // Two messages arriving together are both handled, in order.
    game->onCreateCommand(103, gameMessage(103, 3));
    game->onCreateCommand(104, gameMessage(104, 4));
    // Enough for two steps of 20 ms and the empty one that ends the chain.
    step(0.1);
    ASSERT_EQ(game->handled.size(), 4u);
    EXPECT_EQ(game->handled[2].sub, 103);
    EXPECT_EQ(game->handled[3].sub, 104);
    EXPECT_FALSE(game->isQueueExecuting());
    EXPECT_EQ(game->queueSize(), 0u);

    // A sub id of the no-delay list goes through at once.
    game->setNoDelayQueue({105});
    // No time passes between this call and the check, so the message has to be handled inside the
    // call.
    game->onCreateCommand(105, gameMessage(105, 5));
    ASSERT_EQ(game->handled.size(), 5u);
    EXPECT_EQ(game->handled[4].sub, 105);
}

TEST_F(GameModelTest, AGameSceneDropsTheWaitingMessages) {
    room(5, 2);
    auto game = makeGame();
    game->onCreateCommand(101, gameMessage(101, 1));
    game->onCreateCommand(102, gameMessage(102, 2));
    // Set before the scene arrives, so that message 109 can show afterwards whether clearing the
    // queue also emptied this list.
    game->setNoDelayQueue({109});
    feed(MDM_GF_FRAME, SUB_GF_GAME_SCENE, {0, 0, 0});
    EXPECT_EQ(game->queueSize(), 0u);
    // Five times the queue's delay, so a step left over from before the scene would have shown
    // itself.
    step(0.1);
    EXPECT_TRUE(game->handled.empty()) << "queued before the scene: never handled";
    EXPECT_FALSE(game->isQueueExecuting());
    game->onCreateCommand(109, gameMessage(109, 9));
    EXPECT_TRUE(game->handled.empty()) << "the no-delay list is emptied too";

    // The pending steps die with the controller.
    game->onCreateCommand(110, gameMessage(110, 1));
    // Detaches the controller from the scene and the connection before the last pointer is
    // dropped. The weak pointer then expires only if the pending queue step does not own the
    // controller, and the final step checks that nothing runs on it afterwards.
    game->removeFromParent();
    frame->setViewFrame({});
    std::weak_ptr<TestGame> weak = game;
    game.reset();
    EXPECT_TRUE(weak.expired());
    step(0.1);
}

TEST_F(GameModelTest, TheClockTicksEverySecondUntilItRunsOut) {
    room(5, 2);
    auto game = makeGame();
    auto& calls = game->table->calls;
    // The arguments are chair, clock id and seconds. Chair 4 is seat 5 here, and the view is told
    // the full time at once, before any tick.
    game->SetGameClock(4, 7, 3);
    EXPECT_EQ(calls, (std::vector<std::string>{"clock 5 3"}));
    EXPECT_EQ(game->GetClockViewID(), 5);
    EXPECT_EQ(game->GetClockID(), 7);
    game->SetGameClock(4, 7, 3); // restarting keeps one scheduler entry
    // Forgets both start reports, leaving only the ticks to compare. If the restart had added a
    // second scheduler entry, the next second would give two ticks instead of one.
    calls.clear();
    step(1.0);
    EXPECT_EQ(game->ticks, (std::vector<std::string>{"4 2 7"}));
    step(2.0);
    EXPECT_EQ(game->ticks, (std::vector<std::string>{"4 2 7", "4 1 7", "4 0 7"}));
    // Three seconds give ticks with 2, 1 and 0 left. On the last one the clock is stopped, so the
    // view gets the report for no seat instead of "clock 5 0".
    EXPECT_EQ(calls, (std::vector<std::string>{"clock 5 2", "clock 5 1", "clock 65535 0"}));
    EXPECT_FALSE(game->isClockRunning());
    EXPECT_EQ(game->GetClockID(), INVALID_ITEM);
    step(2.0);
    EXPECT_EQ(game->ticks.size(), 3u);

    // A tick hook that answers true stops the clock at once.
    game->ticks.clear();
    calls.clear();
    game->stopOnTick = true;
    game->SetGameClock(2, 8, 10);
    step(1.0);
    EXPECT_EQ(game->ticks, (std::vector<std::string>{"2 9 8"}));
    // The hook's answer is taken before the view is updated: seat 3 never hears of 9 seconds, only
    // of the start and the stop.
    EXPECT_EQ(calls, (std::vector<std::string>{"clock 3 10", "clock 65535 0"}));
    EXPECT_FALSE(game->isClockRunning());

    // No chair or no id: nothing. A kill keeps the view quiet on request.
    calls.clear();
    game->SetGameClock(std::nullopt, 8, 10);
    game->SetGameClock(2, std::nullopt, 10);
    EXPECT_TRUE(calls.empty());
    EXPECT_FALSE(game->isClockRunning());
    game->SetGameClock(2, 8, 10);
    calls.clear();
    game->KillGameClock(true);
    EXPECT_TRUE(calls.empty());
    // A reset reports the cleared clock to the view even though the clock was already stopped
    // quietly.
    game->OnResetGameEngine();
    EXPECT_EQ(calls, (std::vector<std::string>{"clock 65535 0"}));
}

TEST_F(GameModelTest, LeavingUnseatedGoesBackThroughTheHall) {
    feed(MDM_GR_CONFIG, SUB_GR_CONFIG_SERVER, configRecord(10, 5));
    feed(MDM_GR_USER, SUB_GR_USER_ENTER, userRecord(kMe));
    auto game = makeGame();
    game->table->inGaming = false;
    // Starts a clock so that the test can see leaving stop it.
    game->SetGameClock(1, 3, 10);
    EXPECT_TRUE(game->onKeyBack());
    EXPECT_EQ(hall->calls, (std::vector<std::string>{"dismissPopWait", "onKeyBack"}));
    EXPECT_TRUE(frame->sendsLog().empty()) << "no stand-up";
    EXPECT_FALSE(game->isClockRunning());
    // A seated player's leave has a part that runs one second later; waiting two seconds shows
    // that an unseated leave has none.
    step(2.0);
    EXPECT_EQ(hall->calls.size(), 2u);
}

TEST_F(GameModelTest, LeavingARunningHandAsksOnceAndOnlyAConfirmationLeaves) {
    testsupport::useStagedPackages();
    // Set before the first question, as the dialog is built from the client's copy of the package.
    base::appdf().addbasepath = "base/res/";
    room(5, 2);
    auto game = makeGame();
    game->table->inGaming = true;
    // Counts dialogs among the controller's direct children, so a second one would be noticed even
    // if exitQuery still returned the first.
    const auto questions = [&] {
        int n = 0;
        for (const auto& child : game->getChildren()) {
            n += std::dynamic_pointer_cast<base::QueryDialog>(child) ? 1 : 0;
        }
        return n;
    };
    EXPECT_TRUE(game->onKeyBack());
    const auto first = std::dynamic_pointer_cast<base::QueryDialog>(game->exitQuery());
    ASSERT_TRUE(first);
    EXPECT_EQ(first->getParent(), game.get());
    EXPECT_EQ(first->copy(), base::PackageCopy::Client);
    EXPECT_FALSE(first->_canTouchOutside);
    const auto text = yl().getLanguage(GameModel::kLeaveQuestionKey);
    // Guards the search below: an empty text would match any empty label and prove nothing.
    EXPECT_FALSE(text.empty());
    bool shown = false;
    first->visitInDrawOrder([&](engine::Node& node) {
        if (const auto* label = dynamic_cast<engine::Label*>(&node)) {
            shown = shown || label->getString() == text;
        }
    });
    EXPECT_TRUE(shown) << "the question shows the language text";
    EXPECT_TRUE(game->onKeyBack());
    EXPECT_EQ(questions(), 1) << "one question at a time";

    // A touch outside does nothing; the close button forgets the question and stays.
    engine::Director::getInstance().advance(0.6);
    engine::Director::getInstance().tap(5, 5);
    engine::Director::getInstance().step(0);
    EXPECT_EQ(game->exitQuery(), first);
    // Calls the dialog's handler directly, so the result does not depend on where the button is
    // drawn.
    first->onButtonClickedEvent(base::QueryDialog::BT_CANCEL, nullptr);
    EXPECT_FALSE(game->exitQuery());
    EXPECT_TRUE(hall->calls.empty());

    game->onQueryExitGame();
    const auto second = std::dynamic_pointer_cast<base::QueryDialog>(game->exitQuery());
    ASSERT_TRUE(second);
    // The cancelled question was forgotten, so asking again builds a new dialog instead of
    // returning the old one.
    EXPECT_NE(second, first);
    second->onButtonClickedEvent(base::QueryDialog::BT_CONFIRM, nullptr);
    EXPECT_FALSE(game->exitQuery());
    ASSERT_FALSE(hall->calls.empty());
    EXPECT_EQ(hall->calls[0], "showPopWait") << "seated: the forced stand-up";

    // Forced: no question.
    hall->calls.clear();
    auto other = makeGame();
    other->table->inGaming = true;
    other->onQueryExitGame(true);
    EXPECT_FALSE(other->exitQuery());
    ASSERT_FALSE(hall->calls.empty());
    EXPECT_EQ(hall->calls[0], "showPopWait");
}

TEST_F(GameModelTest, TheGameModulesLoadByTheirNames) {
    // The fixture does not register the modules, so the test has to do it before requiring them by
    // name.
    client::registerClientModules();
    auto& registry = base::ModuleRegistry::instance();
    for (const char* name :
         {"client.src32.gamemodel.GameModel", "client.src64.plaza.models.GameFrameEngine"}) {
        SCOPED_TRACE(name);
        EXPECT_NO_THROW(registry.require(name));
        EXPECT_TRUE(registry.isLoaded(name));
    }
}

class GameModelLeaveTest : public GamePlatformTest {};

TEST_F(GameModelLeaveTest, LeavingWhileSeatedStandsUpAndClosesTheRoomASecondLater) {
    // Tables of two players let a hand begin with few users, which the test needs because the
    // stand-up has to happen during a hand.
    auto& silver = room(kSilverServer);
    silver.setTiming(stillTables());
    silver.setTablePlayers(2);
    const auto alice = makePlayer("alice", 2000);
    const auto id = static_cast<uint32_t>(alice.userId);
    logOn(alice);
    auto scene = engine::Scene::create();
    engine::Director::getInstance().runWithScene(scene);
    auto hall = std::make_shared<FakeHall>();
    enter(kSilverIndex);
    ASSERT_TRUE(heard("onEnterTable"));
    // The hall shows the game page: the controller becomes the view frame.
    auto game = GameModel::create<TestGame>(frame, hall);
    scene->addChild(game);
    frame->setViewFrame(game);
    // Waits for the server to start the hand. Pressing back earlier would test leaving a table
    // where nobody plays yet.
    ASSERT_TRUE(env.pumpUntil([&] { return frame->GetMeUserItem()->cbUserStatus == US_PLAYING; }));
    game->table->inGaming = false; // the view's answer: leave at once

    EXPECT_TRUE(game->onKeyBack());
    // Only the wait is shown so far; the rest of the leave follows after the delay.
    EXPECT_EQ(hall->calls, (std::vector<std::string>{"showPopWait"}));
    ASSERT_FALSE(frame->sendsLog().empty());
    EXPECT_EQ(frame->sendsLog().back(), (BaseFrame::SendRecord{MDM_GR_USER, SUB_GR_USER_STANDUP, 5, 201}));
    // The server takes the forced stand-up during the hand and answers with the own status.
    ASSERT_TRUE(env.pumpUntil([&] { return frame->GetTableID() == INVALID_TABLE; }));
    EXPECT_EQ(frame->GetMeUserItem()->cbUserStatus, US_FREE);
    EXPECT_EQ(hall->calls, (std::vector<std::string>{"showPopWait"})) << "the answer starts no second leave";
    EXPECT_TRUE(frame->isSocketServer());

    // Together with the next advance this brackets the delay: the connection is open at 0.99 s and
    // closed at 1.01 s.
    engine::Director::getInstance().advance(0.99);
    EXPECT_TRUE(frame->isSocketServer()) << "closed only after 1 s";
    engine::Director::getInstance().advance(0.02);
    EXPECT_EQ(hall->calls,
              (std::vector<std::string>{"showPopWait", "dismissPopWait", "queryUserScoreInfo none silent",
                                        "dismissPopWait", "onChangeShowMode 1"}));
    EXPECT_FALSE(frame->isSocketServer());
    // A user the server no longer lists counts as stood up, as does one listed without a table.
    const auto state = silver.userState(id);
    EXPECT_TRUE(!state || state->table == INVALID_TABLE) << "the user stood up at the server";
}

} // namespace
