// TSocket: a TCP connection of a script's own, a native script object made by the type name
// "TSocket" with a name the script chooses. The script connects, sends and closes through its
// methods and learns what happens through the events raised on the object ("onConnect",
// "onConnectFailed", "onReceiveData", "onReceiveDataPackage", "onClose"; "onBindFailed" for a
// bind). Arriving bytes collect in `data`; with a package delimiter set, every complete package
// is taken from its front and raised on its own.
//
// Nothing connects or binds unless the script-set allow lists name the host and port
// (socketConnectAllowed, socketBindAllowed); both lists are empty at start. A refusal logs one
// red "scripts" line and changes nothing.
//
// Life: connect puts the object on the universe's per-frame list, whose step (processEvents)
// polls the transport: receive, connection progress, the object's own script events, send, and
// the close a catcher hears. The transport never blocks. A peer decides how much arrives, so
// `data` is bounded: at maxBufferedData bytes the object stops reading (the rest waits in the
// kernel) until the script takes data, with one log line.
//
// This platform's transport cannot listen or accept, so bind always ends in "onBindFailed" and
// the accepting path (clients, "onNewClient") never runs; it is kept as the interface states it.
//
// Game thread only.
#pragma once

#include <cstdint>
#include <memory>

#include "script/TStaticVar.h"
#include "vm/TVarHandle.h"

class TByteTransport;

class TSocket : public TStaticVar {
public:
    enum State : int32_t {
        stateIdle = 0,
        stateConnectFailed = 2,
        stateConnecting = 4,
        stateConnected = 5,
        stateClosed = 7,
    };

    // What `data` may hold before the socket stops reading (16 MiB).
    static constexpr int maxBufferedData = 16 * 1024 * 1024;

    // Idle, port -1, the "TSocket" class table; registered with the current universe.
    explicit TSocket(const TString& name);
    ~TSocket() override;

    // The class table (TSocketProperties.cpp).
    static TProperties* properties();

    void destroy() override;
    // The frame's step: receive, connection progress, accepting, script events, send, close.
    void processEvents() override;
    bool hasPendingWork() override;

    // Takes over a connected transport (an accepted client): the state becomes connected.
    void adoptStreamSocket(TByteTransport* transport);
    // A client the listening transport hands over, as a new socket; null when none waits.
    TSocket* acceptClient();

    // The script's methods.
    void connect(const TString& host, int port);
    void bind(int port, bool flag);
    void close();
    void send(const TString& text);

    // The `data` and `packagedelimiter` properties: writing data replaces the buffer; writing the
    // delimiter splits what is buffered at once.
    void setData(const TString& value);
    void setPackageDelimiter(const TString& value);

    // The transport's error text; empty without one.
    TString errorText() const;
    // The transport's own dotted address (never filled on this platform: "0.0.0.0"); empty
    // without a transport.
    TString ipAddress() const;
    bool isConnected() const;
    TSocket* parentSocket() const;
    TByteTransport* transport() const { return transport_.get(); }

    int32_t state = stateIdle;
    TString outgoing;
    TString address;
    int32_t port = -1;
    TString data;
    TString packagedelimiter;

private:
    void receive();
    void sendBuffered();
    // Cuts every complete package from the front of data and raises each.
    void splitPackages();
    // Takes this socket out of its listening parent's "clients" array.
    void leaveParent();

    std::unique_ptr<TByteTransport> transport_;
    TVarHandle parent_;
    // Where the next delimiter search in data starts: nothing before it can begin one.
    int searchFrom_ = 0;
    // The full-buffer line was logged since data last had room.
    bool fullLogged_ = false;
};

// The allow lists scripts set (Zerazuzev_setAllowedSocketsConnect, Zerazuzev_setAllowedPortsBind).
TString& allowedSocketsConnect();
TString& allowedPortsBind();
// Whether the connect list allows host:port. "*" allows everything; otherwise each token is
// "host pattern:port part" (a token without ':' is a port part for every host); the host matches
// exactly or as a '*' wildcard (letter case counts); the port part is the port's number or a
// "low/high" range, both ends included.
bool socketConnectAllowed(const TString& host, int port);
// Whether the bind list allows the port: "*", a token "*", the port's number or a range.
bool socketBindAllowed(int port);

// The transports new sockets connect through: TStreamSocket by default (null puts it back); tests
// and the fuzz target feed bytes from memory.
using SocketTransportFactory = TByteTransport* (*)();
SocketTransportFactory setSocketTransportFactory(SocketTransportFactory factory);

// Registers the class table, the "TSocket" creator and the two allow-list functions (called by
// installNet).
void registerSocketFunctions();
