#pragma once

#include "engine/Node.h"
#include "engine/Texture.h"

#include <memory>
#include <string>
#include <vector>

namespace engine {

// A text drawn from a character map: an image cut into cells of itemWidth x itemHeight, read left to
// right and top to bottom; character c shows cell c - startChar. Width = characters x itemWidth,
// height = itemHeight; characters outside the map (below startChar or past its last cell) take a
// blank cell. Anchor (0.5, 0.5). A missing map image is logged; the size rule still holds, and every
// character at or above startChar keeps its cell index.
class LabelAtlas : public Node {
public:
    using Ptr = std::shared_ptr<LabelAtlas>;
    static constexpr int kBlankCell = -1;

    static Ptr create();
    static Ptr create(const std::string& text, const std::string& charMapFile, int itemWidth, int itemHeight,
                      int startChar);
    // The start character given as the character itself (e.g. "/" or '0').
    static Ptr create(const std::string& text, const std::string& charMapFile, int itemWidth, int itemHeight,
                      const std::string& startChar);

    LabelAtlas();

    void initWithString(const std::string& text, const std::string& charMapFile, int itemWidth,
                        int itemHeight, int startChar);
    void setString(const std::string& text);
    const std::string& getString() const { return text_; }

    const std::string& getCharMapFile() const { return charMapFile_; }
    const TexturePtr& getTexture() const { return texture_; }
    bool hasImage() const { return texture_ != nullptr; }
    int getItemWidth() const { return itemWidth_; }
    int getItemHeight() const { return itemHeight_; }
    int getStartChar() const { return startChar_; }
    // The number of cells of the map (0 when its image is missing).
    int getCellCount() const;

    // The cell each character of the string shows, kBlankCell for a blank one.
    const std::vector<int>& getCells() const { return cells_; }

protected:
    Node::Ptr cloneSelf() const override;

private:
    void relayout();

    std::string text_;
    std::string charMapFile_;
    TexturePtr texture_;
    int itemWidth_ = 0;
    int itemHeight_ = 0;
    int startChar_ = 0;
    std::vector<int> cells_;
};

} // namespace engine
