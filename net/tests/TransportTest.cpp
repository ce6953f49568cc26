// The TCP transport against the loopback peer and a closed port, and the host cache.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "net/TStreamSocket.h"
#include "net/tests/NetTestSupport.h"

using namespace net_test;

namespace {

// Polls the status until it leaves 4 (connecting), or 20 s have passed.
int settledStatus(TStreamSocket& socket) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (socket.getStatus() == 4 && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // After a timeout this is still 4, so the caller's comparison fails instead of the test
    // hanging.
    return socket.getStatus();
}

// A port on 127.0.0.1 that refuses connections: held by a socket that is bound but never
// listens. A port bound and then let go could be taken by another program (or be picked as a
// connect's own end, which then connects to itself) before the test gets to it.
class RefusingPort {
public:
    RefusingPort() {
        // SOCK_CLOEXEC keeps the descriptor out of programs started by this process; an inherited
        // copy would go on holding the port.
        fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof address;
        // The port field is still 0, so the system picks a free port and getsockname tells which.
        // If a step fails, port_ stays 0, which the test checks before using it.
        if (fd_ >= 0 && ::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
            ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &size) == 0) {
            port_ = ntohs(address.sin_port);
        }
    }
    ~RefusingPort() {
        if (fd_ >= 0) ::close(fd_);
    }
    // A copy would close the same descriptor a second time, by when the number might belong to
    // another file.
    RefusingPort(const RefusingPort&) = delete;
    RefusingPort& operator=(const RefusingPort&) = delete;
    int port() const { return port_; }

private:
    int fd_ = -1;
    int port_ = 0;
};

// Atomic because the lookup runs outside the thread that calls open(): the connect test sees
// open() return while the lookup is still waiting for this flag.
std::atomic<bool> g_releaseLookup{false};
std::atomic<int> g_lookups{0};

int64_t gatedLookup(const TString& name) {
    while (!g_releaseLookup) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return name == "unresolvable" ? -1 : 0x0100007F;  // 127.0.0.1 in network order
}

int64_t countingLookup(const TString& name) {
    ++g_lookups;
    // The address is only compared and never connected to. -1 is the answer for a name without an
    // address.
    return name == "bad.example" ? -1 : 0x04030201;
}

class Transport : public ::testing::Test {
protected:
    void SetUp() override { clearHostCache(); }
    void TearDown() override {
        // Takes the test's lookup out again and forgets the addresses it gave, so that neither
        // reaches the next test.
        setHostLookupFunction(nullptr);
        clearHostCache();
    }
};

}  // namespace

TEST_F(Transport, ConnectsThroughTheLookupReadsAndWrites) {
    testing_support::ProtocolPeer peer;
    ASSERT_TRUE(peer.listen());
    peer.expect(1, "x").send(2, "reply").close();
    // Must be shut before open(). Another test may have left it true, and the connect could then
    // be finished before status 4 is checked.
    g_releaseLookup = false;
    setHostLookupFunction(gatedLookup);

    // The counters are shared by the whole process, so only the differences from here on say
    // something about this socket.
    const int64_t receivedBefore = getBytesReceived();
    const int64_t sentBefore = getBytesSent();
    TStreamSocket socket;
    socket.open("peerhost", peer.port());
    EXPECT_EQ(socket.getStatus(), 4);
    EXPECT_FALSE(socket.hasFailed());
    // A write while connecting is refused and not kept for later: the byte count at the end
    // contains the frame alone.
    EXPECT_EQ(socket.write("early", 5), -1);
    g_releaseLookup = true;
    ASSERT_EQ(settledStatus(socket), 5);
    EXPECT_EQ(socket.write(""), 0);
    EXPECT_EQ(socket.getStatus(), 5);

    // The peer's first frame: zlib, the key byte after the id.
    uint32_t state = 0;
    // "!" is character 33, which is packet id 1 + 32, and char(32) is a key byte of 0. The peer
    // therefore sees id 1 with "x", the packet it was told to expect.
    const std::string frame =
        testing_support::ProtocolPeer::encodeFrame(std::string("!") + char(32) + "x\n", 3, false, state, 0);
    EXPECT_EQ(socket.write(frame.data(), static_cast<int>(frame.size())), static_cast<int>(frame.size()));
    // The peer replies and closes: the buffered bytes come first, then status 7.
    std::string got;
    for (int i = 0; i < 5000 && socket.getStatus() == 5; ++i) {
        socket.readAvailable(got);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_FALSE(got.empty());
    EXPECT_EQ(socket.getStatus(), 7);
    EXPECT_EQ(socket.getErrorText(), "stream closed");
    EXPECT_EQ(getBytesReceived() - receivedBefore, static_cast<int64_t>(got.size()));
    EXPECT_EQ(getBytesSent() - sentBefore, static_cast<int64_t>(frame.size()));
    EXPECT_EQ(peer.failures(), std::vector<std::string>{});
}

TEST_F(Transport, FailuresBeforeTheConnectCompletes) {
    g_releaseLookup = true;
    setHostLookupFunction(gatedLookup);
    struct Row {
        const char* name;
        const char* host;
        int port;
    };
    // Lives until the test ends, so the port stays taken while the rows run.
    const RefusingPort refusing;
    ASSERT_NE(refusing.port(), 0);
    // Port 65536 + 80 would turn into 80 if cut to 16 bits, and -1 into 65535, so the range has to
    // be checked before the number is narrowed.
    const Row rows[] = {
        {"refused", "127.0.0.1", refusing.port()},
        {"name that does not resolve", "unresolvable", 80},
        {"port 0", "127.0.0.1", 0},
        {"port above 65535", "127.0.0.1", 65536 + 80},
        {"negative port", "127.0.0.1", -1},
    };
    for (const Row& row : rows) {
        TStreamSocket socket;
        socket.open(row.host, row.port);
        EXPECT_EQ(settledStatus(socket), 2) << row.name;
        EXPECT_EQ(socket.getErrorText(), "couldn't open read stream") << row.name;
        EXPECT_TRUE(socket.hasFailed()) << row.name;
        EXPECT_EQ(socket.write("x"), -1) << row.name;
    }
    // A bad port makes no socket at all.
    TStreamSocket socket;
    socket.open("127.0.0.1", 70000);
    EXPECT_EQ(socket.waitHandle(), -1);
}

TEST_F(Transport, StubsAndUnopenedSockets) {
    TStreamSocket socket;
    EXPECT_EQ(socket.getStatus(), 0);
    // A socket that was never opened counts as failed although its status is 0, not 2.
    EXPECT_TRUE(socket.hasFailed());
    EXPECT_EQ(socket.write("x"), -1);
    EXPECT_TRUE(socket.read().isEmpty());
    socket.bindToPort(4000);
    EXPECT_EQ(socket.getLocalPort(), -1);
    EXPECT_EQ(socket.acceptClient(), nullptr);
    EXPECT_EQ(socket.sendDatagram("127.0.0.1", 4000, "data"), 0);
    socket.close();
    EXPECT_EQ(socket.getStatus(), 7);
}

TEST_F(Transport, WritingToAClosedPeerDoesNotEndTheProcess) {
    testing_support::ProtocolPeer peer;
    ASSERT_TRUE(peer.listen());
    // This is a step for the peer to carry out once connected, so the connect below still reaches
    // status 5.
    peer.close();
    TStreamSocket socket;
    socket.open("127.0.0.1", peer.port());
    ASSERT_EQ(settledStatus(socket), 5);
    const std::string block(65536, 'x');
    // One write is not enough, since the system may accept data before it learns that the other
    // end is gone. A later write fails, and on POSIX systems that raises SIGPIPE, which ends the
    // process unless it is suppressed.
    for (int i = 0; i < 2000 && socket.getStatus() == 5; ++i) {
        socket.write(block.data(), static_cast<int>(block.size()));
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_EQ(socket.getStatus(), 7);
}

TEST_F(Transport, HostCacheLooksUpAgainOnlyAfterAnHour) {
    testing_support::ControllableClock clock(1000);
    g_lookups = 0;
    setHostLookupFunction(countingLookup);
    EXPECT_EQ(resolveHostAddress("Game.Example"), 0x04030201);
    // The spelling differs only in case and must find the same entry, so the count stays at 1.
    EXPECT_EQ(resolveHostAddress("game.example"), 0x04030201);
    EXPECT_EQ(g_lookups, 1);
    // At exactly 3600 s the entry still holds; one second more brings the second lookup.
    clock.advance(3600);
    resolveHostAddress("game.example");
    EXPECT_EQ(g_lookups, 1);
    clock.advance(1);
    resolveHostAddress("game.example");
    EXPECT_EQ(g_lookups, 2);

    // A failing name is looked up on every call and gives -1 until it resolves.
    EXPECT_EQ(resolveHostAddress("bad.example"), -1);
    EXPECT_EQ(resolveHostAddress("bad.example"), -1);
    // Two lookups for game.example and two for bad.example. The empty name below gets -1 without a
    // lookup, so the count stays at 4.
    EXPECT_EQ(g_lookups, 4);
    EXPECT_EQ(resolveHostAddress(""), -1);
    EXPECT_EQ(g_lookups, 4);
    // The lowest byte comes first: 7F is 127, then 0, 0 and 1.
    EXPECT_EQ(addressToString(0x0100007F), "127.0.0.1");
}
