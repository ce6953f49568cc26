// The start-up and the session: the data folders, the one-time session set-up with its steps,
// the local player(s) and the defaults the game object applies. The state these set, which the
// world's folders read, is client/SessionState.h. Game thread only; everything here runs before the first
// frame unless it says otherwise.
#pragma once

#include "base/TString.h"
#include "client/SessionState.h"

class TGame;
class TKelnoVar;
class TPlayer;

// --- start-up --------------------------------------------------------------------------------

// Stores the data folder (the application's own, read-only) and the user folder. Separators
// become '/', both end in '/'; without a user folder it is "Documents" beside the data folder.
// Logs "Data directory: " and, when the two differ, "User data directory: " (category "files").
void setupDataDirectories(const TString& dataFolder, const TString& userFolder = TString());

// The client side of the engine start: sessionInit of the program path. The caller has installed
// the engine (installEngine(), or a test's prefix of the start-up list through session/) first.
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

// The local player an entry of the local players' list is; null for anything else (which then
// has no frame, view or account).
TPlayer* asLocalPlayer(TKelnoVar* object);
