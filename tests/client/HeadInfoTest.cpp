// The table head: one player-info popup at a time on the running scene, found by its name, removed when
// taps are turned off and hidden when the head leaves.
#include "client/external/HeadInfo.h"

#include "tests/client/HeadTestSupport.h"

namespace {

using client::HeadInfo;

// Taps are sent through the director to heads on a running scene, while an installed factory makes
// recording popups, so a test can count what was opened and read what the factory was given. Heads
// are placed first and then given taps with enableInfoPop; a tap that opens a popup reaches the
// factory, which adds the popup to the scene and to the fixture's list. The factory sets no name,
// so a popup found by name was named by the head code afterwards.
class FakePopup : public engine::Node, public client::HidablePopup {
public:
    // Hiding leaves the popup a child of the scene, so a lookup by name still finds it.
    void hide() override {
        hidden = true;
        setVisible(false);
    }
    bool hidden = false;
    client::ClientUserItem user;
    engine::Vec2 position;
    std::shared_ptr<engine::Node> rootParent;
};

class HeadInfoTest : public headtest::HeadTest {
protected:
    HeadInfoTest() {
        scene = engine::Scene::create();
        engine::Director::getInstance().runWithScene(scene);
        // The factory is static and captures this fixture, so it must not outlive it; the
        // destructor clears it.
        HeadInfo::setPopupFactory([this](engine::Scene& parent, const client::ClientUserItem& user,
                                         engine::Vec2 position, const std::shared_ptr<engine::Node>& root) {
            auto popup = std::make_shared<FakePopup>();
            popup->user = user;
            popup->position = position;
            popup->rootParent = root;
            parent.addChild(popup);
            // The list shares ownership, so a popup can still be inspected after the scene has
            // dropped it.
            popups.push_back(popup);
            return popup;
        });
    }
    ~HeadInfoTest() override { HeadInfo::setPopupFactory(nullptr); }

    static client::ClientUserItem seat(uint32_t id, uint16_t face) {
        client::ClientUserItem u;
        u.dwUserID = id;
        u.wFaceID = face;
        u.szNickName = "Player " + std::to_string(id);
        return u;
    }
    // A head node on the scene at (x, 300); its 100-point head covers x +- 50.
    HeadInfo::Ptr place(const client::ClientUserItem& user, float x,
                        const std::shared_ptr<engine::Node>& root) {
        auto made = HeadInfo::createClip(user, 100, {}, root);
        made.node->setPosition(x, 300);
        scene->addChild(made.node);
        return made.node;
    }
    void tap(float x, float y) {
        engine::Director::getInstance().tap(x, y);
        engine::Director::getInstance().step(0);
    }

    std::shared_ptr<engine::Scene> scene;
    std::vector<std::shared_ptr<FakePopup>> popups;
};

TEST_F(HeadInfoTest, ATapOpensOnePopupAndAnOpenOneStays) {
    auto table = engine::Node::create();
    scene->addChild(table);
    // The heads cover x 150..250 and 450..550, so a tap at 200 or 500 hits exactly one of them.
    auto first = place(seat(21, 3), 200, table);
    auto second = place(seat(22, 6), 500, table);
    first->enableInfoPop(true, engine::Vec2{450, 200});
    second->enableInfoPop(true);

    tap(200, 300);
    ASSERT_EQ(popups.size(), 1u);
    EXPECT_EQ(popups[0]->getName(), HeadInfo::kGamePopName);
    EXPECT_EQ(popups[0]->user.dwUserID, 21u);
    EXPECT_EQ(popups[0]->position, engine::Vec2(450, 200));
    EXPECT_EQ(popups[0]->rootParent, table);

    // With a popup open, neither the other head nor the one that opened it adds a second.
    tap(500, 300);
    tap(200, 300);
    EXPECT_EQ(popups.size(), 1u);
    EXPECT_EQ(scene->getChildByName(HeadInfo::kGamePopName), popups[0]);

    // Turning taps off takes the open popup away; the next tap elsewhere opens a new one.
    first->enableInfoPop(false);
    EXPECT_EQ(scene->getChildByName(HeadInfo::kGamePopName), nullptr);
    // The first head no longer takes taps, so the count stays at 1 although no popup is open.
    tap(200, 300);
    EXPECT_EQ(popups.size(), 1u);
    tap(500, 300);
    ASSERT_EQ(popups.size(), 2u);
    EXPECT_EQ(popups[1]->user.dwUserID, 22u);
    // No position was given to the second head, so its popup goes to 11% of the width and 26% of
    // the height: (110, 130) in a 1000 x 500 window.
    const auto size = engine::Director::getInstance().getWinSize();
    EXPECT_EQ(popups[1]->position, engine::Vec2(size.width * 0.11f, size.height * 0.26f));
}

TEST_F(HeadInfoTest, LeavingTheSceneHidesThePopupWhichThenKeepsOthersClosed) {
    auto first = place(seat(21, 3), 200, nullptr);
    auto second = place(seat(22, 6), 500, nullptr);
    first->enableInfoPop(true);
    second->enableInfoPop(true);
    tap(200, 300);
    ASSERT_EQ(popups.size(), 1u);
    // Unlike turning taps off, leaving the scene only hides the popup. It stays a child under its
    // name, and that blocks the second head's tap.
    first->removeFromParent();
    EXPECT_TRUE(popups[0]->hidden);
    EXPECT_EQ(popups[0]->getParent(), scene.get());
    tap(500, 300);
    EXPECT_EQ(popups.size(), 1u);
}

TEST_F(HeadInfoTest, EachHeadKeepsItsOwnRootParentAndUser) {
    auto a = engine::Node::create();
    auto b = engine::Node::create();
    auto first = place(seat(21, 3), 200, a);
    auto second = place(seat(22, 6), 500, nullptr);
    // The root parent is held weakly, so the local pointers keep the nodes alive for these checks.
    EXPECT_EQ(first->_rootParent.lock(), a);
    EXPECT_EQ(second->_rootParent.lock(), nullptr);
    second->setRootParent(b);
    EXPECT_EQ(first->_rootParent.lock(), a);

    first->updateHead(seat(31, 5));
    EXPECT_EQ(first->m_useritem->dwUserID, 31u);
    EXPECT_EQ(shown(*first->m_head), "Avatar5.png");
    first->updateHead(std::nullopt);
    // An update without a record keeps the user set before it.
    EXPECT_EQ(first->m_useritem->dwUserID, 31u);

    auto normal = HeadInfo::createNormal(std::nullopt, 140);
    EXPECT_EQ(normal.node->m_head, normal.head);
    EXPECT_EQ(normal.head->getParent(), normal.node.get());
    EXPECT_EQ(shown(*normal.head), "Avatar0.png");
    EXPECT_EQ(normal.head->getContentSize(), engine::Size(140, 140));
}

TEST_F(HeadInfoTest, WithoutARunningSceneATapOpensNothing) {
    auto made = HeadInfo::createNormal(seat(21, 3), 100);
    engine::Director::getInstance().reset();
    // The reset has removed the running scene, so the touch handler is called directly instead of
    // through a tap.
    made.node->onTouchHead();
    EXPECT_TRUE(popups.empty());
    made.node->setIsGamePop(false);
    EXPECT_STREQ(made.node->popupName(), HeadInfo::kPopName);
}

} // namespace
