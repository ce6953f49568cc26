#include "net/NetworkThread.h"

#include <poll.h>
#include <pthread.h>

#include <atomic>
#include <ctime>
#include <new>
#include <utility>

#include "base/Log.h"
#include "net/PingConnection.h"
#include "net/TKelnoConnection.h"

namespace network_thread_state {
std::atomic<bool> running{false};
}

namespace {

using network_thread_state::running;

constexpr int incomingBackOffCount = 1000;

std::atomic<TKelnoConnection*> g_current{nullptr};
std::atomic<bool> g_started{false};
std::atomic<bool> g_stopRequested{false};
std::atomic<bool> g_enabled{true};
// A created thread that nobody has joined yet; game thread only.
pthread_t g_thread{};
bool g_threadJoinable = false;

// The incoming queue: batches of texts (net/PacketTexts.h) in the order received, so a packet
// costs no allocation and a batch one lock, and the batches given back after their dispatch,
// kept with their slots and buffers for the receives to come. Packets of the first batch before
// `head` were popped one at a time already.
struct IncomingQueue {
    std::mutex mutex;
    std::vector<std::unique_ptr<PacketTexts>> batches;
    int head = 0;
    int count = 0;
    std::vector<std::unique_ptr<PacketTexts>> spares;

    // A batch for packets queued one at a time: the last one queued, else a spare or a new one.
    PacketTexts* lastBatch() {
        if (batches.empty()) {
            std::unique_ptr<PacketTexts> batch = spareOrNew();
            if (!batch) return nullptr;
            batches.push_back(std::move(batch));
        }
        return batches.back().get();
    }
    std::unique_ptr<PacketTexts> spareOrNew() {
        if (spares.empty()) return newBatch();
        std::unique_ptr<PacketTexts> batch = std::move(spares.back());
        spares.pop_back();
        return batch;
    }
    static std::unique_ptr<PacketTexts> newBatch() {
        std::unique_ptr<PacketTexts> batch(new (std::nothrow) PacketTexts);
        if (!batch) logError("Out of memory for received packets: a batch was not made", "net");
        return batch;
    }
    void spare(std::unique_ptr<PacketTexts> batch) {
        batch->clear();
        spares.push_back(std::move(batch));
    }
    // Every queued batch and spare let go of.
    void release() {
        batches.clear();
        spares.clear();
        head = 0;
        count = 0;
    }
};

// Both queues live as long as the process: the thread may still hold them at exit.
IncomingQueue& incomingQueue() {
    static IncomingQueue* queue = new IncomingQueue;
    return *queue;
}

TThreadSafeList& outgoingQueue() {
    static TThreadSafeList* queue = new TThreadSafeList;
    return *queue;
}

void appendRecord(TThreadSafeList& queue, int id, const char* data, int length) {
    auto* record = new TReceivedPacket;
    record->id = id;
    if (length > 0) record->data = TString(data, length);
    std::lock_guard<TThreadSafeList> lock(queue);
    queue.add(record);
}

void emptyQueue(TThreadSafeList& queue) {
    TList taken;
    {
        std::lock_guard<TThreadSafeList> lock(queue);
        taken.addRange(&queue, 0, queue.count());
        queue.clear();
    }
    for (int i = 0; i < taken.count(); ++i) delete static_cast<TReceivedPacket*>(taken.get(i));
}

void pause(int milliseconds, int descriptor) {
    if (auto sleep = networkThreadTesting().sleep) return sleep(milliseconds);
    if (milliseconds == 1 && descriptor >= 0) {
        pollfd wait{descriptor, POLLIN, 0};
        ::poll(&wait, 1, 1);
        return;
    }
    timespec span{milliseconds / 1000, static_cast<long>(milliseconds % 1000) * 1000000L};
    nanosleep(&span, nullptr);
}

void* networkThreadMain(void*) {
    if (auto atStart = networkThreadTesting().atThreadStart) atStart();
    g_started = true;
    while (!g_stopRequested) {
        if (getReceivedPacketCount() >= incomingBackOffCount) {
            // The game thread has fallen behind: leave the bytes in the socket for a while.
            pause(1000, -1);
            continue;
        }
        int descriptor = -1;
        if (TKelnoConnection* connection = g_current.load()) {
            pingStep();
            receiveUnderLock();
            moveQueuedOutgoingPackets();
            std::lock_guard<std::mutex> lock(connectionMutex());
            connection->TKelnoConnection::flush();
            if (TByteTransport* socket = connection->getSocket()) descriptor = socket->waitHandle();
        }
        pause(1, descriptor);
    }
    running = false;
    return nullptr;
}

// Ends and joins the thread made last, if nobody joined it yet.
void joinLeftoverThread() {
    if (!g_threadJoinable) return;
    g_stopRequested = true;
    pthread_join(g_thread, nullptr);
    g_threadJoinable = false;
}

}  // namespace

NetworkThreadTesting& networkThreadTesting() {
    static NetworkThreadTesting testing;
    return testing;
}

std::mutex& connectionMutex() {
    static std::mutex* mutex = new std::mutex;
    return *mutex;
}

void setCurrentConnection(TKelnoConnection* connection) {
    g_current = connection;
}

TKelnoConnection* getCurrentConnection() {
    return g_current.load();
}

void setNetworkThreadEnabled(bool enabled) {
    g_enabled = enabled;
}

void startNetworkThread() {
    if (!g_enabled) return;
    joinLeftoverThread();
    g_stopRequested = false;
    g_started = false;
    running = true;
    if (networkThreadTesting().failCreation ||
        pthread_create(&g_thread, nullptr, networkThreadMain, nullptr) != 0) {
        running = false;
        logError("Error creating network thread", "net");
        return;
    }
    g_threadJoinable = true;
}

void stopNetworkThread() {
    if (!running) return;
    // Asked before `started` is read: a thread that begins after this reads the request before
    // its first pass, so it never touches the connection being torn down.
    g_stopRequested = true;
    if (!g_started) logError("Error: problems running network thread", "net");
    // Joined in every case: a thread that has not made its first pass reads the request before
    // it and ends at once, and one left unjoined outlives its client.
    joinLeftoverThread();
    {
        IncomingQueue& queue = incomingQueue();
        std::lock_guard<std::mutex> lock(queue.mutex);
        queue.release();
    }
    emptyQueue(outgoingQueue());
}

void queueOutgoingPacket(int id, const TString& data) {
    appendRecord(outgoingQueue(), id, data.text(), data.length());
}

void queueReceivedPacket(int id, const TString& data) {
    queueReceivedPacket(id, data.text(), data.length());
}

void queueReceivedPacket(int id, const char* data, int length) {
    IncomingQueue& queue = incomingQueue();
    std::lock_guard<std::mutex> lock(queue.mutex);
    PacketTexts* batch = queue.lastBatch();
    if (batch && batch->append(id, data, length)) ++queue.count;
}

void queueReceivedTexts(std::unique_ptr<PacketTexts>& batch) {
    if (!batch || batch->count() == 0) return;
    IncomingQueue& queue = incomingQueue();
    std::lock_guard<std::mutex> lock(queue.mutex);
    queue.count += batch->count();
    queue.batches.push_back(std::move(batch));
    batch = queue.spareOrNew();
}

int takeReceivedTexts(std::vector<std::unique_ptr<PacketTexts>>& batches) {
    IncomingQueue& queue = incomingQueue();
    std::lock_guard<std::mutex> lock(queue.mutex);
    // Batches still held are given back first, so none is lost.
    for (std::unique_ptr<PacketTexts>& batch : batches) {
        if (batch) queue.spare(std::move(batch));
    }
    batches.clear();
    // Some were popped one at a time: the rest of that batch moves to its front.
    if (queue.head > 0 && !queue.batches.empty()) queue.batches.front()->dropFront(queue.head);
    batches.swap(queue.batches);
    const int count = queue.count;
    queue.head = 0;
    queue.count = 0;
    return count;
}

void giveBackReceivedTexts(std::vector<std::unique_ptr<PacketTexts>>& batches) {
    if (batches.empty()) return;
    IncomingQueue& queue = incomingQueue();
    std::lock_guard<std::mutex> lock(queue.mutex);
    for (std::unique_ptr<PacketTexts>& batch : batches) {
        if (batch) queue.spare(std::move(batch));
    }
    batches.clear();
}

void queueReceivedPackets(PacketRecords& records, int count) {
    if (count <= 0) return;
    IncomingQueue& queue = incomingQueue();
    {
        std::lock_guard<std::mutex> lock(queue.mutex);
        size_t offset = 0;
        int id = 0;
        const char* bytes = nullptr;
        int length = 0;
        PacketTexts* batch = queue.lastBatch();
        while (batch && records.next(offset, id, bytes, length)) {
            if (batch->append(id, bytes, length)) ++queue.count;
        }
    }
    records.clear();
}

int takeReceivedPackets(PacketRecords& records) {
    records.clear();
    IncomingQueue& queue = incomingQueue();
    std::lock_guard<std::mutex> lock(queue.mutex);
    int count = 0;
    for (size_t b = 0; b < queue.batches.size(); ++b) {
        PacketTexts& batch = *queue.batches[b];
        for (int i = b == 0 ? queue.head : 0; i < batch.count(); ++i) {
            const TString& text = batch.text(i);
            if (records.append(batch.slot(i).id, text.text(), text.length())) ++count;
            batch.settleUndispatched(i);
        }
    }
    for (std::unique_ptr<PacketTexts>& batch : queue.batches) queue.spare(std::move(batch));
    queue.batches.clear();
    queue.head = 0;
    queue.count = 0;
    return count;
}

bool popReceivedPacket(int& id, TString& data) {
    IncomingQueue& queue = incomingQueue();
    std::lock_guard<std::mutex> lock(queue.mutex);
    if (queue.count <= 0) return false;
    while (queue.head >= queue.batches.front()->count()) {
        // A batch left empty (a failed append) is passed over.
        queue.spare(std::move(queue.batches.front()));
        queue.batches.erase(queue.batches.begin());
        queue.head = 0;
    }
    PacketTexts& batch = *queue.batches.front();
    // Made into the slot's text first where the receive left the bytes in the slot's room.
    batch.text(queue.head);
    PacketTexts::Slot& slot = batch.slot(queue.head);
    id = slot.id;
    // The text leaves with its buffer: a buffer the caller keeps must not go back to the
    // receiving side.
    data = slot.length > 0 ? std::move(slot.data) : TString();
    --queue.count;
    if (++queue.head == batch.count()) {
        queue.spare(std::move(queue.batches.front()));
        queue.batches.erase(queue.batches.begin());
        queue.head = 0;
    }
    return true;
}

int getReceivedPacketCount() {
    IncomingQueue& queue = incomingQueue();
    std::lock_guard<std::mutex> lock(queue.mutex);
    return queue.count;
}

int getOutgoingPacketCount() {
    TThreadSafeList& queue = outgoingQueue();
    std::lock_guard<TThreadSafeList> lock(queue);
    return queue.count();
}

void receiveUnderLock() {
    std::lock_guard<std::mutex> lock(connectionMutex());
    if (TKelnoConnection* connection = g_current.load()) connection->receive();
}

void moveQueuedOutgoingPackets() {
    std::lock_guard<std::mutex> lock(connectionMutex());
    TKelnoConnection* connection = g_current.load();
    TThreadSafeList& queue = outgoingQueue();
    std::lock_guard<TThreadSafeList> queueLock(queue);
    for (int i = 0; i < queue.count(); ++i) {
        auto* record = static_cast<TReceivedPacket*>(queue.get(i));
        if (connection) connection->TKelnoConnection::sendPacket(record->id, record->data);
        delete record;
    }
    queue.clear();
}

void flushUnderLock() {
    std::lock_guard<std::mutex> lock(connectionMutex());
    if (TKelnoConnection* connection = g_current.load()) connection->TKelnoConnection::flush();
}
