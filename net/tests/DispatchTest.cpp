// The dispatch table and the packets handled without a topic of their own, given to a client
// that could not connect (port 0): it is current, runs no thread and sends nothing.
#include <gtest/gtest.h>

#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "base/FolderScan.h"
#include "base/THashStrings.h"
#include "base/TStringList.h"
#include "base/hooks.h"
#include "client/GameState.h"
#include "client/hooks.h"
#include "net/Dispatch.h"
#include "net/NetworkThread.h"
#include "net/ServerChange.h"
#include "net/SocialLists.h"
#include "net/TClient.h"
#include "net/tests/RecordingWorld.h"
#include "net/tests/TransfersSupport.h"
#include "script/TScriptUniverse.h"
#include "testing/ControllableClock.h"
#include "testing/LogCapture.h"
#include "testing/ScopedSeam.h"
#include "testing/ScopedValue.h"

// Everything below is local to this file (the tests build in unity batches).
namespace dispatch_test {

using namespace net_test;

namespace {

TString bytes(std::initializer_list<int> values) {
    TString out;
    for (int v : values) out += static_cast<char>(v);
    return out;
}

// The ids 0 to 198 that name no handler: the client never handles them.
const std::set<int>& unlistedIds() {
    static const std::set<int> ids = [] {
        std::set<int> s = {2,   4,   5,   11,  12,  26,  27,  36,  41,  43,  44,  83, 103,
                           108, 132, 133, 152, 153, 167, 171, 177, 188, 192, 193, 196};
        auto range = [&s](int from, int to) {
            for (int i = from; i <= to; ++i) s.insert(i);
        };
        range(17, 23);
        range(50, 66);
        range(70, 73);
        range(75, 81);
        range(85, 100);
        range(110, 130);
        range(135, 139);
        range(141, 149);
        range(157, 164);
        range(182, 184);
        return s;
    }();
    return ids;
}

class Dispatch : public ::testing::Test {
protected:
    Dispatch() {
        recordUniverseEvents(true);
        EXPECT_TRUE(connectClient("Main", "127.0.0.1", 0));
        client = currentClient();
        worldCalls().clear();
    }

    testing_support::ControllableClock clock{5000.0};
    RecordingWorld world;
    ScopedValue<TString> network_{currentServerName()};
    TClient* client = nullptr;
};

TEST_F(Dispatch, TableNamesEveryListedIdAndNoOther) {
    for (int id = 0; id < dispatchTableSize; ++id) {
        const bool named = *dispatchEntry(id).name != '\0';
        EXPECT_EQ(named, !unlistedIds().count(id)) << id;
    }
    for (int id : {-1, 199, 223, 255}) EXPECT_EQ(*dispatchEntry(id).name, '\0') << id;
}

TEST_F(Dispatch, UnlistedAndUnbuiltIdsDoNothing) {
    for (int id = -5; id < 300; ++id) {
        if (id < dispatchTableSize && id >= 0 && dispatchEntry(id).handler) continue;
        client->dispatch(id, "some,data,here");
    }
    EXPECT_TRUE(worldCalls().empty());
    EXPECT_TRUE(str(client->disconnectMessage).find("could not") != std::string::npos);
    EXPECT_EQ(client->clientMode, 0);
}

// Handlers the registration test gives; each counts its calls.
int firstCalls = 0;
int secondCalls = 0;
void firstHandler(TClient&, const TString&) {
    ++firstCalls;
}
void secondHandler(TClient&, const TString&) {
    ++secondCalls;
}
void firstDatagram(TClient&, TServerPlayer*, const TString&) {
    ++firstCalls;
}
void secondDatagram(TClient&, TServerPlayer*, const TString&) {
    ++secondCalls;
}

// A folder registers a handler once: a second for the same id (or kind) is refused with a line
// naming it and the first keeps working; ids outside the tables take none; an id whose handler
// went is ignored again, as one never registered.
TEST_F(Dispatch, OneHandlerPerIdTheFirstKept) {
    const int id = 17;  // unlisted: no folder registers it
    ASSERT_EQ(dispatchEntry(id).handler, nullptr);
    testing_support::LogCapture log;
    EXPECT_TRUE(setPacketHandler(id, firstHandler));
    EXPECT_FALSE(setPacketHandler(id, secondHandler));
    EXPECT_FALSE(setPacketHandler(id, nullptr));
    EXPECT_FALSE(setPacketHandler(dispatchTableSize, firstHandler));
    EXPECT_FALSE(setPacketHandler(-1, firstHandler));
    EXPECT_EQ(log.texts("net"),
              (std::vector<std::string>{"Handler of server packet 17 not registered: it already has one",
                                        "Handler of server packet 17 not registered: none given",
                                        "Handler of server packet 199 not registered: no such id",
                                        "Handler of server packet -1 not registered: no such id"}));
    client->dispatch(id, "x");
    EXPECT_EQ(firstCalls, 1);
    EXPECT_EQ(secondCalls, 0);
    EXPECT_FALSE(removePacketHandler(id, secondHandler));
    EXPECT_TRUE(removePacketHandler(id, firstHandler));
    client->dispatch(id, "x");
    EXPECT_EQ(firstCalls, 1);

    const int kind = 31;  // no kind of datagram uses it
    ASSERT_EQ(datagramHandler(kind), nullptr);
    log.clear();
    EXPECT_TRUE(setDatagramHandler(kind, firstDatagram));
    EXPECT_FALSE(setDatagramHandler(kind, secondDatagram));
    EXPECT_FALSE(setDatagramHandler(datagramKindCount, firstDatagram));
    EXPECT_EQ(log.texts("net"),
              (std::vector<std::string>{"Handler of datagram kind 31 not registered: it already has one",
                                        "Handler of datagram kind 32 not registered: no such id"}));
    EXPECT_EQ(datagramHandler(kind), firstDatagram);
    EXPECT_EQ(datagramHandler(datagramKindCount), nullptr);
    EXPECT_TRUE(removeDatagramHandler(kind, firstDatagram));
    EXPECT_EQ(datagramHandler(kind), nullptr);
    EXPECT_TRUE(worldCalls().empty());
}

TEST_F(Dispatch, IgnoreFreezeHoldsUntilTheWorldIsCleared) {
    EXPECT_FALSE(serverControlsMovement());
    client->dispatch(176, "");
    EXPECT_TRUE(serverControlsMovement());
    // What the clearing of the game world does to the client.
    client->resetGameState();
    EXPECT_FALSE(serverControlsMovement());
}

TEST_F(Dispatch, LargeFileSizeNeedsFiveCharactersAndStampsTheTime) {
    struct Case {
        TString data;
        int32_t size;
    } cases[] = {
        {bytes({33, 32, 32, 32}), 0},
        {bytes({32, 32, 32, 33, 32}), 128},
        {bytes({32, 32, 32, 32, 33, 99}), 1},
        {bytes({33, 32, 32, 32, 33}), (1 << 28) + 1},
        // The first character is not masked: its high bits fall out of the 32.
        {bytes({255, 255, 255, 255, 255}), 202911839},
        {"", 0},
    };
    for (const Case& c : cases) {
        server_change::largeFileSize = 77;
        clock.advance(1);
        client->dispatch(84, c.data);
        EXPECT_EQ(server_change::largeFileSize, c.size) << c.data.length();
        EXPECT_EQ(client->lastTransferTime, clock.absoluteTime()) << c.data.length();
    }
}

TEST_F(Dispatch, SmallCases) {
    client->dispatch(16, "Server closed for repairs");
    EXPECT_EQ(str(client->disconnectMessage), "Server closed for repairs");

    int32_t time = -1;
    client->dispatch(42, bytes({33, 32, 32}));
    EXPECT_TRUE(gameServer().clientServerTime(time));
    EXPECT_EQ(time, 0);
    client->dispatch(42, bytes({33, 32, 32, 32}));
    EXPECT_TRUE(gameServer().clientServerTime(time));
    EXPECT_EQ(time, 2097152);

    client->dispatch(168, "");
    EXPECT_TRUE(client->serverFlag);
    client->dispatch(169, "bye");
    EXPECT_EQ(str(client->secondDisconnectText), "bye");
    client->dispatch(173, "note");
    EXPECT_EQ(str(client->serverPlayerText), "note");
    client->dispatch(198, bytes({32, 32, 32, 33}));
    EXPECT_EQ(client->storedNumber, 0);
    client->dispatch(198, bytes({32, 32, 32, 33, 33}));
    EXPECT_EQ(client->storedNumber, 129);

    client->dispatch(178, "x,Main,127.0.0.1,14802");
    EXPECT_EQ(str(pendingServerConnect), "x,Main,127.0.0.1,14802");
}

// Received bytes reach the handlers through one reused text: what a handler kept from one packet
// must not change when the next packets pass through it, longer or shorter.
TEST_F(Dispatch, KeptTextsOutliveTheNextPackets) {
    auto give = [this](int id, const std::string& data) {
        client->handlePacketBytes(id, data.data(), static_cast<int>(data.size()));
    };
    give(173, "a player text longer than the next ones");
    give(16, "bye");
    EXPECT_EQ(str(client->serverPlayerText), "a player text longer than the next ones");
    EXPECT_EQ(str(client->disconnectMessage), "bye");
    give(169, "later");
    give(173, "ab");
    give(60, "an unlisted packet between");
    EXPECT_EQ(str(client->serverPlayerText), "ab");
    EXPECT_EQ(str(client->disconnectMessage), "bye");
    EXPECT_EQ(str(client->secondDisconnectText), "later");
    give(16, "");
    EXPECT_TRUE(client->disconnectMessage.isEmpty());
    EXPECT_EQ(str(client->serverPlayerText), "ab");
}

// What the sharing handler below kept, in order.
std::vector<TString>& keptBySharing() {
    static std::vector<TString> kept;
    return kept;
}
void keepBySharing(TClient&, const TString& data) {
    keptBySharing().push_back(data);
}

// The sharing handler on an unlisted id (no folder registers it) with the network thread
// running, for the scope.
struct SharingHandlerRunning {
    static constexpr int id = 17;
    bool ready = false;
    SharingHandlerRunning() {
        keptBySharing().clear();
        if (!setPacketHandler(id, keepBySharing)) return;
        startNetworkThread();
        ready = isNetworkThreadRunning();
    }
    ~SharingHandlerRunning() {
        stopNetworkThread();
        removePacketHandler(id, keepBySharing);
        keptBySharing().clear();
    }
    SharingHandlerRunning(const SharingHandlerRunning&) = delete;
    SharingHandlerRunning& operator=(const SharingHandlerRunning&) = delete;
};

// With the network thread running, packets reach the handlers in batches whose texts are reused
// from batch to batch: what a handler kept by sharing stays as it was while later batches pass
// through the same slots (one kept text dropped between two batches among them), batches queued
// behind one another keep their order, and ids without a handler are skipped.
TEST_F(Dispatch, QueuedPacketsKeptBySharingOutliveLaterBatches) {
    const int id = SharingHandlerRunning::id;
    const SharingHandlerRunning running;
    ASSERT_TRUE(running.ready);
    // Plays a receive's part, under the connection mutex as the network thread's receive.
    auto receive = [this](const std::vector<std::pair<int, std::string>>& packets) {
        std::lock_guard<std::mutex> receiving(connectionMutex());
        for (const auto& [packetId, data] : packets)
            client->handlePacketBytes(packetId, data.data(), static_cast<int>(data.size()));
        client->receiveFinished();
    };
    auto kept = [] {
        std::vector<std::string> out;
        for (const TString& text : keptBySharing()) out.push_back(str(text));
        return out;
    };
    receive({{id, "a text longer than the ones after it"}, {60, "no handler"}, {id, "second"}});
    client->dispatchReceivedPackets();
    EXPECT_EQ(kept(), (std::vector<std::string>{"a text longer than the ones after it", "second"}));
    keptBySharing().erase(keptBySharing().begin());
    receive({{id, "third"}, {60, "skipped"}, {id, ""}});
    receive({{id, "fourth"}, {id, std::string(3000, 'L')}});
    client->dispatchReceivedPackets();
    receive({{id, "fifth, through slots that held the others"}, {id, "sixth"}, {id, "seventh"}});
    client->dispatchReceivedPackets();
    EXPECT_EQ(kept(),
              (std::vector<std::string>{"second", "third", "", "fourth", std::string(3000, 'L'),
                                        "fifth, through slots that held the others", "sixth", "seventh"}));
    EXPECT_EQ(getReceivedPacketCount(), 0);
}

// A flood of packets is dispatched a frame's share at a time, in order: what waits is
// dispatched before anything received later, and the call says whether packets still wait.
TEST_F(Dispatch, AFloodIsDispatchedAFramesShareAtATimeInOrder) {
    const int id = SharingHandlerRunning::id;
    const SharingHandlerRunning running;
    ASSERT_TRUE(running.ready);
    auto receive = [this](int first, int count) {
        std::lock_guard<std::mutex> receiving(connectionMutex());
        for (int i = first; i < first + count; ++i) {
            const std::string data = std::to_string(i);
            client->handlePacketBytes(id, data.data(), static_cast<int>(data.size()));
            // Batches of a receive's size, as the network thread queues them.
            if (i % 100 == 99) client->receiveFinished();
        }
        client->receiveFinished();
    };
    const int share = TClient::packetsPerFrame;
    const int flood = 2 * share + 5;
    receive(0, flood);
    EXPECT_TRUE(client->dispatchReceivedPackets());
    EXPECT_EQ(keptBySharing().size(), size_t(share));
    // Received while the flood waits: after it.
    receive(flood, 3);
    EXPECT_TRUE(client->dispatchReceivedPackets());
    EXPECT_EQ(keptBySharing().size(), size_t(2 * share));
    EXPECT_FALSE(client->dispatchReceivedPackets());
    EXPECT_EQ(keptBySharing().size(), size_t(flood));
    EXPECT_FALSE(client->dispatchReceivedPackets());
    ASSERT_EQ(keptBySharing().size(), size_t(flood + 3));
    for (int i = 0; i < flood + 3; ++i) ASSERT_EQ(str(keptBySharing()[size_t(i)]), std::to_string(i));
    EXPECT_EQ(getReceivedPacketCount(), 0);
}

// Packets as the split of a received frame hands them (with the frame's end): small ones go
// through the slots' own room and reach the handler in one text the dispatch reuses, so a text
// the handler kept by sharing must stay as it was while later packets pass through; packets near
// the frame's end, long ones and ids without a handler take their own ways and keep their order.
TEST_F(Dispatch, FramePacketsKeptBySharingOutliveTheReusedText) {
    const int id = SharingHandlerRunning::id;
    const SharingHandlerRunning running;
    ASSERT_TRUE(running.ready);
    // One frame of packets (id + 32, data, line feed), handed as splitPackets hands them.
    auto receiveFrame = [this](const std::vector<std::pair<int, std::string>>& packets) {
        std::string frame;
        for (const auto& [packetId, data] : packets) frame += static_cast<char>(packetId + 32) + data + "\n";
        std::lock_guard<std::mutex> receiving(connectionMutex());
        const char* at = frame.data();
        for (const auto& [packetId, data] : packets) {
            client->handleFramePacket(packetId, at + 1, static_cast<int>(data.size()),
                                      frame.data() + frame.size());
            at += data.size() + 2;
        }
        client->receiveFinished();
    };
    const std::string longText(200, 'L');
    const std::string roomSized(47, 'R');
    receiveFrame({{id, "a text longer than the ones after it"},
                  {60, "no handler"},
                  {id, "b"},
                  {id, ""},
                  {id, longText},
                  {id, roomSized},
                  {id, "near the end"}});
    client->dispatchReceivedPackets();
    receiveFrame({{id, "later"}, {60, "skipped"}, {id, "x"}});
    client->dispatchReceivedPackets();
    std::vector<std::string> kept;
    for (const TString& text : keptBySharing()) kept.push_back(str(text));
    EXPECT_EQ(kept, (std::vector<std::string>{"a text longer than the ones after it", "b", "", longText,
                                              roomSized, "near the end", "later", "x"}));
    EXPECT_EQ(getReceivedPacketCount(), 0);
}

TEST_F(Dispatch, FileCheckAgainOnlyForHandledFiles) {
    // Only an indexed copy can be checked for a newer version.
    ASSERT_NE(transfers_test::indexPath(world.dir.write("user/a.png", "png")), nullptr);
    client->handledFiles->addKey("a.png");
    clock.advance(3);
    client->dispatch(187, "b.png");
    EXPECT_EQ(client->lastTransferTime, clock.absoluteTime());
    client->dispatch(187, "a.png");
    client->dispatch(187, "a.png");
    ASSERT_EQ(client->updateRequests->count(), 1);
    EXPECT_EQ(str(client->updateRequests->at(0)), "a.png");
    EXPECT_EQ(client->handledFiles->count(), 0);
    clearFileIndex();
}

TEST_F(Dispatch, ServerLoginNeedsDataAndSetsTheLoginNumber) {
    EXPECT_EQ(server_change::serverLoginNumber, 0);
    client->dispatch(25, "");
    EXPECT_TRUE(worldCalls().empty());
    client->dispatch(25, bytes({35, 40}));
    EXPECT_EQ(worldCalls(), std::vector<std::string>{"event onServerLogin()"});
    EXPECT_EQ(server_change::serverLoginNumber, 3);
}

TEST_F(Dispatch, ListerConnectHidesTheConnectMessageThenRaisesItsEvent) {
    struct ConnectMessageGui final : RecordingGuiCore {
        bool namedControlVisible(const TString& name) override { return name == "StartConnectMessage"; }
        void hideNamedControl(const TString& name) override { worldCalls().push_back("hide " + str(name)); }
    } gui;
    ScopedSeam<GuiCore> guiSeam(gui);
    client->dispatch(190, "ignored");
    EXPECT_EQ(worldCalls(),
              (std::vector<std::string>{"hide StartConnectMessage", "event onServerListerConnect()"}));
}

TEST_F(Dispatch, EngineTextToAWeapon) {
    world.addWeapon("Bow");
    client->dispatch(82, "Bow,type");
    client->dispatch(82, "Sword,type,option,line");
    EXPECT_TRUE(worldCalls().empty());
    client->dispatch(82, "Bow,type,option,first line,second");
    client->dispatch(82, "Bow,t,o");
    EXPECT_EQ(worldCalls(),
              (std::vector<std::string>{"event Bow receivetext [[type,option,[first line,second]]]",
                                        "event Bow receivetext [[t,o,]]"}));
}

TEST_F(Dispatch, EngineTextStoresTheBuddyList) {
    client->dispatch(82, "KelnoEngine,lister,buddylist,alice,bob");
    ASSERT_EQ(buddyAccounts().count(), 2);
    EXPECT_EQ(str(buddyAccounts().get(1)), "bob");
    client->dispatch(82, "TalvorenEngine,lister,buddylist");
    EXPECT_EQ(buddyAccounts().count(), 0);
    client->dispatch(82, "Other,lister,buddylist,carol");
    EXPECT_EQ(buddyAccounts().count(), 0);
}

TEST_F(Dispatch, HostileDataOfEveryLengthForEveryId) {
    world.addWeapon("Bow");
    const TString big(std::string(100000, '\xff').c_str(), 100000);
    TString manyTokens = "Missing,type,option";
    for (int i = 0; i < 100000; ++i) manyTokens += ",x";
    for (int id = 0; id < 256; ++id) {
        for (const TString& data : {TString(), TString("\x01", 1), big}) {
            client->handlePacket(id, data);
            if (currentClient() != client) break;
        }
        ASSERT_EQ(currentClient(), client) << id;
    }
    worldCalls().clear();
    client->dispatch(82, manyTokens);
    EXPECT_TRUE(worldCallsStartingWith({"event"}).empty());
}

TEST_F(Dispatch, LevelPlayerZeroIsNeverSearched) {
    EXPECT_EQ(client->findLevelPlayerById(0), nullptr);
}

}  // namespace

}  // namespace dispatch_test
