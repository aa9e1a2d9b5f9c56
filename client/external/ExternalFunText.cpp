/*
 * Measures, cuts and filters UTF-8 text byte by byte, and writes names into labels. There are two
 * ways of walking a text: the width functions step one or three bytes by the lead byte alone,
 * while forEachCharacter takes a lead byte with the continuation bytes that really follow it. The
 * splitter and the emoji functions build on the second. transName also keeps a table of first font
 * sizes shared by all its calls; it has no lock, so those calls belong on one thread.
 */
#include "client/external/ExternalFunText.h"

#include "base/logger.h"
#include "client/external/Utils.h"
#include "engine/Label.h"
#include "engine/Text.h"

#include <algorithm>
#include <array>
#include <map>
#include <string_view>

namespace client::ExternalFun {
namespace {

using base::print;

unsigned byteAt(const std::string& text, std::size_t i) {
    // char may be signed, in which case bytes from 128 up would be negative and fail every range
    // test in this file.
    return static_cast<unsigned char>(text[i]);
}

bool isContinuation(unsigned b) {
    return b >= 128 && b <= 191;
}

bool isAsciiAlnum(unsigned b) {
    return (b >= '0' && b <= '9') || (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z');
}

// Full-width marks and digits a nickname may hold.
constexpr std::array<std::string_view, 24> kFullWidthMarks = {"！", "％", "￥", "（", "）", "【", "】", "；",
                                                              "：", "。", "，", "、", "？", "～", "１", "２",
                                                              "３", "４", "５", "６", "７", "８", "９", "０"};

bool isFullWidthMark(std::string_view sequence) {
    return std::find(kFullWidthMarks.begin(), kFullWidthMarks.end(), sequence) != kFullWidthMarks.end();
}

// A character of the common CJK block, given its three bytes.
bool isCommonCjk(unsigned a, unsigned b, unsigned c) {
    if (a == 228) {
        // The block starts at U+4E00, bytes 228 184 128, so lower second bytes under this lead lie
        // outside it.
        return b >= 184 && b <= 191 && isContinuation(c);
    }
    if (a >= 229 && a <= 232) {
        // Leads 229..232 cover U+5000 to U+8FFF, which lies wholly inside the block, so any
        // continuation bytes will do.
        return isContinuation(b) && isContinuation(c);
    }
    if (a == 233) {
        return b >= 128 && b <= 190 && c >= 128 && c <= 165;
    }
    return false;
}

// The characters as utf8StringSplit and filterEmoji see them: a lead byte with its following bytes
// 128..191. Bytes that cannot lead are skipped unless `anyLead` is set.
template <class Fn>
void forEachCharacter(const std::string& text, bool anyLead, Fn fn) {
    std::size_t i = 0;
    while (i < text.size()) {
        const unsigned lead = byteAt(text, i);
        // The end is at least one past the lead, so the walk moves on even over stray bytes. The
        // length is not checked against what the lead byte announces.
        std::size_t end = i + 1;
        while (end < text.size() && isContinuation(byteAt(text, end))) {
            ++end;
        }
        // 192 and 193 would only start overlong forms and 245 upward lies beyond Unicode, so no
        // valid character begins with them.
        const bool canLead = lead <= 127 || (lead >= 194 && lead <= 244);
        if (canLead || anyLead) {
            // The view points into the caller's text and is valid only as long as that text; a
            // callback that keeps the character must copy it.
            fn(std::string_view(text).substr(i, end - i), lead);
        }
        i = end;
    }
}

} // namespace

std::size_t stringLen(const std::string& text) {
    std::size_t width = 0;
    for (std::size_t i = 0; i < text.size();) {
        if (byteAt(text, i) > 128) {
            width += 2;
            // On a character cut short at the end, this step can pass the end of the text; the
            // loop condition then stops the walk. getMaxStringLen uses the same steps, and both
            // must change together or widths and cuts would disagree.
            i += 3;
        } else {
            width += 1;
            i += 1;
        }
    }
    return width;
}

MaxStringLen getMaxStringLen(const std::string& text, std::size_t maxWidth) {
    std::size_t width = 0;
    for (std::size_t i = 0; i < text.size();) {
        const bool wide = byteAt(text, i) > 128;
        const std::size_t w = wide ? 2 : 1;
        // A character that fills the width exactly still fits. For "ab中" and width 3, "ab" uses 2
        // and 中 would reach 4, so the result is "ab" with position 3. Width 0 cuts any text that
        // is not empty down to nothing, at position 1.
        if (width + w > maxWidth) {
            // The three-byte step of the width rule can stop inside a two- or four-byte character (or
            // start from a stray continuation byte); the cut goes back to that character's first byte.
            std::size_t cut = i;
            while (cut > 0 && isContinuation(byteAt(text, cut))) {
                --cut;
            }
            return {text.substr(0, cut), cut + 1};
        }
        width += w;
        i += wide ? 3 : 1;
    }
    return {text, std::nullopt};
}

FilteredText filter_spec_chars(const std::string& text, std::optional<std::size_t> maxBytes) {
    std::string source;
    source.reserve(text.size());
    for (const char c : text) {
        if (c != '\r' && c != '\n') {
            source += c;
        }
    }
    // The limit says where a character may start, not where it must end: with 4, "中文" keeps both
    // characters, six bytes in all, as the second starts at byte 3.
    const std::size_t limit = std::min(maxBytes.value_or(source.size()), source.size());
    FilteredText out;
    std::size_t i = 0;
    while (i < limit) {
        const unsigned b = byteAt(source, i);
        if (isAsciiAlnum(b)) {
            out.text += source[i];
            i += 1;
        } else if (b >= 228 && b <= 233) {
            // A sequence broken off at the end of the text is dropped without setting hadSpecial.
            if (i + 2 < source.size()) {
                out.text.append(source, i, 3);
            }
            i += 3;
        } else if (b == 227 || b > 233) {
            if (i + 2 < source.size()) {
                const std::string_view sequence = std::string_view(source).substr(i, 3);
                // The listed marks have lead byte 227 or 239, so this is the one branch that needs
                // to look them up.
                if (isFullWidthMark(sequence)) {
                    out.text += sequence;
                } else {
                    out.hadSpecial = true;
                }
            }
            // A four-byte character such as an emoji is judged by its first three bytes. The
            // remaining byte lies in 128..191 and falls to the last branch, so it adds nothing.
            i += 3;
        } else {
            // Two-byte characters, ASCII punctuation and spaces pass through here byte by byte and
            // vanish without setting hadSpecial.
            i += 1;
        }
    }
    return out;
}

WordCount checkWordCount(const std::string& text) {
    WordCount count;
    for (std::size_t i = 0; i < text.size();) {
        const unsigned b = byteAt(text, i);
        if (isAsciiAlnum(b)) {
            ++count.alnumCount;
            i += 1;
            continue;
        }
        // The bounds test comes before the two reads behind it, so a sequence broken off at the
        // end is not read past the text.
        if (b >= 224 && b <= 239 && i + 2 < text.size() &&
            isCommonCjk(b, byteAt(text, i + 1), byteAt(text, i + 2))) {
            ++count.cjkCount;
            i += 3;
            continue;
        }
        // Any other character is skipped whole.
        std::size_t end = i + 1;
        while (end < text.size() && isContinuation(byteAt(text, end))) {
            ++end;
        }
        i = end;
    }
    // Skipped characters are in none of the counts: "Aa中!" gives 2 letters, 1 CJK character and a
    // total of 3.
    count.total = count.cjkCount + count.alnumCount;
    return count;
}

namespace {

bool emojiFilterKeeps(unsigned lead) {
    // Besides most control bytes this leaves out 58..63, the ASCII marks from ":" to "?", and all
    // two-byte characters, whose leads are 194..223.
    return lead == 0 || (lead >= 25 && lead <= 57) || (lead >= 64 && lead <= 126) ||
           (lead >= 227 && lead <= 240);
}

} // namespace

std::string filterEmoji(const std::string& text) {
    std::string out;
    // The walk also delivers stray bytes, but every lead the test accepts can start a character,
    // so they drop out here.
    forEachCharacter(text, true, [&](std::string_view character, unsigned lead) {
        if (emojiFilterKeeps(lead)) {
            out += character;
        }
    });
    print{"filterEmoji first byte", text.empty() ? 0u : byteAt(text, 0)};
    print{"filterEmoji result", out};
    return out;
}

bool isContainEmoji(const std::string& text) {
    // No native emoji test exists in this build, so the count comparison decides.
    const std::size_t origin = utf8StringSplit(text).size();
    std::size_t kept = 0;
    forEachCharacter(text, true, [&](std::string_view character, unsigned lead) {
        // The lead test alone lets 240 through, the first byte of 😀 (240 159 152 128); the length
        // test is what leaves such a character out of the count.
        if (emojiFilterKeeps(lead) && character.size() < 4) {
            ++kept;
        }
    });
    print{"origin " + base::numberToText(static_cast<long long>(origin))};
    print{"newcount " + base::numberToText(static_cast<long long>(kept))};
    // Kept characters are a subset of the split ones, so a difference means that at least one was
    // rejected, by its lead or by its length.
    return origin != kept;
}

std::vector<std::string> utf8StringSplit(const std::string& text) {
    std::vector<std::string> characters;
    forEachCharacter(text, false,
                     [&](std::string_view character, unsigned) { characters.emplace_back(character); });
    return characters;
}

namespace {

// The first font size of each label transName has written, kept while the label lives.
struct FirstSize {
    // Weak, so that the table does not keep a label alive.
    std::weak_ptr<engine::Node> node;
    float size = 0;
};

std::map<const engine::Node*, FirstSize>& firstSizes() {
    static std::map<const engine::Node*, FirstSize> sizes;
    return sizes;
}

float firstFontSize(const std::shared_ptr<engine::Node>& node, float current) {
    auto& sizes = firstSizes();
    // Dead entries go before the lookup because the key is a bare address, which a new label may
    // get after an old one is freed; it would otherwise inherit the old label's size.
    std::erase_if(sizes, [](const auto& entry) { return entry.second.node.expired(); });
    const auto it = sizes.find(node.get());
    if (it != sizes.end() && it->second.node.lock() == node) {
        return it->second.size;
    }
    // Reached on the first call for a label, before transName changes its size. Without the stored
    // value long names would shrink the label again with each call: 24, 22, 20.
    sizes[node.get()] = FirstSize{node, current};
    return current;
}

} // namespace

std::optional<std::string> transName(const std::string& name, const std::weak_ptr<engine::Node>& label) {
    // The lock keeps the label alive until the function returns.
    const auto node = label.lock();
    if (!node) {
        return std::nullopt;
    }
    const std::size_t budget = maxStrlen.value_or(10);
    const std::string shown = Utils::stringFormat(name, budget);
    // Compares bytes, not characters or display width: with the budget of 10, four Chinese
    // characters take 12 bytes and count as cut, three take 9 and fit.
    const bool cut = name.size() > budget;
    if (const auto text = std::dynamic_pointer_cast<engine::Text>(node)) {
        const float first = firstFontSize(node, text->getFontSize());
        text->setString(shown);
        // Set in both cases, so a short name after a long one brings the first size back. A size
        // given to the label elsewhere in the meantime is overwritten.
        text->setFontSize(cut ? first - 2 : first);
        return name;
    }
    if (const auto plain = std::dynamic_pointer_cast<engine::Label>(node)) {
        // One size serves TTF and system-font labels alike.
        const float first = firstFontSize(node, plain->getFontSize());
        plain->setString(shown);
        plain->setFontSize(cut ? first - 2 : first);
        return name;
    }
    // A node of another kind is left untouched and gets no entry in the size table.
    return std::nullopt;
}

} // namespace client::ExternalFun
