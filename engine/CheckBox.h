#pragma once

#include "engine/Widget.h"

#include <functional>

namespace engine {

// A tick box: a background (with selected-while-pressed and disabled forms) and a cross shown while
// selected (with a disabled form). A release inside toggles the selection and reports Selected or
// Unselected (before the touch's Ended); setSelected reports nothing. Its size follows the background
// image unless a size is set. Touch is on.
class CheckBox : public Widget {
public:
    enum class EventType { Selected, Unselected };
    using Callback = std::function<void(CheckBox* sender, EventType type)>;

    static std::shared_ptr<CheckBox> create();
    static std::shared_ptr<CheckBox> create(const std::string& background, const std::string& cross,
                                            ImageSource source = ImageSource::File);

    CheckBox();

    void loadTextures(const std::string& background, const std::string& backgroundSelected,
                      const std::string& cross, const std::string& backgroundDisabled,
                      const std::string& crossDisabled, ImageSource source = ImageSource::File);
    void loadTextureBackGround(const std::string& name, ImageSource source = ImageSource::File);
    void loadTextureBackGroundSelected(const std::string& name, ImageSource source = ImageSource::File);
    void loadTextureFrontCross(const std::string& name, ImageSource source = ImageSource::File);
    void loadTextureBackGroundDisabled(const std::string& name, ImageSource source = ImageSource::File);
    void loadTextureFrontCrossDisabled(const std::string& name, ImageSource source = ImageSource::File);

    const WidgetImage& getBackGroundImage() const { return background_; }
    const WidgetImage& getBackGroundSelectedImage() const { return backgroundSelected_; }
    const WidgetImage& getFrontCrossImage() const { return cross_; }
    const WidgetImage& getBackGroundDisabledImage() const { return backgroundDisabled_; }
    const WidgetImage& getFrontCrossDisabledImage() const { return crossDisabled_; }
    // What is shown now: the background by look, and the cross (empty while not selected).
    const WidgetImage& getDisplayedBackGround() const;
    const WidgetImage* getDisplayedCross() const;

    void setSelected(bool selected) { selected_ = selected; }
    bool isSelected() const { return selected_; }

    void addEventListener(Callback callback) { callback_ = std::move(callback); }

protected:
    void onReleasedInside() override;
    Ptr cloneSelf() const override;

private:
    WidgetImage background_;
    WidgetImage backgroundSelected_;
    WidgetImage cross_;
    WidgetImage backgroundDisabled_;
    WidgetImage crossDisabled_;
    bool selected_ = false;
    Callback callback_;
};

} // namespace engine
