// The real program at a Joker table, tapped as a player would: a guest logs on, taps the Joker tile
// until the game's own package is installed, enters a room, closes the introduction panel of the first
// Joker table, bets whenever the bet button shows, plays three hands against the table's bots and leaves
// to the game list. The guest's wallet holds what the hands settled.

#include "tests/program/TableRoad.h"

#include <filesystem>
#include <set>

namespace {

using programtest::TableRoadTest;

class JokerRoadTest : public TableRoadTest {
protected:
    JokerRoadTest()
        : TableRoadTest(211) {}

    // The images shown (with all their ancestors) in the tree.
    static std::set<std::string> shownImages(const nlohmann::json& tree) {
        std::set<std::string> out;
        collect(tree, out);
        return out;
    }

private:
    static void collect(const nlohmann::json& node, std::set<std::string>& out) {
        if (!node.is_object() || !node.value("visible", false)) {
            return;
        }
        if (const std::string image = node.value("image", ""); !image.empty()) {
            out.insert(image);
        }
        if (const auto it = node.find("children"); it != node.end() && it->is_array()) {
            for (const auto& child : *it) {
                collect(child, out);
            }
        }
    }
};

TEST_F(JokerRoadTest, AGuestDownloadsTheJokerGamePlaysThreeHandsAndLeavesToTheGameList) {
    // The Joker package has had an update since the Teen Patti package was published.
    platform.publisher().publish("211", {{"language/notes.txt", std::string("joker")}});
    const int64_t version = platform.publisher().version("211");
    ASSERT_NE(version, platform.publisher().version("201"));
    const auto run = runScript(programtest::guestToRoomScript("btn_2") +
                                   "# the first Joker table on this device shows its introduction panel\n"
                                   "wait panel_first 120\n"
                                   "dump @OUT@/first.json\n"
                                   "whenever img/btn_ok\n"
                                   "gone panel_first 30\n"
                                   "whenever img/btn_ok off\n"
                                   "# the menu's settings, with the version of the Joker package\n"
                                   "tablemenu\n"
                                   "wait panel_menu/btn_setting 10\n"
                                   "sleep 1.1\n"
                                   "tap panel_menu/btn_setting\n"
                                   "wait text_versions 10\n"
                                   "dump @OUT@/settings.json\n"
                                   "tap quindalo_setting/node_item/btn_close\n"
                                   "gone quindalo_setting 10\n"
                                   "# at the table, on my first turn\n"
                                   "wait btn_bet 120\n"
                                   "dump @OUT@/table.json\n" +
                                   threeHandsScript("btn_2"),
                               300);
    ASSERT_EQ(run.exitCode, 0) << run.log;

    // The game came from its own package, unpacked in the client's writable folder.
    EXPECT_TRUE(std::filesystem::exists(writable() + "/download/211/res/zjh_scene.csb"));

    // Every hand the guest played is booked in its wallet.
    expectWalletHoldsTheHands(3);

    // The introduction panel over the table, with the game's name in the top bar.
    const auto first = readJson("first.json");
    const auto* view = findShown(first, "GameViewLayer");
    ASSERT_NE(view, nullptr);
    const auto* panel = findShown(*view, "panel_first");
    ASSERT_NE(panel, nullptr);
    EXPECT_NE(findShown(*panel, "btn_ok"), nullptr);
    EXPECT_NE(findShown(*panel, "btn_close"), nullptr);
    const auto* title = findShown(*view, "text_game");
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->value("text", ""), "Joker");

    // The settings popup of the table gives the Joker package's version in the game's place.
    const auto settings = readJson("settings.json");
    const auto* versions = findShown(settings, "text_versions");
    ASSERT_NE(versions, nullptr);
    const std::string line = versions->value("text", "");
    std::vector<std::string> parts;
    for (size_t from = 0, dot = 0; dot != std::string::npos; from = dot + 1) {
        dot = line.find('.', from);
        parts.push_back(line.substr(from, dot == std::string::npos ? std::string::npos : dot - from));
    }
    ASSERT_GE(parts.size(), 5u) << line;
    EXPECT_EQ(parts[3], std::to_string(version)) << line;
    EXPECT_TRUE(std::filesystem::exists(writable() + "/download/211/res/language/notes.txt"));

    // On the guest's first turn, blind: the first card shows the big joker face up, the others their backs.
    const auto table = readJson("table.json");
    view = findShown(table, "GameViewLayer");
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(findShown(*view, "panel_first"), nullptr);
    const auto* cards = findShown(*view, "area3");
    ASSERT_NE(cards, nullptr);
    const std::string expected[] = {"poker_142_bk.png", "poker_bk.png", "poker_bk.png"};
    for (int i = 1; i <= 3; ++i) {
        const auto* card = findShown(*cards, "card" + std::to_string(i));
        ASSERT_NE(card, nullptr) << i;
        EXPECT_TRUE(shownImages(*card).contains(expected[i - 1])) << "card " << i;
    }
    EXPECT_FALSE(shownImages(*findShown(*cards, "card1")).contains("poker_bk.png"));

    // Back at the game list.
    const auto list = readJson("list.json");
    EXPECT_NE(findShown(list, "btn_2"), nullptr);
    EXPECT_EQ(findShown(list, "GameViewLayer"), nullptr);
}

} // namespace
