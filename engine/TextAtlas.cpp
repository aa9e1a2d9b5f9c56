/*
 * Wraps a character-map label in a widget. Each change of text or map goes to the label first,
 * then syncSize copies the label's size to the widget; nothing here passes a widget size back to
 * the label.
 */
#include "engine/TextAtlas.h"

namespace engine {

std::shared_ptr<TextAtlas> TextAtlas::create() {
    return std::make_shared<TextAtlas>();
}

std::shared_ptr<TextAtlas> TextAtlas::create(const std::string& text, const std::string& charMapFile,
                                             int itemWidth, int itemHeight, const std::string& startChar) {
    auto t = create();
    t->setProperty(text, charMapFile, itemWidth, itemHeight, startChar);
    return t;
}

TextAtlas::TextAtlas()
    : atlas_(LabelAtlas::create()) {}

void TextAtlas::setProperty(const std::string& text, const std::string& charMapFile, int itemWidth,
                            int itemHeight, const std::string& startChar) {
    // Only the first byte counts, so "0" gives 48 and an empty text gives 0. The cast keeps bytes
    // above 127 from turning negative.
    const int start = startChar.empty() ? 0 : static_cast<unsigned char>(startChar[0]);
    atlas_->initWithString(text, charMapFile, itemWidth, itemHeight, start);
    syncSize();
}

void TextAtlas::setString(const std::string& text) {
    atlas_->setString(text);
    syncSize();
}

void TextAtlas::syncSize() {
    setContentSize(atlas_->getContentSize());
}

Node::Ptr TextAtlas::cloneSelf() const {
    auto t = std::make_shared<TextAtlas>();
    t->copyWidgetState(*this);
    t->atlas_ = std::static_pointer_cast<LabelAtlas>(atlas_->clone());
    return t;
}

} // namespace engine
