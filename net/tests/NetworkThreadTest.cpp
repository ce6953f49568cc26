// The network thread with an injected sleep that records, over a memory transport.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "net/tests/NetTestSupport.h"
#include "testing/LogCapture.h"

// Everything below is local to this file (the tests build in unity batches).
namespace network_thread_test {

using namespace net_test;

namespace {

std::mutex g_sleepMutex;
std::vector<int> g_sleeps;
std::atomic<bool> g_gateOpen{true};
std::atomic<int> g_threadStarts{0};
std::atomic<int> g_threadsInside{0};
std::atomic<int> g_mostInside{0};

void recordingSleep(int milliseconds) {
    {
        std::lock_guard<std::mutex> lock(g_sleepMutex);
        g_sleeps.push_back(milliseconds);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

void gatedStart() {
    const int inside = ++g_threadsInside;
    if (inside > g_mostInside) g_mostInside = inside;
    ++g_threadStarts;
    while (!g_gateOpen) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

bool sawSleep(int milliseconds) {
    std::lock_guard<std::mutex> lock(g_sleepMutex);
    for (int s : g_sleeps) {
        if (s == milliseconds) return true;
    }
    return false;
}

template <typename Condition>
bool waitFor(Condition condition) {
    for (int i = 0; i < 5000; ++i) {
        if (condition()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
}

class NetworkThread : public ::testing::Test {
protected:
    void SetUp() override {
        {
            std::lock_guard<std::mutex> lock(g_sleepMutex);
            g_sleeps.clear();
        }
        networkThreadTesting() = {};
        networkThreadTesting().sleep = recordingSleep;
        connection.connect("127.0.0.1", "14900");
        connection.sendPacket(0, "first");
        connection.flush();
        connection.memory()->takeWritten();
        setCurrentConnection(&connection);
    }
    void TearDown() override {
        stopNetworkThread();
        setCurrentConnection(nullptr);
        networkThreadTesting() = {};
    }
    void fillIncoming(int count) {
        for (int i = 0; i < count; ++i) queueReceivedPacket(1, "waiting");
    }

    testing_support::LogCapture log;
    RecordingConnection connection;
};

}  // namespace

TEST_F(NetworkThread, ReadsWith999WaitingRecords) {
    fillIncoming(999);
    startNetworkThread();
    EXPECT_TRUE(waitFor([&] { return connection.memory()->readCalls.load() > 0; }));
    EXPECT_FALSE(sawSleep(1000));
}

TEST_F(NetworkThread, BacksOffWith1000WaitingRecords) {
    fillIncoming(1000);
    queueOutgoingPacket(2, "held");
    startNetworkThread();
    EXPECT_TRUE(waitFor([] { return sawSleep(1000); }));
    stopNetworkThread();
    EXPECT_EQ(connection.memory()->readCalls.load(), 0);
    EXPECT_EQ(connection.memory()->takeWritten(), "");
    EXPECT_FALSE(sawSleep(1));
}

TEST_F(NetworkThread, PacketsQueuedBeforeTheThreadLeaveOnItsFirstPassInOrder) {
    queueOutgoingPacket(1, "one");
    queueOutgoingPacket(2, "two");
    queueOutgoingPacket(3, "three");
    startNetworkThread();
    std::string written;
    EXPECT_TRUE(waitFor([&] {
        written += connection.memory()->takeWritten();
        return !written.empty();
    }));
    uint32_t state = wire::initialKeystreamState;
    std::string payload = written.substr(3);
    testing_support::ProtocolPeer::keystream(state, static_cast<uint32_t>(connection.getKey()),
                                             payload.data(), payload.size(), written[2]);
    EXPECT_EQ(payload, "!one\n\"two\n#three\n");
}

TEST_F(NetworkThread, StoppingEmptiesBothQueues) {
    // Without a connection the thread leaves both queues alone until the stop.
    setCurrentConnection(nullptr);
    startNetworkThread();
    ASSERT_TRUE(waitFor([] { return sawSleep(1); }));
    fillIncoming(5);
    for (int i = 0; i < 5; ++i) queueOutgoingPacket(4, "unsent");
    stopNetworkThread();
    EXPECT_EQ(getReceivedPacketCount(), 0);
    EXPECT_EQ(getOutgoingPacketCount(), 0);
    EXPECT_FALSE(isNetworkThreadRunning());
}

TEST_F(NetworkThread, CreationFailureLeavesPacketsOnTheGameThread) {
    networkThreadTesting().failCreation = true;
    startNetworkThread();
    EXPECT_FALSE(isNetworkThreadRunning());
    EXPECT_EQ(log.texts("net"), std::vector<std::string>{"Error creating network thread"});
    connection.sendPacket(9, "direct");
    EXPECT_EQ(getOutgoingPacketCount(), 0);
    EXPECT_GT(connection.getOutgoingLoad(), 0);
    uint32_t state = wire::initialKeystreamState;
    connection.memory()->feed(testing_support::ProtocolPeer::encodeFrame(
        "*in\n", 2, true, state, static_cast<uint32_t>(connection.getKey())));
    connection.receive();
    EXPECT_EQ(connection.packets, (std::vector<Packet>{{10, "in"}}));
}

TEST_F(NetworkThread, AThreadStoppedBeforeItsFirstPassIsReportedAndJoined) {
    g_threadStarts = 0;
    g_threadsInside = 0;
    g_mostInside = 0;
    // The gated thread lingers a little after the gate opens: a stop that did not wait for it
    // returns while it is still inside.
    networkThreadTesting().atThreadStart = [] {
        gatedStart();
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        --g_threadsInside;
    };
    for (int round = 1; round <= 3; ++round) {
        SCOPED_TRACE(round);
        log.clear();
        g_gateOpen = false;
        startNetworkThread();
        ASSERT_TRUE(waitFor([&] { return g_threadStarts.load() == round; }));
        queueOutgoingPacket(1, "dropped");
        // The gate opens once the stop has found the thread not begun (its line is written).
        std::thread opener([&] {
            waitFor([&] { return !log.texts("net").empty(); });
            g_gateOpen = true;
        });
        stopNetworkThread();
        opener.join();
        EXPECT_EQ(g_threadsInside.load(), 0) << "the stop returned before the thread ended";
        EXPECT_EQ(log.texts("net"), std::vector<std::string>{"Error: problems running network thread"});
        EXPECT_EQ(getOutgoingPacketCount(), 0);
        EXPECT_FALSE(isNetworkThreadRunning());
    }
    EXPECT_EQ(g_mostInside.load(), 1);
    // The next thread runs normally.
    networkThreadTesting().atThreadStart = nullptr;
    startNetworkThread();
    EXPECT_TRUE(waitFor([] { return sawSleep(1); }));
    EXPECT_TRUE(isNetworkThreadRunning());
    stopNetworkThread();
}

TEST(PacketRecords, BatchesPopsAndRecordsCutShort) {
    PacketRecords batch;
    ASSERT_TRUE(batch.append(16, "first", 5));
    ASSERT_TRUE(batch.append(42, "", 0));
    ASSERT_TRUE(batch.append(7, "x\ny", 3));
    const std::string bytesOfBatch(batch.data(), batch.size());
    queueReceivedPacket(1, "single", 6);
    queueReceivedPackets(batch, 3);
    EXPECT_TRUE(batch.empty());
    EXPECT_EQ(getReceivedPacketCount(), 4);

    // One popped, the rest taken at once, in order.
    int id = 0;
    TString data;
    ASSERT_TRUE(popReceivedPacket(id, data));
    EXPECT_EQ(id, 1);
    EXPECT_EQ(bytes(data), "single");
    PacketRecords taken;
    EXPECT_EQ(takeReceivedPackets(taken), 3);
    EXPECT_EQ(getReceivedPacketCount(), 0);
    std::vector<Packet> got;
    size_t offset = 0;
    const char* at = nullptr;
    int length = 0;
    while (taken.next(offset, id, at, length)) got.emplace_back(id, std::string(at, length));
    EXPECT_EQ(got, (std::vector<Packet>{{16, "first"}, {42, ""}, {7, "x\ny"}}));
    EXPECT_FALSE(popReceivedPacket(id, data));

    // A record whose bytes are not all there is not read; the records end at 13, 21 and 32.
    ASSERT_EQ(bytesOfBatch.size(), 32u);
    for (size_t kept = 0; kept < bytesOfBatch.size(); ++kept) {
        size_t at2 = 0;
        int records = 0;
        while (PacketRecords::readRecord(bytesOfBatch.data(), kept, at2, id, at, length)) ++records;
        EXPECT_EQ(records, (kept >= 13) + (kept >= 21)) << kept;
        EXPECT_LE(at2, kept);
    }
}

// Text batches queued behind what the queue already holds, popped and taken in order; a receive
// gets an empty batch back each time, and an empty packet reads empty whatever its slot carried
// in an earlier round.
TEST(PacketTexts, BatchesQueuedBehindOthersKeepTheirOrder) {
    auto batch = std::make_unique<PacketTexts>();
    ASSERT_TRUE(batch->append(5, "stale bytes", 11));
    ASSERT_TRUE(batch->append(5, "more stale", 10));
    batch->clear();
    ASSERT_TRUE(batch->append(16, "first", 5));
    ASSERT_TRUE(batch->append(42, "", 0));
    queueReceivedPacket(1, "single", 6);
    queueReceivedTexts(batch);
    ASSERT_NE(batch, nullptr);
    EXPECT_EQ(batch->count(), 0);
    ASSERT_TRUE(batch->append(7, "x\ny", 3));
    queueReceivedTexts(batch);
    queueReceivedPacket(2, "", 0);
    EXPECT_EQ(getReceivedPacketCount(), 5);

    int id = 0;
    TString data;
    ASSERT_TRUE(popReceivedPacket(id, data));
    EXPECT_EQ(id, 1);
    EXPECT_EQ(bytes(data), "single");
    std::vector<std::unique_ptr<PacketTexts>> taken;
    EXPECT_EQ(takeReceivedTexts(taken), 4);
    EXPECT_EQ(getReceivedPacketCount(), 0);
    std::vector<Packet> got;
    for (const auto& texts : taken) {
        for (int i = 0; i < texts->count(); ++i) got.emplace_back(texts->slot(i).id, bytes(texts->text(i)));
    }
    EXPECT_EQ(got, (std::vector<Packet>{{16, "first"}, {42, ""}, {7, "x\ny"}, {2, ""}}));
    EXPECT_FALSE(popReceivedPacket(id, data));
    giveBackReceivedTexts(taken);
    EXPECT_TRUE(taken.empty());
    EXPECT_EQ(takeReceivedTexts(taken), 0);
}

// A receive's packets cut from a frame: one of at most inlineRoom bytes with that many readable
// bytes after its start lies in the slot's room, kept or not; a longer one, or one too near the
// frame's end, is appended as a text when kept and not copied when not. Whichever way it went,
// a pop, a take and the dispatch's handler text give the packet's bytes and no more.
TEST(PacketTexts, ReceivedPacketsReadTheSameWhereverTheyLie) {
    constexpr int room = PacketTexts::inlineRoom;
    // The frame: the packet, then the rest of the frame (bytes a fixed copy may read).
    struct Row {
        const char* name;
        int length;
        int restOfFrame;
        bool keep;
        bool inSlotRoom;
    };
    const Row rows[] = {
        {"empty, mid-frame", 0, 100, true, true},
        {"one byte, mid-frame", 1, 100, true, true},
        {"room's size, at the frame's end", room, 0, true, true},
        {"room's size less one, at the end", room - 1, 0, true, false},
        {"a byte over the room", room + 1, 100, true, false},
        {"long", 300, 100, true, false},
        {"small, no handler", 5, 100, false, true},
        {"long, no handler", 300, 0, false, false},
    };
    for (const Row& row : rows) {
        std::string frame;
        for (int i = 0; i < row.length + row.restOfFrame; ++i) frame += static_cast<char>('a' + i % 26);
        const std::string packet = frame.substr(0, static_cast<size_t>(row.length));
        const char* end = frame.data() + frame.size();
        auto batch = std::make_unique<PacketTexts>();
        ASSERT_TRUE(batch->receive(9, frame.data(), row.length, end, row.keep)) << row.name;
        ASSERT_EQ(batch->count(), row.keep ? 1 : 0) << row.name;
        if (!row.keep) {
            // Left out: the next packet takes the slot.
            const char next[] = "next";
            ASSERT_TRUE(batch->receive(8, next, 4, next + 4, true)) << row.name;
            ASSERT_EQ(batch->count(), 1) << row.name;
            EXPECT_EQ(batch->slot(0).id, 8) << row.name;
            EXPECT_EQ(bytes(batch->text(0)), "next") << row.name;
            continue;
        }
        EXPECT_EQ(batch->slot(0).inlined, row.inSlotRoom) << row.name;
        TString reused("an earlier packet's longer text, kept by nobody");
        EXPECT_EQ(bytes(batch->handlerText(0, reused)), packet) << row.name;
        EXPECT_EQ(bytes(batch->text(0)), packet) << row.name;

        // The same through the queue: popped, and taken as records.
        for (bool pop : {true, false}) {
            auto queued = std::make_unique<PacketTexts>();
            ASSERT_TRUE(queued->receive(9, frame.data(), row.length, end, true)) << row.name;
            queueReceivedTexts(queued);
            int id = 0;
            TString data;
            std::string got;
            if (pop) {
                ASSERT_TRUE(popReceivedPacket(id, data)) << row.name;
                got = bytes(data);
            } else {
                PacketRecords taken;
                ASSERT_EQ(takeReceivedPackets(taken), 1) << row.name;
                size_t offset = 0;
                const char* at = nullptr;
                int length = 0;
                ASSERT_TRUE(taken.next(offset, id, at, length)) << row.name;
                got.assign(at, static_cast<size_t>(length));
            }
            EXPECT_EQ(id, 9) << row.name;
            EXPECT_EQ(got, packet) << row.name;
            EXPECT_EQ(getReceivedPacketCount(), 0) << row.name;
        }
    }
}

// What the game thread does after each handler before a batch goes back to the receiving side: a
// slot whose text a handler kept by sharing, or that a large packet grew, lets go of its buffer
// (a text's count is not atomic, and large buffers must not pile up in the slots); any other
// keeps it for the next batch.
TEST(PacketTexts, SettlingLetsGoOfSharedAndLargeBuffers) {
    struct Row {
        const char* name;
        int length;
        bool handled;
        bool keptBySharing;
        bool slotKeepsBuffer;
    };
    const Row rows[] = {
        {"small, handled, not kept", 40, true, false, true},
        {"small, kept by sharing", 40, true, true, false},
        {"small, no handler", 40, false, false, true},
        {"largest kept room", PacketTexts::keptTextRoom, true, false, true},
        {"large, handled", PacketTexts::keptTextRoom + 1, true, false, false},
        {"large, no handler", 4 * PacketTexts::keptTextRoom, false, false, false},
    };
    for (const Row& row : rows) {
        PacketTexts batch;
        const std::string packet(static_cast<size_t>(row.length), 'p');
        ASSERT_TRUE(batch.append(3, packet.data(), row.length)) << row.name;
        TString kept;
        if (row.keptBySharing) kept = batch.text(0);
        if (row.handled) {
            batch.settleAfterDispatch(0);
        } else {
            batch.settleUndispatched(0);
        }
        EXPECT_EQ(batch.slot(0).data.length() == row.length, row.slotKeepsBuffer) << row.name;
        EXPECT_FALSE(!kept.isEmpty() && kept.sharesBufferWith(batch.slot(0).data)) << row.name;
        // The next batch through the same slot leaves the kept text as it was.
        batch.clear();
        ASSERT_TRUE(batch.append(4, "next", 4)) << row.name;
        EXPECT_EQ(bytes(batch.text(0)), "next") << row.name;
        if (row.keptBySharing) {
            EXPECT_EQ(bytes(kept), packet) << row.name;
        }
    }
}

}  // namespace network_thread_test
