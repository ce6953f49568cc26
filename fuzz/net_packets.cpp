// Any packets from a game server, given one by one to TClient::handlePacket on the net tests'
// recording world: the client is made by connectClient("Main", "127.0.0.1", 0) as every change
// of server makes it (current, failed for want of a socket, no network thread, so each packet is
// dispatched at once), and every table it calls above itself has a recording fake. Each input
// gets a fresh world and client, and the social lists a packet fills (buddies, staff tags, list
// icons), which the world does not put back, are emptied, so nothing one input sets reaches the
// next.
//
// Input: packets as the wire carries them, except that the id is the byte itself (0 to 255
// rather than id + 32): an id byte, then the data up to a line feed or the end of the input.
// Packet 100 announces a raw block (its first three characters are the length, shorter data
// announces 0), and the next packet is then taken by length as TKelnoConnection::splitPackets
// takes it in the automatic modes: the id byte and length - 1 data bytes, line feeds included;
// a length below 2 or past the end ends the input, as it drops the rest of a frame.
//
// Properties: nothing crashes or leaks; nothing is queued either way (no thread runs); an id
// whose table entry has no handler, other than 100 and 108 (handled before the table), records
// nothing in the world. A handler that ends the client (a change of server) ends the input, as
// the client's own per-frame drain stops there.
//
// Seeds (corpus/net_packets/): every id with empty and one-byte data (id_000 to id_255, the
// hostile rows of the dispatch tests without their 100000-byte data), and packets a server
// sends: 82 asking for statistics and 82 to a weapon, 178 naming a server, 108 of sub-kinds 0
// and 1, 84 with five characters, 170 in turn, 42, a login sequence and a raw block, 47 and 180
// with quoted and empty lists (social_*); NPC
// sequences (npc_*: properties, moves, deletions, script code, kani code and files, names past
// the end; movements 165 and 189 with cut records, a queue overflow, unknown ids and deletion
// while moving); chat (chat_*: a player arriving, then its messages to everybody and private
// messages, short and quoted forms among them, and the server's chat, message-box, log and
// flag packets); other players' records (players_records: a player arriving with its look and
// place, long forms, values cut short, an unknown id mid-record, leaving); weapons (weapon_*:
// adding, updating and deleting by name, code and cache announcements for carried and unknown
// weapons, other kinds, cut headers and short keys, and all of them in client mode 1).
// NPC show-images (npc_show_images*: packet 166 to a level and a global NPC, complete records and
// texts past the end; without a packet level, short, id 0 and unknown ids). Client-side actions
// (clientside_actions*: packet 48 from the server for carried, unknown and nameless weapons, with
// and without parameters and quoted ones; more than the 101 that may wait; actions waiting for a
// weapon that arrives and is deleted again).
//
// The local player carries the weapons "Bow", "tools/Lamp" and "-secret" at the start of each
// input; the weapons an input leaves go with it. Cached weapon code goes to the recording world's
// user folder, which goes with the world.
//
// The NPC and kani packets' handlers are the real ones their folders register (actors/, anim/,
// player/, display/ for 166: NPCs, their registry, their show-images and the animation cache);
// the packet level stays the world's fake, which is no level, so a level NPC finds none.
#include <cstddef>
#include <cstdint>
#include <string>

#include "actors/NpcPackets.h"
#include "actors/TServerNPC.h"
#include "anim/KaniLoader.h"
#include "base/Clock.h"
#include "base/Log.h"
#include "base/TStringList.h"
#include "fuzz/FuzzSupport.h"
#include "fuzz/NetFuzzing.h"
#include "net/Dispatch.h"
#include "net/Install.h"
#include "net/NetworkThread.h"
#include "net/PacketIds.h"
#include "net/ServerChange.h"
#include "net/SocialLists.h"
#include "net/TClient.h"
#include "net/Wire.h"
#include "net/tests/RecordingWorld.h"
#include "player/TPlayer.h"
#include "session/Session.h"

namespace {

bool handledBeforeTheTable(int id) {
    return id == static_cast<int>(ServerPacket::rawBlockAnnouncement) ||
           id == static_cast<int>(ServerPacket::serverValue);
}

// Gives one packet to the client and checks what must hold after it; false once the client is
// no longer the current one.
bool give(TClient& client, int id, const uint8_t* data, size_t length) {
    const size_t recorded = net_test::worldCalls().size();
    client.handlePacket(id, fuzz_support::toText(data, length));
    if (currentClient() != &client) return false;
    if (getReceivedPacketCount() != 0 || getOutgoingPacketCount() != 0) {
        fuzz_support::fail("a packet was queued without the network thread", std::to_string(id));
    }
    if (!handledBeforeTheTable(id) && !dispatchEntry(id).handler &&
        net_test::worldCalls().size() != recorded) {
        fuzz_support::fail("an id without handler reached the world",
                           std::to_string(id) + ": " + net_test::worldCalls().back());
    }
    return true;
}

void feed(TClient& client, const uint8_t* data, size_t size) {
    size_t at = 0;
    bool rawBlockNext = false;
    int64_t rawLength = 0;
    while (at < size) {
        const int id = data[at];
        size_t dataLength;
        size_t step;
        if (rawBlockNext) {
            rawBlockNext = false;
            if (rawLength < 2 || rawLength > static_cast<int64_t>(size - at)) return;
            dataLength = static_cast<size_t>(rawLength) - 1;
            step = static_cast<size_t>(rawLength);
        } else {
            size_t end = at + 1;
            while (end < size && data[end] != '\n') ++end;
            dataLength = end - at - 1;
            step = dataLength + 2;
        }
        const uint8_t* packet = data + at + 1;
        if (id == static_cast<int>(ServerPacket::rawBlockAnnouncement)) {
            rawBlockNext = true;
            rawLength = dataLength >= 3 ? wire::readNumber(reinterpret_cast<const char*>(packet), 3) : 0;
        }
        if (!give(client, id, packet, dataLength)) return;
        at += step;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Packet 166's handler is the display objects': installed once, before the run's world puts
    // its fakes over the seams.
    static const bool displayInstalled = [] {
        setLogToConsole(false);
        installEngineThrough<EngineFolder::display>();
        return true;
    }();
    (void)displayInstalled;
    {
        fuzz_support::NetFuzzRun run;
        run.world().addWeapon("Bow");
        TPlayer* player = run.client().localPlayer;
        for (const char* name : {"Bow", "tools/Lamp", "-secret"}) player->addWeapon(TString(name), TString());
        // The NPC packets run against the real NPCs and animations; what an input made of them
        // goes before the next.
        buddyAccounts().clear();
        staffTags().clear();
        clearPlayerListIcons();
        feed(*currentClient(), data, size);
        // The moves the movement packets queued take a few frames (the packet level is no level,
        // so no level pass steps them).
        for (int frame = 0; frame < 3; ++frame) {
            for (int i = npcList().count() - 1; i >= 0; --i) {
                if (i < npcList().count()) static_cast<TServerNPC*>(npcList().get(i))->stepMove();
            }
        }
        // Emptying the list deletes the unprotected weapons; an input may have changed the server
        // kind, so none stays protected.
        for (int i = 0; player->weapons && i < player->weapons->getArraySize(); ++i) {
            if (TKelnoVar* weapon = player->weapons->getArrayCellObject(i)) weapon->setProtectedObject(0);
        }
        player->clearWeapons();
        // The client-side actions still waiting for a weapon go with the input.
        player->clearClientSideActions();
        deleteAllNpcs();
        clearCachedAnimations();
    }
    buddyAccounts().clear();
    return 0;
}
