/*
 * Carries calls from the client to the installed host, and owns the slot that holds this host. An
 * Android call passes through signature parsing, argument matching, the host and a check of the
 * result's kind; an iOS call goes to the host directly. On each failure path the callback ids in
 * the arguments are released from the Callbacks registry, while success leaves them pending for
 * the host's later answer. The slot is shared state, read and replaced under one mutex.
 */
#include "host/Bridge.h"

#include "engine/Log.h"
#include "host/Callbacks.h"

#include <mutex>
#include <string>

namespace host {
namespace {

constexpr std::string_view kTextType = "Ljava/lang/String;";

std::mutex& hostMutex() {
    static std::mutex m;
    return m;
}

// Touch the slot only with hostMutex() held; the functions below copy the pointer in or out under
// it.
std::shared_ptr<Host>& hostSlot() {
    static std::shared_ptr<Host> slot;
    return slot;
}

// Reads one kind at the front of text and removes it.
std::optional<Kind> takeKind(std::string_view& text) {
    if (text.empty()) {
        return std::nullopt;
    }
    switch (text.front()) {
    case 'I':
        text.remove_prefix(1);
        return Kind::Integer;
    case 'Z':
        text.remove_prefix(1);
        return Kind::Boolean;
    case 'V':
        text.remove_prefix(1);
        return Kind::Void;
    case 'L':
        // The whole class name with its semicolon must match, so any other object type gives
        // nothing.
        if (text.starts_with(kTextType)) {
            text.remove_prefix(kTextType.size());
            return Kind::Text;
        }
        return std::nullopt;
    default:
        return std::nullopt;
    }
}

void releaseAll(const std::vector<Arg>& args) {
    for (const auto& a : args) {
        if (const auto* cb = std::get_if<Callback>(&a)) {
            Callbacks::instance().release(cb->id);
        }
    }
}

// Callbacks sit either alone or one level down in the dictionary, as a DictValue cannot hold
// another dictionary.
void releaseAll(const IosArg& arg) {
    if (const auto* cb = std::get_if<Callback>(&arg)) {
        Callbacks::instance().release(cb->id);
    } else if (const auto* dict = std::get_if<Dict>(&arg)) {
        for (const auto& [key, value] : *dict) {
            if (const auto* inner = std::get_if<Callback>(&value)) {
                Callbacks::instance().release(inner->id);
            }
        }
    }
}

} // namespace

// Consumes the text from the front: "(Ljava/lang/String;I)V" gives the parameters Text and
// Integer, then the result Void.
std::optional<Signature> parseSignature(std::string_view text) {
    if (!text.starts_with('(')) {
        return std::nullopt;
    }
    text.remove_prefix(1);
    Signature sig;
    // A missing ')' cannot loop forever: takeKind gives nothing once the text is empty.
    while (!text.starts_with(')')) {
        auto kind = takeKind(text);
        if (!kind || (*kind != Kind::Text && *kind != Kind::Integer)) {
            return std::nullopt;
        }
        sig.params.push_back(*kind);
    }
    text.remove_prefix(1);
    auto result = takeKind(text);
    // Leftover text is refused too, so "()VI" does not parse.
    if (!result || !text.empty()) {
        return std::nullopt;
    }
    sig.result = *result;
    return sig;
}

bool argumentsMatch(const Signature& signature, const std::vector<Arg>& args) {
    if (signature.params.size() != args.size()) {
        return false;
    }
    for (size_t i = 0; i < args.size(); ++i) {
        const bool isText = std::holds_alternative<std::string>(args[i]);
        // Only text is told apart here. Parameters are Text or Integer, so an int32_t and a
        // Callback both fit an Integer slot.
        if ((signature.params[i] == Kind::Text) != isText) {
            return false;
        }
    }
    return true;
}

bool resultMatches(Kind kind, const Value& value) {
    switch (kind) {
    case Kind::Void:
        // A Void method must answer with the empty value; an integer 0 does not match.
        return std::holds_alternative<std::monostate>(value);
    case Kind::Text:
        return std::holds_alternative<std::string>(value);
    case Kind::Boolean:
        return std::holds_alternative<bool>(value);
    case Kind::Integer:
        return std::holds_alternative<int32_t>(value);
    }
    return false;
}

void installHost(std::shared_ptr<Host> host) {
    std::lock_guard lock(hostMutex());
    hostSlot() = std::move(host);
}

void uninstallHost() {
    installHost(nullptr);
}

std::shared_ptr<Host> installedHost() {
    std::lock_guard lock(hostMutex());
    return hostSlot();
}

CallResult callStatic(std::string_view className, std::string_view method, const std::vector<Arg>& args,
                      std::string_view signature) {
    const auto sig = parseSignature(signature);
    if (!sig || !argumentsMatch(*sig, args)) {
        releaseAll(args);
        return CallResult::failure(Error::BadArguments);
    }
    // This copy keeps the host alive through the call even if it is uninstalled meanwhile, and the
    // mutex is not held while host code runs.
    const auto host = installedHost();
    if (!host) {
        releaseAll(args);
        return CallResult::failure(Error::NoHost);
    }
    CallResult result = host->callStatic(className, method, args, signature);
    // For the signature "()Z", a successful answer holding the integer 1 becomes HostFailure,
    // because bool and int32_t are distinct alternatives. Replacing the result here lets the
    // release below cover this case as well.
    if (result.ok && !resultMatches(sig->result, result.value)) {
        engine::log(engine::LogLevel::Error,
                    "host method " + std::string(method) + " answered a value its signature does not carry");
        result = CallResult::failure(Error::HostFailure);
    }
    if (!result.ok) {
        releaseAll(args);
    }
    return result;
}

CallResult callClass(std::string_view className, std::string_view method, const IosArg& arg) {
    const auto host = installedHost();
    if (!host) {
        releaseAll(arg);
        return CallResult::failure(Error::NoHost);
    }
    // There is no signature on this path, so the result's kind goes to the caller unchecked.
    CallResult result = host->callClass(className, method, arg);
    if (!result.ok) {
        releaseAll(arg);
    }
    return result;
}

std::optional<Callback> callbackOf(const std::vector<Arg>& args) {
    for (const auto& a : args) {
        if (const auto* cb = std::get_if<Callback>(&a)) {
            return *cb;
        }
    }
    return std::nullopt;
}

std::optional<Callback> callbackOf(const IosArg& arg) {
    if (const auto* cb = std::get_if<Callback>(&arg)) {
        return *cb;
    }
    if (const auto* dict = std::get_if<Dict>(&arg)) {
        // "scriptHandler" wins when both keys hold callbacks. A value of another type under it
        // does not end the search; "functionId" is still tried.
        for (const char* key : {"scriptHandler", "functionId"}) {
            auto it = dict->find(key);
            if (it != dict->end()) {
                if (const auto* cb = std::get_if<Callback>(&it->second)) {
                    return *cb;
                }
            }
        }
    }
    return std::nullopt;
}

} // namespace host
