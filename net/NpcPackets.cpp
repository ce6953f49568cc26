// NPC packets: the server makes, changes, moves and deletes its NPCs, and sends the compiled
// code of NPCs and kani animations and the text of kani files.
//
// The handlers decide what happens to which NPC; the NPCs, levels and animations themselves sit
// behind net/hooks.h. Every length and id is checked before a byte is read: short data, a zero
// id, an unknown NPC or an unloaded level make the packet do nothing, silently.
#include <vector>

#include "base/FileSystem.h"
#include "base/TList.h"
#include "base/TStringList.h"
#include "client/hooks.h"
#include "net/Lookups.h"
#include "net/ServerState.h"
#include "net/TClient.h"
#include "net/Wire.h"
#include "net/hooks.h"
#include "script/ClassCodeReceipt.h"
#include "script/ScriptEvent.h"
#include "script/TKelnoVar.h"
#include "script/TScriptUniverse.h"
#include "script/hooks.h"
#include "vm/TVarHandle.h"

namespace {

constexpr int npcIdCharacters = 3;
// Packet 24: the id, then x and y as half-tile characters, then the level name.
constexpr int npcLevelNameOffset = 5;
// Packet 150: more than this many bytes.
constexpr int levelNpcDeletedMinimum = 4;
constexpr script_event playerEntersEvent{0};
const char* const kaniClassPrefix = "kani::";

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

// Every player of the main universe that carries the NPC lets go of it: the server has put it
// somewhere else.
void dropFromCarriers(TKelnoVar* npc) {
    TScriptUniverse* universe = currentUniverse;
    const TList* players = universe ? universe->players : nullptr;
    if (!players) return;
    for (int i = 0; i < players->count(); ++i) {
        dropCarriedNpc(static_cast<TKelnoVar*>(players->get(i)), npc);
    }
}

void makeGlobalNpc(int32_t id, const TString& record) {
    TKelnoVar* level = net_state::packetLevel;
    TKelnoVar* npc = newNpc(id);
    if (!npc) return;
    registerGlobalNpc(npc);
    setNpcActive(npc, true);
    placeNpcInLevel(npc, level);
    addToExtraNpcList(level, npc);
    if (!record.isEmpty()) applyNpcAttributes(npc, record);
    loadNpcImage(npc);
    // Players that arrived before the NPC they stand on.
    attachWaitingPlayers(npc);
}

}  // namespace

void TClient::onNpcProperties(const TString& data) {
    if (data.length() < npcIdCharacters) return;
    const int32_t id = leadingNpcId(data);
    if (id < 1) return;
    const TString record = data.subString(npcIdCharacters);
    TKelnoVar* level = net_state::packetLevel;

    if (id < firstGlobalNpcId) {
        // A level NPC belongs to the packet level; without one its properties have nowhere to go.
        if (!level) return;
        if (TKelnoVar* npc = levelNpcById(level, id)) {
            setNpcActive(npc, true);
            applyNpcAttributes(npc, record);
            return;
        }
        TKelnoVar* npc = newNpc(id);
        if (!npc) return;
        setNpcActive(npc, true);
        placeNpcInLevel(npc, level);
        // Its level owns a level NPC; one that no level took would be owned by nothing.
        if (!npcLevel(npc)) {
            deleteNpc(npc);
            return;
        }
        if (!record.isEmpty()) applyNpcAttributes(npc, record);
        loadNpcImage(npc);
        return;
    }

    TKelnoVar* npc = globalNpcById(id);
    if (!npc) {
        makeGlobalNpc(id, record);
        return;
    }
    if (level) {
        placeNpcInLevel(npc, level);
        if (!net_state::freezeIgnored) dropFromCarriers(npc);
    }
    setNpcActive(npc, true);
    applyNpcAttributes(npc, record);
}

void TClient::onNpcLevel(const TString& data) {
    if (data.length() < npcIdCharacters) return;
    TKelnoVar* npc = findNPCById(leadingNpcId(data));
    if (!npc) return;
    if (data.length() <= npcLevelNameOffset) {
        placeNpcInLevel(npc, nullptr);
    } else {
        const double x = halfTiles(data, npcIdCharacters);
        const double y = halfTiles(data, npcIdCharacters + 1);
        TKelnoVar* level = findLoadedLevel(getLowerFileName(data.subString(npcLevelNameOffset)));
        placeNpcInLevel(npc, level);
        if (npcLevel(npc)) setNpcPosition(npc, x, y);
    }
    updateNpcTreePosition(npc);
}

void TClient::onGlobalNpcDeleted(const TString& data) {
    if (data.length() < npcIdCharacters) return;
    const int32_t id = leadingNpcId(data);
    if (id < firstGlobalNpcId) return;
    deleteNpc(globalNpcById(id));
}

void TClient::onLevelNpcDeleted(const TString& data) {
    if (data.length() <= levelNpcDeletedMinimum) return;
    const int nameLength = leadingNameLength(data);
    if (nameLength <= 0 || 1 + nameLength + npcIdCharacters > data.length()) return;
    TKelnoVar* level = findLoadedLevel(data.subString(1, 1 + nameLength));
    if (!level) return;
    const int32_t id = static_cast<int32_t>(wire::readNumber(data.text() + 1 + nameLength, npcIdCharacters));
    deleteNpc(levelNpcById(level, id));
}

void TClient::onLevelNpcsCleared(const TString&) {
    const TList* npcs = levelNpcList(net_state::packetLevel);
    if (!npcs) return;
    // Collected first: each deletion takes the NPC out of the list being read. Held weakly, so
    // an NPC that another one's deletion took along is passed over.
    std::vector<TVarHandle> doomed;
    for (int i = 0; i < npcs->count(); ++i) {
        auto* npc = static_cast<TKelnoVar*>(npcs->get(i));
        const int32_t id = npc ? playerId(npc) : 0;
        if (id >= 1 && id < firstGlobalNpcId) doomed.emplace_back(npc);
    }
    for (const TVarHandle& npc : doomed) deleteNpc(npc.get());
}

void TClient::onAllNpcsCleared(const TString&) {
    // The weapons the server gave go with its NPCs; those added offline or on a login server stay.
    removePlayerWeapons(localPlayer);
    setPlayerCarriedNPC(localPlayer, nullptr);
    deleteAllNpcs();
    if (TScriptUniverse* universe = currentUniverse) {
        if (universe->npcs) universe->npcs->clear();
    }
}

void TClient::onNpcScriptCode(const TString& data) {
    if (data.length() < npcIdCharacters) return;
    TKelnoVar* npc = findNPCById(leadingNpcId(data));
    if (!npc) return;
    const TString code = data.subString(npcIdCharacters);
    // Loading may run script code that deletes the NPC.
    const TVarHandle held(npc);
    npc->loadCompiledScript(code);
    if (!code.isEmpty() && held.get()) npc->receiveEvent(playerEntersEvent);
}

void TClient::onKaniScriptCode(const TString& data) {
    const int nameLength = leadingNameLength(data);
    if (nameLength < 0) return;
    const TString name = data.subString(1, 1 + nameLength);
    const TString code = data.subString(1 + nameLength);
    const TString className = kaniClassPrefix + name;
    if (TScriptUniverse* universe = currentUniverse) onClassReceived(universe, className, code);
    receiveKaniCode(name, className, code);
}

void TClient::onKaniFile(const TString& data) {
    const int nameLength = leadingNameLength(data);
    if (nameLength < 0) return;
    TStringList lines;
    lines.loadTokens(data.subString(1 + nameLength));
    receiveKaniFile(data.subString(1, 1 + nameLength), lines);
}
