// What the client's settings need of subsystems built later: one table per providing subsystem.
// Every entry starts empty; every call goes through the forwarding function below it, which gives
// the safe answer until the provider's install fills the table. Tests swap tables with
// testing/ScopedHooks.h. Game thread only.
#pragma once

#include <cstdint>

#include "base/TString.h"

class TKelnoVar;

// --- options and login data: the local player ------------------------------------------------
// Filled by the local player's install (Local player I).

struct OptionsPlayerHooks {
    // Marks the local player's options attribute as changed, so that it goes to the server with
    // the next attribute update (its value: optionsAttributeValue()). Default: nothing.
    void (*markOptionsChanged)(TKelnoVar* player) = nullptr;
    // The local player's account name and nickname. Default: nothing.
    void (*setAccountName)(TKelnoVar* player, const TString& account) = nullptr;
    void (*setNickname)(TKelnoVar* player, const TString& nickname) = nullptr;
};

OptionsPlayerHooks& optionsPlayerHooks();

void markOptionsChanged(TKelnoVar* player);
void setPlayerAccountName(TKelnoVar* player, const TString& account);
void setPlayerNickname(TKelnoVar* player, const TString& nickname);

// --- options: the sound layer -----------------------------------------------------------------
// Filled by the sound layer's install.

struct OptionsSoundHooks {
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

OptionsSoundHooks& optionsSoundHooks();

void startMicrophone();
void stopMicrophone();
void stopMidi();
void stopAllSoundEffects();

// --- options and login data: the network client -----------------------------------------------
// Filled by the network client's install (Network II/III). Without a connection (hasClient of
// base/hooks.h) none of these is asked.

struct OptionsNetworkHooks {
    // Deletes the connection's UDP socket and makes a new one unless UDP is off. Default: nothing.
    void (*createUDPSocket)() = nullptr;
    // The connection's current UDP port; 0 without a UDP socket. Default: 0.
    int32_t (*udpPort)() = nullptr;
    // The account name the connection logged in with. Default: empty.
    TString (*accountName)() = nullptr;
};

OptionsNetworkHooks& optionsNetworkHooks();

void createUDPSocket();
int32_t clientUdpPort();
TString clientAccountName();
