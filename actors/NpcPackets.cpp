// NPC packets: the server makes, changes, moves and deletes its NPCs, and sends the compiled
// code of NPCs.
//
// Every length and id is checked before a byte is read: short data, a zero id, an unknown NPC or
// an unloaded level make the packet do nothing, silently. The packet level comes from net/'s
// state as a script object; it is taken as a level once, here, and a level NPC without one has
// nowhere to go.
#include "actors/NpcPackets.h"

#include <span>
#include <unordered_set>
#include <vector>

#include "actors/TServerNPC.h"
#include "actors/TServerPlayer.h"
#include "anim/StandardAnimations.h"
#include "base/FileSystem.h"
#include "base/THashList.h"
#include "base/TList.h"
#include "client/hooks.h"
#include "level/TServerLevel.h"
#include "net/Dispatch.h"
#include "net/TClient.h"
#include "net/Wire.h"
#include "script/ScriptEvent.h"
#include "script/ScriptNative.h"
#include "script/TScriptProperty.h"
#include "script/TScriptUniverse.h"
#include "vm/TVarHandle.h"

namespace {

constexpr int npcIdCharacters = 3;
// Packet 24: the id, then x and y as half-tile characters, then the level name.
constexpr int npcLevelNameOffset = 5;
// Packet 150: more than this many bytes.
constexpr int levelNpcDeletedMinimum = 4;
constexpr script_event playerEntersEvent{0};
// Packets 165 and 189: move records of half tiles and of signed pixel numbers.
constexpr int tileMoveRecord = 7;
constexpr int preciseMoveRecord = 11;
// Half-tile distances are sent shifted by this many tiles, so they can go back.
constexpr double moveDistanceOffset = 50;
constexpr double moveTicksPerSecond = 20;

// The id in the first three bytes; the caller has checked that they are there.
int32_t leadingNpcId(const TString& data) {
    return static_cast<int32_t>(wire::readNumber(data.text(), npcIdCharacters));
}

double halfTiles(const TString& data, int index) {
    return (static_cast<unsigned char>(data.charAt(index)) - wire::idOffset) / 2.0;
}

// A packet that starts with a short string: the length of the name, or -1 when the data cannot
// hold the name (a length character below 32 names no text).
int leadingNameLength(const TString& data) {
    if (data.isEmpty()) return -1;
    const int length = static_cast<unsigned char>(data.charAt(0)) - wire::idOffset;
    return length >= 0 && length + 1 <= data.length() ? length : -1;
}

// A signed two-character number: tiles in sixteenths, the sign in the lowest bit.
double signedPixels(const char* bytes) {
    const int64_t value = wire::readNumber(bytes, 2);
    const double tiles = static_cast<double>(value >> 1) / 16.0;
    return (value & 1) ? -tiles : tiles;
}

TServerNPC* levelNpcById(TServerLevel* level, int32_t id) {
    return level ? dynamic_cast<TServerNPC*>(level->npcsById.findByHash(static_cast<uint32_t>(id))) : nullptr;
}

TServerNPC* globalNpcById(int32_t id) {
    return dynamic_cast<TServerNPC*>(npcTable().findByHash(static_cast<uint32_t>(id)));
}

// The image named again, so it is loaded by that name.
void loadImage(TServerNPC& npc) {
    if (!npc.getImage().isEmpty()) npc.setImage(npc.getImage());
}

void applyRecord(TServerNPC& npc, const TString& record) {
    TString rest = record;
    npc.applyAttributes(rest);
}

// When the player carries the NPC: carries nothing, carry sprite -1 and the standard "idle".
void dropCarried(TKelnoVar* object, TServerNPC& npc) {
    auto* player = dynamic_cast<TServerPlayer*>(object);
    if (!player) return;
    // The local player keeps its carrying flag beside the field: its own entry clears both.
    TPlayer* local = localPlayerWorld().asLocalPlayer(object);
    const bool carries = player->carriedNPC == &npc || localPlayerWorld().carriedNPC(local) == &npc;
    if (!carries) return;
    localPlayerWorld().setCarriedNPC(local, nullptr);
    player->carriedNPC = nullptr;
    player->setCarrySprite(-1);
    player->setAni(standardAniReplacement(standard_ani::idle));
}

// Every player of the main universe that carries the NPC lets go of it: the server has put it
// somewhere else.
void dropFromCarriers(TServerNPC& npc) {
    TScriptUniverse* universe = currentUniverse;
    const TList* players = universe ? universe->allPlayers : nullptr;
    if (!players) return;
    for (int i = 0; i < players->count(); ++i) dropCarried(static_cast<TKelnoVar*>(players->get(i)), npc);
}

// Players that arrived before the NPC they stand on: those of the main universe attached to
// nothing that wait for its id.
void attachWaitingPlayers(TServerNPC& npc) {
    TScriptUniverse* universe = currentUniverse;
    const TList* players = universe ? universe->allPlayers : nullptr;
    if (!players) return;
    for (int i = 0; i < players->count(); ++i) {
        auto* player = dynamic_cast<TServerPlayer*>(static_cast<TKelnoVar*>(players->get(i)));
        if (player && player != &npc && !player->getAttachedTo() && player->attachId == npc.id) {
            // The player's own attach refuses a carrier chain that leads back to it.
            player->attachToObject(&npc);
        }
    }
}

void makeGlobalNpc(TServerLevel* level, int32_t id, const TString& record) {
    auto* npc = new TServerNPC(id);
    npcList().add(npc);
    npcTable().addHashed(npc, static_cast<uint32_t>(npc->id));
    npc->setActive(true);
    npc->setLevel(level);
    if (level && level->nearbyNPCs) level->addNearbyNPC(npc);
    if (!record.isEmpty()) applyRecord(*npc, record);
    loadImage(*npc);
    attachWaitingPlayers(*npc);
}

TServerNPC* findNpc(TServerLevel* packetLevel, int32_t id) {
    if (id < 1) return nullptr;
    return id < firstGlobalNpcId ? levelNpcById(packetLevel, id) : globalNpcById(id);
}

}  // namespace

// Out of the registry first, so no lookup can meet the deleted NPC whatever its destructor
// unhooks; the destructor takes it out of its level and every list that names it.
void deleteNpc(TServerNPC* npc) {
    if (!npc) return;
    npcList().remove(npc);
    npcTable().removeHashed(npc, static_cast<uint32_t>(npc->id));
    delete npc;
}

TServerNPC* findNPCById(int32_t id) {
    const TClient* client = currentClient();
    return findNpc(client ? client->packetLevel : nullptr, id);
}

TServerNPC* findScriptNpcById(int32_t id) {
    if (currentClient()) return findNPCById(id);
    // Offline the NPCs the scripts know are the current universe's.
    const TScriptUniverse* universe = currentUniverse;
    const TList* npcs = universe ? universe->npcs : nullptr;
    if (!npcs) return nullptr;
    for (int i = 0; i < npcs->count(); ++i) {
        auto* npc = dynamic_cast<TServerNPC*>(static_cast<TKelnoVar*>(npcs->get(i)));
        if (npc && npc->id == id) return npc;
    }
    return nullptr;
}

void onNpcProperties(TClient& client, const TString& data) {
    if (data.length() < npcIdCharacters) return;
    const int32_t id = leadingNpcId(data);
    if (id < 1) return;
    const TString record = data.subString(npcIdCharacters);
    TServerLevel* level = client.packetLevel;

    if (id < firstGlobalNpcId) {
        // A level NPC belongs to the packet level; without one its properties have nowhere to go.
        if (!level) return;
        if (TServerNPC* npc = levelNpcById(level, id)) {
            npc->setActive(true);
            applyRecord(*npc, record);
            return;
        }
        // Its level owns a level NPC.
        auto* npc = new TServerNPC(id);
        npc->setActive(true);
        npc->setLevel(level);
        if (!record.isEmpty()) applyRecord(*npc, record);
        loadImage(*npc);
        return;
    }

    TServerNPC* npc = globalNpcById(id);
    if (!npc) {
        makeGlobalNpc(level, id, record);
        return;
    }
    if (level) {
        npc->setLevel(level);
        if (!client.freezeIgnored) dropFromCarriers(*npc);
    }
    npc->setActive(true);
    applyRecord(*npc, record);
}

void onNpcLevel(TClient& client, const TString& data) {
    if (data.length() < npcIdCharacters) return;
    TServerNPC* npc = findNpc(client.packetLevel, leadingNpcId(data));
    if (!npc) return;
    if (data.length() <= npcLevelNameOffset) {
        npc->setLevel(nullptr);
    } else {
        const double x = halfTiles(data, npcIdCharacters);
        const double y = halfTiles(data, npcIdCharacters + 1);
        npc->setLevel(findLevel(getLowerFileName(data.subString(npcLevelNameOffset))));
        if (npc->level) {
            npc->setlocalx(x);
            npc->setlocaly(y);
        }
    }
    if (!npc->level && npc->id < firstGlobalNpcId) {
        // A level NPC is owned by its level; one that left it for no loaded level would be owned
        // by nothing. The server sends it again with the level it went to.
        deleteNpc(npc);
        return;
    }
    npc->updateBSPPosition();
}

void onGlobalNpcDeleted(TClient&, const TString& data) {
    if (data.length() < npcIdCharacters) return;
    const int32_t id = leadingNpcId(data);
    if (id < firstGlobalNpcId) return;
    deleteNpc(globalNpcById(id));
}

void onLevelNpcDeleted(TClient&, const TString& data) {
    if (data.length() <= levelNpcDeletedMinimum) return;
    const int nameLength = leadingNameLength(data);
    if (nameLength <= 0 || 1 + nameLength + npcIdCharacters > data.length()) return;
    TServerLevel* level = findLevel(data.subString(1, 1 + nameLength));
    if (!level) return;
    const int32_t id = static_cast<int32_t>(wire::readNumber(data.text() + 1 + nameLength, npcIdCharacters));
    deleteNpc(levelNpcById(level, id));
}

void onLevelNpcsCleared(TClient& client, const TString&) {
    TServerLevel* level = client.packetLevel;
    if (!level) return;
    // Collected first: each deletion takes the NPC out of the list being read. Held weakly, so
    // an NPC that another one's deletion took along is passed over.
    std::vector<TVarHandle> doomed;
    for (int i = 0; i < level->npcs.count(); ++i) {
        auto* npc = dynamic_cast<TServerNPC*>(static_cast<TKelnoVar*>(level->npcs.get(i)));
        const int32_t id = npc ? npc->id : 0;
        if (id >= 1 && id < firstGlobalNpcId) doomed.emplace_back(npc);
    }
    for (const TVarHandle& npc : doomed) deleteNpc(dynamic_cast<TServerNPC*>(npc.get()));
}

void onNpcMovements(TClient& client, const TString& data, bool precise) {
    if (data.length() < npcIdCharacters) return;
    TServerNPC* npc = findNpc(client.packetLevel, leadingNpcId(data));
    if (!npc) return;
    const int recordLength = precise ? preciseMoveRecord : tileMoveRecord;
    const char* bytes = data.text();
    for (int at = npcIdCharacters; at + recordLength <= data.length(); at += recordLength) {
        double x, y, dx, dy;
        int durationAt;
        if (precise) {
            x = signedPixels(bytes + at);
            y = signedPixels(bytes + at + 2);
            dx = signedPixels(bytes + at + 4);
            dy = signedPixels(bytes + at + 6);
            durationAt = at + 8;
        } else {
            x = halfTiles(data, at);
            y = halfTiles(data, at + 1);
            dx = halfTiles(data, at + 2) - moveDistanceOffset;
            dy = halfTiles(data, at + 3) - moveDistanceOffset;
            durationAt = at + 4;
        }
        const double seconds =
            static_cast<double>(wire::readNumber(bytes + durationAt, 2)) / moveTicksPerSecond;
        const auto options = static_cast<int32_t>(wire::readNumber(bytes + durationAt + 2, 1));
        npc->queueMove(dx, dy, seconds, options, x, y, true);
    }
}

void onNpcScriptCode(TClient& client, const TString& data) {
    if (data.length() < npcIdCharacters) return;
    TServerNPC* npc = findNpc(client.packetLevel, leadingNpcId(data));
    if (!npc) return;
    const TString code = data.subString(npcIdCharacters);
    // Loading may run script code that deletes the NPC.
    const TVarHandle held(npc);
    npc->loadCompiledScript(code);
    if (!code.isEmpty() && held.get()) npc->receiveEvent(playerEntersEvent);
}

// Every NPC of the levels and maps goes with its level's deleteAllNPCs; the global NPCs in no
// listed level would be held by nothing once the registry is emptied, so they are deleted too
// (held weakly meanwhile: a delete may take others with it). The registry and the universe's
// list are emptied first: each NPC's leaving would otherwise search them for itself, which for
// many NPCs grows with the square of their number.
void deleteAllNpcs() {
    std::unordered_set<const TServerLevel*> listed;
    for (TList* levels : {&levelList(), &mapList()}) {
        for (int i = 0; i < levels->count(); ++i) listed.insert(static_cast<TServerLevel*>(levels->get(i)));
    }
    std::vector<TVarHandle> left;
    TList& registered = npcList();
    for (int i = 0; i < registered.count(); ++i) {
        auto* npc = dynamic_cast<TServerNPC*>(static_cast<TKelnoVar*>(registered.get(i)));
        if (npc && !listed.count(npc->level)) left.emplace_back(npc);
    }
    registered.clear();
    npcTable().clear(false);
    if (TScriptUniverse* universe = currentUniverse) {
        if (universe->npcs) universe->npcs->clear();
    }
    for (TList* levels : {&levelList(), &mapList()}) {
        for (int i = 0; i < levels->count(); ++i) {
            if (auto* level = static_cast<TServerLevel*>(levels->get(i))) level->deleteAllNPCs();
        }
    }
    for (const TVarHandle& npc : left) {
        if (auto* orphan = dynamic_cast<TServerNPC*>(npc.get())) delete orphan;
    }
}

namespace {

TNativeValue findnpcbyidFunction(std::span<const TNativeValue> args) {
    return TNativeValue::ofObject(args.empty() ? nullptr : findScriptNpcById(args[0].asInt()));
}

}  // namespace

void installNpcPackets() {
    setPacketHandler(3, onNpcProperties);
    setPacketHandler(24, onNpcLevel);
    setPacketHandler(29, onGlobalNpcDeleted);
    setPacketHandler(131, onNpcScriptCode);
    setPacketHandler(150, onLevelNpcDeleted);
    setPacketHandler(151, onLevelNpcsCleared);
    setPacketHandler(165, [](TClient& client, const TString& data) { onNpcMovements(client, data, false); });
    setPacketHandler(189, [](TClient& client, const TString& data) { onNpcMovements(client, data, true); });
    static bool registered = false;
    if (registered) return;
    registered = true;
    new TScriptProperty("findnpcbyid", 'o', "i", findnpcbyidFunction);
}
