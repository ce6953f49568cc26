// What the client controller, and the folders built on it, need of subsystems built later: seams
// (base/Seam.h), one interface per providing folder. Each interface's bodies are the safe answers
// (nothing happens, an empty result, the answer of a client with no connection, no level, no
// player and no GUI) while its provider has not landed; the provider's install<Folder>() installs
// it, tests swap in recorders with testing/ScopedSeam.h. Game thread only, except where a method
// says otherwise.
//
//   SessionSteps      session/ (installSession)   ClientLevels      level/ (installLevel)
//   ClientNetwork     net/ (installNet)           ClientActors      actors/ (installActors)
//   GuiCore           gui/ (installGuiCore)       LocalPlayerWorld  player/ (installPlayer)
//   PlatformShell     platform/ (installPlatform) ShowImages        display/ (installDisplay)
#pragma once

#include <cstdint>

#include "base/Seam.h"
#include "base/TString.h"
#include "scriptlib/Geometry.h"

class GuiCanvas;
class GuiControl;
class TBSPTree;
class TColorTransform;
class TDrawableObject;
class TKaniObject;
class TKelnoAni;
class TKelnoVar;
class TList;
class TPlayer;
class TServerLevel;
class TServerNPC;
class TServerPlayer;
class TStringList;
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
// The few steps of the session (session/) that the client calls. Provided by installSession()
// (GameSessionSteps, session/Providers.h).

class SessionSteps {
public:
    virtual ~SessionSteps() = default;

    // The game shuts down before the program ends (a dialog marked to quit). Default: nothing.
    virtual void shutdownBeforeQuit() {}
    // A script's Zerazuzev_setChat (registered by installClient): the text as the chat bar hands
    // it over. Default: nothing.
    virtual void setChat(const TString& text) {}
};
inline SessionSteps& sessionSteps() {
    return Seam<SessionSteps>::get();
}

// --- the network client (installNet) ---------------------------------------------------------
// Until it lands there is no connection: nothing connects, nothing is sent, no remote player is
// known. The connection entries act on the current connection object and do nothing without
// one (base/hooks.h hasClientConnection tells whether one exists). Provided by installNet()
// (NetClientNetwork, net/NetClientNetwork.h).

class ClientNetwork {
public:
    virtual ~ClientNetwork() = default;
    // The name (without prefix) of the last game-server connection. Default: empty.
    virtual TString lastServerName() { return {}; }

    // --- the local player's chat ---
    // The chat for the players near by (at most 220 characters). Default: nothing.
    virtual void sendNearbyChat(const TString& text) {}
};
inline ClientNetwork& clientNetwork() {
    return Seam<ClientNetwork>::get();
}

// --- levels (installLevel) -------------------------------------------------------------------
// A seam (base/Seam.h) that the levels provide (level/LevelHooks.cpp). Until they land there is
// no tileset and no tile definition.

class ClientLevels {
public:
    virtual ~ClientLevels() = default;

    // --- level objects ---
    // The four corner heights (top-left, top-right, bottom-left, bottom-right) of a world tile
    // from the level of the local player's neighbourhood that holds it. Default: all 0.
    virtual void tileCornerHeights(int worldX, int worldY, float heights[4]) {
        for (int i = 0; i < 4; ++i) heights[i] = 0;
    }
    // The level's cell in its world map (column, row, counted in levels); (0, 0) for a level
    // outside any map or a null level. Default: (0, 0).
    virtual Point2I mapCell(TServerLevel* level) { return {}; }
    // Whether the level (may be null) stands for a whole world map (positions on it are not
    // clamped to one level). Default: false.
    virtual bool isWorldMap(TServerLevel* level) { return false; }
    // The level (may be null) as a script value: what a level object's "level" property gives a
    // script. Default: null.
    virtual TKelnoVar* levelObject(TServerLevel* level) { return nullptr; }

    // --- kani objects: model ---
    // The level's two trees of kani objects: that of their visible rectangles and that of their
    // shape rectangles (whole tiles); null for a null level. Default: null (objects of the level
    // enter no tree).
    virtual TBSPTree* visibleTree(TServerLevel* level) { return nullptr; }
    virtual TBSPTree* shapeTree(TServerLevel* level) { return nullptr; }
    // Appends a show-image (a script value, as in ShowImages) to the level's list of fading
    // show-images, which lets its particles run out and then deletes it; true when the level took
    // it (never a null level or show-image). Default: false (the caller releases the show-image
    // itself).
    virtual bool addFadingShowImg(TServerLevel* level, TKelnoVar* showImg) { return false; }

    // --- kani objects: drawing ---
    // The image of the main tileset of the local player's level (PICS sprites draw from it).
    // Default: empty (such sprites draw nothing).
    virtual TString mainTilesetImage() { return {}; }
};
inline ClientLevels& clientLevels() {
    return Seam<ClientLevels>::get();
}

// --- players, NPCs and weapons (installActors) -----------------------------------------------
// A seam (base/Seam.h) that the actors provide (actors/Install.cpp). Player ids and the player
// identity are in ScriptActors (script/hooks.h). The entries that take a TKaniObject* take any
// object of the levels' lists and trees that hold players and NPCs beside other kani objects (the
// levels below the actors cannot tell them apart): each answers with its default for a null
// object and for one that is not a player or NPC. The animation-script NPC entries take a script
// value: the kani object that made such an NPC owns it as a script object (releases it, runs
// scripts on it).

class ClientActors {
public:
    virtual ~ClientActors() = default;

    // A remote player's unread private message (null: none). Default: empty.
    virtual TString waitingPMText(TServerPlayer* player) { return {}; }

    // --- input routing ---
    // Where a remote player stands on the maps (the levels order players by it). Default: false
    // (place untouched).
    virtual bool mapPlace(TKaniObject* player, RemotePlayerMapPlace& place) { return false; }

    // --- levels ---
    // A player's paused and dead flags (the player search passes over such players).
    // Defaults: false.
    virtual bool playerPaused(TKaniObject* player) { return false; }
    virtual bool playerDead(TKaniObject* player) { return false; }
    // Whether an NPC's shape overlaps the area (map tiles; width and height 0 test the point);
    // with blockingOnly only a blocking NPC counts. Default: false.
    virtual bool npcTestArea(TKaniObject* npc, double x, double y, double width, double height,
                             bool blockingOnly) {
        return false;
    }
    // The tile type that an NPC with a tile-array shape gives a map position; 0 outside its
    // shape or without one. Default: 0.
    virtual int npcShapeTileType(TKaniObject* npc, double x, double y) { return 0; }
    // An NPC's shape rectangle in map tiles (what stands on its inner level must stay inside).
    // Default: false (rect untouched).
    virtual bool npcShapeRect(TKaniObject* npc, RectD& rect) { return false; }
    // A new visible NPC read from a level file: its id, local position and image ("" for none),
    // in no level yet; the level keeps it among its kani objects. Default: null (the file's NPC
    // lines are only read).
    virtual TKaniObject* newLevelFileNpc(int32_t id, double x, double y, const TString& image) {
        return nullptr;
    }
    // Moves an NPC into a level, keeping the levels' NPC lists and id tables in step.
    // Default: nothing.
    virtual void setNpcLevel(TKaniObject* npc, TServerLevel* level) {}
    // Whether an NPC has scripted moves queued. Default: false.
    virtual bool npcHasMoves(TKaniObject* npc) { return false; }
    // Forgets the NPC's entries in its level's two trees and lets it enter them anew (a map's
    // trees were rebuilt). Default: nothing.
    virtual void npcReinsertInTrees(TKaniObject* npc) {}

    // --- levels: per-frame animation and projectiles ---
    // One step of an NPC's queued scripted moves. Default: nothing.
    virtual void npcMovementStep(TKaniObject* npc) {}
    // Whether an NPC stops projectiles (its isblockingprojectiles flag). Default: false.
    virtual bool npcBlocksProjectiles(TKaniObject* npc) { return false; }

    // --- kani objects: selection and parameters ---
    // The object that runs an animation's script: a new NPC with id -1 in no level, as a script
    // value, which the kani object then owns (releaseVar) and runs scripts on. Default: null (no
    // animation script runs).
    virtual TKelnoVar* newAnimationScriptNPC() { return nullptr; }
    // Whether such an NPC runs another animation's script than this one. Default: false (nothing
    // records an NPC's animation then, and a set-up on every selection would restart its script).
    virtual bool scriptNPCRunsOtherAnimation(TKelnoVar* npc, TKelnoAni* animation) { return false; }
    // Sets the animation whose script such an NPC runs (null: it forgets it). Default: nothing.
    virtual void setAnimationScriptNPCAnimation(TKelnoVar* npc, TKelnoAni* animation) {}
    // The kani object whose animation it runs (for an attribute's sub-animation the object that
    // holds the attribute); onlyWhenNone keeps an owner it already has. Default: nothing.
    virtual void setAnimationScriptNPCOwner(TKelnoVar* npc, TKaniObject* owner, bool onlyWhenNone) {}

    // --- kani objects: playback and movie actors ---
    // A text with its "#" codes expanded for the local player (a CHAR actor's "chat" key).
    // Default: the text as is.
    virtual TString expandMessageCodes(const TString& text) { return text; }
};
inline ClientActors& clientActors() {
    return Seam<ClientActors>::get();
}

// --- the local player (installPlayer) ---------------------------------------------------------
// Until it lands no local player is made. The player argument is the local player the caller
// holds (the user's own player, an entry of the local players' list);
// a null player gets the default answer and changes nothing. The folders below see the local
// players of script/hooks.h as script values: asLocalPlayer turns one into the player these
// entries take, and playerObject gives a player's kani object back.

class LocalPlayerWorld {
public:
    virtual ~LocalPlayerWorld() = default;

    // --- the local player as a script object ---
    // The object (a script value that may be a local player: the user's own player, an entry of
    // the local players' list, a kani object marked as one; may be null) as that local player;
    // null for anything else. Default: null.
    virtual TPlayer* asLocalPlayer(TKelnoVar* object) { return nullptr; }
    // The player (may be null) as the kani object it is: its layer and features, and its identity
    // among the objects of a level or of a carrier. Default: null.
    virtual TKaniObject* playerObject(TPlayer* player) { return nullptr; }

    // --- levels ---
    // Sets level to the level in slot (column, row), 0 to 2 each, of the player's 3 x 3
    // neighbourhood (its own level at 1, 1), null where none is loaded; whether neighbourhoods
    // are kept at all. Default: false (level untouched; the level code then lets the player's own
    // level answer for slot 1, 1).
    virtual bool neighbourhoodLevel(TPlayer* player, int column, int row, TServerLevel*& level) {
        return false;
    }
    // The world map the player is on, or null. Default: null.
    virtual TServerLevel* currentMap(TPlayer* player) { return nullptr; }
    // Where the player keeps what neighbourhoodLevel and currentMap answer: its 3 x 3 table of
    // levels (slot column * 3 + row) and its world map, read in place by the level queries, which
    // ask on every tile. Writes to them then need no notice. A provider gives them only where
    // they lie in the player (living as long as it) and where they and asLocalPlayer's answer
    // follow from the object's address and dynamic type alone, so that a caller may keep them
    // for that object. Default: false (both untouched: ask neighbourhoodLevel and currentMap).
    virtual bool levelPlaces(TPlayer* player, TServerLevel* const*& neighbourhood,
                             TServerLevel* const*& map) {
        return false;
    }
    // The players the local player knows of while on a map (TKelnoVar*). Default: null.
    virtual TList* knownPlayers(TPlayer* player) { return nullptr; }
    // Whether the player's 3 x 3 neighbourhood of world-map levels is in use (level flight then
    // spans -64..128 around its level). Default: false.
    virtual bool neighbourhoodInUse(TPlayer* player) { return false; }

    // --- kani objects: model ---
    // Takes an NPC (a script value, the script NPC of a kani object; may be null: nothing) out of
    // the local player's level (its lists of NPCs), without deleting it. Default: nothing.
    virtual void removeNPCFromLevel(TPlayer* player, TKelnoVar* npc) {}
    // Raises the local player's new-animation mark (a script selected a new animation that is
    // not continuous). Default: nothing.
    virtual void markNewAnimation(TPlayer* player) {}

    // --- NPCs ---
    // Moves the NPC into the local player's level and activates it. Default: nothing.
    virtual void putNPCInLevel(TPlayer* player, TServerNPC* npc) {}
    // Whether the rectangle (tiles; a point has width and height 0) touches the player's body box
    // (x + 0.5 to x + 2.5, y + 1 to y + 3). Default: false.
    virtual bool testBodyRect(TPlayer* player, double x, double y, double width, double height) {
        return false;
    }
    // When the player's level column and row point at another level of its world map, moves it
    // there (keeping its world position when asked). Default: nothing.
    virtual void checkMapLevel(TPlayer* player, bool keepPosition) {}
    // The object the player carries (its carriedNPC property, a script value; null: none), and
    // setting the NPC it carries (null: none) with the carrying flag. Defaults: null, nothing.
    virtual TKelnoVar* carriedNPC(TPlayer* player) { return nullptr; }
    virtual void setCarriedNPC(TPlayer* player, TServerNPC* npc) {}
    // Records the player's level name, position and direction as its sparring start point.
    // Default: nothing.
    virtual void setSparringStart(TPlayer* player) {}
    // Takes a weapon (may be null: nothing) that is going away out of the player's weapon list,
    // keeping its selected weapon and sword inside the list. Default: nothing.
    virtual void removeWeapon(TPlayer* player, TServerNPC* weapon) {}

    // --- players ---
    // The player stood on an object or left it: online, the attachment and the position go to
    // the server at once. Default: nothing.
    virtual void sendAttachAttributes(TPlayer* player) {}
    // Online, the player's look goes to one other player directly (receiver null: to the
    // players near by). Default: nothing.
    virtual void sendLook(TPlayer* player, TServerPlayer* receiver) {}
    // The player's carrying flag, marked for sending. Default: nothing.
    virtual void setCarrying(TPlayer* player, bool carrying) {}
    // The server shows the player hurt: the hurt reaction without losing hearts, pushed the way
    // the last hit pushed. Default: nothing.
    virtual void hurtByServer(TPlayer* player) {}
    // Another player's sword, as its record last showed it, against the player. Default: nothing.
    virtual void testSwordHitBy(TPlayer* player, TServerPlayer* attacker) {}
    // The level names of the player's minimap (null: none) and the minimap's width in levels.
    // Defaults: null, 0.
    virtual const TStringList* minimapLevelNames(TPlayer* player) { return nullptr; }
    virtual int minimapWidth(TPlayer* player) { return 0; }
};

inline LocalPlayerWorld& localPlayerWorld() {
    return Seam<LocalPlayerWorld>::get();
}
// The user's own player (script/hooks.h's localPlayer) as a local player; null without one.
TPlayer* ownLocalPlayer();

// --- GUI core (installGuiCore) ---------------------------------------------------------------
// Until it lands there is no canvas: frames run the scripts and timers and draw nothing. A
// canvas's per-frame step and its drawing are WindowCanvases::processTimer and renderFrame
// (graphics/hooks.h). Provided by installGuiCore() (CanvasGuiCore, gui/Install.h).

class GuiCore {
public:
    virtual ~GuiCore() = default;
    // The main canvas (the first one created); null before the first GUI. Default: null.
    virtual GuiCanvas* mainCanvas() { return nullptr; }

    // --- input routing ---
    // Sets the pointer cursor flag (new canvases start with it on) of a canvas (may be null).
    // Default: nothing.
    virtual void setCursorVisible(GuiCanvas* canvas, bool on) {}
    // Stretches the canvas's modal children (canvas may be null). Default: nothing.
    virtual void resizeModalChildren(GuiCanvas* canvas) {}

    // --- the message box and the connect message ---
    // The named object of the current universe, when it is of the class (or derives from it),
    // gets the text through the text-setting operation of text controls (a window control's
    // title); whether it was found. Default: false.
    virtual bool setNamedControlText(const TString& name, const TString& className, const TString& text) {
        return false;
    }
    // Pushes the named GUI control onto the canvas (may be null: false) at a layer; whether it
    // was found. Default: false.
    virtual bool pushNamedDialog(GuiCanvas* canvas, const TString& name, int layer) { return false; }
    // Marks the canvas (may be null) so that the next dialog popped from it runs shutdownGame,
    // then HostProgram::quit. Default: nothing.
    virtual void setQuitAfterDialog(GuiCanvas* canvas) {}
    // Whether the named GUI control exists and is visible; making it invisible. Defaults: false,
    // nothing.
    virtual bool namedControlVisible(const TString& name) { return false; }
    virtual void hideNamedControl(const TString& name) {}
    // Hands the named GUI control to the world view as the script function addcontrol does,
    // makes it visible and raises it to the top of its parent. Default: nothing.
    virtual void showNamedControlInWorldView(const TString& name) {}
};
inline GuiCore& guiCore() {
    return Seam<GuiCore>::get();
}

// --- the platform shell and sound (installPlatform) ------------------------------------------
// A seam (base/Seam.h) that platform/ provides (installPlatform). The host program is
// HostProgram (base/hooks.h). Until the sound player lands nothing plays and nothing needs
// stopping.

class PlatformShell {
public:
    virtual ~PlatformShell() = default;

    // Stops music, midi and the microphone and deletes the loaded sound effects. Default: nothing.
    virtual void shutdownSound() {}
    // Deletes every loaded sound effect. Default: nothing.
    virtual void clearSoundCache() {}
    // Deletes the loaded sound effect read from this file, if any. Default: nothing.
    virtual void freeSoundResource(const TString& file) {}
    // The music upkeep of the frame, when the sound player exists. Default: nothing.
    virtual void updateMusic() {}
    // The microphone quality index from the options and the players near by. Default: nothing.
    virtual void updateMicrophoneQuality() {}
    // The no-internet alert on the UI thread, waited for; dismissing it ends the process.
    // Default: without the shell there is no way to go on (no connection and no offline
    // scripts): the alert's text is logged and the process ends (status 1).
    virtual void showNoInternetAlert();

    // --- kani objects, players and NPCs: sounds ---
    // Plays a sound file at a world-map position (tiles), only when the position lies in the
    // local player's view. Default: nothing (silent).
    virtual void playSoundAtPosition(const TString& file, double x, double y) {}

    // --- controls and games: sounds ---
    // Plays a named sound once: centred at full volume; at a pan from -1 (left) to 1 (right) at
    // full volume (a click panned by the pointer); at a pan and a volume from 0 to 1 (the games);
    // or looped at a pan and a volume. Default: nothing (no sound player).
    virtual void playSound(const TString& name) {}
    virtual void playSoundWithPan(const TString& name, float pan) {}
    virtual void playSoundPanned(const TString& name, float pan, float volume) {}
    virtual void playSoundLoopedPanned(const TString& name, float pan, float volume) {}

    // --- the bridge ---
    // The desktop's keyboard, the image picker and the user's language, for the text-edit
    // controls and the client's script functions.
    // The control that receives the text typed next (null: none). Default: nothing.
    virtual void setVirtualKeyboardControl(GuiControl* control) {}
    // Starts text input with the control's text and keyboard kind. Default: nothing.
    virtual void openVirtualKeyboard(const TString& text, const TString& kind) {}
    // Stops text input. Default: nothing.
    virtual void dismissVirtualKeyboard() {}
    // Whether images can be picked from that source ("camera", "savedphotos", "all").
    // Default: false.
    virtual bool isImagePickerSourceAvailable(const TString& source) { return false; }
    // Lets the user pick an image; "onSelectedImage" follows on a later frame. Default: nothing.
    virtual void openImagePicker(const TString& source, bool allowEditing) {}
    // The user's first preferred language code. Default: "en".
    virtual TString preferredLanguage() { return "en"; }
};
inline PlatformShell& platformShell() {
    return Seam<PlatformShell>::get();
}

// --- display objects: show-images --------------------------------------------------------------
// A seam (base/Seam.h) that the display objects provide (installDisplay). Without them no object
// has show-images and every entry does nothing or answers empty. A show-image is a script value
// here (a TShowImg of display/, which the lists of the folders below hold as such); a value that
// is no show-image gets the default answer. Callers pass a show-image, never null.

class ShowImages {
public:
    virtual ~ShowImages() = default;

    // --- kani objects: model ---
    // Shows or hides a show-image without deleting it. Default: nothing.
    virtual void setShowImgVisible(TKelnoVar* showImg, bool visible) {}
    // Whether the show-image's particle emitter still emits and counts live particles, none of
    // its particle entries living 10000 or more (such particles would never run out).
    // Default: false.
    virtual bool showImgParticlesRunning(TKelnoVar* showImg) { return false; }
    // Detaches the show-image from its owner and marks it fading. Default: nothing.
    virtual void startShowImgFade(TKelnoVar* showImg) {}
    // Moves a show-image that follows its owner to the owner's position plus its own offset.
    // Default: nothing.
    virtual void moveShowImgWithOwner(TKelnoVar* showImg) {}
    // How many particles of a fading show-image's emitter still live; 0 without an emitter.
    // Default: 0 (a fading show-image goes at the next level frame).
    virtual int showImgLiveParticles(TKelnoVar* showImg) { return 0; }

    // --- kani objects: playback and movie actors ---
    // Advances a show-image by one tick (its own animation, fading and moves). Default: nothing.
    virtual void playShowImage(TKelnoVar* showImage) {}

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
    // Fills look from such a show-image of the script object (a kani object's animation-script
    // NPC, a script value; never null); whether one exists.
    // Default: false (the sprite's own effects apply).
    virtual bool spriteLook(TKelnoVar* scriptObject, int spriteIndex, SpriteLook& look) { return false; }

    // --- players: drawing ---
    // The size in pixels (width, height) of a show-image, by which a viewer holds back the
    // show-images of a player that would draw too much. Default: (0, 0) (none is held back).
    virtual Point2I showImgPixelSize(TKelnoVar* showImg) { return {}; }
};
inline ShowImages& showImages() {
    return Seam<ShowImages>::get();
}
