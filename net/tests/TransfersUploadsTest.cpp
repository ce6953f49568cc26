// Uploads: the packets a file becomes by its size (one raw block up to one chunk; start, chunks
// and end beyond), the size limit and its folder-log event, the cut of a long name, the event
// that says the queue emptied, and, against the loopback peer over real TCP, a 70,000-byte file
// arriving whole and an upload that pauses while the connection's outgoing load is high.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "net/NetworkThread.h"
#include "net/TClient.h"
#include "net/tests/NetTestSupport.h"
#include "net/tests/RecordingClient.h"
#include "net/tests/RecordingWorld.h"
#include "testing/LogCapture.h"
#include "testing/TempDir.h"
#include "testing/WithoutPermissionOverride.h"

// Everything below is local to this file (the tests build in unity batches).
namespace transfers_uploads_test {

using namespace net_test;

namespace {

constexpr int uploadStart = 155;
constexpr int uploadChunk = 93;
constexpr int uploadEnd = 156;
constexpr int rawBlockAnnouncement = 50;

// Bytes that no compression shrinks much, so a chunk weighs on the connection as it is long.
std::string noise(size_t size, uint32_t seed) {
    std::string bytes(size, '\0');
    uint32_t state = seed;
    for (char& c : bytes) {
        state = state * 1664525u + 1013904223u;
        c = static_cast<char>(state >> 24);
    }
    return bytes;
}

TString text(const std::string& s) {
    return TString(s.data(), static_cast<int>(s.size()));
}

class TransfersUploads : public ::testing::Test {
protected:
    TransfersUploads() {
        recordUniverseEvents(true);
        worldCalls().clear();
    }

    // A file of that many bytes in the test's folder; its full path.
    std::string file(const std::string& name, const std::string& bytes) { return files.write(name, bytes); }
    // The chunk packet's data for a name and bytes: the name's length + 32, the name, the bytes.
    static std::string chunk(const std::string& name, const std::string& bytes) {
        return std::string(1, static_cast<char>(name.size() + 32)) + name + bytes;
    }

    RecordingWorld world;
    testing_support::TempDir files;
};

TEST_F(TransfersUploads, AFileGoesAsOneChunkOrFramedByStartAndEndBySize) {
    const std::string name = "up.bin";
    struct Case {
        const char* what;
        int size;  // -1: no file at all
        // The chunk lengths in order; a file of several is framed by 155 and 156.
        std::vector<int> chunks;
    } cases[] = {
        {"missing", -1, {0}},
        {"empty", 0, {0}},
        {"one byte", 1, {1}},
        {"one whole chunk", 32000, {32000}},
        {"a byte more", 32001, {32000, 1}},
        {"three chunks", 70000, {32000, 32000, 6000}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto* client = new RecordingClient;
        const std::string bytes = c.size < 0 ? std::string() : noise(static_cast<size_t>(c.size), 7);
        const std::string path = c.size < 0 ? files.path() + "none/" + name : file(name, bytes);
        client->uploadFile(text(path));
        ASSERT_EQ(client->uploads.size(), 1u);
        client->sendUploads();
        EXPECT_TRUE(client->uploads.empty());

        std::vector<Packet> expected;
        const bool framed = c.chunks.size() > 1;
        if (framed) expected.emplace_back(uploadStart, name);
        size_t at = 0;
        for (int length : c.chunks) {
            expected.emplace_back(uploadChunk, chunk(name, bytes.substr(at, static_cast<size_t>(length))));
            at += static_cast<size_t>(length);
        }
        if (framed) expected.emplace_back(uploadEnd, name);
        EXPECT_EQ(client->packets, expected);
        delete client;
    }
}

TEST_F(TransfersUploads, TwentyMillionBytesAreTheLargestFileQueued) {
    auto* client = new RecordingClient;
    const std::string largest = file("largest.bin", "");
    const std::string larger = file("larger.bin", "");
    std::filesystem::resize_file(largest, 20000000);
    std::filesystem::resize_file(larger, 20000001);

    client->uploadFile(text(largest));
    EXPECT_EQ(client->uploads.size(), 1u);
    EXPECT_TRUE(worldCallsStartingWith({"event "}).empty());

    client->uploadFile(text(larger));
    EXPECT_EQ(client->uploads.size(), 1u) << "the larger file is not queued";
    EXPECT_EQ(worldCallsStartingWith({"event "}),
              std::vector<std::string>{"event onFolderLog(\"File " + larger +
                                       " is too big to upload (max 20000000 bytes)\",)"});
    EXPECT_TRUE(client->packets.empty());
}

// The chunk names its file by one character: a name above 223 characters is cut to its first
// 223, and the character is then 255.
TEST_F(TransfersUploads, ALongNameIsCutToWhatItsLengthCharacterCanSay) {
    auto* client = new RecordingClient;
    std::string name;
    for (int i = 0; i < 300; ++i) name += static_cast<char>('a' + i % 26);
    // No file system takes a name this long: the file counts as missing, so one empty chunk.
    client->uploadFile(text(files.path() + name));
    client->sendUploads();
    ASSERT_EQ(client->packets.size(), 1u);
    EXPECT_EQ(client->packets[0].first, uploadChunk);
    EXPECT_EQ(client->packets[0].second, std::string(1, static_cast<char>(255)) + name.substr(0, 223));
}

TEST_F(TransfersUploads, TheEmptiedQueueIsAnnouncedOncePerCallThatEmptiedIt) {
    auto* client = new RecordingClient;
    client->sendUploads();
    EXPECT_TRUE(worldCallsStartingWith({"event "}).empty()) << "nothing was queued";

    client->uploadFile(text(file("a.txt", "alpha")));
    client->uploadFile(text(file("b.txt", "beta")));
    client->sendUploads();
    EXPECT_EQ(client->packets, (std::vector<Packet>{{uploadChunk, chunk("a.txt", "alpha")},
                                                    {uploadChunk, chunk("b.txt", "beta")}}));
    EXPECT_EQ(worldCallsStartingWith({"event "}), std::vector<std::string>{"event onFilesUploaded()"});
    client->sendUploads();
    client->flush();
    EXPECT_EQ(worldCallsStartingWith({"event "}).size(), 1u);

    // The frame's flush feeds the queue too.
    client->uploadFile(text(file("c.txt", "gamma")));
    client->flush();
    EXPECT_EQ(client->packets.back(), (Packet{uploadChunk, chunk("c.txt", "gamma")}));
    EXPECT_EQ(worldCallsStartingWith({"event "}).size(), 2u);
}

// A file that cannot be read is not sent at all: a hole in it would reach the server as if the
// file were whole. The read's own line says why; the next file goes on.
TEST_F(TransfersUploads, AnUnreadableFileIsDroppedAndTheNextOneGoes) {
    auto* client = new RecordingClient;
    const std::string locked = file("locked.bin", "secret");
    ASSERT_EQ(::chmod(locked.c_str(), 0), 0);
    bool checked = false;
    {
        testing_support::WithoutPermissionOverride likeAnyUser;
        if (::geteuid() != 0 || likeAnyUser.active()) {
            checked = true;
            testing_support::LogCapture log;
            client->uploadFile(text(locked));
            client->uploadFile(text(file("open.txt", "open")));
            client->sendUploads();
            EXPECT_EQ(log.texts("files"),
                      std::vector<std::string>{"Couldn't open " + locked + " for reading!"});
        }
    }
    ::chmod(locked.c_str(), 0644);
    if (!checked) GTEST_SKIP() << "the superuser's override cannot be put aside";
    EXPECT_TRUE(client->uploads.empty());
    EXPECT_EQ(client->packets, (std::vector<Packet>{{uploadChunk, chunk("open.txt", "open")}}));
}

// Against the loopback peer: the client as it runs, its network thread on.
class TransfersUploadsPeer : public TransfersUploads {
protected:
    ~TransfersUploadsPeer() override { setNetworkThreadEnabled(true); }

    TClient* connect() {
        peer.expectPackets(2);
        if (!peer.listen()) return nullptr;
        if (!connectClient("Main", "127.0.0.1", peer.port())) return nullptr;
        return currentClient();
    }
    // The upload packets the peer got, the raw-block announcements among them.
    std::vector<testing_support::PeerPacket> uploadPackets() {
        std::vector<testing_support::PeerPacket> out;
        for (const auto& p : peer.received()) {
            if (p.id == uploadStart || p.id == uploadChunk || p.id == uploadEnd ||
                p.id == rawBlockAnnouncement)
                out.push_back(p);
        }
        return out;
    }
    // The file's bytes as the chunks the peer got carry them, after the name.
    static std::string reassembled(const std::vector<testing_support::PeerPacket>& packets,
                                   const std::string& name) {
        std::string bytes;
        for (const auto& p : packets) {
            if (p.id != uploadChunk) continue;
            EXPECT_EQ(p.data.substr(0, name.size() + 1), chunk(name, ""));
            bytes += p.data.substr(name.size() + 1);
        }
        return bytes;
    }

    testing_support::ProtocolPeer peer{peerOptions()};
};

TEST_F(TransfersUploadsPeer, A70000ByteFileArrivesAsStartThreeChunksAndEnd) {
    TClient* client = connect();
    ASSERT_NE(client, nullptr);
    ASSERT_TRUE(isNetworkThreadRunning());
    const std::string bytes = noise(70000, 11);
    client->uploadFile(text(file("big.bin", bytes)));
    ASSERT_TRUE(pumpUntil([&] {
        const auto packets = uploadPackets();
        return !packets.empty() && packets.back().id == uploadEnd;
    })) << ::testing::PrintToString(peer.failures());

    const auto packets = uploadPackets();
    std::vector<int> ids;
    for (const auto& p : packets) ids.push_back(p.id);
    // Every chunk is a raw block, announced by packet 50 with its length + 2 (id and line feed).
    EXPECT_EQ(ids, (std::vector<int>{155, 50, 93, 50, 93, 50, 93, 156}));
    EXPECT_EQ(packets.front().data, "big.bin");
    EXPECT_EQ(packets.back().data, "big.bin");
    // 32,000 bytes, the name and its length character, the id and the line feed: 32,010.
    EXPECT_EQ(packets[1].data, chars({32 + (32010 >> 14), 32 + ((32010 >> 7) & 127), 32 + (32010 & 127)}));
    EXPECT_EQ(reassembled(packets, "big.bin"), bytes);
    EXPECT_EQ(worldCallsStartingWith({"event onFilesUploaded"}).size(), 1u);
}

// Without the thread the load stays in the connection until the frame's flush writes it: one call
// sends chunks until the load reaches 65,536 (two chunks of noise) and the next frames go on.
TEST_F(TransfersUploadsPeer, SendingPausesWhileTheOutgoingLoadIsHigh) {
    setNetworkThreadEnabled(false);
    TClient* client = connect();
    ASSERT_NE(client, nullptr);
    const std::string bytes = noise(200000, 13);
    client->uploadFile(text(file("long.bin", bytes)));
    client->sendUploads();
    ASSERT_EQ(client->uploads.size(), 1u);
    EXPECT_EQ(client->uploads.front().sentBytes, 64000);
    EXPECT_GE(client->getOutgoingLoad(), 65536);
    client->sendUploads();
    EXPECT_EQ(client->uploads.front().sentBytes, 64000) << "nothing more while the load is high";

    // Frames: each flush writes what waits and feeds the rest.
    ASSERT_TRUE(pumpUntil([&] { return client->uploads.empty() && client->getOutgoingLoad() == 0; }));
    ASSERT_TRUE(pumpUntil([&] {
        const auto packets = uploadPackets();
        return !packets.empty() && packets.back().id == uploadEnd;
    })) << ::testing::PrintToString(peer.failures());
    const auto packets = uploadPackets();
    EXPECT_EQ(packets.size(), 1u + 2 * 7 + 1) << "start, seven announced chunks, end";
    EXPECT_EQ(reassembled(packets, "long.bin"), bytes);
}

// A file that shrinks below what was sent ends its upload at once: one empty chunk, then the end.
TEST_F(TransfersUploadsPeer, AFileThatShrankEndsWithAnEmptyChunk) {
    setNetworkThreadEnabled(false);
    TClient* client = connect();
    ASSERT_NE(client, nullptr);
    const std::string path = file("shrinks.bin", noise(200000, 17));
    client->uploadFile(text(path));
    client->sendUploads();
    ASSERT_EQ(client->uploads.size(), 1u);
    ASSERT_EQ(client->uploads.front().sentBytes, 64000);
    std::filesystem::resize_file(path, 50000);
    ASSERT_TRUE(pumpUntil([&] {
        const auto packets = uploadPackets();
        return !packets.empty() && packets.back().id == uploadEnd;
    })) << ::testing::PrintToString(peer.failures());
    EXPECT_TRUE(client->uploads.empty());
    const auto packets = uploadPackets();
    ASSERT_EQ(packets.size(), 1u + 2 * 3 + 1);
    EXPECT_EQ(packets[packets.size() - 2].data, chunk("shrinks.bin", ""));
}

}  // namespace

}  // namespace transfers_uploads_test
