/*
 * Adds two script commands that drive the running hall by a numeric id, one through its button
 * handler and one through its page switch. Both are built by one helper, which pairs an argument
 * check with an action. The hall is looked up again each time a command runs, so nothing here
 * holds on to it between commands.
 */
#include "client/plaza/views/HallScript.h"

#include "base/packages/mvc/ViewBase.h"
#include "client/plaza/views/HallScene.h"
#include "engine/Director.h"
#include "engine/Scene.h"
#include "engine/ScriptRunner.h"

#include <charconv>
#include <optional>

namespace client {
namespace {

using Runner = engine::ScriptRunner;

// The whole word must be a number: "12" gives 12, while "12a", "+5" and an empty word give
// nothing.
std::optional<int> wholeNumber(const std::string& word) {
    int value = 0;
    const auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), value);
    if (error != std::errc() || end != word.data() + word.size()) {
        return std::nullopt;
    }
    return value;
}

std::shared_ptr<HallScene> runningHall() {
    const auto& scene = engine::Director::getInstance().getRunningScene();
    auto* view = scene ? scene->getViewAs<std::weak_ptr<base::ViewBase>>() : nullptr;
    return view ? std::dynamic_pointer_cast<HallScene>(view->lock()) : nullptr;
}

std::optional<std::string> needsOneNumber(const Runner::Command& c) {
    if (c.args.size() != 1 || !wholeNumber(c.args[0])) {
        return c.verb + " takes one whole number";
    }
    return std::nullopt;
}

// The action reads the number without testing it, so it relies on needsOneNumber having accepted
// the command first.
Runner::Handler onHall(void (*act)(HallScene& hall, int id)) {
    return {[act](const Runner::Command& c, Runner::Progress&) {
                auto hall = runningHall();
                if (!hall) {
                    return Runner::Outcome::failed("the running scene is not the hall");
                }
                act(*hall, *wholeNumber(c.args[0]));
                return Runner::Outcome::done();
            },
            needsOneNumber};
}

} // namespace

void addHallScriptCommands(engine::ScriptRunner& runner) {
    runner.addCommand("hallbutton", onHall([](HallScene& hall, int id) { hall.onButtonClickedEvent(id, nullptr); }));
    runner.addCommand("hallpage",
                      onHall([](HallScene& hall, int id) { hall.onChangeShowMode(std::optional<int>(id)); }));
}

} // namespace client
