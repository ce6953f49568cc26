// The loopback peer's steps that kshot's online scenarios lean on: a peer that serves client
// after client ("listen NAME repeat"), one that stops listening ("unlisten"), a pause ("wait")
// and the lines the scenario reader refuses for them. The client here is a bare socket speaking
// the frame format through the peer's own codec.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "testing/peer/PeerScenario.h"
#include "testing/peer/ProtocolPeer.h"

// Everything below is local to this file (the tests build in unity batches).
namespace kshot_peer_steps_test {

namespace {

using testing_support::PeerOptions;
using testing_support::PeerScenario;
using testing_support::ProtocolPeer;

constexpr uint32_t kFirstState = 0x6D2F9E51u;
constexpr int kKey = 7;

// A client of the peer on one TCP connection: its first frame carries the key, and it reads the
// peer's frames back as packet lines.
class BareClient {
public:
    explicit BareClient(int port) {
        fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = htons(uint16_t(port));
        connected_ = fd_ >= 0 && ::connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
        error_ = connected_ ? 0 : errno;
    }
    ~BareClient() {
        if (fd_ >= 0) ::close(fd_);
    }
    bool connected() const { return connected_; }
    int error() const { return error_; }

    // The first frame: packet 1 with the key after its id.
    void hello() {
        uint32_t state = kFirstState;
        std::string packets = {char(1 + 32), char(kKey + 32)};
        packets += "hi\n";
        const std::string frame = ProtocolPeer::encodeFrame(packets, 3, false, state, 0);
        ASSERT_EQ(::send(fd_, frame.data(), frame.size(), MSG_NOSIGNAL), ssize_t(frame.size()));
    }

    // The packets of the next frame from the peer, each as "ID DATA"; empty when none came
    // within five seconds or the peer closed.
    std::vector<std::string> nextFrame() {
        std::string header = take(2);
        if (header.size() < 2) return {};
        const size_t length = size_t(uint8_t(header[0])) << 8 | uint8_t(header[1]);
        std::string payload = take(length);
        if (payload.size() != length || length < 1) return {};
        const int compression = uint8_t(payload[0]);
        payload.erase(0, 1);
        ProtocolPeer::keystream(state_, kKey, payload.data(), payload.size(), compression);
        std::vector<std::string> packets;
        size_t at = 0;
        while (at < payload.size()) {
            const size_t end = payload.find('\n', at);
            if (end == std::string::npos) break;
            packets.push_back(std::to_string(uint8_t(payload[at]) - 32) + " " +
                              payload.substr(at + 1, end - at - 1));
            at = end + 1;
        }
        return packets;
    }

    // Whether the peer closed the connection within five seconds.
    bool closedByPeer() { return take(1).empty(); }

private:
    std::string take(size_t count) {
        std::string bytes;
        while (bytes.size() < count) {
            pollfd wait{fd_, POLLIN, 0};
            if (::poll(&wait, 1, 5000) <= 0) break;
            char buffer[4096];
            const ssize_t got = ::recv(fd_, buffer, std::min(sizeof buffer, count - bytes.size()), 0);
            if (got <= 0) break;
            bytes.append(buffer, size_t(got));
        }
        return bytes;
    }

    int fd_ = -1;
    bool connected_ = false;
    int error_ = 0;
    uint32_t state_ = kFirstState;
};

// Each client of a repeating peer gets the script from its first step, with keystreams started
// afresh: the second client reads the same packet as the first.
TEST(PeerSteps, RepeatingPeerPlaysTheWholeScriptToEachClient) {
    PeerOptions options;
    options.repeat = true;
    ProtocolPeer peer(options);
    ASSERT_TRUE(peer.listen());
    peer.send(25, "welcome").close();
    for (int client = 1; client <= 2; ++client) {
        SCOPED_TRACE(client);
        BareClient bare(peer.port());
        ASSERT_TRUE(bare.connected());
        bare.hello();
        EXPECT_EQ(bare.nextFrame(), std::vector<std::string>{"25 welcome"});
        EXPECT_TRUE(bare.closedByPeer());
    }
    EXPECT_EQ(peer.clientsAccepted(), 2);
    EXPECT_TRUE(peer.waitDone(5));
    EXPECT_TRUE(peer.failures().empty());
}

// A stop-listening step as the first one: nothing listens at the port once the peer has
// started, also when the step comes after the peer's thread has begun waiting for a client (a
// scenario adds its steps once every peer listens). After a client it refuses later ones while
// that client plays on.
TEST(PeerSteps, UnlistenRefusesLaterConnects) {
    for (const int delayMs : {0, 50}) {
        SCOPED_TRACE(delayMs);
        ProtocolPeer peer;
        ASSERT_TRUE(peer.listen());
        std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
        peer.stopListening();
        ASSERT_TRUE(peer.waitDone(5));
        BareClient refused(peer.port());
        EXPECT_FALSE(refused.connected());
        EXPECT_EQ(refused.error(), ECONNREFUSED);
        EXPECT_EQ(peer.clientsAccepted(), 0);
    }
    ProtocolPeer peer;
    ASSERT_TRUE(peer.listen());
    peer.send(25, "in").stopListening().send(26, "still here");
    BareClient first(peer.port());
    ASSERT_TRUE(first.connected());
    first.hello();
    EXPECT_EQ(first.nextFrame(), std::vector<std::string>{"25 in"});
    EXPECT_EQ(first.nextFrame(), std::vector<std::string>{"26 still here"});
    ASSERT_TRUE(peer.waitDone(5));
    EXPECT_FALSE(BareClient(peer.port()).connected());
    EXPECT_EQ(peer.clientsAccepted(), 1);
}

// What comes after a pause leaves in a frame of its own; without it the packets share one.
TEST(PeerSteps, WaitSendsWhatFollowsInALaterFrame) {
    for (const bool pause : {false, true}) {
        SCOPED_TRACE(pause ? "with a pause" : "without");
        ProtocolPeer peer;
        ASSERT_TRUE(peer.listen());
        peer.send(6, "first");
        if (pause) peer.pause(0.1);
        peer.send(6, "second");
        BareClient client(peer.port());
        ASSERT_TRUE(client.connected());
        client.hello();
        if (pause) {
            EXPECT_EQ(client.nextFrame(), std::vector<std::string>{"6 first"});
            EXPECT_EQ(client.nextFrame(), std::vector<std::string>{"6 second"});
        } else {
            EXPECT_EQ(client.nextFrame(), (std::vector<std::string>{"6 first", "6 second"}));
        }
        EXPECT_TRUE(peer.waitDone(5));
    }
}

TEST(PeerSteps, ScenarioLinesOfTheNewSteps) {
    struct Case {
        const char* name;
        const char* text;
        const char* error;  // empty when the text loads
    };
    const Case cases[] = {
        {"repeat", "listen a repeat\nclose a\n", ""},
        {"unlisten", "listen a\nunlisten a\n", ""},
        {"wait", "listen a\nwait a 0.25\nwait a 10\nwait a 0\n", ""},
        {"listen_other_word", "listen a again\n", "line 1: listen takes a name and at most \"repeat\""},
        {"listen_two_words", "listen a repeat twice\n", "line 1: listen takes a name and at most \"repeat\""},
        {"unlisten_unknown", "listen a\nunlisten b\n", "line 2: no listen line for b"},
        {"wait_without_time", "listen a\nwait a\n", "line 2: wait takes 0 to 10 seconds"},
        {"wait_too_long", "listen a\nwait a 10.5\n", "line 2: wait takes 0 to 10 seconds"},
        {"wait_negative", "listen a\nwait a -1\n", "line 2: wait takes 0 to 10 seconds"},
        {"wait_not_a_number", "listen a\nwait a 1s\n", "line 2: wait takes 0 to 10 seconds"},
        {"wait_nan", "listen a\nwait a nan\n", "line 2: wait takes 0 to 10 seconds"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PeerScenario scenario;
        std::string error;
        EXPECT_EQ(scenario.load(c.text, error), std::string(c.error).empty());
        EXPECT_EQ(error, c.error);
    }
}

}  // namespace

}  // namespace kshot_peer_steps_test
