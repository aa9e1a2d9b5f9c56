/*
 * Keeps one process-wide set of words, fills it from a table-like text file and tests typed texts
 * against it. Loading hands the file's text to parseLexicon, whose recursive-descent reader
 * gathers the top-level keys and gives up on the whole text at the first syntax error. A test
 * strips the typed text with cleanForLexicon and then looks for the words in what remains. Before
 * loadLexicon has filled the set, and again after unloadLexicon, no text matches.
 */
#include "client/external/ExternalFunLexicon.h"

#include "base/logger.h"
#include "engine/Clock.h"
#include "engine/FileUtils.h"

#include <array>
#include <cctype>

namespace client::ExternalFun {
namespace {

using base::print;

// The load, unload and test functions share this one set, which is created on first use.
std::set<std::string>& lexicon() {
    static std::set<std::string> words;
    return words;
}

// A reader of the lexicon's table syntax. It only ever collects key texts; no part of the file is
// evaluated or handed to a pattern engine.
class LexiconReader {
public:
    explicit LexiconReader(std::string_view text)
        : text_(text) {}

    // Walks the outermost table one entry per turn; {["x"] = 1, y = true, 5} gives the words x and
    // y. Duplicate keys collapse in the set, and one bad entry discards the words gathered so far.
    std::optional<std::set<std::string>> read() {
        if (!take('{')) {
            return std::nullopt;
        }
        std::set<std::string> words;
        while (true) {
            skipBlanks();
            if (atEnd()) {
                return std::nullopt;
            }
            if (take('}')) {
                // The closing brace must be the last thing in the text, so "{} }" is refused.
                skipBlanks();
                return atEnd() ? std::optional(std::move(words)) : std::nullopt;
            }
            std::optional<std::string> key;
            if (!entry(key)) {
                return std::nullopt;
            }
            // An empty word must stay out: a search for it succeeds in any text, so
            // isContainBadWords would flag everything.
            if (key && !key->empty()) {
                words.insert(std::move(*key));
            }
            skipBlanks();
            // The last entry needs no separator. Its "}" is only peeked at here and is consumed at
            // the top of the next turn.
            if (!take(',') && !take(';') && peek() != '}') {
                return std::nullopt;
            }
        }
    }

private:
    bool atEnd() const { return pos_ >= text_.size(); }
    char peek() const { return atEnd() ? '\0' : text_[pos_]; }
    // peek() gives '\0' at the end as well as for a real zero byte, so atEnd() keeps pos_ from
    // moving past the text.
    bool take(char c) {
        if (peek() == c && !atEnd()) {
            ++pos_;
            return true;
        }
        return false;
    }
    // The cast matters here and below: bytes of non-ASCII characters may be negative as char,
    // which the ctype functions do not accept.
    void skipBlanks() {
        while (!atEnd() && std::isspace(static_cast<unsigned char>(text_[pos_]))) {
            ++pos_;
        }
    }
    static bool isNameStart(char c) { return std::isalpha(static_cast<unsigned char>(c)) || c == '_'; }
    static bool isNameChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

    std::string name() {
        const std::size_t start = pos_;
        while (!atEnd() && isNameChar(text_[pos_])) {
            ++pos_;
        }
        return std::string(text_.substr(start, pos_ - start));
    }

    // One entry; `key` is set for a keyed text entry.
    bool entry(std::optional<std::string>& key) {
        // The bracketed form takes a quoted text or a bare token as its key. After a bare token,
        // word stays empty, so the entry is checked for syntax but adds nothing.
        if (take('[')) {
            skipBlanks();
            std::optional<std::string> word;
            if (peek() == '"' || peek() == '\'') {
                word = quoted();
                if (!word) {
                    return false;
                }
            } else if (!scalar()) { // a numbered key never matches a text
                return false;
            }
            skipBlanks();
            if (!take(']')) {
                return false;
            }
            skipBlanks();
            if (!take('=')) {
                return false;
            }
            key = std::move(word);
            return value();
        }
        if (isNameStart(peek())) {
            // A name is a key only if "=" follows, which is known only after reading it; hence the
            // saved position.
            const std::size_t start = pos_;
            std::string word = name();
            skipBlanks();
            if (take('=')) {
                key = std::move(word);
                return value();
            }
            pos_ = start; // a bare value such as true: an entry without a key
        }
        return value();
    }

    // Any value: a quoted text, a nested table, or a bare token (number, true, false, nil).
    bool value() {
        skipBlanks();
        if (peek() == '"' || peek() == '\'') {
            return quoted().has_value();
        }
        if (peek() == '{') {
            return table();
        }
        return scalar();
    }

    // Accepts a run of letters, digits, "_", ".", "-" and "+" without checking that it forms a
    // number. An empty run fails, which is what rejects "a = ," and a doubled separator.
    bool scalar() {
        const std::size_t start = pos_;
        while (!atEnd() &&
               (isNameChar(text_[pos_]) || text_[pos_] == '.' || text_[pos_] == '-' || text_[pos_] == '+')) {
            ++pos_;
        }
        return pos_ > start;
    }

    // Checks a nested table by the same entry rules but drops its keys, so {a = {b = 1}} yields
    // only a. The caller has already seen the "{".
    bool table() {
        take('{');
        while (true) {
            skipBlanks();
            if (atEnd()) {
                return false;
            }
            if (take('}')) {
                return true;
            }
            std::optional<std::string> ignored;
            if (!entry(ignored)) {
                return false;
            }
            skipBlanks();
            if (!take(',') && !take(';') && peek() != '}') {
                return false;
            }
        }
    }

    // A quoted text with the usual escapes (\n, \t, \\, \", \', \ddd, \xhh).
    std::optional<std::string> quoted() {
        // The caller has peeked at the opening quote, so this read is in range. The text ends only
        // at the same kind of quote; the other kind is ordinary content.
        const char quote = text_[pos_++];
        std::string out;
        while (!atEnd()) {
            const char c = text_[pos_++];
            if (c == quote) {
                return out;
            }
            // A raw line break fails the text, while one after a backslash is kept as a line
            // break.
            if (c == '\n') {
                return std::nullopt;
            }
            if (c != '\\') {
                out += c;
                continue;
            }
            if (atEnd()) {
                return std::nullopt;
            }
            const char e = text_[pos_++];
            switch (e) {
            case 'n':
                out += '\n';
                break;
            case 't':
                out += '\t';
                break;
            case 'r':
                out += '\r';
                break;
            case 'a':
                out += '\a';
                break;
            case 'b':
                out += '\b';
                break;
            case 'f':
                out += '\f';
                break;
            case 'v':
                out += '\v';
                break;
            case '\n':
                out += '\n';
                break;
            // Exactly two hex digits are required: \xE4 gives 14 * 16 + 4 = 228, and \x4 followed
            // by a quote fails the text.
            case 'x': {
                int v = 0;
                for (int k = 0; k < 2; ++k) {
                    if (atEnd() || !std::isxdigit(static_cast<unsigned char>(text_[pos_]))) {
                        return std::nullopt;
                    }
                    const char h = static_cast<char>(std::tolower(static_cast<unsigned char>(text_[pos_++])));
                    v = v * 16 + (std::isdigit(static_cast<unsigned char>(h)) ? h - '0' : h - 'a' + 10);
                }
                out += static_cast<char>(v);
                break;
            }
            default:
                // Takes one to three decimal digits, so \065 gives 65, the letter A. A value that
                // does not fit a byte, such as \300, fails the text.
                if (std::isdigit(static_cast<unsigned char>(e))) {
                    int v = e - '0';
                    for (int k = 0;
                         k < 2 && !atEnd() && std::isdigit(static_cast<unsigned char>(text_[pos_])); ++k) {
                        v = v * 10 + (text_[pos_++] - '0');
                    }
                    if (v > 255) {
                        return std::nullopt;
                    }
                    out += static_cast<char>(v);
                } else {
                    out += e; // \\, \", \' and any other escaped character stand for themselves
                }
            }
        }
        return std::nullopt;
    }

    // Only a view is held, so the text must outlive the reader.
    std::string_view text_;
    std::size_t pos_ = 0;
};

// Callers use only the difference of two readings, in seconds.
double cpuSeconds() {
    return static_cast<double>(engine::Clock::instance().processCpuMs()) / 1000.0;
}

// Blanks and printable ASCII go, except the double quote, "%", "{" and "}"; so do the marks below,
// as whole characters. Tabs and line breaks stay.
std::string cleanForLexicon(const std::string& text) {
    static constexpr std::array<std::string_view, 4> marks = {"·", "。", "，", "、"};
    std::string out;
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        const auto b = static_cast<unsigned char>(text[i]);
        if (b >= 0x20 && b <= 0x7E && b != '"' && b != '%' && b != '{' && b != '}') {
            ++i;
            continue;
        }
        bool mark = false;
        // Marks span several bytes and are compared whole. In UTF-8 a lead byte never equals a
        // continuation byte, so copying the other bytes one at a time cannot make a mark match in
        // the middle of a character.
        for (const auto m : marks) {
            if (std::string_view(text).substr(i, m.size()) == m) {
                i += m.size();
                mark = true;
                break;
            }
        }
        if (!mark) {
            out += text[i++];
        }
    }
    return out;
}

} // namespace

// The braces must be the very first and last bytes, so a leading blank or a line break at the end
// of the file already makes the result empty.
std::optional<std::set<std::string>> parseLexicon(std::string_view text) {
    if (text.empty() || text.front() != '{' || text.back() != '}') {
        return std::nullopt;
    }
    return LexiconReader(text).read();
}

void loadLexicon() {
    const double start = cpuSeconds();
    auto& files = engine::FileUtils::getInstance();
    const std::string path = files.fullPathForFilename("public/badwords.txt");
    const std::string text = path.empty() ? std::string() : files.getStringFromFile(path);
    auto words = parseLexicon(text);
    // Cleared before the check, so a failed reload leaves no words of an earlier load behind.
    lexicon().clear();
    if (!words) {
        print{"[WARN] load lexicon error!!!"};
        return;
    }
    lexicon() = std::move(*words);
    print{"load time ==> " + base::numberToText(cpuSeconds() - start)};
}

void unloadLexicon() {
    lexicon().clear();
}

// Gives the live set, not a copy: a later load or unload changes what the caller sees through the
// reference.
const std::set<std::string>& lexiconWords() {
    return lexicon();
}

bool isContainBadWords(const std::string& text) {
    const double start = cpuSeconds();
    print{"origin ==> " + text};
    const std::string cleaned = cleanForLexicon(text);
    print{"gsub ==> " + cleaned};
    // A text that is a word as a whole is found by lookup. Otherwise each word is searched for
    // inside the text until the first hit, so the cost grows with the size of the lexicon. A text
    // that cleans to nothing matches no word, since empty words are not stored.
    bool found = lexicon().contains(cleaned);
    if (!found) {
        for (const auto& word : lexicon()) {
            if (cleaned.find(word) != std::string::npos) {
                found = true;
                break;
            }
        }
    }
    print{"excute time ==> " + base::numberToText(cpuSeconds() - start)};
    return found;
}

} // namespace client::ExternalFun
