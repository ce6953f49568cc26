// The session behind the world-view controls' seam (WorldViewGame, gui/controls/hooks.h): the game
// object's life, its drawing, and the world view's buttons, wheel, map hint and key releases.
// installSession() installs it.
#pragma once

#include "gui/controls/hooks.h"

class SessionWorldView final : public WorldViewGame {
public:
    void createGame() override;
    void deleteGame() override;
    void draw(TGame* game) override;
    void mouseButton(int button, bool down, int clickCount, int modifiers) override;
    void mouseWheel(bool up) override;
    void updateMapTooltip(TGame* game) override;
    bool keyUp(const WorldViewKeyEvent& event) override;
};
