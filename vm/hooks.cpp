#include "vm/hooks.h"

#include "base/TStringList.h"

namespace {

LevelHooks levels;

// The part after the last '/' or '\'.
TString withoutPath(const TString& name) {
    int cut = 0;
    for (int i = 0; i < name.length(); ++i) {
        const char c = name.charAt(i);
        if (c == '/' || c == '\\') cut = i + 1;
    }
    return cut > 0 ? name.subString(cut) : name;
}

}  // namespace

LevelHooks& levelHooks() {
    return levels;
}

void levelsChanged() {
    THashList::nextStamp();
}

TKelnoVar* levelOf(TKelnoVar* playerOrNpc) {
    if (!playerOrNpc || !levels.levelOf) return nullptr;
    return levels.levelOf(playerOrNpc);
}

int indexOfLevelName(const TString& levelName, const TStringList* levelNames) {
    if (levels.indexOfLevelName) return levels.indexOfLevelName(levelName, levelNames);
    if (levelName.isEmpty() || !levelNames) return -1;
    const TString wanted = withoutPath(levelName);
    for (int i = 0; i < levelNames->count(); ++i) {
        if (withoutPath(levelNames->at(i)) == wanted) return i;
    }
    return -1;
}

const TStringList* worldMapLevelNames(TKelnoVar* player) {
    if (!player || !levels.worldMapLevelNames) return nullptr;
    return levels.worldMapLevelNames(player);
}

int32_t worldMapWidth(TKelnoVar* player) {
    if (!player || !levels.worldMapWidth) return 0;
    return levels.worldMapWidth(player);
}

void redrawTilesUsingImage(TKelnoVar* player, const TString& lowerImageName) {
    if (!player || !levels.redrawTilesUsingImage) return;
    levels.redrawTilesUsingImage(player, lowerImageName);
}
