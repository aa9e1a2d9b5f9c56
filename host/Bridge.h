#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

// The two ways the client calls into the phone's host layer: the Android static-method bridge (one host
// class, JNI-style signatures) and the iOS class-method bridge (one optional dictionary). The client's
// bridges call callStatic() and callClass(); whichever Host is installed answers.
namespace host {

// Error codes of a failed bridge call; the client builds its error texts from them.
enum class Error : int {
    BadArguments = -1, // arguments do not match the signature, or a required value is missing
    NoSuchClass = -2,
    NoSuchMethod = -3,
    HostFailure = -4,
    NoHost = -5, // no host installed
};

// A callback travels as an integer handler id registered with the Callbacks registry.
using HandlerId = int32_t;
struct Callback {
    HandlerId id = 0;
    bool operator==(const Callback&) const = default;
};

// One argument of an Android call: a text, an integer, or a callback (an integer on the Java side).
using Arg = std::variant<std::string, int32_t, Callback>;

// One value of an iOS dictionary.
using DictValue = std::variant<std::string, int64_t, bool, Callback>;
using Dict = std::map<std::string, DictValue, std::less<>>;

// The single argument of an iOS call: none, a dictionary, or a lone callback (the advertising-id call
// passes its callback itself rather than inside a dictionary).
using IosArg = std::variant<std::monostate, Dict, Callback>;

// The value a host method gives back: nothing, a text, a bool or an integer.
using Value = std::variant<std::monostate, std::string, bool, int32_t>;

struct CallResult {
    bool ok = false;
    Value value;  // meaningful when ok
    int code = 0; // one of Error when not ok

    static CallResult success(Value v = {}) { return {true, std::move(v), 0}; }
    static CallResult failure(Error e) { return {false, {}, static_cast<int>(e)}; }
    bool operator==(const CallResult&) const = default;
};

// Kinds of a JNI-style signature: "Ljava/lang/String;" text, "I" integer, "Z" boolean, "V" nothing.
enum class Kind { Text, Integer, Boolean, Void };

struct Signature {
    std::vector<Kind> params; // Text or Integer only
    Kind result = Kind::Void; // Text, Boolean, Integer or Void
    bool operator==(const Signature&) const = default;
};

// Parses "(Ljava/lang/String;I)V" and the like; gives nothing for anything the bridge cannot carry.
std::optional<Signature> parseSignature(std::string_view text);

// True when each argument has the kind its signature slot names (a callback is an integer).
bool argumentsMatch(const Signature& signature, const std::vector<Arg>& args);

// Whether a host's result value has the kind the signature promises.
bool resultMatches(Kind kind, const Value& value);

// The host layer. Calls arrive on the main thread, Android calls already checked against their
// signature (the signature text is passed on: a method exists for one signature only). Callbacks are
// answered through Callbacks::answer, from any thread.
class Host {
public:
    virtual ~Host() = default;
    virtual CallResult callStatic(std::string_view className, std::string_view method,
                                  const std::vector<Arg>& args, std::string_view signature) = 0;
    virtual CallResult callClass(std::string_view className, std::string_view method, const IosArg& arg) = 0;
};

// The host the bridges reach. None installed: every call fails with Error::NoHost.
void installHost(std::shared_ptr<Host> host);
void uninstallHost();
std::shared_ptr<Host> installedHost();

// The Android bridge: checks the signature against the arguments (Error::BadArguments), forwards to the
// installed host and checks the result's kind (Error::HostFailure). When the call fails, the handler ids
// it carried are released, since nothing will answer them.
CallResult callStatic(std::string_view className, std::string_view method, const std::vector<Arg>& args,
                      std::string_view signature);

// The iOS bridge: forwards to the installed host; on failure releases the callbacks it carried.
CallResult callClass(std::string_view className, std::string_view method, const IosArg& arg = {});

// Class names of the iOS shape.
inline constexpr std::string_view kIosAppClass = "AppController";
inline constexpr std::string_view kIosMediaClass = "NativeOcClass";
inline constexpr std::string_view kIosLaunchClass = "LaunchParameters";

// The callback a call carries: Android the first callback argument; iOS "scriptHandler" or
// "functionId" of the dictionary, or the lone callback.
std::optional<Callback> callbackOf(const std::vector<Arg>& args);
std::optional<Callback> callbackOf(const IosArg& arg);

} // namespace host
