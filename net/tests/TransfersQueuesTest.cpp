// The two request queues: the window of ten, the order, the names never asked for, the names
// answered, the freshness checks and the sends after a connect.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/Crc32.h"
#include "base/FileIndex.h"
#include "base/FileSystem.h"
#include "base/TResourceObject.h"
#include "base/TStringList.h"
#include "net/Install.h"
#include "net/tests/TransfersSupport.h"
#include "testing/ScopedSeam.h"

namespace transfers_queues_test {

using namespace transfers_test;
using testing_support::itemsOf;
using testing_support::str;

class TransfersQueues : public TransfersFixture {
protected:
    // Writes a file into the user folder and enters it into the index; its time is `time`.
    void indexFile(const std::string& relative, const std::string& bytes, int time) {
        const std::string path = world.dir.write("user/" + relative, bytes);
        setFileModificationTime(str(path), time);
        ASSERT_NE(indexPath(path), nullptr) << relative;
    }
};

TEST_F(TransfersQueues, TenGoOutAtOnceAndAManifestJumpsTheWaitingNames) {
    for (int i = 0; i < 12; ++i) client->requestFile(str("f" + std::to_string(i) + ".txt"));
    ASSERT_EQ(sent(23).size(), 10u);
    EXPECT_EQ(sent(23).back(), "f9.txt");

    client->requestFile("pack.kupd");
    EXPECT_EQ(sent(23).size(), 10u);
    EXPECT_EQ(client->fileRequests->at(10), str("pack.kupd"));
    EXPECT_EQ(client->fileRequests->count(), 13);

    // One answer lets the manifest into the window, ahead of the two that waited before it.
    give(45, "f3.txt");
    ASSERT_EQ(sent(23).size(), 11u);
    EXPECT_EQ(sent(23).back(), "pack.kupd");
    give(45, "f11.txt");  // a waiting name leaves without sending anything
    EXPECT_EQ(sent(23).size(), 11u);
    give(45, "f0.txt");
    EXPECT_EQ(sent(23).back(), "f10.txt");
}

TEST_F(TransfersQueues, NamesThatAreNeverAskedFor) {
    const std::vector<std::string> never = {"", "-", "123", "door.kft", "http%058%047%047host%047a.png"};
    for (const std::string& name : never) client->requestFile(str(name));
    EXPECT_TRUE(sent(23).empty());
    EXPECT_TRUE(client->fileRequests->isEmpty());

    // Names are reduced to their lower-case file name, and asked for once.
    client->requestFile("levels/Sub/A.PNG");
    client->requestFile("other\\a.png");
    EXPECT_EQ(sent(23), std::vector<std::string>{"a.png"});

    client->suppressFileRequests = true;
    client->requestFile("b.png");
    client->requestFileUpdate("b.png");
    EXPECT_EQ(sent(23).size(), 1u);
    EXPECT_TRUE(client->updateRequests->isEmpty());
}

TEST_F(TransfersQueues, AMissingFileIsNotAskedAgainUntilCleared) {
    client->requestFile("dir/Gone.png");
    give(30, "gone.png");
    EXPECT_EQ(fileLines(), std::vector<std::string>{"File download: gone.png not found"});
    EXPECT_TRUE(client->fileRequests->isEmpty());
    ASSERT_NE(findCachedStream("gone.png"), nullptr);  // the readers see that it does not exist

    client->requestFile("elsewhere/GONE.png");
    EXPECT_EQ(sent(23).size(), 1u);
    NetGameServer server;
    server.clearFileNotFound("Other/gone.png");
    client->requestFile("gone.png");
    EXPECT_EQ(sent(23), (std::vector<std::string>{"gone.png", "gone.png"}));

    // Some names are missing on most servers: no line, but answered all the same.
    log.clear();
    for (const char* quiet : {"trigger", "basepackage.kupd", "forcefield", "origin", "x.alpha.png"}) {
        give(30, quiet);
        EXPECT_TRUE(client->handledFiles->contains(quiet)) << quiet;
    }
    EXPECT_TRUE(fileLines().empty()) << ::testing::PrintToString(fileLines());
}

TEST_F(TransfersQueues, FreshnessChecksGoByTimeOrChecksum) {
    currentServerName() = "Main Server";
    indexFile("levels/a.png", "png", 1500000000);
    indexFile("maps/world.kmap", "map bytes", 1500000001);
    const std::string manifest = "KLPKG001\nfile a.png\n";
    indexFile("updatepackages/Main%032Server/base.kupd", manifest, 1500000002);
    indexFile("updatepackages/Main%032Server/gone.kupd", "x", 1500000003);
    ASSERT_TRUE(removeFile(getUpdatePackagePath("gone.kupd")) == 0);

    for (const char* name : {"levels/A.png", "world.kmap", "base.kupd", "gone.kupd", "unknown.png"}) {
        client->requestFileUpdate(name);
    }
    EXPECT_EQ(sent(34), std::vector<std::string>{number5(1500000000) + "a.png"});
    EXPECT_EQ(sent(47), (std::vector<std::string>{
                            number5(crc32Checksum("map bytes", 9)) + "world.kmap",
                            number5(crc32Checksum(manifest.data(), manifest.size())) + "base.kupd",
                            number5(0) + "gone.kupd"}));
    EXPECT_TRUE(sent(23).empty());
    // A name without an index entry is neither sent nor kept waiting.
    EXPECT_EQ(client->updateRequests->indexOf("unknown.png"), -1);
    EXPECT_EQ(client->updateRequests->count(), 4);
    // A name whose check is pending is not asked for, and an answered one is not checked again.
    client->requestFile("a.png");
    EXPECT_TRUE(sent(23).empty());
    give(45, "a.png");
    client->requestFileUpdate("a.png");
    EXPECT_EQ(sent(34).size(), 1u);
}

TEST_F(TransfersQueues, AfterAConnectTheFirstTenOfEachQueueGoAgain) {
    indexFile("levels/u.png", "u", 1500000000);
    for (int i = 0; i < 12; ++i) client->requestFile(str("f" + std::to_string(i) + ".txt"));
    client->requestFileUpdate("u.png");
    client->packets.clear();
    client->resendFileRequests();
    const std::vector<std::string> files = sent(23);
    ASSERT_EQ(files.size(), 10u);
    EXPECT_EQ(files.front(), "f0.txt");
    EXPECT_EQ(files.back(), "f9.txt");
    EXPECT_EQ(sent(34), std::vector<std::string>{number5(1500000000) + "u.png"});
}

// After a connect the player's map and minimap image are asked for again: a known copy by its
// time, an unknown one whole; on a 3D server neither.
TEST_F(TransfersQueues, AfterAConnectTheMapAndItsMinimapAreAskedForAgain) {
    struct OnAMap : NetLocalPlayer {
        void mapFiles(TPlayer*, TString& mapFile, TString& minimapImage) override {
            mapFile = "world.kmap";
            minimapImage = "worldmini.png";
        }
    } player;
    ScopedSeam<NetLocalPlayer> seam(player);
    indexFile("levels/worldmini.png", "m", 1500000000);
    client->resendFileRequests();
    EXPECT_EQ(sent(23), std::vector<std::string>{"world.kmap"});
    EXPECT_EQ(sent(34), std::vector<std::string>{number5(1500000000) + "worldmini.png"});

    client->packets.clear();
    give(45, "world.kmap");
    give(45, "worldmini.png");
    client->handledFiles->remove("world.kmap");
    client->handledFiles->remove("worldmini.png");
    server_change::server3D = true;
    client->resendFileRequests();
    EXPECT_TRUE(sent(23).empty());
    EXPECT_TRUE(sent(34).empty());
}

TEST_F(TransfersQueues, OnA3DServerTheHostHearsWhetherFilesAreStillAskedFor) {
    struct DownloadHost : net_test::WorldHost {
        void setDownloading(bool downloading) override { calls.push_back(downloading); }
        std::vector<bool> calls;
    } host;
    ScopedSeam<HostProgram> seam(host);
    client->requestFile("a.png");
    client->requestFile("b.png");
    give(45, "a.png");
    EXPECT_TRUE(host.calls.empty());
    server_change::server3D = true;
    give(45, "b.png");
    client->requestFile("c.png");
    give(45, "c.png");
    EXPECT_EQ(host.calls, (std::vector<bool>{false, false}));
    client->requestFile("d.png");
    client->requestFile("e.png");
    give(30, "d.png");
    EXPECT_EQ(host.calls.back(), true);
}

TEST_F(TransfersQueues, AnAnsweredWebAddressCanBeForgotten) {
    client->finishFileRequest("http://host/a.png");
    EXPECT_TRUE(handledURLs().contains("http://host/a.png"));
    NetGameServer server;
    server.clearFileNotFound("http%058%047%047host%047a%046png");
    EXPECT_FALSE(handledURLs().contains("http://host/a.png"));
}

TEST_F(TransfersQueues, TheGlobalEntryPointsActOnTheCurrentClient) {
    NetGameServer server;
    server.requestFile("levels/x.png");
    EXPECT_EQ(sent(23), std::vector<std::string>{"x.png"});
    server.requestFile("y");
    EXPECT_TRUE(client->isDownloadingFile("x.png"));
    EXPECT_TRUE(client->isDownloadingFile("Y.PNG"));  // an image asked for without extension
    EXPECT_FALSE(client->isDownloadingFile("z.png"));
}

}  // namespace transfers_queues_test
