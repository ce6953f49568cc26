// The table that TClient::dispatch reads: one entry per server packet id 0 to 198, each with the
// handler's name and the handler. net/ fills the handlers of what it owns itself (the login, the
// server's notices and state, the small cases of Dispatch.cpp); the folders that own what a
// packet changes register theirs from their install<Folder>() with setPacketHandler. An entry
// without a handler keeps its name, and its packet is ignored like those of ids without an entry
// (while the network thread runs, dropped as it is received, before its bytes are copied).
//
// The datagrams of nearby players take handlers the same way, one per kind (setDatagramHandler);
// net/ keeps the socket, the senders and the poll.
#pragma once

#include "base/TString.h"
#include "net/PacketIds.h"

class TClient;
class TServerPlayer;

using PacketHandler = void (*)(TClient& client, const TString& data);

struct DispatchEntry {
    // Empty for an id the client never handles.
    const char* name = "";
    PacketHandler handler = nullptr;
};

// Keeps a packet's text in a field of the handler's: copied into the field's own buffer, which is
// reused from packet to packet, rather than shared. The text a handler gets is the client's
// reused buffer, and one kept by sharing would make the next packet allocate a new one.
inline constexpr int keptPacketTextRoom = 64;
inline void keepPacketText(TString& into, const TString& data) {
    into.assignBytes(data.text(), data.length(), keptPacketTextRoom);
}

// Ids 0 to 198; 199 and above have no entry.
inline constexpr int dispatchTableSize = 199;

// The entry of an id; the empty entry outside the table.
const DispatchEntry& dispatchEntry(int id);

// Gives the id its handler. An id outside the table, a null handler or an id that already has
// one is a programming error: one log line names the id, the first handler stays and false is
// returned.
bool setPacketHandler(int id, PacketHandler handler);
inline bool setPacketHandler(ServerPacket id, PacketHandler handler) {
    return setPacketHandler(static_cast<int>(id), handler);
}
// Takes the id's handler away when it is that one (a test's own handler); false otherwise.
bool removePacketHandler(int id, PacketHandler handler);

// A datagram from a nearby player: the sender (a player of the online list, never null) and the
// bytes after the kind byte.
using DatagramHandler = void (*)(TClient& client, TServerPlayer* sender, const TString& payload);

// Kinds 0 to 31; a datagram of another kind is ignored.
inline constexpr int datagramKindCount = 32;

// As setPacketHandler, for a datagram kind.
bool setDatagramHandler(int kind, DatagramHandler handler);
bool removeDatagramHandler(int kind, DatagramHandler handler);
// The kind's handler; null when none is registered or the kind is outside the table.
DatagramHandler datagramHandler(int kind);
