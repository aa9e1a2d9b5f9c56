#pragma once

#include "engine/Label.h"
#include "engine/Widget.h"

namespace engine {

// A text widget drawn by a label (getLabel()). The font is a TTF file when its name ends in ".ttf",
// ".otf" or ".ttc", otherwise a system font name; the font size reads the same for both kinds. The
// content size is the label's: the measured text, or the text area when one is set. Setting the
// content size from outside sets the text area.
class Text : public Widget {
public:
    enum class FontType { System, TTF };

    static std::shared_ptr<Text> create();
    static std::shared_ptr<Text> create(const std::string& text, const std::string& fontName, float fontSize);

    Text();

    void setString(const std::string& text);
    const std::string& getString() const { return label_->getString(); }

    void setFontName(const std::string& name);
    const std::string& getFontName() const { return label_->getFontName(); }
    void setFontSize(float size);
    float getFontSize() const { return label_->getFontSize(); }
    FontType getFontType() const { return label_->isSystemFont() ? FontType::System : FontType::TTF; }
    static bool isFontFileName(const std::string& name);

    // The glyph colour; the node colour tints on top of it.
    void setTextColor(Color4B color) { label_->setTextColor(color); }
    Color4B getTextColor() const { return label_->getTextColor(); }

    // 0 x 0 = grow with the text; a width wraps the text; a height fixes it.
    void setTextAreaSize(Size size);
    Size getTextAreaSize() const { return label_->getDimensions(); }
    void setTextHorizontalAlignment(TextHAlignment align) { label_->setHorizontalAlignment(align); }
    TextHAlignment getTextHorizontalAlignment() const { return label_->getHorizontalAlignment(); }
    void setTextVerticalAlignment(TextVAlignment align) { label_->setVerticalAlignment(align); }
    TextVAlignment getTextVerticalAlignment() const { return label_->getVerticalAlignment(); }

    void enableOutline(Color4B color, int width);
    void disableOutline();
    int getOutlineSize() const { return label_->getOutlineSize(); }
    Color4B getOutlineColor() const { return label_->getOutlineColor(); }

    // The label that draws the text (not a child: it fills the widget's content rectangle).
    const Label& getLabel() const { return *label_; }

protected:
    void onContentSizeChanged() override;
    Ptr cloneSelf() const override;

private:
    void syncSize();

    std::shared_ptr<Label> label_;
    bool syncing_ = false;
};

} // namespace engine
