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

// Both live as long as the process: the thread may still hold them at exit.
TThreadSafeList& incomingQueue() {
    static TThreadSafeList* queue = new TThreadSafeList;
    return *queue;
}
// Records before this index of the incoming queue were popped already (under its mutex): taking
// the first record by removing slot 0 would move every record behind it, and a game thread
// that fell far behind would pay that once per packet.
int g_incomingHead = 0;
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

void emptyQueue(TThreadSafeList& queue, int* head) {
    TList taken;
    {
        std::lock_guard<TThreadSafeList> lock(queue);
        taken.addRange(&queue, head ? *head : 0, queue.count());
        queue.clear();
        if (head) *head = 0;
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
    if (networkThreadTesting().failCreation || pthread_create(&g_thread, nullptr, networkThreadMain, nullptr) != 0) {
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
    emptyQueue(incomingQueue(), &g_incomingHead);
    emptyQueue(outgoingQueue(), nullptr);
}

void queueOutgoingPacket(int id, const TString& data) {
    appendRecord(outgoingQueue(), id, data.text(), data.length());
}

void queueReceivedPacket(int id, const TString& data) {
    appendRecord(incomingQueue(), id, data.text(), data.length());
}

void queueReceivedPacket(int id, const char* data, int length) {
    appendRecord(incomingQueue(), id, data, length);
}

bool popReceivedPacket(int& id, TString& data) {
    TReceivedPacket* record;
    {
        TThreadSafeList& queue = incomingQueue();
        std::lock_guard<TThreadSafeList> lock(queue);
        if (g_incomingHead >= queue.count()) return false;
        record = static_cast<TReceivedPacket*>(queue.get(g_incomingHead++));
        if (g_incomingHead == queue.count()) {
            queue.clear();
            g_incomingHead = 0;
        } else if (g_incomingHead >= 1024 && 2 * g_incomingHead >= queue.count()) {
            TList rest;
            rest.addRange(&queue, g_incomingHead, queue.count());
            queue.assign(&rest);
            g_incomingHead = 0;
        }
    }
    id = record->id;
    data = record->data;
    delete record;
    return true;
}

int getReceivedPacketCount() {
    TThreadSafeList& queue = incomingQueue();
    std::lock_guard<TThreadSafeList> lock(queue);
    return queue.count() - g_incomingHead;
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
