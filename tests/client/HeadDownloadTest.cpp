// Head images against the local platform: a custom head fetched, cached on disk and in the frame cache
// and reused; an unreadable download fetched again; the social-network picture uploaded (signed),
// stored by the server and served back as the player's custom head.
#include "client/external/HeadSprite.h"
#include "engine/Label.h"
#include "engine/ListView.h"
#include "tests/client/HeadTestSupport.h"
#include "tests/client/HttpRouteFixture.h"

#include <nlohmann/json.hpp>

#include <filesystem>

namespace {

using client::HeadSprite;
using headtest::shown;
using headtest::shownTexture;
using headtest::user;
namespace fs = std::filesystem;

class HeadDownloadTest : public routetest::HttpRouteTest {
protected:
    void SetUp() override {
        headtest::setUpHeads(env);
        HttpRouteTest::SetUp();
    }
    void TearDown() override {
        HttpRouteTest::TearDown();
        headtest::tearDownHeads();
    }

    // A picture stored as the account's custom head, as an upload would store it; its custom id.
    int64_t storeHead(int64_t userId, const std::string& bytes) {
        auto insert = platform.store().prepare("INSERT INTO head_images(user_id, content_type, image, "
                                               "uploaded_at) VALUES (?1, 'image/png', ?2, 0)");
        insert.bind(1, userId).bindBlob(2, bytes).run();
        return insert.lastInsertId();
    }
    void replaceHead(int64_t customId, const std::string& bytes) {
        platform.store()
            .prepare("UPDATE head_images SET image = ?2 WHERE custom_id = ?1")
            .bind(1, customId)
            .bindBlob(2, bytes)
            .run();
    }
    std::optional<std::string> storedHead(int64_t customId) {
        auto row = platform.store().prepare("SELECT image FROM head_images WHERE custom_id = ?1");
        row.bind(1, customId);
        if (!row.step()) {
            return std::nullopt;
        }
        return row.blob(0);
    }
    std::optional<int64_t> accountCustomId(int64_t userId) {
        auto row = platform.store().prepare("SELECT custom_id FROM accounts WHERE user_id = ?1");
        row.bind(1, userId);
        if (!row.step()) {
            return std::nullopt;
        }
        return row.integer(0);
    }
    std::string folder() const { return headtest::faceFolder(env, static_cast<uint32_t>(player.userId)); }
    uint32_t uid() const { return static_cast<uint32_t>(player.userId); }
    nlohmann::json index() {
        return nlohmann::json::parse(testsupport::readFile(folder() + HeadSprite::kIndexFile), nullptr,
                                     false);
    }
};

TEST_F(HeadDownloadTest, ACustomHeadIsFetchedOnceAndThenTakenFromTheCaches) {
    const auto old = storeHead(player.userId, headtest::pngBytes(64, 64));
    const auto current = storeHead(player.userId, headtest::pngBytes(300, 240));
    const std::string oldName = std::to_string(uid()) + "_custom_" + std::to_string(old) + ".qv";
    const std::string name = std::to_string(uid()) + "_custom_" + std::to_string(current) + ".qv";

    // The earlier custom head, fetched and indexed.
    auto first = HeadSprite::create(HeadSprite::NORMAL, user(uid(), static_cast<uint32_t>(old), 2), 100);
    ASSERT_TRUE(env.pumpUntil([&] { return shownTexture(*first) == folder() + oldName; }));
    EXPECT_EQ(index(), nlohmann::json::array({oldName}));

    // A new custom head replaces it: the old file goes, the index names the new one.
    auto head = HeadSprite::create(HeadSprite::CLIP, user(uid(), static_cast<uint32_t>(current), 2), 128);
    EXPECT_EQ(shown(*head), "Avatar2.png");
    EXPECT_FALSE(fs::exists(folder() + oldName));
    ASSERT_TRUE(env.pumpUntil([&] { return shownTexture(*head) == folder() + name; }));
    EXPECT_EQ(index(), nlohmann::json::array({name}));
    EXPECT_EQ(head->m_spRender->getContentSize(), engine::Size(100, 80));

    // With the server's copy gone, the same run shows the held frame at once...
    platform.store().prepare("DELETE FROM head_images").run();
    auto again = HeadSprite::create(HeadSprite::NORMAL, user(uid(), static_cast<uint32_t>(current), 2), 100);
    EXPECT_EQ(shownTexture(*again), folder() + name);
    EXPECT_EQ(again->m_downListener, nullptr);

    // ... and a new run (no frames held) shows the file on disk after its resize, without a download.
    base::ModuleRegistry::instance().unload("client.external.HeadSprite");
    engine::SpriteFrameCache::getInstance().reset();
    base::ModuleRegistry::instance().require("client.external.HeadSprite");
    auto nextRun =
        HeadSprite::create(HeadSprite::NORMAL, user(uid(), static_cast<uint32_t>(current), 2), 100);
    EXPECT_EQ(nextRun->m_downListener, nullptr);
    ASSERT_TRUE(env.pumpUntil([&] { return shownTexture(*nextRun) == folder() + name; }));
}

TEST_F(HeadDownloadTest, ADownloadThatIsNoImageIsDeletedAndFetchedAgainByTheNextHead) {
    const auto id = storeHead(player.userId, "<html>maintenance</html>");
    const std::string file = folder() + std::to_string(uid()) + "_custom_" + std::to_string(id) + ".qv";
    client::yl().isFileExit.emplace();

    auto head = HeadSprite::create(HeadSprite::NORMAL, user(uid(), static_cast<uint32_t>(id), 3), 100);
    ASSERT_TRUE(
        env.pumpUntil([&] { return fs::exists(folder() + HeadSprite::kIndexFile) && !fs::exists(file); }));
    engine::Director::getInstance().step(0);
    EXPECT_EQ(shown(*head), "Avatar3.png");

    replaceHead(id, headtest::pngBytes(120, 120));
    auto next = HeadSprite::create(HeadSprite::NORMAL, user(uid(), static_cast<uint32_t>(id), 3), 100);
    EXPECT_NE(next->m_downListener, nullptr);
    ASSERT_TRUE(env.pumpUntil([&] { return shownTexture(*next) == file; }));
}

TEST_F(HeadDownloadTest, AMissingCustomHeadLeavesTheFace) {
    std::vector<nlohmann::json> reports;
    engine::Director::getInstance().getEventDispatcher().addCustomListener(
        HeadSprite::kDownloadEvent, [&](const engine::EventCustom& e) { reports.push_back(e.getData()); }, 5);
    auto head = HeadSprite::create(HeadSprite::NORMAL, user(uid(), 999999, 4), 100);
    ASSERT_TRUE(env.pumpUntil([&] { return !reports.empty(); }));
    EXPECT_NE(reports[0]["code"], 0);
    EXPECT_EQ(shown(*head), "Avatar4.png");
    EXPECT_FALSE(fs::exists(folder() + HeadSprite::kIndexFile));
    EXPECT_NE(head->m_downListener, nullptr);
}

class HeadUploadTest : public HeadDownloadTest {
protected:
    void SetUp() override {
        HeadDownloadTest::SetUp();
        testsupport::writeFile(env.resources() + "language/resources_en.json",
                               R"({"upload_completed":"Upload completed"})");
        engine::Director::getInstance().runWithScene(engine::Scene::create());
        // The social network's picture: any address that serves an image will do.
        const auto other = makePlayer("friend");
        pictureId = storeHead(other.userId, headtest::pngBytes(400, 400, 30));
        auto& me = client::GlobalUserItem();
        me.bThirdPartyLogin = true;
        me.szThirdPartyUrl = platform.httpBase() + "/WS/UserFace.ashx?customid=" + std::to_string(pictureId);
        me.szMachine = "machine-asha";
        me.wFaceID = 1;
        me.LogonTime = 0;
        picture = folder() + HeadSprite::pictureName(me.szThirdPartyUrl) + ".png";
    }
    // The texts of the toasts on the running scene.
    std::vector<std::string> toasts() const {
        std::vector<std::string> out;
        const auto& scene = engine::Director::getInstance().getRunningScene();
        if (auto list = scene ? scene->getChildByName<engine::ListView>("listView") : nullptr) {
            for (const auto& item : list->getItems()) {
                out.push_back(item->getChildByName<engine::Label>("toast_lab")->getString());
            }
        }
        return out;
    }
    int64_t pictureId = 0;
    std::string picture;
};

TEST_F(HeadUploadTest, TheSocialPictureBecomesTheCustomHead) {
    engine::Director::getInstance().advance(1.5); // the upload's time field counts from the logon
    auto head = HeadSprite::create(HeadSprite::CLIP, client::HeadRecord::of(client::GlobalUserItem()), 128);
    EXPECT_EQ(shown(*head), "Avatar1.png");
    ASSERT_TRUE(env.pumpUntil([&] { return shownTexture(*head) == picture; }));
    ASSERT_TRUE(env.pumpUntil([&] { return client::GlobalUserItem().dwCustomID != 0; }));

    auto& me = client::GlobalUserItem();
    EXPECT_EQ(toasts(), std::vector<std::string>{"Upload completed"});
    EXPECT_EQ(me.db_dwCustomID, me.dwCustomID);
    EXPECT_EQ(accountCustomId(player.userId), static_cast<int64_t>(me.dwCustomID));
    // The server keeps the resized picture as it was sent...
    EXPECT_EQ(storedHead(me.dwCustomID), testsupport::readFile(picture));

    // ... and serves it back: the next head of the player is the custom head.
    const std::string custom =
        folder() + std::to_string(uid()) + "_custom_" + std::to_string(me.dwCustomID) + ".qv";
    auto next = HeadSprite::create(HeadSprite::NORMAL, client::HeadRecord::of(me), 100);
    ASSERT_TRUE(env.pumpUntil([&] { return shownTexture(*next) == custom; }));
    EXPECT_EQ(index(), nlohmann::json::array({fs::path(custom).filename().string()}));
    EXPECT_FALSE(fs::exists(picture));
}

TEST_F(HeadUploadTest, ARefusedUploadTellsNothingAndChangesNoId) {
    client::GlobalUserItem().szDynamicPass = "not the logon's"; // the signature will not match
    auto head = HeadSprite::create(HeadSprite::NORMAL, client::HeadRecord::of(client::GlobalUserItem()), 100);
    ASSERT_TRUE(env.pumpUntil([&] { return env.logged("head upload refused"); }));
    EXPECT_EQ(shownTexture(*head), picture);
    EXPECT_TRUE(toasts().empty());
    EXPECT_EQ(client::GlobalUserItem().dwCustomID, 0u);
    EXPECT_FALSE(client::GlobalUserItem().db_dwCustomID);
    EXPECT_EQ(accountCustomId(player.userId).value_or(0), 0);
}

} // namespace
