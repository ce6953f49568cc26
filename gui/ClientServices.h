// What the GUI core uses of the client application: the game's frame driver and key handler
// (the session's Game_Timer and Game_onKeyDown, set by installSession()), the screen size, the host's
// answers, the connection's restriction value, the program's end, and the button sounds.
//
// Each forwarding function calls the client (client/, below gui/) directly unless its slot below
// is set: tests set the slots to fakes (testing/ScopedHooks.h); the two game slots have no
// default below the session, which fills them. The sounds have no client function yet: until the
// sound player lands they play nothing unless a slot is set. Game thread only.
#pragma once

#include <cstdint>

#include "base/TString.h"

struct GuiEvent;
struct WorldViewKeyEvent;

struct GuiClientServices {
    // The game's per-frame driver (installSession: Game_Timer of the current game). Default:
    // nothing.
    void (*gameTimer)() = nullptr;
    // Whether the world-view game object exists. Default: currentGame is set.
    bool (*gameExists)() = nullptr;
    // The game's key handler for the function keys (installSession: Game_onKeyDown). Default:
    // not taken.
    bool (*gameKeyDown)(const GuiEvent& event) = nullptr;
    // The screen size. Default: the client's getScreenWidth and getScreenHeight (0 without a main
    // window).
    int (*screenWidth)() = nullptr;
    int (*screenHeight)() = nullptr;
    // Default: HostProgram::isApplicationActive.
    bool (*isApplicationActive)() = nullptr;
    // Whether the canvas must not draw its own cursor. Default: HostProgram::hidesCursor (true without a
    // host hook).
    bool (*isCursorHidden)() = nullptr;
    // Default: nothing (no sound player yet).
    void (*playSound)(const TString& name) = nullptr;
    void (*playSoundPanned)(const TString& name, float pan) = nullptr;
    // The connection's restriction value; while non-zero, unprotected controls are not drawn.
    // Default: the client's profileRestriction.
    int (*restrictionValue)() = nullptr;
    // What a dialog popped from a canvas marked to quit does: shuts the game down and ends the
    // program. Default: quitAfterMessageBox.
    void (*quitProgram)() = nullptr;
};

GuiClientServices& guiClientServices();

void guiGameTimer();
bool guiGameExists();
// The world view's form of a GUI key event.
WorldViewKeyEvent worldViewKeyOf(const GuiEvent& event);
bool guiGameKeyDown(const GuiEvent& event);
int guiScreenWidth();
int guiScreenHeight();
bool guiIsApplicationActive();
bool guiIsCursorHidden();
void guiPlaySound(const TString& name);
void guiPlaySoundPanned(const TString& name, float pan);
int guiRestrictionValue();
void guiQuitProgram();
