#include "actors/NpcNetHooks.h"

#include "actors/TServerNPC.h"
#include "net/hooks.h"

namespace {

TServerNPC* npcOf(TKelnoVar* object) {
    return dynamic_cast<TServerNPC*>(object);
}

}  // namespace

void installNpcNetHooks() {
    NetActorHooks& hooks = netActorHooks();
    hooks.npcTileSize = [](TKelnoVar* o, double& width, double& height) {
        if (TServerNPC* npc = npcOf(o)) {
            const Point2F size = npc->getTileSize();
            width = size.x;
            height = size.y;
        }
    };
}
