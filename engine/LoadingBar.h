#pragma once

#include "engine/Widget.h"

namespace engine {

// A progress bar: an image shown from one side up to its percent (0..100, clamped). Its size follows
// the image unless a size is set.
class LoadingBar : public Widget {
public:
    enum class Direction { Left, Right }; // the side the bar grows from

    static std::shared_ptr<LoadingBar> create();
    static std::shared_ptr<LoadingBar> create(const std::string& name, ImageSource source = ImageSource::File,
                                              float percent = 0);

    void loadTexture(const std::string& name, ImageSource source = ImageSource::File);
    const WidgetImage& getImage() const { return image_; }

    void setPercent(float percent);
    float getPercent() const { return percent_; }
    void setDirection(Direction direction) { direction_ = direction; }
    Direction getDirection() const { return direction_; }

protected:
    Ptr cloneSelf() const override;

private:
    WidgetImage image_;
    float percent_ = 100;
    Direction direction_ = Direction::Left;
};

} // namespace engine
