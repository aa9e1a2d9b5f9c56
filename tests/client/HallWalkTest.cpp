// The hall on the product's own module table: every page and popup that the hall can open (its
// buttons, its activity icons, its dialogs and the button ids that no widget carries) must have a
// screen, because a page the hall cannot make sends the player back to the logon scene.

#include "HallSupport.h"
#include "base/app/views/layer/other/PopWait.h"
#include "base/app/views/layer/other/QueryDialog.h"
#include "client/app/views/layer/other/QueryDialog.h"
#include "engine/ListView.h"

#include <set>

namespace {

using namespace halltest;
namespace screens = client::screens;

// Screen modules that are still being built. Each entry goes when its screen lands; this list must end
// empty. An entry whose module is registered fails the walk, so that it is taken off here.
const std::set<std::string> kNotBuiltYet = {
};

// Takes names relative to the client package, such as those in screens, and lets clientModule turn
// them into the registry's names. It only asks whether the module is in the table and opens
// nothing.
bool registered(const std::string& relative) {
    return base::ModuleRegistry::instance().exists(client::clientModule(relative));
}

class HallWalkTest : public HallTest {
public:
    // Set in the constructor because googletest builds the fixture before it calls SetUp, so the
    // flag already holds when the base class prepares the hall.
    HallWalkTest() { standIns = false; }

    // The node found by walking the names one parent at a time from the node.
    static std::shared_ptr<engine::Node> path(std::shared_ptr<engine::Node> node,
                                              std::initializer_list<const char*> names) {
        // Each name must be a direct child of the node before it. A missing step or a null start
        // gives null, and an empty list of names gives the starting node.
        for (const char* name : names) {
            if (!node) {
                return nullptr;
            }
            node = node->getChildByName(name);
        }
        return node;
    }

    // The first node named `name` below the node, depth first.
    static std::shared_ptr<engine::Node> findBelow(const std::shared_ptr<engine::Node>& node,
                                                   const std::string& name) {
        if (!node) {
            return nullptr;
        }
        // A child is compared before its own subtree is searched, and that subtree before the next
        // sibling. The starting node itself is not compared. If several nodes share the name, the
        // first in this order wins.
        for (const auto& child : node->getChildren()) {
            if (child->getName() == name) {
                return child;
            }
            if (auto found = findBelow(child, name)) {
                return found;
            }
        }
        return nullptr;
    }

    // The hall's children other than its waiting popup.
    std::set<engine::Node*> popups() const {
        // The raw pointers serve only to compare identity with the children found after an opener
        // has run, and they are not dereferenced.
        std::set<engine::Node*> out;
        for (const auto& child : hall->getChildren()) {
            if (!std::dynamic_pointer_cast<base::PopWait>(child)) {
                out.insert(child.get());
            }
        }
        return out;
    }

    // The scene refers to its view weakly, so the pointer is locked and compared with the hall. No
    // running scene, no view or another view all count as having left the hall.
    bool hallRuns() {
        auto scene = director.getRunningScene();
        auto* view = scene ? scene->getViewAs<std::weak_ptr<base::ViewBase>>() : nullptr;
        return view && view->lock() == hall;
    }

    // Passes no sender, which allows ids that no widget carries to be pressed.
    void pressTag(int tag) { hall->onButtonClickedEvent(tag, nullptr); }
};

// How the hall opens a screen, and where the screen then is: a page of the page stack, or a popup that
// the hall adds to itself.
struct Opener {
    const char* how;
    const char* module;
    std::function<void(HallWalkTest&)> open;
    std::optional<int> page; // the page id it shows as; none for a popup
};

TEST_F(HallWalkTest, EveryPageAndPopupTheHallOpensHasAScreenInTheProductsModuleTable) {
    enterHall();
    // An ASSERT inside enterHall leaves only that helper. Without this check the walk would go on
    // with a hall that was not entered.
    ASSERT_FALSE(HasFailure());
    const auto tapNode = [](std::initializer_list<const char*> names, bool fromTop) {
        // The names are copied into a vector because the array behind an initializer_list ends
        // with the call, while the returned function runs later from the table. The pointers stay
        // valid since they point to string literals.
        return [names = std::vector<const char*>(names), fromTop](HallWalkTest& t) {
            auto node = fromTop ? t.hall->_AreaTop : t.hall->_AreaBottom;
            for (const char* name : names) {
                node = node ? node->getChildByName(name) : nullptr;
            }
            // Leaves only this function, not the test. The walk goes on to its own checks, which
            // then fail for the same opener.
            ASSERT_TRUE(node) << names.back();
            t.tap(node);
        };
    };
    const auto tag = [](int id) {
        return [id](HallWalkTest& t) { t.pressTag(id); };
    };
    // Switches the page directly, without a button.
    const auto page = [](int id) {
        return [id](HallWalkTest& t) { t.hall->onChangeShowMode(id); };
    };

    // An empty last field marks a popup. Some modules appear more than once because the hall
    // reaches them in different ways: KeFuLayer opens as a popup from its button and as a page
    // through SCENE_KEFU.
    const Opener openers[] = {
        {"person button", screens::UserInfoLayer, tapNode({"bt_person"}, true), {}},
        {"mail button", screens::NoticeLayer, tapNode({"btn_notic"}, false), YL::SCENE_GAMENOTICE},
        {"rules button", screens::RuleLayer, tapNode({"btn_rule"}, false), {}},
        {"settings button", screens::SettingLayer, tapNode({"btn_setting"}, true), {}},
        {"add-cash button", screens::ShopLayer, tapNode({"btn_addCash"}, false), YL::SCENE_SHOP},
        {"withdrawal button", screens::ExchangeLayer, tapNode({"btn_exchange"}, false), YL::SCENE_Recharge},
        {"customer-service button", screens::KeFuLayer, tapNode({"btn_kefu"}, false), {}},
        {"invite item",
         screens::ShareLayer,
         [](HallWalkTest& t) {
             auto list = std::dynamic_pointer_cast<engine::ListView>(path(t.hall->panel_right, {"listView"}));
             ASSERT_TRUE(list && list->getItem(0));
             t.tap(list->getItem(0));
         },
         {}},
        {"check-in icon",
         screens::CheckinLayer,
              [](HallWalkTest& t) {
             auto button = path(t.hall->_AreaTop, {"checkinGiftIcon", "btn"});
             ASSERT_TRUE(button) << "the platform offers the check-in";
             t.tap(button);
         },
         {}},
        {"binding-gift icon",
         screens::BindingGiftLayer,
         [](HallWalkTest& t) {
             // Takes the first "btn" below the scroll view, so it relies on the binding gift being
             // the first icon there.
             auto icon = findBelow(path(t.hall->_AreaTop, {"scrollView"}), "btn");
             ASSERT_TRUE(icon) << "the platform offers the binding gift to a guest";
             t.tap(icon);
         },
         {}},
        {"first-recharge icon",
         screens::FirstReChargeGiftLayer,
         [](HallWalkTest& t) {
             auto icon = findBelow(path(t.hall->panel_left, {"listView"}), "btn");
             ASSERT_TRUE(icon) << "the platform offers the first recharge to a new player";
             t.tap(icon);
         },
         {}},
        {"not-enough-gold dialog", screens::ShopLayer,
         [](HallWalkTest& t) {
             t.hall->onLogonRoomGoldFail("not enough");
             std::shared_ptr<base::QueryDialog> dialog;
             // The dialog is not handed back to the caller, so it is looked for among the hall's
             // children. If there are several, the last one is used.
             for (const auto& child : t.hall->getChildren()) {
                 if (auto d = std::dynamic_pointer_cast<base::QueryDialog>(child)) {
                     dialog = d;
                 }
             }
             ASSERT_TRUE(dialog);
             dialog->onButtonClickedEvent(base::QueryDialog::BT_CONFIRM, nullptr);
         },
         YL::SCENE_SHOP},
        {"button id BT_BINGDINGMOBILE", screens::BindingLayer, tag(HallScene::BT_BINGDINGMOBILE), {}},
        {"the question dialog's register button",
         screens::BindingLayer,
         [](HallWalkTest& t) {
             // The dialog is built here with a callback that does nothing, as only its register
             // button matters. It must be gone from the hall by the time the popups are counted,
             // or there would be two new children instead of one.
             auto dialog = client::QueryDialog::create("?", [](bool, std::optional<int>) {});
             t.hall->addChild(dialog);
             dialog->onButtonClickedEvent(base::QueryDialog::BT_ZHUCE, nullptr);
         },
         {}},
        {"button id BT_RELIEF", screens::FreeGoldLayer, tag(HallScene::BT_RELIEF), {}},
        {"button id BT_GIVEMONEY", screens::KeFuContact, tag(HallScene::BT_GIVEMONEY), {}},
        {"button id BT_BANK", screens::BankLayer, tag(HallScene::BT_BANK), YL::SCENE_BANK},
        {"button id BT_TUIG", screens::AgentsLayer, tag(HallScene::BT_TUIG), YL::SCENE_TUIGUAN},
        {"page SCENE_KEFU", screens::KeFuLayer, page(YL::SCENE_KEFU), YL::SCENE_KEFU},
        {"page SCENE_BINDING", screens::BindingLayer, page(YL::SCENE_BINDING), YL::SCENE_BINDING},
        {"page SCENE_NOTICE", screens::BindingLayer, page(YL::SCENE_NOTICE), YL::SCENE_NOTICE},
        {"game list", screens::RoomListLayer, page(YL::SCENE_ROOMLIST), YL::SCENE_ROOMLIST},
        {"room page", screens::RoomLayer,
         [](HallWalkTest& t) {
             // front() on an empty list is undefined, so the list is checked first. The page gets
             // its own copy of the first game.
             ASSERT_FALSE(t.app->_gameList.empty());
             t.hall->onChangeShowMode(YL::SCENE_ROOM, {},
                                      std::make_shared<base::GameListItem>(t.app->_gameList.front()));
         },
         YL::SCENE_ROOM},
    };

    for (const auto& opener : openers) {
        SCOPED_TRACE(std::string(opener.how) + " -> " + opener.module);
        if (kNotBuiltYet.count(opener.module)) {
            EXPECT_FALSE(registered(opener.module)) << "its screen is built: take it off kNotBuiltYet";
            continue;
        }
        // Ends the whole walk, since opening a module that has no screen would leave the hall and
        // spoil the entries after it.
        ASSERT_TRUE(registered(opener.module));
        // Taken before opening, so that whatever is new afterwards can be put down to this opener.
        const auto before = popups();
        opener.open(*this);
        // A screen that asks the platform first opens on its reply: wait for the replies, whatever the
        // machine's speed, then let its opening run.
        settle();
        director.advance(0.3);
        ASSERT_TRUE(hallRuns()) << "the hall was left";
        if (opener.page) {
            EXPECT_EQ(hall->topPage(), opener.page);
            EXPECT_TRUE(hall->getPage(*opener.page));
            // Going back to the game list gives the next opener the same starting page. It is
            // skipped when the game list is the page just opened.
            if (*opener.page != YL::SCENE_ROOMLIST) {
                hall->onChangeShowMode(YL::SCENE_ROOMLIST);
                director.advance(0.3);
            }
        } else {
            // The new popups are collected first and removed afterwards, so the child list is not
            // changed while it is being walked. The shared pointers keep each popup alive during
            // its removal.
            std::vector<std::shared_ptr<engine::Node>> added;
            for (const auto& child : hall->getChildren()) {
                if (!before.count(child.get()) && !std::dynamic_pointer_cast<base::PopWait>(child)) {
                    added.push_back(child);
                }
            }
            // An EXPECT rather than an ASSERT, so that the popups are still removed when the
            // number is wrong and the next opener does not find them.
            EXPECT_EQ(added.size(), 1u) << "one new popup";
            for (const auto& popup : added) {
                popup->removeFromParent();
            }
        }
        // Lets anything that closing the screen has started come to an end before the next opener
        // takes its snapshot.
        settle();
    }
}

TEST_F(HallWalkTest, EveryPlazaScreenModuleIsInTheProductsModuleTable) {
    // Includes screens that the walk above does not open, such as LoadingLayer and TipLayer. They
    // are only looked up in the table, so this test needs no running hall.
    const char* const modules[] = {
        screens::RoomListLayer,  screens::NoticeLayer,   screens::ExchangeLayer,
        screens::ShopLayer,      screens::BankLayer,     screens::AgentsLayer,
        screens::KeFuLayer,      screens::KeFuContact,   screens::BindingLayer,
        screens::BindingGiftLayer, screens::UserInfoLayer, screens::RuleLayer,
        screens::SettingLayer,   screens::ShareLayer,    screens::FreeGoldLayer,
        screens::CheckinLayer,   screens::FirstReChargeGiftLayer, screens::BroadcastLayer,
        "plaza.views.layer.plaza.LoadingLayer", "plaza.views.layer.plaza.TipLayer",
        "plaza.views.layer.plaza.BindAlipayLayer", "plaza.views.layer.plaza.BindBankLayer",
        "plaza.views.layer.plaza.FeedbackLayer", "plaza.views.layer.plaza.ChangeHeadLayerEx",
        "plaza.views.layer.plaza.ModifyNickNameLayer", "plaza.views.layer.plaza.FirstgameLayer",
    };
    for (const char* module : modules) {
        if (kNotBuiltYet.count(module)) {
            EXPECT_FALSE(registered(module)) << module << " is built: take it off kNotBuiltYet";
        } else {
            EXPECT_TRUE(registered(module)) << module;
        }
    }
    for (const auto& module : kNotBuiltYet) {
        // Catches a misspelt entry, which would match no module in the loop above and so go
        // unnoticed. With an empty kNotBuiltYet the loop does nothing.
        EXPECT_NE(std::find(std::begin(modules), std::end(modules), module), std::end(modules))
            << module << " is not a screen module of the hall";
    }
}

// The hall's module loads the rich-text label's module with it.
TEST_F(HallWalkTest, TheHallLoadsTheRichLabelModule) {
    enterHall();
    ASSERT_FALSE(HasFailure());
    // Asks whether the module has been loaded, not merely whether it is in the table, so the hall
    // must be entered first. The name is given in full here and does not go through clientModule.
    EXPECT_TRUE(base::ModuleRegistry::instance().isLoaded("client.plaza.views.layer.other.RichLabel"));
}

} // namespace
