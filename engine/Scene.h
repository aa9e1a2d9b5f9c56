#pragma once

#include "engine/Node.h"

#include <any>
#include <memory>

namespace engine {

// The root of a node tree the Director runs. Takes the visible size; carries the view object that
// the scene framework puts on it.
class Scene : public Node {
public:
    static std::shared_ptr<Scene> create();

    void setView(std::any view) { view_ = std::move(view); }
    const std::any& getView() const { return view_; }
    template <class T>
    T* getViewAs() {
        return std::any_cast<T>(&view_);
    }

protected:
    Ptr cloneSelf() const override;

private:
    std::any view_;
};

// A plain container node that takes the visible size.
class Layer : public Node {
public:
    static std::shared_ptr<Layer> create();

protected:
    Ptr cloneSelf() const override;
};

// A layer filled with one colour: the node's colour and opacity are its RGBA.
class LayerColor : public Layer {
public:
    // Of the visible size.
    static std::shared_ptr<LayerColor> create(Color4B color = {0, 0, 0, 0});
    static std::shared_ptr<LayerColor> create(Color4B color, float width, float height);

    Color4B getColor4B() const { return {getColor(), getOpacity()}; }

protected:
    Ptr cloneSelf() const override;
};

} // namespace engine
