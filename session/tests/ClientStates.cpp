/*
 * Makes clients over real loopback sockets and brings each to a chosen connection state before
 * handing it out. openClient passes the address to the client's constructor through the
 * server_change globals, and waitUntil polls for what the network thread reports. PendingListener
 * and ClosingPeer hold the far end of the connection, so they have to live as long as a test
 * relies on it.
 */
#include "session/tests/ClientStates.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "net/NetworkThread.h"
#include "net/ServerChange.h"
#include "net/TClient.h"
#include "player/TPlayer.h"

namespace client_test {

namespace {

// A client of the target host and port, which are put back afterwards.
TClient* openClient(TPlayer* player, const char* host, int port) {
    server_change::targetHost = host;
    server_change::targetPort = port;
    auto* client = new TClient(player);
    // The target ends up empty with port 0, whatever it held before the call.
    server_change::targetHost = "";
    server_change::targetPort = 0;
    return client;
}

template <typename Done>
bool waitUntil(Done done) {
    // The steady clock keeps a change of the system time from moving the deadline.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    // The condition is tested before the deadline, so one that already holds succeeds without a
    // sleep.
    while (!done()) {
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

testing_support::PeerOptions closingOptions() {
    testing_support::PeerOptions o;
    o.timeoutSeconds = 20;
    o.repeat = true;
    return o;
}

}  // namespace

TClient* openFailedClient(TPlayer* player) {
    return openClient(player, "", 0);
}

TClient* openRefusedClient(TPlayer* player) {
    testing_support::PeerOptions options;
    options.timeoutSeconds = 20;
    testing_support::ProtocolPeer peer(options);
    peer.stopListening();
    // The peer is used only to obtain a port: once it is done nothing listens there, and the
    // connect below is refused.
    if (!peer.listen() || !peer.waitDone(20)) return nullptr;
    TClient* client = openClient(player, "127.0.0.1", peer.port());
    if (!waitUntil([client] { return client->hasFailedFlag(); })) return nullptr;
    return client;
}

PendingListener::PendingListener() {
    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (listener_ < 0) return;
    // The zeroed port asks the system for a free one; getsockname writes it back into the same
    // address, which the filler then connects to.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    // A queue of one place, taken by a connect that is never accepted: the handshakes of the
    // connects after it are never answered.
    if (::bind(listener_, reinterpret_cast<const sockaddr*>(&address), size) != 0 ||
        ::listen(listener_, 0) != 0 ||
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
        return;
    }
    filler_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (filler_ < 0 || ::connect(filler_, reinterpret_cast<const sockaddr*>(&address), size) != 0) return;
    // Set last, so a failure in an earlier step leaves 0 and open() returns null.
    port_ = ntohs(address.sin_port);
}

PendingListener::~PendingListener() {
    // The constructor can stop after either socket, so each is closed only if it was made; 0 is a
    // valid descriptor.
    if (filler_ >= 0) ::close(filler_);
    if (listener_ >= 0) ::close(listener_);
}

TClient* PendingListener::open(TPlayer* player) {
    return port_ > 0 ? openClient(player, "127.0.0.1", port_) : nullptr;
}

ClosingPeer::ClosingPeer() : peer_(closingOptions()) {
    peer_.expectPackets(2).close();
}

TClient* ClosingPeer::open(TPlayer* player) {
    // The first call starts the listening and later ones reuse the port, which the repeat option
    // keeps serving. After a failed listen the next call tries again.
    if (!listening_ && !peer_.listen()) return nullptr;
    listening_ = true;
    TClient* client = openClient(player, "127.0.0.1", peer_.port());
    // The network thread reads the close and marks the connection failed.
    if (!waitUntil([client] { return client->hasFailedFlag(); })) return nullptr;
    return client;
}

bool waitForReceivedPackets(int count) {
    return waitUntil([count] { return getReceivedPacketCount() >= count; });
}

PacketProbe::PacketProbe(PacketHandler handler)
    : handler_(handler), registered_(setPacketHandler(id, handler)) {}

PacketProbe::~PacketProbe() {
    // A probe whose registration was turned down must not remove a handler it never set.
    if (registered_) removePacketHandler(id, handler_);
}

}  // namespace client_test
