// TPlayer: the player the user of this device controls. A TServerPlayer that also reads the game
// keys, moves itself, keeps the attributes the server and scripts change (marking each change
// for sending), owns its view of the world (tile buffers, draw lists, transform stacks, dirty
// regions) and the "client" and "clientr" variable trees.
//
// There may be several local players (split-screen views); only the first reads the keyboard.
// The object lives from start-up to the end of the process; clearing the game world resets it.
//
// The operations are grouped by the file that defines them. Steps that later parts of the
// client fill are empty members in PlayerLaterSteps.cpp until then.
//
// Game thread only.
#pragma once

#include <array>
#include <cstdint>

#include "actors/TServerPlayer.h"
#include "scriptlib/Geometry.h"
#include "base/TList.h"
#include "base/TString.h"
#include "scriptlib/TTransform2D.h"

class TByteBuffer;
class TRegion;
class TServerLevel;
class TStringList;

// The 11 game actions, in the order of the player's keys.
enum GameAction : int {
    kActionUp = 0,
    kActionLeft = 1,
    kActionDown = 2,
    kActionRight = 3,
    kActionItem = 4,
    kActionAttack = 5,
    kActionAction = 6,
    kActionMap = 7,
    kActionSwitchToChat = 8,
    kActionItemList = 9,
    kActionPause = 10,
    kGameActionCount = 11,
};

class TPlayer : public TServerPlayer {
public:
    // The number of player attribute ids (0..82), one changed flag each.
    static constexpr int kAttributeCount = 83;

    // --- construction, attributes and changed flags (TPlayer.cpp) -------------------------------
    explicit TPlayer(int32_t id);
    ~TPlayer() override;

    // Store the coordinate; a change marks attribute 78, 79 or 80.
    void setlocalx(double value) override;
    void setlocaly(double value) override;
    void setz(double value) override;
    // The base's behaviour plus the changed flags of the look attributes.
    void onNewAnimation() override;
    void onKaniAttributeChanged(int index) override;
    void onKaniStepChanged() override;
    void setdir(int value) override;
    void onUpdateColors() override;
    void setBodyImage(const TString& name, bool fromServer) override;
    void setHeadImage(const TString& name) override;
    // The attribute accessors. hp, kelnats, carrySprite and the flags are the base's fields (its
    // accessors serve); the numeric setters mark a change.
    void setHP(double value) override;
    int32_t getMaxHP() override { return maxhp; }
    void setMaxHP(int32_t value) override;
    void setKelnats(int32_t value) override;
    int32_t getBombsCount() override { return bombs; }
    void setBombsCount(int32_t value) override;
    int32_t getArrows() override { return darts; }
    void setArrows(int32_t value) override;
    int32_t getGlovePower() override { return glovepower; }
    void setGlovePower(int32_t value) override;
    int32_t getSwordPower() override { return swordpower; }
    void setSwordPower(int32_t value) override;
    int32_t getShieldPower() override { return shieldpower; }
    void setShieldPower(int32_t value) override;
    int32_t getAlignment() override { return ap; }
    void setAlignment(int32_t value) override;
    int32_t getMagicPoints() override { return mp; }
    void setMagicPoints(int32_t value) override;
    void setCarrySprite(int32_t value) override;

    // Marks player attribute id (0..82) changed; other ids do nothing.
    void markChanged(int attributeId);
    bool isChanged(int attributeId) const;
    void clearChanged(int attributeId);
    // The marking setters of the other attributes.
    void setActionState(int32_t state);
    void setCarrying(bool value);
    void setCarriedNPC(TKelnoVar* npc);
    void markOptionsChanged();
    // Store and mark only on a change (ids 52, 43, 44).
    void setLanguage(const TString& text);
    void setMapLevelX(int32_t column);
    void setMapLevelY(int32_t row);

    // The script table "TPlayer" (TPlayerProperties.cpp), parent "TServerPlayer"; made on first
    // use, lives as long as the process.
    static TProperties* table();

    // --- reset and teardown (PlayerReset.cpp) ----------------------------------------------------
    // Once per local player while the game world is cleared, after the levels were deleted.
    void resetForNewWorld();

    // --- the per-frame timer, frame scripts and respawn (PlayerTimer.cpp, PlayerRespawn.cpp) -----------------------
    // The per-frame timer: keys, movement, the action step, the level animation, client-side
    // actions, frame scripts, edges and links, sending.
    void onFrame() override;
    // The script universes with the script-visible players filled, a pending warp, the NPC hits.
    void runFrameScripts();
    // Resets the player after death or a new world; keepPosition resets only the state.
    void respawn(bool keepPosition);
    // The current level, position and direction become the respawn point.
    void setRespawnPoint();
    // Whether the frame's own rules are off: dead, or paused by an open menu (never while the
    // server controls the movement).
    bool isBlockedThisFrame();
    // The timer while the client runs hosted: keys, sending, client-side actions, and the
    // animation by real time.
    void hostedFrame();
    // Keeps the emoticon above the player and deletes it once its frames ran out.
    void updateEmoticon();
    // Fills the hook entries answered here: the timer, respawn, the events and the chat.
    static void installTimerHooks();

    // --- events and chat (PlayerEvents.cpp) --------------------------------------------------------------
    // Forwards a built-in event to each weapon in list order, then to the base.
    void receiveEvent(const TString& function, script_event event, TKelnoVar* params) override;
    using TKaniObject::receiveEvent;
    // On the player, then the players of its map or level and the map or level itself.
    void triggerEventWithObject(script_event event, TKelnoVar* params);
    void triggerEvent(script_event event);
    void triggerEventWithParams(script_event event, const TString& params);
    // "playerenters" on the player, then the level's entering events.
    void notifyLevelEntered();
    // Replaces the chat text; with send, it goes to the nearby players and marks attribute 12.
    void setChat(const TString& text, bool send);

    // --- the level animation pass and the universe's lists (PlayerLevelPass.cpp) -----------------------------------------
    // Animates every level of the 3 x 3 grid, then the current map.
    void animateLevels();
    // Takes the NPCs of other levels out of the universe's run list after a level change.
    void deactivateOtherLevelNPCs();
    // The universe's players and NPCs become those the player sees.
    void refreshUniverseLists();
    void addNPCToLevel(TKelnoVar* npc);
    void removeNPCFromLevel(TKelnoVar* npc);
    // Offline: reads the current level again from the stream.
    void reloadLevelFromStream(TByteBuffer* stream);

    // --- walking, swimming, jumping and riding (PlayerWalk.cpp, PlayerJump.cpp) ----------------
    // The key step.
    void processKeys();
    // A game action, or -1 to keep riding in the current direction.
    void handleGameAction(int action);
    // 0..3 walks in that direction; -1 rides on in the current one while riding.
    void walk(int action);
    // Whether a jump may start in the current direction.
    bool canJump();
    // One frame of a jump (actionState 2).
    void jumpStep();
    // The per-frame action step: advances the timed action states (so far the jump; the other
    // states are filled by the sword, lifting, grabbing and hurt steps).
    void updateActionState();
    // Steps of later work that walking calls; empty until their owners fill them. Virtual so that
    // a test can stand in for them and see the calls.
    // A push against the wall in front; true when something moved.
    virtual bool push();
    // A pull of what is grabbed; true when something moved.
    virtual bool pull();
    // The item, attack and action keys (4, 5, 6).
    virtual void doGameAction(int action);
    // Moves the selection of the open item list by one game action.
    virtual void navigateWeaponList(int action);
    // Fills the local-player hook entries of walking (handleGameAction).
    static void installWalkingHooks();

    // --- entering levels, links and warps (PlayerLevels.cpp, PlayerLinks.cpp) ------------------
    // The board of the level named by warpLevelName has arrived (raw: a whole raw board).
    void enterLevel(const TString& board, bool raw);
    // Offline warp; nothing while a connection exists.
    void loadLevelLocally(const TString& levelName, double x, double y);
    // True when the buffer held a level the loader accepts and the level was entered.
    bool loadLevelFromBuffer(TByteBuffer* buffer, TServerLevel* level);
    void levelChanged(const TString& oldLevelName, bool forceRedraw);
    // Centres the view on the player or its focus point.
    void centerView();
    void testLinks();
    // Whether the board edges handled the frame.
    bool testMapEdges();
    bool warpToMapPosition(bool translate, bool deferred);
    // Carries out the warp that warpToMapPosition stored (pendingWarpLevel); false when none was.
    bool runPendingWarp();
    // A warp: online through the connection, offline through the local loader (with indexed
    // set, only to a file the index knows).
    void warpTo(const TString& levelName, double x, double y, bool indexed);
    // Whether the file starts as a level file the offline loader reads; a refused file logs one
    // "levels" line with its name. Every offline road into a level asks this (neighbours too).
    static bool isAcceptedLevelFile(TByteBuffer* buffer, const TString& fileName);
    // Offline: reads an indexed level file that is not loaded yet into a new listed level (named
    // by its path), as the loader does; null when the file is missing or refused. For levels the
    // player does not enter, such as its neighbours.
    static TServerLevel* readLevelFileOffline(const TString& name);
    // The view origin (tiles, whole pixels) that puts the focus in the middle of a view of that
    // many pixels.
    static double viewOriginFor(double focus, int32_t viewSize);
    // Leaves the old level's player list for the target's; the script names see the change.
    void moveIntoLevel(TServerLevel* target);

    // --- view areas, coordinates and the neighbourhood (PlayerView.cpp) --------------------------------------------
    void updateViewArea();
    // The level holding a tile (level tiles relative to the current level), or null.
    TServerLevel* getLevelAtTile(int32_t x, int32_t y);
    // side 0 above, 1 left, 2 below, 3 right, anything else the centre.
    bool hasNeighbourLevel(int side);
    // Map tiles to view pixels, in place.
    void worldToScreen(double& x, double& y);
    double getViewFocusX();
    double getViewFocusY();
    void setViewOrigin(double x, double y);
    void updateNeighbourLevels();
    // Rebuilds neighbourNames and levelGrid from the candidate map.
    void fillLevelGrid();
    void updateMapMembership();
    void addWorldDirtyRect(const RectD& rect);
    void addScreenDirtyRect(const RectD& rect);
    void invalidateView();
    RectD getViewRectangle() const;
    // Fills the view's entries of the local-player hook tables.
    static void installViewHooks();

    // --- later steps (PlayerLaterSteps.cpp: empty until their parts land) -----------------------
    void sendChangedAttributes();
    void deliverClientSideActions();
    void testSeats();
    void testHarmfulGround();
    void changeHearts(double delta, bool force = false);
    void updateSwimming();
    void testTouchedNPCs();
    void runNPCHitTest();
    void updateMapPosition(bool minimap);
    void playShowImages();
    void initTileBuffers();
    void freeTileBuffers();
    void resizeTileBuffers();
    void redrawTileBuffers();
    void scrollTileBuffers();
    void setSignText(const TString& text);
    void selectWeapon(int index);
    void applyFullBoard(const TString& board);
    void applyBoardChanges(const TString& board);

    // --- fields (in the order the object describes them) ----------------------------------------
    TString signText;
    int32_t signLine = 1;
    TString levelEntryText;
    int32_t levelEntryA = 0;
    int32_t levelEntryB = 0;
    TList tileBuffers;
    TList drawTransforms;
    TList colorTransforms;
    TList* clientSideActions = nullptr;
    // 0 playing, 1 a menu is open (menuPage), 2 dead.
    int32_t playState = 0;
    int32_t actionState = 0;
    bool serverStatusFlag = false;
    int32_t maxhp = 3;
    int32_t bombs = 10;
    int32_t darts = 5;
    int32_t glovepower = 1;
    int32_t swordpower = 1;
    int32_t shieldpower = 1;
    int32_t ap = 50;
    int32_t mp = 0;
    double defaultwalkspeed = 0.5;
    int32_t statusBits = 0;
    int32_t viewX = 0;
    int32_t viewY = 0;
    int32_t viewWidth = 0;
    int32_t viewHeight = 0;
    int32_t bufferOriginX = 0;
    int32_t bufferOriginY = 0;
    int32_t bufferWidth = 0;
    int32_t bufferHeight = 0;
    double viewOriginX = 0;
    double viewOriginY = 0;
    bool redrawPending = true;
    TKelnoVar* drawList = nullptr;
    // Copied into every draw entry: the layer offset and the view transform.
    int32_t viewLayerBase = 10;
    TTransform2D viewTransform;
    int32_t drawFlags = 63;
    TRegion* worldDirtyRegion = nullptr;
    TRegion* screenDirtyRegion = nullptr;
    TKelnoVar* clientVars = nullptr;
    TKelnoVar* clientrVars = nullptr;
    double focusOverrideX = -1001.0;
    double focusOverrideY = -1001.0;
    TServerLevel* candidateMap = nullptr;
    TString minimapName;
    TString minimapListFile{"minimap.txt"};
    TString minimapImageFile{"map2.png"};
    int32_t minimapColumns = 10;
    int32_t minimapRows = 16;
    int32_t minimapPosX = 332;
    int32_t minimapPosY = 448;
    TStringList* minimapLevels = nullptr;
    TString minimapImage;
    TList* mapPlayers = nullptr;
    // The levels around the current one, index column x 3 + row; the centre is the current level.
    std::array<TServerLevel*, 9> levelGrid{};
    std::array<TString, 9> neighbourNames;
    bool levelGridSet = false;
    TString warpLevelName;
    double warpX = 0;
    double warpY = 0;
    bool levelFailed = false;
    int32_t levelFailedFrames = 0;
    bool minimapVisible = false;
    bool levelLoading = false;
    TKelnoVar* emoticon = nullptr;
    int32_t emoticonFrames = 0;
    int32_t showImgCounter = 0;
    std::array<bool, kGameActionCount> keys{};
    TKelnoVar* weapons = nullptr;
    int32_t freezetime = -1;
    bool frozenByServer = false;
    int32_t menuPage = -1;
    int32_t rideState = -1;
    bool anyKeyWasDown = false;
    double jumpStartX = 0;
    bool carrying = false;
    int32_t drawHint = 0;
    int32_t mapScrollX = 0;
    int32_t mapScrollY = 0;
    TString letters{"letters.png"};
    int32_t actionCountdown = -1;
    TKelnoVar* inlineImages = nullptr;
    bool tileRedrawSuspended = false;
    double hurtpower = 0;
    double hurtdx = 0;
    double hurtdy = 0;
    double swimStartX = 0;
    double swimStartY = 0;
    int32_t blinkFrames = -1;
    int32_t flashFrames = -1;
    int32_t apFrames = 60;
    int32_t badGroundFrames = 0;
    bool showImgToggle = false;
    TString bottomMessage;
    int32_t bottomMessageLines = 0;
    double respawnX = 30.5;
    double respawnY = 30.0;
    int32_t respawnDir = 2;
    TString respawnLevel;
    TString respawnLevelName2;
    std::array<bool, kAttributeCount> changedFlags{};
    TList* sentShowImgs = nullptr;
    TString selectedWeaponName;
    int32_t selectedWeapon = -1;
    int32_t selectedSword = -1;
    bool serverFlag = false;
    bool keyToggle = false;
    int32_t swordDir = 2;
    int32_t sleepFrames = 0;
    TKelnoVar* selectedlistplayers = nullptr;
    TString pendingWarpLevel;
    double pendingWarpX = 0;
    double pendingWarpY = 0;

    // Kept by the player for the steps above; not in the object's published list.
    // The frames spent dead, counted up to 30 before the keys act again.
    int32_t actionCounter = 0;
    // The world map the player is on (or null) and its level's column and row in it.
    TServerLevel* currentMap = nullptr;
    int32_t mapLevelX = 0;
    int32_t mapLevelY = 0;
    // Which elements of the status bar are shown (showstats: 11 bits, 2047 all; respawn sets them by
    // the kind of server). Not statusBits, which holds the sent status value.
    int32_t showstats = 0x7ff;
};

// Registers the script table "TPlayer".
void registerPlayers();
// Fills the hook entries the local player answers (client, settings and network tables).
void installPlayerHooks();
