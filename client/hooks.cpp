#include "client/hooks.h"

#include <cstdlib>

#include "base/Log.h"
#include "base/TList.h"

namespace {

SessionSteps steps;
ClientNetworkHooks network;
GuiCoreHooks guiCore;
ShellHooks shell;

}  // namespace

// --- the session steps -----------------------------------------------------------------------

SessionSteps& sessionSteps() {
    return steps;
}

void loadLanguage() {
    if (steps.loadLanguage) steps.loadLanguage();
}

void loadURLCache() {
    if (steps.loadURLCache) steps.loadURLCache();
}

void saveURLCache(bool force, bool now) {
    if (steps.saveURLCache) steps.saveURLCache(force, now);
}

void loadMutedAccounts() {
    if (steps.loadMutedAccounts) steps.loadMutedAccounts();
}

void loadBuddyAccounts() {
    if (steps.loadBuddyAccounts) steps.loadBuddyAccounts();
}

void loadIgnoredAccounts() {
    if (steps.loadIgnoredAccounts) steps.loadIgnoredAccounts();
}

void showMessageBox(const TString& title, const TString& text, bool quit) {
    if (steps.showMessageBox) {
        steps.showMessageBox(title, text, quit);
        return;
    }
    logMessage(title + ": " + text, 0.5, 0, 0, "gui");
}

void shutdownBeforeQuit() {
    if (steps.shutdownBeforeQuit) steps.shutdownBeforeQuit();
}

void setChat(const TString& text) {
    if (steps.setChat) steps.setChat(text);
}

// --- the network client ----------------------------------------------------------------------

ClientNetworkHooks& clientNetworkHooks() {
    return network;
}

bool connectToServer(const TString& name, const TString& host, int port) {
    return network.connectToServer && network.connectToServer(name, host, port);
}

TString lastServerName() {
    return network.lastServerName ? network.lastServerName() : TString();
}

TString lastServerHost() {
    return network.lastServerHost ? network.lastServerHost() : TString();
}

int lastServerPort() {
    return network.lastServerPort ? network.lastServerPort() : 0;
}

void setPlayerListIcons(const TString& names) {
    if (network.setPlayerListIcons) network.setPlayerListIcons(names);
}

void clientRetryFileRequests() {
    if (network.retryFileRequests) network.retryFileRequests();
}

TList* allPlayersList() {
    static TList empty;
    TList* list = network.allPlayersList ? network.allPlayersList() : nullptr;
    return list ? list : &empty;
}

// --- GUI core --------------------------------------------------------------------------------

GuiCoreHooks& guiCoreHooks() {
    return guiCore;
}

GuiCanvas* mainGuiCanvas() {
    return guiCore.mainCanvas ? guiCore.mainCanvas() : nullptr;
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

// --- input routing ---------------------------------------------------------------------------

bool serverControlsMovement() {
    auto* hook = clientNetworkHooks().serverControlsMovement;
    return hook ? hook() : false;
}

void setCanvasCursorVisible(GuiCanvas* canvas, bool on) {
    if (auto* hook = guiCoreHooks().setCursorVisible; canvas && hook) hook(canvas, on);
}

void resizeModalChildren(GuiCanvas* canvas) {
    if (auto* hook = guiCoreHooks().resizeModalChildren; canvas && hook) hook(canvas);
}

int findPlayerWithPendingPM(const TList& players, TKelnoVar*& player) {
    auto* hook = clientNetworkHooks().findPlayerWithPendingPM;
    return hook ? hook(players, player) : 1000;
}

int profileRestriction() {
    auto* hook = clientNetworkHooks().profileRestriction;
    return hook ? hook() : 0;
}

// --- connection handling and the chat bar ----------------------------------------------------

void clearGameWorld(bool keepProtected) {
    if (auto* hook = clientNetworkHooks().clearGameWorld) hook(keepProtected);
}

void clientSendNearbyChat(const TString& text) {
    if (auto* hook = clientNetworkHooks().sendNearbyChat) hook(text);
}

// --- drawable and level objects --------------------------------------------------------------

// --- the message box and the connect message -------------------------------------------------

bool setNamedControlText(const TString& name, const TString& className, const TString& text) {
    auto* hook = guiCoreHooks().setNamedControlText;
    return hook ? hook(name, className, text) : false;
}

bool pushNamedDialog(GuiCanvas* canvas, const TString& name, int layer) {
    auto* hook = guiCoreHooks().pushNamedDialog;
    return canvas && hook ? hook(canvas, name, layer) : false;
}

void setQuitAfterDialog(GuiCanvas* canvas) {
    if (auto* hook = guiCoreHooks().setQuitAfterDialog; canvas && hook) hook(canvas);
}

bool namedControlVisible(const TString& name) {
    auto* hook = guiCoreHooks().namedControlVisible;
    return hook ? hook(name) : false;
}

void hideNamedControl(const TString& name) {
    if (auto* hook = guiCoreHooks().hideNamedControl) hook(name);
}

void showNamedControlInWorldView(const TString& name) {
    if (auto* hook = guiCoreHooks().showNamedControlInWorldView) hook(name);
}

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
