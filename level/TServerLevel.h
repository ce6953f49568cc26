// TServerLevel: one level of the game world (64 x 64 tiles in 1 to 100 tile layers, its links,
// NPCs, players and projectiles, and two position indexes), a world map of levels (isMap), or the
// inner level of an NPC that players stand on (ownerObject).
//
// Every loaded level sits in the level list (levelList()), every map in the map list
// (mapList()); both own their entries until the game world is cleared. A level owns its tile
// layers, links, NPCs and projectiles; players only pass through. The script variables
// "tilelayers", "links" and "projectiles" show the level's own lists (borrowed, never copied),
// "board" the layer-0 tiles and "tiles" the board as a two-dimensional array.
//
// Players, NPCs and projectiles are objects of folders above this one: the level knows them as
// kani objects (anim/) and reaches what else it needs of them through ClientActors; the local
// player's 3 x 3 neighbourhood, map and known players come through LocalPlayerWorld
// (client/hooks.h). A position given to a query is a map position: level-local tiles plus 64 x
// the level's column and row in its map.
//
// Game thread only.
#pragma once

#include <cstdint>
#include <unordered_set>

#include "base/THashList.h"
#include "base/TList.h"
#include "base/TString.h"
#include "base/TStringList.h"
#include "script/ScriptEvent.h"
#include "script/TKelnoVar.h"

class DrawContext;
class TBSPTree;
class TByteBuffer;
class TKaniObject;
class TLevelObject;
class TPanelInterface;
class TProjectile;
class TServerLevelLink;
class TStringList;
class TTilesLayer;
struct LocalView;

// A member level's corner heights as a kmap lists them: one every eighth tile corner.
struct LevelHeightRecord {
    static constexpr int kSide = 9;
    bool used = false;
    float heights[kSide * kSide] = {};
    // The level it was sampled from; null when read from a kmap.
    class TServerLevel* sampledFrom = nullptr;
};

// One member level's overview image on a map.
struct MapPartRecord {
    TPanelInterface* panel = nullptr;
    TString fileName;
    bool tried = false;
};

class TServerLevel : public TKelnoVar {
public:
    static constexpr int kSize = 64;
    static constexpr int kTileCount = kSize * kSize;
    static constexpr int kMaxLayers = 100;
    // Side of a level's tile-corner height grid.
    static constexpr int kHeightSide = kSize + 1;

    // A level named by a file name (possibly with a path): its name is the lower-case file part.
    // The caller adds it to the level list (or the map list). Joins its map when one lists it.
    explicit TServerLevel(const TString& fileName);
    ~TServerLevel() override;

    // --- model (TServerLevel.cpp) ----------------------------------------------------------------
    // Clamps to 1..100; a map grows (never shrinks) to match a member level.
    void setLayerCount(int32_t count);
    int32_t getLayerCount() const { return tileLayers.count(); }
    // The layer of that index, or null.
    TTilesLayer* layerAt(int32_t index) const;
    // Writes one tile at a map position through the local player's neighbourhood, or into this
    // level's own layers; grow adds missing layers up to the one written.
    void setTileAt(int32_t layer, double x, double y, int16_t tile, bool grow);
    // nearbyNPCs when it exists, else npcs.
    TList* getActiveNPCs();
    void updateNearbyNPCs(TKelnoVar* viewingPlayer);
    // Lists an NPC in nearbyNPCs (made when missing) unless it is there already, and takes one
    // out. A set of the listed NPCs answers "is it there" at once: a map the server fills with
    // many NPCs in the local player's cells would otherwise search the whole list for each new
    // one, which grows with the square of their number.
    void addNearbyNPC(void* npc);
    void removeNearbyNPC(const void* npc);
    void attachToMap();
    void deleteAllNPCs();
    void clearObjects();
    // Deletes every link and empties the list (a raw board's links come in packets of their own).
    void deleteLinks();
    void releaseMapParts();
    void clearMapLevels();
    // Reads a kmap file (the download cache's copy when it holds one) into this map; a file that
    // is missing, empty or does not start "KLMAP001" changes nothing (KmapFiles.cpp).
    void loadKmapFile(const TString& path);
    // Makes the map-part records of a map, one per member level, unless the map keeps none
    // (KmapFiles.cpp).
    void prepareMapParts();
    // A kmap sizes every grid of its map from WIDTH and HEIGHT, (H + 1) x (64 W + 1) floats and
    // more; a file asking for more levels a side than this is refused whole.
    static constexpr int32_t kMaxMapSide = 256;
    // The level names a kmap may list: one for each cell of the largest map. Names past a map's
    // cells name no member, and a file of millions of names would take gigabytes; a LEVELNAMES
    // block past the bound reads and keeps the first ones, with one "levels" line naming the
    // file.
    static constexpr int32_t kMaxMapNames = kMaxMapSide * kMaxMapSide;

    // --- generated terrain (TerrainHeights.cpp) ---------------------------------------------------
    // A map's level-corner heights, seeds and record slots made (zero-filled) for its current
    // size, unless they already are or the size is not positive (or passes kMaxMapSide).
    void allocateMapHeights();
    // On a map: the heights along every level border. On a member level: its 65 x 65 corner
    // heights from the map's borders and its own seed, then its height record.
    void generateHeights();
    // A member level's terrain made again from its map's borders, its seed and its changed record.
    void regenerateHeights();
    // Tilts the blocks (8 x 8 tiles, bx0 and by0 the first, bw x bh of them) of a member level's
    // grid so that their corners take the values of its used height record.
    void applyHeightRecord(int32_t bx0, int32_t by0, int32_t bw, int32_t bh);
    TPanelInterface* getMapPartImage(int32_t column, int32_t row, bool noPlaceholder);
    void saveMapPartImage(int32_t column, int32_t row);
    // The level's slot (0..2 each) in the local player's 3 x 3 neighbourhood; -1, -1 when it is
    // not among them or there is no local player.
    void getViewGridPosition(int32_t& column, int32_t& row);
    // Built-in events reach every active NPC, then each projectile's animation; online only
    // while the local player is on no map or on this one.
    void receiveEvent(const TString& function, script_event event, TKelnoVar* params) override;
    // The script table "TServerLevel"; made on first use, lives as long as the process.
    static TProperties* table();
    // Script "width" and "height": 64 x the map's size in levels (a member level's map).
    int32_t scriptWidth() const;
    int32_t scriptHeight() const;

    // --- queries (LevelQueries.cpp) ---------------------------------------------------------------
    // The layer-0 tile at a map position: from the local player's neighbourhood, else this
    // level's own board inside 0..63, else the default tile of the tileset kind.
    int32_t getTileAt(double x, double y);
    // The same for any layer; -1 for a missing layer and, above layer 0, outside every level.
    int32_t getLayerTileAt(int32_t layer, double x, double y);
    // The first non-zero shape type that an NPC standing on the tile gives the position, else 0
    // (0 also without a local player).
    int32_t getObjectTileTypeAt(double x, double y);
    // The tile type (TileTypes.h): an inner level's owner shape decides alone; else an NPC's shape
    // type of 2 or more; else the layer-0 tile's type (22 for a missing tile, 0 for kind 5).
    int32_t getTileTypeAt(double x, double y);
    // Whether the tiles block: the first layer (from 0 up) with a wall tile blocks; a raised
    // layer (z above 0) ends the walk. A missing tile blocks on layer 0 and is skipped above.
    bool isBlockingTileAt(double x, double y);
    // On an inner level only the owner's shape types of 20 and more block.
    bool isBlockingTileForOwner(double x, double y);
    // A blocking NPC, (with includePlayers) another player, or a blocking tile at the point.
    bool isWallAt(double x, double y, bool includePlayers);
    // The same over an area; false for a width or height of 0 or less. Positions beyond the
    // loaded levels are all alike, so only one column and one row beyond them is tested.
    bool isWallInArea(double x, double y, double width, double height, bool includePlayers);
    // A water tile, or "waterheight" 0.3 or more above the ground (ground 0 without heights).
    bool isWaterAt(double x, double y);
    // isWaterAt at x + i, y + j over the area (the fractional parts kept); false when empty.
    bool isWaterInArea(double x, double y, double width, double height);
    // For objects that may not enter water: a wall, water, or a tile of type 3 or 5.
    bool isBlockedOrWater(double x, double y, bool includePlayers);
    // The ground effect of drawn players: 0..3 for types 6..9, 2 where water stands on part of
    // the tile, else 255.
    int32_t getGroundEffect(double x, double y);
    // The first other player (not paused, not dead, not the local player) whose body box holds
    // the point (width and height 0 or less) or overlaps the area; null on a no-PK level.
    TKelnoVar* findPlayerInArea(double x, double y, double width, double height);
    // isWallAt and findPlayerInArea, and below findNPCsInArea, for a caller that took the local
    // player's view itself (LocalView.h; null without a local player that is a level object):
    // one projectile frame asks all its questions of one view.
    bool isWallAt(const LocalView* view, double x, double y, bool includePlayers);
    TKelnoVar* findPlayerInArea(const LocalView* view, double x, double y, double width, double height);
    // A map with a height map, or a level of such a map. Inline: every water test asks.
    bool usesHeightMap() const { return (isMap && hasHeightMap) || (map && map->hasHeightMap); }
    // A map's ground height at a map position from its level-corner grid (or its generated row
    // heights); 0 unless it is a map with a height map of its current size.
    float getMapHeightAt(double x, double y) const;

    // --- BSP trees and NPC searches (LevelNpcSearch.cpp) -----------------------------------------
    // The first NPC whose shape passes its area test (map tiles; width and height 0 test the
    // point); null without a local player. Searches the local player's map first.
    TKelnoVar* findNPCInArea(double x, double y, double width, double height, bool blockingOnly);
    // Appends every such NPC (TKelnoVar*); also without a local player (the level's own tree).
    void findNPCsInArea(TList* list, double x, double y, double width, double height, bool blockingOnly);
    TKelnoVar* findNPCInArea(const LocalView* view, double x, double y, double width, double height,
                             bool blockingOnly);
    void findNPCsInArea(const LocalView* view, TList* list, double x, double y, double width, double height,
                        bool blockingOnly);
    // A map's size in levels; rebuilds its trees when it spans more than one level. The trees'
    // side is the smallest power of two (at least 2) holding 64 x the larger size, at most
    // kMaxTreeSide.
    void setMapSize(int32_t width, int32_t height);
    static constexpr int64_t kMaxTreeSide = int64_t{1} << 30;

    // The tile rectangle that an area search over map tiles walks.
    struct SearchRect {
        int32_t x = 0;
        int32_t y = 0;
        int32_t width = 0;
        int32_t height = 0;
    };
    // Left and top are rounded down after adding 0.0001; right and bottom likewise, and then one
    // more when the end less 0.0001 still lies past them, so a 0 x 0 area is its point's tile
    // (width and height 0, which the tree iterator reads as 1). NaN reads as 0; the ends stay
    // within +-kMaxTreeSide, so the sizes fit in 32 bits.
    static SearchRect searchTileRect(double x, double y, double width, double height);

    // --- level files (LevelFiles.cpp) ---------------------------------------------------------
    // Fills the level from a whole level file (binary or text); nothing with a server
    // connection. Adds to what the level holds. A file that ends early keeps what was read, logs
    // one "levels" line (a short board: "Level F ends after row R of 64") and tells the player
    // (LevelFileNotice.h).
    void loadFromStream(TByteBuffer* data);
    // The text form alone (first line "KLEVNW01" or "KSERVL01"); same preconditions.
    void loadTextLevel(TByteBuffer* data);
    // The links a level file or cache file may give a level (those it holds count): a link is a
    // rectangle on the 64 x 64 board, and real levels have a few dozen. Each costs about 190
    // bytes, so a file of millions of one-byte link lines would take gigabytes; its lines past
    // the bound are read and refused with one "levels" line naming the file.
    static constexpr int kMaxFileLinks = 1000;
    // The NPCs one level file may make: real levels have a few dozen, and each costs a few
    // kilobytes with a teardown of its own, so a file of a million two-byte NPC lines would take
    // gigabytes. Lines past the bound are read and make nothing, with one "levels" line naming
    // the file.
    static constexpr int kMaxFileNpcs = 1000;
    // Section readers; each reads from the buffer's position and leaves it after its section
    // (the web-level cache reads its own files with them).
    void readLinkLines(TByteBuffer* data);
    void skipBaddyRecords(TByteBuffer* data);
    // With createNPCs false the lines are only consumed.
    void readNPCLines(TByteBuffer* data, bool createNPCs);
    void readHeightsSection(TByteBuffer* data);
    // The level's corner-height record, made when it has none: its own corner heights at every
    // eighth corner when it has them, else zeros; not yet used. The ground-height packet changes
    // it in place.
    LevelHeightRecord* ensureHeightRecord();

    // --- web-level cache (WebLevelCache.cpp) ------------------------------------------------------
    // With a time of exactly five characters: stores it in modTime and writes the level's cache
    // file for the current server. Any other length changes nothing.
    void saveToWebLevelCache(const TString& time);
    // Fills the level from its cache file. Afterwards modTime is the file's, or 0 when there was
    // none or it was not believed; a file not believed is deleted, and a broken one (not merely
    // written for another server, login or level) is told to the player (LevelFileNotice.h).
    void loadFromWebLevelCache();
    // Appends the content of the level's cache file (without its container) to out.
    void writeWebLevelCache(TByteBuffer* out);
    // Reads cache content from the buffer's position into the level. False when it is not
    // believed (another server, login or level, a bad magic, a short board); what was read
    // before the failing check stays. Logs nothing; reason (when given) names the failed check.
    bool readWebLevelCache(TByteBuffer* data, const char** reason = nullptr);

    // --- per-frame animation, entering events and draw hooks (LevelAnimation.cpp) ----------------
    // The viewer's view flags (LocalPlayerWorld::viewFlags) that let a level off the maps add its objects.
    static constexpr uint32_t kViewShowsPlayers = 2;
    static constexpr uint32_t kViewShowsNPCs = 4;
    // animateProjectiles, then animateNPCs.
    void animate();
    // Steps every projectile from the last to the first and deletes those that ended.
    void animateProjectiles();
    // Fading show-images, NPCs with queued moves, and the other players of the level.
    void animateNPCs();
    // Deletes every projectile (last to first) and every fading show-image (first to last).
    void deleteProjectilesAndEffects();
    // Lets the level's objects add themselves to the viewer's draw list.
    void addDrawObjects(DrawContext* viewer);
    // The projectiles and fading show-images, unless skip is set.
    void addEffectDrawObjects(DrawContext* viewer, bool skip);
    // Sends "playerenters" to the objects that came into range when the local player arrived
    // from oldName at (oldColumn, oldRow) to (newColumn, newRow) of this level or map: on a map
    // an object is in range within one cell of the player's cell, on a level always. Online only
    // for the map the local player is on (or its level off the maps).
    void notifyPlayerEnters(const TString& oldName, int32_t oldColumn, int32_t oldRow, int32_t newColumn,
                            int32_t newRow);

    // --- projectiles (TProjectile.cpp) ------------------------------------------------------------
    // A new projectile in this level, already stepped once and in the projectile list; x and y
    // are world-map positions in tiles. With report set and a network client, the shot is sent.
    TProjectile* shoot(double x, double y, double z, double angle, double zangle, double speed,
                       double gravity, bool hasOwnGravity, const TString& ani, const TString& aniParams,
                       const TString& paramsText, bool report);

    // --- script interface (LevelScript.cpp) -------------------------------------------------------
    // On a map, the name of the member level at a world position (x / 64 and y / 64 cut toward
    // zero), "" outside the grid or its name list; on any other level its own name.
    TString getMapPartFile(double x, double y) const;
    // A new array (temporary while a script runs) of the NPCs whose area overlaps the rectangle
    // (world tiles, all NPCs); null without a script player.
    TKelnoVar* findAreaNPCsArray(double x, double y, double width, double height);
    // The index in the current universe's NPC list of the first NPC at the point; -1 without a
    // script player, a running script object or such an NPC.
    int32_t testNPCIndex(double x, double y);
    // Heights over the tile corners of a rectangle (world tiles, relative to the script player's
    // level): z1 at (x, y), z2 at (x + width, y), z3 at (x, y + height), z4 at the far corner,
    // interpolated in between. Written into the heights of the local player's neighbourhood, into
    // every level that shares a corner (a level's corner 64 is its neighbour's corner 0); corners
    // outside the neighbourhood are neither walked nor written. Nothing without a script player.
    void setCornerHeights(int32_t x, int32_t y, int32_t width, int32_t height, float z1, float z2, float z3,
                          float z4);

    // --- fields ----------------------------------------------------------------------------------
    // TTilesLayer*, index = layer index; layer 0 always exists. Owned.
    TList tileLayers;
    int32_t heightGridWidth = 0;
    int32_t heightGridHeight = 0;
    TString fileName;
    TString levelName;
    int32_t modTime = 0;
    bool isMap = false;
    // Built only as a neighbour of the local player (its 3 x 3 neighbourhood online), not yet
    // wanted for itself; a warp to the level takes the mark away.
    bool neighbourhoodOnly = false;
    // The NPC (an object of the actors) whose inner level this is; null otherwise.
    TKaniObject* ownerObject = nullptr;
    // TServerLevelLink*, owned.
    TList links;
    // NPCs (TKaniObject*), owned; npcsById holds them under their NPC id as the hash
    // (addHashed, findByHash) and owns nothing. Moving an NPC keeps both in step.
    TList npcs;
    THashList npcsById;
    // The NPC deleteAllNPCs is deleting, already out of npcs (its leaving need not look there).
    const void* npcLeaving = nullptr;
    TList* nearbyNPCs = nullptr;
    // The NPCs of nearbyNPCs, for addNearbyNPC; made again from the list when their number
    // differs (the list was changed by hand).
    std::unordered_set<const void*> nearbyListed;
    TList* movingNPCs = nullptr;
    // MapPartRecord*, index = row x mapWidth + column.
    TList* mapParts = nullptr;
    // Players (TKelnoVar*), not owned.
    TList players;
    // Projectiles (TKelnoVar*), owned.
    TList projectiles;
    // Show-images whose particles still run (TKelnoVar*), owned.
    TList fadingShowImgs;
    bool isSparringZone = false;
    bool noPKZone = false;
    // Keeps the pause menu shut and damage on while the player is paused.
    bool noPause = false;
    // A map's levels connect even with "$pref::Kelno::dontconnectlevels" on.
    bool connectLevels = false;
    // A map that allows the map overlay.
    bool allowOverlay = true;
    // The board-modify messages that changed the board since the level arrived (newest last) and
    // whether any wait; both are void once the server replaces layer 0 (a full board or a layer-0
    // block).
    TStringList boardChanges;
    bool boardChangesPending = false;
    int32_t mapWidth = 1;
    int32_t mapHeight = 1;
    int32_t genSeed = 0;
    double levHeight = 4.0;
    double levChaos = 0.6;
    bool hasHeightMap = false;
    bool heightsGenerated = false;
    TStringList* levelNames = nullptr;
    // LevelHeightRecord* (null slots allowed), owned.
    TList* levelHeightRecords = nullptr;
    int32_t* levelSeeds = nullptr;
    float* columnHeights = nullptr;
    float* rowHeights = nullptr;
    // A level: 65 x 65 tile-corner heights, row-major. A map: its level-corner heights.
    float* heights = nullptr;
    LevelHeightRecord* heightRecord = nullptr;
    TString minimapImage;
    bool mapPartsEnabled = false;
    bool noAutoMapping = true;
    int32_t mapViewX = -1000;
    int32_t mapViewY = -1000;
    int32_t mapViewColumn = -1;
    int32_t mapViewRow = -1;
    TServerLevel* map = nullptr;
    int32_t mapX = 0;
    int32_t mapY = 0;
    // The kani objects of the level (TKaniObject* items, not owned) by their visible and by their
    // shape rectangles.
    TBSPTree* drawTree = nullptr;
    TBSPTree* shapeTree = nullptr;
};

// --- the level and map lists (TServerLevel.cpp) -----------------------------------------------
// Every loaded level (TServerLevel*) in the order added; owned until clearLevelLists.
TList& levelList();
// Every loaded map (TServerLevel*); owned until clearLevelLists.
TList& mapList();
// The first level of the level list with the lower-case file part of name; null for "".
TServerLevel* findLevel(const TString& name);
// The first map of the map list of that name; null for "".
TServerLevel* findLoadedMap(const TString& name);
// The lower-case file part of a level name ("Dir/Town_A.LVL" gives "town_a.lvl").
TString levelFileName(const TString& name);
// The index of the lower-case file part of name in the list; -1 for "", a null list or a miss.
int32_t indexOfLevelFileName(const TString& name, const TStringList* names);
// Deletes every level (last to first), then every map, and empties both lists.
void clearLevelLists();

// Registers the script table "TServerLevel".
void registerServerLevels();

// --- the fixed-step driver and the player orders (LevelAnimation.cpp) --------------------------
// Runs the object's playAnimation as many 0.05-second steps as are due (at most 20); false when
// none is.
bool runFixedSteps(TLevelObject* object);
// Sort orders of player lists: y, then x, then player id.
int32_t compareByMapPosition(TKaniObject* a, TKaniObject* b);
int32_t compareByMinimapPosition(TKaniObject* a, TKaniObject* b);
