// What the client's settings (the game-key dispatch and the world-view focus test) need of
// folders built later: one table per providing subsystem.
//
// Every call goes through the forwarding function below its table, which gives the safe answer
// (nothing happens, false, null) while the provider has not landed. Only the provider's
// install<Folder>() writes its table; tests swap tables with testing/ScopedHooks.h. Game thread
// only.
#pragma once

#include "base/TString.h"

class GuiControl;

// --- the GUI core -------------------------------------------------------------------------------

struct SettingsGuiHooks {
    // Whether the control is its root canvas's first responder (has the keyboard). Default: false.
    bool (*isFirstResponder)(GuiControl* control) = nullptr;
    // The control inside `control`'s subtree that holds the keyboard focus, as the control
    // records it; null when none. Default: null.
    GuiControl* (*focusedControlWithin)(GuiControl* control) = nullptr;
    // The control's object name and its class name. Default: empty.
    TString (*controlName)(GuiControl* control) = nullptr;
    TString (*controlClassName)(GuiControl* control) = nullptr;
};

SettingsGuiHooks& settingsGuiHooks();

bool isFirstResponder(GuiControl* control);
GuiControl* focusedControlWithin(GuiControl* control);
TString controlName(GuiControl* control);
TString controlClassName(GuiControl* control);

// --- the world view -----------------------------------------------------------------------------

struct SettingsWorldViewHooks {
    // The current 2D and 3D world-view controls, each null while none exists (nothing makes a 3D
    // one on this platform). Default: null.
    GuiControl* (*worldView2D)() = nullptr;
    GuiControl* (*worldView3D)() = nullptr;
};

SettingsWorldViewHooks& settingsWorldViewHooks();

GuiControl* worldView2D();
GuiControl* worldView3D();

// --- the client controller ----------------------------------------------------------------------

struct SettingsClientHooks {
    // The two window requests of unbound keys: F2 (the log window) and F12 (the player list).
    // Default: nothing.
    void (*openLogWindow)() = nullptr;
    void (*openPlayerList)() = nullptr;
};

SettingsClientHooks& settingsClientHooks();

void requestLogWindow();
void requestPlayerList();
