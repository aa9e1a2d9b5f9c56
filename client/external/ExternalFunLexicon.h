#pragma once

#include <optional>
#include <set>
#include <string>
#include <string_view>

// The bad-word lexicon of the toolkit: "public/badwords.txt" read as data once when the toolkit module
// loads, and the test of a typed text against it.
namespace client::ExternalFun {

// The words of a lexicon text: "{" entries "}", the entries separated by "," or ";", each
// ["word"] = value or name = value (only the keys count; an entry without a key is skipped).
// Nothing when the text is not of that form.
std::optional<std::set<std::string>> parseLexicon(std::string_view text);

// Reads "public/badwords.txt" through the search paths into the lexicon; a missing or malformed file
// leaves it empty after the line "[WARN] load lexicon error!!!".
void loadLexicon();
// Empties the lexicon (the module's unload).
void unloadLexicon();
const std::set<std::string>& lexiconWords();

// True when the text, cleaned of blanks, printable ASCII (but the double quote, "%", "{" and "}") and
// the marks "·", "。", "，" and "、", is a lexicon word or holds one. Words are matched as plain text.
bool isContainBadWords(const std::string& text);

} // namespace client::ExternalFun
