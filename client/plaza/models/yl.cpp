/*
 * Holds the client's shared constant table, its language texts and a set of text and number
 * helpers. load() fills the table's maps anew each time it runs, while members meant to change at
 * run time are set on the first load only. The language lookups read JSON files on demand and keep
 * the result until the user's language changes. The free functions below do not touch the table;
 * getConfig measures the character widths that EllipsisByConfig uses to shorten a text.
 */
#include "client/plaza/models/yl.h"

#include "base/NumberText.h"
#include "base/main.h"
#include "client/plaza/models/GlobalUserItem.h"
#include "engine/Clock.h"
#include "engine/Director.h"
#include "engine/FileUtils.h"
#include "engine/Label.h"
#include "engine/Log.h"
#include "engine/Random.h"

#include <fmt/format.h>
#include <fmt/printf.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <set>
#include <vector>

namespace client {

// The name is the language the texts were read for; the lookups compare it with the current
// language to decide whether to read again.
struct YL::LanguageTable {
    std::string name;
    std::map<std::string, std::string> texts;
};

namespace {

// Never returns null. A missing or malformed file gives an empty table that still carries the
// language name, so the callers keep it and do not open the file again on each lookup.
std::shared_ptr<YL::LanguageTable> readLanguageTable(const std::string& name, const std::string& path) {
    auto table = std::make_shared<YL::LanguageTable>();
    table->name = name;
    auto& files = engine::FileUtils::getInstance();
    const std::string full = files.fullPathForFilename(path);
    if (full.empty()) {
        return table;
    }
    // A key written twice would silently keep only its last text: name every repeated key.
    std::set<std::string> keys;
    std::vector<std::string> repeated;
    const nlohmann::json::parser_callback_t noteKeys = [&](int depth, nlohmann::json::parse_event_t event,
                                                          nlohmann::json& parsed) {
        // Depth 1 limits the check to keys of the outermost object. The callback only takes notes:
        // returning true keeps every value, where false would drop it from the result.
        if (depth == 1 && event == nlohmann::json::parse_event_t::key && parsed.is_string()) {
            if (!keys.insert(parsed.get<std::string>()).second) {
                repeated.push_back(parsed.get<std::string>());
            }
        }
        return true;
    };
    const auto parsed = nlohmann::json::parse(files.getStringFromFile(full), noteKeys, false);
    if (!parsed.is_object()) {
        engine::log(engine::LogLevel::Warn, "language table is not a JSON object: " + path);
        return table;
    }
    for (const auto& key : repeated) {
        engine::log(engine::LogLevel::Error, "language table repeats the key \"" + key + "\": " + path);
    }
    for (const auto& [key, value] : parsed.items()) {
        // Values that are not texts are left out, so looking them up gives the same empty string
        // as a missing key.
        if (value.is_string()) {
            table->texts[key] = value.get<std::string>();
        }
    }
    return table;
}

std::string lookup(const std::shared_ptr<YL::LanguageTable>& table, const std::string& key) {
    if (!table) {
        return "";
    }
    const auto it = table->texts.find(key);
    return it == table->texts.end() ? std::string() : it->second;
}

} // namespace

YL& yl() {
    static YL table;
    return table;
}

void YL::reset() {
    *this = YL{};
}

void YL::load() {
    GAME_NOTICE_TYPE = {
        {land, "斗地主"},
        {zjh, "炸金花"},
        {oxbattle, "百人牛牛"},
        {oxnew, "抢庄牛牛"},
        {balckred, "红黑大战"},
        {longhudou, "龙虎斗"},
        {baccaratnew, "百家乐"},
        {buyu, "捕鱼"},
        {sparrowtwo, "二人麻将"},
        {sharkbattle, "狮子王国"},
        {bcbm, "奔驰宝马"},
        {sparrowxl, "血流麻将"},
        {runfasthn, "跑得快"},
        {dezhoupuke, "德州扑克"},
        {fruitslot, "水果机"},
        {winplay, "连环夺宝"},
        {baccaratnew_video, "视讯百家乐"},
        {blackjack, "21点"},
        {eluosizp, "俄罗斯转盘"},
        {cqssc, "彩票"},
        {suoha, "梭哈"},
        {saibao, "百人骰宝"},
        {hbsl, "红包扫雷"},
        {saibao_video, "视讯骰宝"},
        {tuitongzi, "百人二八杠"},
        {sangong, "三公"},
        {tp, "TeenPatti"},
        {rummy, "Rummy"},
        {tp_joker, "VireRavod Adaze"},
    };

    // Entries are added one by one below, so the map is emptied first to keep a second load from
    // leaving old ones behind.
    GAME_NOTICE_DESCR.clear();
    GAME_NOTICE_DESCR[tp] = "notify_tips";
    GAME_NOTICE_DESCR[tp_joker] = "notify_tips";
    GAME_NOTICE_DESCR[land] = "恭喜x在x一把赢得x！";
    GAME_NOTICE_DESCR[zjh] = "恭喜x在x中拿到x一把赢得x！";
    GAME_NOTICE_DESCR[oxnew] = "恭喜x在x中拿到x一把赢得x！";
    GAME_NOTICE_DESCR[fruitslot] = "恭喜！x在x中获得jackpot彩池赢了x！";
    for (int kind :
         {102, 104, 105, 106, 107, 109, 110, 111, 112, 113, 118, 120, 121, 122, 123, 124, 125, 127, 133}) {
        GAME_NOTICE_DESCR[kind] = "恭喜！x在x中一把赢了x！";
    }

    // Card names of the win broadcast, per game and card type.
    GAME_NOTICE_CARD_TYPE = {
        {tp,
         {{1, "card_type_1"},
          {2, "card_type_2"},
          {3, "card_type_3"},
          {4, "card_type_4"},
          {5, "card_type_5"},
          {6, "card_type_6"}}},
        {tp_joker,
         {{1, "card_type_1"},
          {2, "card_type_2"},
          {3, "card_type_3"},
          {4, "card_type_4"},
          {5, "card_type_5"},
          {6, "card_type_6"}}},
    };

    // The crowd games of the platform; neither game of this client is one.
    GAME_TYPE_BAIREN = {oxbattle, balckred,  longhudou, baccaratnew, sharkbattle,
                        bcbm,     fruitslot, saibao,    tuitongzi};

    using P = engine::TargetPlatform;
    DEVICE_TYPE_LIST = {
        {static_cast<int>(P::Android), DEVICE_TYPE_ANDROID},
        {static_cast<int>(P::IPhone), DEVICE_TYPE_IPHONE},
        {static_cast<int>(P::IPad), DEVICE_TYPE_IPAD},
    };

    CHAT_LAB_LIST = {
        "Hurry up, please!", "Nice hand!",        "Good luck everyone!", "Let's play another round!",
        "Don't run away!",   "You are so lucky!", "I'm all in!",         "Well played!",
    };

    POKER_VALUE.clear();
    POKER_COLOR.clear();
    CARD_COLOR.clear();
    // Splits a card byte into its low and high half. 0x2B gives value 11, POKER_COLOR 0x20 and
    // CARD_COLOR 2: the first colour keeps the high half in place, the second shifts it down.
    auto addCard = [this](int c) {
        POKER_VALUE[c] = c % 16;
        POKER_COLOR[c] = c & 0xF0;
        CARD_COLOR[c] = c / 16;
    };
    // Only this first run starts at 0, so card 0 has an entry while 0x10, 0x20 and 0x30 have none.
    for (int c = 0x00; c <= 0x0D; ++c) {
        addCard(c);
    }
    for (int suit = 1; suit <= 3; ++suit) {
        for (int v = 1; v <= 0x0D; ++v) {
            addCard(suit * 16 + v);
        }
    }
    addCard(0x4E);
    addCard(0x4F);

    // Overlay z-orders counting down from MAX_INT.
    ZORDER.clear();
    const char* names[] = {"Z_FILTER_LAYER", "Z_AD_WEBVIEW",   "Z_HELP_WEBVIEW", "Z_HELP_BUTTON",
                           "Z_TARGET_SHARE", "Z_VOICE_BUTTON", "Z_INVITE_DLG"};
    // The order of the names is the stacking order: the first gets MAX_INT and the seventh MAX_INT
    // - 6. A name put in the middle lowers all those after it.
    int z = MAX_INT;
    for (const char* name : names) {
        ZORDER[name] = z--;
    }

    if (!loaded_) {
        // Run-time members exist from the first load on and survive later loads.
        loaded_ = true;
        // Set on the first load only, so that loading the module again does not overwrite a value
        // changed while running.
        CAN_JUMP_LOGONSCENE = true;
    }
}

// Keeps one table at a time. A language change is noticed at the next call by comparing names, so
// nobody has to clear the cache.
std::string YL::getLanguage(const std::string& key) {
    const std::string& currentLanguage = GlobalUserItem().szLanguage;
    if (!language_ || language_->name != currentLanguage) {
        language_ = readLanguageTable(currentLanguage, "language/" + currentLanguage + ".json");
    }
    return lookup(language_, key);
}

// One table is kept per game kind, read from the game's download folder. An empty table from a
// missing file is kept as well, so a file that arrives later is not seen while the cached table
// and language stay the same.
std::string YL::getGameLanguage(int kind, const std::string& key) {
    const std::string& currentLanguage = GlobalUserItem().szLanguage;
    auto& table = gameLanguages_[kind];
    if (!table || table->name != currentLanguage) {
        const std::string path = engine::FileUtils::getInstance().getWritablePath() + "download/" +
                                 std::to_string(kind) + "/res/language/" + currentLanguage + ".json";
        table = readLanguageTable(currentLanguage, path);
    }
    return lookup(table, key);
}

// Groups only the leading run of digits; sign, fraction and exponent pass through unchanged. With
// a comma and keepRaw off, -1234567.891 becomes "-1234567.89" and then "-1,234,567.89".
std::string formatNumberThousands(double n, bool keepRaw, const std::string& separator) {
    const std::string text = keepRaw ? base::numberToText(n) : fmt::sprintf("%0.2f", n);
    size_t start = 0;
    if (!text.empty() && text[0] == '-') {
        start = 1;
    }
    size_t end = text.find_first_not_of("0123456789", start);
    if (end == std::string::npos) {
        end = text.size();
    }
    const std::string digits = text.substr(start, end - start);
    std::string grouped;
    // The first group takes the digits left over by threes: seven digits give 1, six give a full
    // 3. The min below covers a text without leading digits.
    const size_t first = digits.size() % 3 == 0 ? 3 : digits.size() % 3;
    grouped = digits.substr(0, std::min(first, digits.size()));
    for (size_t i = first; i < digits.size(); i += 3) {
        grouped += separator;
        grouped += digits.substr(i, 3);
    }
    return text.substr(0, start) + grouped + text.substr(end);
}

std::string EllipsisByConfig(const std::string& text, double maxWidth,
                             const std::optional<EllipsisConfig>& config) {
    if (!config) {
        return text;
    }
    // Keeps room for the three dots, each counted as wide as a digit.
    const double limit = maxWidth - 3 * config->numSize;
    double width = 0;
    size_t pos = 0;
    bool refused = false;
    while (pos < text.size()) {
        const auto b = static_cast<unsigned char>(text[pos]);
        size_t length = 1;
        double w = 0;
        // A byte above 128 is taken as the start of a three-byte character and counted with the
        // Chinese width.
        if (b > 128) {
            length = 3;
            w = config->cnSize;
        } else if (b == 32) {
            // Spaces are kept but add no width, and they skip the limit test.
            ++pos;
            continue;
        } else if (b >= 'A' && b <= 'Z') {
            w = config->upperEnSize;
        } else if (b >= 'a' && b <= 'z') {
            w = config->lowerEnSize;
        } else {
            w = config->numSize;
        }
        // The test looks at the width before this character, so the one that crosses the limit is
        // still kept. With maxWidth 100 and digits 10 wide the limit is 70: eight digits pass, and
        // the ninth is refused at width 80.
        if (width > limit) {
            refused = true;
            break;
        }
        width += w;
        pos = std::min(text.size(), pos + length);
    }
    // A cut never leaves half a character behind.
    while (pos > 0 && pos < text.size() && (static_cast<unsigned char>(text[pos]) & 0xC0) == 0x80) {
        --pos;
    }
    // An empty text, or one with no room for even its first character, shows as the dots alone.
    if (pos == 0 && (refused || text.empty())) {
        return "...";
    }
    std::string out = text.substr(0, pos);
    if (refused) {
        out += "...";
    }
    return out;
}

// Shifts by arithmetic on doubles, so nothing wraps at 32 bits. The floor rounds down for
// negatives too: shifting -5 right by 1 gives -3. The left shift does not round, so a fraction in
// the input stays.
double rShiftOp(double a, double n) {
    return std::floor(a / std::pow(2.0, n));
}
double lShiftOp(double a, double n) {
    return a * std::pow(2.0, n);
}

// Cuts a UTF-8 text into characters by the lead byte: "a网" gives two pieces of 1 and 3 bytes. A
// byte that is no valid lead becomes a piece of its own, so the pieces joined together always give
// the text back.
std::vector<std::string> tab_cutText(const std::string& text, size_t* byteLength) {
    std::vector<std::string> chars;
    size_t pos = 0;
    while (pos < text.size()) {
        const auto b = static_cast<unsigned char>(text[pos]);
        size_t n = 1;
        if (b >= 192 && b <= 223) {
            n = 2;
        } else if (b >= 224 && b <= 239) {
            n = 3;
        } else if (b >= 240 && b <= 247) {
            n = 4;
        }
        // A character cut off at the end of the text yields just the bytes that are there.
        n = std::min(n, text.size() - pos);
        chars.push_back(text.substr(pos, n));
        pos += n;
    }
    if (byteLength) {
        *byteLength = text.size();
    }
    return chars;
}

size_t stringCount(const std::optional<std::string>& text) {
    return text ? tab_cutText(*text).size() : 0;
}

// Measures one sample per character class and lets it stand for the class, so the widths are
// estimates in proportional fonts. Each call builds four labels; keep the result when shortening
// many texts in one font.
EllipsisConfig getConfig(const std::string& fontFile, double size) {
    const auto width = [&](const char* sample) {
        return static_cast<double>(
            engine::Label::createWithTTF(sample, fontFile, static_cast<float>(size))->getContentSize().width);
    };
    EllipsisConfig config;
    config.upperEnSize = width("A");
    config.cnSize = width("网");
    config.lowerEnSize = width("a");
    config.numSize = width("2");
    return config;
}

// Reseeds the shared generator on each call, so calls within the same second start from the same
// seed. Reversing the digits puts the fastest-changing one in front: 1700000123 becomes
// 3210000071, and neighbouring seconds get seeds far apart.
long long getRand(long long low, long long high) {
    std::string digits = std::to_string(engine::Clock::instance().epochSeconds());
    std::reverse(digits.begin(), digits.end());
    auto& random = engine::Random::getInstance();
    random.seed(std::stoull(digits));
    return random.integer(low, high);
}

std::string getLevelDescribe(double score) {
    static const double thresholds[] = {2000,     4000,     8000,      20000,     40000,     80000,
                                        150000,   300000,   500000,    1000000,   2000000,   5000000,
                                        10000000, 50000000, 100000000, 500000000, 1000000000};
    static const char* titles[] = {"务农",   "佃户", "雇工", "作坊主", "农场主", "地主",
                                   "大地主", "财主", "富翁", "大富翁", "小财神", "大财神",
                                   "赌棍",   "赌侠", "赌王", "赌圣",   "赌神",   "职业赌神"};
    // Searches from the top for the highest threshold reached; the title sits one place further
    // because titles[0] is for scores below 2000. A score of 5000 stops at 4000, index 1, and
    // gives titles[2]. The start index 16 and the one extra title must follow any change to the
    // thresholds.
    for (int i = 16; i >= 0; --i) {
        if (score >= thresholds[i]) {
            return titles[i + 1];
        }
    }
    return titles[0];
}

} // namespace client
