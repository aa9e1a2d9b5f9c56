/*
 * Stands in for a device in tests: it records each call, then answers it from a script chosen by
 * method name. Both call shapes are turned into one Call record and meet in handle(), which
 * decides the result and what happens to the callback. Callbacks that are not answered at once
 * wait in a list, until the test answers them or the poller finds their engine time reached.
 * Answers go out through the shared Callbacks registry.
 */
#include "host/ScriptedHost.h"

#include "engine/Clock.h"
#include "host/Callbacks.h"

#include <algorithm>

namespace host {

ScriptedHost::ScriptedHost() {
    // The poller captures this, so the object must stay at one address and has to be taken off the
    // list again in the destructor.
    poller_ = engine::Completions::instance().addPoller([this] { pollDelayed(); });
}

ScriptedHost::~ScriptedHost() {
    engine::Completions::instance().removePoller(poller_);
}

// Replaces an earlier script of the same method. Callbacks already waiting keep the text and due
// time they were stored with.
void ScriptedHost::script(const std::string& method, Script s) {
    scripts_[method] = std::move(s);
}

// Recorded calls and waiting callbacks stay; only later calls fall back to the unscripted
// behaviour.
void ScriptedHost::clearScripts() {
    scripts_.clear();
}

std::vector<ScriptedHost::Call> ScriptedHost::callsOf(const std::string& method) const {
    std::vector<Call> out;
    std::copy_if(calls_.begin(), calls_.end(), std::back_inserter(out),
                 [&](const Call& c) { return c.method == method; });
    return out;
}

// Also takes a Delayed callback ahead of its time. Removing the entry first keeps pollDelayed from
// answering the same id again.
bool ScriptedHost::answer(HandlerId id, const std::string& text) {
    auto it = std::find_if(waiting_.begin(), waiting_.end(), [id](const Waiting& w) { return w.id == id; });
    if (it != waiting_.end()) {
        waiting_.erase(it);
    }
    // The registry logs and drops an answer for an id that is not pending (a repeated answer included).
    return Callbacks::instance().answer(id, text);
}

// Skips entries that wait for a time, so a Delayed callback is left to the poller. False can mean
// that nothing was waiting or that the registry did not take the answer.
bool ScriptedHost::answerNext(const std::string& method, const std::string& text) {
    auto it = std::find_if(waiting_.begin(), waiting_.end(),
                           [&](const Waiting& w) { return w.method == method && !w.scheduled; });
    if (it == waiting_.end()) {
        return false;
    }
    const HandlerId id = it->id;
    waiting_.erase(it);
    return Callbacks::instance().answer(id, text);
}

// Lists Delayed entries as well as on-demand ones, oldest first. Callbacks scripted as Never are
// not stored and so do not appear.
std::vector<HandlerId> ScriptedHost::unanswered(const std::string& method) const {
    std::vector<HandlerId> ids;
    for (const auto& w : waiting_) {
        if (w.method == method) {
            ids.push_back(w.id);
        }
    }
    return ids;
}

bool ScriptedHost::raiseNotice(bool foreground) {
    if (!noticeRaiser_) {
        return false;
    }
    noticeRaiser_(foreground);
    return true;
}

bool ScriptedHost::writeStore(const std::string& key, const std::string& value) {
    if (!storeWriter_) {
        return false;
    }
    storeWriter_(key, value);
    return true;
}

CallResult ScriptedHost::callStatic(std::string_view className, std::string_view method,
                                    const std::vector<Arg>& args, std::string_view signature) {
    Call call;
    call.shape = Shape::Android;
    call.className = className;
    call.method = method;
    call.args = args;
    call.signature = signature;
    call.callback = callbackOf(args);
    // Stays empty when the signature cannot be parsed; the call is still recorded, and without a
    // script it succeeds with no value.
    std::optional<Kind> kind;
    if (auto sig = parseSignature(signature)) {
        kind = sig->result;
    }
    return handle(std::move(call), kind);
}

CallResult ScriptedHost::callClass(std::string_view className, std::string_view method, const IosArg& arg) {
    Call call;
    call.shape = Shape::Ios;
    call.className = className;
    call.method = method;
    call.iosArg = arg;
    call.callback = callbackOf(arg);
    // An iOS call names no result type, so without a script it succeeds with no value.
    return handle(std::move(call), std::nullopt);
}

CallResult ScriptedHost::handle(Call call, std::optional<Kind> resultKind) {
    call.timeUs = engine::Clock::instance().engineTimeUs();
    // Both are copied out before the record is moved into calls_, because call must not be read
    // after that.
    const auto callback = call.callback;
    const std::string method = call.method;
    calls_.push_back(std::move(call));

    // Only the method name is looked up, so one script serves both shapes and all classes.
    auto it = scripts_.find(method);
    if (it == scripts_.end()) {
        if (callback) {
            waiting_.push_back({method, callback->id, {}, 0, false});
        }
        if (resultKind == Kind::Text) {
            return CallResult::success(std::string());
        }
        if (resultKind == Kind::Boolean) {
            return CallResult::success(false);
        }
        if (resultKind == Kind::Integer) {
            return CallResult::success(int32_t{0});
        }
        return CallResult::success();
    }
    const Script& s = it->second;
    // A failing call leaves its callback alone: it is neither answered nor put on the waiting
    // list.
    if (s.errorCode) {
        return CallResult{false, {}, *s.errorCode};
    }
    if (callback) {
        switch (s.timing) {
        case Timing::AtOnce:
            Callbacks::instance().answer(callback->id, s.answer);
            break;
        case Timing::Delayed:
            // The due time is fixed at the call: at engine time 1000000 with a delay of 500000 it
            // is 1500000, and a poll at exactly that time answers it.
            waiting_.push_back(
                {method, callback->id, s.answer, engine::Clock::instance().engineTimeUs() + s.delayUs, true});
            break;
        case Timing::OnDemand:
            waiting_.push_back({method, callback->id, s.answer, 0, false});
            break;
        case Timing::Never:
            break;
        }
    }
    return CallResult::success(s.result);
}

void ScriptedHost::pollDelayed() {
    const int64_t now = engine::Clock::instance().engineTimeUs();
    // Due entries are moved out first and answered after the loop, so no answer is given while an
    // iterator into waiting_ is in use. They go out in the order of the calls, not of their due
    // times.
    std::vector<Waiting> due;
    for (auto it = waiting_.begin(); it != waiting_.end();) {
        if (it->scheduled && it->dueUs <= now) {
            due.push_back(std::move(*it));
            it = waiting_.erase(it);
        } else {
            ++it;
        }
    }
    for (auto& w : due) {
        Callbacks::instance().answer(w.id, w.text);
    }
}

} // namespace host
