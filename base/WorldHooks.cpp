/*
 * Forwards each library call through one file-local table of function pointers, which subsystems
 * fill in at run time. A wrapper tests its pointer, and the player where it takes one, before
 * calling through; otherwise it returns a fixed fallback. Only the level-name lookup computes its
 * fallback.
 */
#include "base/WorldHooks.h"

#include "base/TList.h"
#include "base/TStringList.h"

namespace {

WorldHooks hooks;

// Stands in for the local players until the local player exists; nobody adds to it.
TList& emptyPlayerList() {
    static TList* list = new TList;
    return *list;
}

// The part after the last '/' or '\'.
TString withoutPath(const TString& name) {
    int cut = 0;
    for (int i = 0; i < name.length(); ++i) {
        const char c = name.charAt(i);
        // In "maps/a\b.nw" cut becomes 5, then 7, which leaves "b.nw".
        if (c == '/' || c == '\\') cut = i + 1;
    }
    return cut > 0 ? name.subString(cut) : name;
}

}  // namespace

WorldHooks& worldHooks() {
    return hooks;
}

void resetWorldHooks() {
    // Overwrites the table in place, so references from worldHooks() stay valid.
    hooks = WorldHooks();
}

int indexOfLevelName(const TString& levelName, const TStringList* levelNames) {
    // An installed hook is called before the checks below, so it must cope with an empty name and
    // a null list itself.
    if (hooks.indexOfLevelName) return hooks.indexOfLevelName(levelName, levelNames);
    if (levelName.isEmpty() || !levelNames) return -1;
    const TString wanted = withoutPath(levelName);
    for (int i = 0; i < levelNames->count(); ++i) {
        // The lowest index wins when two entries differ only in their folders.
        if (withoutPath(levelNames->at(i)) == wanted) return i;
    }
    return -1;
}

TList* localPlayerList() {
    if (hooks.localPlayerList) {
        if (TList* list = hooks.localPlayerList()) return list;
    }
    return &emptyPlayerList();
}

const TStringList* worldMapLevelNames(TKelnoVar* player) {
    if (!player || !hooks.worldMapLevelNames) return nullptr;
    return hooks.worldMapLevelNames(player);
}

int32_t worldMapWidth(TKelnoVar* player) {
    if (!player || !hooks.worldMapWidth) return 0;
    return hooks.worldMapWidth(player);
}

uint32_t getEnabledFeatures(TKelnoVar* player) {
    if (!player || !hooks.enabledFeatures) return 0;
    return hooks.enabledFeatures(player);
}

WorldImageSize imageSizeOf(const TString& name) {
    if (!hooks.imageSize) return WorldImageSize();
    return hooks.imageSize(name);
}

TList* playerWeapons(TKelnoVar* player) {
    // All players without a list share the one below, so an item added there would show up for
    // each of them.
    if (player && hooks.playerWeapons) {
        if (TList* list = hooks.playerWeapons(player)) return list;
    }
    // Nobody adds to it.
    static TList* const noWeapons = new TList;
    return noWeapons;
}

TKelnoVar* addPlayerWeapon(TKelnoVar* player, const TString& name, const TString& attributes) {
    if (!player || !hooks.addWeapon) return nullptr;
    return hooks.addWeapon(player, name, attributes);
}
