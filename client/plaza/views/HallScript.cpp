#include "client/plaza/views/HallScript.h"

#include "base/packages/mvc/ViewBase.h"
#include "client/plaza/views/HallScene.h"
#include "engine/Director.h"
#include "engine/Scene.h"
#include "engine/ScriptRunner.h"

#include <charconv>
#include <optional>
#include <string>

namespace client {

namespace {

std::optional<int> buttonId(const std::string& word) {
    int id = 0;
    const auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), id);
    if (error != std::errc() || end != word.data() + word.size() || id <= 0) {
        return std::nullopt;
    }
    return id;
}

std::shared_ptr<HallScene> runningHall() {
    const auto& scene = engine::Director::getInstance().getRunningScene();
    auto* view = scene ? scene->getViewAs<std::weak_ptr<base::ViewBase>>() : nullptr;
    return view ? std::dynamic_pointer_cast<HallScene>(view->lock()) : nullptr;
}

} // namespace

void addHallScriptCommands(engine::ScriptRunner& runner) {
    using Runner = engine::ScriptRunner;
    runner.addCommand(
        "press", {[](const Runner::Command& c, Runner::Progress&) {
                      auto hall = runningHall();
                      if (!hall) {
                          return Runner::Outcome::failed("the hall is not the running scene");
                      }
                      hall->onButtonClickedEvent(*buttonId(c.args[0]), nullptr);
                      return Runner::Outcome::done();
                  },
                  [](const Runner::Command& c) -> std::optional<std::string> {
                      if (c.args.size() != 1 || !buttonId(c.args[0])) {
                          return "usage: press ID";
                      }
                      return std::nullopt;
                  }});
}

} // namespace client
