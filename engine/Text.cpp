/*
 * Wraps a label in a widget and keeps their sizes equal in both directions. Setters that can
 * change the measured size alter the label, then syncSize copies its size to the widget. A size
 * set from outside arrives in onContentSizeChanged and becomes the label's dimensions; syncing_
 * tells the two cases apart.
 */
#include "engine/Text.h"

#include <algorithm>
#include <cctype>

namespace engine {

std::shared_ptr<Text> Text::create() {
    return std::make_shared<Text>();
}

std::shared_ptr<Text> Text::create(const std::string& text, const std::string& fontName, float fontSize) {
    auto t = create();
    // Goes straight to the label, since the font setters that follow update the size anyway.
    t->label_->setString(text);
    t->setFontName(fontName);
    t->setFontSize(fontSize);
    return t;
}

Text::Text()
    : label_(Label::create()) {
    syncSize();
}

bool Text::isFontFileName(const std::string& name) {
    const auto dot = name.rfind('.');
    if (dot == std::string::npos) {
        return false;
    }
    std::string ext = name.substr(dot + 1);
    // Lower-casing makes "A.TTF" count as a file. The unsigned char parameter matters because
    // tolower is undefined for negative values.
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
    return ext == "ttf" || ext == "otf" || ext == "ttc";
}

void Text::setString(const std::string& text) {
    label_->setString(text);
    syncSize();
}

void Text::setFontName(const std::string& name) {
    if (isFontFileName(name)) {
        label_->setTTFFont(name, label_->getFontSize());
    } else {
        label_->setSystemFont(name, label_->getFontSize());
    }
    syncSize();
}

void Text::setFontSize(float size) {
    label_->setFontSize(size);
    syncSize();
}

void Text::setTextAreaSize(Size size) {
    label_->setDimensions(size);
    syncSize();
}

void Text::enableOutline(Color4B color, int width) {
    label_->enableOutline(color, width);
    syncSize();
}

void Text::disableOutline() {
    label_->disableOutline();
    syncSize();
}

void Text::syncSize() {
    syncing_ = true;
    setContentSize(label_->getContentSize());
    syncing_ = false;
}

void Text::onContentSizeChanged() {
    if (syncing_) {
        return;
    }
    // The label may settle on a different size than requested, so its result is copied back.
    label_->setDimensions(getContentSize());
    syncSize();
}

Node::Ptr Text::cloneSelf() const {
    auto t = std::make_shared<Text>();
    t->copyWidgetState(*this);
    t->label_ = std::static_pointer_cast<Label>(label_->clone());
    t->syncSize();
    return t;
}

} // namespace engine
