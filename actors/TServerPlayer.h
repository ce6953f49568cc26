// TServerPlayer: a player as the server describes it, an animated level object (TKaniObject)
// with the player's identity, look, game attributes, social flags, its place in a level or world
// map, the players attached to it and the state of its private messages. The network client
// makes one for every other player the server announces; it is also the base of the local
// player (TPlayer) and of NPCs.
//
// The attribute accessors are virtual: the local player keeps its own copies of the values and
// marks each change for sending. The accessors here are plain loads and stores; value limits are
// the callers'.
//
// Game thread only.
#pragma once

#include <cstdint>

#include "anim/TKaniObject.h"
#include "base/TList.h"
#include "base/TString.h"
#include "scriptlib/Geometry.h"
#include "vm/TVarHandle.h"

class DrawContext;
class TPlayer;
class TStringList;
struct RemotePlayerMapPlace;
class TServerLevel;
class TServerNPC;
class TScriptProperty;

// What a player is doing: the values of the local player's actionState (TPlayer), which
// getActionState answers. The field stays the integer it is: its changed flag sends the number,
// and later steps and scripts set it.
struct ActionState {
    static constexpr int32_t normal = 0;
    // Pressing against a wall.
    static constexpr int32_t pressing = 1;
    // Jumping down a ledge.
    static constexpr int32_t jumping = 2;
    static constexpr int32_t hurt = 3;
    static constexpr int32_t lifting = 4;
    static constexpr int32_t grabbing = 5;
    static constexpr int32_t swordSwing = 6;
    // A timed state that scripts set; the sword is hidden meanwhile.
    static constexpr int32_t scripted = 8;
    static constexpr int32_t showingItem = 9;
    static constexpr int32_t swimming = 10;
    // Two states that only their setters give a meaning: the keys walk in neither, and the
    // first also keeps the pause menu shut.
    static constexpr int32_t lockedNoPause = 11;
    static constexpr int32_t locked = 12;
    static constexpr int32_t spinAttack = 13;
    // Hidden under the carried object.
    static constexpr int32_t hidden = 14;
};

// The NPC a player carries, held weakly: the NPC may be deleted while carried (the server deletes
// it, its level goes), and the carrier then reads as carrying nothing instead of keeping a pointer
// that dangles. Reads and compares as the object pointer.
class CarriedNpcHandle {
public:
    CarriedNpcHandle& operator=(TKelnoVar* object) {
        handle_.set(object);
        return *this;
    }
    // The NPC; null when none is carried or it has died.
    TKelnoVar* get() const { return handle_.get(); }
    operator TKelnoVar*() const { return handle_.get(); }

private:
    TVarHandle handle_;
};

class TServerPlayer : public TKaniObject {
public:
    // In no level, at (30.5, 30.0), with the default look.
    explicit TServerPlayer(int32_t id);
    ~TServerPlayer() override;

    // --- overrides (TServerPlayer.cpp) -------------------------------------------------------------
    // "Player " and the account.
    TString getLogName() override;
    void setPaused(bool value) override;
    // The base's move, then the attachment bookkeeping: the draw position and the players
    // attached to this one follow. A move visits every player of an attachment chain once: the
    // chain may be a cycle (attachments come from the server and from scripts), and it is
    // followed at most kMaxAttachmentHosts players deep.
    void setlocalx(double value) override;
    void setlocaly(double value) override;
    // The base's activation, then the NPC carried above the head follows: it shows and starts
    // with the player, and stops (keeping its visibility) with it.
    void onActivate() override;
    void onDeactivate() override;
    // "lift.wav" is "lift2.wav" for a player who is not male; "sword.wav" is "axe.wav" with sword
    // power 2.
    TString resolveSoundName(const TString& name) override;

    // --- operations added here (TServerPlayer.cpp) -----------------------------------------------
    // Counts frameCounter up, then plays the animation one step.
    virtual void onFrame();
    virtual void setHeadImage(const TString& name);
    // The id as two characters: (id >> 7) + 32, (id & 127) + 32.
    virtual TString getIdCode();
    virtual double getHP() { return hp; }
    virtual void setHP(double value) { hp = value; }
    virtual int32_t getMaxHP() { return maxHP; }
    virtual void setMaxHP(int32_t value) { maxHP = value; }
    virtual int32_t getKelnats() { return kelnats; }
    virtual void setKelnats(int32_t value) { kelnats = value; }
    virtual int32_t getBombsCount() { return bombsCount; }
    virtual void setBombsCount(int32_t value) { bombsCount = value; }
    virtual int32_t getArrows() { return arrows; }
    virtual void setArrows(int32_t value) { arrows = value; }
    virtual int32_t getGlovePower() { return glovePower; }
    virtual void setGlovePower(int32_t value) { glovePower = value; }
    virtual int32_t getSwordPower() { return swordPower; }
    virtual void setSwordPower(int32_t value) { swordPower = value; }
    virtual int32_t getShieldPower() { return shieldPower; }
    virtual void setShieldPower(int32_t value) { shieldPower = value; }
    virtual int32_t getAlignment() { return alignment; }
    virtual void setAlignment(int32_t value) { alignment = value; }
    virtual int32_t getMagicPoints() { return magicPoints; }
    virtual void setMagicPoints(int32_t value) { magicPoints = value; }
    virtual int32_t getCarrySprite() { return carrySprite; }
    virtual void setCarrySprite(int32_t value) { carrySprite = value; }
    virtual bool getWeaponsEnabled() { return weaponsEnabled; }
    virtual void setWeaponsEnabled(bool value) { weaponsEnabled = value; }
    virtual bool getDefaultMovement() { return defaultMovement; }
    virtual void setDefaultMovement(bool value) { defaultMovement = value; }
    virtual int32_t getEnabledFeatures() { return enabledFeatures; }
    virtual void setEnabledFeatures(int32_t value) { enabledFeatures = value; }
    virtual bool getPaused() { return paused; }
    virtual bool getDead() { return dead; }
    virtual void setDead(bool value) { dead = value; }
    virtual bool getIsHurt() { return isHurt; }
    virtual void setIsHurt(bool value) { isHurt = value; }
    virtual bool getHidden() { return hidden; }
    virtual void setHidden(bool value) { hidden = value; }
    virtual bool getSwordHidden() { return swordHidden; }
    virtual void setSwordHidden(bool value) { swordHidden = value; }

    // --- drawing (TServerPlayerDrawing.cpp) ------------------------------------------------------
    // A viewer lists another player's show-images only while their pixels add up to less than
    // this.
    static constexpr int64_t kShowImgPixelBudget = 16384;

    // The body with its attachments, then the show-images while their pixels stay few (when the
    // viewer shows other players' show-images).
    void addDrawObjects(DrawContext* viewer) override;
    // Ground effect, hop shadow, body, carried object and labels, for one viewing local player.
    // The player is drawn at (drawX, drawY) and its position is back afterwards.
    void draw(DrawContext* viewer) override;
    // The carried NPC or built-in object above the head (or lifted in the lifting pose). Carried
    // bombs come from the client's bomb images: sprites 65, 66 and 321 from bombImage1, 347 and
    // 348 from bombImage2 (client/SessionState.h).
    void drawCarriedObject(DrawContext* viewer);
    // One footstep sound at the player's feet: "water" on every other step in water, "steps" on
    // land (not while riding).
    void playStepSound();
    // The same when the caller already knows whether the feet are in water.
    void playStepSound(bool inWater);
    // What the NPCs answer of themselves: a character NPC is drawn like a player, an NPC with an
    // image of its own is carried by its size. A player is neither.
    virtual bool isCharacterNPC() { return false; }
    virtual bool hasOwnImage() { return false; }
    // The local player's hiding state: the countdown of a script's hideplayer (below 0 once it
    // ran out) and the action state (ActionState::hidden while hidden). A hidden local player
    // whose countdown ran out shows again when drawn. Other players are never hidden this way.
    virtual int32_t getHideCountdown() { return 0; }
    virtual int32_t getActionState() { return 0; }
    // The classic-sprite-39 flag: set while another player's body is drawn in classic sprite 39.
    bool classicSprite39 = false;

    // --- the model (TServerPlayer.cpp) -------------------------------------------------------------
    // Position, counters, attributes and look back to their defaults (through the virtual
    // setters, so a local player fills its own fields).
    void setDefaultLook();
    // A moving animation becomes its standing counterpart.
    void setStandAnimation();
    // Once per frame: idleTime runs up while no move came; past 3 s the player stands.
    void updateIdle();
    // The direction to draw with: a spin turns it with the animation's step.
    int getAnimatedDir();
    // The level the player effectively is in: the inner level of the NPC it stands on, else its
    // own level.
    TServerLevel* getEffectiveLevel();
    // Leaves the carrier (its attachedPlayers, the inner level's players, then the attachment
    // itself) and goes back to layer 0. Nothing more than attachId = -1 while the player is
    // attached to nothing.
    void detach();

    // --- attaching to NPCs and the script player's lookups (TServerPlayer.cpp) -----------------
    // Stands the player on the NPC: it keeps its world position (or, when the NPC is the one
    // attachId names, its coordinates are the offset), takes the NPC's map cell and, when it is
    // not the local player, joins the NPC's inner level (made on first use). A null or unchanged
    // carrier changes nothing; a carrier whose own carriers lead back to this player would close
    // a cycle and is refused (logged).
    void attachToObject(TServerNPC* npc);
    // The script setter of "attachedtoobject": only an NPC is taken.
    void setAttachedToObject(TKelnoVar* object);
    // While this player is the script's playero and the running NPC script is an animation's
    // run for another object, lookups go to that object: the script means the object that plays
    // the animation.
    TScriptProperty* findProperty(const TString& name, TKelnoVar*& owner) override;
    TScriptProperty* findPropertyHashed(uint32_t hash, const TString& name, TKelnoVar*& owner) override;
    void collectJoined(TList* list) override;
    // The local user's mute switch for this player; online, packet 43 tells the server.
    void setMuted(bool flag);

    // The reader of another player's attribute run (each attribute its id + 32, then its value),
    // over that many bytes; the local player hands it the attributes it does not keep itself
    // (PlayerRecords.cpp). Reads nothing outside the bytes given; an id it does not handle ends
    // the run. "onPlayerChanges" follows at most once a run (a head, the first attribute, the
    // flags or a changed list icon), never for an NPC; a changed chat raises
    // "onRemotePlayerChats" at once. A lone 51 (or one ending the run) makes the player leave:
    // the destroyed flag tells the caller.
    void applyAttributes(const char* data, int length);
    // After the server moved the player: alive, its map places anew, a step (and its sound on
    // the local player's level while it walks in "def").
    void onServerMove();

    // --- level placement (PlayerPlacement.cpp) --------------------------------------------------
    // Enters the level or world map (".kmap") named by levelName: leaves the old lists, joins the
    // loaded level's and map's players (once each), and works out whether the local player's
    // maps show it. A loaded level next to the local player's gets the local player's look.
    void updateLevel();
    // Where the map owner's world map (big) or minimap shows the player, in map tiles: (-1, -1)
    // when it is not on it; nothing without a map owner or while the player is off that map.
    void updateMapPosition(TPlayer* mapOwner, bool big);
    // Where the local player's maps show the player: the places above, whether the player stands
    // on the local player's own map (its world position then counts there) and that position;
    // hidden while the second of its flags (attribute 81) is set. False for an NPC: NPCs have no
    // map places.
    bool getMapPlace(RemotePlayerMapPlace& place);

    // --- nicknames and guilds (TServerPlayer.cpp) ------------------------------------------------
    // The nickname as sent, "name (guild)": plainNick is the trimmed text before the first "(",
    // guild what extractGuild finds; isStaff follows the guild unless the player is external.
    // Scripts hear "onPlayerChanges" for a player (not an NPC); when the local player's guild
    // changes, also for every known player of the old and of the new guild.
    void setNick(const TString& text);
    // Which mark the player shows (TServerPlayerProperties.cpp): -1 nothing, 0 only messages to
    // all, 1 a mass message, 2 a guild message, 3 any other waiting message, 4 a staff player's.
    int32_t getMessageBubble();
    // --- end of nicknames and guilds -------------------------------------------------------------

    // --- private messages and their history (PrivateMessages.cpp) --------------------------------
    // The user read the waiting message: it empties, its time is now, an offline player may go
    // (leaveTime), and scripts hear "onPlayerChanges" (not for an NPC). Nothing when none waits.
    void clearPMWaiting();
    // The message mark: sprite -1 without one; the offset is written only when there is a mark.
    void getPMWaitingSprite(int32_t& sprite, int32_t& offset);
    // A direct datagram to or from this player: the send sequence byte in front, every byte
    // XORed with the low byte of this player's id XOR the local player's. Decoding gives "" for
    // empty data and for a repeat of the last sequence byte. Without a local player both give "".
    TString encodePeerMessage(const TString& text);
    TString decodePeerMessage(const TString& data);
    // Appends one record (heading, blank, the message's tokens, blank, "---") to the player's
    // history file in the user folder's "pms/" (a file only its owner reads).
    void savePMToHistory(const TString& heading, const TString& message);
    // The newest records of the history, heading and message alternating, newest first, at most
    // kPMHistoryEntries entries; the caller deletes the list. Only the last kPMHistoryReadLimit
    // bytes of a file are read.
    TStringList* readPMHistory();
    // The history file of a name (account or community name): empty without a user folder.
    static TString pmHistoryFile(const TString& name);
    static constexpr int kPMHistoryEntries = 100;
    static constexpr int kPMHistoryReadLimit = 4 * 1024 * 1024;
    // The history of the server's own account starts again once it is this long.
    static constexpr int kNpcServerHistoryLimit = 100000;

    // The script table "TServerPlayer" (TServerPlayerProperties.cpp); made on first use, lives as
    // long as the process.
    static TProperties* table();

    // --- fields ------------------------------------------------------------------------------------
    int32_t peerSendSequence = 0;
    int32_t peerReceiveSequence = -1;
    int32_t groundKind = -1;
    double groundProbeX = 0;
    double groundProbeY = 0;
    double hp = 0;
    int32_t maxHP = 0;
    int32_t kelnats = 0;
    int32_t bombsCount = 0;
    int32_t arrows = 0;
    int32_t glovePower = 0;
    int32_t swordPower = 1;
    int32_t shieldPower = 1;
    int32_t alignment = 50;
    int32_t magicPoints = 0;
    int32_t carrySprite = -1;
    bool weaponsEnabled = true;
    bool defaultMovement = true;
    int32_t enabledFeatures = 0xFFFF;
    bool paused = false;
    bool dead = false;
    bool isHurt = false;
    bool hidden = false;
    bool swordHidden = false;
    bool loggedIn = false;
    int32_t leaveTime = 0;
    int32_t id = 0;
    double drawX = 30.5;
    double drawY = 30.0;
    TString levelName;
    int32_t frameCounter = 0;
    double attachOffsetX = 0;
    double attachOffsetY = 0;
    // Players attached to this object (TServerPlayer*, not owned); moved with it.
    TList attachedPlayers;
    int32_t attachId = -1;
    // The NPC carried above the head (not owned; see CarriedNpcHandle).
    CarriedNpcHandle carriedNPC;
    // Messages this player sent to everybody, at most 50; owned.
    TStringList* toallMessages = nullptr;
    int32_t chatCountdown = 60;
    int32_t chatHold = 0;
    int32_t stepParity = 0;
    int32_t hopPhase = 4;
    bool movedFlag = false;
    bool airborne = false;
    double groundY = 30.0;
    double idleTime = 0;
    // How many frames a changed hit-point count, rating or chat stays shown.
    static constexpr int kShowFrames = 60;
    int32_t hpShowFrames = 0;
    bool isStaff = false;
    int32_t rating = 1500;
    int32_t ratingDeviation = 350;
    int32_t ratingShowFrames = 0;
    // Where a view last showed this player's texts (map tiles; empty: none), to repaint them as
    // a whole when they change.
    RectD shownLabels;
    bool attributesReceived = false;
    // The 16 x 16 map icon (an image object kept in the dynamic-variable table as "icon").
    TKelnoVar* mapIcon = nullptr;
    bool voiceOff = false;
    bool muted = false;
    bool muting = false;
    int32_t talkFrames = 0;
    TString account;
    TString communityName;
    TString nick;
    TString plainNick;
    TString guild;
    TString mapName;
    int32_t worldMapX = 0;
    int32_t worldMapY = 0;
    int32_t minimapX = 0;
    int32_t minimapY = 0;
    bool offViewerMap = true;
    bool offViewerMinimap = true;
    bool male = true;
    int32_t udpAddress = 0;
    int32_t udpPort = 0;
    bool dontConnectLevels = false;
    bool ignored = false;
    bool buddy = false;
    bool ignoring = false;
    int32_t pmTime = 0;
    TString pmText;
    TString language{"English"};
    int32_t playerListIcon = 0;
    int32_t swordHitStamp = -1;
    TString platform;
    int32_t attribute76Value = 1250;
    bool external = false;
    bool channel = false;
    bool channelUser = false;
    bool channelOpen = false;
    // What the base animation object of the server keeps for every player: the chat text above
    // it and the world-map level it stands on.
    TString chat;
    TServerLevel* mapLevel = nullptr;

private:
    // The longer entries of a record (PlayerRecords.cpp).
    void setHeightOfRecord(double z);
    void carryNpcOfRecord(int32_t npcId);
    void setAccountOfRecord(const TString& name);
    void attachOfRecord(int kind, int32_t npcId);
    void presenceOfRecord(int value);
    void leaveByRecord();

    // The animation owner that takes this player's lookups, or null (see findProperty).
    TKelnoVar* lookupDelegate();
    // Leaves the present carrier: its attachedPlayers, its inner level's players, then the
    // attachment itself, back on layer 0.
    void leaveCarrier();

    enum class Axis { x, y };
    // setlocalx and setlocaly: the move itself, the draw position and the attached players.
    void moveOnAxis(Axis axis, double value);
    // The move (counted process-wide) that last visited this player on each axis: a chain that
    // leads back to a player already moved stops there.
    uint64_t movedInX = 0;
    uint64_t movedInY = 0;
    bool deepChainLogged = false;
};

// The name colour of an alignment (0xRRGGBB): dark blue through white (50-55) to red (99), teal
// from 100.
int32_t getAlignmentColor(int32_t alignment);
// The name colour of an alignment as the view's texts take it (0xBBGGRR: red in the low byte):
// every name drawn in its alignment's colour gets it from here.
int32_t getAlignmentTextColor(int32_t alignment);

// Registers the script table "TServerPlayer".
void registerServerPlayers();

// What the script layer and the packets read of a player or NPC held as a script value (the
// script layer's ScriptActors answers with these): anything that is no player gives 0 or empty.
int32_t playerIdOf(TKelnoVar* object);
TString playerAccountOf(TKelnoVar* object);
TString playerLevelNameOf(TKelnoVar* object);
uint32_t enabledFeaturesOf(TKelnoVar* object);

// The guild in a nickname: the text after the first "(" up to the first ")" after it, blanks
// kept; empty without "(" or without a closing ")".
TString extractGuild(const TString& text);

// The player's script table beyond the position: counters, identity, social state, look and its
// functions and the attribute number conversions (TServerPlayerProperties.cpp).
// Kani attribute n (1-30) as a player attribute id: 37-41, 46-49, 54-74.
int attrIndexToAttributeId(int index);
// The inverse of attrIndexToAttributeId.
int attributeIdToAttrIndex(int attributeId);
// The waiting-message markers, double quotes included.
extern const char* const kMassMessageMarker;
extern const char* const kGuildMessageMarker;
