#include "level/LocalView.h"

#include <typeinfo>

#include "anim/TLevelObject.h"
#include "client/hooks.h"
#include "script/hooks.h"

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

bool localObjectView(LocalView& view) {
    TLevelObject* object = asLevelObject(scriptLocalPlayers().localPlayer());
    if (!object) return false;
    view.player = nullptr;
    view.object = object;
    view.level = object->level;
    view.gridColumn = object->mapX;
    view.gridRow = object->mapY;
    return true;
}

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

TServerLevel* localPlayerMap(const LocalView& view) {
    return view.player ? localPlayerWorld().currentMap(view.player) : nullptr;
}
