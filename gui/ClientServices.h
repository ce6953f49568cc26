// What the GUI core uses of the client application (client/, below gui/) that the client does
// not offer yet: the game's frame driver and key handler, the host's answers, the sounds, the
// connection's restriction value. The screen size and the quit request forward to the client's
// own (graphics/hooks.h) unless a test sets them.
//
// Until the client's functions land, the GUI reaches them through this table, whose forwarding
// functions give the handheld's safe answers (no game, the application active, the cursor hidden,
// no sound).
// Tests swap it with testing/ScopedHooks.h. Game thread only.
#pragma once

#include <cstdint>

#include "base/TString.h"

struct GuiEvent;

struct GuiClientServices {
    // The game's per-frame driver (Game_Timer). Default: nothing.
    void (*gameTimer)() = nullptr;
    // Whether the world-view game object exists. Default: false.
    bool (*gameExists)() = nullptr;
    // The game's key handler for the function keys. Default: not handled.
    bool (*gameKeyDown)(const GuiEvent& event) = nullptr;
    // The screen size. Default: the client's screen size (graphics/hooks.h), 0 x 0 without a main
    // window.
    int (*screenWidth)() = nullptr;
    int (*screenHeight)() = nullptr;
    // Default: true.
    bool (*isApplicationActive)() = nullptr;
    // Whether the canvas must not draw its own cursor. Default: true.
    bool (*isCursorHidden)() = nullptr;
    // Default: nothing.
    void (*playSound)(const TString& name) = nullptr;
    void (*playSoundPanned)(const TString& name, float pan) = nullptr;
    // The connection's restriction value; while non-zero, unprotected controls are not drawn.
    // Default: 0.
    int (*restrictionValue)() = nullptr;
    // Shuts the game down and ends the program. Default: the client's quit request.
    void (*quitProgram)() = nullptr;
};

GuiClientServices& guiClientServices();

void guiGameTimer();
bool guiGameExists();
bool guiGameKeyDown(const GuiEvent& event);
int guiScreenWidth();
int guiScreenHeight();
bool guiIsApplicationActive();
bool guiIsCursorHidden();
void guiPlaySound(const TString& name);
void guiPlaySoundPanned(const TString& name, float pan);
int guiRestrictionValue();
void guiQuitProgram();
