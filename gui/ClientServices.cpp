#include "gui/ClientServices.h"

#include "base/Log.h"
#include "gui/GuiEvents.h"

GuiClientServices& guiClientServices() {
    static GuiClientServices table;
    return table;
}

void guiGameTimer() {
    if (guiClientServices().gameTimer) guiClientServices().gameTimer();
}

bool guiGameExists() {
    return guiClientServices().gameExists && guiClientServices().gameExists();
}

bool guiGameKeyDown(const GuiEvent& event) {
    return guiClientServices().gameKeyDown && guiClientServices().gameKeyDown(event);
}

int guiScreenWidth() {
    return guiClientServices().screenWidth ? guiClientServices().screenWidth() : 0;
}

int guiScreenHeight() {
    return guiClientServices().screenHeight ? guiClientServices().screenHeight() : 0;
}

bool guiIsApplicationActive() {
    return guiClientServices().isApplicationActive ? guiClientServices().isApplicationActive() : true;
}

bool guiIsCursorHidden() {
    return guiClientServices().isCursorHidden ? guiClientServices().isCursorHidden() : true;
}

int guiModifiedKeyCode(int keyCode, uint8_t modifiers) {
    if (guiClientServices().modifiedKeyCode) return guiClientServices().modifiedKeyCode(keyCode, modifiers);
    return combineKeyModifiers(keyCode, modifiers);
}

void guiPlaySound(const TString& name) {
    if (guiClientServices().playSound) guiClientServices().playSound(name);
}

void guiPlaySoundPanned(const TString& name, float pan) {
    if (guiClientServices().playSoundPanned) guiClientServices().playSoundPanned(name, pan);
}

int guiRestrictionValue() {
    return guiClientServices().restrictionValue ? guiClientServices().restrictionValue() : 0;
}

void guiQuitProgram() {
    if (guiClientServices().quitProgram) {
        guiClientServices().quitProgram();
    } else {
        logFailure("a dialog asked to end the program, but no client is installed to end it", "gui");
    }
}

int combineKeyModifiers(int keyCode, uint8_t modifiers) {
    int value = keyCode;
    if ((modifiers & kModShift) && keyCode != 0x10 && keyCode != 0xA0 && keyCode != 0xA1) value += 0x100;
    if ((modifiers & kModControl) && keyCode != 0x11 && keyCode != 0xA2 && keyCode != 0xA3) value += 0x200;
    if ((modifiers & kModAlt) && keyCode != 0x12 && keyCode != 0xA4 && keyCode != 0xA5) value += 0x400;
    return value;
}
