#include "gui/ClientServices.h"

#include "graphics/hooks.h"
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
    return guiClientServices().screenWidth ? guiClientServices().screenWidth() : getScreenSize().x;
}

int guiScreenHeight() {
    return guiClientServices().screenHeight ? guiClientServices().screenHeight() : getScreenSize().y;
}

bool guiIsApplicationActive() {
    return guiClientServices().isApplicationActive ? guiClientServices().isApplicationActive() : true;
}

bool guiIsCursorHidden() {
    return guiClientServices().isCursorHidden ? guiClientServices().isCursorHidden() : true;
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
        requestQuit();
    }
}
