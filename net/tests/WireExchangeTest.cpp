// The connection against the loopback peer over real TCP: frames of every compression byte,
// raw blocks and a 70 000-byte frame, delivered in order through the network thread's queue.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "net/tests/NetTestSupport.h"
#include "testing/LogCapture.h"
#include "testing/peer/PeerScenario.h"

// Everything below is local to this file (the tests build in unity batches).
namespace wire_exchange_test {

using namespace net_test;

namespace {

// Runs the game thread's side until `count` packets were popped or time runs out.
std::vector<Packet> popPackets(size_t count, RecordingConnection& connection) {
    std::vector<Packet> out;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (out.size() < count && std::chrono::steady_clock::now() < deadline) {
        moveQueuedOutgoingPackets();
        flushUnderLock();
        int id;
        TString data;
        while (popReceivedPacket(id, data)) out.emplace_back(id, bytes(data));
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return out;
}

std::string noise(size_t size) {
    std::string data;
    uint32_t seed = 99;
    for (size_t i = 0; i < size; ++i) {
        seed = seed * 1103515245u + 12345u;
        data += static_cast<char>(33 + (seed >> 16) % 90);
    }
    return data;
}

}  // namespace

TEST(WireExchange, EveryCompressionByteRawBlocksAndALargeFrameThroughTheThread) {
    testing_support::LogCapture log;
    testing_support::ProtocolPeer peer(peerOptions());
    ASSERT_TRUE(peer.listen());
    const std::string large = noise(70000);

    std::vector<Packet> expected;
    peer.expect(1, "login");
    for (int byte = 1; byte <= 6; ++byte) {
        const std::string data = "frame with byte " + std::to_string(byte) + std::string(byte * 20, 'z');
        peer.send(10 + byte, data).sendFrame(byte);
        expected.emplace_back(10 + byte, data);
    }
    peer.send(30, "line\nfeeds\ninside").send(31, "after the block").sendFrame(0);
    expected.emplace_back(30, "line\nfeeds\ninside");
    expected.emplace_back(31, "after the block");
    peer.send(32, large).sendFrame(2);
    expected.emplace_back(32, large);
    peer.expect(2, "thanks").expect(3, large);

    RecordingConnection connection(false);
    connection.connect("127.0.0.1", TString(std::to_string(peer.port()).c_str()));
    setCurrentConnection(&connection);
    startNetworkThread();
    ASSERT_TRUE(isNetworkThreadRunning());
    connection.sendPacket(1, "login");
    std::vector<Packet> got = popPackets(expected.size() + 1, connection);
    std::vector<Packet> payload;
    for (const Packet& p : got) {
        if (p.first != 100) payload.push_back(p);
    }
    EXPECT_EQ(payload, expected);
    connection.sendPacket(2, "thanks");
    connection.sendPacket(3, TString(large.c_str()));
    popPackets(0, connection);
    EXPECT_TRUE(peer.waitDone(20));
    stopNetworkThread();
    setCurrentConnection(nullptr);
    EXPECT_EQ(peer.failures(), std::vector<std::string>{});
    EXPECT_EQ(peer.clientKey(), connection.getKey());
    EXPECT_FALSE(connection.hasFailedFlag());
}

TEST(WireExchange, PeerSendsNothingBeforeTheClientsFirstFrame) {
    testing_support::ProtocolPeer peer(peerOptions());
    ASSERT_TRUE(peer.listen());
    peer.send(5, "early");
    RecordingConnection connection(false);
    connection.connect("127.0.0.1", TString(std::to_string(peer.port()).c_str()));
    for (int i = 0; i < 50; ++i) {
        connection.receive();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    EXPECT_TRUE(connection.packets.empty());
    connection.sendPacket(0, "hi");
    connection.flush();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (connection.packets.empty() && std::chrono::steady_clock::now() < deadline) {
        connection.flush();
        connection.receive();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    EXPECT_EQ(connection.packets, (std::vector<Packet>{{5, "early"}}));
}

// The two threads under load; run once under ThreadSanitizer (KELNO_SANITIZE=thread).
TEST(WireExchange, TwoThreadsHundredThousandPacketsEachWay) {
    constexpr int count = 100000;
    testing_support::ProtocolPeer peer(peerOptions());
    ASSERT_TRUE(peer.listen());
    // Frames of 300 packets (about 2 KB, zlib) both ways: bzip2's large working memory per
    // frame would make the run slow under the sanitizers without testing anything more.
    for (int i = 0; i < count; ++i) {
        peer.send(20, std::to_string(i));
        if (i % 300 == 299) peer.sendFrame();
    }
    peer.expectPackets(count);

    RecordingConnection connection(false);
    connection.connect("127.0.0.1", TString(std::to_string(peer.port()).c_str()));
    setCurrentConnection(&connection);
    startNetworkThread();
    int received = 0;
    bool inOrder = true;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(600);
    int sent = 0;
    while ((received < count || !peer.waitDone(0)) && std::chrono::steady_clock::now() < deadline) {
        for (int i = 0; i < 300 && sent < count; ++i, ++sent) connection.sendPacket(21, TString(sent));
        moveQueuedOutgoingPackets();
        flushUnderLock();
        int id;
        TString data;
        while (popReceivedPacket(id, data)) {
            if (id != 20 || data != TString(received)) inOrder = false;
            ++received;
        }
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    stopNetworkThread();
    setCurrentConnection(nullptr);
    EXPECT_EQ(received, count);
    EXPECT_TRUE(inOrder);
    EXPECT_TRUE(peer.waitDone(1));
    EXPECT_EQ(peer.failures(), std::vector<std::string>{});
    const auto packets = peer.received();
    ASSERT_EQ(packets.size(), static_cast<size_t>(count));
    EXPECT_EQ(packets.back().data, std::to_string(count - 1));
}

// The scenario form kpeer plays, against the client.
TEST(WireExchange, KpeerScenario) {
    testing_support::PeerScenario scenario;
    std::string error;
    ASSERT_TRUE(
        scenario.load("# login\n"
                      "listen login\n"
                      "expect login 1 guest\n"
                      "send login 25 1\n"
                      "send login 30 two\\nlines\\x21\n"
                      "raw login 00 00\n",
                      error))
        << error;
    EXPECT_FALSE(testing_support::PeerScenario().load("listen a\nsend b 1 x\n", error));
    EXPECT_EQ(error, "line 2: no listen line for b");
    ASSERT_TRUE(scenario.start());
    ASSERT_EQ(scenario.ports().size(), 1u);

    testing_support::LogCapture log;
    RecordingConnection connection(false);
    connection.connect("127.0.0.1", TString(std::to_string(scenario.ports()[0].second).c_str()));
    connection.sendPacket(1, "guest");
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < deadline && !connection.hasFailedFlag()) {
        connection.flush();
        connection.receive();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    std::vector<std::string> problems;
    EXPECT_EQ(scenario.run(5, problems), 0);
    EXPECT_EQ(problems, std::vector<std::string>{});
    EXPECT_EQ(connection.payloadPackets(), (std::vector<Packet>{{25, "1"}, {30, "two\nlines!"}}));
    // The raw bytes declare a frame of length 0.
    EXPECT_TRUE(connection.hasFailedFlag());
}

// A port filled in when the peers listen, and a run that outlives a peer whose client left after
// its steps but not one whose client left before them.
TEST(WireExchange, KpeerScenarioPortsAndClosesAfterTheSteps) {
    std::string error;
    EXPECT_FALSE(testing_support::PeerScenario().load("listen a\nsend a 1 \\p{b}\nlisten b\n", error));
    EXPECT_EQ(error, "line 2: no listen line for b before its port");

    testing_support::PeerScenario scenario;
    ASSERT_TRUE(
        scenario.load("listen a\nlisten b\nsend a 178 x,Main,127.0.0.1,\\p{b}\nexpect b 5 hello\n", error))
        << error;
    ASSERT_TRUE(scenario.start());
    const auto ports = scenario.ports();
    ASSERT_EQ(ports.size(), 2u);

    auto play = [](int port, const char* first, size_t packets) {
        RecordingConnection connection(false);
        connection.connect("127.0.0.1", TString(std::to_string(port).c_str()));
        connection.sendPacket(1, first);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (std::chrono::steady_clock::now() < deadline && connection.payloadPackets().size() < packets) {
            connection.flush();
            connection.receive();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return connection.payloadPackets();
    };
    // a's client leaves after a's one step: the run goes on for b.
    const std::vector<Packet> fromA = play(ports[0].second, "login", 1);
    EXPECT_EQ(fromA, (std::vector<Packet>{{178, "x,Main,127.0.0.1," + std::to_string(ports[1].second)}}));
    std::vector<std::string> problems;
    EXPECT_EQ(scenario.run(0.3, problems), 1);
    EXPECT_EQ(problems, std::vector<std::string>{"time limit reached"});
    // b's client leaves with b's step unplayed: the run ends at once, with b's failure.
    play(ports[1].second, "other", 0);
    problems.clear();
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(scenario.run(20, problems), 1);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(15));
    ASSERT_FALSE(problems.empty());
    EXPECT_EQ(problems[0].rfind("b: ", 0), 0u) << problems[0];
}

// An await step lets the client's other packets pass (another id, or the id with other data)
// until its own comes, then the steps after it play.
TEST(WireExchange, AnAwaitSkipsOtherPacketsUntilItsOwnComes) {
    testing_support::PeerScenario scenario;
    std::string error;
    ASSERT_TRUE(scenario.load("listen a\nawait a 23 want\\x21\nsend a 25 got\n", error)) << error;
    ASSERT_TRUE(scenario.start());
    RecordingConnection connection(false);
    connection.connect("127.0.0.1", TString(std::to_string(scenario.ports()[0].second).c_str()));
    connection.sendPacket(1, "first");
    connection.sendPacket(24, "want!");
    connection.sendPacket(23, "other");
    connection.flush();
    // A later frame of the client carries it.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    connection.sendPacket(23, "want!");
    connection.sendPacket(2, "after");
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < deadline && connection.payloadPackets().empty()) {
        connection.flush();
        connection.receive();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_EQ(connection.payloadPackets(), (std::vector<Packet>{{25, "got"}}));
    std::vector<std::string> problems;
    EXPECT_EQ(scenario.run(5, problems), 0);
    EXPECT_EQ(problems, std::vector<std::string>{});
    EXPECT_EQ(scenario.peer("a")->received().size(), 5u);
}

// A packet that never comes fails the await at the time-out, however busy the client is with
// others meanwhile, and the steps after it are not played.
TEST(WireExchange, AnAwaitThatNothingAnswersFailsAtItsTimeOut) {
    testing_support::PeerOptions options = peerOptions();
    options.timeoutSeconds = 0.5;
    testing_support::ProtocolPeer peer(options);
    ASSERT_TRUE(peer.listen());
    peer.await(23, "never").send(25, "late");
    RecordingConnection connection(false);
    connection.connect("127.0.0.1", TString(std::to_string(peer.port()).c_str()));
    connection.sendPacket(1, "first");
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < deadline && !peer.waitDone(0)) {
        connection.sendPacket(23, "other");
        connection.flush();
        connection.receive();
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    EXPECT_TRUE(peer.waitDone(0));
    EXPECT_EQ(peer.failures(), std::vector<std::string>{"awaited packet 23 \"never\", none came"});
    connection.receive();
    EXPECT_TRUE(connection.payloadPackets().empty());
}

// The peer shows its client's close only with the end of the step the close broke, so whoever
// sees the client gone finds that step's failure already there: the scenario's run relies on it
// to report that failure instead of a clean run. Several rounds, since the two happen a few
// instructions apart on the peer's thread.
TEST(WireExchange, AClientsCloseShowsWithTheFailureOfTheStepItBroke) {
    for (int round = 0; round < 20; ++round) {
        testing_support::ProtocolPeer peer(peerOptions());
        ASSERT_TRUE(peer.listen());
        peer.expect(1, "first").expect(5, "hello").send(6, "never read");
        {
            RecordingConnection connection(false);
            connection.connect("127.0.0.1", TString(std::to_string(peer.port()).c_str()));
            connection.sendPacket(1, "first");
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
            while (peer.received().empty() && std::chrono::steady_clock::now() < deadline) {
                connection.flush();
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
            ASSERT_EQ(peer.received().size(), 1u) << round;
        }
        ASSERT_TRUE(peer.waitClientClosed(20)) << round;
        EXPECT_EQ(peer.failures(), std::vector<std::string>{"expected packet 5, none came"}) << round;
        EXPECT_TRUE(peer.waitDone(0)) << round;
    }
}

}  // namespace wire_exchange_test
