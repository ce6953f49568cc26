// The script functions and variables that ask about the world around the running NPC (walls,
// water, ground height, who stands where, levels, attachment origins, the map, the shot being
// handled) and change how the client shows it (board redraws, terrain, kmaps, the minimap, the
// screenshot request). They act on the context objects of the running script: the current NPC
// and player, the local player, the client. A missing one makes a call do nothing and give its
// empty result; testplayer gives -1.
#include "player/WorldQueryFunctions.h"

#include <span>

#include "actors/TServerNPC.h"
#include "actors/TServerPlayer.h"
#include "base/CachedDowncast.h"
#include "base/TList.h"
#include "base/hooks.h"
#include "client/SessionState.h"
#include "level/LevelQueries.h"
#include "level/TServerLevel.h"
#include "net/TClient.h"
#include "player/LocalTPlayer.h"
#include "player/TPlayer.h"
#include "player/hooks.h"
#include "script/ScriptNative.h"
#include "script/TScriptMachine.h"
#include "script/TScriptProperty.h"
#include "script/TScriptUniverse.h"
#include "vm/TScriptMachineImpl.h"

namespace {

using Args = std::span<const TNativeValue>;

// What a player-index answer is when nobody stands there.
constexpr int32_t kNobody = -1;

// Scripts ask these on every query call, always of the same few types (a cast down a deep chain
// cost more than the wall test itself).
TServerNPC* runningNpc() {
    return cachedDowncast<TServerNPC>(static_cast<TKelnoVar*>(currentNPC));
}

// The level the running NPC's script acts in: a weapon's is the local player's, any other NPC's
// its own.
TServerLevel* runningScriptLevel() {
    TServerNPC* npc = runningNpc();
    return npc ? npc->getScriptLevel() : nullptr;
}

// --- walls, water, ground ----------------------------------------------------------------------

TNativeValue wallTest(Args args, double width, double height) {
    TServerNPC* npc = runningNpc();
    TPlayer* player = localTPlayer();
    if (!npc || !player || args.size() < 2) return TNativeValue::ofBool(false);
    return TNativeValue::ofBool(npc->isOnWall(player, args[0].asNumber(), args[1].asNumber(), width, height));
}

TNativeValue onwallFunction(Args args) {
    return wallTest(args, 0, 0);
}

TNativeValue onwall2Function(Args args) {
    if (args.size() < 4) return TNativeValue::ofBool(false);
    return wallTest(args, args[2].asNumber(), args[3].asNumber());
}

TNativeValue onwaterFunction(Args args) {
    TServerLevel* level = runningScriptLevel();
    if (!level || args.size() < 2) return TNativeValue::ofBool(false);
    return TNativeValue::ofBool(level->isWaterAt(args[0].asNumber(), args[1].asNumber()));
}

TNativeValue onwater2Function(Args args) {
    TServerLevel* level = runningScriptLevel();
    if (!level || args.size() < 4) return TNativeValue::ofBool(false);
    return TNativeValue::ofBool(
        level->isWaterInArea(args[0].asNumber(), args[1].asNumber(), args[2].asNumber(), args[3].asNumber()));
}

TNativeValue getzFunction(Args args) {
    if (args.size() < 2) return TNativeValue::ofNumber(0);
    const double x = args[0].asNumber(), y = args[1].asNumber();
    // Hosted, the host program carries the world and knows its ground.
    if (hostedMode()) return TNativeValue::ofNumber(hostProgram().getGroundHeight(x, y));
    return TNativeValue::ofNumber(static_cast<double>(getGroundHeight(x, y)));
}

// --- who stands where ------------------------------------------------------------------------------

// The first NPC at the point that shows a character.
TKelnoVar* characterNpcAt(TServerLevel* level, double x, double y) {
    TList found;
    level->findNPCsInArea(&found, x, y, 0, 0, false);
    for (int i = 0; i < found.count(); ++i) {
        auto* npc = dynamic_cast<TServerNPC*>(static_cast<TKelnoVar*>(found.get(i)));
        if (npc && npc->isCharacter) return npc;
    }
    return nullptr;
}

TNativeValue testplayerFunction(Args args) {
    TPlayer* player = localTPlayer();
    TServerNPC* npc = runningNpc();
    if (!player || !player->level || !npc || args.size() < 2) return TNativeValue::ofInt(kNobody);
    const double x = args[0].asNumber(), y = args[1].asNumber();
    if (player->testBodyRect(x, y, 0, 0)) return TNativeValue::ofInt(0);
    if (TServerLevel* scriptLevel = npc->getScriptLevel(); scriptLevel && currentClient()) {
        if (TKelnoVar* other = scriptLevel->findPlayerInArea(x, y, 0, 0)) {
            return TNativeValue::ofInt(npc->getPlayersIndex(other));
        }
    }
    if (TKelnoVar* character = characterNpcAt(player->level, x, y)) {
        return TNativeValue::ofInt(npc->getPlayersIndex(character));
    }
    return TNativeValue::ofInt(kNobody);
}

// --- levels and maps -------------------------------------------------------------------------------

TNativeValue findlevelFunction(Args args) {
    if (args.empty()) return TNativeValue::ofObject(nullptr);
    const TString wanted = levelFileName(args[0].asText());
    if (wanted.isEmpty()) return TNativeValue::ofObject(nullptr);
    TList& maps = mapList();
    for (int i = 0; i < maps.count(); ++i) {
        auto* map = static_cast<TServerLevel*>(maps.get(i));
        if (map && levelFileName(map->fileName) == wanted) return TNativeValue::ofObject(map);
    }
    return TNativeValue::ofObject(findLevel(wanted));
}

TNativeValue updateboardFunction(Args args) {
    TPlayer* player = localTPlayer();
    if (!player || args.size() < 4) return {};
    playerViews().updateBoard(*player, 0, args[0].asInt(), args[1].asInt(), args[2].asInt(), args[3].asInt());
    return {};
}

TNativeValue updateterrainFunction(Args) {
    if (TPlayer* player = localTPlayer()) playerViews().invalidateTileBuffers(*player);
    return {};
}

// The kmap is looked for by its file name through the file index (or asked of the server).
TNativeValue loadmapFunction(Args args) {
    TPlayer* player = localTPlayer();
    if (!player || args.empty()) return {};
    const TString name = args[0].asText().trim();
    if (!name.isEmpty()) TPlayer::loadMap(player, name, false);
    return {};
}

TNativeValue setminimapFunction(Args args) {
    TPlayer* player = localTPlayer();
    if (!player || args.size() < 4) return {};
    player->setMinimap(args[0].asText(), args[1].asText(), args[2].asNumber(), args[3].asNumber());
    return {};
}

// This platform takes no world screenshots: whatever the name and the numbers, nothing is drawn
// off screen and nothing is written.
TNativeValue makeScreenShot2Function(Args) {
    return {};
}

// --- variables ----------------------------------------------------------------------------------

// The object whose attachment gives the origin: a weapon's local player, else the running NPC.
TLevelObject* originObject() {
    TServerNPC* npc = runningNpc();
    if (!npc) return nullptr;
    if (npc->isWeapon) return dynamic_cast<TLevelObject*>(localPlayer());
    return npc;
}

double levelOrgX(TKelnoVar*) {
    TLevelObject* object = originObject();
    TLevelObject* host = object ? object->getAttachedTo() : nullptr;
    return host ? host->getlocalx() : 0.0;
}

double levelOrgY(TKelnoVar*) {
    TLevelObject* object = originObject();
    TLevelObject* host = object ? object->getAttachedTo() : nullptr;
    return host ? host->getlocaly() : 0.0;
}

// On a map when its level belongs to the map it is on.
bool isOnMap(TKelnoVar*) {
    auto* player = dynamic_cast<TLevelObject*>(static_cast<TKelnoVar*>(currentPlayer));
    const TServerLevel* level = player ? player->level : nullptr;
    const TServerLevel* map = level ? level->map : nullptr;
    return map && indexOfLevelFileName(level->fileName, map->levelNames) >= 0;
}

// Whether the current universe's running call handles the event "wasshot".
bool handlesWasShot() {
    static const TString& kWasShot = *new TString("wasshot");
    TScriptUniverse* universe = currentUniverse;
    TScriptMachineImpl* machine = universe ? TScriptMachineImpl::from(universe->machine) : nullptr;
    return machine && machine->eventName.equalsNoCase(kWasShot);
}

bool wasShooted(TKelnoVar*) {
    return handlesWasShot();
}

bool shotByPlayer(TKelnoVar*) {
    TServerNPC* npc = runningNpc();
    return npc && handlesWasShot() && npc->shotByPlayer;
}

bool shotByBaddy(TKelnoVar*) {
    TServerNPC* npc = runningNpc();
    return npc && handlesWasShot() && !npc->shotByPlayer;
}

}  // namespace

void registerWorldQueryFunctions() {
    static bool registered = false;
    if (registered) return;
    registered = true;
    new TScriptProperty("onwall", 'b', "dd", onwallFunction);
    new TScriptProperty("onwall2", 'b', "dddd", onwall2Function);
    new TScriptProperty("onwater", 'b', "dd", onwaterFunction);
    new TScriptProperty("onwater2", 'b', "dddd", onwater2Function);
    new TScriptProperty("getz", 'd', "dd", getzFunction);
    new TScriptProperty("testplayer", 'i', "dd", testplayerFunction);
    new TScriptProperty("findlevel", 'o', "s", findlevelFunction);
    new TScriptProperty("updateboard", 'v', "iiii", updateboardFunction);
    new TScriptProperty("updateterrain", 'v', "", updateterrainFunction);
    new TScriptProperty("loadmap", 'v', "s", loadmapFunction);
    new TScriptProperty(
        "setminimap", 'v', "ssdd", setminimapFunction,
        "parameters are a text file with level names, the image, default x and y; use kmaps if "
        "possible instead of this");
    new TScriptProperty("makeScreenShot2", 'v', "sidddii", makeScreenShot2Function);
    new TScriptProperty("levelorgx", 'd', levelOrgX, nullptr);
    new TScriptProperty("levelorgy", 'd', levelOrgY, nullptr);
    new TScriptProperty("isonmap", 'b', isOnMap, nullptr);
    new TScriptProperty("wasshooted", 'b', wasShooted, nullptr);
    new TScriptProperty("shotbyplayer", 'b', shotByPlayer, nullptr);
    new TScriptProperty("shotbybaddy", 'b', shotByBaddy, nullptr);
}
