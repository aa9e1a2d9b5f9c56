/*
 * Adds two script commands that work on the table running at that moment. One opens the table's
 * menu; the other hangs a CompareView and a GameEndView, both hidden, on the table view and hooks
 * them to its controller. From then on the controller's compareWatcher starts the comparison and
 * its resultWatcher fills the board. The two watchers share one flag, which holds the board back
 * while a comparison is on screen and lets the comparison's callback reveal it.
 */
#include "download/201/views/TableScript.h"

#include "base/ModuleRegistry.h"
#include "client/plaza/models/yl.h"
#include "download/201/Package.h"
#include "download/201/views/GameLayer.h"
#include "download/201/views/layer/CompareView.h"
#include "download/201/views/layer/GameEndView.h"
#include "download/201/views/layer/GameViewLayer.h"
#include "engine/ScriptRunner.h"

#include <exception>
#include <memory>

namespace game201 {

namespace {

using Outcome = engine::ScriptRunner::Outcome;

// The overlays stand above the table's effects and below its chat.
constexpr int kOverlayZ = 20;

// Gives null both when no node has this name and when the node found is of another type, so
// callers have one test to make. The lookup is repeated for each command because the table can
// come and go between them.
std::shared_ptr<GameViewLayer> runningTable() {
    return std::dynamic_pointer_cast<GameViewLayer>(engine::ScriptRunner::findAny("GameViewLayer"));
}

// The package's overlays on the table, fed by the controller's watchers.
Outcome showOverlays(GameViewLayer& view) {
    auto scene = view._scene.lock();
    if (!scene) {
        return Outcome::failed("the table has no controller");
    }
    // The kind comes from the controller, so the module names match the package this table runs
    // under.
    const int kind = scene->kind();
    // An exception from a module ends the command here, before a child is added or a watcher is
    // replaced, so a failed command leaves the table as it was.
    try {
        auto& modules = base::ModuleRegistry::instance();
        modules.require(packageModuleName(kind, kCompareViewModule));
        modules.require(packageModuleName(kind, kGameEndViewModule));
    } catch (const std::exception& e) {
        return Outcome::failed(e.what());
    }
    const auto config = client::getConfig(CompareView::kFont, CompareView::kFontSize);
    auto compare = CompareView::create(config);
    compare->setVisible(false);
    view.addChild(compare, kOverlayZ);
    auto board = GameEndView::create(config);
    board->setVisible(false);
    view.addChild(board, kOverlayZ);

    // A hand that ends in a show brings its result at once; the board waits for the end of the
    // comparison, as the table's own result waits for its show.
    std::weak_ptr<CompareView> weakCompare = compare;
    std::weak_ptr<GameEndView> weakBoard = board;
    // Both watchers and the callback outlive this function, so the flag lives on the heap and each
    // holds a share of it. The overlays are held weakly, so the watchers stored in the controller
    // do not keep them alive.
    auto boardWaits = std::make_shared<bool>(false);
    scene->compareWatcher = [weakCompare, weakBoard, boardWaits](const GameViewLayer::CompareRecord& record) {
        auto overlay = weakCompare.lock();
        if (!overlay) {
            return;
        }
        // The first user is on the left, so the flag asks whether the winning chair is the first
        // one: with chairid[0] 3, a winside of 3 marks the right player as loser, and another
        // value the left one.
        overlay->CompareCard(record.faceidList[0], record.faceidList[1], 0, 0, record.winside == record.chairid[0],
                             [weakCompare, weakBoard, boardWaits] {
                                 if (auto done = weakCompare.lock()) {
                                     done->setVisible(false);
                                 }
                                 // The flag is set only if a result arrived during the comparison.
                                 // Without one the board stays hidden, since it would still hold
                                 // older data.
                                 if (auto waiting = weakBoard.lock(); waiting && *boardWaits) {
                                     waiting->setVisible(true);
                                 }
                                 *boardWaits = false;
                             });
    };
    scene->resultWatcher = [weakCompare, weakBoard, boardWaits](const std::vector<GameLayer::SeatResult>& seats) {
        auto overlay = weakBoard.lock();
        if (!overlay) {
            return;
        }
        // Clearing first keeps seats that are not in this result blank instead of showing the
        // previous hand.
        overlay->ReSetData();
        for (const auto& seat : seats) {
            overlay->SetUserInfo(seat.seat, seat.user);
            overlay->SetUserCard(seat.seat, seat.cards, seat.handType, false);
            // A change of exactly 0 counts as not won and gets the losing flag.
            overlay->SetWinFlag(seat.seat, seat.change > 0);
            overlay->SetUserScore(seat.seat, seat.change);
        }
        // A visible comparison means its callback is still to come: the flag becomes true and the
        // board stays hidden until then. With no comparison on screen the flag is false and the
        // board shows at once.
        const auto comparing = weakCompare.lock();
        *boardWaits = comparing && comparing->isVisible();
        overlay->setVisible(!*boardWaits);
    };
    return Outcome::done();
}

} // namespace

void addTableScriptCommands(engine::ScriptRunner& runner) {
    // Builds the argument check of a command: no value accepts the line, a text rejects it, so
    // "tablemenu 1" gives "usage: tablemenu". The returned check keeps the bare pointer, so the
    // verb must be a string that lives as long as the runner, as a literal does.
    const auto noArgs = [](const char* verb) {
        return [verb](const engine::ScriptRunner::Command& c) -> std::optional<std::string> {
            if (!c.args.empty()) {
                return std::string("usage: ") + verb;
            }
            return std::nullopt;
        };
    };
    runner.addCommand("tablemenu", {[](const engine::ScriptRunner::Command&, engine::ScriptRunner::Progress&) {
                                        auto view = runningTable();
                                        if (!view) {
                                            return Outcome::failed("no Teen Patti table is running");
                                        }
                                        view->ShowMenuPanel(true);
                                        return Outcome::done();
                                    },
                                    noArgs("tablemenu")});
    runner.addCommand("tableoverlays", {[](const engine::ScriptRunner::Command&, engine::ScriptRunner::Progress&) {
                                            auto view = runningTable();
                                            if (!view) {
                                                return Outcome::failed("no Teen Patti table is running");
                                            }
                                            return showOverlays(*view);
                                        },
                                        noArgs("tableoverlays")});
}

} // namespace game201
