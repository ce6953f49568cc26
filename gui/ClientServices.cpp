#include "gui/ClientServices.h"

#include "base/hooks.h"
#include "client/GameState.h"
#include "client/Host.h"
#include "client/MessageBox.h"
#include "client/WorldViewKey.h"
#include "client/hooks.h"
#include "gui/GuiEvents.h"

GuiClientServices& guiClientServices() {
    static GuiClientServices table;
    return table;
}

void guiGameTimer() {
    if (guiClientServices().gameTimer) guiClientServices().gameTimer();
}

bool guiGameExists() {
    return guiClientServices().gameExists ? guiClientServices().gameExists() : currentGame != nullptr;
}

WorldViewKeyEvent worldViewKeyOf(const GuiEvent& event) {
    WorldViewKeyEvent key;
    key.text = event.text;
    key.modifiers = event.modifiers;
    key.keyCode = static_cast<uint16_t>(event.keyCode);
    key.trailing = event.charCode;
    key.repeat = event.repeat;
    return key;
}

bool guiGameKeyDown(const GuiEvent& event) {
    return guiClientServices().gameKeyDown && guiClientServices().gameKeyDown(event);
}

int guiScreenWidth() {
    return guiClientServices().screenWidth ? guiClientServices().screenWidth() : getScreenWidth();
}

int guiScreenHeight() {
    return guiClientServices().screenHeight ? guiClientServices().screenHeight() : getScreenHeight();
}

bool guiIsApplicationActive() {
    return guiClientServices().isApplicationActive ? guiClientServices().isApplicationActive()
                                                   : hostProgram().isApplicationActive() != 0;
}

bool guiIsCursorHidden() {
    return guiClientServices().isCursorHidden ? guiClientServices().isCursorHidden()
                                              : hostProgram().hidesCursor(nullptr, nullptr) != 0;
}

void guiPlaySound(const TString& name) {
    if (guiClientServices().playSound) guiClientServices().playSound(name);
}

void guiPlaySoundPanned(const TString& name, float pan) {
    if (guiClientServices().playSoundPanned) guiClientServices().playSoundPanned(name, pan);
}

int guiRestrictionValue() {
    return guiClientServices().restrictionValue ? guiClientServices().restrictionValue()
                                                : profileRestriction();
}

void guiQuitProgram() {
    if (guiClientServices().quitProgram) {
        guiClientServices().quitProgram();
    } else {
        quitAfterMessageBox();
    }
}
