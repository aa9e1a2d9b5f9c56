// Head images without a server: the face rules, the two display modes, the disk and frame caches, the
// native callbacks' events, the index file and refused names, taps and the member frame.
#include "client/external/HeadSprite.h"

#include "client/external/ExternalFunFiles.h"
#include "client/plaza/models/ClientUserItem.h"
#include "engine/ClippingNode.h"
#include "tests/client/HeadTestSupport.h"

#include <nlohmann/json.hpp>

#include <filesystem>

namespace {

using client::HeadRecord;
using client::HeadSprite;
using headtest::HeadTest;
namespace fs = std::filesystem;

// The download report the native layer gives for a saved file.
void downloaded(const std::string& fileName) {
    // Code 0 with an empty message reports success. The last value is the bare file name without
    // its folder, which waiting heads compare with their own.
    native::invokeNamed(native::kFaceDownloadListener, {int64_t{0}, std::string(), fileName});
}

// The two paths differ on purpose. In these cases creation keeps faces 0 to 7 and shows face 0 for
// the rest, while an update also accepts 8 and 9 and falls back to face 1. Face 8 is thus built as
// Avatar0.png but updated to Avatar8.png.
TEST_F(HeadTest, FaceIndexesFollowTheBuildAndTheUpdateRules) {
    struct Case {
        int face;
        const char* built;
        const char* updated;
    } cases[] = {
        {250, "Avatar0.png", "Avatar1.png"}, {8, "Avatar0.png", "Avatar8.png"},
        {-3, "Avatar0.png", "Avatar1.png"},  {5, "Avatar5.png", "Avatar5.png"},
        {0, "Avatar0.png", "Avatar0.png"},   {9, "Avatar0.png", "Avatar9.png"},
        {10, "Avatar0.png", "Avatar1.png"},  {1, "Avatar1.png", "Avatar1.png"},
        {7, "Avatar7.png", "Avatar7.png"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.face);
        // The custom id is 0, so no custom image can take the place of the face.
        auto head = HeadSprite::create(HeadSprite::NORMAL, user(5, 0, c.face), 100);
        EXPECT_EQ(shown(*head), c.built);
        // Building without a record first leaves the result to the update rule alone.
        auto other = HeadSprite::create(HeadSprite::NORMAL, std::nullopt, 100);
        other->updateHead(user(5, 0, c.face));
        EXPECT_EQ(shown(*other), c.updated);
    }
}

TEST_F(HeadTest, TheRecordCheckFillsWhatIsMissing) {
    HeadRecord raw;
    // 200 is the first index past the system head count and becomes 0, while 199 passes. This
    // limit is wider than the display rule, which already shows face 0 when a head is created with
    // face 8.
    raw.wFaceID = 200;
    const auto checked = HeadSprite::checkData(raw);
    EXPECT_EQ(checked.dwUserID, 0u);
    EXPECT_EQ(checked.dwCustomID, 0u);
    EXPECT_EQ(checked.cbMemberOrder, 0);
    EXPECT_EQ(checked.wFaceID, 0);
    raw.wFaceID = 199;
    EXPECT_EQ(HeadSprite::checkData(raw).wFaceID, 199);
    EXPECT_EQ(HeadSprite::checkData(std::nullopt).dwUserID, 0u);
    EXPECT_EQ(HeadSprite::getSysHeadCount(), 200);
}

TEST_F(HeadTest, ANoRecordUpdateChangesNothing) {
    auto head = HeadSprite::create(HeadSprite::NORMAL, user(5, 0, 3), 100);
    head->updateHead(std::nullopt);
    EXPECT_EQ(shown(*head), "Avatar3.png");
    // The stored record has to survive as well as the picture, since both describe the same user.
    EXPECT_EQ(head->m_useritem->wFaceID, 3);
}

TEST_F(HeadTest, NormalAndClipHeadsScaleTheFaceToTheirSize) {
    auto normal = HeadSprite::create(HeadSprite::NORMAL, user(5, 0, 2), 100);
    EXPECT_EQ(normal->getContentSize(), engine::Size(100, 100));
    ASSERT_EQ(normal->m_spRender->getParent(), normal.get());
    EXPECT_FLOAT_EQ(normal->m_spRender->getScale(), 2.5f); // 40-point faces
    EXPECT_EQ(normal->m_spRender->getPosition(), engine::Vec2(50, 50));
    EXPECT_EQ(normal->m_spRender->getLocalZOrder(), 1);

    auto clip = HeadSprite::create(HeadSprite::CLIP, user(5, 0, 2), 128);
    // In clip mode the image hangs under a clipping node, which is the head's child; in normal
    // mode it hangs directly under the head.
    auto* holder = dynamic_cast<engine::ClippingNode*>(clip->m_spRender->getParent());
    ASSERT_NE(holder, nullptr);
    EXPECT_EQ(holder->getParent(), clip.get());
    EXPECT_EQ(holder->getAlphaThreshold(), 0);
    EXPECT_EQ(holder->getContentSize(), engine::Size(128, 128));
    auto stencil = std::dynamic_pointer_cast<engine::Sprite>(holder->getStencil());
    ASSERT_TRUE(stencil && stencil->hasImage());
    EXPECT_EQ(stencil->getImageName(), HeadSprite::kDefaultStencil);
    EXPECT_FLOAT_EQ(stencil->getScale(), 1.0f);
    // The face is scaled as in normal mode, by head size over face size: 128 / 40 = 3.2.
    EXPECT_FLOAT_EQ(clip->m_spRender->getScale(), 128.0f / 40);
}

TEST_F(HeadTest, WithoutFaceSheetsTheHeadStaysEmptyUntilAnImageArrives) {
    // Emptying the frame cache takes the face frames away, so creation finds nothing to draw.
    engine::SpriteFrameCache::getInstance().reset();
    auto head = HeadSprite::create(HeadSprite::CLIP, user(5, 0, 2), 128);
    EXPECT_EQ(head->m_spRender, nullptr);
    // Not even an empty clipping node is left behind; sprite and holder are made together when a
    // frame arrives.
    EXPECT_TRUE(head->getChildren().empty());
    headtest::writePng(env.writable() + "img.png", 64, 64);
    auto texture = engine::TextureCache::getInstance().addImage(env.writable() + "img.png");
    // The first frame has to build the clip holder too, not just swap a texture. The 64-point
    // image in a 128-point head gives scale 2.
    head->updateHeadByFrame(engine::SpriteFrame::createWithTexture(texture));
    ASSERT_NE(head->m_spRender, nullptr);
    EXPECT_NE(dynamic_cast<engine::ClippingNode*>(head->m_spRender->getParent()), nullptr);
    EXPECT_FLOAT_EQ(head->m_spRender->getScale(), 2.0f);
}

TEST_F(HeadTest, SystemFacesOutliveAPurgeOfUnusedFrames) {
    auto& frames = engine::SpriteFrameCache::getInstance();
    // Nothing but the cache holds this frame, so its disappearance proves that the purge ran; the
    // surviving faces would otherwise prove nothing.
    frames.addSpriteFrame(engine::SpriteFrame::createWithTexture(
                              engine::TextureCache::getInstance().addImage(HeadSprite::kDefaultStencil)),
                          "unused.png");
    HeadSprite::unloadAllHead();
    EXPECT_EQ(frames.getSpriteFrame("unused.png"), nullptr);
    for (int i = 0; i < 10; ++i) {
        EXPECT_NE(frames.getSpriteFrame("Avatar" + std::to_string(i) + ".png"), nullptr) << i;
    }
}

TEST_F(HeadTest, AHeadFileOnDiskShowsTheFaceFirstAndTheImageAfterItsResize) {
    // The file name joins user id and custom id, 5 and 9 here, matching user(5, 9, 3), whose last
    // value is the face.
    const std::string file = folder(5) + "5_custom_9.qv";
    headtest::writePng(file, 300, 200);
    auto head = HeadSprite::create(HeadSprite::NORMAL, user(5, 9, 3), 120);
    EXPECT_EQ(shown(*head), "Avatar3.png");
    ASSERT_TRUE(waitFor([&] { return shownTexture(*head) == file; }));
    // Resized to fit 100 x 100 and scaled to the head.
    EXPECT_EQ(head->m_spRender->getContentSize(), engine::Size(100, 67));
    // 300 x 200 shrinks by three to 100 x 67, the height rounded. The scale is then taken from the
    // 100-point side: 120 / 100 = 1.2.
    EXPECT_FLOAT_EQ(head->m_spRender->getScale(), 1.2f);
    // The frame is cached under the bare file name, not under the full path.
    EXPECT_NE(engine::SpriteFrameCache::getInstance().getSpriteFrame("5_custom_9.qv"), nullptr);

    // Later heads of that user show the cached frame at once, also when the file has gone.
    fs::remove(file);
    auto later = HeadSprite::create(HeadSprite::CLIP, user(5, 9, 3), 128);
    EXPECT_EQ(shownTexture(*later), file);
    auto updated = HeadSprite::create(HeadSprite::NORMAL, std::nullopt, 100);
    // The update path must look in the frame cache as creation does; the file is gone, so the
    // image can come from nowhere else.
    updated->updateHead(user(5, 9, 3));
    EXPECT_EQ(shownTexture(*updated), file);
    // The held frame survives purges of unused frames.
    HeadSprite::unloadAllHead();
    EXPECT_NE(engine::SpriteFrameCache::getInstance().getSpriteFrame("5_custom_9.qv"), nullptr);
}

TEST_F(HeadTest, AnUpdateToAnotherUserShowsThatUsersFaceUntilItsImageIsThere) {
    const std::string first = folder(5) + "5_custom_9.qv";
    headtest::writePng(first, 100, 100);
    auto head = HeadSprite::create(HeadSprite::NORMAL, user(5, 9, 3), 100);
    ASSERT_TRUE(waitFor([&] { return shownTexture(*head) == first; }));
    // User 6 has no file here, so the head must drop the first user's image at once instead of
    // keeping it until a download ends.
    head->updateHead(user(6, 4, 2));
    EXPECT_EQ(shown(*head), "Avatar2.png");
}

TEST_F(HeadTest, AnUnreadableHeadFileIsRemovedSoThatItIsFetchedAgain) {
    const std::string file = folder(5) + "5_custom_9.qv";
    testsupport::writeFile(file, "<html>not an image</html>");
    // This starts an empty file-exists cache, so that the last check below also covers an entry
    // made while the file was still there.
    client::yl().isFileExit.emplace();
    auto head = HeadSprite::create(HeadSprite::NORMAL, user(5, 9, 3), 100);
    ASSERT_TRUE(waitFor([&] { return !fs::exists(file); }));
    engine::Director::getInstance().step(0);
    EXPECT_EQ(shown(*head), "Avatar3.png");
    EXPECT_EQ(engine::SpriteFrameCache::getInstance().getSpriteFrame("5_custom_9.qv"), nullptr);
    // The file-exists cache no longer vouches for it.
    EXPECT_FALSE(client::ExternalFun::checkFileIsExit(file));
}

TEST_F(HeadTest, AResizeReportOfAnotherPathIsIgnored) {
    const std::string file = folder(5) + "5_custom_9.qv";
    headtest::writePng(file, 100, 100);
    auto head = HeadSprite::create(HeadSprite::NORMAL, user(5, 9, 3), 100);
    // Reports for other files are not this head's: neither moves it to the custom image. (A failure report
    // for its own file would delete the file, racing the real resize that is under way.)
    native::invokeNamed(native::kFaceResizeListener, {file + "x", file + "x"});
    // Here the first path is the head's own and just the second differs, so a head that compared
    // the first alone would fail this test.
    native::invokeNamed(native::kFaceResizeListener, {file, file + "y"});
    EXPECT_EQ(shown(*head), "Avatar3.png");
    ASSERT_TRUE(waitFor([&] { return shownTexture(*head) == file; }));
}

TEST_F(HeadTest, HeadsWaitingForADownloadReactOnlyToTheirFile) {
    // The heads are made before their files are written; a file already on disk would be used
    // directly and leave no download listener.
    auto a = HeadSprite::create(HeadSprite::NORMAL, user(7, 3, 1), 100);
    auto b = HeadSprite::create(HeadSprite::CLIP, user(7, 3, 1), 100);
    auto other = HeadSprite::create(HeadSprite::NORMAL, user(8, 4, 2), 100);
    ASSERT_NE(a->m_downListener, nullptr);
    headtest::writePng(folder(7) + "7_custom_3.qv", 100, 100);
    // This file is there from the start, yet its head keeps the face until a report names the
    // file.
    headtest::writePng(folder(8) + "8_custom_4.qv", 100, 100);

    // A failure report for the right name and a success report for a foreign one must both leave
    // the heads waiting and the index unwritten.
    native::invokeNamed(
        native::kFaceDownloadListener,
        {int64_t{22}, std::string("HTTP response code said error"), std::string("7_custom_3.qv")});
    downloaded("9_custom_1.qv");
    EXPECT_NE(a->m_downListener, nullptr);
    EXPECT_FALSE(fs::exists(folder(7) + HeadSprite::kIndexFile));

    // One report serves both heads that wait for the same file, and the index still names it once.
    downloaded("7_custom_3.qv");
    EXPECT_EQ(a->m_downListener, nullptr);
    EXPECT_EQ(b->m_downListener, nullptr);
    EXPECT_NE(other->m_downListener, nullptr);
    EXPECT_EQ(nlohmann::json::parse(testsupport::readFile(folder(7) + HeadSprite::kIndexFile)),
              nlohmann::json::array({"7_custom_3.qv"}));
    const std::string file = folder(7) + "7_custom_3.qv";
    ASSERT_TRUE(waitFor([&] { return shownTexture(*a) == file && shownTexture(*b) == file; }));
    EXPECT_EQ(shown(*other), "Avatar2.png");

    // A head that is gone reacts to nothing.
    other.reset();
    downloaded("8_custom_4.qv");
    EXPECT_FALSE(fs::exists(folder(8) + HeadSprite::kIndexFile));
}

TEST_F(HeadTest, TheIndexNamesTheOneCurrentFileAndOlderFilesGo) {
    const std::string dir = folder(5);
    headtest::writePng(dir + "5_custom_8.qv", 100, 100);
    testsupport::writeFile(env.writable() + "face/keep.txt", "outside the folder");
    testsupport::writeFile(env.writable() + "UserDefault.keep", "outside the face folders");
    // Just the first entry is a plain name inside the folder. The two relative ones aim at the
    // files written above, so a wrong deletion would show, and the number checks that an entry
    // which is no text is passed over.
    testsupport::writeFile(dir + HeadSprite::kIndexFile,
                           R"(["5_custom_8.qv", "../keep.txt", "../../UserDefault.keep", "/etc/passwd", 7])");
    // The old file goes as soon as a head for custom id 9 is made; the index is rewritten later,
    // when the download of the new file is reported.
    auto head = HeadSprite::create(HeadSprite::NORMAL, user(5, 9, 3), 100);
    EXPECT_FALSE(fs::exists(dir + "5_custom_8.qv"));
    EXPECT_TRUE(fs::exists(env.writable() + "face/keep.txt"));
    EXPECT_TRUE(fs::exists(env.writable() + "UserDefault.keep"));
    EXPECT_TRUE(env.logged("refused"));

    downloaded("5_custom_9.qv");
    EXPECT_EQ(nlohmann::json::parse(testsupport::readFile(dir + HeadSprite::kIndexFile)),
              nlohmann::json::array({"5_custom_9.qv"}));
}

TEST_F(HeadTest, AnIndexThatIsNotJsonDeletesNothing) {
    const std::string dir = folder(5);
    headtest::writePng(dir + "5_custom_8.qv", 100, 100);
    // The picture is written once, before the loop, so the case that deletes it has to come last.
    // Broken text and a lone JSON string keep the file, while the object's value is taken as a
    // file name.
    for (const char* index : {"not json", R"("5_custom_8.qv")", R"({"a": "5_custom_8.qv"})"}) {
        SCOPED_TRACE(index);
        testsupport::writeFile(dir + HeadSprite::kIndexFile, index);
        auto head = HeadSprite::create(HeadSprite::NORMAL, user(5, 9, 3), 100);
        // A list or an object names files; a lone text or a broken file names none.
        EXPECT_EQ(fs::exists(dir + "5_custom_8.qv"), std::string(index).front() != '{');
    }
}

TEST_F(HeadTest, PictureNamesKeepLettersAndDigits) {
    // Colons, slashes, dots, underscores, hyphens and the ?, & and + signs are dropped, but =
    // stays: "v2.0" becomes "v20" and "type=large&a-b+c" becomes "type=largeabc".
    EXPECT_EQ(HeadSprite::pictureName("https://graph.example.com/v2.0/10157_3/picture?type=large&a-b+c"),
              "httpsgraphexamplecomv20101573picturetype=largeabc");
    // Addresses that differ in one digit must give different names, or one user picture could be
    // shown for another.
    EXPECT_NE(HeadSprite::pictureName("https://x.example/p/123"),
              HeadSprite::pictureName("https://x.example/p/124"));
}

client::HeadRecord socialUser(const std::string& url) {
    client::HeadRecord r;
    r.dwUserID = 11;
    // A custom id of 0, with the server-side id left unset, lets the head turn to the social
    // picture.
    r.dwCustomID = 0;
    r.wFaceID = 4;
    r.bThirdPartyLogin = true;
    r.szThirdPartyUrl = url;
    return r;
}

TEST_F(HeadTest, ACachedSocialPictureNeedsTheShowThirdFlag) {
    const std::string url = "http://127.0.0.1:1/pic/42.png";
    const std::string name = HeadSprite::pictureName(url) + ".png";
    // The picture is stored under the name derived from its address, so the head finds it without
    // a download.
    headtest::writePng(folder(11) + name, 100, 100);
    auto first = HeadSprite::create(HeadSprite::NORMAL, socialUser(url), 100);
    EXPECT_EQ(shown(*first), "Avatar4.png");
    // Found on disk only: the face is replaced when the resize ends.
    ASSERT_TRUE(waitFor([&] { return shownTexture(*first) == folder(11) + name; }));

    // The first head has put the picture in the frame cache, yet without the flag a new head still
    // starts with the face.
    auto plain = HeadSprite::create(HeadSprite::NORMAL, socialUser(url), 100);
    EXPECT_EQ(shown(*plain), "Avatar4.png");
    // The last argument is the flag; with it the cached frame is shown at once.
    auto third = HeadSprite::create(HeadSprite::NORMAL, socialUser(url), 100, {}, {}, true);
    EXPECT_EQ(shownTexture(*third), folder(11) + name);

    // A user whose custom head the server knows does not use the picture.
    auto record = socialUser(url);
    // Everything else in the record is unchanged, so this id alone makes the head pass over the
    // cached picture.
    record.db_dwCustomID = 3;
    auto known = HeadSprite::create(HeadSprite::NORMAL, record, 100, {}, {}, true);
    EXPECT_EQ(shown(*known), "Avatar4.png");
}

TEST_F(HeadTest, APictureAddressThatGivesNoSafeFileNameIsRefused) {
    // The refusal comes before a folder is made or a download is started, so neither is left
    // behind and the face stays.
    auto head = HeadSprite::create(HeadSprite::NORMAL, socialUser("http://host\\..\\..\\evil"), 100);
    EXPECT_EQ(shown(*head), "Avatar4.png");
    EXPECT_EQ(head->m_downListener, nullptr);
    EXPECT_TRUE(env.logged("refused"));
    EXPECT_FALSE(fs::exists(folder(11)));

    // The name is given directly here, so the check has to lie in the download call and not just
    // in the making of picture names.
    head->downloadFace2("http://127.0.0.1:1/x", folder(11), "../escape.png");
    EXPECT_EQ(head->m_downListener, nullptr);
}

TEST_F(HeadTest, DownloadFace2UsesAFileThatIsThere) {
    headtest::writePng(folder(5) + "extra.png", 50, 50);
    auto head = HeadSprite::create(HeadSprite::NORMAL, user(5, 0, 1), 100);
    // The file is shown before the call returns, with no wait for a resize, and scaled from its
    // own size: 100 / 50 = 2.
    head->downloadFace2("http://127.0.0.1:1/x", folder(5), "extra.png");
    EXPECT_EQ(shownTexture(*head), folder(5) + "extra.png");
    EXPECT_FLOAT_EQ(head->m_spRender->getScale(), 2.0f);

    std::vector<std::string> arrived;
    // This file is missing, so the callback is kept and runs when the success report for that name
    // arrives, not during the call.
    head->downloadFace2("http://127.0.0.1:1/x", folder(5), "later.png",
                        [&](const std::string& name) { arrived.push_back(name); });
    EXPECT_TRUE(arrived.empty());
    downloaded("later.png");
    EXPECT_EQ(arrived, std::vector<std::string>{"later.png"});
}

class HeadTapTest : public HeadTest {
protected:
    HeadTapTest() {
        scene = engine::Scene::create();
        engine::Director::getInstance().runWithScene(scene);
        head = HeadSprite::create(HeadSprite::NORMAL, user(5, 0, 1), 100);
        head->setPosition(200, 200); // covers 150..250
        scene->addChild(head);
    }
    void tap(float x, float y) {
        engine::Director::getInstance().tap(x, y);
        engine::Director::getInstance().step(0);
    }
    std::shared_ptr<engine::Scene> scene;
    HeadSprite::Ptr head;
    int taps = 0;
};

TEST_F(HeadTapTest, TapsAreReportedWhileEnabledAndVisible) {
    // No tap handler has been registered yet, so this tap must not count.
    tap(200, 200);
    EXPECT_EQ(taps, 0);
    head->registerInfoPop(true, [this] { ++taps; });
    tap(200, 200);
    // 260 lies outside the head's 150..250 range, so just the tap before it counts.
    tap(260, 200);
    EXPECT_EQ(taps, 1);
    // The scene is hidden and not the head itself, so the visibility of the parents has to be
    // taken into account.
    scene->setVisible(false);
    tap(200, 200);
    scene->setVisible(true);
    EXPECT_EQ(taps, 1);
    head->registerInfoPop(false);
    tap(200, 200);
    EXPECT_EQ(taps, 1);
    EXPECT_EQ(head->listener, nullptr);
}

TEST_F(HeadTapTest, LeavingTheSceneDropsTheListenersAndEnteringAgainRestoresTaps) {
    head->registerInfoPop(true, [this] { ++taps; });
    // No file exists for this user's custom id, so the update leaves a download listener, which
    // the head must also drop on leaving.
    head->updateHead(user(9, 2, 1));
    ASSERT_NE(head->m_downListener, nullptr);
    head->removeFromParent(false);
    EXPECT_EQ(head->listener, nullptr);
    EXPECT_EQ(head->m_downListener, nullptr);
    // Entering again restores the tap handler from what the head has kept; the test does not
    // register it a second time.
    scene->addChild(head);
    tap(200, 200);
    EXPECT_EQ(taps, 1);
}

TEST_F(HeadTapTest, DisablingTapsWhileADownloadRunsKeepsTheFace) {
    head->updateHead(user(9, 2, 1));
    // Turning taps off also ends the head's reaction to the download, so the report below changes
    // neither the picture nor the index.
    head->registerInfoPop(false);
    headtest::writePng(folder(9) + "9_custom_2.qv", 100, 100);
    downloaded("9_custom_2.qv");
    engine::Director::getInstance().step(0);
    EXPECT_EQ(shown(*head), "Avatar1.png");
    EXPECT_FALSE(fs::exists(folder(9) + HeadSprite::kIndexFile));
}

TEST_F(HeadTapTest, TheMemberFrameFollowsTheWishTheSettingsAndTheAntiCheatRule) {
    headtest::writePng(env.resources() + "sp_frame_3_0.png", 120, 120);
    headtest::writePng(env.resources() + "gold.png", 110, 110);
    auto record = user(5, 0, 1);
    // The member order picks the default frame file: 3 leads to sp_frame_3_0.png.
    record.cbMemberOrder = 3;
    head->updateHead(record);
    head->enableHeadFrame(true);
    ASSERT_NE(head->m_spFrame, nullptr);
    EXPECT_EQ(head->m_spFrame->getTexture()->getPath(), env.resources() + "sp_frame_3_0.png");
    // Without parameters the frame is drawn at scale 0.72 and order 1; the parameters below
    // replace file, scale and order together.
    EXPECT_FLOAT_EQ(head->m_spFrame->getScale(), 0.72f);
    EXPECT_EQ(head->m_spFrame->getLocalZOrder(), 1);
    EXPECT_EQ(head->m_spFrame->getPosition(), engine::Vec2(50, 50));

    client::HeadFrameParam param;
    param._framefile = "gold.png";
    param._scaleRate = 0.5f;
    param._zorder = 4;
    head->enableHeadFrame(true, param);
    EXPECT_EQ(head->m_spFrame->getTexture()->getPath(), env.resources() + "gold.png");
    EXPECT_FLOAT_EQ(head->m_spFrame->getScale(), 0.5f);
    EXPECT_EQ(head->m_spFrame->getLocalZOrder(), 4);

    param._framefile = "missing.png";
    const auto before = head->m_spFrame;
    // A file that cannot be found leaves the present frame alone: the pointer stays the same, so
    // no new sprite was made.
    head->enableHeadFrame(true, param);
    EXPECT_EQ(head->m_spFrame, before);

    auto& me = client::GlobalUserItem();
    me.dwUserID = 1;
    me.bEnterGame = true;
    // The logged-on user is 1 and the head shows user 5. With a game entered and this rule set, a
    // request for the frame removes it instead.
    me.dwServerRule = client::SR_ALLOW_AVERT_CHEAT_MODE;
    head->enableHeadFrame(true);
    EXPECT_EQ(head->m_spFrame, nullptr);
    // The saved pointer keeps the old sprite alive, so the test can see that it was also taken off
    // its parent.
    EXPECT_EQ(before->getParent(), nullptr);

    // The rule bit is still set, but it has no effect outside a game, so the frame comes back.
    me.bEnterGame = false;
    head->enableHeadFrame(true);
    ASSERT_NE(head->m_spFrame, nullptr);
    head->enableHeadFrame(false);
    EXPECT_EQ(head->m_spFrame, nullptr);
    // Disabling clears the stored wish along with the sprite.
    EXPECT_FALSE(head->m_bFrameEnable);
}

TEST_F(HeadTest, RecordsComeFromTheLoggedOnUserAndFromRoomUsers) {
    auto& me = client::GlobalUserItem();
    me.dwUserID = 77;
    me.dwCustomID = 12;
    me.db_dwCustomID = 12;
    me.wFaceID = 6;
    me.bThirdPartyLogin = true;
    me.szThirdPartyUrl = "u";
    me.szMachine = "M";
    const auto mine = HeadRecord::of(me);
    EXPECT_EQ(mine.dwUserID, 77u);
    EXPECT_EQ(mine.dwCustomID, 12u);
    EXPECT_EQ(mine.db_dwCustomID, 12u);
    EXPECT_EQ(mine.wFaceID, 6);
    EXPECT_TRUE(mine.bThirdPartyLogin);
    EXPECT_EQ(mine.szMachine, "M");

    client::ClientUserItem seat;
    seat.dwUserID = 88;
    seat.dwCustomID = 3;
    seat.wFaceID = 2;
    // A room user carries no social login or machine name, so these stay unset in the record and
    // such a head does not turn to a social picture.
    const auto theirs = HeadRecord::of(seat);
    EXPECT_EQ(theirs.dwUserID, 88u);
    EXPECT_EQ(theirs.dwCustomID, 3u);
    EXPECT_FALSE(theirs.db_dwCustomID);
    EXPECT_FALSE(theirs.bThirdPartyLogin);
    EXPECT_FALSE(theirs.szMachine);
}

} // namespace
