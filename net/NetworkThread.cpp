#include "net/NetworkThread.h"

#include <poll.h>
#include <pthread.h>

#include <atomic>
#include <ctime>

#include "base/Log.h"
#include "net/PingConnection.h"
#include "net/TKelnoConnection.h"

namespace {

constexpr int incomingBackOffCount = 1000;

std::atomic<TKelnoConnection*> g_current{nullptr};
std::atomic<bool> g_running{false};
std::atomic<bool> g_started{false};
std::atomic<bool> g_stopRequested{false};
std::atomic<bool> g_enabled{true};
// A created thread that nobody has joined yet; game thread only.
pthread_t g_thread{};
bool g_threadJoinable = false;

// The incoming queue: packed records (net/NetworkThread.h) in one buffer, so a packet costs no
// allocation and a batch one lock. Records before `head` were popped one at a time already.
struct IncomingQueue {
    std::mutex mutex;
    PacketRecords records;
    size_t head = 0;
    int count = 0;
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
    g_running = false;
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

bool isNetworkThreadRunning() {
    return g_running.load();
}

void startNetworkThread() {
    if (!g_enabled) return;
    joinLeftoverThread();
    g_stopRequested = false;
    g_started = false;
    g_running = true;
    if (networkThreadTesting().failCreation ||
        pthread_create(&g_thread, nullptr, networkThreadMain, nullptr) != 0) {
        g_running = false;
        logError("Error creating network thread", "net");
        return;
    }
    g_threadJoinable = true;
}

void stopNetworkThread() {
    if (!g_running) return;
    // Asked before `started` is read: a thread that begins after this reads the request before
    // its first pass, so it never touches the connection being torn down.
    g_stopRequested = true;
    if (!g_started) {
        logError("Error: problems running network thread", "net");
    } else {
        joinLeftoverThread();
    }
    {
        IncomingQueue& queue = incomingQueue();
        std::lock_guard<std::mutex> lock(queue.mutex);
        queue.records.clear();
        queue.head = 0;
        queue.count = 0;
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
    if (queue.records.append(id, data, length)) ++queue.count;
}

void queueReceivedPackets(PacketRecords& records, int count) {
    if (count <= 0) return;
    IncomingQueue& queue = incomingQueue();
    std::lock_guard<std::mutex> lock(queue.mutex);
    if (queue.records.empty()) {
        // The batch's buffer becomes the queue's, and the queue's emptied one the batch's.
        queue.records.swap(records);
        queue.head = 0;
        queue.count = count;
    } else if (queue.records.appendAll(records)) {
        queue.count += count;
    }
    records.clear();
}

int takeReceivedPackets(PacketRecords& records) {
    records.clear();
    IncomingQueue& queue = incomingQueue();
    std::lock_guard<std::mutex> lock(queue.mutex);
    int count = 0;
    if (queue.head > 0) {
        // Some were popped one at a time: copy what is left.
        size_t offset = queue.head;
        int id = 0;
        const char* bytes = nullptr;
        int length = 0;
        while (queue.records.next(offset, id, bytes, length)) {
            if (records.append(id, bytes, length)) ++count;
        }
        queue.records.clear();
    } else {
        // The caller's emptied buffer becomes the queue's: neither side allocates once both
        // buffers have grown to a frame's worth.
        records.swap(queue.records);
        count = queue.count;
    }
    queue.head = 0;
    queue.count = 0;
    return count;
}

bool popReceivedPacket(int& id, TString& data) {
    IncomingQueue& queue = incomingQueue();
    std::lock_guard<std::mutex> lock(queue.mutex);
    const char* bytes = nullptr;
    int length = 0;
    if (!queue.records.next(queue.head, id, bytes, length)) return false;
    data = length > 0 ? TString(bytes, length) : TString();
    if (--queue.count == 0 || queue.head == queue.records.size()) {
        queue.records.clear();
        queue.head = 0;
        queue.count = 0;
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
