#pragma once

#include <functional>

namespace client {

// What a game controller (GameModel) and the game connection's watchdog call on the hall scene that
// hosts the game page. The hall implements it; a game holds it without keeping the hall alive.
//
// showPopWait, dismissPopWait and onKeyBack have the signatures of the same hooks on the scene view
// (base::ViewBase) and the view frame (ViewFrame), so that the hall's one override serves all of them.
class GameHall {
public:
    virtual ~GameHall() = default;

    // The hall's counted waiting popup: show (or count up) and count down. True when the hall has it.
    virtual bool showPopWait() = 0;
    virtual bool dismissPopWait() = 0;
    // Back navigation of the hall (one page back). True when handled.
    virtual bool onKeyBack() = 0;
    // The HTTP score query; the callback (may be empty) hears whether the score changed. Silent: no
    // waiting popup.
    virtual void queryUserScoreInfo(std::function<void(bool changed)> callback, bool silent) = 0;
    // Switches the hall to the page (SCENE_ROOMLIST of yl after leaving a room).
    virtual void onChangeShowMode(int page) = 0;
    // The hall's reconnection to a lost game server; n counts the attempts made so far.
    virtual void reconnectToGameScoket(int n) = 0;
};

} // namespace client
