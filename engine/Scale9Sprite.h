#pragma once

#include "engine/Sprite.h"

#include <memory>
#include <string>

namespace engine {

// A nine-slice sprite: an image (file or frame) whose corners keep their size and whose middle
// stretches to the preferred size. Cap insets are the centre rectangle in image pixels; zero insets
// mean the centre third of the image. The content size is the preferred size once one is set (a new
// image then keeps it); until then it follows the image like a sprite's.
class Scale9Sprite : public Sprite {
public:
    using Ptr = std::shared_ptr<Scale9Sprite>;

    static Ptr create();
    // A file, or a frame when the name starts with "#".
    static Ptr create(const std::string& file, Rect capInsets = {});
    static Ptr createWithSpriteFrameName(const std::string& name, Rect capInsets = {});
    static Ptr createWithSpriteFrame(const SpriteFramePtr& frame, Rect capInsets = {});

    void setCapInsets(Rect insets) { capInsets_ = insets; }
    Rect getCapInsets() const { return capInsets_; }
    // The insets in effect: the ones set, or the centre third of the image when none are.
    Rect getEffectiveCapInsets() const;
    void setInsetLeft(float v);
    void setInsetTop(float v);
    void setInsetRight(float v);
    void setInsetBottom(float v);

    // Sets the content size and keeps it across image changes (setContentSize does the same).
    void setPreferredSize(Size size);
    Size getPreferredSize() const { return getContentSize(); }
    bool hasPreferredSize() const { return hasPreferred_; }
    // The original size of the image shown (zero without one).
    Size getOriginalSize() const { return originalSize_; }

protected:
    void applyImageSize(Size size) override;
    void onContentSizeChanged() override;
    Node::Ptr cloneSelf() const override;

private:
    bool applyingImage_ = false;
    Rect capInsets_;
    Size originalSize_;
    bool hasPreferred_ = false;
};

} // namespace engine
