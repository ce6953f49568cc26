// The ping connection with a recording socket factory and a controllable clock.
#include <gtest/gtest.h>

#include <vector>

#include "net/Install.h"
#include "net/PingConnection.h"
#include "net/tests/NetTestSupport.h"
#include "script/TScriptProperty.h"
#include "script/TScriptUniverseProperties.h"
#include "vm/NativeCalls.h"

// Everything below is local to this file (the tests build in unity batches).
namespace ping_test {

using namespace net_test;

namespace {

// Opens and writes share one list, so a test can tell which socket was used for what and in which
// order.
struct Event {
    int socket;
    int port;  // 0 for a write
    bool operator==(const Event&) const = default;
};
std::vector<Event> g_events;
// Numbers the sockets in the order they are made. SetUp sets it back to 0, so the socket numbers a
// test expects do not depend on earlier tests.
int g_made = 0;

// Notes each open and write and then passes it on to the memory transport, so no network is
// touched.
class RecordingSocket : public TMemoryTransport {
public:
    RecordingSocket() : index(g_made++) {}
    void open(const TString& host, int port) override {
        g_events.push_back({index, port});
        TMemoryTransport::open(host, port);
    }
    int write(const char* data, int length) override {
        g_events.push_back({index, 0});
        return TMemoryTransport::write(data, length);
    }
    const int index;
};

// The ping connection takes over the new socket and deletes it, which the liveCount checks below
// confirm.
TByteTransport* makeRecordingSocket() {
    return new RecordingSocket();
}

class Ping : public ::testing::Test {
protected:
    // Resets the connection before the events and the counter, so sockets left from earlier
    // settings cannot add to the new record. The port range test also calls this between its two
    // rounds.
    void SetUp() override {
        resetPingConnection();
        setPingSocketFactory(makeRecordingSocket);
        g_events.clear();
        g_made = 0;
    }
    void TearDown() override {
        resetPingConnection();
        setPingSocketFactory(nullptr);
    }
    // One step per interval.
    void pings(int count, double interval = 2) {
        // Time moves before each step, by exactly one interval, so each step finds one ping due.
        // The default of 2 matches the interval most tests pass to enablePingConnection.
        for (int i = 0; i < count; ++i) {
            clock.advance(interval);
            pingStep();
        }
    }
    std::vector<int> openedPorts() const {
        std::vector<int> ports;
        for (const Event& e : g_events) {
            if (e.port) ports.push_back(e.port);
        }
        return ports;
    }
    testing_support::ControllableClock clock{100000};
};

}  // namespace

TEST_F(Ping, OneShotWalksThePortRange) {
    // The walk begins one past the lowest port and wraps after the highest: 2001, 2002, 2003,
    // 2000, 2001. Writing the range backwards changes nothing.
    for (const char* ports : {"2000/2003", "2003/2000"}) {
        SetUp();
        enablePingConnection("127.0.0.1", ports, 1, 2, 0, true);
        pings(5);
        EXPECT_EQ(openedPorts(), (std::vector<int>{2001, 2002, 2003, 2000, 2001})) << ports;
        // Every one-shot socket is gone again.
        EXPECT_EQ(TMemoryTransport::liveCount.load(), 0) << ports;
    }
}

TEST_F(Ping, RangeEndingInZeroIsTheLowestPortAlone) {
    enablePingConnection("127.0.0.1", "2000/0", 1, 2, 0, true);
    pings(3);
    EXPECT_EQ(openedPorts(), (std::vector<int>{2000, 2000, 2000}));
}

TEST_F(Ping, PoolTakesItsSlotsInTurn) {
    // The turn moves on before a slot is used, so with three slots the first write goes to socket
    // 1, then 2, 0 and 1 again. Four pings open only three sockets, because the pool keeps them.
    enablePingConnection("127.0.0.1", "2000", 3, 2, 4, false);
    pings(4);
    std::vector<int> writes;
    for (const Event& e : g_events) {
        if (!e.port) writes.push_back(e.socket);
    }
    EXPECT_EQ(writes, (std::vector<int>{1, 2, 0, 1}));
    EXPECT_EQ(openedPorts(), (std::vector<int>{2000, 2000, 2000}));
    EXPECT_EQ(getPingPoolSize(), 3);

    disablePingConnection();
    pingStep();
    EXPECT_EQ(getPingPoolSize(), 0);
    EXPECT_EQ(TMemoryTransport::liveCount.load(), 0);
}

TEST_F(Ping, PoolIsCappedAt1000) {
    enablePingConnection("127.0.0.1", "2000", 5000, 2, 0, false);
    pings(1);
    EXPECT_EQ(getPingPoolSize(), 1000);
}

TEST_F(Ping, LatePingRestartsTheScheduleFromNow) {
    enablePingConnection("127.0.0.1", "2000/2100", 1, 10, 0, true);
    pings(1, 10);
    EXPECT_EQ(openedPorts().size(), 1u);
    // The first step after the gap sends a single ping and the second none, so missed intervals
    // are not made up. The next ping is due 10 after that late one: not yet at 9.5, but at 9.5 +
    // 0.5.
    clock.advance(45);  // more than three intervals
    pingStep();
    pingStep();
    EXPECT_EQ(openedPorts().size(), 2u);
    clock.advance(9.5);
    pingStep();
    EXPECT_EQ(openedPorts().size(), 2u);
    clock.advance(0.5);
    pingStep();
    EXPECT_EQ(openedPorts().size(), 3u);
}

TEST_F(Ping, ScriptFunctionsAreRegisteredByTheInstallAndProtected) {
    installNet();
    installNet();
    TScriptProperty* enable =
        TScriptUniverseProperties::get()->findProperty("Zerazuzev_enablePingConnection");
    TScriptProperty* disable =
        TScriptUniverseProperties::get()->findProperty("zerazuzev_disablepingconnection");
    ASSERT_NE(enable, nullptr);
    ASSERT_NE(disable, nullptr);
    // One letter for each argument, in the order of the list below: text, text, integer, number,
    // integer, boolean.
    EXPECT_EQ(enable->signature, "ssidib");
    EXPECT_TRUE(vm::isProtectedNative(*enable));

    // A script-chosen payload size is capped.
    std::vector<TNativeValue> args = {
        TNativeValue::ofText("127.0.0.1"), TNativeValue::ofText("2000"), TNativeValue::ofInt(1),
        TNativeValue::ofNumber(2),         TNativeValue::ofInt(1 << 30), TNativeValue::ofBool(false)};
    enable->function(args);
    pings(1);
    EXPECT_EQ(getPingPoolSize(), 1);
    disable->function({});
    pingStep();
    EXPECT_EQ(getPingPoolSize(), 0);
}

}  // namespace ping_test
