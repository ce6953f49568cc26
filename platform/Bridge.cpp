#include "platform/Bridge.h"

#include <SDL.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "base/Log.h"
#include "base/MemStream.h"
#include "base/TStringList.h"
#include "base/hooks.h"
#include "client/hooks.h"
#include "graphics/images/GraphicsGlobals.h"
#include "graphics/images/ImageLoading.h"
#include "graphics/images/TBitmap.h"
#include "gui/GuiControl.h"
#include "net/TClient.h"
#include "platform/InputQueue.h"
#include "platform/ShellEngine.h"
#include "platform/ShellState.h"
#include "platform/UiThread.h"
#include "platform/VCard.h"
#include "script/ScriptNative.h"
#include "script/TScriptProperty.h"

extern char** environ;

namespace {

// The largest picture file taken from a drop; the readers bound the decoded size themselves.
constexpr int64_t kMaxPickedImageBytes = int64_t{64} << 20;
// The JPEG writer takes at most this many rows; taller pictures are scaled down to fit.
constexpr int kMaxJpegRows = 4095;
constexpr uint32_t kPickedImageQuality = 100;

// --- the dropped image, handed from the UI thread to the game thread --------------------------
std::mutex droppedLock;
TString droppedImage;  // under droppedLock; a private copy
std::atomic<bool> imageDropped{false};

// --- files dropped in the normal mode, handed from the UI thread to the GUI -------------------
std::mutex droppedFilesLock;
std::vector<TString> droppedFilesArriving;  // under droppedFilesLock; the drop under way
std::vector<TString> droppedFilesReady;     // under droppedFilesLock; whole drops, in order
std::atomic<bool> filesDropped{false};

// --- the keyboard (game thread) ---------------------------------------------------------------
// A script value that refers to the control: the control's link turns null when it is destroyed.
TKelnoVar& keyboardControlReference() {
    static TKelnoVar* reference = new TKelnoVar;
    return *reference;
}
TString& storedKeyboardText() {
    static TString& text = *new TString;
    return text;
}
TString& storedKeyboardKind() {
    static TString& text = *new TString;
    return text;
}

// --- helpers ----------------------------------------------------------------------------------
// Ends a picker: the mode first, so that a drain running before the record arrives already
// admits it.
void endPickerWith(std::unique_ptr<TInputEvent> record) {
    shell::setUIMode(ShellUIMode::Running);
    if (!record) return;
    bridgePlatform().pickerRecordComing();
    queueInputEvent(std::move(record));
}

std::unique_ptr<TInputEvent> pickRecord(int type, const TString& text) {
    auto record = std::make_unique<TInputEvent>();
    record->type = type;
    record->touchIndex = -1;
    record->x = -1;
    record->y = -1;
    record->text = text;
    return record;
}

// An RGB copy the JPEG writer takes: level 0 only, every pixel format read through getPixel,
// scaled down by a whole factor when it has more rows than the writer takes. Null when the
// bitmap's pixels cannot be read.
std::unique_ptr<TBitmap> rgbForJpeg(const TBitmap& bitmap) {
    if (bitmap.width < 1 || bitmap.height < 1 || !bitmap.data) return nullptr;
    const int step = (bitmap.height + kMaxJpegRows - 1) / kMaxJpegRows;
    const int width = std::max(1, bitmap.width / step);
    const int height = std::max(1, bitmap.height / step);
    auto rgb = std::make_unique<TBitmap>(width, height, false, 2);
    if (!rgb->data || rgb->bytesPerPixel != 3) return nullptr;
    uint8_t* out = rgb->data;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            uint8_t red, green, blue, alpha;
            if (!bitmap.getPixel(static_cast<unsigned>(x * step), static_cast<unsigned>(y * step), red, green,
                                 blue, alpha)) {
                return nullptr;
            }
            *out++ = red;
            *out++ = green;
            *out++ = blue;
        }
    }
    return rgb;
}

// Decodes the dropped file and saves it as the picked image; false after one log line.
bool savePickedImage(const TString& source, const TString& target) {
    std::string bytes;
    if (!readDroppedFile(source, kMaxPickedImageBytes, "picture", bytes)) return false;
    MemStream stream(static_cast<uint32_t>(bytes.size()), bytes.data(), true, false, false);
    // decodeImage logs the file it cannot decode.
    std::unique_ptr<TBitmap> bitmap(decodeImage(source, &stream));
    if (!bitmap) return false;
    std::unique_ptr<TBitmap> rgb = rgbForJpeg(*bitmap);
    bitmap.reset();
    if (!rgb) {
        logFailure("Couldn't decode image " + source, "files");
        return false;
    }
    // The picker's image is kept at the highest quality; the scripts' own setting comes back.
    const uint32_t quality = jpegQuality;
    jpegQuality = kPickedImageQuality;
    const bool saved = rgb->save(target);
    jpegQuality = quality;
    if (!saved) logFailure("Couldn't save the picked image to " + target, "files");
    return saved;
}

// The contact picker's answer: the card's entries as one token list; nothing for a card without
// any of them.
void pickContact(const TString& path) {
    TStringList entries;
    if (!readVCardFile(path, entries) || entries.count() == 0) {
        endPickerWith(nullptr);
        return;
    }
    endPickerWith(pickRecord(InputPickedContact, entries.joinTokens()));
}

TNativeValue selectAddressBookContactFunction(std::span<const TNativeValue>) {
    runOnUiThreadAndWait([] { shell::setUIMode(ShellUIMode::ContactPicker); });
    return {};
}

TNativeValue setAutoSuspendEnabledFunction(std::span<const TNativeValue> args) {
    setAutoSuspendEnabled(!args.empty() && args[0].asBool());
    return {};
}

// Offline because the user chose it in the start-up chooser, not because a connection failed.
TNativeValue isChosenOfflineModeFunction(std::span<const TNativeValue>) {
    return TNativeValue::ofBool(!currentClient() && shell::offlineChosen());
}

void registerBridgeScriptFunctions() {
    static bool registered = false;
    if (registered) return;
    registered = true;
    new TScriptProperty(
        "selectAddressBookContact", 'v', "", selectAddressBookContactFunction,
        "opens the address book people picker; when finished will invoke an onSelectedContact event");
    new TScriptProperty("setAutoSuspendEnabled", 'v', "b", setAutoSuspendEnabledFunction,
                        "enables or disables the auto-suspend mode on iPhone, by default disabled");
    new TScriptProperty("isChosenOfflineMode", 'b', "", isChosenOfflineModeFunction,
                        "says if the user has explicitely chosen the offline mode (not a connection error)");
}

bool isAllowedScheme(const TString& scheme) {
    TString lower = scheme;
    lower.makeUnique();
    char* bytes = lower.mutableBytes();
    for (int i = 0; i < lower.length(); ++i) {
        if (bytes[i] >= 'A' && bytes[i] <= 'Z') bytes[i] = static_cast<char>(bytes[i] - 'A' + 'a');
    }
    return lower == "http" || lower == "https" || lower == "mailto";
}

TString latin1ToUtf8(const TString& text) {
    TString out;
    for (int i = 0; i < text.length(); ++i) {
        const auto byte = static_cast<unsigned char>(text.charAt(i));
        if (byte < 0x80) {
            out += static_cast<char>(byte);
        } else {
            out += static_cast<char>(0xC0 | (byte >> 6));
            out += static_cast<char>(0x80 | (byte & 0x3F));
        }
    }
    return out;
}

}  // namespace

// --- the platform calls -----------------------------------------------------------------------

bool BridgePlatform::spawn(const char* file, char* const argv[]) {
    pid_t child = 0;
    if (posix_spawnp(&child, file, nullptr, nullptr, argv, environ) != 0) return false;
    // Reaped apart, so no URL leaves a zombie and nobody waits for the browser.
    std::thread([child] {
        int status = 0;
        while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
        }
    }).detach();
    return true;
}

void BridgePlatform::startTextInput() {
    SDL_StartTextInput();
}

void BridgePlatform::stopTextInput() {
    SDL_StopTextInput();
}

void BridgePlatform::setScreenSaverEnabled(bool enabled) {
    if (enabled) {
        SDL_EnableScreenSaver();
    } else {
        SDL_DisableScreenSaver();
    }
}

TString BridgePlatform::firstPreferredLanguage() {
    SDL_Locale* locales = SDL_GetPreferredLocales();
    TString language;
    if (locales && locales[0].language) language = locales[0].language;
    SDL_free(locales);
    return language;
}

// --- the pickers ------------------------------------------------------------------------------

void bridgeFileDropped(const TString& path) {
    switch (shell::uiMode()) {
        case ShellUIMode::ImagePicker: {
            std::lock_guard<std::mutex> hold(droppedLock);
            droppedImage = path;
            droppedImage.makeUnique();
            imageDropped.store(true, std::memory_order_release);
            break;
        }
        case ShellUIMode::ContactPicker:
            pickContact(path);
            break;
        case ShellUIMode::Running: {
            std::lock_guard<std::mutex> hold(droppedFilesLock);
            TString name = path;
            name.makeUnique();
            droppedFilesArriving.push_back(name);
            break;
        }
        default:
            break;
    }
}

void bridgeDropComplete() {
    std::lock_guard<std::mutex> hold(droppedFilesLock);
    if (droppedFilesArriving.empty()) return;
    for (TString& name : droppedFilesArriving) droppedFilesReady.push_back(name);
    droppedFilesArriving.clear();
    filesDropped.store(true, std::memory_order_release);
}

void handleDroppedFiles() {
    if (!filesDropped.load(std::memory_order_acquire)) return;
    TStringList names;
    {
        std::lock_guard<std::mutex> hold(droppedFilesLock);
        for (const TString& name : droppedFilesReady) names.add(name);
        droppedFilesReady.clear();
        filesDropped.store(false, std::memory_order_relaxed);
    }
    shellEngine().dropFiles(names);
}

bool bridgeCancel() {
    const ShellUIMode mode = shell::uiMode();
    if (mode != ShellUIMode::ImagePicker && mode != ShellUIMode::ContactPicker) return false;
    {
        std::lock_guard<std::mutex> hold(droppedLock);
        droppedImage = TString();
        imageDropped.store(false, std::memory_order_relaxed);
    }
    shell::setUIMode(ShellUIMode::Running);
    return true;
}

void handleDroppedImage() {
    if (!imageDropped.load(std::memory_order_acquire)) return;
    TString source;
    {
        std::lock_guard<std::mutex> hold(droppedLock);
        source = droppedImage;
        droppedImage = TString();
        imageDropped.store(false, std::memory_order_relaxed);
    }
    // Cancelled since the drop.
    if (source.isEmpty() || shell::uiMode() != ShellUIMode::ImagePicker) return;
    const TString target = getUserFolder() + pickedImageFileName;
    if (!savePickedImage(source, target)) {
        endPickerWith(nullptr);
        return;
    }
    endPickerWith(pickRecord(InputPickedImage, target));
}

bool imagePickerSourceAvailable(const TString& source) {
    // No camera here; saved photos and the library are files dropped on the window.
    return !(source == "camera");
}

void openImagePicker(const TString& source) {
    if (!imagePickerSourceAvailable(source)) return;
    runOnUiThreadAndWait([] { shell::setUIMode(ShellUIMode::ImagePicker); });
}

// --- URLs, language, screensaver --------------------------------------------------------------

void openExternalURL(const TString& url) {
    const int colon = url.indexOf(':');
    const TString scheme = colon > 0 ? url.subString(0, colon) : TString();
    if (!isAllowedScheme(scheme)) {
        // The URL itself may carry what the user would not want in a log: the scheme tells why.
        logFailure("Refused to open a URL of the scheme \"" + scheme.subString(0, 32) +
                       "\": only http, https and mailto are opened",
                   "net");
        return;
    }
    // A NUL would cut the argument short of what was checked.
    if (static_cast<int>(std::strlen(url.text())) != url.length()) {
        logFailure("Refused to open a URL holding a NUL byte", "net");
        return;
    }
    const TString argument = latin1ToUtf8(url);
    char program[] = "xdg-open";
    char* argv[] = {program, const_cast<char*>(argument.text()), nullptr};
    if (!bridgePlatform().spawn(program, argv)) logFailure("Couldn't start xdg-open to open a URL", "net");
}

TString getPreferredLanguage() {
    const TString language = bridgePlatform().firstPreferredLanguage();
    return language.isEmpty() ? TString("en") : language;
}

TString shellTextsLanguage() {
    const TString language = getPreferredLanguage();
    if (language == "fr" || language == "de") return language;
    return "en";
}

void setAutoSuspendEnabled(bool enabled) {
    // SDL's video calls belong to the UI thread.
    runOnUiThreadAndWait([enabled] { bridgePlatform().setScreenSaverEnabled(enabled); });
}

// --- the keyboard -----------------------------------------------------------------------------

void setKeyboardControl(GuiControl* control) {
    keyboardControlReference().setReference(control);
}

GuiControl* keyboardControl() {
    const TKelnoVarLink* link = keyboardControlReference().reference;
    return link ? static_cast<GuiControl*>(link->target) : nullptr;
}

void openKeyboard(const TString& text, const TString& kind) {
    // The UI thread may read them while the game thread lets go of its own copies.
    storedKeyboardText() = text;
    storedKeyboardText().makeUnique();
    storedKeyboardKind() = kind;
    storedKeyboardKind().makeUnique();
    runOnUiThreadAndWait([] { bridgePlatform().startTextInput(); });
}

void dismissKeyboard() {
    runOnUiThreadAndWait([] { bridgePlatform().stopTextInput(); });
}

bool giveKeyboardText(const TString& text) {
    GuiControl* control = keyboardControl();
    if (!control) return false;
    // Forgotten first: the control may ask for the keyboard again while it takes the text.
    setKeyboardControl(nullptr);
    control->onVirtualKeyboardText(text);
    return true;
}

bool keyboardControlWaits() {
    return keyboardControl() != nullptr;
}

const TString& keyboardText() {
    return storedKeyboardText();
}

const TString& keyboardKind() {
    return storedKeyboardKind();
}

// --- install and tests ------------------------------------------------------------------------

void installBridge() {
    registerBridgeScriptFunctions();
}

void resetBridge() {
    {
        std::lock_guard<std::mutex> hold(droppedFilesLock);
        droppedFilesArriving.clear();
        droppedFilesReady.clear();
        filesDropped.store(false, std::memory_order_relaxed);
    }
    {
        std::lock_guard<std::mutex> hold(droppedLock);
        droppedImage = TString();
        imageDropped.store(false, std::memory_order_relaxed);
    }
    setKeyboardControl(nullptr);
    storedKeyboardText() = TString();
    storedKeyboardKind() = TString();
}
