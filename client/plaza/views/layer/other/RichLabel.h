#pragma once

#include "engine/Math.h"
#include "engine/Node.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace engine {
class Layer;
}

namespace client {

// A text with inline mark-up: runs of characters in their own font, size and colour, and inline
// images. Each character is a label of its own, so the text wraps at any character.
//
// Mark-up: runs written back to back, each an opening tag, its content and the closing tag named by the
// tag's first key: [fontColor=ff0000 fontSize=24]Hi[/fontColor], [image=a.png scale=0.5][/image].
// The keys read are fontName, fontSize, fontColor (rrggbb), image and scale. A text without an opening
// tag is one run in the defaults; text outside the runs is not shown.
//
// The laid-out text grows right and down from the node's origin; a wrapping width of 0 keeps it on one
// line.
class RichLabel : public engine::Node {
public:
    using Ptr = std::shared_ptr<RichLabel>;

    struct Params {
        std::optional<std::string> fontName;
        std::optional<float> fontSize;
        std::optional<engine::Color3B> fontColor;
        std::optional<engine::Size> dimensions;
        std::optional<std::string> text;
    };
    static Ptr create(const Params& params = {});

    // A new text replaces every label; the text shown already changes nothing.
    void setLabelString(const std::string& text);
    // The wrapping size (also the container's size); the labels are laid out again.
    void setDimensions(engine::Size size);
    // The laid-out width and height (0 x 0 before any layout).
    engine::Size getLabelSize() const { return {_maxWidth, _maxHeight}; }
    bool isRunningAmim() const { return false; }

    // One element of a parsed text.
    struct Run {
        std::optional<std::string> text;
        std::optional<std::string> fontName;
        std::optional<float> fontSize;
        std::optional<std::string> fontColor; // rrggbb, kept as text
        std::optional<std::string> image;
        std::optional<float> scale;
    };
    static std::vector<Run> parseString(const std::string& text);
    // The characters of a text by the first byte of each UTF-8 sequence (a byte that starts none stands
    // alone).
    static std::vector<std::string> splitCharacters(const std::string& text);
    // rrggbb from the value's last six characters; a pair that is missing or not hexadecimal takes that
    // component of the fallback.
    static engine::Color3B parseColor(const std::string& value, engine::Color3B fallback);

    std::string _fontName = "Arial";
    float _fontSize = 30;
    engine::Color3B _fontColor{255, 255, 255};
    engine::Size _dimensions;
    std::shared_ptr<engine::Layer> _containLayer;
    std::vector<std::shared_ptr<engine::Node>> _spriteArray;
    std::string _textStr;
    float _maxWidth = 0;
    float _maxHeight = 0;
    int _labelStatus = 0;

private:
    std::shared_ptr<engine::Node> makeCharacter(const Run& run, const std::string& character) const;
    void adjustPosition_();
};

// Registers the module (the hall loads it; it keeps no state).
void registerRichLabelModule();

} // namespace client
