#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace engine {
class Node;
}

// Display width, cutting and character filters of typed texts. Texts are UTF-8 bytes; the width rule
// counts a byte above 128 as the start of a three-byte character of width 2 and any other byte as a
// character of width 1.
namespace client::ExternalFun {

// The display width of the text.
std::size_t stringLen(const std::string& text);

// The text cut before the first character whose end would pass maxWidth, and the byte position
// (counted from 1) of that character; the whole text and no position when everything fits. The cut
// never falls inside a multi-byte character, also where the width rule's three-byte step would.
struct MaxStringLen {
    std::string prefix;
    std::optional<std::size_t> cutIndex;
};
MaxStringLen getMaxStringLen(const std::string& text, std::size_t maxWidth = 0);

// The nickname filter: line breaks removed, then ASCII letters and digits, the common CJK characters
// (lead bytes 228..233) and a list of full-width marks and digits kept; any other character led by 227
// or a byte above 233 (emoji among them) is dropped and marks hadSpecial; every other byte is dropped.
// Only the first maxBytes bytes (after the line breaks went) are walked.
struct FilteredText {
    std::string text;
    bool hadSpecial = false;
};
FilteredText filter_spec_chars(const std::string& text, std::optional<std::size_t> maxBytes = std::nullopt);

// ASCII letters and digits, and characters of the common CJK block.
struct WordCount {
    std::size_t total = 0;
    std::size_t cjkCount = 0;
    std::size_t alnumCount = 0;
};
WordCount checkWordCount(const std::string& text);

// Keeps the characters whose first byte is 0, 25..57, 64..126 or 227..240.
std::string filterEmoji(const std::string& text);
// True when filterEmoji would keep fewer characters shorter than four bytes than the text has.
bool isContainEmoji(const std::string& text);
// The text's UTF-8 characters: a byte 0..127 or 194..244 with its following bytes 128..191.
std::vector<std::string> utf8StringSplit(const std::string& text);

// The byte budget of transName when set (nothing in this client sets it); 10 otherwise.
inline std::optional<std::size_t> maxStrlen;

// Writes the name into a text label (engine::Text or engine::Label), cut by Utils::stringFormat to the
// budget. A name over the budget shows 2 points smaller than the label's first font size, which the
// label keeps; a name that fits shows at that first size. Gives the uncut name, or nothing when the
// label is gone (or is no text label).
std::optional<std::string> transName(const std::string& name, const std::weak_ptr<engine::Node>& label);

} // namespace client::ExternalFun
