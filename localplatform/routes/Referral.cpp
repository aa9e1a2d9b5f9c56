// The referral centre: a player's referral network (the players who bound them as referrer, and those
// players' own referrals), what that network plays and brings in per day, the commission due on it and
// its claims, the commission levels, and the binding of a referrer.
//
// The commission of a day is the direct rate times the revenue of the direct members plus the
// second-level rate times the revenue of the second-level members. Commission of past days can be
// claimed; the current day's is the expected income.
#include "localplatform/Dataset.h"
#include "localplatform/Platform.h"
#include "localplatform/routes/Routes.h"
#include "localplatform/routes/Support.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <map>
#include <set>
#include <vector>

namespace localplatform::routes {
namespace {

// Rows per page for page(); the requested page number is turned into a row offset with it.
constexpr int64_t kPageSize = 20;
// Passed to signedAccount by StreamSearch and StreamSource, whereas the other routes here rely on
// its default or pass kSignedSigna.
constexpr SignatureKeys kReferralSigned{"UserID", "signature"};

// A player in someone's network carries two ids: gameId is what other accounts store as their
// referrer, so it leads one level further down, while userId finds the player's own daily figures.
struct Member {
    int64_t userId = 0;
    int64_t gameId = 0;
    std::string nickname;
    int64_t createdAt = 0;
};

// Sums for one date. Commission is computed from revenue alone; stream feeds the activity totals
// and the level a player has reached.
struct Day {
    double stream = 0;
    double revenue = 0;
};

// Fractions of revenue, not percentages: 0.3 pays 30 for a revenue of 100. These values hold
// wherever the stored setting gives none.
struct Rates {
    double direct = 0.3;
    double second = 0.05;
};

Rates ratesOf(Platform& p) {
    Rates r;
    // A missing dataset, or one that is not an object, leaves both defaults. Each key also falls
    // back by itself, so a dataset with only "direct" keeps the second-level default.
    if (auto v = datasetValue(p.store(), "referralRates"); v && v->is_object()) {
        r.direct = v->value("direct", r.direct);
        r.second = v->value("second", r.second);
    }
    return r;
}

std::string percent(double rate) {
    // Rounding before the division keeps two decimals of a percent: 0.1234 becomes 1234 and then
    // 12.34, and 0.05 becomes 5.
    const double value = std::round(rate * 10000) / 100;
    std::string text = amount(value).dump();
    return text + "%";
}

// Matches on the referrer's game id, the value BindAgents writes to spreader_id. An unbound
// account holds 0 there, so a game id of 0 must not be passed in. The order by user_id keeps the
// lists built from this stable from one page request to the next.
std::vector<Member> directOf(Platform& p, int64_t gameId) {
    std::vector<Member> out;
    auto row = p.store().prepare("SELECT user_id, game_id, nickname, created_at FROM accounts WHERE "
                                 "spreader_id = ?1 ORDER BY user_id");
    row.bind(1, gameId);
    while (row.step()) {
        out.push_back({row.integer(0), row.integer(1), row.text(2), row.integer(3)});
    }
    return out;
}

// Runs one query per direct member. An account stores a single referrer, so nobody turns up under
// two direct members and the results can be joined without removing duplicates.
std::vector<Member> secondOf(Platform& p, const std::vector<Member>& direct) {
    std::vector<Member> out;
    for (const auto& m : direct) {
        auto more = directOf(p, m.gameId);
        out.insert(out.end(), more.begin(), more.end());
    }
    return out;
}

// Keyed by date_id, so the map runs from oldest to newest and the row builders walk it backwards.
// The value is assigned, not added: one row per user and date is expected, and a second one would
// replace the first.
std::map<int64_t, Day> daysOf(Platform& p, int64_t userId) {
    std::map<int64_t, Day> out;
    auto row =
        p.store().prepare("SELECT date_id, stream_score, revenue FROM referral_streams WHERE user_id = ?1");
    row.bind(1, userId);
    while (row.step()) {
        out[row.integer(0)] = {row.real(1), row.real(2)};
    }
    return out;
}

// Sums of a group of members per day.
std::map<int64_t, Day> daysOf(Platform& p, const std::vector<Member>& members) {
    std::map<int64_t, Day> out;
    for (const auto& m : members) {
        // The int64_t overload supplies one member's days. Adding through out[date] starts a date
        // at zero when it first appears, so members with different active days merge correctly.
        for (const auto& [date, d] : daysOf(p, m.userId)) {
            out[date].stream += d.stream;
            out[date].revenue += d.revenue;
        }
    }
    return out;
}

// Adds up the field chosen by the member pointer. beforeDate is exclusive, which is how the
// current day is kept out of claimable commission; the default takes in the current day and
// everything earlier.
double total(const std::map<int64_t, Day>& days, double Day::*field, int64_t beforeDate = INT64_MAX) {
    double sum = 0;
    for (const auto& [date, d] : days) {
        if (date < beforeDate) {
            sum += d.*field;
        }
    }
    return sum;
}

// Counts the members whose account was created on that calendar day. The timestamp goes through
// the platform calendar, so it is compared with the same kind of day number that keys the daily
// figures.
int64_t registeredOn(Platform& p, const std::vector<Member>& members, int64_t dateId) {
    return std::count_if(members.begin(), members.end(),
                         [&](const Member& m) { return p.calendar().dateId(m.createdAt) == dateId; });
}

std::string dateName(int64_t dateId) {
    char buf[16];
    // The day number holds year, month and day as decimal digits: 20240307 gives 2024, then 202403
    // % 100 = 3, then 7, printed as 2024-03-07.
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", static_cast<int>(dateId / 10000),
                  static_cast<int>(dateId / 100 % 100), static_cast<int>(dateId % 100));
    return buf;
}

// The referral figures of one player.
struct Network {
    // Filled once by networkOf and then only read, so all figures computed from one Network rest
    // on the same loaded data. ownDays is kept apart because a player's own play earns that player
    // no commission and is not part of teamStream.
    Account self;
    std::vector<Member> direct;
    std::vector<Member> second;
    std::map<int64_t, Day> ownDays, directDays, secondDays;
    Rates rates;

    // Direct members come first, then the second level. The player is not included, so the counts
    // taken from this list cover referred players only.
    std::vector<Member> team() const {
        std::vector<Member> all = direct;
        all.insert(all.end(), second.begin(), second.end());
        return all;
    }
    // The result is not rounded, so callers round it for display. With the default rates, a direct
    // revenue of 100 and a second-level revenue of 40 give 30 + 2 = 32. A date without figures
    // counts as zero.
    double incomeOn(int64_t date) const {
        auto value = [](const std::map<int64_t, Day>& days, int64_t d) {
            auto it = days.find(d);
            return it == days.end() ? 0.0 : it->second.revenue;
        };
        return rates.direct * value(directDays, date) + rates.second * value(secondDays, date);
    }
    // All earlier days are priced at the rates loaded with this network, not at rates stored per
    // day. Changing the referralRates dataset therefore also changes what is due for days already
    // past.
    double incomeBefore(int64_t date) const {
        return rates.direct * total(directDays, &Day::revenue, date) +
               rates.second * total(secondDays, &Day::revenue, date);
    }
    double teamStream() const { return total(directDays, &Day::stream) + total(secondDays, &Day::stream); }
};

Network networkOf(Platform& p, const Account& account) {
    Network n;
    n.self = account;
    // The order matters: the second level is found through the direct list, and the daily sums
    // need both lists filled.
    n.direct = directOf(p, account.gameId);
    n.second = secondOf(p, n.direct);
    n.ownDays = daysOf(p, account.userId);
    n.directDays = daysOf(p, n.direct);
    n.secondDays = daysOf(p, n.second);
    n.rates = ratesOf(p);
    return n;
}

double claimed(Platform& p, int64_t userId) {
    // SUM over no rows is null, which COALESCE turns into 0 for a player who never claimed. An
    // aggregate query yields exactly one row, so the result of step is not tested.
    auto row = p.store().prepare("SELECT COALESCE(SUM(amount), 0) FROM referral_claims WHERE user_id = ?1");
    row.bind(1, userId);
    row.step();
    return row.real(0);
}

// Commission of past days not claimed yet, to whole hundredths.
double claimable(Platform& p, const Network& n) {
    // There is no per-day claim mark: what is due is everything earned before today minus
    // everything ever claimed. Past revenue of 200 direct and 100 second-level earns 60 + 5 = 65
    // at the default rates, and after claims of 40 there remain 25.
    const double due = n.incomeBefore(p.calendar().dateId(p.calendar().now())) - claimed(p, n.self.userId);
    // A negative balance, possible when rates are lowered after a claim, becomes 0. Rounding goes
    // down so that no more than the due amount is paid. The small addition guards against binary
    // fractions: 0.29 * 100 comes out just below 29 and would otherwise lose a hundredth.
    return std::floor(std::max(0.0, due) * 100 + 1e-6) / 100;
}

// One page of a list, with the paging members the client reads at the top level.
json page(json rows, int64_t pageNumber) {
    const int64_t count = static_cast<int64_t>(rows.size());
    // Rounds up, so 45 rows make (45 + 19) / 20 = 3 pages. An empty list still reports one page.
    const int64_t pages = std::max<int64_t>(1, (count + kPageSize - 1) / kPageSize);
    json list = json::array();
    // Page numbers below 1 are read as page 1. Page 3 of 45 rows starts at index 40 and ends at
    // 44; a page past the end gives an empty list with code 0, while total still counts all rows.
    const int64_t first = (std::max<int64_t>(pageNumber, 1) - 1) * kPageSize;
    for (int64_t i = first; i < std::min(count, first + kPageSize); ++i) {
        list.push_back(std::move(rows[static_cast<size_t>(i)]));
    }
    return {{"code", 0},
            {"msg", count == 0 ? "No records" : ""},
            {"total", count},
            {"count_page", pages},
            {"list", std::move(list)},
            {"data", {{"valid", true}}}};
}

// The list routes answer with any JSON; a refusal carries an empty list.
json listRefusal(const std::string& msg) {
    return {{"code", -1},
            {"msg", msg},
            {"total", 0},
            {"count_page", 0},
            {"list", json::array()},
            {"data", {{"valid", false}}}};
}

// Revenue of one level of the network per day, newest first.
json revenueRows(const std::map<int64_t, Day>& days, double rate) {
    json rows = json::array();
    for (auto it = days.rbegin(); it != days.rend(); ++it) {
        rows.push_back({{"date", dateName(it->first)},
                        {"tax", amount(it->second.revenue)},
                        {"rate", percent(rate)},
                        {"profit", amount(std::round(it->second.revenue * rate * 100) / 100)}});
    }
    return rows;
}

// The per-day figures of a player, newest first.
json performanceRows(Platform& p, const Network& n) {
    // Collects each day that has play figures of the player or the team, plus the days on which a
    // team member registered. A day with a registration but no play still gets a row, with zero
    // scores; the set removes repeats and sorts the dates.
    std::set<int64_t> dates;
    for (const auto* days : {&n.ownDays, &n.directDays, &n.secondDays}) {
        for (const auto& [date, d] : *days) {
            dates.insert(date);
        }
    }
    const auto team = n.team();
    for (const auto& m : team) {
        dates.insert(p.calendar().dateId(m.createdAt));
    }
    auto stream = [](const std::map<int64_t, Day>& days, int64_t date) {
        auto it = days.find(date);
        return it == days.end() ? 0.0 : it->second.stream;
    };
    json rows = json::array();
    for (auto it = dates.rbegin(); it != dates.rend(); ++it) {
        const int64_t date = *it;
        rows.push_back({{"DateID", date},
                        {"DateName", dateName(date)},
                        {"DirectRegisterCount", registeredOn(p, n.direct, date)},
                        {"SelfStreamScore", amount(stream(n.ownDays, date))},
                        {"TeamRegisterCount", registeredOn(p, team, date)},
                        {"TeamStreamScore", amount(stream(n.directDays, date) + stream(n.secondDays, date))},
                        {"InComeMoney", amount(std::round(n.incomeOn(date) * 100) / 100)}});
    }
    return rows;
}

// The direct member of the player with that game id; nothing when the id names no direct member.
std::optional<Account> directMember(Platform& p, const Network& n, const std::string& gameIdText) {
    const auto gameId = parseInteger(gameIdText);
    if (!gameId) {
        return std::nullopt;
    }
    for (const auto& m : n.direct) {
        if (m.gameId == *gameId) {
            return p.accounts().find(m.userId);
        }
    }
    return std::nullopt;
}

} // namespace

void registerReferralRoutes(Platform& p, HttpServer& http) {
    http.route("GetMyInfo", [&p](const HttpRequest& r) {
        const auto account = signedAccount(p, r);
        if (!account) {
            return refusal("Signature check failed");
        }
        const Network n = networkOf(p, *account);
        const int64_t today = p.calendar().dateId(p.calendar().now());
        const auto team = n.team();
        // A direct member counts as an agent once they have referred at least one player. The new
        // agents are those whose own account was created today, whatever day they made their first
        // referral.
        int64_t agents = 0;
        int64_t agentsNew = 0;
        for (const auto& m : n.direct) {
            if (!directOf(p, m.gameId).empty()) {
                ++agents;
                agentsNew += p.calendar().dateId(m.createdAt) == today ? 1 : 0;
            }
        }
        // Without a referrer the reply holds an empty string; with one it holds the number.
        json spreader = "";
        if (account->spreaderGameId > 0) {
            spreader = account->spreaderGameId;
        }
        return success({{"GameID", account->gameId},
                        {"SpreaderGameID", spreader},
                        {"TeamCount", static_cast<int64_t>(team.size())},
                        {"TeamCountNew", registeredOn(p, team, today)},
                        {"TeamStreamScore", amount(n.teamStream())},
                        {"DirectCount", static_cast<int64_t>(n.direct.size())},
                        {"DirectCountNew", registeredOn(p, n.direct, today)},
                        {"SelfStreamScore", amount(total(n.ownDays, &Day::stream))},
                        {"DirectAgentCount", agents},
                        {"DirectAgentCountNew", agentsNew},
                        {"InComePlan", amount(std::round(n.incomeOn(today) * 100) / 100)},
                        {"HistoryInComeCount", amount(claimed(p, account->userId))},
                        {"PresentInComeCount", amount(claimable(p, n))}});
    });

    http.route("ApplyInCome", [&p](const HttpRequest& r) {
        const auto account = signedAccount(p, r);
        if (!account) {
            return refusal("Signature check failed");
        }
        json reply;
        // The due amount is worked out inside the transaction that records the claim and credits
        // the score, so the three belong together. The claim row is what lowers the next result of
        // claimable; crediting without it would let the same commission be paid again.
        p.store().transaction([&] {
            // Only whole hundredths are claimed. If 25.678 is due, 25.67 is paid and recorded, and
            // the remaining 0.008 stays in the balance for a later claim.
            const double due = claimable(p, networkOf(p, *account));
            if (due <= 0) {
                reply = refusal("No commission to claim yet");
                return;
            }
            p.store()
                .prepare("INSERT INTO referral_claims(user_id, amount, claimed_at) VALUES (?1, ?2, ?3)")
                .bind(1, account->userId)
                .bind(2, due)
                .bind(3, p.calendar().now())
                .run();
            p.accounts().addScore(account->userId, due);
            reply = success({{"Revenue", 0}, {"Score", amount(due)}}, "Commission claimed");
        });
        return reply;
    });

    http.route("GetAgentFinanceNew", [&p](const HttpRequest& r) {
        const auto account = signedAccount(p, r);
        if (!account) {
            return refusal("Signature check failed");
        }
        const Network n = networkOf(p, *account);
        // Both revenue figures are commission over all days, today included and claims not
        // deducted. agentRemain leaves out today and what was claimed, so it is normally not their
        // sum.
        return success({{"gameAgentRevenue",
                         amount(std::round(n.rates.direct * total(n.directDays, &Day::revenue) * 100) / 100)},
                        {"secondAgentRevenue",
                         amount(std::round(n.rates.second * total(n.secondDays, &Day::revenue) * 100) / 100)},
                        {"myPlayer", static_cast<int64_t>(n.team().size())},
                        {"agentRemain", amount(claimable(p, n))}});
    });

    http.route("GetLevelReturnConfig", [&p](const HttpRequest& r) {
        const auto account = signedAccount(p, r);
        if (!account) {
            return refusal("Signature check failed");
        }
        const double stream = networkOf(p, *account).teamStream();
        json list = json::array();
        // Stays -1 when the team's stream is below each limit, and then no level is marked as the
        // player's.
        int64_t mine = -1;
        auto row = p.store().prepare("SELECT level, name, limit_amount, return_text FROM referral_levels "
                                     "ORDER BY limit_amount, level");
        while (row.step()) {
            // Rows arrive by rising limit, so the last one that passes is the highest level
            // reached. With limits 0, 1000 and 5000 and a stream of 1200, the second is kept. For
            // equal limits the higher level number wins.
            if (row.real(2) <= stream) {
                mine = row.integer(0);
            }
            list.push_back({{"Level", row.integer(0)},
                            {"LevelName", row.text(1)},
                            {"Limit", amount(row.real(2))},
                            {"Return", row.text(3)}});
        }
        // The marks need a second pass, because the player's level is known only after the last
        // row has been read.
        for (auto& level : list) {
            level["IsMe"] = level["Level"] == mine;
        }
        // The elements of a braced list are evaluated left to right, so the size is taken before
        // the list is moved out. Swapping the two entries would report a wrong total.
        return success({{"total", static_cast<int64_t>(list.size())}, {"list", std::move(list)}});
    });

    http.route(
        "RecordApplyIncome",
        [&p](const HttpRequest& r) {
            const auto account = signedAccount(p, r);
            if (!account) {
                return listRefusal("Signature check failed");
            }
            json rows = json::array();
            // claim_id settles the order of claims made at the same time, newest first.
            auto row = p.store().prepare("SELECT amount, claimed_at FROM referral_claims WHERE user_id = ?1 "
                                         "ORDER BY claimed_at DESC, claim_id DESC");
            row.bind(1, account->userId);
            while (row.step()) {
                rows.push_back({{"CollectDate", p.calendar().text(row.integer(1))},
                                {"IncomeMoney", amount(row.real(0))}});
            }
            return page(std::move(rows), 1);
        },
        listRefusal);

    http.route(
        "GetAgentChildList",
        [&p](const HttpRequest& r) {
            const auto account = signedAccount(p, r);
            if (!account) {
                return listRefusal("Signature check failed");
            }
            const Network n = networkOf(p, *account);
            json rows = json::array();
            // Appends one row per member with the commission that member has brought in over all
            // days, today included. Each level uses its own rate: a revenue of 200 shows 60 at
            // level 1 and 10 at level 2 with the default rates.
            auto add = [&](const std::vector<Member>& members, int level, double rate) {
                for (const auto& m : members) {
                    const double revenue = total(daysOf(p, m.userId), &Day::revenue);
                    rows.push_back({{"date", p.calendar().text(m.createdAt, false)},
                                    {"uid", m.gameId},
                                    {"level_num", level},
                                    {"profit", amount(std::round(revenue * rate * 100) / 100)}});
                }
            };
            add(n.direct, 1, n.rates.direct);
            add(n.second, 2, n.rates.second);
            // Paging runs over the joined list, so second-level members start where the direct
            // ones end, possibly in the middle of a page. A missing page parameter means the first
            // page.
            return page(std::move(rows), integerParam(r, "page").value_or(1));
        },
        listRefusal);

    http.route(
        "GetAgentRevenueList",
        [&p](const HttpRequest& r) {
            const auto account = signedAccount(p, r);
            if (!account) {
                return listRefusal("Signature check failed");
            }
            const Network n = networkOf(p, *account);
            return page(revenueRows(n.directDays, n.rates.direct), integerParam(r, "page").value_or(1));
        },
        listRefusal);

    http.route(
        "GetAgentTwoRevenueList",
        [&p](const HttpRequest& r) {
            const auto account = signedAccount(p, r);
            if (!account) {
                return listRefusal("Signature check failed");
            }
            const Network n = networkOf(p, *account);
            return page(revenueRows(n.secondDays, n.rates.second), integerParam(r, "page").value_or(1));
        },
        listRefusal);

    // The direct members, or the one with the game id searched for.
    http.route(
        "DirectSearch",
        [&p](const HttpRequest& r) {
            const auto account = signedAccount(p, r);
            if (!account) {
                return listRefusal("Signature check failed");
            }
            const Network n = networkOf(p, *account);
            const std::string wanted = trimmed(r.param("GameID"));
            json rows = json::array();
            for (const auto& m : n.direct) {
                // Compared as text after trimming, so the id must be written exactly as the number
                // prints: "007" does not find 7. An empty search keeps all direct members.
                if (!wanted.empty() && std::to_string(m.gameId) != wanted) {
                    continue;
                }
                // The figures describe the network below this member, two levels deep and without
                // the member's own play. The lower of these levels is three steps from the asking
                // player and earns that player no commission.
                const auto theirs = directOf(p, m.gameId);
                const auto theirSecond = secondOf(p, theirs);
                const double stream =
                    total(daysOf(p, theirs), &Day::stream) + total(daysOf(p, theirSecond), &Day::stream);
                rows.push_back({{"GameID", m.gameId},
                                {"NickName", m.nickname},
                                {"TeamStreamScore", amount(stream)},
                                {"RegisterCount", static_cast<int64_t>(theirs.size() + theirSecond.size())},
                                {"DirectCount", static_cast<int64_t>(theirs.size())}});
            }
            json reply = page(std::move(rows), 1);
            reply["count_page"] = 1;
            return reply;
        },
        listRefusal);

    // The player's figures per day, or those of the direct member with the game id searched for.
    http.route(
        "StreamSearch",
        [&p](const HttpRequest& r) {
            const auto account = signedAccount(p, r, kReferralSigned);
            if (!account) {
                return listRefusal("Signature check failed");
            }
            Network n = networkOf(p, *account);
            const std::string wanted = trimmed(r.param("GameID"));
            if (!wanted.empty()) {
                const auto member = directMember(p, n, wanted);
                if (!member) {
                    // An unknown id is answered as an empty result with code 0, not as a refusal.
                    return page(json::array(), 1);
                }
                // From here on the whole network is the member's, so the registrations, scores and
                // income in the rows are those seen from the member's position. The lookup above
                // must come first, since it needs the asking player's direct list.
                n = networkOf(p, *member);
            }
            json rows = performanceRows(p, n);
            // Counted before the rows are moved into the reply.
            const auto count = static_cast<int64_t>(rows.size());
            return json{{"code", 0},
                        {"msg", ""},
                        {"total", count},
                        {"list", std::move(rows)},
                        {"data", {{"valid", true}}}};
        },
        listRefusal);

    // Where one day's figures came from: one row per direct member's branch.
    http.route(
        "StreamSource",
        [&p](const HttpRequest& r) {
            const auto account = signedAccount(p, r, kReferralSigned);
            if (!account) {
                return listRefusal("Signature check failed");
            }
            const auto date = integerParam(r, "DateID");
            if (!date) {
                return listRefusal("No such day");
            }
            const Network n = networkOf(p, *account);
            json rows = json::array();
            for (const auto& m : n.direct) {
                const auto theirs = directOf(p, m.gameId);
                auto own = daysOf(p, m.userId);
                auto below = daysOf(p, theirs);
                // A date without an entry gives a zero Day, so a member who did not play that day
                // can still show the play of their referrals.
                const Day mine = own.count(*date) ? own[*date] : Day{};
                const Day under = below.count(*date) ? below[*date] : Day{};
                // A branch is the direct member plus the players they referred. TeamRegisterCount
                // includes the member's own registration; DirectRegisterCount covers only the
                // players they referred.
                std::vector<Member> branch = theirs;
                branch.push_back(m);
                const int64_t registered = registeredOn(p, branch, *date);
                if (mine.stream == 0 && under.stream == 0 && registered == 0) {
                    continue;
                }
                // Seen from the asking player, the member is level one and the member's referrals
                // are level two. A member revenue of 100 and 40 below it give 30 + 2 = 32 at the
                // default rates, the same split incomeOn applies to the whole network.
                const double income = n.rates.direct * mine.revenue + n.rates.second * under.revenue;
                rows.push_back({{"GameID", m.gameId},
                                {"TeamRegisterCount", registered},
                                {"DirectRegisterCount", registeredOn(p, theirs, *date)},
                                {"TeamStreamScore", amount(mine.stream + under.stream)},
                                {"IncomeMoney", amount(std::round(income * 100) / 100)}});
            }
            const auto count = static_cast<int64_t>(rows.size());
            return json{{"code", 0},
                        {"msg", ""},
                        {"total", count},
                        {"list", std::move(rows)},
                        {"data", {{"valid", true}}}};
        },
        listRefusal);

    http.route("BindAgents", [&p](const HttpRequest& r) {
        const auto account = signedAccount(p, r, kSignedSigna);
        if (!account) {
            return refusal("Signature check failed");
        }
        if (account->spreaderGameId > 0) {
            return refusal("You have bound a referrer already");
        }
        const auto referrerId = integerParam(r, "spreaderid");
        const auto referrer = referrerId ? p.accounts().findByGameId(*referrerId) : std::nullopt;
        if (!referrer) {
            return refusal("No player has this referrer id");
        }
        // Needs its own test, because the walk below starts at the referrer's referrer and would
        // not notice the player's own id.
        if (referrer->userId == account->userId) {
            return refusal("You cannot be your own referrer");
        }
        // No ring: the referrer must not be referred by this player, directly or further up.
        int64_t up = referrer->spreaderGameId;
        // Follows the chain upwards until an account has no referrer or is not found. If player 10
        // referred 20 and 20 referred 30, then 10 naming 30 is refused: the walk goes from 20 to
        // 10. The step limit makes the loop end even if the stored data already held a ring.
        for (int steps = 0; up > 0 && steps < 64; ++steps) {
            if (up == account->gameId) {
                return refusal("This player is in your own network");
            }
            const auto next = p.accounts().findByGameId(up);
            up = next ? next->spreaderGameId : 0;
        }
        // The condition on spreader_id makes the database decide: if a referrer was bound after
        // the account was read above, no row changes and the request is refused instead of
        // overwriting it.
        auto update =
            p.store().prepare("UPDATE accounts SET spreader_id = ?2 WHERE user_id = ?1 AND spreader_id = 0");
        // Stores the referrer's game id, not the user id, since directOf searches by game id.
        update.bind(1, account->userId).bind(2, referrer->gameId).run();
        if (update.changes() != 1) {
            return refusal("You have bound a referrer already");
        }
        return success(json::object(), "Referrer bound");
    });
}

} // namespace localplatform::routes
