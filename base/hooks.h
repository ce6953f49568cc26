// What the foundation, and the folders built on it, need of subsystems built later: one table
// per providing subsystem.
//
// Every entry starts empty and every call goes through the forwarding function below it, which
// gives the safe answer (nothing happens, an empty result, the answer that suits a plain client
// run) while the provider has not landed. Only the provider's install<Folder>() writes its table;
// tests swap tables with testing/ScopedHooks.h. Game thread only.
//
// Nothing here names a type of a later folder: an entry that must pass a script object lives in
// the table of script/hooks.h or higher.
#pragma once

#include <cstdint>

#include "base/TString.h"

class TStringList;
struct TLogRecord;

// --- the platform layer (the program around the engine) -------------------------------------
// The host hooks: how the engine reaches the program that runs it (the platform shell, or a host
// program that carries the game connection in hosted mode). Each hook is set once through its
// setter, which returns the pointer it stored; every call site goes through the host_ wrapper
// below, which does the hook's default while it is unset. Text arguments reach the hooks as the
// characters of the engine string.

struct PlatformHooks {
    // The application's own folder (read-only data) and the writable user ("Documents") folder,
    // each stored with every '\' written as '/' and a final '/' (an empty folder stays empty).
    // Written through setDataFolders at start-up, before the folder scan; default: empty.
    TString baseFolder;
    TString userFolder;
    // Zeroes the per-frame input deltas behind the script variables mousewheeldelta, mouseyaw
    // and mousepitch; the script universe calls it after the active list has run. Provided by
    // the input handling. Default: nothing.
    void (*resetInputDeltas)() = nullptr;
    // A stable text that identifies this device. Default: defaultDeviceIdentifier() over
    // "/etc/machine-id" and the user folder (base/DeviceIdentifier.h).
    TString (*getDeviceUniqueIdentifier)() = nullptr;
    // True only while the program runs as the installer (the file-name cache and the options
    // file are then not written); asked anew at every call. Filled by the client from the
    // program's name. Default: false.
    bool (*setupProgram)() = nullptr;
    // True while the client runs hosted inside another program: the host carries the game
    // connection, the script clock follows the absolute time at every tick and the world view
    // draws nothing. Set and cleared by the connection handling. Default: false.
    bool hostedMode = false;

    // The host hooks. Defaults as their wrappers say.
    void (*setLanguage)(const char* language) = nullptr;
    int (*hidesCursor)(const void* pointerRecord, const void* cursor) = nullptr;
    void (*setWindowMode)(const char* mode) = nullptr;
    void (*setFullScreenMode)(const char* mode) = nullptr;
    void (*setBusy)(int flag) = nullptr;
    // Read through host_showMessageBox by the message box, which shows its own dialog without it.
    void (*showMessageBox)(const char* title, const char* text, bool quit) = nullptr;
    void (*openURL)(const char* url, bool flag) = nullptr;
    void (*openURLInWindow)(const char* url, int width, int height) = nullptr;
    void (*setConnectionMessage)(const char* message) = nullptr;
    void (*connect)(const char* host, int port, int udpPort) = nullptr;
    void (*sendText)(const char* sender, const char* command, const char* option, const char* data) = nullptr;
    void* (*createShapeObject)() = nullptr;
    void* (*getHostObject)() = nullptr;
    void (*sendRequest)(const char* command, const char* parameters) = nullptr;
    void (*beforeScriptTick)() = nullptr;
    void (*onGameWorldCleared)() = nullptr;
    void (*releaseHandle)(void* handle) = nullptr;
    double (*getGroundHeight)(double x, double y) = nullptr;
    void (*mapFileName)(const TString& name) = nullptr;
    bool (*setPendingRequests)(bool pending) = nullptr;
    int (*isApplicationActive)() = nullptr;
    int (*allowParticleMove)() = nullptr;
    void (*quit)() = nullptr;
    void (*onFirstGui)() = nullptr;
    // Read directly by the client's host_selectPath, which answers false without it.
    void (*selectPath)(const char* objectName, const char* nativePath) = nullptr;
};

PlatformHooks& platformHooks();

// The setters: each stores its hook and returns it.
decltype(PlatformHooks::setLanguage) setSetLanguage(decltype(PlatformHooks::setLanguage) hook);
decltype(PlatformHooks::hidesCursor) setHidesCursor(decltype(PlatformHooks::hidesCursor) hook);
decltype(PlatformHooks::setWindowMode) setSetWindowMode(decltype(PlatformHooks::setWindowMode) hook);
decltype(PlatformHooks::setFullScreenMode) setSetFullScreenMode(
    decltype(PlatformHooks::setFullScreenMode) hook);
decltype(PlatformHooks::setBusy) setSetBusy(decltype(PlatformHooks::setBusy) hook);
decltype(PlatformHooks::showMessageBox) setShowMessageBox(decltype(PlatformHooks::showMessageBox) hook);
decltype(PlatformHooks::openURL) setOpenURL(decltype(PlatformHooks::openURL) hook);
decltype(PlatformHooks::openURLInWindow) setOpenURLInWindow(decltype(PlatformHooks::openURLInWindow) hook);
decltype(PlatformHooks::setConnectionMessage) setSetConnectionMessage(
    decltype(PlatformHooks::setConnectionMessage) hook);
decltype(PlatformHooks::connect) setConnect(decltype(PlatformHooks::connect) hook);
decltype(PlatformHooks::sendText) setSendText(decltype(PlatformHooks::sendText) hook);
decltype(PlatformHooks::createShapeObject) setCreateShapeObject(
    decltype(PlatformHooks::createShapeObject) hook);
decltype(PlatformHooks::getHostObject) setGetHostObject(decltype(PlatformHooks::getHostObject) hook);
decltype(PlatformHooks::sendRequest) setSendRequest(decltype(PlatformHooks::sendRequest) hook);
decltype(PlatformHooks::beforeScriptTick) setBeforeScriptTick(decltype(PlatformHooks::beforeScriptTick) hook);
decltype(PlatformHooks::onGameWorldCleared) setOnGameWorldCleared(
    decltype(PlatformHooks::onGameWorldCleared) hook);
decltype(PlatformHooks::releaseHandle) setReleaseHandle(decltype(PlatformHooks::releaseHandle) hook);
decltype(PlatformHooks::getGroundHeight) setGetGroundHeight(decltype(PlatformHooks::getGroundHeight) hook);
decltype(PlatformHooks::mapFileName) setMapFileName(decltype(PlatformHooks::mapFileName) hook);
decltype(PlatformHooks::setPendingRequests) setSetPendingRequests(
    decltype(PlatformHooks::setPendingRequests) hook);
decltype(PlatformHooks::isApplicationActive) setIsApplicationActive(
    decltype(PlatformHooks::isApplicationActive) hook);
decltype(PlatformHooks::allowParticleMove) setAllowParticleMove(
    decltype(PlatformHooks::allowParticleMove) hook);
decltype(PlatformHooks::quit) setQuit(decltype(PlatformHooks::quit) hook);
decltype(PlatformHooks::onFirstGui) setOnFirstGui(decltype(PlatformHooks::onFirstGui) hook);
decltype(PlatformHooks::selectPath) setSelectPath(decltype(PlatformHooks::selectPath) hook);

// The wrappers, with each hook's default.
// Nothing.
void host_setLanguage(const TString& language);
// 1: the host draws the pointer, the canvas does not.
int host_hidesCursor(const void* pointerRecord, const void* cursor);
// Nothing. The main window tells its size ("WIDTHxHEIGHT") here when it is made or resized.
void host_setWindowMode(const TString& mode);
void host_setFullScreenMode(const TString& mode);
// Busy indicator: 1 while a long folder scan runs, 0 when it ends. Nothing.
void host_setBusy(int flag);
// False (the engine shows its own message box); true when the host showed it.
bool host_showMessageBox(const TString& title, const TString& text, bool quit);
// Nothing.
void host_openURL(const TString& url, bool flag);
void host_openURLInWindow(const TString& url, int width, int height);
void host_setConnectionMessage(const TString& message);
// Nothing: no connection is made.
void host_connect(const TString& host, int port, int udpPort);
void host_sendText(const TString& sender, const TString& command, const TString& option, const TString& data);
// Null.
void* host_createShapeObject();
// Null: the engine's own object is used.
void* host_getHostObject();
// Nothing.
void host_sendRequest(const TString& command, const TString& parameters);
// Called by the script universe at every tick, for a host program that embeds the client.
void host_beforeScriptTick();
void host_onGameWorldCleared();
void host_releaseHandle(void* handle);
// 0.0.
double host_getGroundHeight(double x, double y);
// A file was written, received or deleted (name of the file). Nothing.
void host_mapFileName(const TString& name);
// The flag.
bool host_setPendingRequests(bool pending);
// 1.
int host_isApplicationActive();
int host_allowParticleMove();
// Ends the process at once with status 0 (standard output flushed, no static destructors: the
// network thread may still run).
void host_quit();
// Nothing.
void host_onFirstGui();

void host_resetInputDeltas();
TString getDeviceUniqueIdentifier();
bool isNotSetupProgram();
bool hostedMode();

// Writes both data folders into the platform table, normalised as described there. The folder
// helpers only read them.
void setDataFolders(const TString& baseFolder, const TString& userFolder);
const TString& getBaseFolder();
const TString& getUserFolder();

// --- the network client ---------------------------------------------------------------------
// Until it lands the engine runs offline: nothing is requested and there is no connection.

struct NetworkHooks {
    // The name of the game server the client is connected to; the network client keeps it here.
    // Default: empty.
    TString serverName;
    // Asks the current game server for a missing file (by file name). Default: nothing.
    void (*requestFile)(const TString& name) = nullptr;
    // Asks the current game server whether a newer version of an indexed file exists.
    // Default: nothing.
    void (*requestFileUpdate)(const TString& name) = nullptr;
    // The current client forgets that the server reported the file as missing. Default: nothing.
    void (*clearFileNotFound)(const TString& name) = nullptr;
    // While a game-server connection object exists: true, with the last server time the server
    // sent (5-second units counted from 2001-02-01 17:33:34 UTC; 0 before any was sent).
    // Default: false (no connection).
    bool (*clientServerTime)(int32_t& serverTime) = nullptr;
    // Whether a game-server connection object exists now. Default: false.
    bool (*hasClient)() = nullptr;
    // The option word the current server sent (bit 0: the offline script cache may be written).
    // Default: 0 (and 0 whenever hasClient says no client).
    uint32_t (*clientOptions)() = nullptr;
    // Asks the current server for a class's code, giving the CRC-32 of the cached copy's body (0
    // for none). Default: nothing.
    void (*requestClass)(const TString& name, uint32_t crc) = nullptr;
};

NetworkHooks& networkHooks();

void requestFile(const TString& name);
void requestFileUpdate(const TString& name);
void clearFileNotFound(const TString& name);
// The current server name (the table's serverName).
TString& currentServerName();
// 2 when the current server name is "Offline", 1 when its lower-cased form begins with "login",
// 0 otherwise.
int isOfflineOrLoginServer();
// The server time of the connection: false (serverTime untouched) without a connection or hook.
bool clientServerTime(int32_t& serverTime);
// Whether a game-server connection exists.
bool hasClientConnection();
// The current server's option word; 0 without a connection.
uint32_t clientOptionWord();
// Nothing without a connection.
void requestClass(const TString& name, uint32_t crc);

// --- graphics -------------------------------------------------------------------------------

// Width and height of an image in pixels.
struct ImageSize {
    int32_t width = 0;
    int32_t height = 0;
};

struct GraphicsHooks {
    // The main window's lines of graphics information (renderer, driver); null when there are
    // none. Default: null.
    const TStringList* (*graphicsInformationLines)() = nullptr;
    // Empties the global image, font and sound-effect caches. Default: nothing.
    void (*freeAllResources)() = nullptr;
    // The size of the named image, loaded through the image cache when needed; 0 × 0 when there
    // is no such image. Default: 0 × 0.
    ImageSize (*imageSize)(const TString& name) = nullptr;
};

GraphicsHooks& graphicsHooks();

const TStringList* graphicsInformationLines();
void freeAllResources();
ImageSize imageSizeOf(const TString& name);

// --- the script built-in library ------------------------------------------------------------

struct LibraryHooks {
    // A pseudo-random integer from the smaller to the larger of a and b, both included.
    // Default: the process-wide generator's next value (base/MathUtil.h) modulo the range size.
    int (*randomInt)(int a, int b) = nullptr;
    // A random number between two bounds. Default: the lower bound.
    double (*randomDouble)(double a, double b) = nullptr;
    // A region of non-overlapping rectangles, for the developer benchmark: created, given
    // rectangles, then deleted. Default: no region (null) and nothing happens.
    void* (*newRegion)() = nullptr;
    void (*regionAddRect)(void* region, double left, double top, double width, double height) = nullptr;
    void (*deleteRegion)(void* region) = nullptr;
};

LibraryHooks& libraryHooks();

int randomInt(int a, int b);
double vmRandomDouble(double a, double b);
void* newRegion();
void regionAddRect(void* region, double left, double top, double width, double height);
void deleteRegion(void* region);

// --- the script object model ----------------------------------------------------------------
// Engine events raised on the current script universe; nothing happens without one.

struct ScriptHooks {
    // "onLevelFileUpdated" with the file's name ("s"). Default: nothing.
    void (*levelFileUpdated)(const TString& name) = nullptr;
    // True when the current universe exists and catches "onLogMessage". Default: false (the
    // records stay queued).
    bool (*catchesLogMessages)() = nullptr;
    // Raises "onLogMessage" with the record on the current universe. Default: nothing.
    void (*deliverLogRecord)(const TLogRecord& record) = nullptr;
    // "onTranslationUpdated" with the domain of an updated catalogue. Default: nothing.
    void (*translationUpdated)(const TString& domain) = nullptr;
};

ScriptHooks& scriptHooks();

void raiseLevelFileUpdated(const TString& name);
// False unless both log entries are set and the universe catches the event.
bool scriptCatchesLogMessages();
void deliverLogRecord(const TLogRecord& record);
void raiseTranslationUpdated(const TString& domain);
