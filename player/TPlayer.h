// TPlayer: the player the user of this device controls. A TServerPlayer that also reads the game
// keys, moves itself, keeps the attributes the server and scripts change (marking each change
// for sending), draws the world for its view (draw lists, transform stacks, dirty regions; the
// tile buffers and the frame are its view's, view/PlayerView.h) and owns the "client" and
// "clientr" variable trees.
//
// There may be several local players (split-screen views); only the first reads the keyboard.
// The object lives from start-up to the end of the process; clearing the game world resets it.
//
// The operations are grouped by the file that defines them. The member still empty is in
// PlayerLaterSteps.cpp.
//
// Game thread only.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "actors/TServerPlayer.h"
#include "base/TList.h"
#include "base/TString.h"
#include "player/TKelnoClientVar.h"
#include "scriptlib/Geometry.h"
#include "scriptlib/TColorTransform.h"
#include "scriptlib/TTransform2D.h"

class TByteBuffer;
class TClientSideAction;
class TDrawableObject;
class TRegion;
class TServerLevel;
class TStringList;
class WeaponList;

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

// The values of TPlayer::playState. The field stays the integer it is: the server's status bits
// and the input routes write it.
struct PlayState {
    static constexpr int32_t playing = 0;
    // A menu page is open; menuPage says which.
    static constexpr int32_t menuOpen = 1;
    static constexpr int32_t dead = 2;
};

// The values of TPlayer::menuPage, meaningful while playState is PlayState::menuOpen.
struct MenuPage {
    static constexpr int32_t none = -1;
    static constexpr int32_t pause = 0;
    static constexpr int32_t map = 1;
    static constexpr int32_t itemList = 2;
    // A sign's text.
    static constexpr int32_t reading = 3;
};

// What the show-image sender last sent of one of the player's show-images (display/ keeps the
// list): the texts as encoded, the place and layer as they were.
struct SentShowImg {
    int32_t index = 0;
    TString mainText;
    double x = 0;
    double y = 0;
    double z = 0;
    int32_t layer = 0;
    TString shapeText;
    TString colorText;
    TString zoomText;
};

// TPlayer::rideState: negative when not riding, standing while the ride stands, above it while
// it moves (counting up).
struct RideState {
    static constexpr int32_t notRiding = -1;
    static constexpr int32_t standing = 0;
    // From here on a fast ride plays hoofbeats.
    static constexpr int32_t galloping = 45;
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
    // The hearts a new player starts with (full and current): offline play after a lost
    // connection shows what an offline start shows, not what the server gave.
    void resetStartingHearts();

    // --- the per-frame timer, frame scripts and respawn (PlayerTimer.cpp, PlayerRespawn.cpp)
    // ----------------------- The per-frame timer: keys, movement, the action step, the level animation,
    // client-side actions, frame scripts, edges and links, sending.
    void onFrame() override;
    // The frame outside hosted mode: every step from the counters to the view and tile buffers.
    void playFrame();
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
    // The freeze counter in frames (20 a second; below 0 none); a negative value also ends the
    // server's freeze (frozenByServer).
    void setFreezeTime(int32_t frames);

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

    // --- the level animation pass and the universe's lists (PlayerLevelPass.cpp)
    // ----------------------------------------- Animates every level of the 3 x 3 grid, then the current map.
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
    // One frame of a jump (ActionState::jumping).
    void jumpStep();
    // The per-frame action step: advances the timed action states (jump, hurt, lifting,
    // grabbing, sword swing, spin attack and the scripts' timed state).
    void updateActionState();
    // Steps of later work that walking calls; empty until their owners fill them. Virtual so that
    // a test can stand in for them and see the calls.
    // A push against the wall in front; true when something moved.
    virtual bool push();
    // A pull of what is grabbed; true when something moved.
    virtual bool pull();
    // The item, attack and action keys (4, 5, 6).
    virtual void doGameAction(int action);
    // Moves the cursor of the open item list by one game action (PlayerWeaponList.cpp).
    virtual void navigateWeaponList(int action);

    // --- entering levels, links and warps (PlayerLevels.cpp, PlayerLinks.cpp) ------------------
    // The board of the level named by warpLevelName has arrived (raw: a whole raw board).
    void enterLevel(const TString& board, bool raw);
    // Offline warp; nothing while a connection exists.
    void loadLevelLocally(const TString& levelName, double x, double y);
    // True when the buffer held a level the loader accepts and the level was entered.
    bool loadLevelFromBuffer(TByteBuffer* buffer, TServerLevel* level);
    void levelChanged(const TString& oldLevelName, bool forceRedraw);
    // The live particles of the weapons' show-images go (a change to no map or another map).
    void removeWeaponParticles();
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
    // --- world maps (PlayerMaps.cpp) ---------------------------------------------------------
    // Loads the kmap of that name (".kmap" added without an extension) into a new listed map,
    // or with reload reads a listed one again into the same object; a file not here is asked of
    // the server and loaded when it arrives. Then the player (may be null) takes the map of its
    // level. The map read; null when already listed without reload or when nothing was read.
    static TServerLevel* loadMap(TPlayer* player, const TString& name, bool reload);
    // Makes the first listed map whose level names hold the level the player's candidateMap
    // (the map it is on): the old one's part pictures go, the loaded levels join their maps.
    // True when the map changed; a level of the same map only prepares its parts.
    bool switchToMapOfLevel(const TString& levelName);
    // The view origin (tiles, whole pixels) that puts the focus in the middle of a view of that
    // many pixels.
    static double viewOriginFor(double focus, int32_t viewSize);
    // Leaves the old level's player list for the target's; the script names see the change.
    void moveIntoLevel(TServerLevel* target);

    // --- view areas, coordinates and the neighbourhood (PlayerView.cpp)
    // --------------------------------------------
    void updateViewArea();
    // The view area in panel pixels.
    RectI viewArea() const { return RectI{viewX, viewY, viewWidth, viewHeight}; }
    // The view area's size alone (a scaled container widens it while its children draw).
    void setViewSize(int32_t width, int32_t height) {
        viewWidth = width;
        viewHeight = height;
    }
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
    // A rectangle of map tiles that the next frame repaints (the frame being drawn empties the
    // dirty region when it ends).
    void addNextFrameDirtyRect(const RectD& rect);
    // Screen pixels of this view to map tiles (the view transform undone); empty stays empty.
    RectD screenToMapTiles(const RectD& pixels) const;
    // Widens `into` to hold `area` as well; an empty area (no width or height) adds nothing,
    // and an empty `into` becomes the area.
    static void uniteArea(RectD& into, const RectD& area);
    RectD getViewRectangle() const;

    // --- tiles the player puts on its levels (PlayerActions.cpp) --------------------------------
    // tiles: width x height values column by column (column c, row r at c x height + r), onto
    // the level (null: the player's); what changed is repainted and, online, sent.
    void setBoardTiles(TServerLevel* level, int32_t layer, int32_t x, int32_t y, int32_t width,
                       int32_t height, const int32_t* tiles);

    // --- the player as a drawable and the view record --------------------------------------------
    // The view record: layer offset 0 and map tiles to view pixels (PlayerView.cpp).
    void setViewTransform();
    // The local player as a drawable: itself, its weapons' objects, its emoticon (PlayerDraw.cpp).
    void addDrawObjects(DrawContext* viewer) override;
    // Keeps the map page's scroll within the map (PlayerMapPage.cpp).
    void clampMapScroll();

public:
    // --- the world view frame (PlayerFrame.cpp) -------------------------------------------------
    // The map page covers the whole view and shows nothing of the world, so the whole view is
    // marked dirty in the frame the page opens or closes and in every frame it stays open (its
    // scroll and markers change with no world change behind them): a screen that repaints only
    // what changed needs that. Called by the timer after its last step, before the screen takes
    // the dirty region.
    void markMapPageRepaint();
    // The minimap of the status bar likewise: its box is marked dirty in the frame what it shows
    // (its picture, place, markers or their waiting marks) changes, and where it was. Called by
    // the timer after markMapPageRepaint.
    void markMinimapRepaint();
    // What the last drawing found out of date (addNextFrameDirtyRect) into the dirty region, by
    // the timer after its last step. Not at the end of drawView: a screen that repaints only
    // what changed draws the view once for each changed rectangle, and the later draws would
    // empty what the earlier ones marked.
    void markNextFrameRepaints();
    // Fills the world view's hook entries and registers "showterraingrid".
    static void installFrameHooks();
    // The script variable "showterraingrid": the world pass draws the terrain grid markers.
    static bool showTerrainGrid;
    // The local player whose view is being drawn (the world-view hooks answer for it), or null.
    static TPlayer* playerBeingDrawn();
    // Makes a player the one whose view is drawn for a scope; the previous one returns after it.
    // Drawing one object alone lends the drawing code only the view area (texts without a box of
    // their own are placed in it), not the statistics of a world view.
    class BeingDrawn {
    public:
        explicit BeingDrawn(TPlayer* player, bool alone = false);
        ~BeingDrawn();
        BeingDrawn(const BeingDrawn&) = delete;
        BeingDrawn& operator=(const BeingDrawn&) = delete;

    private:
        TPlayer* previousView_;
        TPlayer* previousAlone_;
    };

    // --- the player, sprites, image parts, the status bar (PlayerDraw.cpp, PlayerHud.cpp) -------
    // Built-in sprite n (0..355) of the sprite sheet (or the one-shot sheet) at view pixels.
    void drawSprite(int32_t number, int32_t dx, int32_t dy, int32_t x, int32_t y);
    void drawScreenSprite(int32_t number, int32_t x, int32_t y);
    void drawWorldSprite(int32_t number, int32_t dx, int32_t dy, double x, double y);
    // Map tiles: top-left corner, or centre, at the position.
    void drawSpriteAt(int32_t number, double x, double y);
    void drawSpriteCentered(int32_t number, double x, double y);
    // A part of an image at view pixels, clipped to the view and the image.
    void drawImagePart(const TString& image, int32_t x, int32_t y, int32_t sx, int32_t sy, int32_t width,
                       int32_t height);
    void drawWorldImagePart(const TString& image, double x, double y, int32_t sx, int32_t sy, int32_t width,
                            int32_t height);
    void drawWorldImage(const TString& image, double x, double y, bool screenPosition, int32_t sx, int32_t sy,
                        int32_t width, int32_t height, double zoom);
    // The local player drawn for a viewer: its look flags, the shared player drawing, its labels.
    void draw(DrawContext* viewer) override;
    // The body's area as the base repaints it, and the labels drawn beside it (name, rating,
    // chat, item) where they stood and where they go: they reach past the visible rectangle, and
    // a view that redraws only what changed would keep them behind a moving player.
    void repaint() override;
    // The hideplayer countdown and the action state, for the shared drawing's unhide rule.
    int32_t getHideCountdown() override { return blinkFrames; }
    int32_t getActionState() override { return actionState; }
    void drawStatusBar();
    // The selected weapon's image in the third action slot.
    void drawSelectedWeaponImage();
    void drawMinimap();
    // Registers the script function showstats.
    static void installHudHooks();
    // The global script function showstats(bits): the current player's status-bar elements, when
    // it is a local player.
    static void registerShowStats();

    // --- world texts (PlayerTexts.cpp) ------------------------------------------------------------
    // A wrapped, shadowed block centred on x with its last line at y (screen pixels); the lines.
    int32_t drawTextBlock(const TString& text, int32_t x, int32_t y, int32_t colour);
    // The screen pixels such a block covers, its shadow and a pixel of glyph overhang included;
    // empty when it draws nothing.
    RectD textBlockArea(const TString& text, int32_t x, int32_t y);
    // Where drawWorldText puts the text, in map tiles (empty when it draws none).
    RectD worldTextArea(const TString& text, double x, double y);
    // x, y in map tiles; deferred texts wait for the end of the second band (0 lines then). The
    // area in map tiles that the text covers (deferred or not) is united into `covered` when
    // given.
    int32_t drawWorldText(const TString& text, double x, double y, int32_t colour, bool defer,
                          RectD* covered = nullptr);
    void drawBottomMessage();
    // Opens the frame's deferred-text list; drawDeferredTexts takes it away first (texts deferred
    // meanwhile draw at once), draws its records in order and deletes them.
    static void beginDeferredTexts();
    void drawDeferredTexts();
    // The script's write of chat: nothing for the current value, an event for a non-empty one.
    void writeChat(const TString& text);
    // The decimal text of a number, made once for the values shown lately (labels drawn every
    // frame allocate nothing).
    static const TString& numberText(int32_t value);

    // --- the minimap (PlayerMinimap.cpp) and the map positions (PlayerMapPositions.cpp) --------
    // Asks for a minimap: a text file the index knows loads at once, with the default position
    // (x, y in levels); an unknown one waits, online, as the one pending request until it
    // arrives.
    void setMinimap(const TString& textFile, const TString& imageFile, double x, double y);
    // Loads the minimap now: from the current map when it has a minimap image, else from the
    // text file; a file that cannot be read leaves an empty 1 x 1 grid.
    void loadMinimap(const TString& textFile, const TString& imageFile);
    // The names of a minimap text file in grid order and the number of columns (the first
    // line's names); null, with columns 0, when the file cannot be read or passes the bounds.
    static TStringList* readMinimapTextFile(const TString& path, int32_t& columns);
    static constexpr int32_t kMinimapMaxColumns = 256;
    static constexpr int32_t kMinimapMaxNames = 65536;
    // Brings the minimap positions of this player and of every player up to date.
    void refreshMinimapPositions();
    // Brings the world-map positions of this player and of every player up to date (after a
    // map switch).
    void refreshWorldMapPositions();
    // The frame's step: this player's place on its map, or (minimap) on its minimap.
    void updateMapPosition(bool minimap);
    // Where another local player's maps show this player, as for any player.
    using TServerPlayer::updateMapPosition;
    // The file-refresh step of minimap text files (installPlayer adds it to the maps step).
    static void installMinimapRefresher();

    // --- steps of the frame in files of their own, named below; setDetailsFlag is still empty
    // (PlayerLaterSteps.cpp) ---------------------------------------------------------------------
    // Sends the show-images that changed since the last call; whether it sent anything
    // (PlayerShowImages.cpp, with playShowImages; display/ builds the message).
    bool sendShowImgChanges();
    void deliverClientSideActions();
    void testTouchedNPCs();
    void runNPCHitTest();
    void playShowImages();
    // Prepares a sign's text for reading (PlayerSigns.cpp): with expandCodes the player codes are
    // replaced by the values of codeArgument (this player when null), "#b" becomes a line feed,
    // trailing blanks go, and each "#i(image[,x,y,width,height])" becomes "#i" and the character
    // 32 + the index of a new show-image in inlineImages. An empty text clears the sign.
    void setSignText(const TString& text, bool expandCodes, TServerPlayer* codeArgument);
    // Deletes the show-images of inlineImages and empties it.
    void deleteInlineImages();
    // The pages and boxes of the menus and the weapon list page (the last in
    // PlayerWeaponList.cpp).
    void drawMapScreen();
    void drawWeaponList();
    void drawDeathBox();
    void drawMenuTitle();
    // The sign page; its inline images are drawn for the view (may be null: none are drawn).
    void drawSignBox(DrawContext* view);
    // A line of text in letters-image cells from view pixels (x, y), with the sign codes and the
    // inline images of inlineImages drawn for the view (PlayerLetterPages.cpp).
    void drawLetterText(DrawContext* view, const TString& text, int32_t x, int32_t y);
    // The world view's input steps (virtual so that the session's tests can see the calls): the
    // details flag while "R" is held; the emoticon of a lower-case letter; a trigger action at a
    // world position (tiles) with the player itself the sender; on the menu's weapons page the
    // entry at a screen point (true for a weapon) and the drop of the selected weapon (these two
    // in PlayerWeaponList.cpp).
    virtual void setDetailsFlag(bool on);
    virtual void showLetterEmoticon(char letter);
    virtual void triggerAction(double x, double y, const TString& action, const TString& params);
    virtual bool selectWeaponAt(int32_t x, int32_t y);
    virtual void dropSelectedWeapon();

    // --- own attributes from the server (PlayerOwnAttributes.cpp) --------------------------------
    // A run of attributes (each its id + 32, then its value): those the local player keeps are
    // applied, the others handed to the base reader; none of the run's ids is marked changed
    // after it, and a map column or row warps once at the end. Reads only the length bytes given.
    void applyAttributes(const char* data, int length);
    void applyAttributes(const TString& run) { applyAttributes(run.text(), run.length()); }
    // Hands one attribute cut out of a run (its id byte first) to TServerPlayer::applyAttributes.
    // Virtual so that a test can see the pieces.
    virtual void passAttributes(const char* data, int length);
    // The server names the NPC the player carries: another one than it carries is put down (back
    // into the level online, deleted offline) and the hands are empty.
    void putDownCarriedNPC(int32_t npcId);

    // --- attributes to the server and the look (PlayerAttributes.cpp) ---------------------------
    // The wire value of attribute id 0..82 (empty for ids without one); appendAttribute appends
    // it to a text being built.
    TString encodeAttribute(int attribute);
    void appendAttribute(TString& out, int attribute);
    // The status attribute (18): paused 1, hidden 2, male 4, dead 8, weapons 16, sword hidden 32,
    // the server's flag 64.
    int32_t getStatusBits();
    // The classic sprite code (attribute 17): 4 x the classic sprite of the "def" animation's
    // sprite number plus the direction, or 128 plus the direction while hurt.
    int32_t getSpriteCode();
    // Once a frame online: every changed attribute in one packet 2 (the status first compared
    // anew), the look to the players near by when it changed, then the show-images. Nothing
    // while a level loads or before the server's first own attributes; the flags wait.
    void sendChangedAttributes();
    // Online: the attachment and the position (ids 42, 78, 79) at once, their flags cleared.
    void sendAttachAttributes();
    // Online: the look by datagram to one player, or (null) to the players near by. Virtual so
    // that a test can see when it is sent.
    virtual void sendLook(TServerPlayer* target);
    // The look's payload and its datagram kind: the map form on a world map or with a height of
    // its own.
    TString lookMessage(int& kind);

    // --- being hurt, hearts and the ground (PlayerHurt.cpp) ---------------------------------------
    // A hit: the hurt state for 40 frames, power hearts lost, a push along (dx, dy) made a unit
    // (none at all pushes right), "playerhurt". Nothing while the player may not be hurt.
    void hurt(double power, double dx, double dy);
    // One frame of the hurt state (ActionState::hurt): the push for the first five frames, stopped
    // by walls; the state ends when its counter runs out.
    void hurtStep();
    // The hearts rules: damage is refused while paused or swimming unless forced, healing needs
    // an alignment of 40; at most the full hearts; at 0 the player dies ("playerdies" once).
    void changeHearts(double delta, bool force = false);
    // Into the water (ActionState::swimming, "swim" or "lava") or out of it, by the body point.
    void updateSwimming();
    // Leaves an open menu and looks at the water again.
    void resumePlay();
    // Half a heart every 101 frames on tile types 2, 9 and 12.
    void testHarmfulGround();
    // Sitting on a chair tile, sleeping on a bed (on a whole row).
    void testSeats();
    // Moves a pushed or pulled object; a character NPC going into or out of the water drops what
    // it carries and starts or stops swimming.
    void moveObjectBy(TServerPlayer* object, double dx, double dy);

    // --- NPC services (PlayerNPCServices.cpp) ---------------------------------------------------
    // What the NPC code asks of the local player (through client/hooks.h's LocalPlayerWorld).
    // Moves the NPC into the player's level and activates it.
    void putNPCInLevel(TKelnoVar* npc);
    // Whether the rectangle (map tiles; width and height 0 or less: a point) touches the body box
    // (x + 0.5 to x + 2.5, y + 1 to y + 3); never while paused by the pause feature or asleep.
    bool testBodyRect(double x, double y, double width, double height);
    // When the level's column and row point at another level of the world map, warps there at
    // once, keeping the world position when asked.
    void checkMapLevel(bool keepPosition);
    // Records the level name, position and direction as the sparring start point.
    void setSparringStart();
    // Whether a hit may hurt the player now.
    bool canBeHurt();
    // The sparring start point (level name, position in level tiles, direction).
    TString sparringLevel;
    double sparringX = 0;
    double sparringY = 0;
    int32_t sparringDir = 2;
    // --- end of NPC services -------------------------------------------------------------------

    // --- weapons (PlayerWeapons.cpp) -------------------------------------------------------------
    // The weapon of that name: an existing one keeps its object and place and only takes the
    // protection level of the current server kind and the attributes; a new one is registered
    // in the current universe, hears playerenters, is appended to weapons and selected.
    TKelnoVar* addWeapon(const TString& weaponName, const TString& data);
    // The first weapon whose name equals weaponName byte for byte; null when none does.
    TKelnoVar* findWeapon(const TString& weaponName);
    // Selects the weapon at index, or the next one (cyclically) whose name does not begin with
    // "-"; when every weapon is hidden so, index stays. A negative index selects none.
    void selectWeapon(int index);
    // Takes the weapon out of the list without deleting it, keeping the selected weapon and
    // sword within the list. Nothing for null or a weapon not in the list.
    void removeWeapon(TKelnoVar* weapon);
    // Empties the list but for the protected weapons, which stay in their order; the others are
    // deleted. The selected weapon and sword become none.
    void clearWeapons();
    // Deletes the first weapon of that name (its teardown takes it out of the list and keeps the
    // selected weapon and sword within it); nothing when there is none.
    void deleteWeapon(const TString& weaponName);
    // Puts the weapon lists behind the script layer's LocalPlayerWeapons seam.
    static void installWeaponHooks();

    // --- the weapon list page and its letters (PlayerWeaponList.cpp) -----------------------------
    // The entries shown for the open folder, their cells laid out from (48, 112) in view pixels.
    WeaponList buildWeaponList();
    // The list's scroll in pixels (0 or negative): an entry under the cursor below the middle of
    // the page's area is moved up to the middle.
    int32_t getWeaponListScroll(const WeaponList& list);
    // A press at screen pixels: the entry hit takes the cursor; true (and selected) for a weapon.
    bool clickWeaponList(int32_t x, int32_t y);
    // One 16 x 32 cell of the letters image at view pixels.
    void drawLetterCell(int32_t cell, int32_t x, int32_t y);
    // A window frame of letters-image pieces at view pixels, width in cells of 16 pixels and
    // height in units of 16 pixels.
    void drawMenuFrame(int32_t x, int32_t y, int32_t width, int32_t height);
    // The name of the entry under the page's cursor (empty: none); its part through its first "/"
    // is the open folder.
    TString weaponListCursor;
    // The cells the last layout placed, in order, with the sizes and free width each was placed
    // by: a cell's corner depends only on the cells before it, so a layout whose first cells
    // come out the same (the page drawn frame after frame) takes their corners from here.
    struct WeaponListLayoutCell {
        int64_t width, height, freeWidth;
        int32_t x, y;
    };
    std::vector<WeaponListLayoutCell> weaponListLayout;

    // --- script variables (TPlayerProperties.cpp) ------------------------------------------------
    // As the base, and "client" and "clientr" go along, emptied (the reset of the script
    // variables keeps them so), as do the weapon list and the selected players, which the
    // player's fields hold.
    void moveObjectVarsTo(THashList* table) override;
    // In hosted mode the host's own object for this player, when the host has one: scripts that
    // take the player as a value then reach what the host program keeps. Otherwise the player.
    TKelnoVar* readObject() override;

    // --- fields (in the order the object describes them) ----------------------------------------
    TString signText;
    int32_t signLine = 1;
    TString levelEntryText;
    int32_t levelEntryA = 0;
    int32_t levelEntryB = 0;
    TList* clientSideActions = nullptr;
    // A PlayState value.
    int32_t playState = PlayState::playing;
    // An ActionState value (actors/TServerPlayer.h).
    int32_t actionState = ActionState::normal;
    bool serverStatusFlag = false;
    static constexpr int32_t kStartingHearts = 3;
    int32_t maxhp = kStartingHearts;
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
    // Set by the reset for a new world: clearing the world deletes every cached animation, the
    // player's own too, and the next frame selects it again (the idle animation) so that the
    // player does not stay invisible until it moves.
    bool animationLost = false;
    // Copied into every draw entry: the layer offset and the view transform.
    int32_t viewLayerBase = 10;
    TTransform2D viewTransform;
    int32_t drawFlags = 63;
    TRegion* worldDirtyRegion = nullptr;
    TRegion* screenDirtyRegion = nullptr;
    TKelnoClientVar* clientVars = nullptr;
    TKelnoVar* clientrVars = nullptr;
    // The point the view centres on instead of the player (map tiles); kNoFocusPoint in x: none.
    static constexpr double kNoFocusPoint = -1001.0;
    bool hasFocusPoint() const { return focusOverrideX >= -1000; }
    double focusOverrideX = kNoFocusPoint;
    double focusOverrideY = kNoFocusPoint;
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
    // The warp record: a second copy of the awaited name and position, set by the server's warps
    // only.
    TString warpRecordName;
    double warpRecordX = 0;
    double warpRecordY = 0;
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
    // A MenuPage value.
    int32_t menuPage = MenuPage::none;
    // See RideState.
    int32_t rideState = RideState::notRiding;
    bool anyKeyWasDown = false;
    double jumpStartX = 0;
    bool carrying = false;
    int32_t drawHint = 0;
    int32_t mapScrollX = 0;
    int32_t mapScrollY = 0;
    TString letters{"letters.png"};
    int32_t actionCountdown = -1;
    // The show-images a sign's text places (owned; index = position), made on first use.
    TList* inlineImages = nullptr;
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
    // The show-images of the last send, in the order they were collected.
    std::vector<SentShowImg> sentShowImgs;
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
    // The map hint names the players under the pointer while this is set (and showstats has
    // 0x100); Alt+3 switches it.
    bool playerNamesOnMap = false;
    // What a click on a player's map icon left: its short name and first queued chat line; empty
    // when none.
    TString mapMessage;
    // The status bit that shows the tiles and every player (the draw groups follow it).
    static constexpr int32_t kStatusTilesBit = 0x400;
    // Bit 0x10 shows other players' show-images.
    uint32_t displayOptions = 0x10;
    // Shows every player's rating (and the player's own) all the time.
    bool showRatings = false;

    // The player's own drawing state.
    // Ghosts are near (the server says so): the status bar's alignment bar shows their mark.
    bool ghostsNear = false;
    // The rating label "rating/deviation" and the values it was made from (made again only when
    // they change).
    TString ratingLabel;
    int32_t ratingLabelRating = 0;
    int32_t ratingLabelDeviation = -1;
    // Where the labels stood when the player last drew itself in its own view (map tiles; empty
    // before, or when it showed none) and the point they hang from then (labelAnchor).
    RectD labelArea;
    Point2D labelAreaAnchor;
    // A label's counter ran out while the player was drawn: the next frame repaints the view.
    bool labelsExpired = false;
    // Whether the map page was shown when the last frame's timer ended (markMapPageRepaint).
    bool mapPageShown = false;
    // What the minimap showed when the last frame's timer ended, as a key, and its box in screen
    // pixels (markMinimapRepaint).
    uint64_t minimapRepaintKey = 0;
    RectD minimapRepaintBox;
    // Map rectangles the next frame repaints (addNextFrameDirtyRect).
    std::vector<RectD> nextFrameDirtyRects;
    // The point the labels hang from, in map tiles: the body's (or its host's) top-left corner,
    // raised by the height.
    Point2D labelAnchor();

    // --- touch, swords, hits and trigger actions (PlayerTouch.cpp, PlayerTriggers.cpp) -----------
    // Positions are map tiles (the level position plus 64 x the map cell); a body's centre is
    // (x + 1.5, y + 2). The NPC and player tests do nothing while the server moves the player.
    // A character NPC's sword (sprites 9 to 13, held by the body at (ax, ay) facing dir) hurts the
    // other character NPCs it reaches by power hearts; testSwordHitFrom tests the same reach
    // against the player and hurts it (not while already hurt): whether it reached.
    // (Virtual, as triggerAction below, so that the packet tests can see the calls.)
    void testNPCSwordHits(int sprite, int dir, double ax, double ay, double power);
    virtual bool testSwordHitFrom(int sprite, int dir, double ax, double ay, double power);
    // Every swinging character NPC's sword against the player, then its "washit" probe.
    void testNPCSwordsOnPlayer();
    // The script's hit at a point: the player (not by a weapon) when the point is less than 2
    // tiles from the body centre on both axes, and every NPC at the point with twice the power.
    void hitObjects(double power, double x, double y, bool fromWeapon);
    // The NPC 2.5 tiles ahead of (x, y) in the player's drawing direction hears "washit" (the
    // sword's reach; virtual so that a test sees the strikes).
    virtual void hitNPCInFront(double x, double y);
    // A named action at a point: "action" + name reaches the weapons when the point is less than
    // 2 tiles from the body centre (unless the player sent it itself) and, with toNPCs, the NPCs
    // at the point; the sender text is "player:" + account. "serverside" and "servernpc" stay on
    // the server.
    virtual void triggerAction(double x, double y, const TString& action, TKelnoVar* params,
                               TServerPlayer* sender, bool toNPCs);
    // Whether the looker at (x1, y1) facing direction sees the point (x2, y2) of a player (an
    // id; negative: this player): at most 20 tiles, no wall or water between, the target not
    // hidden while still.
    bool canSeeTarget(double x1, double y1, double x2, double y2, int direction, int32_t target);
    // --- end of touch, swords, hits and trigger actions ------------------------------------------
    // --- the hands: sword, lifting, the item key, pushing and pulling (PlayerActions.cpp,
    // PlayerPushPull.cpp) ---
    // A sword swing, or a spin attack when one is under way and the server allows it; cuts the
    // bush in front.
    void swordAttack();
    // Replaces a bush pattern covering the tile in front with its cut form (sent to the server).
    void cutBushInFront();
    // Lifts the tile pattern in front (rows up to the glove power's) or a carriable blocking NPC.
    bool liftInFront();
    // Whether the grab point in front holds a blocking NPC or tile (another player: false).
    bool isFrontBlocked();
    // Ends the carry without putting the NPC back: an NPC this player lifted off a level is in no
    // list that would free it, and goes with the hands; a global NPC stays the global table's.
    void releaseCarriedNPC();
    // Moves a 2 x 2 block (tiles column by column) one tile in direction dir and sends the area
    // around it; false, changing nothing, when the block, the ground it takes or its new place
    // leaves the board.
    bool moveBoardBlock(TServerLevel& target, const int32_t* block, int left, int top, int dir);
    // The carried NPC was lifted off a level by this player (set by liftInFront).
    bool carriedNPCLifted = false;
    // --- client-side actions, emoticons, the sword and shield images (ClientSideActions.cpp,
    // PlayerEmoticons.cpp) ---------------------------------------------------------------------
    // The first weapon of that name hears the named event with the parameters (the caller's).
    void triggerWeaponEvent(const TString& weaponName, const TString& event, TKelnoVar* params);
    // Queues a client-side action from the server (dropping the oldest once 101 wait) and
    // delivers what can be delivered.
    void queueClientSideAction(std::unique_ptr<TClientSideAction> record);
    // Deletes every waiting action; the queue stays.
    void clearClientSideActions();
    // Shows the emoticon image or animation of that name above the player for
    // kEmoticonFrames; nothing while the emoticon feature is off.
    void showEmoticon(const TString& name);
    // The microphone's emoticon, for a shorter time, when its image is known.
    void showMicrophoneEmoticon();
    // An emoticon key: its image (when one is known), the character for scripts and "emoticon".
    void emoticonKey(char c);
    // Moves the emoticon above the player (or what it is attached to).
    void placeEmoticon();
    // The image's lower-case file name; a name beginning "sword1." to "sword4." (exactly so)
    // also sets the power.
    void setSwordImage(const TString& name);
    // The same with "shield1." to "shield3.".
    void setShieldImage(const TString& name);
    // The player's own step, then its weapons' show-images and the emoticon.
    void playAnimation() override;
    // Deletes the show-images of every weapon, their live particles first.
    void deleteWeaponShowImgs();
    // How long an emoticon stays, in frames; the microphone's stays kMicrophoneEmoticonFrames.
    static constexpr int32_t kEmoticonFrames = 50;
    static constexpr int32_t kMicrophoneEmoticonFrames = 20;
    // The enabledFeatures bit that lets emoticons show.
    static constexpr int32_t kFeatureEmoticons = 4096;
};

// The sheet the next built-in sprite is drawn from, once; empty for spritesimage.
extern TString spriteSheetOverride;

// Registers the script table "TPlayer".
void registerPlayers();
// Fills the hook entries the local player answers (client, settings and network tables).
void installPlayerHooks();
