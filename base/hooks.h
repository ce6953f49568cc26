// What the foundation, and the folders built on it, need of subsystems built later: seams
// (base/Seam.h), one interface per providing folder. Each interface's bodies are the safe answers
// (nothing happens, an empty result, the answer that suits a plain client run) while its provider
// has not landed; the provider's install<Folder>() installs it, tests swap in recorders with
// testing/ScopedSeam.h. Game thread only.
//
//   HostProgram        platform/ (installPlatform)     ImageSizes        graphics/ (installGraphics)
//   DeviceIdentity     none: a test harness's own      GraphicsResources session/ (installSession)
//   ProgramKind        client/ (installClient)         BuiltInLibrary    scriptlib/ (installScriptLib)
//   InputDeltas        session/ (installSession)       ScriptEvents      script/ (installScript)
//   GameServer         net/ (installNet)
//
// Nothing here names a type of a later folder: an entry that must pass a script object lives in
// script/hooks.h or higher, and an object of a later folder passes as `void*`.
#pragma once

#include <cstdint>

#include "base/Seam.h"
#include "base/TString.h"

class TStringList;
struct TLogRecord;

// --- the platform layer (the program around the engine) -------------------------------------

// What the program around the engine set, kept here as plain values (no provider answers them).
struct HostState {
    // The application's own folder (read-only data) and the writable user ("Documents") folder,
    // each stored with every '\' written as '/' and a final '/' (an empty folder stays empty).
    // Written through setDataFolders at start-up, before the folder scan; empty at first.
    TString baseFolder;
    TString userFolder;
    // True while the client runs hosted inside another program: the host carries the game
    // connection, the script clock follows the absolute time at every tick and the world view
    // draws nothing. Set and cleared by the connection handling. False at first.
    bool hostedMode = false;
};

HostState& hostState();
bool hostedMode();

// Writes both data folders into the host state, normalised as described there. The folder
// helpers only read them.
void setDataFolders(const TString& baseFolder, const TString& userFolder);
const TString& getBaseFolder();
const TString& getUserFolder();

// How the engine reaches the program that runs it: the platform shell, or a host program that
// carries the game connection in hosted mode. Provided by platform/ (installPlatform). A cursor,
// a shape, the host's object and a handle stay `void*` here: their types belong to later folders
// or to the host program, which the foundation may not name.
class HostProgram {
public:
    virtual ~HostProgram() = default;
    // Nothing.
    virtual void setLanguage(const TString& language) {}
    // 1: the host draws the pointer, the canvas does not.
    virtual int hidesCursor(const void* pointerRecord, const void* cursor) { return 1; }
    // Nothing. The main window tells its size ("WIDTHxHEIGHT") here when it is made or resized.
    virtual void setWindowMode(const TString& mode) {}
    virtual void setFullScreenMode(const TString& mode) {}
    // Busy indicator: 1 while a long folder scan runs, 0 when it ends. Nothing.
    virtual void setBusy(int flag) {}
    // True when the host showed the message box; false (the default) lets the engine show its
    // own dialog.
    virtual bool showMessageBox(const TString& title, const TString& text, bool quit) { return false; }
    // Nothing.
    virtual void openURL(const TString& url, bool flag) {}
    virtual void openURLInWindow(const TString& url, int width, int height) {}
    virtual void setConnectionMessage(const TString& message) {}
    // Nothing: no connection is made.
    virtual void connect(const TString& host, int port, int udpPort) {}
    virtual void sendText(const TString& sender, const TString& command, const TString& option,
                          const TString& data) {}
    // Null.
    virtual void* createShapeObject() { return nullptr; }
    // Null: the engine's own object is used.
    virtual void* getHostObject() { return nullptr; }
    // The host's script object that stands for an engine player in hosted mode. Null: the player
    // stands for itself.
    virtual void* hostObjectForPlayer(void* player) { return nullptr; }
    // Nothing.
    virtual void sendRequest(const TString& command, const TString& parameters) {}
    // Called by the script universe at every tick, for a host program that embeds the client.
    virtual void beforeScriptTick() {}
    virtual void onGameWorldCleared() {}
    virtual void releaseHandle(void* handle) {}
    // 0.0.
    virtual double getGroundHeight(double x, double y) { return 0.0; }
    // A file was written, received or deleted (name of the file). Nothing.
    virtual void mapFileName(const TString& name) {}
    // The flag.
    virtual bool setPendingRequests(bool pending) { return pending; }
    // Whether files are being asked for from a 3D server, for the host's download indication.
    // Nothing.
    virtual void setDownloading(bool downloading) {}
    // 1.
    virtual int isApplicationActive() { return 1; }
    virtual int allowParticleMove() { return 1; }
    // Ends the process at once with status 0 (standard output flushed, no static destructors: the
    // network thread may still run).
    virtual void quit();
    // Nothing.
    virtual void onFirstGui() {}
    // True when the host took the path chosen for the named object (the path in the platform's
    // form); false (the default) when there is no host to take it.
    virtual bool selectPath(const TString& objectName, const char* nativePath) { return false; }
};

inline HostProgram& hostProgram() {
    return Seam<HostProgram>::get();
}

// A stable text that identifies this device. No provider in the client; a test harness gives a
// fixed one.
class DeviceIdentity {
public:
    virtual ~DeviceIdentity() = default;
    // Default: defaultDeviceIdentifier() over "/etc/machine-id" and the user folder
    // (base/DeviceIdentifier.h).
    virtual TString deviceUniqueIdentifier();
};

inline DeviceIdentity& deviceIdentity() {
    return Seam<DeviceIdentity>::get();
}

// Whether the program runs as the installer. Provided by client/ (installClient).
class ProgramKind {
public:
    virtual ~ProgramKind() = default;
    // True only while the program runs as the installer (the file-name cache and the options
    // file are then not written); asked anew at every call. Default: false.
    virtual bool setupProgram() { return false; }
};

inline ProgramKind& programKind() {
    return Seam<ProgramKind>::get();
}

// The input handling's per-frame state. Provided by session/ (installSession).
class InputDeltas {
public:
    virtual ~InputDeltas() = default;
    // Zeroes the per-frame input deltas behind the script variables mousewheeldelta, mouseyaw
    // and mousepitch; the script universe calls it after the active list has run. Default:
    // nothing.
    virtual void resetInputDeltas() {}
};

inline InputDeltas& inputDeltas() {
    return Seam<InputDeltas>::get();
}

// --- the network client ---------------------------------------------------------------------
// Until it lands the engine runs offline: nothing is requested and there is no connection.
// Provided by net/ (installNet).

class GameServer {
public:
    virtual ~GameServer() = default;
    // Asks the current game server for a missing file (by file name). Default: nothing.
    virtual void requestFile(const TString& name) {}
    // Asks the current game server whether a newer version of an indexed file exists.
    // Default: nothing.
    virtual void requestFileUpdate(const TString& name) {}
    // The current client forgets that the server reported the file as missing. Default: nothing.
    virtual void clearFileNotFound(const TString& name) {}
    // While a game-server connection object exists: true, with the last server time the server
    // sent (5-second units counted from 2001-02-01 17:33:34 UTC; 0 before any was sent).
    // Default: false, serverTime untouched (no connection).
    virtual bool clientServerTime(int32_t& serverTime) { return false; }
    // Whether a game-server connection object exists now. Default: false.
    virtual bool hasClient() { return false; }
    // The option word the current server sent (bit 0: the offline script cache may be written);
    // asked only while hasClient says yes. Default: 0.
    virtual uint32_t clientOptions() { return 0; }
    // Asks the current server for a class's code, giving the CRC-32 of the cached copy's body (0
    // for none); asked only while hasClient says yes. Default: nothing.
    virtual void requestClass(const TString& name, uint32_t crc) {}
};

inline GameServer& gameServer() {
    return Seam<GameServer>::get();
}

// The name of the game server the client is connected to; the network client keeps it here.
// Empty at start.
TString& currentServerName();
// 2 when the current server name is "Offline", 1 when its lower-cased form begins with "login",
// 0 otherwise.
int isOfflineOrLoginServer();

// --- graphics -------------------------------------------------------------------------------

// Width and height of an image in pixels.
struct ImageSize {
    int32_t width = 0;
    int32_t height = 0;
};

// The image cache's sizes. Provided by graphics/ (installGraphics).
class ImageSizes {
public:
    virtual ~ImageSizes() = default;
    // The size of the named image, loaded through the image cache when needed; 0 × 0 when there
    // is no such image. Default: 0 × 0.
    virtual ImageSize imageSize(const TString& name) { return ImageSize(); }
};

inline ImageSizes& imageSizes() {
    return Seam<ImageSizes>::get();
}

// The caches and the main window as a whole. Provided by session/ (installSession).
class GraphicsResources {
public:
    virtual ~GraphicsResources() = default;
    // The main window's lines of graphics information (renderer, driver); null when there are
    // none. Default: null.
    virtual const TStringList* graphicsInformationLines() { return nullptr; }
    // Empties the global image, font and sound-effect caches. Default: nothing.
    virtual void freeAllResources() {}
};

inline GraphicsResources& graphicsResources() {
    return Seam<GraphicsResources>::get();
}

// --- the script built-in library ------------------------------------------------------------
// Provided by scriptlib/ (installScriptLib). A region stays `void*` here: its type belongs to
// scriptlib/, which the foundation may not name.

class BuiltInLibrary {
public:
    virtual ~BuiltInLibrary() = default;
    // A pseudo-random integer from the smaller to the larger of a and b, both included.
    // Default: the process-wide generator's next value (base/MathUtil.h) modulo the range size.
    virtual int randomInt(int a, int b);
    // A random number between two bounds. Default: the lower bound.
    virtual double randomDouble(double a, double b) { return a < b ? a : b; }
    // A region of non-overlapping rectangles, for the developer benchmark: created, given
    // rectangles, then deleted. Default: no region (null) and nothing happens. The region given
    // to regionAddRect and deleteRegion may be null: nothing happens then.
    virtual void* newRegion() { return nullptr; }
    virtual void regionAddRect(void* region, double left, double top, double width, double height) {}
    virtual void deleteRegion(void* region) {}
};

inline BuiltInLibrary& builtInLibrary() {
    return Seam<BuiltInLibrary>::get();
}

// --- the script object model ----------------------------------------------------------------
// Engine events raised on the current script universe; nothing happens without one. Provided by
// script/ (installScript).

class ScriptEvents {
public:
    virtual ~ScriptEvents() = default;
    // "onLevelFileUpdated" with the file's name ("s"). Default: nothing.
    virtual void levelFileUpdated(const TString& name) {}
    // True when the current universe exists and catches "onLogMessage"; a provider that says
    // true delivers the records through deliverLogRecord. Default: false (the records stay
    // queued).
    virtual bool catchesLogMessages() { return false; }
    // Raises "onLogMessage" with the record on the current universe. Default: nothing.
    virtual void deliverLogRecord(const TLogRecord& record) {}
    // "onTranslationUpdated" with the domain of an updated catalogue. Default: nothing.
    virtual void translationUpdated(const TString& domain) {}
};

inline ScriptEvents& scriptEvents() {
    return Seam<ScriptEvents>::get();
}
