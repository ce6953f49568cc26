/*
 * Holds the one table of hooks and passes each event on when its hook is set.
 */
#include "base/FileEventHooks.h"

#include "base/TList.h"

namespace {

FileEventHooks hooks;

// One list serves every call that finds no players, so callers must neither add to it nor delete
// it.
TList& emptyList() {
    static TList list;
    return list;
}

}  // namespace

FileEventHooks& fileEventHooks() {
    return hooks;
}

void resetFileEventHooks() {
    hooks = FileEventHooks();
}

void raiseLevelFileUpdated(const TString& name) {
    if (hooks.levelFileUpdated) hooks.levelFileUpdated(name);
}

void raisePlayerChanges(TKelnoVar* player, int32_t id) {
    if (hooks.playerChanges) hooks.playerChanges(player, id);
}

TList* universePlayers() {
    TList* players = hooks.universePlayers ? hooks.universePlayers() : nullptr;
    return players ? players : &emptyList();
}
