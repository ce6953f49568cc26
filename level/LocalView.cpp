#include "level/LocalView.h"

#include <typeinfo>

#include "anim/TLevelObject.h"
#include "client/hooks.h"
#include "script/hooks.h"

namespace {

// Floor division by 64 for the neighbourhood's slots.
int64_t levelSlot(int64_t relative) {
    return relative >= 0 ? relative / 64 : -((63 - relative) / 64);
}

}  // namespace

namespace {

// The level object of the local player. Every query asks for it, and a cast down a deep class
// chain costs more than the rest of a tile lookup: the last answer is kept for the same address
// and the same dynamic type, which together decide the cast.
TLevelObject* asLevelObject(TKelnoVar* player) {
    static TKelnoVar* lastPlayer = nullptr;
    static const std::type_info* lastType = nullptr;
    static TLevelObject* lastObject = nullptr;
    if (!player) return nullptr;
    const std::type_info& type = typeid(*player);
    if (player != lastPlayer || &type != lastType) {
        lastObject = dynamic_cast<TLevelObject*>(player);
        lastPlayer = player;
        lastType = &type;
    }
    return lastObject;
}

}  // namespace

bool localView(LocalView& view) {
    TKelnoVar* player = scriptLocalPlayers().localPlayer();
    TLevelObject* object = asLevelObject(player);
    if (!object) return false;
    view.player = localPlayerWorld().asLocalPlayer(player);
    view.object = object;
    view.level = object->level;
    view.gridColumn = object->mapX;
    view.gridRow = object->mapY;
    return true;
}

TServerLevel* neighbourhoodLevelAt(const LocalView& view, int64_t relativeX, int64_t relativeY) {
    if (!view.object) return nullptr;
    int64_t column = levelSlot(relativeX) + 1;
    int64_t row = levelSlot(relativeY) + 1;
    if (column < 0 || column > 2 || row < 0 || row > 2) return nullptr;
    TServerLevel* level = nullptr;
    if (!localPlayerWorld().neighbourhoodLevel(view.player, static_cast<int>(column), static_cast<int>(row),
                                               level))
        return column == 1 && row == 1 ? view.level : nullptr;
    return level;
}

TServerLevel* localPlayerMap(const LocalView& view) {
    return view.player ? localPlayerWorld().currentMap(view.player) : nullptr;
}
