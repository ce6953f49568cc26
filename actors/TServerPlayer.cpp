// The player model: construction and teardown, the default look, moves with the attached
// players, sounds, the idle counter and standing animations, detaching and muting.
#include "actors/TServerPlayer.h"

#include <cmath>

#include "actors/TServerNPC.h"
#include "anim/NameTables.h"
#include "anim/StandardAnimations.h"
#include "anim/TKelnoAni.h"
#include "base/FileSystem.h"
#include "base/Log.h"
#include "base/TStringList.h"
#include "client/SessionState.h"
#include "client/hooks.h"
#include "level/TServerLevel.h"
#include "net/Lookups.h"
#include "net/SocialLists.h"
#include "net/TClient.h"
#include "script/TScriptMachine.h"
#include "script/TScriptUniverse.h"

namespace {

// Counts the moves that start outside any other move; a player remembers the last one that
// reached it, per axis.
uint64_t moveCount = 0;
// How deep the running move has followed attachments (0: no move runs).
int moveDepth = 0;

TServerPlayer* asServerPlayer(TLevelObject* object) {
    return dynamic_cast<TServerPlayer*>(object);
}

}  // namespace

TServerPlayer::TServerPlayer(int32_t playerId) : TKaniObject(nullptr) {
    classTable = table();
    isPlayer = true;
    loggedIn = false;
    id = playerId;
    // Owned by the player: created here and deleted in the destructor.
    toallMessages = new TStringList();
    attachId = -1;
    // Inside a constructor virtual calls stop at this class, so the setters used by
    // setDefaultLook() do not reach the overrides of a derived class.
    setDefaultLook();
}

TServerPlayer::~TServerPlayer() {
    // Passengers first, last to first, so that none keeps this player as its carrier.
    for (int i = attachedPlayers.count() - 1; i >= 0; --i) {
        // detach() takes the passenger out of this list through leaveCarrier(). If more than one
        // entry has gone in the meantime, the index may lie past the end.
        if (i >= attachedPlayers.count()) continue;
        auto* passenger = static_cast<TServerPlayer*>(attachedPlayers.get(i));
        // An entry whose carrier is another object by now is left alone, so its present attachment
        // is not broken.
        if (passenger && passenger->getAttachedTo() == this) passenger->detach();
    }
    attachedPlayers.clear();
    // The player also leaves its own carrier, which would otherwise keep a pointer to it in
    // attachedPlayers and, for an NPC, in its inner level.
    detach();

    delete toallMessages;
    toallMessages = nullptr;

    if (level) level->players.remove(this);
    if (mapLevel) mapLevel->players.remove(this);
    // Local players have lists of known players of their own, apart from the general list cleared
    // at the end. The pointer has to go from both.
    TList* locals = &localPlayers();
    for (int i = 0; i < locals->count(); ++i) {
        TPlayer* local = localPlayerWorld().asLocalPlayer(static_cast<TKelnoVar*>(locals->get(i)));
        if (TList* known = localPlayerWorld().knownPlayers(local)) known->remove(this);
    }
    // The voice stream would be released here; this platform has none.
    knownPlayers().remove(this);
}

void TServerPlayer::setDefaultLook() {
    // The position goes through the setters, so moveOnAxis() also fills the drawn position and the
    // attachment offsets.
    setlocalx(30.5);
    setlocaly(30.0);
    frameCounter = 0;
    carriedNPC = nullptr;
    setCarrySprite(-1);
    mapLevel = nullptr;
    airborne = false;
    // Has to follow setlocaly() above; the ground then starts at the player's own height, 30.
    groundY = getlocaly();
    stepParity = 0;

    groundKind = -1;
    groundProbeX = groundProbeY = 0;
    hopPhase = 4;
    ratingShowFrames = 0;
    rating = 1500;
    ratingDeviation = 350;
    idleTime = 0;
    hpShowFrames = 0;
    chatCountdown = 60;
    isStaff = false;
    chatHold = 0;
    movedFlag = false;
    offViewerMap = offViewerMinimap = true;
    worldMapX = worldMapY = minimapX = minimapY = 0;
    peerSendSequence = 0;
    peerReceiveSequence = -1;
    attributesReceived = false;

    setEnabledFeatures(0xFFFF);
    setDefaultMovement(true);
    setWeaponsEnabled(true);

    mapIcon = nullptr;
    voiceOff = muted = muting = false;
    talkFrames = 0;

    // The maximum is set first because the next line takes the hit points from it.
    setMaxHP(0);
    setHP(getMaxHP());
    setKelnats(0);
    setBombsCount(0);
    setArrows(0);
    setGlovePower(0);
    setSwordPower(1);
    setShieldPower(1);
    setAlignment(50);
    setMagicPoints(0);
    setPaused(false);
    male = true;
    setDead(false);
    setIsHurt(false);
    setHidden(false);
    setSwordHidden(false);

    udpAddress = udpPort = 0;
    dontConnectLevels = ignored = buddy = ignoring = false;

    language = "English";
    attribute76Value = 1250;
    playerListIcon = 0;
    pmTime = 0;
    external = channel = channelUser = channelOpen = false;
    swordHitStamp = -1;

    sword = "sword1.png";
    shield = "shield1.png";
    // Written straight to the field, so no repaint is asked for as setHeadImage() would do.
    headimg = defaultHeadImage();
    setBodyImage(defaultBodyImage(), false);
}

TString TServerPlayer::getLogName() {
    return TString("Player ") + account;
}

// Only the flag the drawing shows: the script pause of the base stays as it is.
void TServerPlayer::setPaused(bool value) {
    paused = value;
}

void TServerPlayer::setlocalx(double value) {
    moveOnAxis(Axis::x, value);
}

void TServerPlayer::setlocaly(double value) {
    moveOnAxis(Axis::y, value);
}

void TServerPlayer::moveOnAxis(Axis axis, double value) {
    const bool alongX = axis == Axis::x;
    // The marks are separate per axis, so that a y move started inside an x move is not taken for
    // a second visit.
    uint64_t& visited = alongX ? movedInX : movedInY;
    if (moveDepth == 0) {
        // Suppose A carries B and B carries A. Moving A draws number 8 and marks A, then B is
        // marked 8 too, and when B moves its passenger A the mark already equals 8, so the walk
        // ends there.
        ++moveCount;
    } else if (visited == moveCount) {
        return;  // reached again through a cycle of attachments
    } else if (moveDepth > TLevelObject::kMaxAttachmentHosts) {
        // Logged once per player, since a chain that is too deep would report again on each move.
        if (!deepChainLogged)
            logError(TString("attachment chain too deep to move ") + getLogName(), "players");
        deepChainLogged = true;
        return;
    }
    // The mark must be in place before the passengers are moved below, or a cycle would not be
    // noticed.
    visited = moveCount;

    if (alongX) {
        // The qualified name is needed: a plain setlocalx() would lead back into this method.
        TKaniObject::setlocalx(value);
    } else {
        TKaniObject::setlocaly(value);
    }
    double& offset = alongX ? attachOffsetX : attachOffsetY;
    double& drawn = alongX ? drawX : drawY;
    // Read back instead of using value, so that the offset and the passengers follow what the base
    // class stored.
    const double own = alongX ? getlocalx() : getlocaly();
    if (TLevelObject* carrier = getAttachedTo()) {
        const double carrierPos = alongX ? carrier->getlocalx() : carrier->getlocaly();
        // Taken anew on each move, so a passenger that walks on its carrier changes its offset.
        // For drawing, an offset of 2.3 gives 36.8 sixteenths, cut to 36, which is 2.25. The added
        // 0.0001 keeps a value such as 8.99999, meant as 9, from dropping to 8.
        offset = own - carrierPos;
        // Drawn on the carrier's 1/16-tile grid, so that a passenger does not shimmer against it.
        drawn = carrierPos + std::floor(offset * 16 + 0.0001) / 16;
    } else {
        offset = 0;
        drawn = value;
    }

    // Raised around the loop, so that the nested calls keep the current move number and run the
    // cycle and depth tests.
    ++moveDepth;
    for (int i = 0; i < attachedPlayers.count(); ++i) {
        auto* passenger = static_cast<TServerPlayer*>(attachedPlayers.get(i));
        if (!passenger) continue;
        if (alongX) {
            // With this player at 10 and an offset of 1.5 the passenger goes to 11.5. It then
            // works out its offset again from the carrier's position, which is why that position
            // is stored before the loop.
            passenger->setlocalx(own + passenger->attachOffsetX);
        } else {
            passenger->setlocaly(own + passenger->attachOffsetY);
        }
    }
    --moveDepth;
}

void TServerPlayer::onActivate() {
    TKaniObject::onActivate();
    // The cast gives null when nothing is carried or the carried object is not an NPC, and the
    // step is skipped.
    if (auto* npc = dynamic_cast<TServerNPC*>(carriedNPC.get())) {
        npc->setVisible(true);
        npc->setActive(true);
    }
}

void TServerPlayer::onDeactivate() {
    TKaniObject::onDeactivate();
    // The carried NPC stops with the player but keeps its visibility.
    if (auto* npc = dynamic_cast<TServerNPC*>(carriedNPC.get())) npc->setActive(false);
}

TString TServerPlayer::resolveSoundName(const TString& name) {
    // The lower-case form serves the comparisons; when no replacement applies, the name goes back
    // as it was given.
    const TString lower = getLowerFileName(name);
    if (!male && lower == "lift.wav") return TString("lift2.wav");
    if (getSwordPower() == 2 && lower == "sword.wav") return TString("axe.wav");
    return name;
}

void TServerPlayer::onFrame() {
    ++frameCounter;
    TKaniObject::playAnimation();
}

void TServerPlayer::setHeadImage(const TString& name) {
    if (name == headimg) return;
    headimg = name;
    repaint();
}

TString TServerPlayer::getIdCode() {
    // The low seven bits go into the second character and the rest into the first, each raised by
    // 32. Id 300 gives 2 + 32 = 34 and 44 + 32 = 76. The first character fits a byte for ids up to
    // 28671. There is no closing zero, so the length is passed along.
    const char code[2] = {static_cast<char>((id >> 7) + 32), static_cast<char>((id & 127) + 32)};
    return TString(code, 2);
}

void TServerPlayer::setStandAnimation() {
    TKelnoAni* ani = getAni();
    if (!ani) return;
    // Moving animations are swapped for their still form, with walk and push both ending in idle.
    // Types without a case keep their animation, so an attack, for instance, is not cut off here.
    switch (ani->standardType) {
        case standard_type::walk:
        case standard_type::push:
            setAni(standardAniName(standard_ani::idle));
            break;
        case standard_type::carry:
            setAni(standardAniName(standard_ani::carrystill));
            break;
        case standard_type::hidden:
            setAni(standardAniName(standard_ani::hiddenstill));
            break;
        case standard_type::ride:
            setAni(standardAniName(standard_ani::ridestill));
            break;
        case standard_type::bomywalk:
            setAni(TString("bomy_idle"));
            break;
        default:
            break;
    }
}

void TServerPlayer::updateIdle() {
    if (movedFlag) {
        idleTime = 0;
    } else {
        // Counts 0.05 a call, so the limit of 3.0 is passed after about sixty calls without
        // movement. From then on the stand animation is asked for on each call until movedFlag is
        // set; the flag is not cleared here.
        idleTime += 0.05;
    }
    if (idleTime > 3.0) setStandAnimation();
}

int TServerPlayer::getAnimatedDir() {
    const int d = getdir();
    if (serverControlsMovement()) return d;
    TKelnoAni* ani = getAni();
    // The spin: the body turns a quarter every two steps.
    if (!ani || ani->standardType != standard_type::swordspin || anistep >= 8) return d;
    // Direction 3 at step 5 gives 3 + 2 = 5, and the remainder by 4 is 1. In C++ the remainder
    // keeps the sign, so a negative direction needs the 4 added below: -3 becomes 1.
    const int64_t turned = (static_cast<int64_t>(d) + anistep / 2) % 4;
    return static_cast<int>(turned < 0 ? turned + 4 : turned);
}

TServerLevel* TServerPlayer::getEffectiveLevel() {
    auto* carrier = dynamic_cast<TServerNPC*>(getAttachedTo());
    // A passenger on an NPC counts as being in that NPC's inner level once it exists. Otherwise
    // the player's own level is returned, which may be null.
    if (carrier && carrier->isNPC && carrier->innerLevel) return carrier->innerLevel;
    return level;
}

void TServerPlayer::detach() {
    // Cleared even without a carrier, so that a remembered id does not make a later
    // attachToObject() read the local position as an offset.
    attachId = -1;
    if (!getAttachedTo()) return;
    // The link is cut before the attributes are sent, so the message goes out with the player
    // already free.
    leaveCarrier();
    // The server and the players near by place the local player by its carrier.
    if (isLocalPlayer) localPlayerWorld().sendAttachAttributes(localPlayerWorld().asLocalPlayer(this));
}

// The part shared by detach() and a change of carrier. It neither touches attachId nor sends
// anything, because attachToObject() still needs the id and reports the new state itself.
void TServerPlayer::leaveCarrier() {
    TLevelObject* carrier = getAttachedTo();
    if (!carrier) return;
    if (TServerPlayer* host = asServerPlayer(carrier)) host->attachedPlayers.remove(this);
    auto* npc = dynamic_cast<TServerNPC*>(carrier);
    if (npc && npc->innerLevel) npc->innerLevel->players.remove(this);
    setAttachedTo(nullptr);
    layer = 0;
}

void TServerPlayer::attachToObject(TServerNPC* npc) {
    if (!npc || getAttachedTo() == npc) return;
    // Moves and heights follow carriers: a carrier that stands on this player, directly or
    // through others, would make them chase each other.
    int depth = 0;
    // The walk starts at the NPC itself, so attaching an object to itself is refused at the first
    // step. The depth limit also ends the walk if the carriers form a ring that does not contain
    // this player.
    for (TLevelObject* host = npc; host; host = host->getAttachedTo()) {
        if (host == this || ++depth > TLevelObject::kMaxAttachmentHosts) {
            logError(TString("refused to attach ") + getLogName() + " to " + npc->getLogName() +
                         ": the carrier stands on it",
                     "players");
            return;
        }
    }
    if (getAttachedTo()) leaveCarrier();

    // Measured in world coordinates, and before mapX and mapY are overwritten below. A player at 2
    // on map 5 and an NPC at 60 on map 4 are kLevelSize - 58 apart.
    const double dx = (getlocalx() + kLevelSize * mapX) - (npc->getlocalx() + kLevelSize * npc->mapX);
    const double dy = (getlocaly() + kLevelSize * mapY) - (npc->getlocaly() + kLevelSize * npc->mapY);
    setAttachedTo(npc);
    if (npc->attachedPlayers.indexOf(this) < 0) npc->attachedPlayers.add(this);
    // Player and carrier must share the map position, since moveOnAxis() subtracts their local
    // coordinates without looking at the maps.
    mapX = npc->mapX;
    mapY = npc->mapY;
    // If attachId already names this NPC, the local position is itself the offset: 1.5 with the
    // NPC at 20 puts the player at 21.5. In the other case the world distance is used, so the
    // player stays where it stands.
    const bool relative = attachId == npc->id;
    const double offsetX = relative ? getlocalx() : dx;
    const double offsetY = relative ? getlocaly() : dy;
    attachOffsetX = offsetX;
    attachOffsetY = offsetY;
    setlocalx(npc->getlocalx() + offsetX);
    setlocaly(npc->getlocaly() + offsetY);

    // Made for the first passenger and kept for later ones; leaveCarrier() takes players out but
    // does not delete it.
    if (!npc->innerLevel) {
        npc->innerLevel = new TServerLevel(TString());
        npc->innerLevel->ownerObject = npc;
        npc->innerLevel->mapX = npc->mapX;
        npc->innerLevel->mapY = npc->mapY;
    }
    // The local player tells the server where it stands now; only a remote player joins the
    // inner level.
    if (isLocalPlayer) {
        localPlayerWorld().sendAttachAttributes(localPlayerWorld().asLocalPlayer(this));
    } else if (npc->innerLevel->players.indexOf(this) < 0) {
        npc->innerLevel->players.add(this);
    }
}

void TServerPlayer::setAttachedToObject(TKelnoVar* object) {
    // Null or an object that is not an NPC is ignored, so this cannot be used to detach.
    if (auto* npc = dynamic_cast<TServerNPC*>(object); npc && npc->isNPC) attachToObject(npc);
}

TKelnoVar* TServerPlayer::lookupDelegate() {
    // Cheap test first: only the script's playero delegates.
    if (basePlayer != this) return nullptr;
    auto* npc = dynamic_cast<TServerNPC*>(static_cast<TKelnoVar*>(currentNPC));
    // If the owner were this player, the lookups below would call themselves without end.
    if (!npc || !npc->aniOwner || npc->aniOwner == this) return nullptr;
    return npc->aniOwner;
}

// This lookup, the hashed one and collectJoined() ask the same delegate, so that they agree on
// which object's members a script sees. A change to one belongs in the others too.
TScriptProperty* TServerPlayer::findProperty(const TString& name, TKelnoVar*& owner) {
    if (TKelnoVar* target = lookupDelegate()) return target->findProperty(name, owner);
    return TKaniObject::findProperty(name, owner);
}

TScriptProperty* TServerPlayer::findPropertyHashed(uint32_t hash, const TString& name, TKelnoVar*& owner) {
    if (TKelnoVar* target = lookupDelegate()) return target->findPropertyHashed(hash, name, owner);
    return TKaniObject::findPropertyHashed(hash, name, owner);
}

void TServerPlayer::collectJoined(TList* list) {
    if (TKelnoVar* target = lookupDelegate()) {
        target->collectJoined(list);
        return;
    }
    TKaniObject::collectJoined(list);
}

void TServerPlayer::setMuted(bool flag) {
    // An unchanged flag sends nothing. A change is stored even when no client exists or the player
    // is local; just the packet is left out then.
    if (flag == muted) return;
    muted = flag;
    TClient* client = currentClient();
    if (!client || isLocalPlayer) return;
    // Like the characters of getIdCode(), the mark is raised by 32: 33 for muted, 32 for not. The
    // packet is three characters long.
    const char mark = static_cast<char>(flag ? 33 : 32);
    client->sendPacket(43, getIdCode() + TString(&mark, 1));
}

// --- nicknames and guilds ----------------------------------------------------------------------

TString extractGuild(const TString& text) {
    const int open = text.indexOf('(');
    if (open < 0) return TString();
    // Searched from behind the opening bracket, so a stray closing one before it does not count.
    // "Fox (Red) (Blue)" gives "Red", the first pair.
    const int close = text.indexOf(')', open + 1);
    if (close < 0) return TString();
    return text.subString(open + 1, close);
}

void TServerPlayer::setNick(const TString& text) {
    nick = text;
    // Kept before the guild is replaced, because the comparisons at the end need both names.
    const TString oldGuild = guild;
    const int open = nick.indexOf('(');
    if (open < 0) {
        plainNick = nick;
        guild.clear();
    } else {
        // The plain name ends at the first bracket even if it is not closed: "Fox (Red" gives
        // "Fox" and an empty guild.
        plainNick = nick.subString(0, open).trim();
        guild = extractGuild(nick);
    }
    isStaff = !external && isStaffGuild(guild);

    TScriptUniverse* universe = currentUniverse;
    if (!universe) return;
    if (!isNPC) universe->triggerEvent("onPlayerChanges", "oi", static_cast<TKelnoVar*>(this), id);
    // Other players are concerned just when the local player changes guild; a new nickname within
    // the same guild ends here.
    if (!isLocalPlayer || guild == oldGuild || !universe->allPlayers) return;
    // By index: an event's catcher may change the list.
    TList& known = *universe->allPlayers;
    for (int i = 0; i < known.count(); ++i) {
        auto* q = dynamic_cast<TServerPlayer*>(static_cast<TKelnoVar*>(known.get(i)));
        if (!q) continue;
        // After a change from Red to Blue, the members of both guilds get the event. The empty
        // name is excluded, or players without a guild would count as members of one.
        const bool left = !oldGuild.isEmpty() && q->guild == oldGuild;
        const bool joined = !guild.isEmpty() && q->guild == guild;
        if (left || joined)
            universe->triggerEvent("onPlayerChanges", "oi", static_cast<TKelnoVar*>(q), q->id);
    }
}

// --- end of nicknames and guilds ---------------------------------------------------------------
