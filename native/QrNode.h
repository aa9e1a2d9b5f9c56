#pragma once

#include "engine/Node.h"

#include <functional>
#include <memory>
#include <string>

namespace native {

// A node showing a QR code of a text: size x size design units, an error-correction hint and a quiet
// zone (border) in modules. The headless engine draws nothing; saveToFile writes the code as a PNG.
class QrNode : public engine::Node {
public:
    static std::shared_ptr<QrNode> create(const std::string& text, int size, int level, int border);

    const std::string& getText() const { return text_; }
    int getLevel() const { return level_; }
    int getBorder() const { return border_; }

    // Writes the code as a PNG named `fileName` in the writable folder and calls back on the main
    // thread with its full path, or "" when it could not be written (or the name would leave the folder).
    void saveToFile(const std::string& fileName, std::function<void(const std::string& path)> done);

protected:
    Ptr cloneSelf() const override;

private:
    std::string text_;
    int level_ = 1;
    int border_ = 2;
};

// Grey filter of a node: sets (or clears) the grey flag of the node and of every sprite below it.
void convertToGraySprite(const std::shared_ptr<engine::Node>& node);
void convertToNormalSprite(const std::shared_ptr<engine::Node>& node);

} // namespace native
