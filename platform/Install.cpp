#include "platform/Install.h"

#include "base/Seam.h"
#include "client/hooks.h"
#include "platform/Bridge.h"
#include "platform/InputDrain.h"
#include "platform/Shell.h"
#include "platform/ShellRun.h"

namespace {

// The desktop's answers to what the engine asks of its shell: the no-internet alert on the UI
// thread and the bridge's keyboard, image picker and language. No sound player yet: the sound
// entries keep their defaults.
class DesktopShell final : public PlatformShell {
public:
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

}  // namespace

void installPlatform() {
    // The engine's shell: the alert, the keyboard, the picker, the language. Put back behind the
    // seam on every call, so that a call after a test's own shell restores the desktop's.
    static DesktopShell desktop;
    Seam<PlatformShell>::install(&desktop);

    static bool installed = false;
    if (installed) return;
    installed = true;

    // --- the host hooks (Shell.cpp) ---
    installHostHooks();
    // --- the input queue's script functions (InputDrain.cpp) ---
    registerInputScriptFunctions();
    // --- the bridge: keyboard, pickers, URLs, language, screensaver (Bridge.cpp) ---
    installBridge();
}
