// What the foundation needs from the client application, reached through one table of hooks.
//
// The foundation is built before the client, the platform shell, the script universe, the
// translations and the caches exist, so each service here has a safe default (nothing happens,
// or the answer that suits a plain client run) and the subsystem that owns the service installs
// its hook when it starts. Tests replace hooks with recording fakes and call resetHostHooks()
// afterwards. Everything here is used from the game thread only.
#pragma once

#include "base/TString.h"

struct HostHooks {
    // Busy indicator: 1 while a long folder scan runs, 0 when it ends.
    // Installed by the platform shell; default: nothing.
    void (*setBusy)(int flag) = nullptr;
    // A file was written, received or deleted (name of the file).
    // Installed by the platform shell; default: nothing.
    void (*fileUpdated)(const TString& name) = nullptr;
    // Called by the script universe after every tick.
    // Installed by a host program that embeds the client; default: nothing.
    void (*afterScriptTick)() = nullptr;
    // Zeroes the per-frame input deltas behind the script variables mousewheeldelta, mouseyaw
    // and mousepitch; the script universe calls it after the active list has run.
    // Installed by the client's input handling; default: nothing.
    void (*resetInputDeltas)() = nullptr;
    // Reloads an updated translation catalogue (lower-case file name).
    // Installed by the client together with the translations; default: nothing.
    void (*reloadTranslationFile)(const TString& lowerFileName) = nullptr;
    // Empties the global image, font and sound-effect caches.
    // Installed by the client once graphics and sound exist; default: nothing.
    void (*freeAllResources)() = nullptr;
    // True only while the program runs as the installer (the file-name cache is then not
    // written). Set by the client at start-up; default: false.
    bool setupProgram = false;
    // True while the client runs hosted inside another program (the script clock then follows
    // the absolute time at every tick). Set by the host program; default: false.
    bool hostedMode = false;
};

// The process-wide table; subsystems set their fields directly.
HostHooks& hostHooks();
// Back to every default (tests).
void resetHostHooks();

// The calls the foundation makes; each does nothing when its hook is not set.
void host_setBusy(int flag);
void host_fileUpdated(const TString& name);
void host_afterScriptTick();
void host_resetInputDeltas();
void reloadTranslationFile(const TString& lowerFileName);
void freeAllResources();
bool isNotSetupProgram();
bool hostedMode();

// The two data folders. The platform layer sets them at start-up, before the folder scan;
// tests point them at temporary folders. Both are stored with every '\' written as '/' and a
// final '/' added when missing (an empty folder stays empty). The folder helpers only read them.
void setDataFolders(const TString& baseFolder, const TString& userFolder);
// The application's own folder (read-only data), ending with '/'.
const TString& getBaseFolder();
// The writable user ("Documents") folder, ending with '/'.
const TString& getUserFolder();
