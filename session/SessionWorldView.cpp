/*
 * Forwards every world-view call unchanged to a free function and keeps no state of its own.
 */
#include "session/SessionWorldView.h"

#include "session/Game.h"
#include "session/MapInput.h"
#include "session/WindowKeys.h"
#include "session/WorldViewInput.h"

// The leading :: picks the free function; without it the name would resolve to this method, which
// would call itself without end.
void SessionWorldView::createGame() {
    ::createGame();
}

void SessionWorldView::deleteGame() {
    ::deleteGame();
}

void SessionWorldView::draw(TGame* game) {
    Game_Draw(game);
}

void SessionWorldView::mouseButton(int button, bool down, int clickCount, int modifiers) {
    Game_onMouseButton(button, down, clickCount, modifiers);
}

void SessionWorldView::mouseWheel(bool up) {
    Game_onMouseWheel(up);
}

void SessionWorldView::updateMapTooltip(TGame* game) {
    Game_updateMapTooltip(game);
}

bool SessionWorldView::keyUp(const WorldViewKeyEvent& event) {
    return Game_onKeyUp(event);
}
