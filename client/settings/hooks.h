// What the client's settings (the game-key dispatch, the world-view focus test, the options and
// the login data) need of folders built later: one seam (base/Seam.h) per providing subsystem.
//
// SettingsGui is provided by installGuiCore(), SettingsWorldView by installGuiControls(),
// SettingsWindowRequests by installSession(), SettingsLocalPlayer by installPlayer() and
// SettingsNetwork by installNet(); SettingsSound waits for the sound layer. Each interface's
// bodies are the safe answers (nothing happens, false, null) while its provider has not landed.
// Game thread only.
#pragma once

#include <cstdint>

#include "base/Seam.h"
#include "base/TString.h"

class GuiControl;

// --- the GUI core -------------------------------------------------------------------------------

class SettingsGui {
public:
    virtual ~SettingsGui() = default;
    // Whether the control (never null) is its root canvas's first responder (has the keyboard).
    // Default: false.
    virtual bool isFirstResponder(GuiControl* control) { return false; }
    // The control inside `control`'s subtree (never null) that holds the keyboard focus, as the
    // control records it; null when none. Default: null.
    virtual GuiControl* focusedControlWithin(GuiControl* control) { return nullptr; }
    // The control's (never null) object name and its class name. Default: empty.
    virtual TString controlName(GuiControl* control) { return {}; }
    virtual TString controlClassName(GuiControl* control) { return {}; }
};
inline SettingsGui& settingsGui() {
    return Seam<SettingsGui>::get();
}

// --- the world view -----------------------------------------------------------------------------

class SettingsWorldView {
public:
    virtual ~SettingsWorldView() = default;
    // The current 2D and 3D world-view controls, each null while none exists (nothing makes a 3D
    // one on this platform). Default: null.
    virtual GuiControl* worldView2D() { return nullptr; }
    virtual GuiControl* worldView3D() { return nullptr; }
};
inline SettingsWorldView& settingsWorldView() {
    return Seam<SettingsWorldView>::get();
}

// --- the client controller ----------------------------------------------------------------------

class SettingsWindowRequests {
public:
    virtual ~SettingsWindowRequests() = default;
    // The two window requests of unbound keys: F2 (the log window) and F12 (the player list).
    // Default: nothing.
    virtual void openLogWindow() {}
    virtual void openPlayerList() {}
};
inline SettingsWindowRequests& settingsWindowRequests() {
    return Seam<SettingsWindowRequests>::get();
}

// --- options and login data: the local player ------------------------------------------------
// Each acts on the local player (scriptLocalPlayers().localPlayer() of script/hooks.h); the callers ask only
// while one exists. An object there that is not the local-player folder's player changes nothing.

class SettingsLocalPlayer {
public:
    virtual ~SettingsLocalPlayer() = default;
    // Marks the local player's options attribute as changed, so that it goes to the server with
    // the next attribute update (its value: optionsAttributeValue()). Default: nothing.
    virtual void markOptionsChanged() {}
    // The local player's account name and nickname. Default: nothing.
    virtual void setAccountName(const TString& account) {}
    virtual void setNickname(const TString& nickname) {}
};
inline SettingsLocalPlayer& settingsLocalPlayer() {
    return Seam<SettingsLocalPlayer>::get();
}

// --- options: the sound layer -----------------------------------------------------------------

class SettingsSound {
public:
    virtual ~SettingsSound() = default;
    // Starts microphone capture for voice chat. Default: the handheld's answer, which cannot
    // capture and so switches the microphone option off again (clientOptions().microOn becomes
    // false; hooks.cpp).
    virtual void startMicrophone();
    // Stops microphone capture. Default: nothing.
    virtual void stopMicrophone() {}
    // Stops the background music. Default: nothing.
    virtual void stopMidi() {}
    // Stops every playing sound effect. Default: nothing.
    virtual void stopAllSoundEffects() {}
};
inline SettingsSound& settingsSound() {
    return Seam<SettingsSound>::get();
}

// --- options and login data: the network client -----------------------------------------------
// Without a connection (hasClient of base/hooks.h) none of these is asked.

class SettingsNetwork {
public:
    virtual ~SettingsNetwork() = default;
    // Deletes the connection's UDP socket and makes a new one unless UDP is off. Default: nothing.
    virtual void createUDPSocket() {}
    // The connection's current UDP port; 0 without a UDP socket. Default: 0.
    virtual int32_t udpPort() { return 0; }
    // The account name the connection logged in with. Default: empty.
    virtual TString accountName() { return {}; }
};
inline SettingsNetwork& settingsNetwork() {
    return Seam<SettingsNetwork>::get();
}
