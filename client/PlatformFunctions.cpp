// The global script functions and variables over keys by name and the platform: key codes and
// names, whether the world view has the keyboard, the look angles, the path and image pickers,
// full-screen mode, URLs, freeing a file's cached image and sound, and the platform's facts.
// Several are kept for scripts written for desktop builds and do nothing here, or answer a fixed
// value.
#include "client/PlatformFunctions.h"

#include <span>

#include "base/Clock.h"
#include "base/Log.h"
#include "base/hooks.h"
#include "client/SessionState.h"
#include "client/hooks.h"
#include "client/settings/GameKeys.h"
#include "client/settings/KeyNames.h"
#include "client/settings/TControlBinding.h"
#include "graphics/ImageCache.h"
#include "graphics/TWindow.h"
#include "script/ScriptNative.h"
#include "script/TKelnoVar.h"
#include "script/TProperties.h"
#include "script/TScriptProperty.h"
#include "script/TScriptUniverse.h"

namespace {

using Args = std::span<const TNativeValue>;

// The client version scripts compare against, and the platform name servers choose content by.
constexpr double kKelnoVersion = 5.22;
const TString& platformName() {
    static const TString& kName = *new TString("iphone");
    return kName;
}

// Scripts from any server may open URLs: more than one a second would let a script flood the
// desktop with browser windows.
constexpr double kUrlInterval = 1.0;

const TString& firstText(Args args) {
    static const TString& kNone = *new TString();
    return args.empty() ? kNone : args[0].asText();
}

// --- keys -----------------------------------------------------------------------------------

TNativeValue getkeycodeFunction(Args args) {
    return TNativeValue::ofInt(getKeyCode(firstText(args)));
}

TNativeValue keynameFunction(Args args) {
    return TNativeValue::ofText(args.empty() ? TString() : getActionKeyText(args[0].asInt()));
}

TNativeValue keyname2Function(Args args) {
    return TNativeValue::ofText(args.empty() ? TString() : getKeyText(args[0].asInt()));
}

TNativeValue kelnocontrolhasfocusFunction(Args args) {
    return TNativeValue::ofBool(isWorldViewFocused(!args.empty() && args[0].asBool()));
}

float mouseYaw(TKelnoVar*) {
    return mouseyaw;
}

float mousePitch(TKelnoVar*) {
    return mousepitch;
}

// --- the desktop leftovers ---------------------------------------------------------------------

TNativeValue nothingFunction(Args) {
    return {};
}

TNativeValue falseFunction(Args) {
    return TNativeValue::ofBool(false);
}

int32_t& pathSelectionCounter() {
    static int32_t counter = 0;
    return counter;
}

// Each call gets an object name of its own; a host that takes the request reports the chosen
// folder to that object later. Without such a host (this platform) the answer is null.
TNativeValue selectPathFunction(Args args) {
    TString name("PathSelectObject");
    name += TString(pathSelectionCounter()++);
    const TString& path = firstText(args);
    if (!hostProgram().selectPath(name, path.text()) || !currentUniverse)
        return TNativeValue::ofObject(nullptr);
    TKelnoVar* object = TKelnoVar::create(name);
    object->objectKind = TKelnoVar::objectNative;
    currentUniverse->addObject(object);
    return TNativeValue::ofObject(object);
}

TNativeValue getInstallationPathFunction(Args) {
    return TNativeValue::ofText(programPath);
}

TNativeValue isfullscreenmodeFunction(Args) {
    TWindow* window = mainWindow();
    return TNativeValue::ofBool(window && window->getFullscreen());
}

TNativeValue setFullscreenFunction(Args args) {
    if (TWindow* window = mainWindow(); window && !args.empty()) window->setFullscreen(args[0].asBool());
    return {};
}

// --- the handheld's pickers ----------------------------------------------------------------------

TNativeValue selectImageForUploadFunction(Args args) {
    if (args.size() < 2) return {};
    platformShell().openImagePicker(args[0].asText(), args[1].asBool());
    return {};
}

TNativeValue isImageSourceSupportedFunction(Args args) {
    return TNativeValue::ofBool(platformShell().isImagePickerSourceAvailable(firstText(args)));
}

TNativeValue getPlatformFunction(Args) {
    return TNativeValue::ofText(platformName());
}

// --- URLs ----------------------------------------------------------------------------------------

struct UrlPacing {
    double lastOpened = -1e300;
    bool refusalLogged = false;
};

UrlPacing& urlPacing() {
    static UrlPacing pacing;
    return pacing;
}

// Whether a URL may open now: one a second; the first refused one of a run of refusals is
// logged, the rest quietly dropped.
bool mayOpenUrl() {
    UrlPacing& pacing = urlPacing();
    const double now = getAbsoluteTime();
    if (now - pacing.lastOpened >= kUrlInterval || now < pacing.lastOpened) {
        pacing.lastOpened = now;
        pacing.refusalLogged = false;
        return true;
    }
    if (!pacing.refusalLogged) {
        pacing.refusalLogged = true;
        logError("A script opened URLs faster than one a second: the rest are not opened", "scripts");
    }
    return false;
}

TNativeValue openurlFunction(Args args) {
    if (!args.empty() && mayOpenUrl()) hostProgram().openURL(args[0].asText(), false);
    return {};
}

TNativeValue openurl2Function(Args args) {
    if (args.size() >= 3 && mayOpenUrl())
        hostProgram().openURLInWindow(args[0].asText(), args[1].asInt(), args[2].asInt());
    return {};
}

// The next load reads the file again: its cached image and its loaded sound effect go. Whatever
// still draws the image looks it up anew (the cache's generation moves on).
TNativeValue freeFileResourcesFunction(Args args) {
    if (args.empty()) return {};
    removeTexture(args[0].asText());
    platformShell().freeSoundResource(args[0].asText());
    return {};
}

double kelnoVersion(TKelnoVar*) {
    return kKelnoVersion;
}

bool isKelno3D(TKelnoVar*) {
    return hostedMode();
}

bool isOpenGL(TKelnoVar*) {
    return true;
}

bool isApplicationActive(TKelnoVar*) {
    return hostProgram().isApplicationActive() != 0;
}

}  // namespace

void resetUrlPacing() {
    urlPacing() = UrlPacing();
}

int32_t pathSelectionCount() {
    return pathSelectionCounter();
}

void registerPlatformFunctions() {
    new TScriptProperty("getkeycode", 'i', "s", getkeycodeFunction);
    new TScriptProperty("keyname", 's', "i", keynameFunction);
    new TScriptProperty("keyname2", 's', "i", keyname2Function);
    new TScriptProperty("kelnocontrolhasfocus", 'b', "b", kelnocontrolhasfocusFunction,
                        "parameter says if it should also check if the chat bar has the focus");
    new TScriptProperty("mouseyaw", 'f', mouseYaw, nullptr);
    new TScriptProperty("mousepitch", 'f', mousePitch, nullptr);

    new TScriptProperty("Zerazuzev_startOfflineMode", 'v', "", nothingFunction);
    new TScriptProperty("Zerazuzev_selectPath", 'o', "s", selectPathFunction);
    new TScriptProperty("Zerazuzev_getInstallationPath", 's', "", getInstallationPathFunction);
    new TScriptProperty("Zerazuzev_openExternalPM", 'b', "o", falseFunction);
    new TScriptProperty("Zerazuzev_openExternalOptions", 'b', "", falseFunction);
    new TScriptProperty("isfullscreenmode", 'b', "", isfullscreenmodeFunction);
    new TScriptProperty("Zerazuzev_setFullscreen", 'v', "b", setFullscreenFunction);
    new TScriptProperty(
        "selectImageForUpload", 'v', "sb", selectImageForUploadFunction,
        "opens the image picker, first parameter is either \"all\", \"camera\" or \"savedphotos\", second "
        "parameter specifies if the user can choose the picture part (true or false); when finished will "
        "invoke an onSelectedImage event");
    new TScriptProperty(
        "isImageSourceSupported", 'b', "s", isImageSourceSupportedFunction,
        "checks if the specified input type is supported by selectImageForUpload (e.g. camera)");
    new TScriptProperty("getPlatform", 's', "", getPlatformFunction);
    new TScriptProperty("switchToOpenGL", 'v', "", nothingFunction);
    new TScriptProperty("switchToDirectX", 'v', "", nothingFunction);
    new TScriptProperty("openurl", 'v', "s", openurlFunction);
    new TScriptProperty("openurl2", 'v', "sii", openurl2Function);
    new TScriptProperty("freeFileResources", 'v', "s", freeFileResourcesFunction);
    new TScriptProperty("kelnoversion", 'd', kelnoVersion, nullptr);
    new TScriptProperty("iskelno3d", 'b', isKelno3D, nullptr);
    new TScriptProperty("isopengl", 'b', isOpenGL, nullptr);
    new TScriptProperty("isapplicationactive", 'b', isApplicationActive, nullptr);
}
