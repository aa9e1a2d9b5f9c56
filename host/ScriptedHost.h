#pragma once

#include "engine/Completions.h"
#include "host/Bridge.h"

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace host {

// A host for tests: records every call that reaches it and answers as the test scripts it, so the
// client's Android and iOS paths run on this machine. Main thread only.
class ScriptedHost : public Host {
public:
    enum class Shape { Android, Ios };

    struct Call {
        Shape shape = Shape::Android;
        std::string className;
        std::string method;
        std::vector<Arg> args; // Android
        std::string signature; // Android
        IosArg iosArg;         // iOS
        int64_t timeUs = 0;    // engine time of the call
        std::optional<Callback> callback;
    };

    // When the callback of a call is answered.
    enum class Timing {
        AtOnce,   // during the call (the answer still reaches the client in the next completion phase)
        Delayed,  // once engine time has advanced by delayUs, in a completion phase
        OnDemand, // when the test calls answer() or answerNext()
        Never,
    };

    // How one method answers. Unscripted methods succeed with the empty value of their signature's
    // result kind ("" for a text, false for a bool, 0 for an integer, nothing otherwise) and hold their
    // callback on demand.
    struct Script {
        std::optional<int> errorCode; // set: the call fails with this code
        Value result;                 // the value of a successful call
        std::string answer;           // the one text the callback gets
        Timing timing = Timing::OnDemand;
        int64_t delayUs = 0;

        static Script fails(int code) {
            Script s;
            s.errorCode = code;
            return s;
        }
        static Script returns(Value v) {
            Script s;
            s.result = std::move(v);
            return s;
        }
        static Script answers(std::string text, Timing timing = Timing::AtOnce, int64_t delayUs = 0) {
            Script s;
            s.answer = std::move(text);
            s.timing = timing;
            s.delayUs = delayUs;
            return s;
        }
    };

    ScriptedHost();
    ~ScriptedHost() override;
    ScriptedHost(const ScriptedHost&) = delete;
    ScriptedHost& operator=(const ScriptedHost&) = delete;

    void script(const std::string& method, Script s);
    void clearScripts();

    const std::vector<Call>& calls() const { return calls_; }
    std::vector<Call> callsOf(const std::string& method) const;
    void clearCalls() { calls_.clear(); }

    // On-demand answers. answerNext answers the oldest unanswered callback of that method.
    bool answer(HandlerId id, const std::string& text);
    bool answerNext(const std::string& method, const std::string& text);
    std::vector<HandlerId> unanswered(const std::string& method) const;

    // Side channels of a host: background notices and key-value store writes, through injected
    // functions (the notice slot and the store belong to other layers).
    using NoticeRaiser = std::function<void(bool foreground)>;
    using StoreWriter = std::function<void(const std::string& key, const std::string& value)>;
    void setNoticeRaiser(NoticeRaiser fn) { noticeRaiser_ = std::move(fn); }
    void setStoreWriter(StoreWriter fn) { storeWriter_ = std::move(fn); }
    bool raiseNotice(bool foreground);
    bool writeStore(const std::string& key, const std::string& value);

    CallResult callStatic(std::string_view className, std::string_view method, const std::vector<Arg>& args,
                          std::string_view signature) override;
    CallResult callClass(std::string_view className, std::string_view method, const IosArg& arg) override;

private:
    struct Waiting {
        std::string method;
        HandlerId id = 0;
        std::string text;
        int64_t dueUs = 0;
        bool scheduled = false; // Delayed: answered at dueUs; otherwise on demand
    };

    CallResult handle(Call call, std::optional<Kind> resultKind);
    void pollDelayed();

    std::map<std::string, Script, std::less<>> scripts_;
    std::vector<Call> calls_;
    std::vector<Waiting> waiting_;
    NoticeRaiser noticeRaiser_;
    StoreWriter storeWriter_;
    engine::Completions::PollerId poller_ = 0;
};

} // namespace host
