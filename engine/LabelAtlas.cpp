/*
 * Turns a string into cell indices of a character-map image. initWithString() stores the map's
 * settings, looks up the texture and calls relayout(), which fills cells_ and sets the content
 * size. Later text changes go through setString() and reuse the same texture and cell size.
 */
#include "engine/LabelAtlas.h"

#include "engine/Log.h"
#include "engine/TextMetrics.h"
#include "engine/TextureCache.h"

namespace engine {

LabelAtlas::LabelAtlas() {
    setAnchorPoint({0.5f, 0.5f});
}

LabelAtlas::Ptr LabelAtlas::create() {
    return std::make_shared<LabelAtlas>();
}

LabelAtlas::Ptr LabelAtlas::create(const std::string& text, const std::string& charMapFile, int itemWidth,
                                   int itemHeight, int startChar) {
    auto label = create();
    label->initWithString(text, charMapFile, itemWidth, itemHeight, startChar);
    return label;
}

LabelAtlas::Ptr LabelAtlas::create(const std::string& text, const std::string& charMapFile, int itemWidth,
                                   int itemHeight, const std::string& startChar) {
    // Only the first decoded character counts: "0" gives 48, and a text that decodes to nothing
    // gives 0.
    const std::u32string first = TextMetrics::decodeUtf8(startChar);
    return create(text, charMapFile, itemWidth, itemHeight, first.empty() ? 0 : static_cast<int>(first[0]));
}

void LabelAtlas::initWithString(const std::string& text, const std::string& charMapFile, int itemWidth,
                                int itemHeight, int startChar) {
    text_ = text;
    charMapFile_ = charMapFile;
    // Negative cell sizes become 0, which keeps the content size from going negative.
    itemWidth_ = std::max(itemWidth, 0);
    itemHeight_ = std::max(itemHeight, 0);
    startChar_ = startChar;
    texture_ = charMapFile.empty() ? nullptr : TextureCache::getInstance().tryAddImage(charMapFile);
    if (!texture_) {
        log(LogLevel::Warn,
            "atlas label \"" + getName() + "\": character map not found: \"" + charMapFile + "\"");
    }
    relayout();
}

void LabelAtlas::setString(const std::string& text) {
    if (text == text_) {
        return;
    }
    text_ = text;
    relayout();
}

int LabelAtlas::getCellCount() const {
    // The size checks also guard the divisions below. A 100 x 40 image with 10 x 20 cells has 10 *
    // 2 = 20 cells.
    if (!texture_ || itemWidth_ <= 0 || itemHeight_ <= 0) {
        return 0;
    }
    return (texture_->getPixelsWide() / itemWidth_) * (texture_->getPixelsHigh() / itemHeight_);
}

void LabelAtlas::relayout() {
    const std::u32string chars = TextMetrics::decodeUtf8(text_);
    const int cellCount = getCellCount();
    cells_.clear();
    cells_.reserve(chars.size());
    for (char32_t c : chars) {
        const long cell = static_cast<long>(c) - startChar_;
        // With start character 48, "1" (49) shows cell 1 and "/" (47) gives -1, a blank. The upper
        // limit applies only with a texture, since without one the cell count is 0 and would blank
        // every character.
        const bool inMap = cell >= 0 && (!texture_ || cell < cellCount);
        cells_.push_back(inMap ? static_cast<int>(cell) : kBlankCell);
    }
    // Blank cells take up width too: three characters at item width 10 are 30 wide.
    setContentSize(Size{static_cast<float>(chars.size()) * static_cast<float>(itemWidth_),
                        static_cast<float>(itemHeight_)});
}

Node::Ptr LabelAtlas::cloneSelf() const {
    auto copy = std::make_shared<LabelAtlas>();
    copy->copyNodeState(*this);
    copy->text_ = text_;
    copy->charMapFile_ = charMapFile_;
    copy->texture_ = texture_;
    copy->itemWidth_ = itemWidth_;
    copy->itemHeight_ = itemHeight_;
    copy->startChar_ = startChar_;
    copy->cells_ = cells_;
    return copy;
}

} // namespace engine
