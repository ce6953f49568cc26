#include "client/hooks.h"

#include <cstdlib>

#include "base/Log.h"
#include "base/TList.h"

namespace {

ShellHooks shell;

}  // namespace

// --- the session steps -----------------------------------------------------------------------

void SessionSteps::showMessageBox(const TString& title, const TString& text, bool) {
    logMessage(title + ": " + text, 0.5, 0, 0, "gui");
}

// --- the network client ----------------------------------------------------------------------

TList* ClientNetwork::allPlayersList() {
    static TList empty;
    return &empty;
}

// --- the platform shell and sound ------------------------------------------------------------

ShellHooks& shellHooks() {
    return shell;
}

void shutdownSound() {
    if (shell.shutdownSound) shell.shutdownSound();
}

void clearSoundCache() {
    if (shell.clearSoundCache) shell.clearSoundCache();
}

void updateMusic() {
    if (shell.updateMusic) shell.updateMusic();
}

void updateMicrophoneQuality() {
    if (shell.updateMicrophoneQuality) shell.updateMicrophoneQuality();
}

void setVirtualKeyboardControl(GuiControl* control) {
    if (shell.setVirtualKeyboardControl) shell.setVirtualKeyboardControl(control);
}

void openVirtualKeyboard(const TString& text, const TString& kind) {
    if (shell.openVirtualKeyboard) shell.openVirtualKeyboard(text, kind);
}

void dismissVirtualKeyboard() {
    if (shell.dismissVirtualKeyboard) shell.dismissVirtualKeyboard();
}

bool isImagePickerSourceAvailable(const TString& source) {
    return shell.isImagePickerSourceAvailable ? shell.isImagePickerSourceAvailable(source) : false;
}

void openImagePicker(const TString& source, bool allowEditing) {
    if (shell.openImagePicker) shell.openImagePicker(source, allowEditing);
}

TString shellPreferredLanguage() {
    return shell.getPreferredLanguage ? shell.getPreferredLanguage() : TString("en");
}

// --- drawable and level objects --------------------------------------------------------------

// --- the message box and the connect message -------------------------------------------------

void showNoInternetAlert() {
    if (auto* hook = shellHooks().showNoInternetAlert) {
        hook();
        return;
    }
    // Without the shell there is no way to go on: no connection and no offline scripts.
    logMessage("No internet connection and no offline content: the program ends.", 1, 0, 0, "net");
    std::exit(1);
}

// --- kani objects --------------------------------------------------------------------------------

DisplayHooks& displayHooks() {
    static DisplayHooks table;
    return table;
}

// kani objects: model

void setShowImgVisible(TKelnoVar* showImg, bool visible) {
    if (auto* hook = displayHooks().setShowImgVisible; showImg && hook) hook(showImg, visible);
}

int showImgLiveParticles(TKelnoVar* showImg) {
    auto* hook = displayHooks().showImgLiveParticles;
    return showImg && hook ? hook(showImg) : 0;
}

bool showImgParticlesRunning(TKelnoVar* showImg) {
    auto* hook = displayHooks().showImgParticlesRunning;
    return showImg && hook && hook(showImg);
}

void startShowImgFade(TKelnoVar* showImg) {
    if (auto* hook = displayHooks().startShowImgFade; showImg && hook) hook(showImg);
}

void moveShowImgWithOwner(TKelnoVar* showImg) {
    if (auto* hook = displayHooks().moveShowImgWithOwner; showImg && hook) hook(showImg);
}

// kani objects: selection and parameters

// kani objects: playback and movie actors
void kaniPlaySoundAtPosition(const TString& file, double x, double y) {
    if (auto* hook = shellHooks().playSoundAtPosition) hook(file, x, y);
}

void kaniPlayShowImage(TKelnoVar* showImage) {
    if (!showImage) return;
    if (auto* hook = displayHooks().playShowImage) hook(showImage);
}

// kani objects: drawing

bool kaniSpriteLook(TKelnoVar* scriptObject, int spriteIndex, DisplayHooks::SpriteLook& look) {
    if (!scriptObject) return false;
    if (auto* hook = displayHooks().spriteLook) return hook(scriptObject, spriteIndex, look);
    return false;
}
