// The recording world's fakes for the outgoing requests and datagrams topic.
#include "net/tests/FakeRequests.h"

#include <map>

#include "net/tests/RecordingWorld.h"
#include "script/TKelnoVar.h"

namespace net_test {

namespace {

RecordingWorld* g_requestsWorld = nullptr;

std::map<TKelnoVar*, PeerFields>& allFields() {
    static std::map<TKelnoVar*, PeerFields> fields;
    return fields;
}

std::string requestsNameOf(TKelnoVar* object) {
    return object ? str(object->name) : "null";
}

void recordRequest(const std::string& line) {
    worldCalls().push_back(line);
}

// The low byte of both players' ids XORed: what every byte of a datagram between them is
// scrambled with. False without a local player.
bool peerKey(TKelnoVar* player, uint8_t& key) {
    TKelnoVar* local = g_requestsWorld ? g_requestsWorld->localPlayer : nullptr;
    if (!local) return false;
    key = static_cast<uint8_t>(scriptActors().playerId(player) ^ scriptActors().playerId(local));
    return true;
}

void scramble(TString& text, uint8_t key) {
    char* bytes = text.mutableBytes();
    for (int i = 0; i < text.length(); ++i) bytes[i] = static_cast<char>(bytes[i] ^ key);
}

void encode(TKelnoVar* player, TString& message) {
    uint8_t key = 0;
    if (!peerKey(player, key)) {
        message.clear();
        return;
    }
    recordRequest("datagram " + requestsNameOf(player) + " " + str(message));
    PeerFields& fields = peerFields(player);
    TString datagram;
    datagram += static_cast<char>(fields.sendSequence);
    datagram += message;
    fields.sendSequence = (fields.sendSequence + 1) & 0xFF;
    scramble(datagram, key);
    message = datagram;
}

void decode(TKelnoVar* player, TString& datagram) {
    uint8_t key = 0;
    if (datagram.isEmpty() || !peerKey(player, key)) {
        datagram.clear();
        return;
    }
    scramble(datagram, key);
    PeerFields& fields = peerFields(player);
    const int sequence = static_cast<unsigned char>(datagram.charAt(0));
    if (sequence == fields.lastReceived) {
        datagram.clear();
        return;
    }
    fields.lastReceived = sequence;
    datagram.removeFirst(1);
}

}  // namespace

PeerFields& peerFields(TKelnoVar* object) {
    return allFields()[object];
}

std::string& fakeShootParams() {
    static std::string params;
    return params;
}

void useFakeLevelPlayers() {
    netLevelHooks().levelPlayers = [](TKelnoVar* level) -> TList* { return &peerFields(level).players; };
    netLocalPlayerHooks().mapPlayers = [](TKelnoVar* player) -> TList* {
        return peerFields(player).mapPlayers.get();
    };
}

void fillRequestFakes(RecordingWorld& world) {
    g_requestsWorld = &world;
    NetLevelHooks& levels = netLevelHooks();
    // A level's name is the levels' fake's (the object's name).
    levels.levelModificationTime = [](TKelnoVar* level) { return peerFields(level).modificationTime; };
    // The player packets' fake keeps its own flag: either marks the level.
    static bool (*playerFakeNoPk)(TKelnoVar*) = nullptr;
    playerFakeNoPk = levels.noPlayerKilling;
    levels.noPlayerKilling = [](TKelnoVar* level) {
        return peerFields(level).noPlayerKilling || (playerFakeNoPk && playerFakeNoPk(level));
    };
    levels.shootParams = [] { return TString(fakeShootParams().c_str()); };

    NetActorHooks& actors = netActorHooks();
    actors.datagramAddress = [](TKelnoVar* p) { return peerFields(p).address; };
    actors.statusAttribute = [](TKelnoVar* p) { return peerFields(p).status; };
    actors.isMuted = [](TKelnoVar* p) { return peerFields(p).muted; };
    actors.isMuting = [](TKelnoVar* p) { return peerFields(p).muting; };
    actors.innerLevel = [](TKelnoVar* p) { return peerFields(p).innerLevel; };
    actors.encodePeerMessage = encode;
    actors.decodePeerMessage = decode;
    // Attribute runs and show-images are recorded by the player packets' fakes, as
    // "applyAttributes <player> <run>" and "applyShowImgAttributes <object> <data>".
    actors.setIndicatorCounter = [](TKelnoVar* p, int frames) {
        peerFields(p).indicator = frames;
        recordRequest("indicator " + requestsNameOf(p) + " " + std::to_string(frames));
    };

    NetLocalPlayerHooks& local = netLocalPlayerHooks();
    // The levels' fake keeps the local player's neighbourhood too: names set here win.
    static TString (*levelFakeNeighbour)(TKelnoVar*, int) = nullptr;
    levelFakeNeighbour = local.neighbourLevelName;
    local.neighbourLevelName = [](TKelnoVar* p, int index) {
        const std::string& name = peerFields(p).neighbourNames[index];
        if (!name.empty() || !levelFakeNeighbour) return TString(name.c_str());
        return levelFakeNeighbour(p, index);
    };
    local.neighbourLevel = [](TKelnoVar* p, int index) { return peerFields(p).neighbourLevels[index]; };
    local.markDatagramPortChanged = [](TKelnoVar* p) {
        recordRequest("markDatagramPortChanged " + requestsNameOf(p));
    };
}

void resetRequestFakes() {
    allFields().clear();
    fakeShootParams().clear();
    g_requestsWorld = nullptr;
}

}  // namespace net_test
