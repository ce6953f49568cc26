// The kani loader: animations by name from the animation cache, read from their ".kani" files
// (offline from the file index, online as the server sends them), with their compiled-script
// cache and preloading of their images.
//
// The cache (animationCache(), anim/StandardAnimations.h) holds one TKelnoAni per trimmed,
// lower-case name, pinned while cached and deleted when the cache is cleared; objects that play
// an animation hold it weakly, so a cleared animation reads as none to them.
//
// Online (a game-server client exists) an animation not in the index is cached empty and asked
// for; it is filled when its file arrives (the "animations" file-refresh step). A cached
// animation is then read again only when its file is announced. Offline a name the index does
// not know gives null and caches nothing, and a cached animation is read again when the index
// shows a newer time for its file.
//
// Compiled animation scripts ("kani::" + name) come from the server and are kept per animation
// in the documents folder under "weblevels/kanis/": the escaped name + ".code", scrambled with
// the key sequence seeded from the name's hash (base/ScrambledFile.h); the process-wide generator
// that gives the keys is put back where it was after each read and write, so that scripts and
// effects drawing from it see no cache file. A name that holds a folder has no cache file: its
// file name part would be another animation's file.
//
// Game thread only.
#pragma once

#include <cstdint>

#include "base/TString.h"

struct FileRefresh;
class TKaniObject;
class TKelnoAni;

// The cached animation of the name (trimmed and lower-cased in place), loaded when needed;
// null when it cannot be had (offline and not in the index, or an empty name). With force a
// cached one is read again.
TKelnoAni* loadAnimation(TString& name, bool force);
// The cached animation of exactly that name (no trimming, no case folding, no loading); null
// when none.
TKelnoAni* findCachedAnimation(const TString& name);
// Deletes every cached animation (the session's clearing of the game world).
void clearCachedAnimations();

// The code cache file of an animation name; "" for a name that has no cache file (empty, or
// holding a folder).
TString getKaniCodeCachePath(const TString& name);
// Writes received compiled code to the animation's code cache file; false (with one "anim" log
// line) when the name has no cache file or the write failed.
bool saveKaniCodeCache(TKelnoAni* animation, const TString& code);

// How a user of a re-read animation takes it again: TKaniObject::reloadAnimation. Tests record
// here.
extern void (*reloadAnimationUser)(TKaniObject* object);
// Every object that plays the animation takes it again (through reloadAnimationUser), held
// weakly while the walk runs: a reload may run scripts that change who plays what, or delete
// objects and animations.
void reloadAnimationUsers(TKelnoAni* animation);

// The "animations" file-refresh step: a changed ".kani" file is read again into its cached
// animation, whose users reload it; true for every ".kani" name, which feeds nothing else.
bool refreshAnimationFile(const FileRefresh& file);

// Registers the script functions findani and preloadAnimation and the refresh step (idempotent as
// the install is).
void registerKaniLoader();
