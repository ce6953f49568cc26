// What the GUI core uses of the client application (client/, below gui/): the game's frame
// driver and key handler, the screen size, the host's answers, the key value with modifiers,
// the sounds, the connection's restriction value and the program's end.
//
// The client's own functions are not there yet; until they are, the GUI reaches them through
// this table, whose forwarding functions give the handheld's safe answers (no game, no screen,
// the application active, the cursor hidden, sounds only recorded by whoever fills the slot).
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
    // The main window's size in pixels. Default: 0 (no main window).
    int (*screenWidth)() = nullptr;
    int (*screenHeight)() = nullptr;
    // Default: true.
    bool (*isApplicationActive)() = nullptr;
    // Whether the canvas must not draw its own cursor. Default: true.
    bool (*isCursorHidden)() = nullptr;
    // The key value scripts see: the key code plus 0x100 shift, 0x200 control, 0x400 alt.
    // Default: combineKeyModifiers below.
    int (*modifiedKeyCode)(int keyCode, uint8_t modifiers) = nullptr;
    // Default: nothing.
    void (*playSound)(const TString& name) = nullptr;
    void (*playSoundPanned)(const TString& name, float pan) = nullptr;
    // The connection's restriction value; while non-zero, unprotected controls are not drawn.
    // Default: 0.
    int (*restrictionValue)() = nullptr;
    // Shuts the game down and ends the program. Default: nothing (logged).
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
int guiModifiedKeyCode(int keyCode, uint8_t modifiers);
void guiPlaySound(const TString& name);
void guiPlaySoundPanned(const TString& name, float pan);
int guiRestrictionValue();
void guiQuitProgram();

// The key plus 0x100 for shift, 0x200 for control, 0x400 for alt; a modifier key itself does
// not add its own flag (0x10/0xA0/0xA1, 0x11/0xA2/0xA3, 0x12/0xA4/0xA5).
int combineKeyModifiers(int keyCode, uint8_t modifiers);
