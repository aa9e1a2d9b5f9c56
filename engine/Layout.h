#pragma once

#include "engine/Widget.h"

namespace engine {

// A panel: a widget container with an optional background (a solid colour with its own opacity, or an
// image, optionally nine-slice) and a clipping flag. Anchor (0, 0); touch off by default.
//
// Clipping is not drawn here, but it counts for touches: a widget inside a clipping layout takes a
// touch only where the layout is too.
//
// doLayout() runs the layout pass over the panel's subtree (engine/LayoutPass.h): percent positions
// and sizes of the children are applied from their parent's content size.
class Layout : public Widget {
public:
    enum class BackgroundColorType { None, Solid };

    static std::shared_ptr<Layout> create();
    Layout();

    void setBackGroundColorType(BackgroundColorType type) { colorType_ = type; }
    BackgroundColorType getBackGroundColorType() const { return colorType_; }
    // Also switches the colour type to Solid.
    void setBackGroundColor(Color3B color);
    Color3B getBackGroundColor() const { return bgColor_; }
    void setBackGroundColorOpacity(int opacity);
    uint8_t getBackGroundColorOpacity() const { return bgOpacity_; }

    // An empty name removes the image.
    void setBackGroundImage(const std::string& name, ImageSource source = ImageSource::File);
    const WidgetImage& getBackGroundImage() const { return bgImage_; }
    void setBackGroundImageScale9Enabled(bool enabled) { bgScale9_ = enabled; }
    bool isBackGroundImageScale9Enabled() const { return bgScale9_; }
    // Cap insets of the nine-slice background: x, y, width, height of the centre part in the image.
    void setBackGroundImageCapInsets(Rect insets) { bgInsets_ = insets; }
    Rect getBackGroundImageCapInsets() const { return bgInsets_; }

    void setClippingEnabled(bool enabled) { clipping_ = enabled; }
    bool isClippingEnabled() const { return clipping_; }

    // The layout pass over this panel's subtree.
    virtual void doLayout();

protected:
    Ptr cloneSelf() const override;
    void copyLayoutState(const Layout& other);

private:
    friend class ScrollView;

    BackgroundColorType colorType_ = BackgroundColorType::None;
    Color3B bgColor_;
    uint8_t bgOpacity_ = 255;
    WidgetImage bgImage_;
    bool bgScale9_ = false;
    Rect bgInsets_;
    bool clipping_ = false;
};

} // namespace engine
