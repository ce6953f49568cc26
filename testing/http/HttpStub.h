// A loopback HTTP/1.0 server for tests, with scripted responses: it listens on 127.0.0.1 at an
// ephemeral port (never another address), records the text of every request it receives (up to
// and including the blank line that ends its header block) and answers each with the next
// response queued, raw bytes as they are, then closes the connection. With no response queued it
// answers defaultResponse. While held, requests are recorded but not answered until release(),
// so a test can keep connections open.
//
// One thread serves every connection; every member locks, so the test thread may queue, hold
// and read while it runs. It has no dependency beyond POSIX and the C++ library.
#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace testing_support {

class HttpStub {
public:
    HttpStub();
    ~HttpStub();
    HttpStub(const HttpStub&) = delete;
    HttpStub& operator=(const HttpStub&) = delete;

    // False when the socket could not be bound (then port() is 0).
    bool listening() const { return port_ != 0; }
    int port() const { return port_; }
    // "http://127.0.0.1:<port>" + path.
    std::string url(const std::string& path) const;

    // The raw bytes of the answer to the next request that has none yet.
    void respond(const std::string& raw);
    // An answer without end: head, then piece again and again as fast as the client takes it,
    // until the client closes the connection.
    void respondEndless(const std::string& head, const std::string& piece);
    // A response "HTTP/1.0 <status> <reason>", the header lines, "Content-Length" when withLength,
    // a blank line and the body.
    static std::string response(int status, const std::string& reason,
                                const std::vector<std::string>& headers, const std::string& body,
                                bool withLength = true);
    // Answered when nothing is queued: "HTTP/1.0 404 Not Found" without a body at first.
    void setDefaultResponse(const std::string& raw);

    // While held, requests wait unanswered; release answers them in arrival order.
    void hold();
    void release();

    // Every request's text so far, in arrival order.
    std::vector<std::string> requests();
    // Waits until at least count requests arrived; false after the timeout.
    bool waitForRequests(size_t count, std::chrono::milliseconds timeout = std::chrono::seconds(10));
    // Waits until every connection was answered and closed; false after the timeout.
    bool waitUntilIdle(std::chrono::milliseconds timeout = std::chrono::seconds(10));

private:
    struct Connection {
        int fd = -1;
        std::string received;
        bool recorded = false;
        std::string pendingOutput;
        // Sent again whenever pendingOutput runs out (an endless answer); empty for others.
        std::string repeat;
        bool answering = false;
    };
    struct Answer {
        std::string raw;
        std::string repeat;
    };
    void serve();
    void acceptConnections();
    // Reads what a connection sent, records its request once complete and starts its answer.
    void readFrom(Connection& connection);
    void answer(Connection& connection);
    // Writes what the socket takes; true once everything went (the connection is then closed).
    bool writeTo(Connection& connection);

    int listenFd_ = -1;
    int port_ = 0;
    int wakeRead_ = -1;
    int wakeWrite_ = -1;
    bool stopping_ = false;
    bool held_ = false;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<Answer> responses_;
    std::string defaultResponse_;
    std::vector<std::string> requests_;
    std::vector<Connection> connections_;
    std::thread thread_;
};

}  // namespace testing_support
