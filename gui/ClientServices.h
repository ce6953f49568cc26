// What the GUI core uses of the client application: the game's frame driver and key handler
// (the session's Game_Timer and Game_onKeyDown), the screen size, the host's answers, the
// connection's restriction value and the program's end. The controls' and games' sounds are the
// shell's (PlatformShell, client/hooks.h).
//
// One seam (base/Seam.h), provided by installSession() for the game's frame and keys. The other
// bodies call the client (client/, below gui/) directly; tests put fakes behind the seam. Game thread only.
#pragma once

#include <cstdint>

#include "base/Seam.h"
#include "base/TString.h"

struct GuiEvent;
struct WorldViewKeyEvent;

class GuiClientServices {
public:
    virtual ~GuiClientServices() = default;
    // The game's per-frame driver (Game_Timer of the current game). Default: nothing.
    virtual void gameTimer() {}
    // Whether the world-view game object exists. Default: currentGame is set.
    virtual bool gameExists();
    // The game's key handler for the function keys (Game_onKeyDown). Default: not taken.
    virtual bool gameKeyDown(const GuiEvent& event) { return false; }
    // The screen size. Default: the client's getScreenWidth and getScreenHeight (0 without a main
    // window).
    virtual int screenWidth();
    virtual int screenHeight();
    // Default: HostProgram::isApplicationActive.
    virtual bool isApplicationActive();
    // Whether the canvas must not draw its own cursor. Default: HostProgram::hidesCursor (true without a
    // host hook).
    virtual bool isCursorHidden();
    // The connection's restriction value; while non-zero, unprotected controls are not drawn.
    // Default: the network client's profileRestriction (client/hooks.h).
    virtual int restrictionValue();
    // What a dialog popped from a canvas marked to quit does: shuts the game down and ends the
    // program. Default: quitAfterMessageBox.
    virtual void quitProgram();
};
inline GuiClientServices& guiClientServices() {
    return Seam<GuiClientServices>::get();
}

// The world view's form of a GUI key event.
WorldViewKeyEvent worldViewKeyOf(const GuiEvent& event);
