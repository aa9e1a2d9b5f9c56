#pragma once

// Drives the running program from a text script, as a player would tap: one command a line, `#`
// starts a comment. The runner is stepped once per frame (after Director::step) and works in engine
// time, so the same script behaves alike in the real-time loop and under a test's virtual clock.
//
//   wait NAME [SECONDS]   until a node named NAME, shown with all its ancestors, is in the running
//                         scene (default 15 s); never: fail
//   gone NAME [SECONDS]   until no node named NAME shows in the running scene (default 15 s); else: fail
//   tap NAME              touch down, then up on the next frame, at the centre of the topmost shown node
//                         named NAME; none: fail
//   type NAME TEXT        the text of the edit box or text field NAME becomes TEXT (the rest of the line)
//   whenever NAME         from now on, tap NAME each time it comes into view (a standing rule that runs
//                         beside the commands that follow); `whenever NAME off` ends the rule
//   back                  the device back key
//   sleep SECONDS         let engine time run
//   dump FILE             the running scene's tree as JSON (see docs/script.md)
//   quit [CODE]           end the run with CODE (default 0)
//
// A failed command logs its line and ends the run with exit code 3. Further commands are added with
// addCommand (the window back end adds `shot`).

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace engine {

class Node;

class ScriptRunner {
public:
    static constexpr int kFailureExitCode = 3;
    static constexpr double kDefaultWaitSeconds = 15.0;

    struct Command {
        int line = 0;
        std::string verb;
        // The words after the verb, and the text after the first argument word (for `type`).
        std::vector<std::string> args;
        std::string rest;
        std::string source;
    };

    // What a command does on a frame: keep it for the next frame, go on to the next command, or fail
    // the script with a reason.
    struct Outcome {
        enum class Kind { Pending, Done, Failed } kind = Kind::Done;
        std::string reason;
        static Outcome pending() { return {Kind::Pending, {}}; }
        static Outcome done() { return {Kind::Done, {}}; }
        static Outcome failed(std::string why) { return {Kind::Failed, std::move(why)}; }
    };

    // The state a command keeps between its frames.
    struct Progress {
        int64_t startUs = 0;
        int stage = 0;
    };

    // Runs on every frame while the command is current. `checkArgs` is run once when the script is
    // parsed: an error text refuses the script.
    struct Handler {
        std::function<Outcome(const Command&, Progress&)> run;
        std::function<std::optional<std::string>(const Command&)> checkArgs;
    };

    ScriptRunner();

    // Adds or replaces a command verb. Must be called before parse().
    void addCommand(const std::string& verb, Handler handler);

    // Reads a script; false (with the line and reason in `error`) when a line does not parse.
    bool parse(const std::string& text, std::string* error);
    bool load(const std::string& path, std::string* error);

    // One frame: runs the standing rules and the current command, taking as many commands as finish
    // at once (a command that touches or waits keeps the rest for later frames).
    void onFrame();

    bool finished() const { return next_ >= commands_.size(); }
    bool failed() const { return failed_; }

    // ---- Helpers for commands --------------------------------------------------------------------
    // The topmost node named `name` in the running scene that is shown with all its ancestors (searched
    // from the last-drawn node backwards), or null.
    static std::shared_ptr<Node> findShown(const std::string& name);
    // As findShown, but any node of that name when none is shown.
    static std::shared_ptr<Node> findAny(const std::string& name);
    // The centre of the node's content in world (design) coordinates.
    static std::pair<float, float> worldCentre(const Node& node);
    // The tree of `root` as the `dump` command writes it.
    static std::string dumpTree(Node& root);

private:
    struct Rule {
        std::string name;
        bool wasShown = false;
        int64_t lastTapUs = 0;
    };

    void registerBuiltins();
    void runRules();
    void fail(const Command& command, const std::string& reason);
    // A tap in two frames: down now, up on the next one.
    Outcome tapNode(const std::string& name, Progress& progress);

    std::map<std::string, Handler> handlers_;
    std::vector<Command> commands_;
    size_t next_ = 0;
    Progress progress_;
    bool started_ = false;
    bool failed_ = false;
    std::vector<Rule> rules_;
    // A standing rule's tap in flight: the point to lift at on the next frame.
    std::optional<std::pair<float, float>> ruleTouchUp_;
    // A command's tap: where it went down, and whether its lift is still to come.
    std::pair<float, float> tapPoint_{};
    bool commandTouching_ = false;
};

} // namespace engine
