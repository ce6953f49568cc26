// TStreamSocket: the TCP transport of the server connection, HTTP requests, script sockets and
// the ping connection, on a non-blocking POSIX socket.
//
// `open` never blocks: a dotted IPv4 address connects at once; a name is taken from the host
// cache while its lookup is under an hour old, otherwise it is looked up on a short-lived
// resolver thread, and the status stays 4 until that lookup and the non-blocking connect are
// over. Then 5 once connected, or 2 "couldn't open read stream" for a refused connect, a name
// that does not resolve or a port outside 1 to 65535; 7 after a close, with the texts below.
// Reads and writes take only what is there now. Sends use MSG_NOSIGNAL, so a peer that went
// away never ends the process. Datagrams and listening do nothing on this platform.
//
// A socket belongs to one thread at a time (the server connection's only under the connection
// mutex). The host cache and the two byte counters are shared by every thread and locked or
// atomic.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "base/TString.h"
#include "net/TByteTransport.h"

class TStreamSocket : public TByteTransport {
public:
    TStreamSocket() = default;
    ~TStreamSocket() override;

    void open(const TString& host, int port) override;
    int readAvailable(std::string& into) override;
    // At most `limit` bytes of what is available now, in recv calls of at most readChunk bytes:
    // the packet connection asks only for what its current frame still needs plus one chunk, so
    // a peer that sends faster than frames are parsed cannot fill memory.
    int readAvailable(std::string& into, size_t limit);
    static constexpr size_t readChunk = 8192;
    int readUpTo(std::string& into, size_t limit) override { return readAvailable(into, limit); }
    // Every byte available now; empty when none or not open.
    TString read();
    int write(const char* data, int length) override;
    int write(const TString& data) { return write(data.text(), data.length()); }
    int getStatus() override;
    const TString& getErrorText() const override { return errorText_; }
    void close() override;
    int waitHandle() const override { return fd_; }

    // The peer address record is never filled on this platform: 0 and port 0.
    uint32_t getPeerAddress() const { return 0; }
    int getPeerPort() const { return 0; }
    const TString& getHost() const { return host_; }
    int getPort() const { return port_; }

    // Datagram and listening stubs: binding does nothing, the bound port is -1, there is never a
    // client waiting, and a datagram is never sent (0).
    void bindToPort(int) {}
    int getLocalPort() const { return -1; }
    TStreamSocket* acceptClient() { return nullptr; }
    int sendDatagram(const TString&, int, const TString&) { return 0; }

    struct PendingLookup;

private:
    void advanceConnect();
    void startConnect(uint32_t address);
    void fail(int status, const char* text);
    void closeDescriptor();

    int fd_ = -1;
    int status_ = statusNotOpened;
    TString errorText_;
    TString host_;
    int port_ = 0;
    std::shared_ptr<PendingLookup> lookup_;
};

// Bytes received and sent by every stream socket since the last exchange; the client's
// statistics read and reset them once a second.
int64_t exchangeBytesReceived(int64_t value);
int64_t exchangeBytesSent(int64_t value);
int64_t getBytesReceived();
int64_t getBytesSent();

// The IPv4 address (network order) of a name, or -1. Cached: a name is looked up again only
// when its last successful lookup is more than 3600 s old (by getAbsoluteTime); a name that
// fails is looked up again on every call. Blocks while it looks up; `open` calls it on a
// resolver thread.
int64_t resolveHostAddress(const TString& name);
// Tests: the lookup behind the cache (AF_INET getaddrinfo by default; null puts it back), and
// an empty cache.
using HostLookupFunction = int64_t (*)(const TString& name);
HostLookupFunction setHostLookupFunction(HostLookupFunction lookup);
void clearHostCache();

// Dotted text of an IPv4 address in network order.
TString addressToString(uint32_t address);
// The local host name ("" when unreadable), and the dotted address it resolves to ("" when it
// does not).
TString getLocalHostName();
TString getLocalIPAddress();
