#include "net/hooks.h"

namespace {

NetLevelHooks levels;
NetActorHooks actors;
NetLocalPlayerHooks localPlayer;
NetAnimationHooks animations;

}  // namespace

// --- levels ------------------------------------------------------------------------------------

NetLevelHooks& netLevelHooks() {
    return levels;
}

void clearLevels() {
    if (levels.clearLevels) levels.clearLevels();
}

void loadServerTileDefs() {
    if (levels.loadServerTileDefs) levels.loadServerTileDefs();
}

TKelnoVar* levelNpcById(TKelnoVar* level, int32_t id) {
    return level && levels.levelNpcById ? levels.levelNpcById(level, id) : nullptr;
}

TList* levelPlayers(TKelnoVar* level) {
    return level && levels.levelPlayers ? levels.levelPlayers(level) : nullptr;
}

// level and board packets, the level warp

// player packets

// outgoing requests and datagrams

// --- players, NPCs and weapons -----------------------------------------------------------------

NetActorHooks& netActorHooks() {
    return actors;
}

void deleteRemotePlayer(TKelnoVar* player) {
    if (player && actors.deletePlayer) actors.deletePlayer(player);
}

TKelnoVar* globalNpcById(int32_t id) {
    return actors.globalNpcById ? actors.globalNpcById(id) : nullptr;
}

void clearWeaponCodeTable() {
    if (actors.clearWeaponCodeTable) actors.clearWeaponCodeTable();
}

double objectLocalX(TKelnoVar* object) {
    return object && actors.localX ? actors.localX(object) : 0;
}

double objectLocalY(TKelnoVar* object) {
    return object && actors.localY ? actors.localY(object) : 0;
}

int objectLayer(TKelnoVar* object) {
    return object && actors.layer ? actors.layer(object) : 0;
}

int objectMapColumn(TKelnoVar* object) {
    return object && actors.mapColumn ? actors.mapColumn(object) : 0;
}

int objectMapRow(TKelnoVar* object) {
    return object && actors.mapRow ? actors.mapRow(object) : 0;
}

TString playerGuild(TKelnoVar* player) {
    return player && actors.guild ? actors.guild(player) : TString();
}

int playerAlignment(TKelnoVar* player) {
    return player && actors.alignment ? actors.alignment(player) : 0;
}

double playerHitPoints(TKelnoVar* player) {
    return player && actors.hitPoints ? actors.hitPoints(player) : 0;
}

TString encodedIdOf(TKelnoVar* object) {
    return object && actors.encodedId ? actors.encodedId(object) : TString();
}

int playerDatagramPort(TKelnoVar* player) {
    return player && actors.datagramPort ? actors.datagramPort(player) : 0;
}

// level and board packets, the level warp

// player packets

// outgoing requests and datagrams

// --- the local player --------------------------------------------------------------------------

NetLocalPlayerHooks& netLocalPlayerHooks() {
    return localPlayer;
}

void resetForServerChange(TKelnoVar* player) {
    if (player && localPlayer.resetForServerChange) localPlayer.resetForServerChange(player);
}

void setLevelFailed(TKelnoVar* player, int frames) {
    if (player && localPlayer.setLevelFailed) localPlayer.setLevelFailed(player, frames);
}

void setStatusMask(TKelnoVar* player, uint32_t mask) {
    if (player && localPlayer.setStatusMask) localPlayer.setStatusMask(player, mask);
}

TList* mapPlayers(TKelnoVar* player) {
    return player && localPlayer.mapPlayers ? localPlayer.mapPlayers(player) : nullptr;
}

TKelnoVar* findPlayerWeapon(TKelnoVar* player, const TString& name) {
    return player && localPlayer.findWeapon ? localPlayer.findWeapon(player, name) : nullptr;
}

bool waitingForLevel(TKelnoVar* player) {
    return player && localPlayer.waitingForLevel ? localPlayer.waitingForLevel(player) : false;
}

void setWaitingForLevel(TKelnoVar* player, bool waiting) {
    if (player && localPlayer.setWaitingForLevel) localPlayer.setWaitingForLevel(player, waiting);
}

void sendLook(TKelnoVar* player, TKelnoVar* recipient) {
    if (player && localPlayer.sendLook) localPlayer.sendLook(player, recipient);
}

// level and board packets, the level warp

// player packets

// outgoing requests and datagrams

// --- animation objects -------------------------------------------------------------------------

NetAnimationHooks& netAnimationHooks() {
    return animations;
}

void clearAnimationCache() {
    if (animations.clearAnimationCache) animations.clearAnimationCache();
}
