/*
 * Keeps a text node's measured lines and content size in step with its text, font, outline and
 * dimensions. The setters defined here store their values and then call relayout(), which measures
 * through TextMetrics and sets the node's size. The factories fill the fields directly, so the
 * finished label is measured once rather than after each field.
 */
#include "engine/Label.h"

#include <algorithm>

namespace engine {

Label::Label() {
    setAnchorPoint({0.5f, 0.5f});
    relayout();
}

Label::Ptr Label::create() {
    return std::make_shared<Label>();
}

Label::Ptr Label::createWithTTF(const std::string& text, const std::string& fontFile, float fontSize,
                                Size dimensions, TextHAlignment hAlign, TextVAlignment vAlign) {
    auto label = create();
    label->font_ = fontFile;
    label->systemFont_ = false;
    label->fontSize_ = fontSize;
    label->text_ = text;
    label->dimensions_ = dimensions;
    label->hAlign_ = hAlign;
    label->vAlign_ = vAlign;
    label->relayout();
    return label;
}

Label::Ptr Label::createWithSystemFont(const std::string& text, const std::string& fontName, float fontSize,
                                       Size dimensions, TextHAlignment hAlign, TextVAlignment vAlign) {
    auto label = create();
    label->font_ = fontName;
    label->systemFont_ = true;
    label->fontSize_ = fontSize;
    label->text_ = text;
    label->dimensions_ = dimensions;
    label->hAlign_ = hAlign;
    label->vAlign_ = vAlign;
    label->relayout();
    return label;
}

// Setting the same text again returns before the measuring, so callers may repeat it cheaply.
void Label::setString(const std::string& text) {
    if (text == text_) {
        return;
    }
    text_ = text;
    relayout();
}

void Label::setTTFFont(const std::string& fontFile, float fontSize) {
    font_ = fontFile;
    systemFont_ = false;
    fontSize_ = fontSize;
    relayout();
}

void Label::setSystemFont(const std::string& fontName, float fontSize) {
    font_ = fontName;
    systemFont_ = true;
    fontSize_ = fontSize;
    relayout();
}

void Label::setFontSize(float size) {
    fontSize_ = size;
    relayout();
}

void Label::enableOutline(Color4B color, int width) {
    outlineColor_ = color;
    outlineWidth_ = std::max(width, 0);
    relayout();
}

void Label::disableOutline() {
    outlineWidth_ = 0;
    relayout();
}

void Label::setDimensions(float width, float height) {
    dimensions_ = Size{std::max(width, 0.0f), std::max(height, 0.0f)};
    relayout();
}

void Label::setLineBreakWithoutSpace(bool on) {
    wrap_ = on ? LineWrap::Character : LineWrap::Word;
    relayout();
}

void Label::relayout() {
    const float outline = 2.0f * static_cast<float>(outlineWidth_);
    // The outline takes its room from the given width: 100 with an outline of 2 wraps at 96. The
    // floor of 1 matters because 0 means no wrapping: width 3 with that outline would give -1.
    const float wrapWidth = dimensions_.width > 0 ? std::max(dimensions_.width - outline, 1.0f) : 0.0f;
    layout_ = TextMetrics::getInstance().layout(text_, font_, fontSize_, wrapWidth, wrap_);
    Size size = layout_.size;
    // A layout without lines gets no outline margin.
    if (!layout_.lines.empty()) {
        size.width += outline;
        size.height += outline;
    }
    // A given dimension replaces the measured one, outline included, so the outline never widens a
    // fixed box.
    if (dimensions_.width > 0) {
        size.width = dimensions_.width;
    }
    if (dimensions_.height > 0) {
        size.height = dimensions_.height;
    }
    setContentSize(size);
}

Node::Ptr Label::cloneSelf() const {
    auto copy = std::make_shared<Label>();
    copy->copyNodeState(*this);
    copy->text_ = text_;
    copy->font_ = font_;
    copy->fontSize_ = fontSize_;
    copy->systemFont_ = systemFont_;
    copy->textColor_ = textColor_;
    copy->outlineColor_ = outlineColor_;
    copy->outlineWidth_ = outlineWidth_;
    copy->dimensions_ = dimensions_;
    copy->hAlign_ = hAlign_;
    copy->vAlign_ = vAlign_;
    copy->wrap_ = wrap_;
    // The finished layout is copied with the settings that produced it, so the text is not
    // measured again. No relayout() follows, so the content size has to come from copyNodeState().
    copy->layout_ = layout_;
    return copy;
}

} // namespace engine
