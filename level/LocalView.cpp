#include "level/LocalView.h"

namespace local_view_detail {

void keepFor(TKelnoVar* player, const std::type_info& type, LocalPlayerWorld& provider,
             const std::type_info& providerType) {
    Kept fresh;
    fresh.player = player;
    fresh.type = &type;
    fresh.provider = &provider;
    fresh.providerType = &providerType;
    fresh.object = dynamic_cast<TLevelObject*>(player);
    if (fresh.object) {
        TPlayer* local = provider.asLocalPlayer(player);
        TServerLevel* const* neighbourhood = nullptr;
        TServerLevel* const* map = nullptr;
        // Both places or neither: a provider that gives one and not the other is asked for both.
        if (local && provider.levelPlaces(local, neighbourhood, map) && neighbourhood && map) {
            fresh.localPlayer = local;
            fresh.neighbourhood = neighbourhood;
            fresh.map = map;
        }
    }
    kept = fresh;
}

}  // namespace local_view_detail
