// File-updated notifications: every code path that writes, receives or deletes a file at run
// time announces it here. The file-name index is brought in line with the disk, a save of the
// name cache is scheduled, everything built from the file is refreshed (images, fonts,
// animations, sounds, translations, player heads, tiles, maps and minimaps, NPC images, skins,
// tile definitions, GUI controls) and the scripts hear "onLevelFileUpdated". A file that was
// missing and requested from the server takes effect this way once it arrives.
//
// The refresh reaches other subsystems through base/FileUpdateHooks.h, base/ActorHooks.h,
// base/FileEventHooks.h and the host hooks; each step does nothing where nothing is installed.
// Game thread only.
#pragma once

#include "base/TString.h"

class TResourceObject;

// name: a path, a file name, or the URL of a file downloaded by URL (kept under the user folder
// + "webfiles/" + the escaped URL). known false: the file is examined on disk again even when the
// index has it (a new, changed or deleted file); known true: an indexed entry is kept as it is
// and only a path without an entry is looked up on disk (archive members, confirmed keys, files
// the engine saved itself). An empty name does nothing.
void notifyFileUpdated(const TString& name, bool known);

// Refreshes everything built from one file. An ".enc" file refreshes the users of its plain
// name (the image caches drop the encoded name itself); a ".kani" file refreshes only the
// images and its animation.
void reloadFileDependants(const TString& name);

// The entry's first alternative becomes a primary in the index; with two or more alternatives
// the entry and the rest become alternatives of that first one. The entry's list is dropped.
void detachAlternatives(TResourceObject* entry);
