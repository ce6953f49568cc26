// What the client controller needs of subsystems built after it: one table per providing
// subsystem, and the step table of the client's own later parts.
//
// Every entry starts empty and every call goes through the forwarding function below its table,
// which gives the safe answer (nothing happens, an empty result, the answer of a client with no
// connection, no level, no player and no GUI) while the provider has not landed. Only the
// provider's install<Folder>() writes its table; tests swap tables with testing/ScopedHooks.h.
// Game thread only, except where an entry says otherwise.
//
// Adding a slot: put it in its provider's table with a comment that gives its default, and add
// the forwarding function (with that default) below the table and in hooks.cpp.
#pragma once

#include <cstdint>

#include "base/TString.h"
#include "scriptlib/Geometry.h"

class GuiCanvas;
class TGame;
class TKelnoVar;
class TList;

// --- the client's own later parts: the session steps -----------------------------------------
// Steps that sessionInit, the TGame and Game_Timer run and that the key bindings, the options
// file, the login data, the languages, the URL cache, the account lists and the connection
// handling provide. Filled by installClientSettings() (key bindings, options, login data,
// languages), installClient() (connection handling, messages) and installNet() (URL cache,
// account lists).

struct SessionSteps {
    // --- key bindings (installClientSettings) ---
    // The default key bindings. Default: nothing.
    void (*initControlBindings)() = nullptr;

    // --- options (installClientSettings) ---
    // Reads the options file of the user folder. Default: nothing (the built-in defaults stay).
    void (*loadGameConfig)() = nullptr;

    // --- login data (installClientSettings) ---
    // Reads the nickname, account name and password. Default: nothing.
    void (*loginInfo_load)() = nullptr;
    // The login record's texts get fresh buffers (every frame). Default: nothing.
    void (*loginInfo_renewBuffers)() = nullptr;
    // The stored nickname. Default: empty.
    TString (*loginInfo_getNickname)() = nullptr;

    // --- languages (installClientSettings) ---
    // Chooses the language and loads its catalogues. Default: nothing.
    void (*loadLanguage)() = nullptr;

    // --- URL cache and account lists (installNet) ---
    // Reads "URLCACHE.txt" of the user folder. Default: nothing.
    void (*loadURLCache)() = nullptr;
    // Writes the URL cache when a save is pending and due (force: even when none is pending;
    // now: without waiting for the due time). Default: nothing.
    void (*saveURLCache)(bool force, bool now) = nullptr;
    // Read the muted, buddy and ignored account lists. Default: nothing.
    void (*loadMutedAccounts)() = nullptr;
    void (*loadBuddyAccounts)() = nullptr;
    void (*loadIgnoredAccounts)() = nullptr;

    // --- connection handling and messages (installClient) ---
    // A closed connection: message, alert or the next login host. Default: nothing.
    void (*handleDisconnect)(TGame* game, bool showMessage) = nullptr;
    // Shows a message box (title, text; quit: the program ends when it is closed).
    // Default: the text is logged (category "gui").
    void (*showMessageBox)(const TString& title, const TString& text, bool quit) = nullptr;
    // Opens the account web page once its delay has passed. Default: nothing.
    void (*openPendingWebPage)(TGame* game) = nullptr;
};

SessionSteps& sessionSteps();

void initControlBindings();
void loadGameConfig();
void loginInfo_load();
void loginInfo_renewBuffers();
TString loginInfo_getNickname();
void loadLanguage();
void loadURLCache();
void saveURLCache(bool force, bool now);
void loadMutedAccounts();
void loadBuddyAccounts();
void loadIgnoredAccounts();
void handleDisconnect(TGame* game, bool showMessage);
void showMessageBox(const TString& title, const TString& text, bool quit);
void openPendingWebPage(TGame* game);

// --- the network client (installNet) ---------------------------------------------------------
// Until it lands there is no connection: nothing connects, nothing is sent, no remote player is
// known. The connection entries act on the current connection object and do nothing without
// one (base/hooks.h hasClientConnection tells whether one exists).

struct ClientNetworkHooks {
    // Replaces the connection by a new one to the server (name with an optional "3 " prefix);
    // whether a connect was started. Default: false.
    bool (*connectToServer)(const TString& name, const TString& host, int port) = nullptr;
    // The name (without prefix), host and port of the last game-server connection.
    // Defaults: empty, empty, 0.
    TString (*lastServerName)() = nullptr;
    TString (*lastServerHost)() = nullptr;
    int (*lastServerPort)() = nullptr;
    // The player-list icon names (comma list). Default: nothing.
    void (*setPlayerListIcons)(const TString& names) = nullptr;
    // Fills the staff tag list. Default: nothing.
    void (*initStaffTags)() = nullptr;

    // The connection. Each default: false, 0 or nothing.
    // A reconnect was asked for.
    bool (*reconnectRequested)() = nullptr;
    // Handles every packet received since the last call (may replace or delete the connection).
    void (*dispatchReceivedPackets)() = nullptr;
    bool (*closed)() = nullptr;
    // Marks the connection closed and puts its socket into the closed state (2).
    void (*closeConnection)() = nullptr;
    void (*retryFileRequests)() = nullptr;
    void (*pollUDP)() = nullptr;
    bool (*hasUDPSocket)() = nullptr;
    // Frames polled without a datagram; -1 once one arrived or the warning was given.
    int (*udpSilentPolls)() = nullptr;
    void (*setUdpSilentPolls)(int polls) = nullptr;
    // The socket's state (4 connecting, 5 connected, 6 listening, 1 and 2 failed or closed);
    // 0 without a socket.
    int (*socketState)() = nullptr;
    // Absolute time at which the connect started.
    double (*connectStartTime)() = nullptr;
    // Sends what was queued during the frame.
    void (*flush)() = nullptr;
    // Packet 154: sender, kind, option, then the data text.
    void (*sendText)(const TString& sender, const TString& kind, const TString& option,
                     const TString& data) = nullptr;
    // The bytes received and sent since the last call: each counter is exchanged with 0
    // atomically, so counts the network thread adds meanwhile go to the next second.
    // Any thread. Default: 0, 0.
    void (*takeByteCounts)(int64_t& received, int64_t& sent) = nullptr;

    // Every known remote player, also those that left (TKelnoVar* entries, not owned by the
    // caller). Default: null (the forwarding function gives an empty list).
    TList* (*allPlayersList)() = nullptr;
    // Takes the player out of that list and deletes it. Default: nothing.
    void (*deleteKnownPlayer)(TKelnoVar* player) = nullptr;
};

ClientNetworkHooks& clientNetworkHooks();

bool connectToServer(const TString& name, const TString& host, int port);
TString lastServerName();
TString lastServerHost();
int lastServerPort();
void setPlayerListIcons(const TString& names);
void initStaffTags();
bool clientReconnectRequested();
void clientDispatchReceivedPackets();
bool clientClosed();
void clientCloseConnection();
void clientRetryFileRequests();
void clientPollUDP();
bool clientHasUDPSocket();
int clientUdpSilentPolls();
void clientSetUdpSilentPolls(int polls);
int clientSocketState();
double clientConnectStartTime();
void clientFlush();
void clientSendText(const TString& sender, const TString& kind, const TString& option, const TString& data);
void takeByteCounts(int64_t& received, int64_t& sent);
// Never null.
TList* allPlayersList();
void deleteKnownPlayer(TKelnoVar* player);

// --- animation objects (installAnim) ---------------------------------------------------------
// No slots yet.

// --- levels (installLevel) -------------------------------------------------------------------
// Until they land there is no tileset and no tile definition.

struct ClientLevelHooks {
    // Chooses and loads the tileset of the local player's level. Default: nothing.
    void (*updateTileset)() = nullptr;
    // The script array groundheights back to its defaults. Default: nothing.
    void (*resetGroundHeights)() = nullptr;
    // Reloads the tile definitions when marked, and saves changed ones. Default: nothing.
    void (*reloadTileDefinitionsIfMarked)() = nullptr;
};

ClientLevelHooks& clientLevelHooks();

void updateTileset();
void resetGroundHeights();
void reloadTileDefinitionsIfMarked();

// --- players, NPCs and weapons (installActors) -----------------------------------------------
// Player ids and the player identity are in ActorHooks (script/hooks.h). Each entry does
// nothing, or answers empty, for a null player.

struct ClientActorHooks {
    // The 31 standard animation names back to their defaults. Default: nothing.
    void (*resetStandardAnimations)() = nullptr;
    void (*setNick)(TKelnoVar* player, const TString& nick) = nullptr;
    // A remote player's unread private message. Default: empty.
    TString (*waitingPMText)(TKelnoVar* player) = nullptr;
    // Unix time in whole seconds at which a remote player left. Default: 0.
    int64_t (*leaveTime)(TKelnoVar* player) = nullptr;
    void (*setUpdatedThisFrame)(TKelnoVar* player, bool updated) = nullptr;
    // The per-frame idle upkeep of a remote player. Default: nothing.
    void (*idleStep)(TKelnoVar* player) = nullptr;
};

ClientActorHooks& clientActorHooks();

void resetStandardAnimations();
void setNick(TKelnoVar* player, const TString& nick);
TString waitingPMText(TKelnoVar* player);
int64_t leaveTime(TKelnoVar* player);
void setUpdatedThisFrame(TKelnoVar* player, bool updated);
void idleStep(TKelnoVar* player);

// --- the local player and the world view (installPlayer) -------------------------------------
// Until they land no local player is made. Each entry does nothing for a null player.

struct LocalPlayerHooks {
    // A new local player (the user's TPlayer); the client owns it. Default: null.
    TKelnoVar* (*newLocalPlayer)() = nullptr;
    void (*updateViewArea)(TKelnoVar* player) = nullptr;
    void (*initTileBuffers)(TKelnoVar* player) = nullptr;
    void (*freeTileBuffers)(TKelnoVar* player) = nullptr;
    // Resets the player; with noWarp it stays where it is.
    void (*respawn)(TKelnoVar* player, bool noWarp) = nullptr;
    // The per-frame timer: movement, level animation, projectiles, NPCs.
    void (*frameTimer)(TKelnoVar* player) = nullptr;
    // Draws the world as the player sees it into its view area.
    void (*drawView)(TKelnoVar* player) = nullptr;
    void (*setLanguage)(TKelnoVar* player, const TString& language) = nullptr;
    // The account name of the player. Default: empty.
    TString (*accountName)(TKelnoVar* player) = nullptr;
    // The player's view area in panel pixels. Default: false (viewArea untouched).
    bool (*viewArea)(TKelnoVar* player, RectI& viewArea) = nullptr;
};

LocalPlayerHooks& localPlayerHooks();

TKelnoVar* newLocalPlayer();
void updateViewArea(TKelnoVar* player);
void initTileBuffers(TKelnoVar* player);
void freeTileBuffers(TKelnoVar* player);
void respawnPlayer(TKelnoVar* player, bool noWarp);
void playerFrameTimer(TKelnoVar* player);
void drawPlayerView(TKelnoVar* player);
void setPlayerLanguage(TKelnoVar* player, const TString& language);
TString playerAccountName(TKelnoVar* player);
bool playerViewArea(TKelnoVar* player, RectI& viewArea);

// --- GUI core (installGuiCore) ---------------------------------------------------------------
// Until it lands there is no canvas: frames run the scripts and timers and draw nothing.

struct GuiCoreHooks {
    // The main canvas (the first one created); null before the first GUI. Default: null.
    GuiCanvas* (*mainCanvas)() = nullptr;
    // Whether the main canvas's dirty region is empty. Default: true.
    bool (*mainCanvasDirtyRegionEmpty)() = nullptr;
    // The canvas list, in creation order. Defaults: 0 canvases, null.
    int (*canvasCount)() = nullptr;
    GuiCanvas* (*canvasAt)(int index) = nullptr;
    // Number of child controls of a canvas. Default: 0.
    int (*canvasChildCount)(GuiCanvas* canvas) = nullptr;
    // The canvas's per-frame step (the main canvas's runs Game_Timer). Default: nothing.
    void (*processTimer)(GuiCanvas* canvas) = nullptr;
    // Deletes a canvas; it leaves the canvas list. Default: nothing.
    void (*deleteCanvas)(GuiCanvas* canvas) = nullptr;
    // Draws a canvas. Default: nothing.
    void (*renderFrame)(GuiCanvas* canvas) = nullptr;
    // Every control of the canvas releases what it no longer needs. Default: nothing.
    void (*checkFreeResources)(GuiCanvas* canvas) = nullptr;
};

GuiCoreHooks& guiCoreHooks();

GuiCanvas* mainGuiCanvas();
bool mainCanvasDirtyRegionEmpty();
int canvasCount();
GuiCanvas* canvasAt(int index);
int canvasChildCount(GuiCanvas* canvas);
void processCanvasTimer(GuiCanvas* canvas);
void deleteCanvas(GuiCanvas* canvas);
void renderCanvasFrame(GuiCanvas* canvas);
void checkCanvasFreeResources(GuiCanvas* canvas);

// --- display objects (installDisplay) --------------------------------------------------------
// No slots yet.

// --- GUI basic controls (installGuiControls) -------------------------------------------------

struct GuiControlsHooks {
    // Whether the 2D, and the 3D, world-view control exists and is awake. Default: false.
    bool (*worldView2DAwake)() = nullptr;
    bool (*worldView3DAwake)() = nullptr;
};

GuiControlsHooks& guiControlsHooks();

bool worldView2DAwake();
bool worldView3DAwake();

// --- the platform shell and sound (installPlatform) ------------------------------------------
// The host hooks are in PlatformHooks (base/hooks.h). Until the sound player lands nothing
// plays and nothing needs stopping.

struct ShellHooks {
    // Stops music, midi and the microphone and deletes the loaded sound effects. Default: nothing.
    void (*shutdownSound)() = nullptr;
    // Deletes every loaded sound effect. Default: nothing.
    void (*clearSoundCache)() = nullptr;
    // The music upkeep of the frame, when the sound player exists. Default: nothing.
    void (*updateMusic)() = nullptr;
    // The microphone quality index from the options and the players near by. Default: nothing.
    void (*updateMicrophoneQuality)() = nullptr;
};

ShellHooks& shellHooks();

void shutdownSound();
void clearSoundCache();
void updateMusic();
void updateMicrophoneQuality();
