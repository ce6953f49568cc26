// An update package end to end against the loopback peer: the base manifest asked for at the
// connect, its sub-package reported missing, a script's update, the request read back with the
// peer's own decoder, and the package's file stored where the manifest lists it.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "base/FileSystem.h"
#include "base/TByteBuffer.h"
#include "net/CachedStreams.h"
#include "net/FileTransfers.h"
#include "net/ServerChange.h"
#include "net/TClient.h"
#include "net/TUpdatePackage.h"
#include "net/tests/NetTestSupport.h"
#include "net/tests/RecordingWorld.h"
#include "script/TKelnoVar.h"
#include "script/hooks.h"
#include "testing/LogCapture.h"
#include "testing/peer/UpdatePackagePackets.h"
#include "tools/kasm/Kasm.h"

// Everything below is local to this file (the tests build in unity batches).
namespace update_packages_online_test {

using namespace net_test;

namespace {

// One function, "onupdate": getBasePackage().update().
const char* const kUpdateScript = R"(
            pushn 0
            ret
    update: mark
            mark
            callf "getBasePackage"
            callm "update"
            pop
            pushn 0
            ret
            .func "onupdate" update
)";

const char* const kManifest =
    "KLPKG001\r\nNAME Demo\nVERSION 2\nFILE images/demo_a.png\nSUBPACKAGE extra.kupd\n";
const char* const kImage = "demo image bytes";
constexpr uint32_t kFileTime = 1500000000;

bool recorded(const char* line) {
    for (const std::string& call : worldCalls()) {
        if (call == line) return true;
    }
    return false;
}

TEST(UpdatePackagesOnline, ABasePackageIsDownloadedOnAScriptsRequest) {
    RecordingWorld world;
    // A manifest another test left in the download list would be read instead of the server's.
    downloadList().clear(true);
    recordUniverseEvents(false);
    worldCalls().clear();
    machineServices().initScripting();
    testing_support::LogCapture log;

    testing_support::ProtocolPeer peer(peerOptions());
    const std::string image = kImage;
    peer.expectPackets(2)
        .await(23, "basepackage.kupd")
        .send(102, testing_support::wholeFileChunk("basepackage.kupd", kManifest, kFileTime))
        .await(23, "extra.kupd")
        .send(30, "extra.kupd")
        // The file is unknown here: the request's one number is 0, by modification time.
        .await(159, testing_support::encodeUpdatePackageRequest("basepackage.kupd", 1, {0}))
        .send(105,
              testing_support::updatePackageSize("basepackage.kupd", static_cast<uint32_t>(image.size())))
        .send(68, "demo_a.png")
        .send(102, testing_support::wholeFileChunk("demo_a.png", image.substr(0, 6), kFileTime))
        .send(102, testing_support::wholeFileChunk("demo_a.png", image.substr(6), kFileTime))
        .send(69, "demo_a.png")
        .send(106, "basepackage.kupd")
        .sendFrame();
    ASSERT_TRUE(peer.listen());
    ASSERT_TRUE(connectClient("Demo", "127.0.0.1", peer.port()));

    ASSERT_TRUE(pumpUntil([] { return recorded("event onPackagesDownloaded"); }))
        << ::testing::PrintToString(peer.failures());
    TUpdatePackage* base = getBasePackage();
    ASSERT_NE(base, nullptr);
    EXPECT_EQ(std::string(base->packageName.text()), "Demo");
    EXPECT_NE(getUpdatePackage("extra.kupd"), nullptr);

    TKelnoVar* runner = world.makeObject("packagescript");
    const kasm::AssembleResult code = kasm::assemble(kUpdateScript);
    ASSERT_TRUE(code.ok) << code.error;
    runner->loadCompiledScript(code.code());
    delete runner->callFunction("onupdate", nullptr);
    EXPECT_FALSE(base->downloadcomplete);

    ASSERT_TRUE(pumpUntil([] { return recorded("event onPackagesDownloadComplete"); }))
        << ::testing::PrintToString(peer.failures());
    EXPECT_TRUE(peer.waitDone(20)) << ::testing::PrintToString(peer.failures());

    // The request as the peer reads it.
    std::vector<testing_support::PeerPacket> requests;
    for (const testing_support::PeerPacket& packet : peer.received()) {
        if (packet.id == 159) requests.push_back(packet);
    }
    ASSERT_EQ(requests.size(), 1u);
    testing_support::UpdatePackageRequest request;
    std::string error;
    ASSERT_TRUE(testing_support::decodeUpdatePackageRequest(requests[0].data, request, error)) << error;
    EXPECT_EQ(request.name, "basepackage.kupd");
    EXPECT_EQ(request.compareMode, 1);
    EXPECT_EQ(request.numbers, std::vector<uint32_t>{0});

    TByteBuffer stored;
    stored.loadFromFile(TString((world.userFolder() + "images/demo_a.png").c_str()));
    EXPECT_EQ(std::string(stored.data.text(), static_cast<size_t>(stored.size)), image);
    TByteBuffer versions;
    versions.loadFromFile(getUpdatePackagePath("localversions.txt"));
    EXPECT_EQ(std::string(versions.data.text(), static_cast<size_t>(versions.size)), "basepackage.kupd=2\n");
    EXPECT_EQ(base->totalsize, static_cast<int32_t>(image.size()));
    EXPECT_EQ(base->downloadedsize, static_cast<int32_t>(image.size()));
    EXPECT_EQ(worldCallsStartingWith({"event onPackages", "event onUpdatePackage"}),
              (std::vector<std::string>{"event onPackagesDownloaded", "event onUpdatePackageDownloaded",
                                        "event onPackagesDownloadComplete"}));
    const std::vector<std::string> files = log.texts("files");
    EXPECT_NE(std::find(files.begin(), files.end(), "File download: demo_a.png (size: 16) done"), files.end())
        << ::testing::PrintToString(files);

    // The next connect starts the packages afresh.
    currentServerName() = "Offline";
    clearUpdatePackageRegistry();
    downloadingUpdatePackages().clear();
    downloadList().clear(true);
}

}  // namespace
}  // namespace update_packages_online_test
