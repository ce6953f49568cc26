// The bridge between the engine and the desktop's own user interface: typed text, the image and
// contact pickers (files dropped on the window), URLs, the preferred language and the screensaver.
//
// The desktop has no on-screen keyboard: the keyboard entries only start and stop SDL's text
// input, typed keys travel as key records, and the shell mode stays 0 while a control waits for
// text. The pickers wait for a file dropped on the window: the image picker (mode 2) for a
// picture, the contact picker (mode 3) for a ".vcf" card. Whatever ends a picker sets the mode
// back to 0 before it queues its record, so a drain that runs in between cannot drop the record.
//
// Threads: the UI thread delivers drops and cancels; the game thread runs the engine-side entries
// and, once per frame, handleDroppedImage, which decodes and saves a dropped picture (the image
// code and the file index belong to the game thread). Asking for platform UI (text input, the
// screensaver, a picker's mode) goes to the UI thread through runOnUiThreadAndWait.
#pragma once

#include "base/Seam.h"
#include "base/TString.h"

class GuiControl;

// UI thread: a file was dropped on the window; in the picker modes it becomes the picked image or
// contact, in the normal mode (0) it joins the drop under way for the GUI. Other modes ignore it.
void bridgeFileDropped(const TString& path);
// UI thread: the desktop's drop ended; its files in the normal mode wait for handleDroppedFiles.
void bridgeDropComplete();
// Game thread, once per frame before the input drain: the files of whole drops go to the main
// canvas at its pointer, in the order they were dropped (ShellEngine::dropFiles). Nothing
// waiting: one atomic read.
void handleDroppedFiles();
// UI thread: Escape or closing the window while a picker waits cancels it; true when it did.
bool bridgeCancel();

// Game thread, once per frame before the input drain: an image dropped while the image picker
// waits is decoded by the engine's image readers and saved as pickedImageFileName in the user
// folder (JPEG, quality 100, replacing the file whole); then the mode goes back to 0 and one
// InputPickedImage record with the file's path is queued. A file that cannot be read or decoded
// gives one log line, no record, and mode 0. Nothing waiting: one atomic read.
void handleDroppedImage();
inline constexpr const char* pickedImageFileName = "temporaryuploadimage.jpeg";

// The image picker: waits for a picture dropped on the window (mode 2) when the source is
// available; "camera" is not (no camera here), "savedphotos" and "all" are.
bool imagePickerSourceAvailable(const TString& source);
void openImagePicker(const TString& source);

// Opens an http, https or mailto URL in the desktop's browser; others are logged and refused.
void openExternalURL(const TString& url);
// The user's first preferred language code ("en" without one).
TString getPreferredLanguage();
// The language of the shell's own texts (the chooser, the alert): "fr" or "de" when the preferred
// language is exactly that, else "en".
TString shellTextsLanguage();
// Lets the screensaver run (true) or keeps it off (false).
void setAutoSuspendEnabled(bool enabled);

// --- the keyboard (game thread) ---------------------------------------------------------------
// The text-edit control that receives the next typed text, held weakly (a control that goes away
// stops waiting); null: none. The mode stays as it is.
void setKeyboardControl(GuiControl* control);
GuiControl* keyboardControl();
// Starts the desktop's text input (on the UI thread, waited for) and keeps private copies of the
// control's text and keyboard kind; stops it again.
void openKeyboard(const TString& text, const TString& kind);
void dismissKeyboard();
// Gives the text to the waiting control (GuiControl::onVirtualKeyboardText) after forgetting it;
// false when no control waited. The input drain hands keyboard text records here.
bool giveKeyboardText(const TString& text);
// Whether a control waits for text.
bool keyboardControlWaits();
// The text and kind the keyboard was last opened with (private copies).
const TString& keyboardText();
const TString& keyboardKind();

// --- the platform calls, one seam (base/Seam.h) that tests replace (testing/ScopedSeam.h) ------
// The bodies are the desktop's own calls.
class BridgePlatform {
public:
    virtual ~BridgePlatform() = default;
    // Starts a program found on PATH with the argument vector (never a shell) and does not wait
    // for it; false when it could not be started.
    virtual bool spawn(const char* file, char* const argv[]);
    // SDL's text input.
    virtual void startTextInput();
    virtual void stopTextInput();
    virtual void setScreenSaverEnabled(bool enabled);
    // The language of the first preferred locale; empty without one.
    virtual TString firstPreferredLanguage();
    // Between a picker's mode reset and the queueing of its record, where a drain on the game
    // thread may run. The body does nothing; tests look at the mode and the queue there.
    virtual void pickerRecordComing() {}
};
inline BridgePlatform& bridgePlatform() {
    return Seam<BridgePlatform>::get();
}

// Registers "selectAddressBookContact", "setAutoSuspendEnabled" and "isChosenOfflineMode" (no
// client, and the chooser's offline choice) (installPlatform).
void installBridge();

// --- tests -----------------------------------------------------------------------------------
// Forgets a dropped image not yet handled, the waiting control and the keyboard's texts.
void resetBridge();
