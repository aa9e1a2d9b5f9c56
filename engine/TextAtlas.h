#pragma once

#include "engine/LabelAtlas.h"
#include "engine/Widget.h"

namespace engine {

// A text widget drawn from a character map (getLabelAtlas()): width = characters x item width,
// height = item height; character c shows cell c - start character.
class TextAtlas : public Widget {
public:
    static std::shared_ptr<TextAtlas> create();
    // The start character is given as the character itself (e.g. "0" or "/").
    static std::shared_ptr<TextAtlas> create(const std::string& text, const std::string& charMapFile,
                                             int itemWidth, int itemHeight, const std::string& startChar);

    TextAtlas();

    void setProperty(const std::string& text, const std::string& charMapFile, int itemWidth, int itemHeight,
                     const std::string& startChar);
    void setString(const std::string& text);
    const std::string& getString() const { return atlas_->getString(); }

    const LabelAtlas& getLabelAtlas() const { return *atlas_; }

protected:
    Ptr cloneSelf() const override;

private:
    void syncSize();

    std::shared_ptr<LabelAtlas> atlas_;
};

} // namespace engine
