// The recording world's fakes for the outgoing requests and datagrams topic.
#include "net/tests/FakeRequests.h"

#include <map>

#include "net/tests/FakeLevels.h"
#include "net/tests/RecordingWorld.h"
#include "script/TKelnoVar.h"

namespace net_test {

namespace {

RecordingWorld* g_requestsWorld = nullptr;

// Keyed by bare address, so an entry outlives its object until resetRequestFakes clears the map.
std::map<const void*, PeerFields>& allFields() {
    static std::map<const void*, PeerFields> fields;
    return fields;
}

std::string requestsNameOf(const void* object) {
    return object ? str(objectOf(object)->name) : "null";
}

void recordRequest(const std::string& line) {
    worldCalls().push_back(line);
}

// The low byte of both players' ids XORed: what every byte of a datagram between them is
// scrambled with. False without a local player.
bool peerKey(TServerPlayer* player, uint8_t& key) {
    TKelnoVar* local = g_requestsWorld ? g_requestsWorld->localPlayer : nullptr;
    if (!local) return false;
    // XOR gives both ends the same key whichever one is local: ids 0x1234 and 0x00FF give 0x34 ^
    // 0xFF = 0xCB. Equal low bytes give 0, which leaves the bytes unchanged.
    key = static_cast<uint8_t>(scriptActors().playerId(objectOf(player)) ^ scriptActors().playerId(local));
    return true;
}

// Applying the same key twice restores the text, so encoding and decoding share this.
void scramble(TString& text, uint8_t key) {
    char* bytes = text.mutableBytes();
    for (int i = 0; i < text.length(); ++i) bytes[i] = static_cast<char>(bytes[i] ^ key);
}

bool g_fakeLevelPlayers = false;

}  // namespace

// Without a recipient or local player the message comes back empty, nothing is recorded and the
// sequence does not advance. Otherwise the sequence byte goes in front and is scrambled too:
// sequence 0 and "A" (0x41) under key 0xCB become 0xCB 0x8A.
void WorldActors::encodePeerMessage(TServerPlayer* player, TString& message) {
    uint8_t key = 0;
    if (!player || !peerKey(player, key)) {
        message.clear();
        return;
    }
    recordRequest("datagram " + requestsNameOf(player) + " " + str(message));
    PeerFields& fields = peerFields(player);
    TString datagram;
    datagram += static_cast<char>(fields.sendSequence);
    datagram += message;
    // Wraps from 255 to 0, so the number always fits its one byte.
    fields.sendSequence = (fields.sendSequence + 1) & 0xFF;
    scramble(datagram, key);
    message = datagram;
}

void WorldActors::decodePeerMessage(TServerPlayer* player, TString& datagram) {
    uint8_t key = 0;
    if (!player || datagram.isEmpty() || !peerKey(player, key)) {
        datagram.clear();
        return;
    }
    // The sequence byte is scrambled as well, so this must come before it is read.
    scramble(datagram, key);
    PeerFields& fields = peerFields(player);
    // Through a signed char, byte 255 would become -1 and match the initial lastReceived, dropping
    // a first datagram with that number.
    const int sequence = static_cast<unsigned char>(datagram.charAt(0));
    // Only a repeat of the last accepted number is dropped: after 5 then 6, another 6 is cleared
    // but a late 5 passes.
    if (sequence == fields.lastReceived) {
        datagram.clear();
        return;
    }
    fields.lastReceived = sequence;
    // A datagram of just the sequence byte ends up empty, which callers cannot tell from a dropped
    // one.
    datagram.removeFirst(1);
}

uint32_t WorldActors::datagramAddress(TServerPlayer* p) {
    return p ? peerFields(p).address : 0;
}

int WorldActors::statusAttribute(TServerPlayer* p) {
    return p ? peerFields(p).status : 0;
}

bool WorldActors::isMuted(TServerPlayer* p) {
    return p && peerFields(p).muted;
}

bool WorldActors::isMuting(TServerPlayer* p) {
    return p && peerFields(p).muting;
}

TServerLevel* WorldActors::innerLevel(TServerPlayer* p) {
    return p ? asLevel(peerFields(p).innerLevel) : nullptr;
}

// Show-images are recorded by the player packets' fakes, as "applyShowImgAttributes <object>
// <data>".
void WorldActors::setIndicatorCounter(TServerPlayer* p, int frames) {
    if (!p) return;
    peerFields(p).indicator = frames;
    recordRequest("indicator " + requestsNameOf(p) + " " + std::to_string(frames));
}

// Null until useFakeLevelPlayers.
TList* WorldLevels::levelPlayers(TServerLevel* level) {
    return level && g_fakeLevelPlayers ? &peerFields(level).players : nullptr;
}

TList* WorldLocalPlayer::mapPlayers(TPlayer* player) {
    // Also null after useFakeLevelPlayers while no list has been set for the player, which stands
    // for not being on a map.
    return player && g_fakeLevelPlayers ? peerFields(player).mapPlayers.get() : nullptr;
}

// A level's name is the levels' fake's (the object's name).
uint32_t WorldLevels::levelModificationTime(TServerLevel* level) {
    return level ? peerFields(level).modificationTime : 0;
}

TString WorldLevels::shootParams() {
    return TString(fakeShootParams().c_str());
}

// The levels' fake keeps the local player's neighbourhood too: names set here win.
TString WorldLocalPlayer::neighbourLevelName(TPlayer* p, int index) {
    if (!p || index < 0 || index > 8) return TString();
    // Names set here count for any player, while the fallback below answers for the local player
    // alone.
    const std::string& name = peerFields(p).neighbourNames[index];
    if (!name.empty()) return TString(name.c_str());
    return levelFakes().neighbourName(p, index);
}

TServerLevel* WorldLocalPlayer::neighbourLevel(TPlayer* p, int index) {
    if (!p || index < 0 || index > 8) return nullptr;
    return asLevel(peerFields(p).neighbourLevels[index]);
}

void WorldLocalPlayer::markDatagramPortChanged(TPlayer* p) {
    if (p) recordRequest("markDatagramPortChanged " + requestsNameOf(p));
}

PeerFields& peerFields(const void* object) {
    // Asking is enough to create an entry with default values. The reference holds while other
    // objects are added, until resetRequestFakes.
    return allFields()[object];
}

std::string& fakeShootParams() {
    static std::string params;
    return params;
}

void useFakeLevelPlayers() {
    g_fakeLevelPlayers = true;
}

// Fields are not cleared here, so values set before this call stay; clearing is left to
// resetRequestFakes.
void fillRequestFakes(RecordingWorld& world) {
    g_requestsWorld = &world;
    g_fakeLevelPlayers = false;
}

void resetRequestFakes() {
    // Frees the map player lists the entries own; the levels they point to are not deleted.
    allFields().clear();
    fakeShootParams().clear();
    g_requestsWorld = nullptr;
    g_fakeLevelPlayers = false;
}

}  // namespace net_test
