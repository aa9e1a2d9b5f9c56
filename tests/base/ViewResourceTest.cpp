// A view's own layout file and its binding.

#include "base/packages/mvc/AppBase.h"
#include "base/packages/mvc/ViewBase.h"
#include "engine/Button.h"
#include "engine/Director.h"
#include "engine/Scene.h"
#include "tests/support/ClientEnvironment.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

using Touch = engine::Widget::TouchEventType;

// The binding callbacks receive a plain ViewBase and cast it down to PanelView. That holds as long
// as this binding is run for a PanelView or a class derived from it.
class PanelView : public base::ViewBase {
public:
    using ViewBase::ViewBase;

    std::string RESOURCE_FILENAME() const { return "views/panel.csb"; }
    // "btn_ok" has a callback for the bound child and two event entries, of which the click entry
    // fails the test if it is ever called. "title" shows that a child can be listed with a null
    // callback and no events.
    std::vector<base::ResourceBinding> RESOURCE_BINDING() const {
        return {{"btn_ok",
                 [](base::ViewBase& v, const engine::Node::Ptr& child) {
                     static_cast<PanelView&>(v).okButton = child;
                 },
                 {{"touch",
                   [](base::ViewBase& v, engine::Widget*, Touch type) {
                       static_cast<PanelView&>(v).touches.push_back(type);
                   }},
                  {"click",
                   [](base::ViewBase&, engine::Widget*, Touch) {
                       FAIL() << "only touch is wired";
                   }}}},
                {"title", nullptr, {}}};
    }

    bool nodeBeforeCreate = false;
    engine::Node::Ptr okButton;
    std::vector<Touch> touches;

protected:
    // Records whether the layout was already loaded when onCreate ran. The flag starts as false,
    // so a view whose onCreate is not called fails the check as well.
    void onCreate() override { nodeBeforeCreate = getResourceNode() != nullptr; }
};

// Inherits the declarations: they are not its own, so it loads nothing.
class DerivedView : public PanelView {
public:
    using PanelView::PanelView;
};

class MissingFileView : public base::ViewBase {
public:
    using ViewBase::ViewBase;
    // SetUp does not write this file, so loading it has to fail.
    std::string RESOURCE_FILENAME() const { return "views/missing.csb"; }
};

// Declares a binding but no layout file, so there is no node in which "btn_ok" could be looked up.
class BindingOnlyView : public base::ViewBase {
public:
    using ViewBase::ViewBase;
    std::vector<base::ResourceBinding> RESOURCE_BINDING() const { return {{"btn_ok", nullptr, {}}}; }
};

class ViewResourceTest : public ::testing::Test {
protected:
    // The layout is written as JSON text under the .csb name before a view is made. The button's
    // position of 200, 200 is the point the test taps later.
    void SetUp() override {
        testsupport::writeFile(env.resources() + "views/panel.csb",
                               R"({ "root": { "type": "Node", "children": [
            { "type": "Button", "name": "btn_ok", "size": [100, 50], "position": [200, 200] },
            { "type": "Text", "name": "title", "text": "Hi" } ] } })");
    }

    testsupport::ClientEnvironment env;
    base::AppBase app;
};

TEST_F(ViewResourceTest, AViewsOwnLayoutFileBecomesItsResourceNodeBeforeOnCreate) {
    auto view = base::ViewBase::make<PanelView>(app, "Panel");
    ASSERT_TRUE(view->getResourceNode());
    EXPECT_EQ(view->getResourceNode()->getParent(), view.get());
    EXPECT_TRUE(view->nodeBeforeCreate);
    EXPECT_EQ(view->okButton, view->getResourceNode()->getChildByName("btn_ok"));

    // The touch event of the bound child reaches the view's operation.
    auto scene = engine::Scene::create();
    engine::Director::getInstance().runWithScene(scene);
    // The view has to be in the running scene before the tap, otherwise no touch would reach its
    // button.
    scene->addChild(view);
    engine::Director::getInstance().tap(200, 200);
    engine::Director::getInstance().step(0);
    // The tap goes down and up at one point, so there is a Began and an Ended with no Moved in
    // between.
    EXPECT_EQ(view->touches, (std::vector<Touch>{Touch::Began, Touch::Ended}));

    // A second load replaces the first node.
    auto first = view->getResourceNode();
    view->createResoueceNode("views/panel.csb");
    EXPECT_NE(view->getResourceNode(), first);
    EXPECT_FALSE(first->getParent());
    // One child in total: the old layout was taken out and not left under the new one.
    EXPECT_EQ(view->getChildrenCount(), 1u);
}

TEST_F(ViewResourceTest, InheritedDeclarationsAndABindingAloneLoadNothing) {
    auto derived = base::ViewBase::make<DerivedView>(app, "Derived");
    EXPECT_FALSE(derived->getResourceNode());
    EXPECT_FALSE(derived->okButton);
    auto bindingOnly = base::ViewBase::make<BindingOnlyView>(app, "BindingOnly");
    EXPECT_FALSE(bindingOnly->getResourceNode());
}

TEST_F(ViewResourceTest, FailuresCarryTheFrameworkTexts) {
    try {
        base::ViewBase::make<MissingFileView>(app, "Missing");
        // Reached only if nothing was thrown. Without it a make that succeeds would let the test
        // pass unnoticed.
        FAIL() << "no error";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(
            e.what(),
            "ViewBase:createResoueceNode() - load resouce node from file \"views/missing.csb\" failed");
    }
    // This view was made without a resource node, which is exactly the state in which an explicit
    // binding call must throw.
    auto plain = base::ViewBase::make<BindingOnlyView>(app, "Plain");
    try {
        plain->createResoueceBinding({{"btn_ok", nullptr, {}}});
        FAIL() << "no error";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "ViewBase:createResoueceBinding() - not load resource node");
    }
}

} // namespace
