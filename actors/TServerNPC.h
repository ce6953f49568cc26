// TServerNPC: a script-driven object that lives in a level (a sign, a door, a creature, a counter,
// an image decoration, or a "character" that looks and behaves like a player). An NPC is a
// TServerPlayer with the NPC flag set, so it also has a player's look, counters and animation;
// its own fields add an image, a shape, blocking and visibility flags, a counter pop-up, a move
// queue, an inner level for objects attached to it and the ten-cell "save" array.
//
// The server makes NPCs (registered in npcList and npcTable by the network client), level files
// bring NPCs without scripts, a kani animation with script code gets a private NPC as its script
// object (aniOwner and scriptAni set), and TServerWeapon derives from it.
//
// The operations are grouped by the file that defines them. Game thread only.
#pragma once

#include <cstdint>

#include "actors/TServerPlayer.h"
#include "base/TList.h"
#include "base/TString.h"

class THashList;
class TKelnoAni;
class TProperties;
class TServerLevel;
template <typename T>
class TNumberArrayVar;

class TServerNPC : public TServerPlayer {
public:
    // --- the model (TServerNPC.cpp) -----------------------------------------------------------
    // id: the server's, or -1 for NPCs without one.
    explicit TServerNPC(int32_t id);
    ~TServerNPC() override;

    TString getLogName() override;
    void processEvents() override;
    bool hasPendingWork() override;
    void receiveEvent(const TString& function, const TString& event, TKelnoVar* params) override;
    void receiveEvent(const TString& function, script_event event, TKelnoVar* params) override;
    void receiveEvent(const TString& event) override;
    void receiveEvent(script_event event) override;
    Point2F getOrderPoint() override;
    Point2I getScreenCenter(TKelnoVar* viewer) override;
    void playAnimation() override;
    void setActive(bool on) override;
    bool isActive() override;
    TString getIdCode() override;

    void setLevel(TServerLevel* newLevel);
    void setMapX(int32_t column);
    void setMapY(int32_t row);
    TServerLevel* getScriptLevel();
    Point2I getPixelSize();
    Point2F getTileSize();
    void setImage(const TString& name);
    TString getImage() const { return image; }
    void setVisible(bool value);
    TKelnoVar* getUniversePlayer(int index);

    // --- hits and area tests (NPCHits.cpp) -------------------------------------------------------
    RectF getShapeRectangle() override;

    // --- drawing (NPCDrawing.cpp) -----------------------------------------------------------------
    void addDrawObjects(TKelnoVar* viewer) override;
    void draw(TKelnoVar* viewer) override;
    RectF getVisibleRectangle() override;

    // --- attribute records (NPCRecords.cpp) ---------------------------------------------------
    // Applies one attribute record from the server and consumes it (the caller's text is emptied;
    // callers pass a copy). Entries are an id character (id + 32) and a value; a value cut short
    // by the record's end reads the missing characters as code 0 and never reads past the end, a
    // text longer than the rest takes the rest. An id outside 0..77, or one of 48..52, drops the
    // rest of the record; a lone last character is ignored.
    void applyAttributes(TString& record);
    // After the server placed the NPC (attributes 2, 3, 75 and 76): the scripted moves are cancelled
    // without "movementfinished", and a moved NPC shown as "def" takes its ground into account
    // and steps. changed: the new position differs from the old.
    void onServerMove(bool changed);
    // Frees every queued move record (plain blocks from malloc) and empties the queue.
    void cancelQueuedMoves();

    // --- script-visible operations (NPCScriptFunctions.cpp) -----------------------------------

    // --- the script table "TServerNPC" (TServerNPCProperties.cpp) -----------------------------
    // Made on first use, lives as long as the process.
    static TProperties* table();

    // --- fields ---------------------------------------------------------------------------------
    bool visible = true;
    TKelnoAni* scriptAni = nullptr;
    TKaniObject* aniOwner = nullptr;
    TString image;
    // Move records, owned.
    TList* moveQueue = nullptr;
    bool isWeapon = false;
    bool isCharacter = false;
    bool blocksProjectiles = true;
    int32_t counterFrames = 0;
    // 0 kelnats, 3 bombs, 4 arrows, 5 hearts.
    int32_t counterKind = 0;
    double counterValue = 0;
    // The zoom of the NPC's image (setzoomeffect); not the kani object's zoom effect.
    double zoom = 1.0;
    int32_t imagePart[4] = {0, 0, 0, 0};
    // 0 none, 1 rectangle, 2 tile-type array.
    int32_t shapeKind = 0;
    int32_t shapeWidth = 32;
    int32_t shapeHeight = 32;
    // The dynamic variable "shape" of kind 2; not owned.
    TKelnoVar* shapeTiles = nullptr;
    // Holds the objects attached to this NPC; owned.
    TServerLevel* innerLevel = nullptr;
    bool canBeCarried = false;
    bool canBePulled = false;
    bool canBePushed = false;
    double* saveValues = nullptr;
    TNumberArrayVar<double>* saveArray = nullptr;
    TString bowImage;
    bool serverVisible = true;
    bool localVisibility = false;
    bool dontBlock = false;
    bool serverDontBlock = false;
    bool localBlocking = false;
    double hurtDX = 0;
    double hurtDY = 0;
    int32_t actionPlayerId = -1;
};

// Every NPC the network client registered, and the same keyed by id.
TList& npcList();
THashList& npcTable();

// Position (1-based) of the bracket that closes the one at position 1 ("(" by ")", "[" by "]",
// anything else by "}"), nested pairs of the same kind counted; 0 when never closed.
int32_t findClosingBracket(const TString& text);

// Registers the script table "TServerNPC".
void registerServerNPCs();
