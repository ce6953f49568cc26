// A loopback TCP echo server for tests: it listens on 127.0.0.1 at an ephemeral port (never
// another address), writes every byte a connection sends straight back to it, and keeps what
// each connection sent. dropConnections closes every open connection from the server's side, so
// a test can watch the client notice a peer that went away.
//
// One thread serves every connection; every member locks, so the test thread may read while it
// runs. It has no dependency beyond POSIX and the C++ library.
#pragma once

#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace testing_support {

class EchoListener {
public:
    EchoListener();
    ~EchoListener();
    EchoListener(const EchoListener&) = delete;
    EchoListener& operator=(const EchoListener&) = delete;

    // False when the socket could not be bound (then port() is 0).
    bool listening() const { return port_ != 0; }
    int port() const { return port_; }

    // Everything received so far, over every connection, in arrival order.
    std::string received();
    // Connections accepted so far.
    int connectionCount();
    // Waits until at least count bytes arrived; false after the timeout.
    bool waitForBytes(size_t count, std::chrono::milliseconds timeout = std::chrono::seconds(10));
    // Closes every open connection; new ones are still accepted.
    void dropConnections();

private:
    void serve();
    void wake();

    int listenFd_ = -1;
    int port_ = 0;
    int wakeRead_ = -1;
    int wakeWrite_ = -1;
    bool stopping_ = false;
    bool dropping_ = false;
    std::mutex mutex_;
    std::string received_;
    int accepted_ = 0;
    std::vector<int> connections_;
    std::thread thread_;
};

}  // namespace testing_support
