// Real game-server clients in the states the session's connection decisions read, each the
// current client once made: a connect that could not start (no host: failed, socket state 2), a
// connect refused by a port where nothing listens (state 2), a connect still pending (state 4) to
// a listener on 127.0.0.1 whose one-place queue is taken, so the handshake never completes, and a
// connection that the loopback peer closed after the login (state 7). A probe handler for one
// server packet id shows when a frame dispatches it.
#pragma once

#include "net/Dispatch.h"
#include "testing/peer/ProtocolPeer.h"

class TClient;
class TPlayer;

namespace client_test {

// A client whose connect could not start (no host): failed, state 2, nothing sent.
TClient* openFailedClient(TPlayer* player);
// A client whose connect to a port of 127.0.0.1 where nothing listens was refused: failed,
// state 2. Null when no such port could be had or the refusal did not arrive within 20 s.
TClient* openRefusedClient(TPlayer* player);

// A listener whose connects stay pending while it lives.
class PendingListener {
public:
    PendingListener();
    ~PendingListener();
    PendingListener(const PendingListener&) = delete;
    PendingListener& operator=(const PendingListener&) = delete;

    // A client connecting to it (state 4); null when the listener could not be made.
    TClient* open(TPlayer* player);
    // Its port on 127.0.0.1; 0 when it could not be made.
    int port() const { return port_; }

private:
    int listener_ = -1;
    int filler_ = -1;
    int port_ = 0;
};

// The loopback peer closing every client once it has the login and the language packet.
class ClosingPeer {
public:
    ClosingPeer();
    ClosingPeer(const ClosingPeer&) = delete;
    ClosingPeer& operator=(const ClosingPeer&) = delete;

    // A client whose connection the peer has closed (failed, state 7); null when the peer could
    // not listen or the close did not arrive within 20 s.
    TClient* open(TPlayer* player);

private:
    testing_support::ProtocolPeer peer_;
    bool listening_ = false;
};

// Waits (at most 20 s) until the network thread has queued `count` received packets for the
// game thread's next dispatch; false on time-out.
bool waitForReceivedPackets(int count);

// The handler of a server packet id that no folder below the session handles, while it lives.
class PacketProbe {
public:
    static constexpr int id = 20;
    explicit PacketProbe(PacketHandler handler);
    ~PacketProbe();
    PacketProbe(const PacketProbe&) = delete;
    PacketProbe& operator=(const PacketProbe&) = delete;

    bool registered() const { return registered_; }

private:
    PacketHandler handler_;
    bool registered_;
};

}  // namespace client_test
