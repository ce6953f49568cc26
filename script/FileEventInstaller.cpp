/*
 * Fills the file event table with functions that look up the current universe at each call, so a
 * universe replaced later needs no new installation.
 */
#include "script/FileEventInstaller.h"

#include "base/FileEventHooks.h"
#include "script/TKelnoVar.h"
#include "script/TScriptUniverse.h"

namespace {

void raiseLevelFileUpdatedOnUniverse(const TString& name) {
    if (currentUniverse) currentUniverse->triggerEvent("onLevelFileUpdated", "s", name.text());
}

void raisePlayerChangesOnUniverse(TKelnoVar* player, int32_t id) {
    if (currentUniverse) currentUniverse->triggerEvent("onPlayerChanges", "oi", player, static_cast<int>(id));
}

// Null without a universe, so whoever walks the list has to test for it.
TList* allPlayersOfUniverse() {
    return currentUniverse ? currentUniverse->allPlayers : nullptr;
}

}  // namespace

void installFileEventHooks() {
    FileEventHooks& hooks = fileEventHooks();
    hooks.levelFileUpdated = raiseLevelFileUpdatedOnUniverse;
    hooks.playerChanges = raisePlayerChangesOnUniverse;
    hooks.universePlayers = allPlayersOfUniverse;
}
