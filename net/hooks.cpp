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

// --- animation objects -------------------------------------------------------------------------

NetAnimationHooks& netAnimationHooks() {
    return animations;
}

void clearAnimationCache() {
    if (animations.clearAnimationCache) animations.clearAnimationCache();
}
