// The network thread and the two packet queues between it and the game thread.
//
// Each pass of the thread: the ping step, a receive, the queued outgoing packets moved into the
// connection, a flush; then it waits up to 1 ms for incoming bytes (poll on the socket, or a
// plain 1 ms sleep without one). When the game thread has fallen 1000 packets behind, the thread
// sleeps a second instead and reads nothing (the bytes wait in the socket).
//
// Outgoing packets cross between the threads as TReceivedPacket records in a TThreadSafeList; a
// record's data has a buffer of its own, since string counts are not atomic. Incoming packets
// cross as batches of texts (net/PacketTexts.h), which a receive hands over and a frame takes
// all at once, and whose buffers go back and forth between the two sides: no allocation per
// packet, one lock per batch, and the texts reach the handlers as they are. The connection
// itself is guarded by the connection mutex while the thread runs. Lock order: the connection
// mutex first, then a queue's own mutex. The thread's flags and the current-connection pointer
// are atomics.
#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

#include "base/TString.h"
#include "base/TThreadSafeList.h"
#include "net/PacketRecords.h"
#include "net/PacketTexts.h"

class TKelnoConnection;

struct TReceivedPacket {
    int id = 0;
    TString data;
};

// The connection the thread serves (the current client; null while offline).
void setCurrentConnection(TKelnoConnection* connection);
TKelnoConnection* getCurrentConnection();

// Starts the thread (when the switch is on). A thread that was stopped before it had begun, or
// one still running, is ended and joined first, so two threads never serve connections at once. When no
// thread can be made: "Error creating network thread", and the thread counts as not running, so the caller
// handles packets directly on the game thread.
void startNetworkThread();
// Stops and joins the thread and empties both queues, deleting every record. A thread that has
// not begun yet: "Error: problems running network thread"; it is joined all the same (it ends
// before its first pass).
void stopNetworkThread();
// Inline, as the receive asks for every packet.
namespace network_thread_state {
extern std::atomic<bool> running;
}
inline bool isNetworkThreadRunning() {
    return network_thread_state::running.load();
}
// The switch: off, no thread is ever started.
void setNetworkThreadEnabled(bool enabled);

void queueOutgoingPacket(int id, const TString& data);
void queueReceivedPacket(int id, const TString& data);
void queueReceivedPacket(int id, const char* data, int length);
// A receive's batch of texts, queued under one lock; `batch` comes back as an empty batch for the
// next packets (a spare one, with its slots and buffers, or a new one; null when memory ran out).
void queueReceivedTexts(std::unique_ptr<PacketTexts>& batch);
// Every incoming batch, in order, into `batches` (batches it still held are given back first);
// the number of packets.
int takeReceivedTexts(std::vector<std::unique_ptr<PacketTexts>>& batches);
// The batches a take handed out, dispatched and settled (PacketTexts::settleAfterDispatch), back
// to the receiving side's spares; `batches` comes back empty.
void giveBackReceivedTexts(std::vector<std::unique_ptr<PacketTexts>>& batches);
// The same for batches of packed records, each packet copied: `count` records queued, the batch
// emptied; every incoming packet taken into `records` (its old content dropped).
void queueReceivedPackets(PacketRecords& records, int count);
int takeReceivedPackets(PacketRecords& records);
// Takes the first incoming record: false when there is none.
bool popReceivedPacket(int& id, TString& data);
int getReceivedPacketCount();
int getOutgoingPacketCount();

// The current connection's receive, its queued outgoing packets handed to the base
// TKelnoConnection::sendPacket, and its base flush, each under the connection mutex. The game
// thread calls them once per frame; the network thread on every pass.
void receiveUnderLock();
void moveQueuedOutgoingPackets();
void flushUnderLock();
std::mutex& connectionMutex();

// Tests: what the thread does instead of sleeping (the argument in milliseconds, 1 for the pace,
// 1000 for the back-off), a thread creation that fails, and a call at the very start of the
// thread's body (before it counts as started).
struct NetworkThreadTesting {
    void (*sleep)(int milliseconds) = nullptr;
    bool failCreation = false;
    void (*atThreadStart)() = nullptr;
};
NetworkThreadTesting& networkThreadTesting();
