// File-updated notifications: every code path that writes, receives or deletes a file at run
// time announces it here. The file-name index is brought in line with the disk, a save of the
// name cache is scheduled, everything built from the file is refreshed and the scripts hear
// "onLevelFileUpdated". A file that was missing and requested from the server takes effect this
// way once it arrives.
//
// The refresh is a walk over file refreshers that the subsystems register from their installs,
// one step each (images, fonts, animations, sounds, translations, player heads, tiles, tileset,
// maps and minimaps, NPC images, skins, tile definitions, GUI controls, the T9 word list); a step
// that nobody registered does nothing. Game thread only.
#pragma once

#include <vector>

#include "base/TString.h"

class TResourceObject;

// name: a path, a file name, or the URL of a file downloaded by URL (kept under the user folder
// + "webfiles/" + the escaped URL). known false: the file is examined on disk again even when the
// index has it (a new, changed or deleted file); known true: an indexed entry is kept as it is
// and only a path without an entry is looked up on disk (archive members, confirmed keys, files
// the engine saved itself). An empty name does nothing.
void notifyFileUpdated(const TString& name, bool known);

// The refresh steps, in the order the walk runs them.
enum class FileRefreshStep {
    images,           // decoded images and textures
    fonts,            // fonts made from a font file
    animations,       // an animation file feeds its animation and nothing else
    sounds,           // sound effects and the music
    translations,     // catalogues of the current language
    playerHeads,      // players whose head is made from the file
    tiles,            // tiles drawn with the image
    tileset,          // the current tileset
    maps,             // maps and minimaps of the local player
    npcImages,        // NPCs drawn with the image
    skins,            // GUI skins
    tileDefinitions,  // the tile-definition file
    gui,              // GUI controls
    wordLists,        // the T9 word list
};

// What a refresher learns of the updated file.
struct FileRefresh {
    // The name as it was given (a path, a file name or a URL).
    const TString& name;
    // The lower-case file name or URL, without ".enc" for an encoded file: an ".enc" file
    // refreshes the users of its plain name.
    const TString& lower;
    // The extension of lower, lower-case with its dot (".png"); empty when none.
    const TString& ext;
};

// A refresher returns true to end the walk: the steps after it do not run for this file (an
// animation file, for instance, feeds its animation and nothing else).
using FileRefresher = bool (*)(const FileRefresh& file);

// The refreshers in walk order: by step, then in the order they were added.
struct FileRefresherList {
    struct Entry {
        FileRefreshStep step;
        FileRefresher refresher;
    };
    std::vector<Entry> entries;
};

// The process-wide list; installs add to it, tests keep a copy with testing/ScopedValue.h.
FileRefresherList& fileRefreshers();
// Adds a refresher to its step, after those already there; a refresher already in that step is
// not added again. Null does nothing.
void addFileRefresher(FileRefreshStep step, FileRefresher refresher);

// Refreshes everything built from one file: walks the refreshers in order until one ends the
// walk. An empty name does nothing.
void reloadFileDependants(const TString& name);

// The entry's first alternative becomes a primary in the index; with two or more alternatives
// the entry and the rest become alternatives of that first one. The entry's list is dropped.
void detachAlternatives(TResourceObject* entry);
