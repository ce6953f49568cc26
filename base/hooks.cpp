#include "base/hooks.h"

#include <unistd.h>

#include <cstdio>

#include "base/DeviceIdentifier.h"
#include "base/FileSystem.h"
#include "base/LogForwarding.h"
#include "base/MathUtil.h"

namespace {

PlatformHooks platform;
NetworkHooks network;
GraphicsHooks graphics;
LibraryHooks library;
ScriptHooks script;

TString asFolderPath(const TString& path) {
    if (path.isEmpty()) return TString();
    TString result = path;
    char* bytes = result.mutableBytes();
    if (!bytes) return TString();
    for (int i = 0; i < result.length(); ++i) {
        if (bytes[i] == '\\') bytes[i] = '/';
    }
    if (bytes[result.length() - 1] != '/') result += '/';
    return result;
}

}  // namespace

// --- platform ----------------------------------------------------------------------------------

PlatformHooks& platformHooks() {
    return platform;
}

#define KELNO_HOST_SETTER(Setter, field)                                         \
    decltype(PlatformHooks::field) Setter(decltype(PlatformHooks::field) hook) { \
        platform.field = hook;                                                   \
        return hook;                                                             \
    }

KELNO_HOST_SETTER(setSetLanguage, setLanguage)
KELNO_HOST_SETTER(setHidesCursor, hidesCursor)
KELNO_HOST_SETTER(setSetWindowMode, setWindowMode)
KELNO_HOST_SETTER(setSetFullScreenMode, setFullScreenMode)
KELNO_HOST_SETTER(setSetBusy, setBusy)
KELNO_HOST_SETTER(setShowMessageBox, showMessageBox)
KELNO_HOST_SETTER(setOpenURL, openURL)
KELNO_HOST_SETTER(setOpenURLInWindow, openURLInWindow)
KELNO_HOST_SETTER(setSetConnectionMessage, setConnectionMessage)
KELNO_HOST_SETTER(setConnect, connect)
KELNO_HOST_SETTER(setSendText, sendText)
KELNO_HOST_SETTER(setCreateShapeObject, createShapeObject)
KELNO_HOST_SETTER(setGetHostObject, getHostObject)
KELNO_HOST_SETTER(setSendRequest, sendRequest)
KELNO_HOST_SETTER(setBeforeScriptTick, beforeScriptTick)
KELNO_HOST_SETTER(setOnGameWorldCleared, onGameWorldCleared)
KELNO_HOST_SETTER(setReleaseHandle, releaseHandle)
KELNO_HOST_SETTER(setGetGroundHeight, getGroundHeight)
KELNO_HOST_SETTER(setMapFileName, mapFileName)
KELNO_HOST_SETTER(setSetPendingRequests, setPendingRequests)
KELNO_HOST_SETTER(setIsApplicationActive, isApplicationActive)
KELNO_HOST_SETTER(setAllowParticleMove, allowParticleMove)
KELNO_HOST_SETTER(setQuit, quit)
KELNO_HOST_SETTER(setOnFirstGui, onFirstGui)
KELNO_HOST_SETTER(setSelectPath, selectPath)

#undef KELNO_HOST_SETTER

void host_setLanguage(const TString& language) {
    if (platform.setLanguage) platform.setLanguage(language.text());
}

int host_hidesCursor(const void* pointerRecord, const void* cursor) {
    return platform.hidesCursor ? platform.hidesCursor(pointerRecord, cursor) : 1;
}

void host_setWindowMode(const TString& mode) {
    if (platform.setWindowMode) platform.setWindowMode(mode.text());
}

void host_setFullScreenMode(const TString& mode) {
    if (platform.setFullScreenMode) platform.setFullScreenMode(mode.text());
}

void host_setBusy(int flag) {
    if (platform.setBusy) platform.setBusy(flag);
}

bool host_showMessageBox(const TString& title, const TString& text, bool quit) {
    if (!platform.showMessageBox) return false;
    platform.showMessageBox(title.text(), text.text(), quit);
    return true;
}

void host_openURL(const TString& url, bool flag) {
    if (platform.openURL) platform.openURL(url.text(), flag);
}

void host_openURLInWindow(const TString& url, int width, int height) {
    if (platform.openURLInWindow) platform.openURLInWindow(url.text(), width, height);
}

void host_setConnectionMessage(const TString& message) {
    if (platform.setConnectionMessage) platform.setConnectionMessage(message.text());
}

void host_connect(const TString& host, int port, int udpPort) {
    if (platform.connect) platform.connect(host.text(), port, udpPort);
}

void host_sendText(const TString& sender, const TString& command, const TString& option,
                   const TString& data) {
    if (platform.sendText) platform.sendText(sender.text(), command.text(), option.text(), data.text());
}

void* host_createShapeObject() {
    return platform.createShapeObject ? platform.createShapeObject() : nullptr;
}

void* host_getHostObject() {
    return platform.getHostObject ? platform.getHostObject() : nullptr;
}

void host_sendRequest(const TString& command, const TString& parameters) {
    if (platform.sendRequest) platform.sendRequest(command.text(), parameters.text());
}

void host_beforeScriptTick() {
    if (platform.beforeScriptTick) platform.beforeScriptTick();
}

void host_onGameWorldCleared() {
    if (platform.onGameWorldCleared) platform.onGameWorldCleared();
}

void host_releaseHandle(void* handle) {
    if (platform.releaseHandle) platform.releaseHandle(handle);
}

double host_getGroundHeight(double x, double y) {
    return platform.getGroundHeight ? platform.getGroundHeight(x, y) : 0.0;
}

void host_mapFileName(const TString& name) {
    if (platform.mapFileName) platform.mapFileName(name);
}

bool host_setPendingRequests(bool pending) {
    return platform.setPendingRequests ? platform.setPendingRequests(pending) : pending;
}

int host_isApplicationActive() {
    return platform.isApplicationActive ? platform.isApplicationActive() : 1;
}

int host_allowParticleMove() {
    return platform.allowParticleMove ? platform.allowParticleMove() : 1;
}

void host_quit() {
    if (platform.quit) {
        platform.quit();
        return;
    }
    std::fflush(nullptr);
    _exit(0);
}

void host_onFirstGui() {
    if (platform.onFirstGui) platform.onFirstGui();
}

void host_resetInputDeltas() {
    if (platform.resetInputDeltas) platform.resetInputDeltas();
}

TString getDeviceUniqueIdentifier() {
    if (platform.getDeviceUniqueIdentifier) return platform.getDeviceUniqueIdentifier();
    return defaultDeviceIdentifier("/etc/machine-id", getDocumentsFolder());
}

bool isNotSetupProgram() {
    return !(platform.setupProgram && platform.setupProgram());
}

bool hostedMode() {
    return platform.hostedMode;
}

void setDataFolders(const TString& base, const TString& user) {
    platform.baseFolder = asFolderPath(base);
    platform.userFolder = asFolderPath(user);
}

const TString& getBaseFolder() {
    return platform.baseFolder;
}

const TString& getUserFolder() {
    return platform.userFolder;
}

// --- network -----------------------------------------------------------------------------------

NetworkHooks& networkHooks() {
    return network;
}

void requestFile(const TString& name) {
    if (network.requestFile) network.requestFile(name);
}

void requestFileUpdate(const TString& name) {
    if (network.requestFileUpdate) network.requestFileUpdate(name);
}

void clearFileNotFound(const TString& name) {
    if (network.clearFileNotFound) network.clearFileNotFound(name);
}

TString& currentServerName() {
    return network.serverName;
}

int isOfflineOrLoginServer() {
    const TString& serverName = network.serverName;
    if (serverName == "Offline") return 2;
    static const char prefix[] = "login";
    const int n = static_cast<int>(sizeof(prefix) - 1);
    if (serverName.length() < n) return 0;
    const char* text = serverName.text();
    for (int i = 0; i < n; ++i) {
        char c = text[i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != prefix[i]) return 0;
    }
    return 1;
}

bool clientServerTime(int32_t& serverTime) {
    return network.clientServerTime ? network.clientServerTime(serverTime) : false;
}

bool hasClientConnection() {
    return network.hasClient && network.hasClient();
}

uint32_t clientOptionWord() {
    return hasClientConnection() && network.clientOptions ? network.clientOptions() : 0;
}

void requestClass(const TString& name, uint32_t crc) {
    if (hasClientConnection() && network.requestClass) network.requestClass(name, crc);
}

// --- graphics ----------------------------------------------------------------------------------

GraphicsHooks& graphicsHooks() {
    return graphics;
}

const TStringList* graphicsInformationLines() {
    return graphics.graphicsInformationLines ? graphics.graphicsInformationLines() : nullptr;
}

void freeAllResources() {
    if (graphics.freeAllResources) graphics.freeAllResources();
}

ImageSize imageSizeOf(const TString& name) {
    return graphics.imageSize ? graphics.imageSize(name) : ImageSize();
}

// --- the built-in library ----------------------------------------------------------------------

LibraryHooks& libraryHooks() {
    return library;
}

int randomInt(int a, int b) {
    if (library.randomInt) return library.randomInt(a, b);
    const int64_t low = a < b ? a : b;
    const int64_t high = a < b ? b : a;
    // The range can hold 2^32 values, so it is counted in 64 bits.
    const uint64_t size = uint64_t(high - low) + 1;
    return static_cast<int>(low + int64_t(randomNextSeed() % size));
}

double vmRandomDouble(double a, double b) {
    if (library.randomDouble) return library.randomDouble(a, b);
    return a < b ? a : b;
}

void* newRegion() {
    return library.newRegion ? library.newRegion() : nullptr;
}

void regionAddRect(void* region, double left, double top, double width, double height) {
    if (library.regionAddRect && region) library.regionAddRect(region, left, top, width, height);
}

void deleteRegion(void* region) {
    if (library.deleteRegion && region) library.deleteRegion(region);
}

// --- the script object model -------------------------------------------------------------------

ScriptHooks& scriptHooks() {
    return script;
}

void raiseLevelFileUpdated(const TString& name) {
    if (script.levelFileUpdated) script.levelFileUpdated(name);
}

bool scriptCatchesLogMessages() {
    return script.catchesLogMessages && script.deliverLogRecord && script.catchesLogMessages();
}

void deliverLogRecord(const TLogRecord& record) {
    if (script.deliverLogRecord) script.deliverLogRecord(record);
}

void raiseTranslationUpdated(const TString& domain) {
    if (script.translationUpdated) script.translationUpdated(domain);
}
