#include "platform/Install.h"

#include "base/FileUpdates.h"
#include "base/Seam.h"
#include "client/hooks.h"
#include "client/settings/hooks.h"
#include "platform/AudioSession.h"
#include "platform/Bridge.h"
#include "platform/InputDrain.h"
#include "platform/Shell.h"
#include "platform/ShellRun.h"
#include "platform/SoundManager.h"

namespace {

// The desktop's answers to what the engine asks of its shell: the no-internet alert on the UI
// thread, the bridge's keyboard, image picker and language, and the sound manager.
class DesktopShell final : public PlatformShell {
public:
    void shutdownSound() override { ::shutdownSound(); }
    void clearSoundCache() override { unloadAllSoundEffects(); }
    void freeSoundResource(const TString& file) override { removeSoundEffect(file); }
    void updateMusic() override { updateSoundPlayer(); }
    void updateMicrophoneQuality() override { chooseVoiceCodec(); }
    void playSoundAtPosition(const TString& file, double x, double y) override {
        ::playSoundAtPosition(file, x, y);
    }
    void playSound(const TString& name) override { ::playSound(name); }
    void playSoundWithPan(const TString& name, float pan) override { ::playSoundWithPan(name, pan); }
    void playSoundPanned(const TString& name, float pan, float volume) override {
        ::playSoundPanned(name, pan, volume);
    }
    void playSoundLoopedPanned(const TString& name, float pan, float volume) override {
        ::playSoundLoopedPanned(name, pan, volume);
    }
    void showNoInternetAlert() override { showNoInternetAlertOnUiThread(); }
    void setVirtualKeyboardControl(GuiControl* control) override { setKeyboardControl(control); }
    void openVirtualKeyboard(const TString& text, const TString& kind) override { openKeyboard(text, kind); }
    void dismissVirtualKeyboard() override { dismissKeyboard(); }
    bool isImagePickerSourceAvailable(const TString& source) override {
        return imagePickerSourceAvailable(source);
    }
    // The desktop offers no editing of the picked image.
    void openImagePicker(const TString& source, bool) override { ::openImagePicker(source); }
    TString preferredLanguage() override { return getPreferredLanguage(); }
};

// What the options ask of the sound layer.
class DesktopSettingsSound final : public SettingsSound {
public:
    void startMicrophone() override { ::startMicrophone(); }
    void stopMicrophone() override { ::stopMicrophone(); }
    void stopMidi() override { stopMidiPlayback(); }
    void stopAllSoundEffects() override { ::stopAllSoundEffects(false); }
};

// Sound files that were written or received: every ".wav" and the music waiting for its file.
bool refreshSoundFile(const FileRefresh& file) {
    static const TString& kWav = *new TString(".wav");
    if (file.ext == kWav || (!file.name.isEmpty() && file.name == currentMusicFileName())) {
        soundFileUpdated(file.name);
    }
    return false;
}

}  // namespace

void installPlatform() {
    // The engine's shell: the alert, the keyboard, the picker, the language. Put back behind the
    // seam on every call, so that a call after a test's own shell restores the desktop's.
    static DesktopShell desktop;
    Seam<PlatformShell>::install(&desktop);
    static DesktopSettingsSound settingsSound;
    Seam<SettingsSound>::install(&settingsSound);

    static bool installed = false;
    if (installed) return;
    installed = true;

    // --- the host hooks (Shell.cpp) ---
    installHostHooks();
    // --- the input queue's script functions (InputDrain.cpp) ---
    registerInputScriptFunctions();
    // --- the bridge: keyboard, pickers, URLs, language, screensaver (Bridge.cpp) ---
    installBridge();
    // --- sound: the script functions and the refresh of sound files (Sound*.cpp) ---
    registerSoundScriptFunctions();
    addFileRefresher(FileRefreshStep::sounds, refreshSoundFile);
}
