// Daily check-in: the run of consecutive days, seven rewards, one check-in per day that credits the
// day's reward to the wallet.
#include "localplatform/Platform.h"
#include "localplatform/routes/Routes.h"
#include "localplatform/routes/Support.h"

#include <algorithm>
#include <vector>

namespace localplatform::routes {
namespace {

// The check-in routes answer with `code` (0 for success) and the state in `data`.
json checkinRefusal(const std::string& msg) {
    // The key names differ from those of refusal(), so both routes below also register this
    // function as their refusal builder.
    return {{"code", 1}, {"msg", msg}};
}

// The defaults describe a player with no run: day 1 is due and nothing is completed. The two day
// fields are equal exactly when today's check-in is done, which is what SignIn tests.
struct CheckinState {
    int64_t today = 1;        // the player's day in the run, from 1
    int64_t completedDay = 0; // the last day of the run with a check-in
    std::vector<double> rewards;
};

// Works out the run from the player's latest check-in alone. If that row has run day 3, a row of
// today gives today 3 and completed 3, a row of yesterday gives 4 and 3, and an older one leaves
// the defaults 1 and 0, so a missed day starts the run again.
CheckinState stateOf(Platform& p, int64_t userId) {
    CheckinState s;
    // Rewards are placed by their order, so the first row is day 1 and sits at index 0.
    auto rewards = p.store().prepare("SELECT reward FROM checkin_rewards ORDER BY day");
    while (rewards.step()) {
        s.rewards.push_back(rewards.real(0));
    }
    auto last = p.store().prepare(
        "SELECT day_number, run_day FROM checkins WHERE user_id = ?1 ORDER BY day_number DESC LIMIT 1");
    last.bind(1, userId);
    const int64_t today = p.calendar().today();
    if (last.step()) {
        const int64_t day = last.integer(0);
        const int64_t run = last.integer(1);
        if (day == today) {
            s.today = run;
            s.completedDay = run;
        } else if (day == today - 1) {
            s.today = run + 1;
            s.completedDay = run;
        }
    }
    return s;
}

// Used by both routes, so a check-in answers with the same fields as the query and the client can
// redraw from either.
json reply(Platform& p, const CheckinState& s, const std::string& msg) {
    json days = json::array();
    for (double r : s.rewards) {
        days.push_back(amount(r));
    }
    return {{"code", 0},
            {"msg", msg},
            {"data",
             {{"today", s.today},
              {"completedDay", s.completedDay},
              {"nextTime", p.calendar().secondsToNextDay()},
              {"dayDay", std::move(days)}}}};
}

} // namespace

void registerCheckinRoutes(Platform& p, HttpServer& http) {
    http.route(
        "/WS/activity.ashx", "GetSignInInfo",
        [&p](const HttpRequest& r) {
            const auto account = signedAccount(p, r);
            if (!account) {
                return checkinRefusal("Signature check failed");
            }
            return reply(p, stateOf(p, account->userId), "");
        },
        checkinRefusal);

    http.route(
        "/WS/activity.ashx", "SignIn",
        [&p](const HttpRequest& r) {
            const auto account = signedAccount(p, r);
            if (!account) {
                return checkinRefusal("Signature check failed");
            }
            json answer;
            // The state is read inside the transaction that inserts the row, so two requests at
            // once cannot both find the day still open.
            p.store().transaction([&] {
                CheckinState s = stateOf(p, account->userId);
                if (s.completedDay == s.today) {
                    answer = checkinRefusal("You have checked in today");
                    return;
                }
                // From the seventh day on the seventh reward repeats: on day 9 the cell is 7 and
                // index 6 is paid. The row still stores day 9, so the run keeps counting.
                const size_t cell = static_cast<size_t>(std::min<int64_t>(s.today, 7));
                // If the table holds fewer rewards than the cell needs, the check-in is recorded
                // with a reward of 0.
                const double reward = cell <= s.rewards.size() ? s.rewards[cell - 1] : 0;
                p.store()
                    .prepare(
                        "INSERT INTO checkins(user_id, day_number, run_day, reward) VALUES (?1, ?2, ?3, ?4)")
                    .bind(1, account->userId)
                    .bind(2, p.calendar().today())
                    .bind(3, s.today)
                    .bind(4, reward)
                    .run();
                if (reward > 0) {
                    p.accounts().addScore(account->userId, reward);
                }
                // Brings the state in hand up to date, so the answer shows the day as completed
                // without a second query.
                s.completedDay = s.today;
                answer = reply(p, s, "Checked in");
            });
            return answer;
        },
        checkinRefusal);
}

} // namespace localplatform::routes
