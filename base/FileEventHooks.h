// The engine events that file updates raise on the current script universe, and the universe's
// player list that the refresh of player heads walks.
//
// The script universe is built above the foundation, so the foundation reaches it only through
// this table; the script object model installs the hooks (script/FileEventInstaller.cpp). Until
// then nothing is raised and there are no players. Tests replace hooks with recording fakes and
// call resetFileEventHooks() afterwards. Game thread only.
#pragma once

#include <cstdint>

#include "base/TString.h"

class TKelnoVar;
class TList;

struct FileEventHooks {
    // "onLevelFileUpdated" with the file's name ("s"); nothing without a current universe.
    void (*levelFileUpdated)(const TString& name) = nullptr;
    // "onPlayerChanges" with the player object and its id ("oi"); nothing without a current
    // universe.
    void (*playerChanges)(TKelnoVar* player, int32_t id) = nullptr;
    // The current universe's list of all players (TKelnoVar*); null without a universe.
    TList* (*universePlayers)() = nullptr;
};

// The process-wide table; the script object model sets its fields.
FileEventHooks& fileEventHooks();
// Back to every default (tests).
void resetFileEventHooks();

// The calls the foundation makes; each does nothing (or gives an empty list) without its hook.
void raiseLevelFileUpdated(const TString& name);
void raisePlayerChanges(TKelnoVar* player, int32_t id);
// Never null.
TList* universePlayers();
