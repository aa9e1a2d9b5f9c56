#pragma once

#include "engine/Label.h"
#include "engine/Widget.h"

namespace engine {

// A push button: normal, pressed and disabled images (files or frames), shown while the button is
// normal, highlighted (pressed) and disabled (not enabled, or not bright); a missing pressed or
// disabled image falls back to the normal one. Its size follows the normal image unless a size is set
// or nine-slice is on. An optional title is drawn centred by a label (getTitleLabel()). Touch is on.
class Button : public Widget {
public:
    static std::shared_ptr<Button> create();
    static std::shared_ptr<Button> create(const std::string& normal, const std::string& pressed = {},
                                          const std::string& disabled = {},
                                          ImageSource source = ImageSource::File);

    Button();

    void loadTextures(const std::string& normal, const std::string& pressed, const std::string& disabled,
                      ImageSource source = ImageSource::File);
    void loadTextureNormal(const std::string& name, ImageSource source = ImageSource::File);
    void loadTexturePressed(const std::string& name, ImageSource source = ImageSource::File);
    void loadTextureDisabled(const std::string& name, ImageSource source = ImageSource::File);
    const WidgetImage& getNormalImage() const { return normal_; }
    const WidgetImage& getPressedImage() const { return pressed_; }
    const WidgetImage& getDisabledImage() const { return disabled_; }
    // The image shown now, by the button's look.
    const WidgetImage& getDisplayedImage() const;

    void setScale9Enabled(bool enabled) { scale9_ = enabled; }
    bool isScale9Enabled() const { return scale9_; }
    void setCapInsets(Rect insets) { capInsets_ = insets; }
    Rect getCapInsets() const { return capInsets_; }

    void setTitleText(const std::string& text) { title_->setString(text); }
    const std::string& getTitleText() const { return title_->getString(); }
    // A TTF file (".ttf", ".otf", ".ttc") or a system font name.
    void setTitleFontName(const std::string& name);
    const std::string& getTitleFontName() const { return title_->getFontName(); }
    void setTitleFontSize(float size) { title_->setFontSize(size); }
    float getTitleFontSize() const { return title_->getFontSize(); }
    void setTitleColor(Color3B color) { title_->setTextColor({color, 255}); }
    Color3B getTitleColor() const { return title_->getTextColor().rgb(); }
    const Label& getTitleLabel() const { return *title_; }

protected:
    bool keepsOwnSize() const override { return scale9_; }
    Ptr cloneSelf() const override;

private:
    WidgetImage normal_;
    WidgetImage pressed_;
    WidgetImage disabled_;
    bool scale9_ = false;
    Rect capInsets_;
    std::shared_ptr<Label> title_;
};

} // namespace engine
