// What the client's settings (the game-key dispatch, the world-view focus test, the options and
// the login data) need of folders built later: one table per providing subsystem.
//
// Every call goes through the forwarding function below its table, which gives the safe answer
// (nothing happens, false, null) while the provider has not landed. Only the provider's
// install<Folder>() writes its table; tests swap tables with testing/ScopedHooks.h. Game thread
// only.
#pragma once

#include <cstdint>

#include "base/TString.h"

class GuiControl;
class TKelnoVar;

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

// --- options and login data: the local player ------------------------------------------------
// Filled by the local player's install (Local player I).

struct SettingsLocalPlayerHooks {
    // Marks the local player's options attribute as changed, so that it goes to the server with
    // the next attribute update (its value: optionsAttributeValue()). Default: nothing.
    void (*markOptionsChanged)(TKelnoVar* player) = nullptr;
    // The local player's account name and nickname. Default: nothing.
    void (*setAccountName)(TKelnoVar* player, const TString& account) = nullptr;
    void (*setNickname)(TKelnoVar* player, const TString& nickname) = nullptr;
};

SettingsLocalPlayerHooks& settingsLocalPlayerHooks();

void markOptionsChanged(TKelnoVar* player);
void setPlayerAccountName(TKelnoVar* player, const TString& account);
void setPlayerNickname(TKelnoVar* player, const TString& nickname);

// --- options: the sound layer -----------------------------------------------------------------
// Filled by the sound layer's install.

struct SettingsSoundHooks {
    // Starts microphone capture for voice chat. Default: the handheld's answer, which switches
    // the microphone option off again (clientOptions().microOn becomes false).
    void (*startMicrophone)() = nullptr;
    // Stops microphone capture. Default: nothing.
    void (*stopMicrophone)() = nullptr;
    // Stops the background music. Default: nothing.
    void (*stopMidi)() = nullptr;
    // Stops every playing sound effect. Default: nothing.
    void (*stopAllSoundEffects)() = nullptr;
};

SettingsSoundHooks& settingsSoundHooks();

void startMicrophone();
void stopMicrophone();
void stopMidi();
void stopAllSoundEffects();

// --- options and login data: the network client -----------------------------------------------
// Filled by the network client's install (Network II/III). Without a connection (hasClient of
// base/hooks.h) none of these is asked.

struct SettingsNetworkHooks {
    // Deletes the connection's UDP socket and makes a new one unless UDP is off. Default: nothing.
    void (*createUDPSocket)() = nullptr;
    // The connection's current UDP port; 0 without a UDP socket. Default: 0.
    int32_t (*udpPort)() = nullptr;
    // The account name the connection logged in with. Default: empty.
    TString (*accountName)() = nullptr;
};

SettingsNetworkHooks& settingsNetworkHooks();

void createUDPSocket();
int32_t clientUdpPort();
TString clientAccountName();
