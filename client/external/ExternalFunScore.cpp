/*
 * Turns amounts into display text and Chinese numerals, and reads some of those texts back as
 * numbers. The score functions share scoreText, which parses the amount and applies the money
 * ratio of appdf when it is on; its callers then strip commas, add a sign or parse the result
 * again. The plain formatters write a rounded or grouped text and cut it at the dot. Capital
 * numerals take two passes: capitalText writes digits with place units, then cleanZero removes the
 * needless ones. Nothing here keeps state: the user's score and the appdf table are read at the
 * time of the call.
 */
#include "client/external/ExternalFunScore.h"

#include "base/NumberText.h"
#include "base/app/models/AppDF.h"
#include "client/plaza/models/GlobalUserItem.h"
#include "client/plaza/models/JsonFields.h"
#include "client/plaza/models/yl.h"

#include <fmt/printf.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <array>
#include <cmath>

namespace client::ExternalFun {
namespace {

// The number a text spells (a decimal number and nothing else), or nothing.
std::optional<double> toNumber(const std::string& text) {
    return json::numberOf(nlohmann::json(text));
}

std::string withoutCommas(std::string text) {
    text.erase(std::remove(text.begin(), text.end(), ','), text.end());
    return text;
}

// Puts the separator between the groups of three digits of the integer part (after an optional minus).
std::string groupThousands(const std::string& text, const std::string& separator) {
    const size_t start = !text.empty() && text[0] == '-' ? 1 : 0;
    // The run ends at the first character that is no digit, normally the dot. A text such as "inf"
    // has an empty run and comes back as it stands.
    size_t end = text.find_first_not_of("0123456789", start);
    if (end == std::string::npos) {
        end = text.size();
    }
    const std::string digits = text.substr(start, end - start);
    if (digits.size() <= 3) {
        return text;
    }
    // The leftmost group takes the digits left over from full threes. With ",", "-1234567.50" has
    // seven digits, so the first group is "1" and the result is "-1,234,567.50".
    const size_t first = digits.size() % 3 == 0 ? 3 : digits.size() % 3;
    std::string grouped = digits.substr(0, first);
    for (size_t i = first; i < digits.size(); i += 3) {
        grouped += separator;
        grouped += digits.substr(i, 3);
    }
    return text.substr(0, start) + grouped + text.substr(end);
}

// floor(x), where an x that lies within rounding noise of a whole number counts as that number, so
// that 0.29 cut to hundredths stays 0.29 (0.29 * 100 is 28.999999999999996 in binary).
double floorTolerant(double x) {
    const double nearest = std::round(x);
    // The margin grows with x because the spacing between neighbouring doubles does too.
    if (std::fabs(x - nearest) <= 1e-9 * std::max(1.0, std::fabs(x))) {
        return nearest;
    }
    return std::floor(x);
}

// The amount text of the score functions. `always` groups without the 1000 test.
std::string scoreText(const Amount& value, int decimals, const std::string& separator, bool intOnly,
                      bool always) {
    // The amount is parsed first, so a text that already holds commas is regrouped from its bare
    // number.
    const auto number = value.number();
    if (!number) {
        return withoutCommas(value.text());
    }
    const auto& table = base::appdf();
    if (table.Ratio) {
        // Cutting happens before formatting, since printf would round up. With bili 100, 123456
        // becomes 1234.56; intOnly then makes it 1234, which still gets its decimals: "1234.00"
        // for two.
        double v = floorTolerant(*number / table.bili * 100) / 100;
        if (intOnly) {
            v = floorTolerant(v);
        }
        // A negative precision counts as none given under the printf rules and would write six
        // decimals, so it is held at 0.
        const std::string text = fmt::sprintf("%.*f", std::max(decimals, 0), v);
        return always || v >= 1000 ? groupThousands(text, separator) : text;
    }
    // Without the ratio, decimals, intOnly and always have no influence on the text.
    return formatNumberThousands(*number, true, separator);
}

// The integer part of the two-decimal text.
std::string withoutDecimals(const std::string& text) {
    // Without a dot, find gives npos and substr keeps the whole text.
    return text.substr(0, text.find('.'));
}

constexpr std::array<const char*, 10> kCapitalDigits = {"零", "壹", "贰", "叁", "肆",
                                                        "伍", "陆", "柒", "捌", "玖"};
// Indexed by the distance from the right end. The units restart after every fourth digit, with 万
// and 亿 marking the larger groups.
constexpr std::array<const char*, 13> kPlaceUnits = {"元", "拾", "佰", "仟", "万", "拾", "佰",
                                                     "仟", "亿", "拾", "佰", "仟", "万"};

// Capital digit and place unit of every character, left to right, before any cleaning.
std::string capitalText(const std::string& digits) {
    // Zeros get their units too: "1005" becomes 壹仟零佰零拾伍元, and cleanZero relies on this regular
    // form. The input should be plain digits, because any other character writes no numeral but
    // still takes up a place.
    std::string out;
    for (size_t i = 0; i < digits.size(); ++i) {
        const char c = digits[i];
        if (c >= '0' && c <= '9') {
            out += kCapitalDigits[static_cast<size_t>(c - '0')];
        }
        const size_t place = digits.size() - i; // 1 for the last character
        // Digits further left than the table reaches are written without a unit.
        if (place <= kPlaceUnits.size()) {
            out += kPlaceUnits[place - 1];
        }
    }
    return out;
}

} // namespace

std::string Amount::text() const {
    if (const auto* number = std::get_if<double>(&value_)) {
        return base::numberToText(*number);
    }
    return std::get<std::string>(value_);
}

std::optional<double> Amount::number() const {
    if (const auto* number = std::get_if<double>(&value_)) {
        return *number;
    }
    return toNumber(withoutCommas(std::get<std::string>(value_)));
}

std::string ChangeScore(double value) {
    // The rounding works on the stored binary value: 1.005 lies slightly below its decimal form,
    // gives "1.00" and so shows as 1. Reading the text back is what drops the trailing zeros.
    const std::string text = fmt::sprintf("%.2f", value);
    const auto number = toNumber(text);
    return number ? base::numberToText(*number) : text;
}

std::string ChangeScore() {
    return ChangeScore(GlobalUserItem().lUserScore);
}

std::string ChangeScorePoint(const Amount& value, int decimals, const std::string& separator, bool intOnly) {
    // This removes the grouping as well when the separator is itself a comma.
    return withoutCommas(scoreText(value, decimals, separator, intOnly, false));
}

std::string ChangeSicScore(const Amount& value, int decimals, const std::string& separator, bool intOnly) {
    return scoreText(value, decimals, separator, intOnly, true);
}

std::optional<double> ChangeSicScoreNumber(const Amount& value, int decimals, const std::string& separator,
                                           bool intOnly) {
    // With the "/" separator a grouped "1/234.00" does not read as a number, while "," is removed
    // before parsing.
    return toNumber(withoutCommas(ChangeSicScore(value, decimals, separator, intOnly)));
}

BankAmount ChangeScore_bank(const Amount& value, int decimals, const std::string& separator, bool intOnly) {
    std::string text = value.text();
    // The sign is taken off before the amount is scored, so under the ratio a withdrawal is cut
    // toward zero like a deposit: with bili 1, -0.297 gives 0.29, where flooring the signed value
    // would give -0.30.
    if (text.find('-') != std::string::npos) {
        text = replaceAll(text, "-", "");
        return {"-" + ChangeSicScore(Amount(text), decimals, separator, intOnly), "取出："};
    }
    text = replaceAll(text, "+", "");
    return {"+" + ChangeSicScore(Amount(text), decimals, separator, intOnly), "存入："};
}

std::string formatScore(double number) {
    return withoutDecimals(fmt::sprintf("%.2f", number));
}

std::string numberThousands(double number) {
    return withoutDecimals(formatNumberThousands(number));
}

std::string formatScoreText(double number) {
    // Negative amounts of any size take this branch too. Further down, 123456 becomes 12.3456 and
    // shows as 12.35万.
    if (number < 10000) {
        return formatScore(number);
    }
    if (number < 100000000) {
        return fmt::sprintf("%.2f", number / 10000) + "万";
    }
    return fmt::sprintf("%.2f", number / 100000000) + "亿";
}

std::optional<std::string> numberTrans(double value) {
    struct Step {
        double size;
        const char* unit;
    };
    static constexpr std::array<Step, 5> steps = {Step{100000000, "亿"}, Step{10000000, "千万"},
                                                  Step{10000, "万"}, Step{1000, "千"}, Step{100, "百"}};
    // The steps run from the largest down and the first match wins, so 25000000 gives 2.5千万. In
    // rising order 百 would match everything from 100 up.
    for (const auto& step : steps) {
        if (value >= step.size) {
            return base::numberToText(value / step.size) + step.unit;
        }
    }
    return std::nullopt;
}

std::string numberTransiform(const std::string& digits) {
    return cleanZero(capitalText(digits));
}

std::string numberTransiformEx(const std::string& digits) {
    return numberTransiform(digits);
}

std::string numberTransiformEx(double number) {
    // cleanZero would reduce 零元 to an empty text, so zero skips it and loses just the unit.
    if (number == 0) {
        return replaceAll(capitalText("0"), "元", "");
    }
    return numberTransiform(base::numberToText(number));
}

std::string cleanZero(const std::string& text) {
    if (text.empty()) {
        return text;
    }
    std::string s = text;
    // Empty places below each 万 or 亿 shrink to bare zeros first, so that the loop below can merge
    // them. For "100005", 零仟零佰零拾伍 becomes 零零零伍, then 零伍, and the end result is 壹拾万零伍.
    s = replaceAll(s, "零仟", "零");
    s = replaceAll(s, "零佰", "零");
    s = replaceAll(s, "零拾", "零");
    static constexpr std::array<std::pair<const char*, const char*>, 3> pairs = {
        std::pair{"零亿", "亿"}, std::pair{"零万", "万"}, std::pair{"零元", "元"}};
    for (const auto& [zeroUnit, unit] : pairs) {
        s = replaceAll(s, "零零零", "零");
        s = replaceAll(s, "零零", "零");
        // A zero directly before a group unit is dropped but the unit stays, which is why runs
        // have to be merged beforehand.
        s = replaceAll(s, zeroUnit, unit);
    }
    s = replaceAll(s, "零角", "");
    s = replaceAll(s, "零分", "");
    // An empty 万 group leaves its unit right behind 亿: 100000000 arrives here as 壹亿万元 and ends as
    // 壹亿.
    s = replaceAll(s, "亿万", "亿");
    return replaceAll(s, "元", "");
}

std::string replaceAll(const std::string& text, const std::string& pattern, const std::string& replacement) {
    // An empty pattern matches at every position without moving forward, so the loop would not
    // end.
    if (pattern.empty()) {
        return text;
    }
    std::string out;
    size_t pos = 0;
    while (true) {
        const size_t hit = text.find(pattern, pos);
        if (hit == std::string::npos) {
            break;
        }
        out.append(text, pos, hit - pos);
        out += replacement;
        // The search goes on behind the match and does not look at the replacement again: four 零
        // with 零零零 replaced by 零 leave two, which is why cleanZero follows with a 零零 pass.
        pos = hit + pattern.size();
    }
    out.append(text, pos, std::string::npos);
    return out;
}

} // namespace client::ExternalFun
