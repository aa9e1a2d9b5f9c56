#pragma once

#include "base/app/MyApp.h"
#include "base/app/models/GameListItem.h"

#include <memory>
#include <optional>
#include <string>

namespace engine {
class Node;
}

namespace client {

// What the hall offers the pages it hosts in its page container: the game list, the room selection and
// the room strip. The pages hold it for their whole life; the hall outlives them (they are children of
// its page container).
class HallPages {
public:
    virtual ~HallPages() = default;

    // The application object: the game list, the server configuration and the version store; null
    // when there is none.
    virtual std::shared_ptr<base::MyApp> getApp() = 0;
    // The hall layout's game-tile panel ("panel_root"), or null when the hall has none.
    virtual std::shared_ptr<engine::Node> roomPanel() = 0;

    // The hall field `gameInfo`: the game-list entry the room page is built for.
    virtual std::shared_ptr<base::GameListItem> gameInfo() = 0;
    virtual void setGameInfo(std::shared_ptr<base::GameListItem> entry) = 0;

    // Records the entry as the game being entered (null clears it).
    virtual void updateEnterGameInfo(std::shared_ptr<base::GameListItem> entry) = 0;
    // Puts the game's resource folder first in the search paths.
    virtual void addGameSearchpath(std::optional<int> kind) = 0;
    // Switches the hall's page; the quick-start flag and the entry go to the new page's creation.
    virtual void onChangeShowMode(int page, bool quickStart = false,
                                  std::shared_ptr<base::GameListItem> entry = nullptr) = 0;
    // Logs on to the room nCurGameKind / nCurRoomIndex of GlobalUserItem.
    virtual void onStartGame() = 0;
    // Asks the server for a fresh room list.
    virtual void refreshRoomList() = 0;
    // The not-enough-gold dialog with the text; its confirm opens the shop.
    virtual void onLogonRoomGoldFail(const std::string& text) = 0;
    // The hall's counted waiting popup.
    virtual void showPopWait(std::optional<int> kind = std::nullopt) = 0;
    virtual void dismissPopWait() = 0;
    // The jackpot the game list's jackpot number shows (0 in this edition).
    virtual double getJackPotNum() const { return 0; }
};

} // namespace client
