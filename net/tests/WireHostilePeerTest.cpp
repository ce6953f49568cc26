// A hostile server over real TCP: the peer's raw-bytes mode writes what a test made by hand.
// Every case logs one "net" line and harms nothing else; a huge header and a flood leave the
// connection holding no more than a frame and a read chunk.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

#include "net/TStreamSocket.h"

#include "net/tests/NetTestSupport.h"
#include "testing/ByteHelpers.h"
#include "testing/LogCapture.h"

using namespace net_test;
using testing_support::bytesOf;
using testing_support::ProtocolPeer;

namespace {

struct Row {
    const char* name;
    // Frames of the server's keystream, made in order from the fresh state with the client's key.
    std::function<std::string(uint32_t key)> bytes;
    bool peerCloses;
    bool fails;
    const char* line;  // the one "net" line expected (its start)
    std::vector<Packet> packets;
};

std::string frames(uint32_t key, std::initializer_list<std::string> payloads) {
    uint32_t state = wire::initialKeystreamState;
    std::string out;
    for (const std::string& payload : payloads)
        out += ProtocolPeer::encodeFrame(payload, 2, true, state, key);
    return out;
}

// Counts packets without keeping them: a flood would fill memory with them otherwise.
class CountingConnection : public TKelnoConnection {
public:
    CountingConnection() { name = "game server"; }
    void handlePacket(int id, const TString& data) override {
        if (id != expectedId || data.length() != expectedLength) wrong.fetch_add(1);
        count.fetch_add(1);
    }
    int expectedId = 0;
    int expectedLength = 0;
    std::atomic<int64_t> count{0};
    std::atomic<int> wrong{0};
};

TString portText(const ProtocolPeer& peer) {
    return TString(std::to_string(peer.port()).c_str());
}

}  // namespace

TEST(WireHostilePeer, RawBytesOverTcp) {
    const Row rows[] = {
        {"length 0",
         [](uint32_t) { return bytesOf("00 00 21 0a"); },
         false,
         true,
         "Received illegal data (1) from game server",
         {}},
        {"escaped length of FF",
         [](uint32_t) { return bytesOf("ff ff ff ff ff ff"); },
         false,
         true,
         "Received illegal data (1) from game server",
         {}},
        {"compression byte 7",
         [](uint32_t) { return bytesOf("00 04 07 21 0a 0a"); },
         false,
         true,
         "Received illegal data (2) from game server",
         {}},
        {"remainder without line feed",
         [](uint32_t key) {
             return frames(key, {"!a\n\"b", "#next\n"});
         },
         false,
         false,
         "Dropped the rest of a frame from game server",
         {{1, "a"}, {3, "next"}}},
        {"frame cut off by the close",
         [](uint32_t key) {
             const std::string frame = frames(key, {"!never\n"});
             return frame.substr(0, frame.size() - 2);
         },
         true,
         true,
         "Connection to game server ended inside a frame",
         {}},
    };
    for (const Row& row : rows) {
        testing_support::LogCapture log;
        ProtocolPeer peer(peerOptions());
        ASSERT_TRUE(peer.listen());
        RecordingConnection connection(false);
        connection.connect("127.0.0.1", TString(std::to_string(peer.port()).c_str()));
        peer.expect(0, "hello").sendRaw(row.bytes(static_cast<uint32_t>(connection.getKey())));
        if (row.peerCloses) peer.close();
        connection.sendPacket(0, "hello");
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (std::chrono::steady_clock::now() < deadline && !connection.hasFailedFlag() &&
               connection.packets.size() < row.packets.size() + (row.fails ? 1 : 0)) {
            connection.flush();
            connection.receive();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        EXPECT_EQ(connection.hasFailedFlag(), row.fails) << row.name;
        EXPECT_EQ(connection.packets, row.packets) << row.name;
        const std::vector<std::string> lines = log.texts("net");
        ASSERT_EQ(lines.size(), 1u) << row.name;
        EXPECT_EQ(lines[0].rfind(row.line, 0), 0u) << row.name << ": " << lines[0];
        if (row.peerCloses) {
            EXPECT_EQ(connection.getSocket()->getStatus(), 7) << row.name;
        }
        EXPECT_EQ(peer.failures(), std::vector<std::string>{}) << row.name;
    }
}

// A header announcing 2^31 - 1 bytes, then 64 MB of filler as fast as the client takes it: the
// header is refused before its body is read, so the buffer never holds more than one read.
TEST(WireHostilePeer, HugeHeaderRefusedBeforeItsBodyIsRead) {
    testing_support::LogCapture log;
    ProtocolPeer peer(peerOptions());
    ASSERT_TRUE(peer.listen());
    peer.expect(0, "hello")
        .sendRaw(bytesOf("ff ff 7f ff ff ff") + std::string(4096, 'x'))
        .sendRawRepeated(std::string(65536, 'x'), 1024);
    RecordingConnection connection(false);
    connection.connect("127.0.0.1", portText(peer));
    connection.sendPacket(0, "hello");
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < deadline && !connection.hasFailedFlag()) {
        connection.flush();
        connection.receive();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_TRUE(connection.hasFailedFlag());
    EXPECT_EQ(log.texts("net"), std::vector<std::string>{"Received illegal data (1) from game server"});
    EXPECT_LE(connection.getIncomingCapacity(), 2 * TStreamSocket::readChunk);
    // A failed connection reads nothing more, however much is waiting.
    for (int i = 0; i < 20; ++i) connection.receive();
    EXPECT_LE(connection.getIncomingCapacity(), 2 * TStreamSocket::readChunk);
    EXPECT_TRUE(connection.packets.empty());
    // The client going away ends the peer's filler.
    connection.close();
    EXPECT_TRUE(peer.waitDone(20));
    EXPECT_EQ(peer.failures(), std::vector<std::string>{});
}

// 4,000 valid frames of 100 packets (16 MB) as fast as the client takes them, received on the
// game thread and through the network thread. Every packet arrives, the buffer stays at a frame
// and a chunk, and one receive hands back after 256 KB however fast the peer sends.
TEST(WireHostilePeer, FloodOfValidFramesKeepsTheBufferBounded) {
    constexpr int frames = 4000;
    constexpr int packetsPerFrame = 100;
    constexpr int dataLength = 40;
    std::string packets;
    for (int i = 0; i < packetsPerFrame; ++i) packets += "%" + std::string(dataLength, 'f') + "\n";
    // Compression byte 1 carries no keystream, so the same frame is valid again and again.
    uint32_t state = 0;
    const std::string frame = ProtocolPeer::encodeFrame(packets, 1, true, state, 0);
    const int64_t total = int64_t{frames} * packetsPerFrame;

    for (const bool threaded : {false, true}) {
        SCOPED_TRACE(threaded ? "network thread" : "game thread");
        testing_support::LogCapture log;
        ProtocolPeer peer(peerOptions());
        ASSERT_TRUE(peer.listen());
        peer.expect(0, "hello").sendRawRepeated(frame, frames);
        CountingConnection connection;
        connection.expectedId = 5;
        connection.expectedLength = dataLength;
        connection.connect("127.0.0.1", portText(peer));
        connection.sendPacket(0, "hello");
        if (threaded) {
            connection.flush();
            setCurrentConnection(&connection);
            startNetworkThread();
            ASSERT_TRUE(isNetworkThreadRunning());
        }
        int64_t mostPerReceive = 0;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
        while (connection.count < total && !connection.hasFailedFlag() &&
               std::chrono::steady_clock::now() < deadline) {
            if (threaded) {
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
                continue;
            }
            connection.flush();
            const int64_t before = getBytesReceived();
            connection.receive();
            mostPerReceive = std::max(mostPerReceive, getBytesReceived() - before);
        }
        if (threaded) {
            stopNetworkThread();
            setCurrentConnection(nullptr);
        }
        EXPECT_EQ(connection.count, total);
        EXPECT_EQ(connection.wrong, 0);
        EXPECT_FALSE(connection.hasFailedFlag());
        EXPECT_EQ(log.texts("net"), std::vector<std::string>{});
        // At most a frame and two reads' chunk, as the string grows by doubling.
        EXPECT_LE(connection.getIncomingCapacity(), 2 * (2 * frame.size() + 2 * TStreamSocket::readChunk));
        // The budget is checked after each read, and a read asks for at most the rest of a
        // frame and a chunk.
        EXPECT_LE(mostPerReceive,
                  int64_t{256 * 1024} + static_cast<int64_t>(frame.size() + TStreamSocket::readChunk));
        EXPECT_TRUE(peer.waitDone(20));
        EXPECT_EQ(peer.failures(), std::vector<std::string>{});
    }
}

// The network thread fails the connection under the connection mutex while the game thread
// polls the flag every frame without it (as the session's closed check does): the game thread
// sees the failure, and ThreadSanitizer (-DKELNO_SANITIZE=thread) finds no race on the flag.
TEST(WireHostilePeer, AFailureOnTheNetworkThreadReachesTheGameThreadWithoutTheLock) {
    testing_support::LogCapture log;
    ProtocolPeer peer(peerOptions());
    ASSERT_TRUE(peer.listen());
    // A frame declaring length 0.
    peer.expect(0, "hello").sendRaw(bytesOf("00 00 21 0a"));
    CountingConnection connection;
    connection.connect("127.0.0.1", portText(peer));
    connection.sendPacket(0, "hello");
    connection.flush();
    setCurrentConnection(&connection);
    startNetworkThread();
    ASSERT_TRUE(isNetworkThreadRunning());
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    bool seen = false;
    while (!seen && std::chrono::steady_clock::now() < deadline) {
        seen = connection.hasFailedFlag();
        if (!seen) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    stopNetworkThread();
    setCurrentConnection(nullptr);
    EXPECT_TRUE(seen);
    EXPECT_EQ(log.texts("net"), std::vector<std::string>{"Received illegal data (1) from game server"});
    EXPECT_EQ(connection.count.load(), 0);
}
