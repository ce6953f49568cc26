// What the script library needs of the levels, the local player, the world view and the image
// cache, reached through one table of hooks.
//
// Those subsystems are built after the script library. Until they install their hooks there
// are no local players besides the one the script machine knows, no player is on a world map,
// no feature is enabled and every image has the size 0 × 0; level names are found in a list by
// the plain comparison below. Tests replace hooks with fakes and call resetWorldHooks()
// afterwards. Game thread only.
//
// The user's own player itself is the script machine's (localPlayerObject, vm/VmHooks.h); the
// level a player is in likewise (levelOf).
#pragma once

#include <cstdint>

#include "base/TString.h"

class TKelnoVar;
class TList;
class TStringList;

// Width and height of an image in pixels.
struct WorldImageSize {
    int32_t width = 0;
    int32_t height = 0;
};

struct WorldHooks {
    // The index of a level in a list of level names, compared by file name without the path;
    // -1 when the name is empty, the list is missing or the name is absent. Installed by the
    // levels; default: that comparison, byte for byte, of the parts after the last '/' or '\'.
    int (*indexOfLevelName)(const TString& levelName, const TStringList* levelNames) = nullptr;
    // Every local player (TKelnoVar* items, not owned by the caller), in creation order.
    // Installed by the local player; default: an empty list.
    TList* (*localPlayerList)() = nullptr;
    // The level names of the world map the player is on, in map order; null when the player is
    // on no world map. Installed by the world view; default: null.
    const TStringList* (*worldMapLevelNames)(TKelnoVar* player) = nullptr;
    // The width in levels of the world map the player is on. Installed by the world view;
    // default: 0.
    int32_t (*worldMapWidth)(TKelnoVar* player) = nullptr;
    // A local player's enabled-features word. Installed by the local player; default: 0.
    uint32_t (*enabledFeatures)(TKelnoVar* player) = nullptr;
    // The size of the named image, loaded through the image cache when needed; 0 × 0 when there
    // is no such image. Installed by the image cache; default: 0 × 0.
    WorldImageSize (*imageSize)(const TString& name) = nullptr;
    // A local player's weapon list (TKelnoVar* weapon objects, in order; not owned by the
    // caller). Installed by the local player; default: an empty list.
    TList* (*playerWeapons)(TKelnoVar* player) = nullptr;
    // Gives a local player the weapon of that name: an existing one is reset and given the
    // attributes, else a new weapon object is registered in the script universe, appended to the
    // player's weapon list and selected. Installed by the local player; default: nothing (null).
    TKelnoVar* (*addWeapon)(TKelnoVar* player, const TString& name, const TString& attributes) = nullptr;
};

// The process-wide table; the later subsystems set its fields directly.
WorldHooks& worldHooks();
// Back to every default (tests).
void resetWorldHooks();

// The calls the script library makes; each gives the default answer for a null object or when
// its hook is not set.
int indexOfLevelName(const TString& levelName, const TStringList* levelNames);
// Never null: without a hook (or when the hook gives null) an empty list.
TList* localPlayerList();
const TStringList* worldMapLevelNames(TKelnoVar* player);
int32_t worldMapWidth(TKelnoVar* player);
uint32_t getEnabledFeatures(TKelnoVar* player);
WorldImageSize imageSizeOf(const TString& name);
// Never null: without a hook (or when the hook gives null) an empty list.
TList* playerWeapons(TKelnoVar* player);
// The weapon given to the player; null for a null player or without a hook.
TKelnoVar* addPlayerWeapon(TKelnoVar* player, const TString& name, const TString& attributes);
