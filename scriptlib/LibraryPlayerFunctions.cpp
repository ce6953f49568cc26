// The player lookup script functions: players by account, id or community name, the players
// nearest to a point, the count of all players, an event handed to an NPC by index, and the
// place of a level on the world map. They only read the lists other parts keep. Registered in
// the global table by installScriptLib().

#include <cstdint>

#include "base/TList.h"
#include "base/hooks.h"
#include "script/TKelnoVar.h"
#include "script/TScriptMachine.h"
#include "script/TScriptProperty.h"
#include "script/TScriptUniverse.h"
#include "script/hooks.h"
#include "scriptlib/GlobalFunctionArgs.h"
#include "scriptlib/LibraryFunctions.h"
#include "vm/EngineSetup.h"
#include "vm/hooks.h"

namespace {

using Args = std::span<const TNativeValue>;
using global_args::integer;
using global_args::number;
using global_args::object;
using global_args::text;

// Players farther than this squared distance (1000 tiles) are never the nearest.
constexpr double nearestLimit = 1000000.0;

TKelnoVar* playerAt(const TList* list, int index) {
    return static_cast<TKelnoVar*>(list->get(index));
}

TKelnoVar* findPlayer(const TString& account) {
    TKelnoVar* own = scriptLocalPlayers().localPlayer();
    if (own && scriptActors().playerAccount(own) == account) return own;
    const TList* locals = scriptLocalPlayers().localPlayerList();
    for (int i = 0; i < locals->count(); ++i) {
        TKelnoVar* player = playerAt(locals, i);
        if (player && scriptActors().playerAccount(player) == account) return player;
    }
    return playerLookups().findAnyPlayerByAccount(account, false);
}

TNativeValue findplayerFunction(Args args) {
    return TNativeValue::ofObject(findPlayer(text(args, 0)));
}

TNativeValue findplayerbyidFunction(Args args) {
    const int32_t id = integer(args, 0);
    TKelnoVar* own = scriptLocalPlayers().localPlayer();
    if (own && scriptActors().playerId(own) == id) return TNativeValue::ofObject(own);
    const TList* locals = scriptLocalPlayers().localPlayerList();
    for (int i = 0; i < locals->count(); ++i) {
        TKelnoVar* player = playerAt(locals, i);
        if (player && scriptActors().playerId(player) == id) return TNativeValue::ofObject(player);
    }
    return TNativeValue::ofObject(playerLookups().findAnyPlayerById(id));
}

bool isInLevel(TKelnoVar* player) {
    return vmLevels().levelOf(player) != nullptr || !scriptActors().playerLevelName(player).isEmpty();
}

// The name is tried as an account first; then the first player of that community name, unless
// a later one is in a level.
TNativeValue findplayerbycommunitynameFunction(Args args) {
    const TString& name = text(args, 0);
    if (name.isEmpty()) return TNativeValue::ofObject(nullptr);
    if (TKelnoVar* byAccount = findPlayer(name)) return TNativeValue::ofObject(byAccount);
    TScriptUniverse* universe = currentUniverse;
    if (!universe || !universe->allPlayers) return TNativeValue::ofObject(nullptr);
    TKelnoVar* candidate = nullptr;
    const TList* all = universe->allPlayers;
    for (int i = 0; i < all->count(); ++i) {
        TKelnoVar* player = playerAt(all, i);
        if (!player || scriptActors().playerCommunityName(player) != name) continue;
        if (!candidate || isInLevel(player)) candidate = player;
    }
    return TNativeValue::ofObject(candidate);
}

// The squared distance from (x, y) to the middle of the player's body.
double distanceTo(TKelnoVar* player, double x, double y) {
    const double dx = x - (scriptActors().playerX(player) + 1.5);
    const double dy = y - (scriptActors().playerY(player) + 2.0);
    return dx * dx + dy * dy;
}

// The index in "players" of the nearest player closer than 1000 tiles, the earliest of equally
// near ones; -2 when there is none.
int nearestPlayerIndex(double x, double y) {
    TScriptUniverse* universe = currentUniverse;
    if (!universe || !universe->players) return -2;
    const TList* players = universe->players;
    double best = nearestLimit;
    int bestIndex = -2;
    for (int i = 0; i < players->count(); ++i) {
        TKelnoVar* player = playerAt(players, i);
        if (!player) continue;
        const double d = distanceTo(player, x, y);
        if (d < best) {
            best = d;
            bestIndex = i;
        }
    }
    return bestIndex;
}

TNativeValue getnearestplayerFunction(Args args) {
    return TNativeValue::ofInt(nearestPlayerIndex(number(args, 0), number(args, 1)));
}

TNativeValue findnearestplayerFunction(Args args) {
    const int index = nearestPlayerIndex(number(args, 0), number(args, 1));
    if (index < 0) return TNativeValue::ofObject(nullptr);
    return TNativeValue::ofObject(playerAt(currentUniverse->players, index));
}

// The reference point of the running sort (the sort's comparison takes no context).
double sortX = 0;
double sortY = 0;

// Nearer first; equally near players by ascending id.
int compareByDistance(void* a, void* b) {
    auto* left = static_cast<TKelnoVar*>(a);
    auto* right = static_cast<TKelnoVar*>(b);
    const double da = distanceTo(left, sortX, sortY);
    const double db = distanceTo(right, sortX, sortY);
    if (da < db) return -1;
    if (da > db) return 1;
    const int32_t ida = scriptActors().playerId(left);
    const int32_t idb = scriptActors().playerId(right);
    return ida < idb ? -1 : (ida > idb ? 1 : 0);
}

// Every player of "players" (null slots left out), nearest first.
void sortPlayersByDistance(const TList* players, double x, double y, TList& sorted) {
    for (int i = 0; i < players->count(); ++i) {
        if (void* player = players->get(i)) sorted.add(player);
    }
    sortX = x;
    sortY = y;
    sorted.sort(compareByDistance);
}

TNativeValue getnearestplayersFunction(Args args) {
    TScriptUniverse* universe = currentUniverse;
    if (!universe) return TNativeValue::ofObject(nullptr);
    TKelnoVar* array = machineServices().newArrayVar(true);
    if (!array || !universe->players) return TNativeValue::ofObject(array);
    TList sorted;
    sortPlayersByDistance(universe->players, number(args, 0), number(args, 1), sorted);
    for (int i = 0; i < sorted.count(); ++i) {
        array->insertArrayCellFloat(-1, universe->players->indexOf(sorted.get(i)));
    }
    return TNativeValue::ofObject(array);
}

TNativeValue findnearestplayersFunction(Args args) {
    TScriptUniverse* universe = currentUniverse;
    if (!universe || !universe->players) return TNativeValue::ofObject(machineServices().newArrayVar(true));
    TList sorted;
    sortPlayersByDistance(universe->players, number(args, 0), number(args, 1), sorted);
    return TNativeValue::ofObject(newArrayVarFromList(&sorted, true));
}

int allplayerscountGetter(TKelnoVar*) {
    TScriptUniverse* universe = currentUniverse;
    return universe && universe->allPlayers ? universe->allPlayers->count() : 0;
}

// The first element of the parameter (or its whole value) names the event; the rest are the
// event's parameters. The parameter is changed even when no event is sent.
TNativeValue callnpcFunction(Args args) {
    const int32_t index = integer(args, 0);
    TKelnoVar* parameter = object(args, 1);
    TScriptUniverse* universe = currentUniverse;
    if (!currentNPC || !parameter || !universe || !universe->npcs) return {};
    if (index < 0 || index >= universe->npcs->count()) return {};
    TString eventName;
    if (parameter->getArraySize() < 2) {
        eventName = parameter->readString();
        parameter->writeString(TString());
    } else {
        eventName = parameter->getArrayCellString(0);
        parameter->deleteArrayCell(0);
    }
    if (eventName.isEmpty()) return {};
    if (TKelnoVar* npc = playerAt(universe->npcs, index)) npc->receiveEvent(TString(), eventName, parameter);
    return {};
}

// The level's index on the local player's world map and the map's width; false when either is
// missing.
bool mapPlace(const TString& levelName, int32_t& index, int32_t& width) {
    const TStringList* levelNames = vmLevels().worldMapLevelNames();
    if (!levelNames) return false;
    index = vmLevels().indexOfLevelName(levelName, levelNames);
    width = vmLevels().worldMapWidth();
    return index >= 0 && width > 0;
}

TNativeValue getmapxFunction(Args args) {
    int32_t index = 0;
    int32_t width = 0;
    if (!mapPlace(text(args, 0), index, width)) return TNativeValue::ofInt(-1);
    return TNativeValue::ofInt(index % width);
}

TNativeValue getmapyFunction(Args args) {
    int32_t index = 0;
    int32_t width = 0;
    if (!mapPlace(text(args, 0), index, width)) return TNativeValue::ofInt(-1);
    return TNativeValue::ofInt(index / width);
}

}  // namespace

void registerPlayerFunctions() {
    new TScriptProperty("findplayer", 'o', "s", findplayerFunction);
    new TScriptProperty("findplayerbyid", 'o', "i", findplayerbyidFunction);
    new TScriptProperty("findplayerbycommunityname", 'o', "s", findplayerbycommunitynameFunction);
    new TScriptProperty("getnearestplayer", 'i', "dd", getnearestplayerFunction);
    new TScriptProperty("findnearestplayer", 'o', "dd", findnearestplayerFunction);
    new TScriptProperty("getnearestplayers", 'o', "dd", getnearestplayersFunction);
    new TScriptProperty("findnearestplayers", 'o', "dd", findnearestplayersFunction);
    new TScriptProperty("allplayerscount", 'i', allplayerscountGetter, nullptr);
    new TScriptProperty("callnpc", 'v', "iX", callnpcFunction);
    new TScriptProperty("getmapx", 'i', "s", getmapxFunction);
    new TScriptProperty("getmapy", 'i', "s", getmapyFunction);
}
