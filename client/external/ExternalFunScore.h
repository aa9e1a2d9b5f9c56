#pragma once

#include <optional>
#include <string>
#include <type_traits>
#include <variant>

// Amounts as the screens show them: scores with two decimals, grouped thousands, bank movements, and
// the Chinese and capital numerals.
namespace client::ExternalFun {

// An amount as a caller holds it: a number, or a text such as "1,234.50" or "-20".
class Amount {
public:
    template <class T>
    requires std::is_arithmetic_v<T> Amount(T value)
        : value_(static_cast<double>(value)) {}
    Amount(std::string text)
        : value_(std::move(text)) {}
    Amount(const char* text)
        : value_(std::string(text)) {}

    bool isText() const { return std::holds_alternative<std::string>(value_); }
    // The amount as text: a number through the shared number writer, a text as it stands.
    std::string text() const;
    // The number it holds, after every "," is removed from a text; nothing for a text that is no number.
    std::optional<double> number() const;

private:
    std::variant<double, std::string> value_;
};

// The value rounded to two decimals, as a number written as text: 12.50 shows as 12.5, 10.00 as 10.
// An infinite or undefined value gives its two-decimal text ("inf", "nan"). Never grouped.
std::string ChangeScore(double value);
// The same for the user's carried score (lUserScore of GlobalUserItem).
std::string ChangeScore();

// The text of an amount, every "," removed from the result. Without the money ratio of appdf (this
// client) it is the number's own text grouped with the separator; with it the value over bili, cut
// down to hundredths (to its whole part with intOnly), written with `decimals` decimals and grouped
// from 1000 on. A text that is no number comes back without its commas.
std::string ChangeScorePoint(const Amount& value, int decimals = 1, const std::string& separator = " ",
                             bool intOnly = false);
// As ChangeScorePoint but always grouped and the separators kept.
std::string ChangeSicScore(const Amount& value, int decimals, const std::string& separator = "/",
                           bool intOnly = false);
// ChangeSicScore with every "," removed, read back as a number (nothing when it does not read as one).
std::optional<double> ChangeSicScoreNumber(const Amount& value, int decimals,
                                           const std::string& separator = "/", bool intOnly = false);

// A bank movement: a value holding "-" is a withdrawal ("-" + amount, label "取出："), any other a
// deposit ("+" + amount, label "存入："); the amount is built as by ChangeSicScore.
struct BankAmount {
    std::string text;
    std::string label;
};
BankAmount ChangeScore_bank(const Amount& value, int decimals, const std::string& separator = "/",
                            bool intOnly = false);

// Two decimals (rounded), then the decimals dropped, without separators: 12.999 gives 13, 12.5 gives 12.
std::string formatScore(double number);
// As formatScore but with "," between the thousands.
std::string numberThousands(double number);
// Below 10000 formatScore; below 100000000 the ten-thousands with two decimals and "万"; else the
// hundred-millions with two decimals and "亿".
std::string formatScoreText(double number);

// The value in Chinese units from 100 up ("百", "千", "万", "千万", "亿"); nothing below 100.
std::optional<std::string> numberTrans(double value);
// Capital numerals of a digit text with the place units, then cleanZero: "1005" gives 壹仟零伍.
std::string numberTransiform(const std::string& digits);
// As numberTransiform; the number 0 gives "零" (the text "0" gives "").
std::string numberTransiformEx(const std::string& digits);
std::string numberTransiformEx(double number);
// Drops the needless zeros and units of a capital amount text.
std::string cleanZero(const std::string& text);
// Every occurrence of `pattern` (taken literally) replaced.
std::string replaceAll(const std::string& text, const std::string& pattern, const std::string& replacement);

} // namespace client::ExternalFun
