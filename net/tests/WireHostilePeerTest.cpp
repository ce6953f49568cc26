// A hostile server over real TCP: the peer's raw-bytes mode writes what a test made by hand.
// Every case logs one "net" line and harms nothing else.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <thread>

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
    for (const std::string& payload : payloads) out += ProtocolPeer::encodeFrame(payload, 2, true, state, key);
    return out;
}

}  // namespace

TEST(WireHostilePeer, RawBytesOverTcp) {
    const Row rows[] = {
        {"length 0", [](uint32_t) { return bytesOf("00 00 21 0a"); }, false, true,
         "Received illegal data (1) from game server", {}},
        {"escaped length of FF", [](uint32_t) { return bytesOf("ff ff ff ff ff ff"); }, false, true,
         "Received illegal data (1) from game server", {}},
        {"compression byte 7", [](uint32_t) { return bytesOf("00 04 07 21 0a 0a"); }, false, true,
         "Received illegal data (2) from game server", {}},
        {"remainder without line feed", [](uint32_t key) { return frames(key, {"!a\n\"b", "#next\n"}); }, false,
         false, "Dropped the rest of a frame from game server", {{1, "a"}, {3, "next"}}},
        {"frame cut off by the close",
         [](uint32_t key) {
             const std::string frame = frames(key, {"!never\n"});
             return frame.substr(0, frame.size() - 2);
         },
         true, true, "Connection to game server ended inside a frame", {}},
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
