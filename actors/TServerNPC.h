// TServerNPC: a script-driven object that lives in a level (a sign, a door, a creature, a counter,
// an image decoration, or a "character" that looks and behaves like a player). An NPC is a
// TServerPlayer with the NPC flag set, so it also has a player's look, counters and animation;
// its own fields add an image, a shape, blocking and visibility flags, a counter pop-up, a move
// queue, an inner level for objects attached to it and the ten-cell "save" array.
//
// The server makes NPCs (the NPC packets register the global ones in npcList and npcTable),
// level files bring NPCs without scripts, a kani animation with script code gets a private NPC as
// its script object (aniOwner and scriptAni set), and TServerWeapon derives from it.
//
// The operations are grouped by the file that defines them. Game thread only.
#pragma once

#include <cstdint>

#include "actors/TServerPlayer.h"
#include "base/TList.h"
#include "base/TString.h"

class DrawContext;
class THashList;
class TKelnoAni;
class TPlayer;
class TProperties;
class TServerLevel;
class TTexture;
template <typename T>
class TNumberArrayVar;

// The values of TServerNPC::counterKind: the counter the pop-up shows. Scripts may store other
// numbers, which pick an item icon without a value.
struct CounterKind {
    static constexpr int32_t kelnats = 0;
    static constexpr int32_t bombs = 3;
    static constexpr int32_t arrows = 4;
    // The last kind that shows its value under the icon.
    static constexpr int32_t hearts = 5;
};

// The values of TServerNPC::shapeKind, which scripts set.
struct ShapeKind {
    static constexpr int32_t none = 0;
    // A rectangle of shapeWidth x shapeHeight pixels.
    static constexpr int32_t rectangle = 1;
    // One tile type per 16 x 16 cell (shapeTiles).
    static constexpr int32_t tileTypes = 2;
};

// One queued scripted move (a plain block owned by TServerNPC::moveQueue).
struct NpcMove {
    // Where the move begins (local tiles); after every step the position reached.
    double startX;
    double startY;
    // The distance still to go (tiles).
    double dx;
    double dy;
    // The NPC has been put on the start.
    bool started;
    // Seconds still to go.
    double time;
    int32_t options;
    // Where the move ends (start + distance when queued): the last frame's landing snaps to it,
    // so the frames' rounding leaves no hair between the NPC and its target.
    double targetX;
    double targetY;
};

class TServerNPC : public TServerPlayer {
public:
    // --- the model (TServerNPC.cpp) -----------------------------------------------------------
    // The cells of the "save" array.
    static constexpr int kSaveCells = 10;
    // The largest id the three-character packet form holds.
    static constexpr int32_t kMaxPacketId = 0x37FFFF;

    // id: the server's, or -1 for NPCs without one. Visible, blocking, effect mode 0, sword and
    // shield power 0, "save" ten zeros.
    explicit TServerNPC(int32_t id);
    // Sets its passengers down while its inner level still lives, then frees the move records
    // and the inner level, and leaves every list that names it: the registry, the universe's
    // "npcs", every level's and map's NPC lists, and the players that carry it.
    ~TServerNPC() override;

    TString getLogName() override;
    void processEvents() override;
    bool hasPendingWork() override;
    void receiveEvent(const TString& function, const TString& event, TKelnoVar* params) override;
    void receiveEvent(const TString& function, script_event event, TKelnoVar* params) override;
    void receiveEvent(const TString& event) override;
    void receiveEvent(script_event event) override;
    Point2F getOrderPoint() override;
    Point2I getScreenCenter(DrawContext* viewer) override;
    void playAnimation() override;
    void setActive(bool on) override;
    bool isActive() override;
    TString getIdCode() override;
    // A character NPC is drawn like a player when carried; one with an image by its size.
    bool isCharacterNPC() override { return isCharacter; }
    bool hasOwnImage() override { return !image.isEmpty(); }

    // Leaves the old level's npcs and npcsById first (nothing when already listed in this one);
    // on a world map the NPC keeps its own column and row, in a plain level it takes the level's.
    void setLevel(TServerLevel* newLevel);
    // The column (row) goes to the passengers and the inner level too; on the local player's
    // world map the NPC is active only within one level of the local player.
    void setMapX(int32_t column);
    void setMapY(int32_t row);
    // A weapon's is the local player's effective level; any other NPC's its own.
    TServerLevel* getScriptLevel();
    // Pixels: a character 48 x 48, else the shape, the image part, the image, an animation's
    // 48 x 48, or nothing. An image that is not loaded yet is 0 x 0.
    Point2I getPixelSize();
    Point2F getTileSize();
    // The image's cached texture (null without an image), kept while the image name stays the
    // same and no texture leaves the image cache; and the size of its loaded image (0 x 0 while
    // it is not loaded).
    TTexture* getImageTexture();
    Point2I getLoadedImageSize();
    // As every level object's, without the ground lookup where the local level has no heights.
    double getz() override;
    // Stores a changed name, then activates the NPC.
    void setImage(const TString& name);
    TString getImage() const { return image; }
    // An invisible NPC runs neither activation hook; a change while active runs the one that
    // fits.
    void setVisible(bool value);
    // -1: the animation owner (or the NPC itself); 0 and up: the universe's "players" entry.
    TKelnoVar* getUniversePlayer(int index);
    // The object whose show-images this NPC's scripts make: the animation owner, a weapon's
    // local player, else the NPC itself.
    TKelnoVar* getShowImgOwner();
    // On the local player's world map: listed in the map's nearbyNPCs and active within one
    // level of the local player, inactive farther away. Elsewhere nothing.
    void updateMapActivation();

    // --- hits and area tests (NPCHits.cpp) -------------------------------------------------------
    // The NPC's area in world tiles: a character's 2 x 2 body box, an animation's bounding box
    // (no shape, no part size), else the pixel size from the position.
    RectF getShapeRectangle() override;
    // Whether a point (width and height both 0 or less) or a rectangle in world tiles touches
    // the NPC: its body box, shape rectangle, tile-array cells or opaque pixels. blockingOnly
    // passes over NPCs that do not block.
    bool testArea(double x, double y, double width, double height, bool blockingOnly);
    // The type of the tile-array shape's cell under a world position; 0 outside it or without
    // one.
    int32_t getShapeTileType(double x, double y);
    // A hit of power half hearts coming from (x, y): hurts once until hurtDX/hurtDY are cleared,
    // sets the push and tells the script "washitnpc".
    void hit(double power, double x, double y);
    // Whether the point (unless width and height are both above 0) or rectangle is blocked for
    // this NPC; the NPC itself never counts. The wall holder is the local player whose
    // neighbourhood holds the levels of its map and whose body stands in the way (null: nothing
    // blocks).
    bool isOnWall(TPlayer* wallHolder, double x, double y, double width, double height);
    // The script's hurt: power half hearts to the local player, pushed away from the NPC.
    void hurtPlayer(int32_t power);

    // --- drawing (NPCDrawing.cpp) -----------------------------------------------------------------
    // Show-images always; the NPC and its animation's objects when visible; then what stands on
    // it (inner level, attached players) one layer above it under its transform.
    void addDrawObjects(DrawContext* viewer) override;
    // Advances the animation, draws the body (player figure, animation or image) and one label
    // above it: the counter pop-up, the script timeout or the chat.
    void draw(DrawContext* viewer) override;
    RectF getVisibleRectangle() override;
    // The look an NPC takes when it becomes a character: swimming or idle, the default images
    // and colours.
    void applyCharacterDefaults();
    // The built-in sprites of the item kinds 0..23 (the counter pop-up's icons).
    static constexpr int kItemSpriteCount = 24;
    static const int kItemSprites[kItemSpriteCount];
    // The one label above the NPC at the top y of its body (draw's step after the body).
    void drawLabel(DrawContext* viewer, double top, bool timeoutShown);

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
    // While a record is applied the setters' repaints are gathered: the first one marks the area
    // the NPC was last drawn in (each setter repaints before it changes anything), the others
    // wait, and the record's end repaints once the area the NPC ends up in. A move of x, y and z
    // in one record then costs two repaints instead of two per setter.
    void repaint() override;

    // --- scripted movement (NPCMoves.cpp) ------------------------------------------------------
    // Appends a move of (dx, dy) tiles over time seconds with option bits (1-2 catch-up policy,
    // 4 stop at walls, 8 "movementfinished", 16 face, 32 stop at water, 64 walk animations).
    // Without a start it begins where the queue ends. At 100 queued moves the backlog is
    // dropped and the NPC jumps to the new move's start. A NaN or infinite distance is refused
    // (false); a NaN, infinite or negative time takes one frame; coordinates saturate.
    bool queueMove(double dx, double dy, double time, int32_t options, double startX, double startY,
                   bool hasStart);
    // One frame (0.05 s) of the first queued move; the level pass calls it for each entry of
    // movingNPCs. An empty queue takes the NPC out of its level's list.
    void stepMove();
    // Empties the queue without "movementfinished" and leaves the level's movingNPCs.
    void cancelQueuedMoves();
    // Frees every queued move record (plain blocks from malloc) and empties the queue: the one
    // place that frees them.
    void freeMoveRecords();
    // After a change of level: out of the old level's movingNPCs, into the new one's while moves
    // are queued.
    void updateMovingListsForLevel(TServerLevel* oldLevel);

    // --- script-visible operations (NPCScriptFunctions.cpp) -----------------------------------
    // The index in the current universe's "players" list of the player whose id is
    // actionPlayerId: -2 when no such player is on the local player's level or map (or there is
    // no network client), -1 when it is the NPC itself or its aniOwner, there is no current
    // universe or the player is not in the list.
    int32_t getActionPlayerIndex();
    // The same answer for a player object the caller already has: -2 for null.
    int32_t getPlayersIndex(TKelnoVar* player);
    // 0-based place in the current universe's "npcs" list; -1 when absent or without universe.
    int32_t getNpcsIndex();
    // Hearts in halves, never below 0 (NaN reads as 0); an unchanged value does nothing. An
    // image NPC shows the counter pop-up, a character plays the hurt sound when it lost hearts.
    void setHearts(double value);
    // Character NPCs only, sprites 0..40; the sword, axe and hurt sounds that go with it.
    void setSprite(int32_t sprite);
    // World coordinates: stored on a world map or for 0 <= value < 64, ignored otherwise. A
    // script placing the NPC cancels its queued moves either way.
    void setWorldX(double value);
    void setWorldY(double value);
    // Visibility as scripts switch it: show and hide end a local override of the server's
    // visibility, showlocal and hidelocal start one. show and showlocal activate the NPC.
    void show();
    void showLocal();
    void hide();
    void hideLocal();
    // Visible, the image stored, active, no longer a character, no image part.
    void setImg(const TString& name);
    // The image stored, active, no longer a character, the part clamped (x, y 0..16000, sizes
    // at least 0); visibility stays.
    void setImgPart(const TString& name, int32_t x, int32_t y, int32_t width, int32_t height);
    // The animation set (not forced); an NPC that now has one drops its image.
    void setCharAni(const TString& animation, const TString& parameters);
    // An image NPC becomes a character with the default character look.
    void showCharacter();
    // Starts the standard animation at that index under its current name (the server's
    // replacement or the built-in one).
    void setStandardAni(int index, const TString& parameters);

    // --- the script table "TServerNPC" (TServerNPCProperties.cpp) -----------------------------
    // Made on first use, lives as long as the process.
    static TProperties* table();

    // --- fields ---------------------------------------------------------------------------------
    bool visible = true;
    TKelnoAni* scriptAni = nullptr;
    TKaniObject* aniOwner = nullptr;
    TString image;
    // Move records, owned: each a block from std::malloc, freed with std::free.
    TList* moveQueue = nullptr;
    bool isWeapon = false;
    bool isCharacter = false;
    // Set by whoever shoots the NPC before its "wasshot" runs: a player's shot rather than a
    // baddy's (the script variables shotbyplayer and shotbybaddy read it).
    bool shotByPlayer = false;
    bool blocksProjectiles = true;
    int32_t counterFrames = 0;
    // A CounterKind value.
    int32_t counterKind = 0;
    double counterValue = 0;
    // The zoom of the NPC's image (setzoomeffect); not the kani object's zoom effect.
    double zoom = 1.0;
    int32_t imagePart[4] = {0, 0, 0, 0};
    // The fields above and these next few are what every frame reads of an NPC (the pending
    // work, the listing and the drawing of an image NPC and its label): kept together on few
    // cache lines.
    // getImageTexture's memory: the image name, the image cache's generation and its texture.
    TString texturedImage;
    uint32_t texturedImageGeneration = 0;
    TTexture* imageTexture = nullptr;
    // Holds the objects attached to this NPC; owned.
    TServerLevel* innerLevel = nullptr;
    // The timeout label's text and the seconds it shows (see counterLabel below).
    TString timeoutLabel;
    int32_t timeoutLabelSeconds = -1;
    // A ShapeKind value.
    int32_t shapeKind = 0;
    int32_t shapeWidth = 32;
    int32_t shapeHeight = 32;
    // The dynamic variable "shape" of kind 2; not owned.
    TKelnoVar* shapeTiles = nullptr;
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

    // The drawing's label texts, made again only when what they show changes (drawn every frame).
    TString counterLabel;
    double counterLabelValue = 0;
    bool counterLabelMade = false;

    // The id of the player that the script event being run concerns (a "player:" event names
    // one by its account), -1 when none; the script state sets it before each event.
    int32_t eventPlayerId = -1;
    // The local player stood against the NPC in the last touch test: "playertouchsme" is raised
    // only when a contact begins.
    bool touchedLastFrame = false;
    // Attribute records (NPCRecords.cpp): a record is being applied, and a repaint was asked for
    // during it.
    bool applyingRecord = false;
    bool recordRepaintPending = false;
    // A repaint was asked for (a setter changed what is drawn, perhaps where) since a record last
    // placed the NPC in its level's trees: until then a record that only moves the image part at
    // its size re-places the NPC as every other change does.
    bool repaintedSincePlaced = true;
};

// The object when it is an NPC of the model (made by the constructor, which marks it); null for
// anything else.
TServerNPC* modelNpcOf(TKelnoVar* object);

// Every NPC the network client registered, and the same keyed by id.
TList& npcList();
THashList& npcTable();

// Position (1-based) of the bracket that closes the one at position 1 ("(" by ")", "[" by "]",
// anything else by "}"), nested pairs of the same kind counted; 0 when never closed.
int32_t findClosingBracket(const TString& text);

// Registers the script table "TServerNPC".
void registerServerNPCs();

// The NPC model's hook entries: level-file NPCs, level moves and tree re-entry, the animation
// script objects, the standard animation names, the NPC test of the script layer and the
// player table's "attachedtoobject" setter.
void installNPCModel();
