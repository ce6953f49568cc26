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
class GuiControl;
class TBSPTree;
class TColorTransform;
class TKelnoVar;
class TList;
class TServerLevel;
class TTransform2D;

// --- records the input-routing slots pass ----------------------------------------------------

// Where a remote player stands on the maps.
struct RemotePlayerMapPlace {
    // The player's second attribute flag: not shown on maps.
    bool hiddenOnMap = false;
    // Positions in map tiles (x negative: not known).
    Point2I bigMap{-1, -1};
    Point2I minimap{-1, -1};
    // Whether the player is on the local player's big map, and its world position (tiles).
    bool onBigMap = false;
    double worldX = 0;
    double worldY = 0;
};

// --- the session steps -----------------------------------------------------------------------
// Steps that sessionInit, the TGame and Game_Timer run and that the languages, the URL cache and
// the account lists provide, and the few steps of the session (session/) that folders below it
// call. Filled by installClientSettings() (languages), installClient() (messages), installNet()
// (URL cache, account lists) and installSession() (the game GUI, shutdown, the chat line).

struct SessionSteps {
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

    // --- messages (installClient) ---
    // Shows a message box (title, text; quit: the program ends when it is closed).
    // Default: the text is logged (category "gui").
    void (*showMessageBox)(const TString& title, const TString& text, bool quit) = nullptr;

    // --- the game session (installSession) ---
    // The game shuts down before the program ends (a dialog marked to quit). Default: nothing.
    void (*shutdownBeforeQuit)() = nullptr;
    // A script's Zerazuzev_setChat (registered by installClient): the text as the chat bar hands
    // it over. Default: nothing.
    void (*setChat)(const TString& text) = nullptr;
};

SessionSteps& sessionSteps();

void loadLanguage();
void loadURLCache();
void saveURLCache(bool force, bool now);
void loadMutedAccounts();
void loadBuddyAccounts();
void loadIgnoredAccounts();
void showMessageBox(const TString& title, const TString& text, bool quit);
void shutdownBeforeQuit();
void setChat(const TString& text);

// --- the network client (installNet) ---------------------------------------------------------
// Until it lands there is no connection: nothing connects, nothing is sent, no remote player is
// known. The connection entries act on the current connection object and do nothing without
// one (base/hooks.h hasClientConnection tells whether one exists).

struct ClientNetworkHooks {
    // Replaces the connection by a new one to the server (name with an optional "3 " prefix);
    // whether a connect was started (the session's, filled by installSession). Default: false.
    bool (*connectToServer)(const TString& name, const TString& host, int port) = nullptr;
    // The name (without prefix), host and port of the last game-server connection.
    // Defaults: empty, empty, 0.
    TString (*lastServerName)() = nullptr;
    TString (*lastServerHost)() = nullptr;
    int (*lastServerPort)() = nullptr;
    // The player-list icon names (comma list). Default: nothing.
    void (*setPlayerListIcons)(const TString& names) = nullptr;

    // Retries the file requests of the connection. Default: nothing.
    void (*retryFileRequests)() = nullptr;

    // Every known remote player, also those that left (TKelnoVar* entries, not owned by the
    // caller). Default: null (the forwarding function gives an empty list).
    TList* (*allPlayersList)() = nullptr;

    // --- input routing ---
    // Whether the server has taken control of the movement (packet 176). Default: false.
    bool (*serverControlsMovement)() = nullptr;
    // Among the players (TKelnoVar*), the one whose message should open first, and its kind:
    // 4 queued chat lines only, 1000 none. Default: 1000 (none; player untouched).
    int (*findPlayerWithPendingPM)(const TList& players, TKelnoVar*& player) = nullptr;
    // The value server packet 170 stored in the connection: while it is not 0, a right click
    // does not open the local player's own profile. Default: 0.
    int (*profileRestriction)() = nullptr;

    // --- connection handling and the chat bar ---
    // Clears players, levels, sounds and the game's lists; the server name becomes "Offline".
    // keepProtected: objects of protection 2 stay (the session's, filled by installSession).
    // Default: nothing.
    void (*clearGameWorld)(bool keepProtected) = nullptr;
    // The chat for the players near by (at most 220 characters). Default: nothing.
    void (*sendNearbyChat)(const TString& text) = nullptr;
};

ClientNetworkHooks& clientNetworkHooks();

bool connectToServer(const TString& name, const TString& host, int port);
TString lastServerName();
TString lastServerHost();
int lastServerPort();
void setPlayerListIcons(const TString& names);
void clientRetryFileRequests();
// Never null.
TList* allPlayersList();
// input routing
bool serverControlsMovement();
int findPlayerWithPendingPM(const TList& players, TKelnoVar*& player);
int profileRestriction();
// connection handling and the chat bar
void clearGameWorld(bool keepProtected);
void clientSendNearbyChat(const TString& text);

// --- animation objects (installAnim) ---------------------------------------------------------
// No slots yet.

// --- levels (installLevel) -------------------------------------------------------------------
// Until they land there is no tileset and no tile definition.

struct ClientLevelHooks {
    // --- level objects ---
    // The four corner heights (top-left, top-right, bottom-left, bottom-right) of a world tile
    // from the level of the local player's neighbourhood that holds it. Default: all 0.
    void (*tileCornerHeights)(int worldX, int worldY, float heights[4]) = nullptr;
    // The level's cell in its world map (column, row, counted in levels); (0, 0) for a level
    // outside any map. Default: (0, 0).
    Point2I (*mapCell)(TServerLevel* level) = nullptr;
    // Whether the level stands for a whole world map (positions on it are not clamped to one
    // level). Default: false.
    bool (*isWorldMap)(TServerLevel* level) = nullptr;
    // The level as the script object that a level object's "level" property gives.
    // Default: null.
    TKelnoVar* (*levelObject)(TServerLevel* level) = nullptr;

    // --- kani objects: model ---
    // The level's two trees of kani objects: that of their visible rectangles and that of their
    // shape rectangles (whole tiles). Default: null (objects of the level enter no tree).
    TBSPTree* (*visibleTree)(TServerLevel* level) = nullptr;
    TBSPTree* (*shapeTree)(TServerLevel* level) = nullptr;
    // Appends a show-image to the level's list of fading show-images, which lets its particles
    // run out and then deletes it; true when the level took it. Default: false (the caller
    // releases the show-image itself).
    bool (*addFadingShowImg)(TServerLevel* level, TKelnoVar* showImg) = nullptr;

    // --- kani objects: drawing ---
    // The image of the main tileset of the local player's level (PICS sprites draw from it).
    // Default: empty (such sprites draw nothing).
    TString (*mainTilesetImage)() = nullptr;
};

ClientLevelHooks& clientLevelHooks();

// level objects
void tileCornerHeights(int worldX, int worldY, float heights[4]);
// each gives the default for a null level
Point2I levelMapCell(TServerLevel* level);
bool levelIsWorldMap(TServerLevel* level);
TKelnoVar* levelScriptObject(TServerLevel* level);

// --- players, NPCs and weapons (installActors) -----------------------------------------------
// Player ids and the player identity are in ScriptActors (script/hooks.h). Each entry does
// nothing, or answers empty, for a null player.

struct ClientActorHooks {
    // A remote player's unread private message. Default: empty.
    TString (*waitingPMText)(TKelnoVar* player) = nullptr;

    // --- input routing ---
    // Where a remote player stands on the maps. Default: false (place untouched).
    bool (*mapPlace)(TKelnoVar* player, RemotePlayerMapPlace& place) = nullptr;
    // Takes the first of the player's queued chat lines out of the queue. Default: empty.
    TString (*takeQueuedChatLine)(TKelnoVar* player) = nullptr;

    // --- levels ---
    // A player's paused and dead flags (the player search passes over such players).
    // Defaults: false.
    bool (*playerPaused)(TKelnoVar* player) = nullptr;
    bool (*playerDead)(TKelnoVar* player) = nullptr;
    // Whether an NPC's shape overlaps the area (map tiles; width and height 0 test the point);
    // with blockingOnly only a blocking NPC counts. Default: false.
    bool (*npcTestArea)(TKelnoVar* npc, double x, double y, double width, double height,
                        bool blockingOnly) = nullptr;
    // The tile type that an NPC with a tile-array shape gives a map position; 0 outside its
    // shape or without one. Default: 0.
    int (*npcShapeTileType)(TKelnoVar* npc, double x, double y) = nullptr;
    // An NPC's shape rectangle in map tiles (what stands on its inner level must stay inside).
    // Default: false (rect untouched).
    bool (*npcShapeRect)(TKelnoVar* npc, RectD& rect) = nullptr;
    // A new visible NPC read from a level file: its id, local position and image ("" for none),
    // in no level yet. Default: null (the file's NPC lines are only read).
    TKelnoVar* (*newLevelFileNpc)(int32_t id, double x, double y, const TString& image) = nullptr;
    // Moves an NPC into a level, keeping the levels' NPC lists and id tables in step.
    // Default: nothing.
    void (*setNpcLevel)(TKelnoVar* npc, TServerLevel* level) = nullptr;
    // Whether an NPC has scripted moves queued. Default: false.
    bool (*npcHasMoves)(TKelnoVar* npc) = nullptr;
    // Forgets the NPC's entries in its level's two trees and lets it enter them anew (a map's
    // trees were rebuilt). Default: nothing.
    void (*npcReinsertInTrees)(TKelnoVar* npc) = nullptr;

    // --- levels: per-frame animation and projectiles ---
    // One step of an NPC's queued scripted moves. Default: nothing.
    void (*npcMovementStep)(TKelnoVar* npc) = nullptr;
    // Whether an NPC stops projectiles (its isblockingprojectiles flag). Default: false.
    bool (*npcBlocksProjectiles)(TKelnoVar* npc) = nullptr;

    // --- kani objects: selection and parameters ---
    // The object that runs an animation's script: a new NPC with id -1 in no level, which the
    // kani object then owns (releaseVar). Default: null (no animation script runs).
    TKelnoVar* (*newAnimationScriptNPC)() = nullptr;
    // The animation whose script such an NPC runs, and setting it (null: it forgets it).
    // Defaults: null, nothing.
    TKelnoVar* (*animationScriptNPCAnimation)(TKelnoVar* npc) = nullptr;
    void (*setAnimationScriptNPCAnimation)(TKelnoVar* npc, TKelnoVar* animation) = nullptr;
    // The kani object whose animation it runs (for an attribute's sub-animation the object that
    // holds the attribute); onlyWhenNone keeps an owner it already has. Default: nothing.
    void (*setAnimationScriptNPCOwner)(TKelnoVar* npc, TKelnoVar* owner, bool onlyWhenNone) = nullptr;

    // --- kani objects: playback and movie actors ---
    // A text with its "#" codes expanded for the local player (a CHAR actor's "chat" key).
    // Default: the text as is.
    TString (*expandMessageCodes)(const TString& text) = nullptr;
};

ClientActorHooks& clientActorHooks();

TString waitingPMText(TKelnoVar* player);
// input routing
bool remotePlayerMapPlace(TKelnoVar* player, RemotePlayerMapPlace& place);
TString takeQueuedChatLine(TKelnoVar* player);
// levels
bool playerPaused(TKelnoVar* player);
bool playerDead(TKelnoVar* player);
bool npcTestArea(TKelnoVar* npc, double x, double y, double width, double height, bool blockingOnly);
int npcShapeTileType(TKelnoVar* npc, double x, double y);
bool npcShapeRect(TKelnoVar* npc, RectD& rect);
TKelnoVar* newLevelFileNpc(int32_t id, double x, double y, const TString& image);
void setNpcLevel(TKelnoVar* npc, TServerLevel* level);
bool npcHasMoves(TKelnoVar* npc);
void npcReinsertInTrees(TKelnoVar* npc);
// levels: per-frame animation and projectiles
void npcMovementStep(TKelnoVar* npc);
bool npcBlocksProjectiles(TKelnoVar* npc);

// --- the local player and the world view (installPlayer) -------------------------------------
// Until they land no local player is made. Each entry does nothing for a null player.

struct LocalPlayerHooks {
    // The player's view area in panel pixels. Default: false (viewArea untouched).
    bool (*viewArea)(TKelnoVar* player, RectI& viewArea) = nullptr;
    // Sets the width and height of the player's view area (a scaled container widens it while
    // its children draw, then puts it back). Default: nothing.
    void (*setViewSize)(TKelnoVar* player, int width, int height) = nullptr;

    // --- input routing ---
    // Updates the view area, resizes the tile buffers and asks for a full redraw. Default: nothing.
    void (*resizeTileBuffers)(TKelnoVar* player) = nullptr;

    // --- drawable objects ---
    // The viewer's view context: the layer of its draw context (0 for the world view) and the
    // transform from level positions (tiles) to screen pixels. Default: false (both untouched;
    // callers start from the identity).
    bool (*viewContext)(TKelnoVar* player, int32_t& layerBase, TTransform2D& viewTransform) = nullptr;
    // The top-left screen pixel of the viewer's view (split-screen views differ). Default: (0, 0).
    Point2I (*viewOrigin)(TKelnoVar* player) = nullptr;
    // Adds a rectangle in screen pixels to the player's dirty region. Default: nothing.
    void (*repaintScreenRect)(TKelnoVar* player, RectD rect) = nullptr;
    // Adds a rectangle in level tiles, clipped to the player's view area, to its dirty region.
    // Default: nothing.
    void (*repaintLevelRect)(TKelnoVar* player, RectD rect) = nullptr;

    // --- levels ---
    // The level in slot (column, row), 0 to 2 each, of the player's 3 x 3 neighbourhood (its
    // own level at 1, 1); null where none is loaded. Default: null (the level code then lets the
    // player's own level answer for slot 1, 1).
    TServerLevel* (*neighbourhoodLevel)(TKelnoVar* player, int column, int row) = nullptr;
    // The world map the player is on, or null. Default: null.
    TServerLevel* (*currentMap)(TKelnoVar* player) = nullptr;
    // The players the local player knows of while on a map (TKelnoVar*). Default: null.
    TList* (*knownPlayers)(TKelnoVar* player) = nullptr;
    // Redraws a tile area of a layer of the neighbourhood (map tiles) and, online, sends the
    // area's tiles of every level it touches to the server. Default: nothing.
    void (*updateBoard)(TKelnoVar* player, int layer, int x, int y, int width, int height) = nullptr;
    // Whether the player's 3 x 3 neighbourhood of world-map levels is in use (level flight then
    // spans -64..128 around its level). Default: false.
    bool (*neighbourhoodInUse)(TKelnoVar* player) = nullptr;
    // The view flags of the player's draw list: 2 shows players, 4 shows NPCs. Default: 0.
    uint32_t (*viewFlags)(TKelnoVar* player) = nullptr;
    // Asks for a full redraw of the player's tile buffers (a single tile goes through
    // net/hooks.h's redrawTilesArea). Default: nothing.
    void (*invalidateTileBuffers)(TKelnoVar* player) = nullptr;

    // --- kani objects: model ---
    // Takes an NPC out of the local player's level (its lists of NPCs), without deleting it.
    // Default: nothing.
    void (*removeNPCFromLevel)(TKelnoVar* player, TKelnoVar* npc) = nullptr;
    // Raises the local player's new-animation mark (a script selected a new animation that is
    // not continuous). Default: nothing.
    void (*markNewAnimation)(TKelnoVar* player) = nullptr;

    // --- kani objects: drawing ---
    // Lists the object (a TDrawableObject) on the player's draw list of the frame, copying the
    // player's view context and the tops of its drawing stacks into it. Default: nothing (the
    // object is not drawn).
    void (*addDrawObject)(TKelnoVar* player, TKelnoVar* object) = nullptr;
    // While objects are listed: pushes onto the player's own drawing-transform stack scale(sx, sy)
    // and a rotation by -angle about the object's screen centre, and onto its colour-transform
    // stack the given transform, each combined with the top; whether an entry was pushed (a full
    // stack refuses). The pops remove the top entries. Defaults: false, false, nothing, nothing.
    bool (*pushObjectTransform)(TKelnoVar* player, TKelnoVar* object, double sx, double sy,
                                double angle) = nullptr;
    bool (*pushObjectColorTransform)(TKelnoVar* player, const TColorTransform& transform) = nullptr;
    void (*popObjectTransform)(TKelnoVar* player) = nullptr;
    void (*popObjectColorTransform)(TKelnoVar* player) = nullptr;
    // The player's frame counter (odd frames hide the sprites of blinking objects). Default: 0.
    int (*frameCounter)(TKelnoVar* player) = nullptr;
    // The size of the player's view in pixels. Default: (0, 0).
    Point2I (*viewSize)(TKelnoVar* player) = nullptr;
    // Whether the player is in a level (the ground under objects then counts). Default: false.
    bool (*hasLevel)(TKelnoVar* player) = nullptr;
    // Draws the part (sx, sy, width, height) of an image at a position (tiles through the view
    // transform on world layers, view pixels on screen layers), zoomed about its centre, with
    // Draw_Image under the current stacks. Default: nothing.
    void (*drawWorldImage)(TKelnoVar* player, const TString& image, double x, double y, bool worldLayer,
                           int sx, int sy, int width, int height, double zoom) = nullptr;
    // Draws the part of an image at a pixel of the view, clipped to the view and to the image;
    // with a body-colour owner (a kani object) the image is coloured with its body colours.
    // Default: nothing.
    void (*drawImagePart)(TKelnoVar* player, const TString& image, int x, int y, int sx, int sy, int width,
                          int height, TKelnoVar* bodyColorOwner) = nullptr;
    // Draws a text centred at a world position (tiles, through the view transform), or queues it
    // to be drawn after the world when deferred is set; colour 0xRRGGBB. Default: nothing.
    void (*drawWorldText)(TKelnoVar* player, const TString& text, double x, double y, int colour,
                          bool deferred) = nullptr;

    // --- players: drawing ---
    // Draws built-in sprite number n of the sprite sheet with its top-left corner (drawSpriteAt)
    // or its centre (drawSpriteCentered) at a map position (tiles). Default: nothing.
    void (*drawSpriteAt)(TKelnoVar* player, int sprite, double x, double y) = nullptr;
    void (*drawSpriteCentered)(TKelnoVar* player, int sprite, double x, double y) = nullptr;
    // The sheet the next built-in sprite is taken from, once ("" for the sprite sheet).
    // Default: nothing.
    void (*setSpriteSheetOverride)(const TString& image) = nullptr;
    // The viewer's display options (bit 0x10 shows other players' show-images) and its switch
    // that shows every player's rating. Defaults: 0x10, false.
    uint32_t (*displayOptions)(TKelnoVar* player) = nullptr;
    bool (*ratingDisplayOn)(TKelnoVar* player) = nullptr;

    // --- NPCs ---
    // Moves the NPC into the local player's level and activates it. Default: nothing.
    void (*putNPCInLevel)(TKelnoVar* player, TKelnoVar* npc) = nullptr;
    // Whether the rectangle (tiles; a point has width and height 0) touches the player's body box
    // (x + 0.5 to x + 2.5, y + 1 to y + 3). Default: false.
    bool (*testBodyRect)(TKelnoVar* player, double x, double y, double width, double height) = nullptr;
    // When the player's level column and row point at another level of its world map, moves it
    // there (keeping its world position when asked). Default: nothing.
    void (*checkMapLevel)(TKelnoVar* player, bool keepPosition) = nullptr;
    // The NPC the player carries (null: none) with the carrying flag. Defaults: null, nothing.
    TKelnoVar* (*carriedNPC)(TKelnoVar* player) = nullptr;
    void (*setCarriedNPC)(TKelnoVar* player, TKelnoVar* npc) = nullptr;
    // Records the player's level name, position and direction as its sparring start point.
    // Default: nothing.
    void (*setSparringStart)(TKelnoVar* player) = nullptr;
    // Takes a weapon that is going away out of the player's weapon list, keeping its selected
    // weapon and sword inside the list. Default: nothing.
    void (*removeWeapon)(TKelnoVar* player, TKelnoVar* weapon) = nullptr;
};

LocalPlayerHooks& localPlayerHooks();

bool playerViewArea(TKelnoVar* player, RectI& viewArea);
void setPlayerViewSize(TKelnoVar* player, int width, int height);
// input routing
void resizeTileBuffers(TKelnoVar* player);
// drawable objects
bool playerViewContext(TKelnoVar* player, int32_t& layerBase, TTransform2D& viewTransform);
Point2I playerViewOrigin(TKelnoVar* player);
void playerRepaintScreenRect(TKelnoVar* player, RectD rect);
void playerRepaintLevelRect(TKelnoVar* player, RectD rect);
// levels
TServerLevel* playerNeighbourhoodLevel(TKelnoVar* player, int column, int row);
TServerLevel* playerCurrentMap(TKelnoVar* player);
TList* playerKnownPlayers(TKelnoVar* player);
void playerUpdateBoard(TKelnoVar* player, int layer, int x, int y, int width, int height);
bool playerNeighbourhoodInUse(TKelnoVar* player);
uint32_t playerViewFlags(TKelnoVar* player);
void playerInvalidateTileBuffers(TKelnoVar* player);

// --- GUI core (installGuiCore) ---------------------------------------------------------------
// Until it lands there is no canvas: frames run the scripts and timers and draw nothing. A
// canvas's per-frame step and its drawing are WindowCanvases::processTimer and renderFrame
// (graphics/hooks.h).

struct GuiCoreHooks {
    // The main canvas (the first one created); null before the first GUI. Default: null.
    GuiCanvas* (*mainCanvas)() = nullptr;

    // --- input routing ---
    // Sets the pointer cursor flag (new canvases start with it on). Default: nothing.
    void (*setCursorVisible)(GuiCanvas* canvas, bool on) = nullptr;
    // Stretches the canvas's modal children. Default: nothing.
    void (*resizeModalChildren)(GuiCanvas* canvas) = nullptr;

    // --- the message box and the connect message ---
    // The named object of the current universe, when it is of the class (or derives from it),
    // gets the text through the text-setting operation of text controls (a window control's
    // title); whether it was found. Default: false.
    bool (*setNamedControlText)(const TString& name, const TString& className, const TString& text) = nullptr;
    // Pushes the named GUI control onto the canvas at a layer; whether it was found.
    // Default: false.
    bool (*pushNamedDialog)(GuiCanvas* canvas, const TString& name, int layer) = nullptr;
    // Marks the canvas so that the next dialog popped from it runs shutdownGame, then host_quit.
    // Default: nothing.
    void (*setQuitAfterDialog)(GuiCanvas* canvas) = nullptr;
    // Whether the named GUI control exists and is visible; making it invisible. Defaults: false,
    // nothing.
    bool (*namedControlVisible)(const TString& name) = nullptr;
    void (*hideNamedControl)(const TString& name) = nullptr;
    // Hands the named GUI control to the world view as the script function addcontrol does,
    // makes it visible and raises it to the top of its parent. Default: nothing.
    void (*showNamedControlInWorldView)(const TString& name) = nullptr;
};

GuiCoreHooks& guiCoreHooks();

GuiCanvas* mainGuiCanvas();
// input routing
void setCanvasCursorVisible(GuiCanvas* canvas, bool on);
void resizeModalChildren(GuiCanvas* canvas);
// the message box and the connect message
bool setNamedControlText(const TString& name, const TString& className, const TString& text);
bool pushNamedDialog(GuiCanvas* canvas, const TString& name, int layer);
void setQuitAfterDialog(GuiCanvas* canvas);
bool namedControlVisible(const TString& name);
void hideNamedControl(const TString& name);
void showNamedControlInWorldView(const TString& name);

// --- display objects (installDisplay) --------------------------------------------------------
// No slots yet.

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
    // The no-internet alert on the UI thread, waited for; dismissing it ends the process.
    // Default: the alert's text is logged and the process ends (status 1).
    void (*showNoInternetAlert)() = nullptr;

    // --- kani objects: playback and movie actors ---
    // Plays a sound file at a world-map position (tiles), only when the position lies in the
    // local player's view. Default: nothing (silent).
    void (*playSoundAtPosition)(const TString& file, double x, double y) = nullptr;

    // --- the bridge ---
    // The desktop's keyboard, the image picker and the user's language, for the text-edit
    // controls and the client's script functions (installBridge fills them).
    // The control that receives the text typed next (null: none). Default: nothing.
    void (*setVirtualKeyboardControl)(GuiControl* control) = nullptr;
    // Starts text input with the control's text and keyboard kind. Default: nothing.
    void (*openVirtualKeyboard)(const TString& text, const TString& kind) = nullptr;
    // Stops text input. Default: nothing.
    void (*dismissVirtualKeyboard)() = nullptr;
    // Whether images can be picked from that source ("camera", "savedphotos", "all").
    // Default: false.
    bool (*isImagePickerSourceAvailable)(const TString& source) = nullptr;
    // Lets the user pick an image; "onSelectedImage" follows on a later frame. Default: nothing.
    void (*openImagePicker)(const TString& source, bool allowEditing) = nullptr;
    // The user's first preferred language code. Default: "en".
    TString (*getPreferredLanguage)() = nullptr;
};

ShellHooks& shellHooks();

void shutdownSound();
void clearSoundCache();
void updateMusic();
void updateMicrophoneQuality();
void showNoInternetAlert();
// The bridge's entries (defaults above).
void setVirtualKeyboardControl(GuiControl* control);
void openVirtualKeyboard(const TString& text, const TString& kind);
void dismissVirtualKeyboard();
bool isImagePickerSourceAvailable(const TString& source);
void openImagePicker(const TString& source, bool allowEditing);
// Through ShellHooks::getPreferredLanguage (the platform's own getPreferredLanguage answers
// without the engine's tables, for the shell's chooser).
TString shellPreferredLanguage();

// --- display objects: show-images (installDisplay) -------------------------------------------
// Until they land no object has show-images: every entry does nothing or answers empty.

struct DisplayHooks {
    // --- kani objects: model ---
    // Shows or hides a show-image without deleting it. Default: nothing.
    void (*setShowImgVisible)(TKelnoVar* showImg, bool visible) = nullptr;
    // Whether the show-image's particle emitter still emits and counts live particles, none of
    // its particle entries living 10000 or more (such particles would never run out).
    // Default: false.
    bool (*showImgParticlesRunning)(TKelnoVar* showImg) = nullptr;
    // Detaches the show-image from its owner and marks it fading. Default: nothing.
    void (*startShowImgFade)(TKelnoVar* showImg) = nullptr;
    // Moves a show-image that follows its owner to the owner's position plus its own offset.
    // Default: nothing.
    void (*moveShowImgWithOwner)(TKelnoVar* showImg) = nullptr;
    // How many particles of a fading show-image's emitter still live; 0 without an emitter.
    // Default: 0 (a fading show-image goes at the next level frame).
    int (*showImgLiveParticles)(TKelnoVar* showImg) = nullptr;

    // --- kani objects: playback and movie actors ---
    // Advances a show-image by one tick (its own animation, fading and moves). Default: nothing.
    void (*playShowImage)(TKelnoVar* showImage) = nullptr;

    // --- kani objects: drawing ---
    // How a script restyles one sprite of an animation: the effects of a show-image of the
    // animation's script object whose index is the sprite's index, of the image kind and
    // without an image of its own.
    struct SpriteLook {
        float rotation = 0;
        float stretchx = 1;
        float stretchy = 1;
        float zoom = 1;
        float red = 1;
        float green = 1;
        float blue = 1;
        float alpha = 1;
        int mode = 1;
    };
    // Fills look from such a show-image of the script object; whether one exists.
    // Default: false (the sprite's own effects apply).
    bool (*spriteLook)(TKelnoVar* scriptObject, int spriteIndex, SpriteLook& look) = nullptr;
};

DisplayHooks& displayHooks();

// The forwarding functions of the kani objects' entries (ClientActorHooks, ClientLevelHooks,
// LocalPlayerHooks, ShellHooks, DisplayHooks), by topic.
// kani objects: model
// Null for a null level or without the hook.
TBSPTree* levelVisibleTree(TServerLevel* level);
TBSPTree* levelShapeTree(TServerLevel* level);
// False (not taken) for a null level or show-image or without the hook.
bool levelAddFadingShowImg(TServerLevel* level, TKelnoVar* showImg);
// Nothing for a null player or NPC.
void playerRemoveNPCFromLevel(TKelnoVar* player, TKelnoVar* npc);
void playerMarkNewAnimation(TKelnoVar* player);
// Each does nothing (or answers false) for a null show-image or without the hook.
void setShowImgVisible(TKelnoVar* showImg, bool visible);
bool showImgParticlesRunning(TKelnoVar* showImg);
void startShowImgFade(TKelnoVar* showImg);
void moveShowImgWithOwner(TKelnoVar* showImg);
int showImgLiveParticles(TKelnoVar* showImg);
// kani objects: selection and parameters
// Each does nothing, or gives null, for a null NPC or player or without its hook.
TKelnoVar* newAniScriptNPC();
// Whether the NPC runs another animation's script than this one; false without the hook (nothing
// records an NPC's animation then, and a set-up on every selection would restart its script).
bool aniScriptNPCRunsOther(TKelnoVar* npc, TKelnoVar* animation);
void setAniScriptNPCAnimation(TKelnoVar* npc, TKelnoVar* animation);
void setAniScriptNPCOwner(TKelnoVar* npc, TKelnoVar* owner, bool onlyWhenNone);
void removeAniScriptNPCFromPlayerLevel(TKelnoVar* player, TKelnoVar* npc);
// kani objects: playback and movie actors
// Through ShellHooks::playSoundAtPosition; nothing without it.
void kaniPlaySoundAtPosition(const TString& file, double x, double y);
// Through ClientActorHooks::expandMessageCodes; the text as is without it.
TString kaniExpandMessageCodes(const TString& text);
// Through DisplayHooks::playShowImage; nothing without it or for null.
void kaniPlayShowImage(TKelnoVar* showImage);
// kani objects: drawing
TString kaniMainTilesetImage();
void viewerAddDrawObject(TKelnoVar* player, TKelnoVar* object);
bool viewerPushObjectTransform(TKelnoVar* player, TKelnoVar* object, double sx, double sy, double angle);
bool viewerPushObjectColorTransform(TKelnoVar* player, const TColorTransform& transform);
void viewerPopObjectTransform(TKelnoVar* player);
void viewerPopObjectColorTransform(TKelnoVar* player);
int viewerFrameCounter(TKelnoVar* player);
Point2I viewerViewSize(TKelnoVar* player);
bool viewerHasLevel(TKelnoVar* player);
void viewerDrawWorldImage(TKelnoVar* player, const TString& image, double x, double y, bool worldLayer,
                          int sx, int sy, int width, int height, double zoom);
void viewerDrawImagePart(TKelnoVar* player, const TString& image, int x, int y, int sx, int sy, int width,
                         int height, TKelnoVar* bodyColorOwner);
void viewerDrawWorldText(TKelnoVar* player, const TString& text, double x, double y, int colour,
                         bool deferred);
// players: drawing (nothing, or the defaults above, for a null viewer or without the hook)
void viewerDrawSpriteAt(TKelnoVar* player, int sprite, double x, double y);
void viewerDrawSpriteCentered(TKelnoVar* player, int sprite, double x, double y);
void setSpriteSheetOverride(const TString& image);
uint32_t viewerDisplayOptions(TKelnoVar* player);
bool viewerRatingDisplayOn(TKelnoVar* player);
// NPCs (nothing, null or false for a null player or without the hook)
void playerPutNPCInLevel(TKelnoVar* player, TKelnoVar* npc);
bool playerTestBodyRect(TKelnoVar* player, double x, double y, double width, double height);
void playerCheckMapLevel(TKelnoVar* player, bool keepPosition);
TKelnoVar* playerCarriedNPC(TKelnoVar* player);
void setPlayerCarriedNPC(TKelnoVar* player, TKelnoVar* npc);
void setPlayerSparringStart(TKelnoVar* player);
void playerRemoveWeapon(TKelnoVar* player, TKelnoVar* weapon);
bool kaniSpriteLook(TKelnoVar* scriptObject, int spriteIndex, DisplayHooks::SpriteLook& look);
