/*
 * Drives the running scene from a text script, one command after another. parse turns each line
 * into a Command and checks its arguments, so a bad line is reported before anything runs. onFrame
 * then serves the standing rules first and runs commands until one is pending, fails or asks the
 * director to end. Taps by rules and taps by commands share one pointer: ruleTouchUp_ and
 * commandTouching_ keep either side from pressing while the other holds. A failed command stops
 * the script and ends the director with the failure exit code.
 */
#include "engine/ScriptRunner.h"

#include "engine/Button.h"
#include "engine/CheckBox.h"
#include "engine/Clock.h"
#include "engine/Director.h"
#include "engine/EditBox.h"
#include "engine/ImageView.h"
#include "engine/Label.h"
#include "engine/LabelAtlas.h"
#include "engine/Log.h"
#include "engine/Node.h"
#include "engine/Scene.h"
#include "engine/Sprite.h"
#include "engine/Text.h"
#include "engine/TextAtlas.h"
#include "engine/TextField.h"
#include "engine/Widget.h"

#include <nlohmann/json.hpp>

#include <cxxabi.h>

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <typeinfo>

namespace engine {
namespace {

// A standing rule taps a button that stays in view again after this long (a tap that a debounce or
// a busy screen swallowed).
constexpr int64_t kRuleRetapUs = 3'000'000;

// Waits, tap limits and rule retaps all read this one clock, so their times can be compared.
int64_t nowUs() {
    return Clock::instance().engineTimeUs();
}

bool inputBlocked() {
    const auto& director = Director::getInstance();
    return director.isInTransition() || director.hasPendingScene() || !director.getRunningScene();
}

std::optional<double> parseNumber(const std::string& word) {
    char* end = nullptr;
    const double value = std::strtod(word.c_str(), &end);
    // The whole word has to be used up, so "1.5s" is refused, and so are "inf" and "nan", which
    // strtod itself accepts.
    if (word.empty() || end != word.c_str() + word.size() || !std::isfinite(value)) {
        return std::nullopt;
    }
    return value;
}

std::optional<int> parseInt(const std::string& word) {
    int value = 0;
    const auto [ptr, ec] = std::from_chars(word.data(), word.data() + word.size(), value);
    // Refuses trailing characters ("3.0" stops at the dot), values out of int's range and a
    // leading plus sign, which from_chars does not take.
    if (ec != std::errc{} || ptr != word.data() + word.size()) {
        return std::nullopt;
    }
    return value;
}

// A line without its comment: `#` at the start of a word begins one.
std::string stripComment(const std::string& line) {
    for (size_t i = 0; i < line.size(); ++i) {
        // A # inside a word stays: "tap item#2" keeps its name, while "tap item #2" loses the last
        // word. The cast is needed because isspace is undefined for negative char values.
        if (line[i] == '#' && (i == 0 || std::isspace(static_cast<unsigned char>(line[i - 1])))) {
            return line.substr(0, i);
        }
    }
    return line;
}

std::string trim(const std::string& s) {
    // The \r matters for scripts with Windows line ends, since getline cuts at \n only.
    const auto first = s.find_first_not_of(" \t\r\n");
    if (first == std::string::npos) {
        return {};
    }
    const auto last = s.find_last_not_of(" \t\r\n");
    return s.substr(first, last - first + 1);
}

std::string kindOf(const Node& node) {
    const char* mangled = typeid(node).name();
    int status = 0;
    char* demangled = abi::__cxa_demangle(mangled, nullptr, nullptr, &status);
    // Falls back to the raw type name when demangling fails. The demangled buffer comes from
    // malloc and has to be freed here, after the string has copied it; free accepts null.
    std::string name = status == 0 && demangled ? demangled : mangled;
    std::free(demangled);
    // Drops the namespace: "engine::Button" becomes "Button".
    const auto colon = name.rfind("::");
    return colon == std::string::npos ? name : name.substr(colon + 2);
}

std::optional<std::string> textOf(const Node& node) {
    // The first matching type decides, so a class that derives from another one in this list has
    // to be tested before it. A node of none of these types gives no value, which differs from an
    // empty text.
    if (const auto* n = dynamic_cast<const EditBox*>(&node)) {
        return n->getDisplayedText();
    }
    if (const auto* n = dynamic_cast<const TextField*>(&node)) {
        return n->getString();
    }
    if (const auto* n = dynamic_cast<const Button*>(&node)) {
        return n->getTitleText();
    }
    if (const auto* n = dynamic_cast<const Text*>(&node)) {
        return n->getString();
    }
    if (const auto* n = dynamic_cast<const TextAtlas*>(&node)) {
        return n->getString();
    }
    if (const auto* n = dynamic_cast<const Label*>(&node)) {
        return n->getString();
    }
    if (const auto* n = dynamic_cast<const LabelAtlas*>(&node)) {
        return n->getString();
    }
    return std::nullopt;
}

std::optional<std::string> imageOf(const Node& node) {
    if (const auto* n = dynamic_cast<const Button*>(&node)) {
        return n->getDisplayedImage().name;
    }
    if (const auto* n = dynamic_cast<const ImageView*>(&node)) {
        return n->getImage().name;
    }
    if (const auto* n = dynamic_cast<const CheckBox*>(&node)) {
        return n->getDisplayedBackGround().name;
    }
    // Catches classes derived from Sprite as well, such as Scale9Sprite, so narrower types belong
    // above it.
    if (const auto* n = dynamic_cast<const Sprite*>(&node)) {
        return n->getImageName();
    }
    return std::nullopt;
}

nlohmann::json nodeJson(Node& node) {
    nlohmann::json out;
    out["name"] = node.getName();
    out["kind"] = kindOf(node);
    out["visible"] = node.isVisible();
    const Vec2 at = node.convertToWorldSpaceAR({0, 0});
    const Size size = node.getContentSize();
    // The content rectangle goes through the node-to-world transform, so the width and height
    // reported include the scaling of the ancestors and may differ from the content size.
    const Rect box = node.getNodeToWorldTransform().apply(Rect{0, 0, size.width, size.height});
    out["x"] = at.x;
    out["y"] = at.y;
    out["width"] = box.size.width;
    out["height"] = box.size.height;
    if (const auto text = textOf(node)) {
        out["text"] = *text;
    }
    // An empty image name is left out, whereas an empty text is still written.
    if (const auto image = imageOf(node); image && !image->empty()) {
        out["image"] = *image;
    }
    nlohmann::json children = nlohmann::json::array();
    // Hidden children are listed too; their "visible" field tells them apart.
    for (const auto& child : node.getChildren()) {
        children.push_back(nodeJson(*child));
    }
    out["children"] = std::move(children);
    return out;
}

// Whether the node answers the name: its own name, or for "a/b/c" a node named c whose parent is
// named b and whose grandparent is named a.
bool answersTo(const Node& node, const std::string& name) {
    const Node* at = &node;
    size_t end = name.size();
    while (true) {
        // Takes the path from its end while climbing the parents. For "a/b" the first round finds
        // the slash at 1 and compares "b" with the node; the second finds none and compares "a"
        // with the parent. The path need not begin at the scene, but it cannot skip a level.
        const size_t slash = name.rfind('/', end == 0 ? 0 : end - 1);
        const size_t begin = slash == std::string::npos ? 0 : slash + 1;
        if (!at || at->getName() != name.substr(begin, end - begin)) {
            return false;
        }
        if (slash == std::string::npos) {
            return true;
        }
        at = at->getParent();
        end = slash;
    }
}

// Every node of the running scene named `name`, in drawing order.
std::vector<std::shared_ptr<Node>> nodesNamed(const std::string& name) {
    std::vector<std::shared_ptr<Node>> found;
    const auto& scene = Director::getInstance().getRunningScene();
    if (!scene) {
        return found;
    }
    scene->visitInDrawOrder([&](Node& node) {
        if (answersTo(node, name)) {
            // Owning pointers, so the nodes found stay valid after the visit even if they leave
            // the tree.
            found.push_back(node.shared_from_this());
        }
    });
    return found;
}

// A node a player could press: shown, and when it is a widget, enabled and taking touches.
bool pressable(const Node& node) {
    // Visibility is not tested here: runRules passes a node that findShown has returned. A node
    // that is no widget counts as pressable.
    if (const auto* widget = dynamic_cast<const Widget*>(&node)) {
        return widget->isEnabled() && widget->isTouchEnabled();
    }
    return true;
}

std::optional<std::string> needsName(const ScriptRunner::Command& c) {
    // Runs at parse time, which is why the handlers using this check can read args[0] without a
    // test.
    if (c.args.empty()) {
        return c.verb + " needs a node name";
    }
    return std::nullopt;
}

} // namespace

ScriptRunner::ScriptRunner() {
    registerBuiltins();
}

void ScriptRunner::addCommand(const std::string& verb, Handler handler) {
    // Replaces an existing handler of the same verb. parse looks verbs up here, so a command has
    // to be added before a script that uses it is parsed.
    handlers_[verb] = std::move(handler);
}

std::shared_ptr<Node> ScriptRunner::findShown(const std::string& name) {
    const auto all = nodesNamed(name);
    // Searches backwards because the list is in drawing order: among several shown nodes of one
    // name, the one drawn last, on top, wins.
    for (auto it = all.rbegin(); it != all.rend(); ++it) {
        if ((*it)->isVisibleInTree()) {
            return *it;
        }
    }
    return nullptr;
}

std::shared_ptr<Node> ScriptRunner::findAny(const std::string& name) {
    if (auto shown = findShown(name)) {
        return shown;
    }
    // With no shown match, the last one in drawing order is taken although it is hidden.
    const auto all = nodesNamed(name);
    return all.empty() ? nullptr : all.back();
}

std::pair<float, float> ScriptRunner::worldCentre(const Node& node) {
    const Size size = node.getContentSize();
    // Half the content size in the node's own space, put through its transform, so the point stays
    // the middle for a moved, scaled or rotated node.
    const Vec2 centre = node.convertToWorldSpace({size.width / 2, size.height / 2});
    return {centre.x, centre.y};
}

std::string ScriptRunner::dumpTree(Node& root) {
    // Pretty-prints with an indent of one space per level.
    return nodeJson(root).dump(1);
}

ScriptRunner::Outcome ScriptRunner::tapNode(const std::string& name, Progress& progress) {
    auto& director = Director::getInstance();
    // A tap takes three calls, one per frame: press, release, done. The scene thus gets a frame
    // between press and release, and another before the next command starts.
    switch (progress.stage) {
    case 0: {
        if (ruleTouchUp_ || inputBlocked()) {
            // A standing rule's tap is in flight, or input would be dropped during a scene change.
            if (nowUs() - progress.startUs > Clock::toMicros(kDefaultWaitSeconds)) {
                return Outcome::failed("the screen never took input");
            }
            return Outcome::pending();
        }
        const auto node = findShown(name);
        if (!node) {
            return Outcome::failed("no shown node named " + name);
        }
        const auto [x, y] = worldCentre(*node);
        director.touchDown(x, y);
        progress.stage = 1;
        // Kept so that the release lands where the press did, even if the node moves or vanishes
        // in between.
        tapPoint_ = {x, y};
        return Outcome::pending();
    }
    case 1:
        // Sent without asking inputBlocked, so the press is released even when it has started a
        // scene change.
        director.touchUp(tapPoint_.first, tapPoint_.second);
        progress.stage = 2;
        return Outcome::pending();
    default:
        return Outcome::done();
    }
}

// Each command is a run function and an optional argument check. The checks run in parse, and the
// run functions depend on them: they read args[0] and dereference parseNumber and parseInt results
// without testing again.
void ScriptRunner::registerBuiltins() {
    // `wait NAME [SECONDS]` until a node NAME shows; `gone NAME [SECONDS]` until none does.
    auto waitFor = [](const std::string& verb, bool shown) -> Handler {
        return {[shown](const Command& c, Progress& p) {
                    // One condition serves both verbs: `wait` passes shown = true and ends once a
                    // node is found, `gone` passes false and ends once none is. A node that exists
                    // but is hidden counts as gone. The test comes before the time limit, so even
                    // with 0 seconds the command succeeds if the condition already holds.
                    if ((findShown(c.args[0]) != nullptr) == shown) {
                        return Outcome::done();
                    }
                    const double limit = c.args.size() > 1 ? *parseNumber(c.args[1]) : kDefaultWaitSeconds;
                    if (nowUs() - p.startUs >= Clock::toMicros(limit)) {
                        return Outcome::failed((shown ? "no shown node named " : "a node still shows named ") +
                                               c.args[0] + " within " +
                                               (c.args.size() > 1 ? c.args[1] : std::string("15")) + " s");
                    }
                    return Outcome::pending();
                },
                [verb](const Command& c) -> std::optional<std::string> {
                    if (c.args.empty()) {
                        return verb + " needs a node name";
                    }
                    if (c.args.size() > 1 && (!parseNumber(c.args[1]) || *parseNumber(c.args[1]) < 0)) {
                        return verb + ": bad number of seconds " + c.args[1];
                    }
                    return std::nullopt;
                }};
    };
    addCommand("wait", waitFor("wait", true));
    addCommand("gone", waitFor("gone", false));
    addCommand("tap", {[this](const Command& c, Progress& p) { return tapNode(c.args[0], p); }, needsName});
    addCommand("type", {[](const Command& c, Progress&) {
                            // Unlike `tap`, this also reaches a hidden field. The text is c.rest
                            // rather than the joined words, so spaces inside it survive.
                            const auto node = findAny(c.args[0]);
                            if (auto box = std::dynamic_pointer_cast<EditBox>(node)) {
                                box->typeText(c.rest);
                                return Outcome::done();
                            }
                            if (auto field = std::dynamic_pointer_cast<TextField>(node)) {
                                field->setString(c.rest);
                                return Outcome::done();
                            }
                            return Outcome::failed("no edit box or text field named " + c.args[0]);
                        },
                        needsName});
    addCommand("whenever", {[this](const Command& c, Progress&) {
                                const bool off = c.args.size() > 1;
                                // The old rule goes first, so a name has at most one. Giving the
                                // same rule again therefore resets its state and moves it to the
                                // end, behind the others in runRules.
                                std::erase_if(rules_, [&](const Rule& r) { return r.name == c.args[0]; });
                                if (!off) {
                                    rules_.push_back(Rule{c.args[0], false, 0});
                                }
                                return Outcome::done();
                            },
                            [](const Command& c) -> std::optional<std::string> {
                                if (c.args.empty() || c.args.size() > 2 || (c.args.size() == 2 && c.args[1] != "off")) {
                                    return "usage: whenever NAME [off]";
                                }
                                return std::nullopt;
                            }});
    addCommand("back", {[](const Command&, Progress&) {
                            Director::getInstance().pressBack();
                            return Outcome::done();
                        },
                        {}});
    addCommand("sleep", {[](const Command& c, Progress& p) {
                             const double seconds = *parseNumber(c.args[0]);
                             // Counts from the command's first run. `sleep 0` is done at once,
                             // without waiting for another frame.
                             return nowUs() - p.startUs >= Clock::toMicros(seconds) ? Outcome::done()
                                                                                    : Outcome::pending();
                         },
                         [](const Command& c) -> std::optional<std::string> {
                             if (c.args.size() != 1 || !parseNumber(c.args[0]) || *parseNumber(c.args[0]) < 0) {
                                 return "usage: sleep SECONDS";
                             }
                             return std::nullopt;
                         }});
    addCommand("dump", {[](const Command& c, Progress&) {
                            const auto& scene = Director::getInstance().getRunningScene();
                            if (!scene) {
                                return Outcome::failed("no running scene");
                            }
                            // c.rest is everything after the verb, so the file name may contain
                            // spaces. An existing file is overwritten.
                            std::ofstream out(c.rest, std::ios::binary | std::ios::trunc);
                            out << dumpTree(*scene) << "\n";
                            // Closed before the test, because buffered data may only fail to be
                            // written at this point. A file that could not be opened also ends up
                            // in the failed state tested below.
                            out.close();
                            if (!out) {
                                return Outcome::failed("cannot write " + c.rest);
                            }
                            return Outcome::done();
                        },
                        [](const Command& c) -> std::optional<std::string> {
                            if (c.rest.empty()) {
                                return "usage: dump FILE";
                            }
                            return std::nullopt;
                        }});
    addCommand("quit", {[](const Command& c, Progress&) {
                            // Only requests the end; onFrame sees the request and starts no
                            // further command in that frame.
                            Director::getInstance().end(c.args.empty() ? 0 : *parseInt(c.args[0]));
                            return Outcome::done();
                        },
                        [](const Command& c) -> std::optional<std::string> {
                            if (c.args.size() > 1 || (c.args.size() == 1 && !parseInt(c.args[0]))) {
                                return "usage: quit [CODE]";
                            }
                            return std::nullopt;
                        }});
}

bool ScriptRunner::parse(const std::string& text, std::string* error) {
    // Collected apart from commands_, so a script with a bad line leaves the one loaded before,
    // and its progress, untouched.
    std::vector<Command> parsed;
    std::istringstream lines(text);
    std::string raw;
    int number = 0;
    while (std::getline(lines, raw)) {
        // Counts blank and comment lines too, so messages give the line as seen in the script.
        ++number;
        const std::string line = trim(stripComment(raw));
        if (line.empty()) {
            continue;
        }
        Command command;
        command.line = number;
        command.source = line;
        std::istringstream words(line);
        words >> command.verb;
        std::string word;
        while (words >> word) {
            command.args.push_back(word);
        }
        // The text after the first argument word, as it stands (for `type`), or after the verb when
        // there is one argument only (for `dump`).
        const auto afterVerb = line.find_first_of(" \t");
        if (afterVerb != std::string::npos) {
            const std::string tail = trim(line.substr(afterVerb));
            if (command.verb == "type") {
                // For "type field a  b" the tail is "field a  b" and rest becomes "a  b" with both
                // spaces, while args holds field, a and b. With a name only, rest is empty.
                const auto afterName = tail.find_first_of(" \t");
                command.rest = afterName == std::string::npos ? std::string{} : trim(tail.substr(afterName));
            } else {
                command.rest = tail;
            }
        }
        const auto handler = handlers_.find(command.verb);
        std::optional<std::string> problem;
        if (handler == handlers_.end()) {
            problem = "unknown command " + command.verb;
        } else if (handler->second.checkArgs) {
            // The check sees the finished command, so args and rest have to be filled in before
            // this.
            problem = handler->second.checkArgs(command);
        }
        if (problem) {
            if (error) {
                *error = "line " + std::to_string(number) + ": " + *problem;
            }
            return false;
        }
        parsed.push_back(std::move(command));
    }
    commands_ = std::move(parsed);
    next_ = 0;
    // Makes onFrame build a new progress_ for the first command, so that need not be reset here.
    started_ = false;
    failed_ = false;
    rules_.clear();
    return true;
}

bool ScriptRunner::load(const std::string& path, std::string* error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        if (error) {
            *error = "cannot read " + path;
        }
        return false;
    }
    std::ostringstream text;
    // An empty file leaves the text empty, which parse accepts as a script without commands.
    text << in.rdbuf();
    return parse(text.str(), error);
}

void ScriptRunner::fail(const Command& command, const std::string& reason) {
    failed_ = true;
    // Skips the remaining commands without clearing commands_, since `command` refers to an
    // element of it and is still read for the log line.
    next_ = commands_.size();
    rules_.clear();
    log(LogLevel::Error, "script line " + std::to_string(command.line) + " (" + command.source + "): " + reason);
    Director::getInstance().end(kFailureExitCode);
}

void ScriptRunner::runRules() {
    auto& director = Director::getInstance();
    // The release comes a frame after the press and uses up this frame, so a rule presses at most
    // every second frame. It is sent before the blocked test, so a scene change cannot leave the
    // pointer down.
    if (ruleTouchUp_) {
        director.touchUp(ruleTouchUp_->first, ruleTouchUp_->second);
        ruleTouchUp_.reset();
        return;
    }
    // A command's own tap is in flight, or input would be dropped.
    if (commandTouching_ || inputBlocked()) {
        return;
    }
    for (auto& rule : rules_) {
        const auto node = findShown(rule.name);
        const bool shown = node && pressable(*node);
        // Due when the node has just become pressable, or has stayed so for the retap time. Tapped
        // at 10 s and still there, it is tapped again at 13 s; if a frame at 11 s found it gone,
        // it is tapped as soon as it returns.
        const bool due = shown && (!rule.wasShown || nowUs() - rule.lastTapUs >= kRuleRetapUs);
        // Updated after due is worked out, which needs the state of the previous look. A disabled
        // widget counts as not shown, so enabling it makes the rule due.
        rule.wasShown = shown;
        if (due) {
            const auto [x, y] = worldCentre(*node);
            director.touchDown(x, y);
            ruleTouchUp_ = std::make_pair(x, y);
            rule.lastTapUs = nowUs();
            // One press at a time: earlier rules go first, and later ones keep their old state
            // until a frame reaches them.
            return;
        }
    }
}

void ScriptRunner::onFrame() {
    if (failed_) {
        return;
    }
    // Runs before the commands, so a tap command already sees a rule's press in ruleTouchUp_ and
    // holds back.
    runRules();
    while (next_ < commands_.size()) {
        // A reference into commands_, so a handler must not call parse or load, which replace that
        // list.
        const Command& command = commands_[next_];
        if (!started_) {
            // Set when the command first runs, not when the script is loaded, so time limits leave
            // out the commands before it. Later frames keep the same progress.
            progress_ = Progress{nowUs(), 0};
            started_ = true;
        }
        const Outcome outcome = handlers_.at(command.verb).run(command, progress_);
        // Stage 1 means pressed and not yet released; runRules reads this in the next frame and
        // stays off the pointer.
        commandTouching_ = progress_.stage == 1 && command.verb == "tap";
        if (outcome.kind == Outcome::Kind::Pending) {
            return;
        }
        if (outcome.kind == Outcome::Kind::Failed) {
            fail(command, outcome.reason);
            return;
        }
        commandTouching_ = false;
        started_ = false;
        // Finished commands follow each other within one frame; only a pending one, a failure or a
        // requested end gives the frame back.
        ++next_;
        if (Director::getInstance().isEndRequested()) {
            return;
        }
    }
}

} // namespace engine
