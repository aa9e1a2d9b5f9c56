/*
 * Replaces the store's seed tables with the contents of a JSON dataset, and reads single settings
 * back. loadDataset works inside one store transaction: it empties the tables, fills them list by
 * list, then keeps the remaining settings as JSON text under their key, where datasetValue finds
 * them. Entry fields pass through required and field, which report a bad seed as a runtime_error
 * naming the list and the key.
 */
#include "localplatform/Dataset.h"

#include "localplatform/Store.h"

#include <nlohmann/json.hpp>

#include <stdexcept>

namespace localplatform {
namespace {

using nlohmann::json;

// Being noreturn, it lets field end in its catch branch without returning a value.
[[noreturn]] void fail(const std::string& what) {
    throw std::runtime_error("seed dataset: " + what);
}

// A list left out of the seed counts as empty. As loadDataset has cleared the tables by then,
// leaving out a list leaves its table empty rather than keeping the old rows.
const json& list(const json& dataset, const char* key) {
    // Static because the function returns a reference, which must stay valid after the call.
    static const json empty = json::array();
    auto it = dataset.find(key);
    if (it == dataset.end()) {
        return empty;
    }
    if (!it->is_array()) {
        fail(std::string(key) + " must be a list");
    }
    return *it;
}

// The fallback stands in only for an absent key: a key present with null is a type error. Numbers
// convert as the JSON library does it, so 2.7 read as an int becomes 2.
template <class T>
T field(const json& entry, const char* list, const char* key, T fallback) {
    auto it = entry.find(key);
    if (it == entry.end()) {
        return fallback;
    }
    try {
        return it->get<T>();
    } catch (const json::exception&) {
        fail(std::string(list) + " entry field " + key + " has the wrong type");
    }
}

// Also refuses an entry that is no object at all, for which field would quietly give its fallback.
// Each list of objects has at least one required field, so such an entry cannot slip in as a row
// of defaults.
template <class T>
T required(const json& entry, const char* list, const char* key) {
    if (!entry.is_object() || !entry.contains(key)) {
        fail(std::string(list) + " entry needs " + key);
    }
    return field<T>(entry, list, key, T{});
}

} // namespace

// The dataset's own type is checked before the transaction starts, so a seed that is not an object
// touches no table.
void loadDataset(Store& store, const json& dataset) {
    if (!dataset.is_object()) {
        fail("not an object");
    }
    store.transaction([&] {
        // Every table filled below has to be named here; otherwise a second load would add its
        // rows to those of the first.
        for (const char* table : {"notices", "rooms", "checkin_rewards", "pay_channels", "pay_limits",
                                  "referral_levels", "dataset"}) {
            // Fixed table names of this file.
            store.prepare(std::string("DELETE FROM ") + table).run();
        }
        // Notices carry no id in the seed: their id is their position in the list, from 1.
        // Reordering the list therefore gives a notice another id.
        int sort = 0;
        for (const auto& n : list(dataset, "notices")) {
            store
                .prepare("INSERT INTO notices(notice_id, title, content, pop, scroll, status, date) "
                         "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7)")
                .bind(1, ++sort)
                .bind(2, required<std::string>(n, "notices", "title"))
                .bind(3, field<std::string>(n, "notices", "content", ""))
                .bind(4, field<int>(n, "notices", "pop", 0))
                .bind(5, field<int>(n, "notices", "scroll", 0))
                .bind(6, field<int>(n, "notices", "status", 0))
                .bind(7, field<std::string>(n, "notices", "date", ""))
                .run();
        }
        for (const auto& r : list(dataset, "rooms")) {
            store
                .prepare("INSERT INTO rooms(server_id, kind_id, sort_id, name, cell_score, enter_score, "
                         "game_server) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7)")
                .bind(1, required<int64_t>(r, "rooms", "wServerID"))
                .bind(2, required<int64_t>(r, "rooms", "wKindID"))
                .bind(3, required<int64_t>(r, "rooms", "wSortID"))
                .bind(4, required<std::string>(r, "rooms", "szServerName"))
                .bind(5, field<double>(r, "rooms", "lCellScore", 0))
                .bind(6, field<double>(r, "rooms", "lEnterScore", 0))
                .bind(7, field<int64_t>(r, "rooms", "gameServer", 0))
                .run();
        }
        // The position in the list gives the day: [5, 8] stores reward 5 for day 1 and 8 for day
        // 2. Fewer than seven entries are accepted and leave the later days without a row.
        const json& rewards = list(dataset, "checkinRewards");
        if (rewards.size() > 7) {
            fail("checkinRewards holds at most 7 days");
        }
        for (size_t i = 0; i < rewards.size(); ++i) {
            // The type test has to come first, since get on a string would throw the JSON
            // library's own exception instead of the seed message.
            if (!rewards[i].is_number() || rewards[i].get<double>() < 0) {
                fail("checkinRewards entries must be numbers of at least 0");
            }
            store.prepare("INSERT INTO checkin_rewards(day, reward) VALUES (?1, ?2)")
                .bind(1, static_cast<int64_t>(i + 1))
                .bind(2, rewards[i].get<double>())
                .run();
        }
        // Starts again at 1, so that the channels' order follows their own list and not the number
        // of notices.
        sort = 0;
        for (const auto& c : list(dataset, "payChannels")) {
            store
                .prepare("INSERT INTO pay_channels(channel_id, name, img_id, sort, is_web, open_type, "
                         "needs_payer, pay_url) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8)")
                .bind(1, required<int64_t>(c, "payChannels", "QudaoID"))
                .bind(2, required<std::string>(c, "payChannels", "QudaoName"))
                .bind(3, field<std::string>(c, "payChannels", "ImgId", ""))
                .bind(4, ++sort)
                .bind(5, field<bool>(c, "payChannels", "isWeb", false) ? 1 : 0)
                .bind(6, field<int>(c, "payChannels", "openType", 0))
                .bind(7, field<bool>(c, "payChannels", "needsPayer", false) ? 1 : 0)
                .bind(8, field<std::string>(c, "payChannels", "payUrl", ""))
                .run();
        }
        for (const auto& l : list(dataset, "payLimits")) {
            store.prepare("INSERT INTO pay_limits(channel_id, limit_amount, gift) VALUES (?1, ?2, ?3)")
                .bind(1, required<int64_t>(l, "payLimits", "QudaoID"))
                .bind(2, required<double>(l, "payLimits", "Limit"))
                .bind(3, field<double>(l, "payLimits", "Gift", 0))
                .run();
        }
        // No field has a fallback here, so one incomplete level stops the load.
        for (const auto& l : list(dataset, "referralLevels")) {
            store
                .prepare("INSERT INTO referral_levels(level, name, limit_amount, return_text) "
                         "VALUES (?1, ?2, ?3, ?4)")
                .bind(1, required<int64_t>(l, "referralLevels", "Level"))
                .bind(2, required<std::string>(l, "referralLevels", "LevelName"))
                .bind(3, required<double>(l, "referralLevels", "Limit"))
                .bind(4, required<std::string>(l, "referralLevels", "Return"))
                .run();
        }
        // These values are stored whole, without a look at their shape. A key not named here or
        // read above is ignored, so a new setting has to be added to this list before datasetValue
        // can find it.
        for (const char* key : {"payConfig", "activity", "firstRecharge", "shareTexts", "vipRecharge",
                                "welcomeMails", "referralRates"}) {
            if (auto it = dataset.find(key); it != dataset.end()) {
                store.prepare("INSERT INTO dataset(key, value) VALUES (?1, ?2)")
                    .bind(1, std::string_view(key))
                    .bind(2, it->dump())
                    .run();
            }
        }
    });
}

// Gives nothing both when the key has no row and when its text does not parse, so callers cannot
// tell the two apart. A setting seeded as null does come back, as a JSON null inside the optional.
std::optional<json> datasetValue(Store& store, const std::string& key) {
    auto row = store.prepare("SELECT value FROM dataset WHERE key = ?1");
    row.bind(1, key);
    if (!row.step()) {
        return std::nullopt;
    }
    // With exceptions turned off by the last argument, bad text yields a discarded value, which
    // the next test catches.
    json value = json::parse(row.text(0), nullptr, false);
    if (value.is_discarded()) {
        return std::nullopt;
    }
    return value;
}

} // namespace localplatform
