#include "base/hooks.h"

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

void host_setBusy(int flag) {
    if (platform.setBusy) platform.setBusy(flag);
}

void host_fileUpdated(const TString& name) {
    if (platform.fileUpdated) platform.fileUpdated(name);
}

void host_afterScriptTick() {
    if (platform.afterScriptTick) platform.afterScriptTick();
}

void host_resetInputDeltas() {
    if (platform.resetInputDeltas) platform.resetInputDeltas();
}

void host_setWindowMode(const TString& mode) {
    if (platform.setWindowMode) platform.setWindowMode(mode);
}

TString getDeviceUniqueIdentifier() {
    if (platform.getDeviceUniqueIdentifier) return platform.getDeviceUniqueIdentifier();
    return defaultDeviceIdentifier("/etc/machine-id", getDocumentsFolder());
}

bool isNotSetupProgram() {
    return !platform.setupProgram;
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
