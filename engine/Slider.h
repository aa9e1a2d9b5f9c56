#pragma once

#include "engine/Widget.h"

#include <functional>

namespace engine {

// A horizontal slider: a bar, the progress part of the bar and a ball, with an integer percent
// 0..100. A touch on the slider and its drags set the percent from the touch's x along the bar (the
// content width) and report PercentChanged when it changes; setPercent reports nothing. Its size
// follows the bar image unless a size is set. Touch is on.
class Slider : public Widget {
public:
    enum class EventType { PercentChanged };
    using Callback = std::function<void(Slider* sender, EventType type)>;

    static std::shared_ptr<Slider> create();

    Slider();

    void loadBarTexture(const std::string& name, ImageSource source = ImageSource::File);
    void loadProgressBarTexture(const std::string& name, ImageSource source = ImageSource::File);
    void loadSlidBallTextures(const std::string& normal, const std::string& pressed = {},
                              const std::string& disabled = {}, ImageSource source = ImageSource::File);
    const WidgetImage& getBarImage() const { return bar_; }
    const WidgetImage& getProgressBarImage() const { return progress_; }
    const WidgetImage& getBallNormalImage() const { return ballNormal_; }
    const WidgetImage& getBallPressedImage() const { return ballPressed_; }
    const WidgetImage& getBallDisabledImage() const { return ballDisabled_; }

    // Clamped to 0..100.
    void setPercent(int percent);
    int getPercent() const { return percent_; }
    float getBarWidth() const { return getContentSize().width; }

    void addEventListener(Callback callback) { callback_ = std::move(callback); }

protected:
    bool onTouchBegan(const Touch& touch) override;
    void onTouchMoved(const Touch& touch) override;
    Ptr cloneSelf() const override;

private:
    void followTouch(const Touch& touch);

    WidgetImage bar_;
    WidgetImage progress_;
    WidgetImage ballNormal_;
    WidgetImage ballPressed_;
    WidgetImage ballDisabled_;
    int percent_ = 0;
    Callback callback_;
};

} // namespace engine
