// A real client against the loopback peer: the peer withholds a file until the client asks for
// it, then sends it as a large file in two chunks; a large file dropped at the stream limit while
// the peer goes on sending it.
#include <gtest/gtest.h>

#include <string>

#include "base/FileIndex.h"
#include "base/FileSystem.h"
#include "net/tests/NetTestSupport.h"
#include "net/tests/TransfersSupport.h"
#include "testing/LogCapture.h"

namespace transfers_wire_test {

using namespace transfers_test;
using testing_support::str;

class TransfersWire : public ::testing::Test {
protected:
    TransfersWire() {
        resetTransferState();
        clearFileIndex();
    }
    ~TransfersWire() override {
        resetTransferState();
        clearFileIndex();
    }

    net_test::RecordingWorld world;
    testing_support::ProtocolPeer peer{net_test::peerOptions()};
};

TEST_F(TransfersWire, AWithheldFileArrivesInChunksAndEntersTheIndex) {
    const std::string first(20000, 'a');
    const std::string second = std::string("\n\r\0tail", 7) + std::string(100, 'b');
    const std::string name = "demo_banner.png";
    peer.expectPackets(2);  // the login and the language
    peer.expect(23, "basepackage.kupd");
    peer.expect(23, name)
        .send(68, name)
        .send(84, number5(static_cast<int64_t>(first.size() + second.size())))
        .send(102, chunk(name, first, 1600000000))
        .send(102, chunk(name, second, 1600000000))
        .send(69, name)
        .sendFrame();
    ASSERT_TRUE(peer.listen());
    ASSERT_TRUE(net_test::connectClient("Main", "127.0.0.1", peer.port()));
    TClient* client = currentClient();
    ASSERT_NE(client, nullptr);

    EXPECT_FALSE(isFileIndexed(str(name)));
    gameServer().requestFile(str(name));
    // The part before the first "_" names the images folder it goes to.
    const std::string path = world.userFolder() + "levels/images/demo/" + name;
    ASSERT_TRUE(net_test::pumpUntil([&] { return isFileIndexed(str(name)); }));
    EXPECT_TRUE(peer.waitDone(5));
    EXPECT_TRUE(peer.failures().empty()) << ::testing::PrintToString(peer.failures());
    EXPECT_TRUE(testing_support::readFileBytes(path) == first + second);
    EXPECT_EQ(testing_support::bytes(getFullFilePath(str(name), false)), path);
    EXPECT_FALSE(client->isDownloadingFile(str(name)));
    EXPECT_TRUE(client->handledFiles->contains(str(name)));
}

TEST_F(TransfersWire, TheRestOfALargeFileDroppedAtTheLimitIsIgnoredUntilItsEnd) {
    net_test::recordUniverseEvents(true);
    net_test::worldCalls().clear();
    testing_support::LogCapture log;
    const std::string name = "demo_huge.png";
    peer.expectPackets(2);
    peer.expect(23, "basepackage.kupd");
    peer.expect(23, name).send(68, name).send(102, chunk(name, "ab")).sendFrame();
    ASSERT_TRUE(peer.listen());
    ASSERT_TRUE(net_test::connectClient("Main", "127.0.0.1", peer.port()));
    TClient* client = currentClient();
    ASSERT_NE(client, nullptr);
    gameServer().requestFile(str(name));
    ASSERT_TRUE(net_test::pumpUntil([&] { return findCachedStream(str(name)) != nullptr; }));
    // The stream stands one byte short of the limit, as after 100 MB of chunks.
    const std::string filler(static_cast<size_t>(maxStreamSize - 3), 'x');
    findCachedStream(str(name))->append(filler.data(), static_cast<int>(filler.size()));

    // Two bytes pass the limit; the server does not know and goes on to the file's end. A small
    // whole file after it shows that everything before was handled.
    peer.send(102, chunk(name, "yz"))
        .send(102, chunk(name, "fragment one"))
        .send(102, chunk(name, "fragment two"))
        .send(69, name)
        .send(102, chunk("demo_after.png", "after"))
        .sendFrame();
    ASSERT_TRUE(net_test::pumpUntil([&] { return isFileIndexed("demo_after.png"); }));
    EXPECT_TRUE(peer.failures().empty()) << ::testing::PrintToString(peer.failures());

    EXPECT_EQ(findCachedStream(str(name)), nullptr);
    EXPECT_FALSE(isFileIndexed(str(name)));
    EXPECT_FALSE(isRegularFile(str(world.userFolder() + "levels/images/demo/" + name)));
    EXPECT_FALSE(client->isDownloadingFile(str(name)));
    EXPECT_TRUE(droppedLargeFileName.isEmpty()) << "the file's end closes the drop";
    EXPECT_EQ(log.texts("files"),
              (std::vector<std::string>{
                  "File download: " + name + " (size: 2)...",
                  "File download: " + name + " is larger than 104857600 bytes and was dropped",
                  "File download: demo_after.png (size: 5) done"}));
    EXPECT_EQ(net_test::worldCallsStartingWith({"event onFileDownloaded"}),
              std::vector<std::string>{"event onFileDownloaded(demo_after.png,5)"});
}

}  // namespace transfers_wire_test
