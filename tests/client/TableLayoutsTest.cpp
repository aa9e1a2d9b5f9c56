// The layout files of the table components as the build stages them: each loads without a warning
// (no unknown key, no missing image) and holds every widget its component looks up.

#include "base/app/models/AppDF.h"
#include "engine/CSLoader.h"
#include "tests/support/ClientEnvironment.h"
#include "tests/support/StagedPackages.h"

#include <gtest/gtest.h>

namespace {

// The node at a path of names below the root ("bg_kuang/head_bg"), or null.
std::shared_ptr<engine::Node> at(const std::shared_ptr<engine::Node>& root, const std::string& path) {
    // Walks one name at a time, each found node becoming the parent for the next lookup. The loop
    // ends as soon as a lookup gives null, so a missing parent makes the result null and is not
    // dereferenced.
    std::shared_ptr<engine::Node> node = root;
    size_t start = 0;
    while (node && start <= path.size()) {
        const size_t end = path.find('/', start);
        // For "bg_kuang/head_bg" the first pass finds the slash at 8 and looks up "bg_kuang"; the
        // second starts at 9, finds no slash, takes the rest and leaves the loop.
        node = node->getChildByName(
            path.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos) {
            break;
        }
        start = end + 1;
    }
    return node;
}

// Counts from 1 up to and including count: a count of 8 with the suffix "/Text_val" gives
// chat_bg/chatText1/Text_val to chat_bg/chatText8/Text_val.
std::vector<std::string> numbered(const std::string& prefix, int count, const std::string& suffix = "") {
    std::vector<std::string> paths;
    for (int n = 1; n <= count; ++n) {
        paths.push_back(prefix + std::to_string(n) + suffix);
    }
    return paths;
}

TEST(TableLayoutsTest, EveryLayoutLoadsCleanlyWithTheWidgetsItsComponentLooksUp) {
    testsupport::ClientEnvironment env;
    testsupport::useStagedPackages();
    const auto& files = base::appdf().csb_res;
    struct Case {
        std::string file;
        std::vector<std::string> widgets;
    };
    std::vector<Case> cases = {
        {"GameChat/GameChat.csb", {"chat_btn", "emoji_btn", "emoji_bg", "chat_bg"}},
        {files.at("GameRoleInfo"), {"bg_kuang/head_bg", "bg_kuang/nick_text", "bg_kuang/role_gold"}},
        {files.at("SitRoleNode"),
         {"player_info/player_btn", "player_info/head_bg", "player_info/name_text",
          "player_info/score_text"}},
        {files.at("SitRoleNode2"),
         {"player_info/player_btn", "player_info/head_bg", "player_info/name_text",
          "player_info/img_bg/img_nu"}},
        {files.at("roomLayer"),
         {"root/panel", "root/scrollView", "root/bg_scrollView", "root/btn_item/label",
          "root/btn_item/txt_score", "root/btn_item/shade", "root/btn_item/sp_lock", "root/btn_1",
          "root/btn_2", "root/btn_3"}},
    };
    // The numbered widgets are added by case index, so the chat layout must stay first and the
    // role info second in the list above.
    for (const auto& path : numbered("emoji_bg/emoji", 12)) {
        cases[0].widgets.push_back(path);
    }
    for (const auto& path : numbered("chat_bg/chatText", 8, "/Text_val")) {
        cases[0].widgets.push_back(path);
    }
    for (const auto& path : numbered("bg_kuang/biaoqing_btn", 4)) {
        cases[1].widgets.push_back(path);
    }
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        // Drops the lines logged so far, so that a warning from one layout is not counted against
        // the next.
        env.clearLines();
        auto root = engine::CSLoader::createNode(c.file);
        // A layout that fails to load ends the test here, while a missing widget below is reported
        // by its path and the checks go on.
        ASSERT_TRUE(root);
        for (const auto& widget : c.widgets) {
            EXPECT_TRUE(at(root, widget)) << widget;
        }
        for (const auto& line : env.lines()) {
            EXPECT_EQ(line.find("[WARN]"), std::string::npos) << line;
            EXPECT_EQ(line.find("[ERROR]"), std::string::npos) << line;
        }
    }
}

} // namespace
