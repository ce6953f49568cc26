/*
 * Lets the network code reach levels, players and the local player through three tables of
 * replaceable functions. An accessor hands out each table by reference so that hooks can be set in
 * it, and the free functions forward to them. Each forwarder first checks its main object and its
 * hook; if either is missing it does nothing or returns a neutral value such as 0, false, null or
 * an empty string. Other pointer arguments are passed on unchecked.
 */
#include "net/hooks.h"

namespace {

// One table of each kind serves the whole process, so a hook set through an accessor takes effect
// at the next call of its forwarder.
NetLevelHooks levels;
NetActorHooks actors;
NetLocalPlayerHooks localPlayer;

}  // namespace

// --- levels ------------------------------------------------------------------------------------

NetLevelHooks& netLevelHooks() {
    return levels;
}

// Null stands for a missing level or hook, so a caller must test the result before walking the
// list.
TList* levelPlayers(TKelnoVar* level) {
    return level && levels.levelPlayers ? levels.levelPlayers(level) : nullptr;
}

// level and board packets, the level warp

TString nameOfLevel(TKelnoVar* level) {
    return level && levels.levelName ? levels.levelName(level) : TString();
}

void clearNeighbourhoodMark(TKelnoVar* level) {
    if (level && levels.clearNeighbourhoodMark) levels.clearNeighbourhoodMark(level);
}

void updateLevelGroundHeights(TKelnoVar* level) {
    if (level && levels.updateGroundHeights) levels.updateGroundHeights(level);
}

// player packets

bool levelNoPlayerKilling(TKelnoVar* level) {
    // Without a level or hook the answer is false, which means no ban on killing is reported.
    return level && levels.noPlayerKilling ? levels.noPlayerKilling(level) : false;
}

// outgoing requests and datagrams

uint32_t levelModificationTime(TKelnoVar* level) {
    // 0 is also the answer when no level or hook is there, so it cannot be told apart from a hook
    // that returns 0.
    return level && levels.levelModificationTime ? levels.levelModificationTime(level) : 0;
}

// Takes no object, so the hook alone decides between a real answer and the empty string.
TString currentShootParams() {
    return levels.shootParams ? levels.shootParams() : TString();
}

// --- players, NPCs and weapons -----------------------------------------------------------------

NetActorHooks& netActorHooks() {
    return actors;
}

void deleteRemotePlayer(TKelnoVar* player) {
    if (player && actors.deletePlayer) actors.deletePlayer(player);
}

// A result of 0 may be a real position or a missing object or hook; callers that must tell them
// apart need to check the object themselves.
double objectLocalX(TKelnoVar* object) {
    return object && actors.localX ? actors.localX(object) : 0;
}

double objectLocalY(TKelnoVar* object) {
    return object && actors.localY ? actors.localY(object) : 0;
}

int objectMapColumn(TKelnoVar* object) {
    return object && actors.mapColumn ? actors.mapColumn(object) : 0;
}

int objectMapRow(TKelnoVar* object) {
    return object && actors.mapRow ? actors.mapRow(object) : 0;
}

int playerAlignment(TKelnoVar* player) {
    return player && actors.alignment ? actors.alignment(player) : 0;
}

TString encodedIdOf(TKelnoVar* object) {
    return object && actors.encodedId ? actors.encodedId(object) : TString();
}

// 0 when the player or hook is missing, so a caller should not take it as a port to send to.
int playerDatagramPort(TKelnoVar* player) {
    return player && actors.datagramPort ? actors.datagramPort(player) : 0;
}

// level and board packets, the level warp

// player packets

void applyPlayerAttributes(TKelnoVar* player, const char* data, int length) {
    // The pointer and length go to the hook as they are, so the bytes must stay valid for the
    // whole call. A null pointer for the data is not caught here.
    if (player && actors.applyAttributes) actors.applyAttributes(player, data, length);
}

void applyShowImgAttributes(TKelnoVar* player, const char* data, int length) {
    if (player && actors.applyShowImgAttributes) actors.applyShowImgAttributes(player, data, length);
}

bool playerLoggedOff(TKelnoVar* player) {
    return player && actors.loggedOff ? actors.loggedOff(player) : false;
}

// Both results are zeroed before the checks, so the caller gets defined values even when no hook
// runs or the hook leaves them alone.
void npcTileSize(TKelnoVar* npc, double& width, double& height) {
    width = 0;
    height = 0;
    if (npc && actors.npcTileSize) actors.npcTileSize(npc, width, height);
}

// outgoing requests and datagrams

uint32_t playerDatagramAddress(TKelnoVar* player) {
    return player && actors.datagramAddress ? actors.datagramAddress(player) : 0;
}

int playerStatusAttribute(TKelnoVar* player) {
    return player && actors.statusAttribute ? actors.statusAttribute(player) : 0;
}

bool playerIsMuted(TKelnoVar* player) {
    return player && actors.isMuted ? actors.isMuted(player) : false;
}

bool playerIsMuting(TKelnoVar* player) {
    return player && actors.isMuting ? actors.isMuting(player) : false;
}

TKelnoVar* playerInnerLevel(TKelnoVar* player) {
    return player && actors.innerLevel ? actors.innerLevel(player) : nullptr;
}

// Works in place on the caller's text. With no player or hook the message is emptied, so unencoded
// text is never left behind as if it had been encoded.
void encodePeerMessage(TKelnoVar* player, TString& message) {
    if (player && actors.encodePeerMessage) {
        actors.encodePeerMessage(player, message);
    } else {
        message.clear();
    }
}

// Mirrors encodePeerMessage: without a decoder the datagram comes back empty, so a caller does not
// go on to read undecoded bytes as a message.
void decodePeerMessage(TKelnoVar* player, TString& datagram) {
    if (player && actors.decodePeerMessage) {
        actors.decodePeerMessage(player, datagram);
    } else {
        datagram.clear();
    }
}

// Forwards to the pointer form, which does the checks for player and hook. The length travels
// separately, so the data is not cut at a zero byte here.
void applyPlayerAttributes(TKelnoVar* player, const TString& attributes) {
    applyPlayerAttributes(player, attributes.text(), attributes.length());
}

// The same hand-over as for applyPlayerAttributes: the checks are made once, in the pointer form.
void applyShowImgAttributes(TKelnoVar* object, const TString& data) {
    applyShowImgAttributes(object, data.text(), data.length());
}

void setPeerIndicatorCounter(TKelnoVar* player, int frames) {
    if (player && actors.setIndicatorCounter) actors.setIndicatorCounter(player, frames);
}

// --- the local player --------------------------------------------------------------------------

NetLocalPlayerHooks& netLocalPlayerHooks() {
    return localPlayer;
}

TList* mapPlayers(TKelnoVar* player) {
    return player && localPlayer.mapPlayers ? localPlayer.mapPlayers(player) : nullptr;
}

// Null covers a missing player or hook as well as whatever the hook itself returns for a name it
// does not find.
TKelnoVar* findPlayerWeapon(TKelnoVar* player, const TString& name) {
    return player && localPlayer.findWeapon ? localPlayer.findWeapon(player, name) : nullptr;
}

// Only the player is tested; the recipient reaches the hook as given, so the hook must cope with
// null if callers may pass it.
void sendLook(TKelnoVar* player, TKelnoVar* recipient) {
    if (player && localPlayer.sendLook) localPlayer.sendLook(player, recipient);
}

// level and board packets, the level warp

void setMinimap(TKelnoVar* player, const TString& image, const TString& textFile, double x, double y) {
    if (player && localPlayer.setMinimap) localPlayer.setMinimap(player, image, textFile, x, y);
}

// Layer, position and size are not checked or clipped here; that is left to the hook.
void redrawTilesArea(TKelnoVar* player, int layer, int x, int y, int width, int height) {
    if (player && localPlayer.redrawTilesArea)
        localPlayer.redrawTilesArea(player, layer, x, y, width, height);
}

// player packets

void applyOwnAttributes(TKelnoVar* player, const TString& data) {
    if (player && localPlayer.applyOwnAttributes) localPlayer.applyOwnAttributes(player, data);
}

void setActionState(TKelnoVar* player, int state) {
    if (player && localPlayer.setActionState) localPlayer.setActionState(player, state);
}

// Without a player or hook the answer is false, so no damage is allowed by default.
bool canBeHurt(TKelnoVar* player) {
    return player && localPlayer.canBeHurt ? localPlayer.canBeHurt(player) : false;
}

void hurtLocalPlayer(TKelnoVar* player, double power, double pushX, double pushY) {
    if (player && localPlayer.hurt) localPlayer.hurt(player, power, pushX, pushY);
}

// The attacker may be null as far as this function is concerned. Without a player or hook the
// result is false, the same as a miss.
bool testSwordHit(TKelnoVar* player, int sprite, int dir, double x, double y, double power,
                  TKelnoVar* attacker) {
    return player && localPlayer.testSwordHit
               ? localPlayer.testSwordHit(player, sprite, dir, x, y, power, attacker)
               : false;
}

void queueClientSideAction(TKelnoVar* player, const TString& parameters) {
    if (player && localPlayer.queueClientSideAction) localPlayer.queueClientSideAction(player, parameters);
}

// Only the player and the hook are checked; parameters and sender are passed on even when null.
// fromServer is handed over unchanged, so the caller must set it correctly.
void triggerLocalAction(TKelnoVar* player, double x, double y, TKelnoVar* parameters, const TString& action,
                        TKelnoVar* sender, bool fromServer) {
    if (player && localPlayer.triggerAction) {
        localPlayer.triggerAction(player, x, y, parameters, action, sender, fromServer);
    }
}

// outgoing requests and datagrams

TString neighbourLevelName(TKelnoVar* player, int index) {
    // The index must lie in 0 to 8, nine values in all. It is checked before the call, so the hook
    // never sees -1 or 9; both give an empty name.
    if (!player || index < 0 || index > 8 || !localPlayer.neighbourLevelName) return TString();
    return localPlayer.neighbourLevelName(player, index);
}

TKelnoVar* neighbourLevel(TKelnoVar* player, int index) {
    // Keeps the same index range as neighbourLevelName, so one loop from 0 to 8 can serve both.
    // Null means a bad index, a missing player or hook, or a null from the hook.
    if (!player || index < 0 || index > 8 || !localPlayer.neighbourLevel) return nullptr;
    return localPlayer.neighbourLevel(player, index);
}

void markDatagramPortChanged(TKelnoVar* player) {
    if (player && localPlayer.markDatagramPortChanged) localPlayer.markDatagramPortChanged(player);
}
