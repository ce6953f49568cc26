// The client's start-up and session: the data folders, the one-time session set-up with its
// steps, the local player(s), the defaults the game object applies, the path conversions, and
// the small globals these keep. Game thread only; everything here runs before the first frame
// unless it says otherwise.
#pragma once

#include "base/TString.h"

class TGame;
class TKelnoVar;
class TList;

// --- globals ---------------------------------------------------------------------------------

// The program path given at start; set by sessionInit only while empty.
extern TString programPath;
// The three login-server hosts, in the order they are tried, and their port. The platform sets
// them before clientStart through setLoginServers; sessionInit takes them over.
extern TString loginHosts[3];
extern int loginPort;
extern bool sessionInitialised;
// Standard sprites and player status icons (script variables spritesimage, statusimage).
extern TString spritesimage;
extern TString statusimage;
// Bomb images drawn for players; set by initGameDefaults outside hosted mode.
extern TString bombImage1;
extern TString bombImage2;
// The reserved file name received files and update packages are compared with (no case).
extern const TString platformIdentifier;
// The script variables waterheight (tiles) and gravity.
extern double waterheight;
extern double gravity;

// The user's local players (TKelnoVar*, owned here, in creation order); never loses its first
// entry once made.
TList& localPlayers();
// Entry 0 of localPlayers, or null before the local player exists.
TKelnoVar* localPlayer();

// What the platform passes for the login servers; sessionInit uses these. Defaults:
// "127.0.0.1", "", "", port 14900.
void setLoginServers(const TString& first, const TString& second, const TString& third, int port);

// --- start-up --------------------------------------------------------------------------------

// Stores the data folder (the application's own, read-only) and the user folder. Separators
// become '/', both end in '/'; without a user folder it is "Documents" beside the data folder.
// Logs "Data directory: " and, when the two differ, "User data directory: " (category "files").
void setupDataDirectories(const TString& dataFolder, const TString& userFolder = TString());

// The client side of the engine start: sessionInit of the program path. The caller has installed
// the engine (installEngine(), or a test's prefix of the start-up list through client/) first.
// Always true.
bool clientStart(const TString& path);
// The session set-up; the first call does it all, later calls only hand the window modes to the
// host and run initScripting again. Always true.
bool sessionInit(const TString& path);
// Makes the local player (called once by sessionInit).
void createLocalPlayer();
// The defaults the game object applies when it is made.
void initGameDefaults();
// Every local player rebuilds, or frees, its tile buffers.
void rebuildPlayerViews(TGame* game);
void freePlayerViews();
// The same, only while a game object exists.
void rebuildPlayerViewsIfWorldView();
void freePlayerViewsIfWorldView();

// Asks the host to let the user choose a folder: true when the host has the hook (it gets the
// object name and the native path), false without.
bool host_selectPath(const TString& objectName, const TString& path);

// The path in the engine's form and in the host's form (both "/" here). The characters stay
// valid until the end of the frame (clearPathScratch).
const char* toInternalPath(const TString& path);
const char* toNativePath(const TString& path);
// Forgets every text the conversions handed out this frame (endFrame).
void clearPathScratch();

// Whether the program runs as its installer: its file name, lower-cased, holds "setup".
bool programIsSetup();
