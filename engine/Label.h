#pragma once

#include "engine/Math.h"
#include "engine/Node.h"
#include "engine/TextMetrics.h"

#include <memory>
#include <string>

namespace engine {

enum class TextHAlignment { Left, Center, Right };
enum class TextVAlignment { Top, Center, Bottom };

// A text node: a TTF label (font file and size) or a system-font label (font name and size). Anchor
// (0.5, 0.5). The content size comes from TextMetrics:
// - without dimensions (0 x 0): the widest line x (lines x line height), lines broken only at "\n";
// - with a width: lines wrap at it (by word, or by character with setLineBreakWithoutSpace(true)),
//   the width is the one given and the height is the one given, or lines x line height when 0.
// An outline adds twice its width to each measured side. The string may be any bytes: invalid UTF-8
// measures and shows as a replacement mark.
class Label : public Node {
public:
    using Ptr = std::shared_ptr<Label>;

    // An empty system-font label ("Arial", 12).
    static Ptr create();
    static Ptr createWithTTF(const std::string& text, const std::string& fontFile, float fontSize,
                             Size dimensions = {}, TextHAlignment hAlign = TextHAlignment::Left,
                             TextVAlignment vAlign = TextVAlignment::Top);
    static Ptr createWithSystemFont(const std::string& text, const std::string& fontName, float fontSize,
                                    Size dimensions = {}, TextHAlignment hAlign = TextHAlignment::Left,
                                    TextVAlignment vAlign = TextVAlignment::Top);

    Label();

    void setString(const std::string& text);
    const std::string& getString() const { return text_; }

    // Switches to a TTF font file (found through the search paths; DejaVu Sans when missing).
    void setTTFFont(const std::string& fontFile, float fontSize);
    // Switches to a system font by name.
    void setSystemFont(const std::string& fontName, float fontSize);
    void setSystemFontName(const std::string& fontName) { setSystemFont(fontName, fontSize_); }
    void setFontSize(float size);
    float getFontSize() const { return fontSize_; }
    void setSystemFontSize(float size) { setFontSize(size); }
    float getSystemFontSize() const { return fontSize_; }
    bool isSystemFont() const { return systemFont_; }
    // The font file (TTF) or font name (system) as given.
    const std::string& getFontName() const { return font_; }

    // The colour of the glyphs (alpha included); Node's colour tints on top of it.
    void setTextColor(Color4B color) { textColor_ = color; }
    Color4B getTextColor() const { return textColor_; }

    void enableOutline(Color4B color, int width);
    void disableOutline();
    int getOutlineSize() const { return outlineWidth_; }
    Color4B getOutlineColor() const { return outlineColor_; }

    // 0 x 0 = grow with the text; a width > 0 wraps; a height > 0 fixes the height.
    void setDimensions(float width, float height);
    void setDimensions(Size size) { setDimensions(size.width, size.height); }
    Size getDimensions() const { return dimensions_; }
    void setWidth(float width) { setDimensions(width, dimensions_.height); }
    void setHeight(float height) { setDimensions(dimensions_.width, height); }

    void setHorizontalAlignment(TextHAlignment align) { hAlign_ = align; }
    void setVerticalAlignment(TextVAlignment align) { vAlign_ = align; }
    void setAlignment(TextHAlignment h) { hAlign_ = h; }
    void setAlignment(TextHAlignment h, TextVAlignment v) {
        hAlign_ = h;
        vAlign_ = v;
    }
    TextHAlignment getHorizontalAlignment() const { return hAlign_; }
    TextVAlignment getVerticalAlignment() const { return vAlign_; }

    // On: wrap at any character (texts without spaces); off (the default): wrap at words.
    void setLineBreakWithoutSpace(bool on);
    bool isLineBreakWithoutSpace() const { return wrap_ == LineWrap::Character; }

    // The laid-out lines (what a drawing back end draws) and the font's line height.
    const TextLayout& getTextLayout() const { return layout_; }
    size_t getStringNumLines() const { return layout_.lines.size(); }
    float getLineHeight() const { return layout_.lineHeight; }

protected:
    Node::Ptr cloneSelf() const override;
    // Measures again and sets the content size.
    void relayout();

private:
    std::string text_;
    std::string font_ = "Arial";
    float fontSize_ = 12;
    bool systemFont_ = true;
    Color4B textColor_;
    Color4B outlineColor_;
    int outlineWidth_ = 0;
    Size dimensions_;
    TextHAlignment hAlign_ = TextHAlignment::Left;
    TextVAlignment vAlign_ = TextVAlignment::Top;
    LineWrap wrap_ = LineWrap::Word;
    TextLayout layout_;
};

} // namespace engine
