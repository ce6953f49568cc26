#include "net/Lookups.h"

#include "base/TList.h"
#include "base/TStringList.h"
#include "net/hooks.h"
#include "script/TScriptUniverse.h"
#include "script/hooks.h"
#include "vm/hooks.h"

namespace {

// The universe's players and the known players, as the script layer gets them.
TKelnoVar* scriptPlayerAt(const TList* list, int index) {
    return static_cast<TKelnoVar*>(list->get(index));
}

// A level's or map's players, as the packet code gets them.
TServerPlayer* levelPlayerAt(const TList* list, int index) {
    return static_cast<TServerPlayer*>(list->get(index));
}

bool isPresent(TKelnoVar* player) {
    return vmLevels().levelOf(player) != nullptr || !scriptActors().playerLevelName(player).isEmpty();
}

// Null for a null list.
TServerPlayer* firstLevelPlayerWithId(const TList* list, int32_t id) {
    if (!list) return nullptr;
    for (int i = 0; i < list->count(); ++i) {
        TServerPlayer* player = levelPlayerAt(list, i);
        if (player && netActors().playerId(player) == id) return player;
    }
    return nullptr;
}

// Null for a null list.
TKelnoVar* firstWithId(const TList* list, int32_t id) {
    if (!list) return nullptr;
    for (int i = 0; i < list->count(); ++i) {
        TKelnoVar* player = scriptPlayerAt(list, i);
        if (player && scriptActors().playerId(player) == id) return player;
    }
    return nullptr;
}

// The main universe's "allplayers"; null without a universe.
const TList* universePlayers() {
    TScriptUniverse* universe = currentUniverse;
    return universe ? universe->allPlayers : nullptr;
}

}  // namespace

TServerPlayer* findLevelPlayerById(TPlayer* localPlayer, TServerPlayer* localAsPlayer, int32_t id) {
    if (id == 0) return nullptr;
    // On a map the level's own list holds only the players of that one level.
    if (const TList* players = netLocalPlayer().mapPlayers(localPlayer))
        return firstLevelPlayerWithId(players, id);
    return firstLevelPlayerWithId(netLevels().levelPlayers(netActors().level(localAsPlayer)), id);
}

TKelnoVar* findAnyPlayerByIdInWorld(int32_t id) {
    if (TKelnoVar* online = firstWithId(universePlayers(), id)) return online;
    return firstWithId(&knownPlayers(), id);
}

TKelnoVar* findPlayerByAccountInWorld(const TString& account, bool presentOnly) {
    const TList* players = universePlayers();
    if (!players) return nullptr;
    // The array is in arrival order: without a present one, the newest object of the account.
    TKelnoVar* last = nullptr;
    for (int i = 0; i < players->count(); ++i) {
        TKelnoVar* player = scriptPlayerAt(players, i);
        if (!player || scriptActors().playerAccount(player) != account) continue;
        if (isPresent(player)) return player;
        last = player;
    }
    return presentOnly ? nullptr : last;
}

TKelnoVar* findAnyPlayerByAccountInWorld(const TString& account, bool presentOnly) {
    if (TKelnoVar* online = findPlayerByAccountInWorld(account, presentOnly)) return online;
    const TList& known = knownPlayers();
    for (int i = 0; i < known.count(); ++i) {
        TKelnoVar* player = scriptPlayerAt(&known, i);
        if (player && scriptActors().playerAccount(player) == account && (!presentOnly || isPresent(player)))
            return player;
    }
    return nullptr;
}

TStringList* getSystemWindowList() {
    return new TStringList;
}

namespace {

// The world's players, found for the script layer.
class WorldPlayerLookups final : public PlayerLookups {
public:
    TKelnoVar* findPlayerByAccount(const TString& account, bool presentOnly) override {
        return findPlayerByAccountInWorld(account, presentOnly);
    }
    TKelnoVar* findAnyPlayerByAccount(const TString& account, bool presentOnly) override {
        return findAnyPlayerByAccountInWorld(account, presentOnly);
    }
    TKelnoVar* findAnyPlayerById(int32_t id) override { return findAnyPlayerByIdInWorld(id); }
};

}  // namespace

void installLookups() {
    static WorldPlayerLookups lookups;
    Seam<PlayerLookups>::install(&lookups);
}

TList& knownPlayers() {
    static TList* list = new TList;
    return *list;
}
