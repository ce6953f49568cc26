#include "client/settings/hooks.h"

#include "client/settings/ClientOptions.h"

SettingsGuiHooks& settingsGuiHooks() {
    static SettingsGuiHooks hooks;
    return hooks;
}

bool isFirstResponder(GuiControl* control) {
    auto* hook = settingsGuiHooks().isFirstResponder;
    return control && hook ? hook(control) : false;
}

GuiControl* focusedControlWithin(GuiControl* control) {
    auto* hook = settingsGuiHooks().focusedControlWithin;
    return control && hook ? hook(control) : nullptr;
}

TString controlName(GuiControl* control) {
    auto* hook = settingsGuiHooks().controlName;
    return control && hook ? hook(control) : TString();
}

TString controlClassName(GuiControl* control) {
    auto* hook = settingsGuiHooks().controlClassName;
    return control && hook ? hook(control) : TString();
}

SettingsWorldViewHooks& settingsWorldViewHooks() {
    static SettingsWorldViewHooks hooks;
    return hooks;
}

GuiControl* worldView2D() {
    auto* hook = settingsWorldViewHooks().worldView2D;
    return hook ? hook() : nullptr;
}

GuiControl* worldView3D() {
    auto* hook = settingsWorldViewHooks().worldView3D;
    return hook ? hook() : nullptr;
}

SettingsClientHooks& settingsClientHooks() {
    static SettingsClientHooks hooks;
    return hooks;
}

void requestLogWindow() {
    if (auto* hook = settingsClientHooks().openLogWindow) hook();
}

void requestPlayerList() {
    if (auto* hook = settingsClientHooks().openPlayerList) hook();
}

SettingsLocalPlayerHooks& settingsLocalPlayerHooks() {
    static SettingsLocalPlayerHooks table;
    return table;
}

void markOptionsChanged(TKelnoVar* player) {
    if (settingsLocalPlayerHooks().markOptionsChanged) settingsLocalPlayerHooks().markOptionsChanged(player);
}

void setPlayerAccountName(TKelnoVar* player, const TString& account) {
    if (settingsLocalPlayerHooks().setAccountName) settingsLocalPlayerHooks().setAccountName(player, account);
}

void setPlayerNickname(TKelnoVar* player, const TString& nickname) {
    if (settingsLocalPlayerHooks().setNickname) settingsLocalPlayerHooks().setNickname(player, nickname);
}

SettingsSoundHooks& settingsSoundHooks() {
    static SettingsSoundHooks table;
    return table;
}

void startMicrophone() {
    if (settingsSoundHooks().startMicrophone) {
        settingsSoundHooks().startMicrophone();
        return;
    }
    // The handheld cannot capture: its start switches the option off again.
    clientOptions().microOn = false;
}

void stopMicrophone() {
    if (settingsSoundHooks().stopMicrophone) settingsSoundHooks().stopMicrophone();
}

void stopMidi() {
    if (settingsSoundHooks().stopMidi) settingsSoundHooks().stopMidi();
}

void stopAllSoundEffects() {
    if (settingsSoundHooks().stopAllSoundEffects) settingsSoundHooks().stopAllSoundEffects();
}

SettingsNetworkHooks& settingsNetworkHooks() {
    static SettingsNetworkHooks table;
    return table;
}

void createUDPSocket() {
    if (settingsNetworkHooks().createUDPSocket) settingsNetworkHooks().createUDPSocket();
}

int32_t clientUdpPort() {
    return settingsNetworkHooks().udpPort ? settingsNetworkHooks().udpPort() : 0;
}

TString clientAccountName() {
    return settingsNetworkHooks().accountName ? settingsNetworkHooks().accountName() : TString();
}
