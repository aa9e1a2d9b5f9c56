// The room selection page (cash and practice tabs over the room table, the entry-score check and the
// hand-over to the hall), the room strip layer, and both pages made by the hall's screen factory.

#include "base/ModuleRegistry.h"
#include "client/plaza/views/HallScene.h"
#include "client/plaza/views/ScreenModules.h"
#include "client/plaza/views/layer/plaza/RoomListLayerEx.h"
#include "client/plaza/views/layer/room/RoomLayer.h"
#include "client/plaza/views/layer/room/RoomLayerEx.h"
#include "engine/ImageView.h"
#include "engine/ScrollView.h"
#include "engine/Sprite.h"
#include "engine/Text.h"
#include "tests/client/GameListSupport.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <ostream>
#include <string>
#include <vector>

namespace {

using client::GlobalSwitch;
using client::GlobalUserItem;
using client::YL;
using gamelisttest::room;
using nlohmann::json;

// Leading part of the picture names that the page tests compare as whole strings, so it has to
// match the path the page gives its sprites, character for character.
constexpr const char* kImages = "plaza/plazz/roomLayer/";

// Builds the full name a sprite reports: image(7) gives "plaza/plazz/roomLayer/room_image7.png".
std::string image(int n) {
    return std::string(kImages) + "room_image" + std::to_string(n) + ".png";
}

// Makes a new entry on each call, so a test can rename it or have its rooms sorted without
// touching another test's entry. The kind 201 set here comes back as the first half of started
// rooms such as "201/102".
std::shared_ptr<base::GameListItem> teenPattiEntry(const json& rooms = gamelisttest::teenPattiRooms()) {
    auto entry = std::make_shared<base::GameListItem>();
    entry->KindID = "201";
    entry->gameid = 201;
    entry->GameName = "Teen Patti";
    entry->Module = "download/201/";
    gamelisttest::giveRooms(*entry, rooms);
    return entry;
}

// The middle of a node, in world coordinates.
engine::Vec2 middleOf(const engine::Node& node) {
    // Half the content size is a point in the node's own space; converting it takes in the
    // position and scale of the node and its parents, which a tap needs since the director takes a
    // point and not a node.
    const auto size = node.getContentSize();
    return node.convertToWorldSpace({size.width / 2, size.height / 2});
}

// ASSERT_TRUE needs a function returning void, and on a null node it leaves only this helper: the
// failure is recorded and the calling test goes on with its next line.
void tapNode(const std::shared_ptr<engine::Node>& node) {
    ASSERT_TRUE(node);
    const auto at = middleOf(*node);
    auto& director = engine::Director::getInstance();
    director.tap(at.x, at.y);
    // A frame of zero length runs after the tap, so the caller can look at the result without
    // virtual time having moved on.
    director.step(0);
}

// The layout loaded cleanly and every picture it names, and the page sets, was found.
bool layoutComplaints(const testsupport::ClientEnvironment& env) {
    // True means that something was logged as wrong, so the tests expect false after opening a
    // page.
    return env.logged("layout file") || env.logged("unknown key") || env.logged("image not found");
}

// Fixture for the room page. The hall, the scene and the environment come from PagesTest; open()
// sets page, and the lookups below dereference it, so a test has to call open() before using them.
class RoomPageTest : public gamelisttest::PagesTest {
protected:
    // The default argument is evaluated anew on each call, so every open() without an argument
    // shows its own entry. The entry is taken by value, which leaves the caller's pointer usable
    // after the move. EXPECT is used because ASSERT cannot stand in a function that returns a
    // value; a page that could not be made comes back as null.
    client::roomex::RoomLayer::Ptr open(std::shared_ptr<base::GameListItem> entry = teenPattiEntry()) {
        page = client::roomex::RoomLayer::create(hall, std::move(entry));
        EXPECT_TRUE(page);
        if (page) {
            scene->addChild(page);
            engine::Director::getInstance().step(0);
        }
        return page;
    }

    // Gives null for a name the background doesn't have. The helpers below turn that into an empty
    // name or false, so a true result from enabled() or shown() also proves that the node exists.
    std::shared_ptr<engine::Node> bgChild(const std::string& name) const {
        return page->background()->getChildByName(name);
    }
    // Empty both when the node is missing and when it is not a Sprite.
    std::string picture(const std::string& name) const {
        auto sprite = std::dynamic_pointer_cast<engine::Sprite>(bgChild(name));
        return sprite ? sprite->getImageName() : "";
    }
    bool enabled(const std::string& name) const {
        auto widget = std::dynamic_pointer_cast<engine::Widget>(bgChild(name));
        return widget && widget->isEnabled();
    }
    bool shown(const std::string& name) const { return bgChild(name) && bgChild(name)->isVisible(); }

    // The texts of every row shown: name, players, cell score, entry.
    std::vector<std::vector<std::string>> rows() const {
        // Reads the cells the table is showing now, so the result follows the selected tab. A
        // missing label gives "?", which makes the comparison fail at that column instead of
        // dereferencing null.
        std::vector<std::vector<std::string>> out;
        for (const auto& cell : page->tableView()->getShownCells()) {
            std::vector<std::string> row;
            for (const char* name : {"room_name", "room_players", "room_cell", "room_enter"}) {
                auto label = cell->getChildByName<engine::Label>(name);
                row.push_back(label ? label->getString() : "?");
            }
            out.push_back(row);
        }
        return out;
    }
    // Rows count from 0 within the selected tab. Null when the table has no cell for the row,
    // which tapNode() then reports as a failure.
    std::shared_ptr<engine::Node> enterButton(long row) const {
        auto cell = page->tableView()->cellAtIndex(row);
        return cell ? cell->getChildByName("btn_enter") : nullptr;
    }

    client::roomex::RoomLayer::Ptr page;
};

// Goes from cash to practice and back through real taps. Each tab is checked by its rows, title
// pictures, button states and backgrounds, as these have to change together.
TEST_F(RoomPageTest, OpensOnTheCashTabAndThePracticeTabSwapsTheLists) {
    open();
    EXPECT_FALSE(layoutComplaints(env));
    EXPECT_FALSE(page->mRoomViewFree);
    EXPECT_EQ(rows(), (std::vector<std::vector<std::string>>{{"Bronze", "5", "₹1", "₹50"},
                                                             {"Silver", "5", "₹10", "₹500"}}));
    // Each title has two pictures, one for each state of its tab: cash shows 1 when selected and 2
    // when not, practice shows 8 when selected and 7 when not.
    EXPECT_EQ(picture("SpRoomName_1"), image(1));
    EXPECT_EQ(picture("SpRoomName_2"), image(7));
    // The button of the selected tab is disabled and the other one enabled, so a tap can only lead
    // to the tab that is not showing.
    EXPECT_FALSE(enabled("BtnRoom_1"));
    EXPECT_TRUE(enabled("BtnRoom_2"));
    EXPECT_TRUE(shown("SpRoomBg_1"));
    EXPECT_FALSE(shown("SpRoomBg_2"));
    // The table takes its view size from Panel_2 in the layout, so resizing that panel changes the
    // table as well.
    const auto size = page->tableView()->getViewSize();
    EXPECT_EQ(size.width, bgChild("Panel_2")->getContentSize().width);
    EXPECT_EQ(size.height, bgChild("Panel_2")->getContentSize().height);

    tapNode(bgChild("BtnRoom_2"));
    EXPECT_TRUE(page->mRoomViewFree);
    // Despite its name, this field holds the number of rooms in the list shown: one practice room
    // here, and the number of cash rooms when the page opens on the cash tab.
    EXPECT_EQ(page->mRoomViewIndex, 1);
    EXPECT_EQ(rows(), (std::vector<std::vector<std::string>>{{"Practice", "5", "₹1", "Free"}}));
    EXPECT_EQ(picture("SpRoomName_1"), image(2));
    EXPECT_EQ(picture("SpRoomName_2"), image(8));
    EXPECT_TRUE(enabled("BtnRoom_1"));
    EXPECT_FALSE(enabled("BtnRoom_2"));
    EXPECT_FALSE(shown("SpRoomBg_1"));
    EXPECT_TRUE(shown("SpRoomBg_2"));

    tapNode(bgChild("BtnRoom_1"));
    EXPECT_FALSE(page->mRoomViewFree);
    EXPECT_EQ(rows().size(), 2u);
    // The page never sends its own navigation for a tab.
    EXPECT_TRUE(hall->calls.empty());
}

TEST_F(RoomPageTest, TheStoreReviewEditionShowsThePracticeRoomAloneWithBareAmounts) {
    // The switch is set before open(), as the page takes its tabs and amount texts from it while
    // it is built. The ASSERT below makes sure that index 1 really turns "roomlist" off, without
    // which the rest would test the normal page.
    GlobalSwitch().setIndex(1);
    ASSERT_FALSE(GlobalSwitch().getValue("roomlist"));
    open();
    EXPECT_TRUE(page->mRoomViewFree);
    EXPECT_EQ(rows(), (std::vector<std::vector<std::string>>{{"Practice", "5", "1", "Free"}}));
    // With a single list there is no tab to change to, so both buttons are disabled, the visible
    // one included.
    EXPECT_FALSE(enabled("BtnRoom_1"));
    EXPECT_FALSE(enabled("BtnRoom_2"));
    for (const char* name : {"BtnRoom_1", "SpRoomName_1", "SpRoomBg_1"}) {
        EXPECT_FALSE(shown(name)) << name;
    }
    for (const char* name : {"BtnRoom_2", "SpRoomName_2", "SpRoomBg_2"}) {
        EXPECT_TRUE(shown(name)) << name;
        // The three practice nodes move to one common x once the cash side is hidden.
        EXPECT_EQ(bgChild(name)->getPositionX(), 667) << name;
    }
}

// The room with the lowest sort id becomes the practice room and the others are cash rooms, in
// sort order. In the first case the ids 3, 1, 2 belong to servers 103, 101, 102, which gives
// practice 101 and cash 102, 103. A lone room counts as practice and leaves the cash list empty.
TEST_F(RoomPageTest, TheRoomsAreSortedAndSplitIntoPracticeAndCash) {
    struct Case {
        const char* name;
        json rooms;
        std::vector<int> practice; // server ids
        std::vector<int> cash;
    };
    const std::vector<Case> cases = {
        {"unsorted",
         json::array({room(103, 201, 3, "Silver", 10, 500), room(101, 201, 1, "Practice", 1, 0),
                      room(102, 201, 2, "Bronze", 1, 50)}),
         {101},
         {102, 103}},
        {"one room", json::array({room(105, 201, 4, "Crowd", 1, 0)}), {105}, {}},
        {"no rooms", json::array(), {}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto entry = teenPattiEntry(c.rooms);
        open(entry);
        std::vector<int> practice, cash;
        for (const auto& r : page->practiceRooms()) {
            practice.push_back(r.wServerID);
        }
        for (const auto& r : page->cashRooms()) {
            cash.push_back(r.wServerID);
        }
        EXPECT_EQ(practice, c.practice);
        EXPECT_EQ(cash, c.cash);
        // The page opens on the cash list here even when that list is empty, so the expected
        // values are 2, 0 and 0.
        EXPECT_EQ(page->mRoomViewIndex, static_cast<long>(c.cash.size()));
        // The entry's own list is sorted in place.
        if (!c.practice.empty()) {
            // The page works on the list the entry points to, not on a private copy: in the
            // unsorted case its first element changes from server 103 to 101. Other users of the
            // same entry therefore see the new order.
            EXPECT_EQ((*entry->roomls)[0]["wServerID"], c.practice[0]);
        }
        // Takes this case's page off the scene, so that the next one is opened without an older
        // page lying under it.
        page->removeFromParent();
    }
}

TEST_F(RoomPageTest, TheSpecialGameHasItsOwnTitlePicture) {
    auto entry = teenPattiEntry();
    open(entry);
    // Kept so the test can show further down that the ordinary title is a different picture;
    // otherwise finding picture 11 would prove nothing about the name check.
    const std::string usual = picture("RoomName");
    page->removeFromParent();

    // The same entry is opened a second time with only its name changed, so the name alone must
    // decide the title picture.
    entry->GameName = client::roomex::RoomLayer::kSpecialTitleGame;
    open(entry);
    EXPECT_NE(usual, image(11));
    EXPECT_EQ(picture("RoomName"), image(11));
    EXPECT_EQ(bgChild("RoomName")->getContentSize().width, 159);
    EXPECT_EQ(bgChild("RoomName")->getContentSize().height, 39);
}

TEST_F(RoomPageTest, TheCloseButtonReturnsToTheGameList) {
    open();
    tapNode(bgChild("BtnClose"));
    // Compares the whole list of calls, so a second call would fail too. ASSERT stops the test
    // here if the list is empty, before calls[0] is read.
    ASSERT_EQ(hall->ops(), std::vector<std::string>{"onChangeShowMode"});
    EXPECT_EQ(hall->calls[0].number, YL::SCENE_ROOMLIST);
}

// A row's enter button: the player's score against the room's entry score.
struct EnterCase {
    const char* name;
    bool practiceTab;
    long row;
    double score;
    // The complete list of calls the hall must have received, in order, and not just one that has
    // to be among them.
    std::vector<std::string> ops;
    std::string text; // the dialog text, or the started room "kind/server"
    // The sort id of the room entered, not its row: row 0 of the cash tab is the room with sort id
    // 2. It is -1 when entry is refused.
    int roomIndex;    // nCurRoomIndex afterwards
};

// Named by its case in test listings.
void PrintTo(const EnterCase& c, std::ostream* os) {
    *os << c.name;
}

class RoomEnterTest : public RoomPageTest, public ::testing::WithParamInterface<EnterCase> {};

// Opens the page, chooses the tab, taps the row's button and compares what the hall was told with
// what was left in the global user item.
TEST_P(RoomEnterTest, ChecksTheEntryScoreAndHandsTheRoomToTheHall) {
    const auto& c = GetParam();
    // The practice room here asks for an entry score too: its row shows "Free" all the same.
    auto rooms = gamelisttest::teenPattiRooms();
    // Element 0 is server 101, the practice room. It stays on the practice tab with an entry score
    // above zero, so the split between the tabs does not depend on the price.
    rooms[0]["lEnterScore"] = 10.5;
    open(teenPattiEntry(rooms));
    // The score is set after the page was opened, so the check has to read it at the moment of the
    // tap.
    GlobalUserItem().lUserScore = c.score;
    if (c.practiceTab) {
        page->selectGameRoom(true);
        EXPECT_EQ(rows()[0][3], "Free");
    }
    tapNode(enterButton(c.row));
    EXPECT_EQ(hall->ops(), c.ops);
    // Either branch may be skipped without a failure, as the comparison of ops above has already
    // settled which call must have come.
    if (const auto* fail = hall->last("onLogonRoomGoldFail")) {
        EXPECT_EQ(fail->text, c.text);
        // A refused entry must leave no current room behind.
        EXPECT_FALSE(GlobalUserItem().nCurRoomID);
    }
    if (const auto* start = hall->last("onStartGame")) {
        EXPECT_EQ(start->text, c.text);
    }
    EXPECT_EQ(GlobalUserItem().nCurRoomIndex, c.roomIndex);
}

const std::vector<std::string> kRefused = {"onLogonRoomGoldFail"};
const std::vector<std::string> kStarted = {"onStartGame"};

// The limit is inclusive: against an entry score of 50, 49.99 is refused and 50 is let in. The
// amount in the message has no trailing zeros, hence "50" and "10.5". The case names become parts
// of test names, so they must be unique and made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Scores, RoomEnterTest,
    ::testing::Values(EnterCase{"OneCentShort", false, 0, 49.99, kRefused,
                                "You need at least 50 to enter this room.", -1},
                      EnterCase{"ExactlyTheEntryScore", false, 0, 50, kStarted, "201/102", 2},
                      EnterCase{"TheDearerRoom", false, 1, 100000, kStarted, "201/103", 3},
                      EnterCase{"PracticeRoomAboveTheScore", true, 0, 5, kRefused,
                                "You need at least 10.5 to enter this room.", -1},
                      EnterCase{"PracticeRoomAffordable", true, 0, 10.5, kStarted, "201/101", 1}),
    [](const auto& p) { return std::string(p.param.name); });

// ---- Room strip ------------------------------------------------------------------------------------

class RoomStripTest : public gamelisttest::PagesTest {
protected:
    // Works like the page fixture's open(), but each test has to pass its entry. view() and
    // buttons() read from strip, so this must come first.
    client::roomstrip::RoomLayer::Ptr open(std::shared_ptr<base::GameListItem> entry) {
        strip = client::roomstrip::RoomLayer::create(hall, std::move(entry));
        EXPECT_TRUE(strip);
        if (strip) {
            scene->addChild(strip);
            engine::Director::getInstance().step(0);
        }
        return strip;
    }
    std::shared_ptr<engine::ScrollView> view() const {
        return strip->root()->getChildByName<engine::ScrollView>("scrollView");
    }
    // Keeps the order in which the children were added to the scroll view's inner container, which
    // the tests match against x positions from left to right. Children that are not widgets are
    // left out.
    std::vector<std::shared_ptr<engine::Widget>> buttons() const {
        std::vector<std::shared_ptr<engine::Widget>> out;
        for (const auto& child : view()->getInnerContainer()->getChildren()) {
            if (auto w = std::dynamic_pointer_cast<engine::Widget>(child)) {
                out.push_back(w);
            }
        }
        return out;
    }
    static std::string text(const std::shared_ptr<engine::Node>& button, const char* name) {
        auto t = button->getChildByName<engine::Text>(name);
        return t ? t->getString() : "?";
    }

    // Sort ids 3, 1, 2 as the entry lists them.
    static json unsortedRooms() {
        return json::array({room(103, 201, 3, "Silver", 10, 500, 3), room(101, 201, 1, "Practice", 1, 0, 1),
                            room(102, 201, 2, "Bronze", 2, 50, 2)});
    }

    client::roomstrip::RoomLayer::Ptr strip;
};

// Sorting turns the ids 3, 1, 2 into 1, 2, 3 and the first is passed over, so the tags are 2 and
// 3. Positions are counted over the buttons made, not over the rooms: 20 + 260 * 0 and 20 + 260 *
// 1.
TEST_F(RoomStripTest, WithTheSwitchOnEveryRoomButTheFirstGetsAButton) {
    open(teenPattiEntry(unsortedRooms()));
    EXPECT_FALSE(layoutComplaints(env));
    const auto list = buttons();
    ASSERT_EQ(list.size(), 2u);
    const int tags[] = {2, 3};
    const float xs[] = {20, 280};
    const char* cells[] = {"2", "10"};
    const char* entries[] = {"50", "500"};
    for (size_t i = 0; i < list.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(list[i]->getTag(), tags[i]);
        EXPECT_EQ(list[i]->getPositionX(), xs[i]);
        EXPECT_EQ(list[i]->getPositionY(), 149);
        EXPECT_TRUE(list[i]->isVisible());
        EXPECT_EQ(text(list[i], "label"), cells[i]);
        EXPECT_EQ(text(list[i], "txt_score"), entries[i]);
        EXPECT_FALSE(list[i]->getChildByName("shade")->isVisible());
        EXPECT_FALSE(list[i]->getChildByName("sp_lock")->isVisible());
    }
}

TEST_F(RoomStripTest, TheStripIsAsWideAsItsRooms) {
    json rooms = json::array();
    for (int i = 1; i <= 6; ++i) {
        rooms.push_back(room(100 + i, 201, i, "Room", i, i * 10, i));
    }
    open(teenPattiEntry(rooms));
    // The width counts all six rooms although the first gets no button: 40 + 260 * 6 = 1600, while
    // the fifth and last button stands at 20 + 260 * 4 = 1060.
    const auto inner = view()->getInnerContainerSize();
    EXPECT_EQ(inner.width, 40 + 260 * 6);
    EXPECT_EQ(inner.height, 318);
    EXPECT_EQ(buttons().size(), 5u);
    EXPECT_EQ(buttons().back()->getPositionX(), 20 + 260 * 4);
}

// The opposite choice to the switch being on: only the first room gets a button, and it takes the
// first position. Its entry score is written as the number 0, where the room page writes "Free".
TEST_F(RoomStripTest, WithTheSwitchOffOnlyThePracticeRoom) {
    GlobalSwitch().setIndex(1);
    open(teenPattiEntry(unsortedRooms()));
    const auto list = buttons();
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0]->getTag(), 1);
    EXPECT_EQ(list[0]->getPositionX(), 20);
    EXPECT_EQ(text(list[0], "txt_score"), "0");
}

TEST_F(RoomStripTest, ARoomButtonChecksTheScoreOnReleaseOnly) {
    open(teenPattiEntry(unsortedRooms()));
    // The practice room has no button while the switch is on, so the first button is Bronze,
    // server 102 with an entry score of 50.
    auto bronze = buttons()[0];
    // A leftover value that the tap has to clear; starting from an unset one would not show
    // whether the button touches it.
    GlobalUserItem().nCurCGameId = 77;
    GlobalUserItem().lUserScore = 10;
    auto& director = engine::Director::getInstance();
    const auto at = middleOf(*bronze);

    // A press that slides away is cancelled: back to scale 1, nothing entered.
    director.touchDown(at.x, at.y);
    director.step(0);
    // The press shrinks or grows the button to btscale as soon as the finger is down, before
    // anything is decided about entering.
    EXPECT_FLOAT_EQ(bronze->getScale(), static_cast<float>(YL::btscale));
    director.touchMove(at.x + 60, at.y);
    director.step(0);
    director.touchUp(at.x + 60, at.y);
    director.step(0);
    EXPECT_FLOAT_EQ(bronze->getScale(), 1);
    EXPECT_TRUE(hall->calls.empty());

    tapNode(bronze);
    ASSERT_EQ(hall->ops(), std::vector<std::string>{"onLogonRoomGoldFail"});
    EXPECT_EQ(hall->calls[0].text, "You need at least 50 to enter this room.");
    // Rooms from the HTTP list carry no game id.
    EXPECT_FALSE(GlobalUserItem().nCurCGameId);

    // Exactly the entry score is enough here as well, the same inclusive limit as on the room
    // page.
    GlobalUserItem().lUserScore = 50;
    tapNode(bronze);
    EXPECT_EQ(hall->last("onStartGame")->text, "201/102");
    EXPECT_EQ(GlobalUserItem().nCurRoomIndex, 2);
}

// The resulting stack from back to front is btn_2 to btn_4, the panel, btn_1, then the scroll
// view. The panel thus covers the tiles of the other games but not the one whose rooms are listed.
TEST_F(RoomStripTest, TheBackdropReturnsToTheGameListAndTheEntrysTileStandsAboveIt) {
    open(teenPattiEntry(unsortedRooms()));
    auto root = strip->root();
    const int panelZ = root->getChildByName("panel")->getLocalZOrder();
    EXPECT_GT(root->getChildByName("btn_1")->getLocalZOrder(), panelZ);
    for (const char* other : {"btn_2", "btn_3", "btn_4"}) {
        EXPECT_LT(root->getChildByName(other)->getLocalZOrder(), panelZ) << other;
    }
    EXPECT_GT(root->getChildByName("scrollView")->getLocalZOrder(),
              root->getChildByName("btn_1")->getLocalZOrder());
    auto background = root->getChildByName<engine::ImageView>("bg_scrollView");
    EXPECT_EQ(background->getImage().name, "plaza/plazzNew/bg_scrollView2.png");

    // A touch on the backdrop, away from the tiles and the strip.
    auto& director = engine::Director::getInstance();
    director.tap(667, 740);
    director.step(0);
    ASSERT_FALSE(hall->calls.empty());
    EXPECT_EQ(hall->calls[0].op, "onChangeShowMode");
    EXPECT_EQ(hall->calls[0].number, YL::SCENE_ROOMLIST);
}

// ---- The hall's screen factory ----------------------------------------------------------------------

TEST_F(RoomPageTest, TheHallsScreenFactoryMakesBothPagesForTheHall) {
    auto app = base::MyApp::create();
    // A real HallScene replaces the fixture's recording hall, because the factory makes these
    // pages for that type and returns null for a plain ViewBase.
    auto realHall = base::ViewBase::make<client::HallScene>(*app, "HallScene");
    auto& registry = base::ModuleRegistry::instance();

    client::ScreenArgs quick;
    quick.param = true;
    auto list = client::createScreen(client::clientModule(client::screens::RoomListLayer), realHall, quick);
    EXPECT_TRUE(std::dynamic_pointer_cast<client::RoomListLayer>(list));
    // The game list's module brings the room strip layer with it.
    EXPECT_TRUE(registry.isLoaded(client::roomstrip::RoomLayer::kModuleName));

    const auto roomModule = client::clientModule(client::screens::RoomLayer);
    EXPECT_FALSE(client::createScreen(roomModule, realHall)); // no game to show
    // The factory takes the game from the hall's gameInfo, so it must be set before the room page
    // is asked for. The same call gave null just above while it was empty.
    realHall->gameInfo = teenPattiEntry();
    auto rooms =
        std::dynamic_pointer_cast<client::roomex::RoomLayer>(client::createScreen(roomModule, realHall));
    ASSERT_TRUE(rooms);
    // Two cash rooms show that the entry set on the hall reached the page.
    EXPECT_EQ(rooms->cashRooms().size(), 2u);

    // Only the hall makes them.
    auto other = base::ViewBase::make<base::ViewBase>(*app, "Other");
    EXPECT_FALSE(client::createScreen(roomModule, other));
}

} // namespace
