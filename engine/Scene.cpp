/*
 * Builds scenes and layers and the copies used for cloning. The create functions without a size
 * ask the Director for the visible size; each cloneSelf makes an object of its own class and fills
 * it from the source's node state instead.
 */
#include "engine/Scene.h"

#include "engine/Director.h"

namespace engine {

std::shared_ptr<Scene> Scene::create() {
    auto s = std::make_shared<Scene>();
    s->setContentSize(Director::getInstance().getVisibleSize());
    return s;
}

Node::Ptr Scene::cloneSelf() const {
    auto s = std::make_shared<Scene>();
    s->copyNodeState(*this);
    // Copies the held value; if that is a shared pointer, both scenes point to the same object.
    s->view_ = view_;
    return s;
}

std::shared_ptr<Layer> Layer::create() {
    auto l = std::make_shared<Layer>();
    l->setContentSize(Director::getInstance().getVisibleSize());
    return l;
}

Node::Ptr Layer::cloneSelf() const {
    auto l = std::make_shared<Layer>();
    l->copyNodeState(*this);
    return l;
}

std::shared_ptr<LayerColor> LayerColor::create(Color4B color) {
    const Size visible = Director::getInstance().getVisibleSize();
    return create(color, visible.width, visible.height);
}

std::shared_ptr<LayerColor> LayerColor::create(Color4B color, float width, float height) {
    auto l = std::make_shared<LayerColor>();
    l->setContentSize({width, height});
    // The alpha goes into the node's opacity, and getColor4B joins the two again.
    l->setColor(color.rgb());
    l->setOpacity(color.a);
    return l;
}

Node::Ptr LayerColor::cloneSelf() const {
    auto l = std::make_shared<LayerColor>();
    l->copyNodeState(*this);
    return l;
}

} // namespace engine
