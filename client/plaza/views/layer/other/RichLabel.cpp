/*
 * Turns a marked-up string into a flow of one-character labels and images that wraps at a given
 * width. setLabelString parses the text into runs, makes one node per character or image, and
 * stores each both in the container layer, which displays it, and in _spriteArray, which keeps the
 * reading order. adjustPosition_ then walks that array to assign lines and positions and to record
 * the overall size. A change of dimensions repeats only the layout step, while a new text rebuilds
 * the nodes as well. The container is made in create, so the other calls depend on a label
 * obtained there.
 */
#include "client/plaza/views/layer/other/RichLabel.h"

#include "base/ModuleRegistry.h"
#include "base/logger.h"
#include "engine/Label.h"
#include "engine/Scene.h"
#include "engine/Sprite.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace client {

namespace {

struct Tag {
    size_t begin = 0; // position of "["
    size_t end = 0;   // one past "]"
};

// Bracket groups in order of appearance, brackets inside a group nesting; a "[" without its match is
// passed over.
std::vector<Tag> bracketGroups(const std::string& text) {
    std::vector<Tag> groups;
    size_t i = 0;
    while (i < text.size()) {
        if (text[i] != '[') {
            ++i;
            continue;
        }
        // Depth counts the brackets still open, so the group ends at the "]" that brings it back
        // to 0: "[a[b]c]" is one group from 0 to 7.
        int depth = 0;
        size_t j = i;
        for (; j < text.size(); ++j) {
            if (text[j] == '[') {
                ++depth;
            } else if (text[j] == ']' && --depth == 0) {
                break;
            }
        }
        if (j == text.size()) {
            // No match was found, so the scan moves on by one character only, and a later "["
            // still gets its chance: "[[a]" yields the group from 1 to 4.
            ++i;
            continue;
        }
        groups.push_back({i, j + 1});
        i = j + 1;
    }
    return groups;
}

// Allows digits and dots only, which keeps out signs, exponents and words such as "inf" that
// from_chars would accept.
bool isNumberText(const std::string& value) {
    return !value.empty() &&
           std::all_of(value.begin(), value.end(), [](char c) { return (c >= '0' && c <= '9') || c == '.'; });
}

std::optional<float> numberValue(const std::string& value) {
    if (!isNumberText(value)) {
        return std::nullopt;
    }
    float number = 0;
    const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), number);
    // The end test catches text that is only partly a number: "1.2.3" passes the character check,
    // but parsing stops after "1.2" and the value is dropped. The caller then falls back to its
    // default.
    if (error != std::errc() || end != value.data() + value.size()) {
        return std::nullopt;
    }
    return number;
}

// The characters i..j of the text, counted from 1 with negative positions from the end, as a script
// runtime's substring does.
std::string substring(const std::string& text, long i, long j) {
    const long length = static_cast<long>(text.size());
    if (i < 0) {
        // A start before the text is clamped to the first character. A non-negative i must be at
        // least 1, because i - 1 becomes the offset below.
        i = std::max(length + i + 1, 1L);
    }
    if (j < 0) {
        j = length + j + 1;
    }
    j = std::min(j, length);
    // Covers an end that falls before the text as well: with 4 characters, -6..-5 becomes 1..0 and
    // gives an empty string.
    if (i > j) {
        return {};
    }
    return text.substr(static_cast<size_t>(i - 1), static_cast<size_t>(j - i + 1));
}

std::optional<uint8_t> hexPair(const std::string& pair) {
    if (pair.empty()) {
        return std::nullopt;
    }
    unsigned value = 0;
    for (char c : pair) {
        // Each digit shifts the earlier ones up by four bits: "ff" gives 15 * 16 + 15 = 255, and a
        // lone "f" gives 15. Callers pass at most two characters, so the result fits a byte.
        value <<= 4;
        if (c >= '0' && c <= '9') {
            value |= static_cast<unsigned>(c - '0');
        } else if (c >= 'a' && c <= 'f') {
            value |= static_cast<unsigned>(c - 'a' + 10);
        } else if (c >= 'A' && c <= 'F') {
            value |= static_cast<unsigned>(c - 'A' + 10);
        } else {
            return std::nullopt;
        }
    }
    return static_cast<uint8_t>(value);
}

// The match is by exact spelling, so a mixed-case ending such as ".Ttf" is treated as a system
// font name.
bool isTtfFile(const std::string& font) {
    auto endsWith = [&font](const char* tail) {
        const std::string t(tail);
        return font.size() >= t.size() && font.compare(font.size() - t.size(), t.size(), t) == 0;
    };
    return endsWith(".ttf") || endsWith(".otf") || endsWith(".TTF") || endsWith(".OTF");
}

// Layout needs the drawn size, not the raw one: an image 100 wide at scale 0.5 takes up 50. The
// absolute value keeps a mirrored node from getting a negative width.
engine::Size onScreenSize(const engine::Node& node) {
    const auto size = node.getContentSize();
    return {size.width * std::fabs(node.getScaleX()), size.height * std::fabs(node.getScaleY())};
}

} // namespace

// ---- Parsing ----------------------------------------------------------------------------------------

std::vector<RichLabel::Run> RichLabel::parseString(const std::string& text) {
    std::vector<Tag> opening;
    for (const auto& group : bracketGroups(text)) {
        // Closing tags are left out here; they are searched for by name once their opening tag is
        // read.
        if (group.end - group.begin < 2 || text[group.begin + 1] != '/') {
            opening.push_back(group);
        }
    }
    if (opening.empty()) {
        Run run;
        run.text = text;
        return {run};
    }
    std::vector<Run> runs;
    // Marks the end of the last run taken. A tag that starts before it lies inside that run's
    // content and stays there as literal characters, so runs do not nest.
    size_t cursor = 0;
    for (const auto& tag : opening) {
        if (tag.begin < cursor) {
            continue; // inside the content of a run already taken
        }
        const std::string inside = text.substr(tag.begin + 1, tag.end - tag.begin - 2);
        // A bracket group without "=" opens no run, and the cursor stays put. If no other tag
        // follows, the result is empty: "[hello]" gives no runs.
        if (inside.find('=') == std::string::npos) {
            continue;
        }
        Run run;
        std::string name;
        bool first = true;
        size_t start = 0;
        // The bound is inclusive so that a trailing blank ends in one empty piece, which is
        // skipped; start then passes the size and the loop stops.
        while (start <= inside.size()) {
            size_t blank = inside.find(' ', start);
            if (blank == std::string::npos) {
                blank = inside.size();
            }
            const std::string piece = inside.substr(start, blank - start);
            start = blank + 1;
            if (piece.empty()) {
                continue;
            }
            const auto eq = piece.find('=');
            const std::string key = piece.substr(0, eq);
            // The first word names the closing tag even when it has no value: "[b
            // fontSize=24]x[/b]" closes on "[/b]".
            if (first) {
                name = key;
                first = false;
            }
            if (eq == std::string::npos) {
                continue;
            }
            const std::string value = piece.substr(eq + 1);
            if (key == "fontName") {
                run.fontName = value;
            } else if (key == "fontSize") {
                run.fontSize = numberValue(value);
            } else if (key == "fontColor") {
                run.fontColor = value;
            } else if (key == "image") {
                run.image = value;
            } else if (key == "scale") {
                run.scale = numberValue(value);
            }
        }
        const std::string closing = "[/" + name + "]";
        // The first matching closing tag after the opening one wins, so
        // "[fontSize=24]a[/fontSize]b[/fontSize]" has the content "a".
        const size_t close = text.find(closing, tag.end);
        if (close == std::string::npos) {
            // Not closed: the content runs to the end of the text.
            run.text = text.substr(tag.end);
            cursor = text.size();
        } else {
            run.text = text.substr(tag.end, close - tag.end);
            cursor = close + closing.size();
        }
        runs.push_back(std::move(run));
    }
    return runs;
}

std::vector<std::string> RichLabel::splitCharacters(const std::string& text) {
    std::vector<std::string> characters;
    size_t i = 0;
    while (i < text.size()) {
        // The lead byte tells the sequence length: 195 starts two bytes, 228 three. Bytes 128 to
        // 191 and those above 247 keep the length 1.
        const auto byte = static_cast<unsigned char>(text[i]);
        size_t length = 1;
        if (byte >= 192 && byte <= 223) {
            length = 2;
        } else if (byte >= 224 && byte <= 239) {
            length = 3;
        } else if (byte >= 240 && byte <= 247) {
            length = 4;
        }
        // A sequence cut off at the end of the text is shortened to the bytes that are left.
        length = std::min(length, text.size() - i);
        characters.push_back(text.substr(i, length));
        i += length;
    }
    return characters;
}

engine::Color3B RichLabel::parseColor(const std::string& value, engine::Color3B fallback) {
    // Pairs are counted from the right, so a prefix such as "#" is ignored and a short value fills
    // blue first: "ff00" keeps the fallback's red and gives green 255, blue 0.
    return {hexPair(substring(value, -6, -5)).value_or(fallback.r),
            hexPair(substring(value, -4, -3)).value_or(fallback.g),
            hexPair(substring(value, -2, -1)).value_or(fallback.b)};
}

// ---- Building ---------------------------------------------------------------------------------------

RichLabel::Ptr RichLabel::create(const Params& params) {
    auto label = std::make_shared<RichLabel>();
    label->_fontName = params.fontName.value_or("Arial");
    label->_fontSize = params.fontSize.value_or(30);
    label->_fontColor = params.fontColor.value_or(engine::Color3B{255, 255, 255});
    label->_dimensions = params.dimensions.value_or(engine::Size{});
    label->_containLayer = engine::Layer::create();
    // The dimensions are in place before the text is set, so the first layout already wraps at the
    // right width.
    label->_containLayer->setContentSize(label->_dimensions);
    label->addChild(label->_containLayer);
    if (params.text) {
        label->setLabelString(*params.text);
    }
    return label;
}

std::shared_ptr<engine::Node> RichLabel::makeCharacter(const Run& run, const std::string& character) const {
    const std::string font = run.fontName.value_or(_fontName);
    const float size = run.fontSize.value_or(_fontSize);
    auto label = isTtfFile(font) ? engine::Label::createWithTTF(character, font, size)
                                 : engine::Label::createWithSystemFont(character, font, size);
    // A run's colour may be incomplete; each component that cannot be read comes from the label's
    // own colour.
    const auto color = run.fontColor ? parseColor(*run.fontColor, _fontColor) : _fontColor;
    label->setTextColor({color.r, color.g, color.b, 255});
    return label;
}

void RichLabel::setLabelString(const std::string& text) {
    // Only the string is compared, so changing a default such as _fontSize shows no effect until a
    // different text is set.
    if (text == _textStr) {
        return;
    }
    _textStr = text;
    _labelStatus = 1;
    if (!_spriteArray.empty()) {
        // The container and the array hold the same nodes and must be emptied together, or the
        // layout would go on placing nodes that are no longer shown.
        _containLayer->removeAllChildren();
        _spriteArray.clear();
    }
    for (const auto& run : parseString(text)) {
        const auto characters = run.text ? splitCharacters(*run.text) : std::vector<std::string>{};
        // Characters take precedence: an image run shows its image only when nothing stands
        // between its tags. A run with neither adds no node and is just logged.
        if (!characters.empty()) {
            for (const auto& character : characters) {
                auto item = makeCharacter(run, character);
                _containLayer->addChild(item);
                _spriteArray.push_back(item);
            }
        } else if (run.image) {
            auto image = engine::Sprite::create(*run.image);
            image->setScale(run.scale.value_or(1));
            _containLayer->addChild(image);
            _spriteArray.push_back(image);
        } else {
            base::print{"not define"};
        }
    }
    adjustPosition_();
}

void RichLabel::setDimensions(engine::Size size) {
    _dimensions = size;
    _containLayer->setContentSize(size);
    adjustPosition_();
}

// ---- Layout -----------------------------------------------------------------------------------------

void RichLabel::adjustPosition_() {
    // A width of 0 or less turns wrapping off; the height in _dimensions plays no part in the
    // layout.
    const float wrap = _dimensions.width;
    struct Line {
        float width = 0;
        float height = 0;
    };
    // Vertical positions wait for a second pass, because a line's height is known only after its
    // last item. Until then each item keeps its x and its line index, in step with _spriteArray.
    struct Placed {
        float x = 0;
        size_t line = 0;
    };
    std::vector<Line> lines;
    std::vector<Placed> placed;
    float x = 0;
    bool lineEmpty = true;
    bool lineClosed = false; // a lone item wider than the line ends it

    for (const auto& item : _spriteArray) {
        const auto size = onScreenSize(*item);
        const float w = size.width;
        if (lines.empty() || lineClosed) {
            lines.push_back({});
            x = 0;
            lineEmpty = true;
            lineClosed = false;
        }
        // Positions are item centres. With a wrap of 100 and widths 60 and 50, the first sits at
        // 30; the second would reach 110, so it opens a new line at 25.
        if (wrap <= 0 || x + w <= wrap) {
            placed.push_back({x + w / 2, lines.size() - 1});
            x += w;
        } else if (!lineEmpty) {
            lines.push_back({});
            placed.push_back({w / 2, lines.size() - 1});
            x = w;
        } else {
            // The item is wider than the whole line and nothing precedes it. It stays here, since
            // a new line would fit it no better, and the next item starts a fresh line.
            placed.push_back({w / 2, lines.size() - 1});
            x = w;
            lineClosed = true;
        }
        lineEmpty = false;
        auto& current = lines.back();
        current.width = x;
        current.height = std::max(current.height, size.height);
    }

    std::vector<float> centres;
    float above = 0;
    for (const auto& l : lines) {
        // Lines go down from the origin, hence the minus sign: heights 30 and 20 give centres at
        // -15 and -40, and a total height of 50.
        centres.push_back(-(above + l.height / 2));
        above += l.height;
    }
    _maxWidth = 0;
    for (size_t i = 0; i < _spriteArray.size(); ++i) {
        _spriteArray[i]->setPosition(placed[i].x, centres[placed[i].line]);
    }
    for (const auto& l : lines) {
        // An item wider than the wrap counts in full, so the reported width can exceed the one
        // asked for. Without items both sizes end at 0.
        _maxWidth = std::max(_maxWidth, l.width);
    }
    _maxHeight = above;
}

void registerRichLabelModule() {
    base::ModuleInfo info;
    // The entry carries a name and nothing else; the label itself works without it.
    info.name = "client.plaza.views.layer.other.RichLabel";
    base::ModuleRegistry::instance().add(std::move(info));
}

} // namespace client
