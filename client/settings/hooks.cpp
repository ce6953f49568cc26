#include "client/settings/hooks.h"

#include "client/settings/ClientOptions.h"

OptionsPlayerHooks& optionsPlayerHooks() {
    static OptionsPlayerHooks table;
    return table;
}

void markOptionsChanged(TKelnoVar* player) {
    if (optionsPlayerHooks().markOptionsChanged) optionsPlayerHooks().markOptionsChanged(player);
}

void setPlayerAccountName(TKelnoVar* player, const TString& account) {
    if (optionsPlayerHooks().setAccountName) optionsPlayerHooks().setAccountName(player, account);
}

void setPlayerNickname(TKelnoVar* player, const TString& nickname) {
    if (optionsPlayerHooks().setNickname) optionsPlayerHooks().setNickname(player, nickname);
}

OptionsSoundHooks& optionsSoundHooks() {
    static OptionsSoundHooks table;
    return table;
}

void startMicrophone() {
    if (optionsSoundHooks().startMicrophone) {
        optionsSoundHooks().startMicrophone();
        return;
    }
    // The handheld cannot capture: its start switches the option off again.
    clientOptions().microOn = false;
}

void stopMicrophone() {
    if (optionsSoundHooks().stopMicrophone) optionsSoundHooks().stopMicrophone();
}

void stopMidi() {
    if (optionsSoundHooks().stopMidi) optionsSoundHooks().stopMidi();
}

void stopAllSoundEffects() {
    if (optionsSoundHooks().stopAllSoundEffects) optionsSoundHooks().stopAllSoundEffects();
}

OptionsNetworkHooks& optionsNetworkHooks() {
    static OptionsNetworkHooks table;
    return table;
}

void createUDPSocket() {
    if (optionsNetworkHooks().createUDPSocket) optionsNetworkHooks().createUDPSocket();
}

int32_t clientUdpPort() {
    return optionsNetworkHooks().udpPort ? optionsNetworkHooks().udpPort() : 0;
}

TString clientAccountName() {
    return optionsNetworkHooks().accountName ? optionsNetworkHooks().accountName() : TString();
}
