#include "client/settings/hooks.h"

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
