/*
 * Connects the hall with its game and room pages. registerGameListModules stores a factory for
 * each of three screens under its module name; a factory takes the scene and the opening
 * arguments, finds the hall and builds the page. The pages do not get HallScene itself but a
 * HallPages object from hallPages, whose calls are passed on to the hall. That object holds the
 * hall weakly, so a page that keeps it does not keep the hall alive.
 */
#include "client/plaza/views/layer/plaza/GameListModules.h"

#include "base/ModuleRegistry.h"
#include "base/app/MyApp.h"
#include "base/logger.h"
#include "client/plaza/views/HallScene.h"
#include "client/plaza/views/ScreenModules.h"
#include "client/plaza/views/layer/plaza/HallPages.h"
#include "client/plaza/views/layer/plaza/RoomListLayerEx.h"
#include "client/plaza/views/layer/room/RoomLayer.h"
#include "client/plaza/views/layer/room/RoomLayerEx.h"

#include <any>
#include <utility>

namespace client {
namespace {

// The hall as its pages reach it. The pages are children of the hall's page container, so the hall
// outlives them; once it is gone every call does nothing.
class HallScenePages : public HallPages {
public:
    explicit HallScenePages(const std::shared_ptr<HallScene>& hall)
        : hall_(hall) {}

    std::shared_ptr<base::MyApp> getApp() override {
        auto hall = hall_.lock();
        // The one call that still has an answer without the hall: it falls back to the current
        // application.
        return hall ? hall->myApp() : base::currentApp();
    }
    std::shared_ptr<engine::Node> roomPanel() override {
        auto hall = hall_.lock();
        // Callers have to expect null, which comes back both when the hall is gone and when it has
        // no panel.
        return hall ? hall->roomPanel : nullptr;
    }
    std::shared_ptr<base::GameListItem> gameInfo() override {
        auto hall = hall_.lock();
        return hall ? hall->gameInfo : nullptr;
    }
    void setGameInfo(std::shared_ptr<base::GameListItem> entry) override {
        if (auto hall = hall_.lock()) {
            hall->gameInfo = std::move(entry);
        }
    }
    void updateEnterGameInfo(std::shared_ptr<base::GameListItem> entry) override {
        if (auto hall = hall_.lock()) {
            hall->updateEnterGameInfo(std::move(entry));
        }
    }
    void addGameSearchpath(std::optional<int> kind) override {
        if (auto hall = hall_.lock()) {
            hall->addGameSearchpath(kind);
        }
    }
    void onChangeShowMode(int page, bool quickStart, std::shared_ptr<base::GameListItem> entry) override {
        if (auto hall = hall_.lock()) {
            // The flag travels inside std::any and has to go in as a plain bool: the game list
            // factory below reads it with any_cast<bool>, which does not match an int or any other
            // type.
            hall->onChangeShowMode(std::optional<int>(page), std::any(quickStart), std::move(entry));
        }
    }
    void onStartGame() override {
        if (auto hall = hall_.lock()) {
            hall->onStartGame();
        }
    }
    void refreshRoomList() override {
        if (auto hall = hall_.lock()) {
            hall->refreshRoomList();
        }
    }
    void onLogonRoomGoldFail(const std::string& text) override {
        if (auto hall = hall_.lock()) {
            hall->onLogonRoomGoldFail(text);
        }
    }
    void showPopWait(std::optional<int> kind) override {
        if (auto hall = hall_.lock()) {
            // The hall takes the kind as its second argument; the first is left unset on purpose,
            // so passing kind alone would fill the wrong one.
            hall->showPopWait(std::nullopt, kind);
        }
    }
    double getJackPotNum() const override {
        auto hall = hall_.lock();
        // Gives 0 once the hall is gone, the same as an empty jackpot.
        return hall ? hall->getJackPotNum() : 0;
    }
    void dismissPopWait() override {
        if (auto hall = hall_.lock()) {
            hall->dismissPopWait();
        }
    }

private:
    std::weak_ptr<HallScene> hall_;
};

} // namespace

// Makes a new object on each call. Pages do not share one, but those made for the same hall all
// act on that hall.
std::shared_ptr<HallPages> hallPages(const std::shared_ptr<HallScene>& hall) {
    return std::make_shared<HallScenePages>(hall);
}

void registerGameListModules() {
    // Of the three screens this one alone also hands loadModule to its module info; the other two
    // give just their names.
    registerScreenModule(screenModuleInfo(RoomListLayer::kModuleName, &RoomListLayer::loadModule),
                         [](const std::shared_ptr<base::ViewBase>& scene,
                            const ScreenArgs& args) -> std::shared_ptr<engine::Node> {
                             auto hall = hallOf(scene, "the game list");
                             if (!hall) {
                                 return nullptr;
                             }
                             // The pointer form of any_cast returns null for an empty value or
                             // another type, where the reference form would throw. A screen opened
                             // without the argument therefore starts with quick start off.
                             const bool* quick = std::any_cast<bool>(&args.param);
                             return RoomListLayer::create(hallPages(hall), quick && *quick);
                         });
    registerScreenModule(screenModuleInfo(roomex::RoomLayer::kModuleName),
                         [](const std::shared_ptr<base::ViewBase>& scene,
                            const ScreenArgs& args) -> std::shared_ptr<engine::Node> {
                             auto hall = hallOf(scene, "the room page");
                             if (!hall) {
                                 return nullptr;
                             }
                             // The game passed by the opener wins over the hall's current one. If
                             // neither is set there is nothing to show, and the factory returns
                             // null before it builds a page.
                             auto game = args.game ? args.game : hall->gameInfo;
                             if (!game) {
                                 return nullptr;
                             }
                             return roomex::RoomLayer::create(hallPages(hall), std::move(game));
                         });
    // A different class from the room page above, though both are called RoomLayer; the namespaces
    // roomex and roomstrip keep them apart.
    registerScreenModule(screenModuleInfo(roomstrip::RoomLayer::kModuleName),
                         [](const std::shared_ptr<base::ViewBase>& scene,
                            const ScreenArgs& args) -> std::shared_ptr<engine::Node> {
                             auto hall = hallOf(scene, "the room strip");
                             if (!hall) {
                                 return nullptr;
                             }
                             // Passes the game on as it came, even when null, with no fallback to
                             // the hall's gameInfo as the room page has.
                             return roomstrip::RoomLayer::create(hallPages(hall), args.game);
                         });
}

} // namespace client
