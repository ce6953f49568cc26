/*
 * Answers HTTP requests on a loopback port with canned responses, from one background thread that
 * polls all its connections. A connection is read until its header block is complete, recorded,
 * given the next queued response or the default one, written out and closed. Test threads queue
 * responses, hold answers and wait for progress through state guarded by one mutex, with a
 * condition variable announcing new requests and closed connections. Waking the listener cuts the
 * thread's poll short when the stub is released or destroyed.
 */
#include "testing/http/HttpStub.h"

#include "testing/LoopbackListener.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace testing_support {

namespace {

constexpr size_t kReadChunk = 65536;
// A request larger than this is answered as it is (a test that sends garbage still ends).
constexpr size_t kMaxRequest = 1 << 20;

// The end of the header block (after its blank line), or npos.
size_t headerEnd(const std::string& text) {
    // Both line endings are accepted and the earlier blank line wins. For "GET / HTTP/1.0\r\n\r\n"
    // the match is at 14, so the end is 18.
    const size_t crlf = text.find("\r\n\r\n");
    const size_t lf = text.find("\n\n");
    if (crlf == std::string::npos && lf == std::string::npos) return std::string::npos;
    if (crlf == std::string::npos) return lf + 2;
    if (lf == std::string::npos) return crlf + 4;
    return crlf + 4 < lf + 2 ? crlf + 4 : lf + 2;
}

}  // namespace

HttpStub::HttpStub() : defaultResponse_("HTTP/1.0 404 Not Found\r\nContent-Length: 0\r\n\r\n") {
    // When the listener cannot be opened no thread is started, which is why the destructor tests
    // joinable().
    if (!openLoopbackListener(64, listenFd_, port_, wakeRead_, wakeWrite_)) return;
    thread_ = std::thread([this] { serve(); });
}

HttpStub::~HttpStub() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
    }
    // The flag is set before the wake-up, so the thread sees it as soon as poll returns.
    wakeLoopbackListener(wakeWrite_);
    if (thread_.joinable()) thread_.join();
    // No lock is needed once the thread has been joined, as nothing else changes the connections.
    // Closing these sockets earlier would pull them from under its poll.
    for (Connection& connection : connections_) close(connection.fd);
    closeLoopbackListener(listenFd_, wakeRead_, wakeWrite_);
}

std::string HttpStub::url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(port_) + path;
}

void HttpStub::respond(const std::string& raw) {
    std::lock_guard<std::mutex> lock(mutex_);
    responses_.push_back({raw, std::string()});
}

void HttpStub::respondEndless(const std::string& head, const std::string& piece) {
    std::lock_guard<std::mutex> lock(mutex_);
    responses_.push_back({head, piece});
}

std::string HttpStub::response(int status, const std::string& reason, const std::vector<std::string>& headers,
                               const std::string& body, bool withLength) {
    std::string text = "HTTP/1.0 " + std::to_string(status) + " " + reason + "\r\n";
    for (const std::string& header : headers) text += header + "\r\n";
    // Without a length, the client learns where the body ends only from the connection closing.
    if (withLength) text += "Content-Length: " + std::to_string(body.size()) + "\r\n";
    text += "\r\n";
    return text + body;
}

void HttpStub::setDefaultResponse(const std::string& raw) {
    std::lock_guard<std::mutex> lock(mutex_);
    defaultResponse_ = raw;
}

void HttpStub::hold() {
    std::lock_guard<std::mutex> lock(mutex_);
    // Holds back only answers not yet begun: requests are still read and recorded, and a response
    // already being written continues.
    held_ = true;
}

void HttpStub::release() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        held_ = false;
    }
    wakeLoopbackListener(wakeWrite_);
}

std::vector<std::string> HttpStub::requests() {
    std::lock_guard<std::mutex> lock(mutex_);
    return requests_;
}

bool HttpStub::waitForRequests(size_t count, std::chrono::milliseconds timeout) {
    std::unique_lock<std::mutex> lock(mutex_);
    // The predicate is checked first, so requests that arrived before the call count; on timeout
    // the result is whether enough had come by then.
    return changed_.wait_for(lock, timeout, [&] { return requests_.size() >= count; });
}

bool HttpStub::waitUntilIdle(std::chrono::milliseconds timeout) {
    std::unique_lock<std::mutex> lock(mutex_);
    // Also true before the first connection is accepted, so wait for the request first when one is
    // expected.
    return changed_.wait_for(lock, timeout, [&] { return connections_.empty(); });
}

void HttpStub::serve() {
    for (;;) {
        std::vector<pollfd> fds;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            if (stopping_) return;
            fds.push_back({wakeRead_, POLLIN, 0});
            fds.push_back({listenFd_, POLLIN, 0});
            for (const Connection& connection : connections_) {
                // An answering connection waits for room to write; asking for input there would
                // wake the loop for data it no longer reads.
                const short events = connection.answering ? POLLOUT : POLLIN;
                fds.push_back({connection.fd, events, 0});
            }
        }
        // A short timeout: a held connection's release or a new response is picked up soon.
        poll(fds.data(), fds.size(), 20);
        char drain[64];
        while (read(wakeRead_, drain, sizeof(drain)) > 0) {
        }
        // Has to come before the lock below, because it takes the same non-recursive mutex itself.
        acceptConnections();
        std::lock_guard<std::mutex> lock(mutex_);
        if (stopping_) return;
        for (size_t i = 0; i < connections_.size();) {
            Connection& connection = connections_[i];
            if (!connection.answering) readFrom(connection);
            // Reading, answering and writing can all happen in one round, so a short exchange
            // needs no further poll.
            if (connection.recorded && !connection.answering && !held_) answer(connection);
            if (connection.answering && writeTo(connection)) {
                close(connection.fd);
                connections_.erase(connections_.begin() + static_cast<std::ptrdiff_t>(i));
                changed_.notify_all();
                // The erase moved the next connection into slot i, so the index must not advance.
                continue;
            }
            ++i;
        }
    }
}

void HttpStub::acceptConnections() {
    for (;;) {
        const int fd = accept(listenFd_, nullptr, nullptr);
        if (fd < 0) return;
        setNonBlocking(fd);
        std::lock_guard<std::mutex> lock(mutex_);
        Connection connection;
        connection.fd = fd;
        connections_.push_back(std::move(connection));
    }
}

void HttpStub::readFrom(Connection& connection) {
    char buffer[kReadChunk];
    for (;;) {
        const ssize_t got = recv(connection.fd, buffer, sizeof(buffer), 0);
        // Ends both when nothing more is waiting and when the peer has closed; what was received
        // so far is still examined.
        if (got <= 0) break;
        connection.received.append(buffer, static_cast<size_t>(got));
    }
    // A held connection keeps being drained, but its request is recorded only once.
    if (connection.recorded) return;
    const size_t end = headerEnd(connection.received);
    if (end == std::string::npos && connection.received.size() < kMaxRequest) return;
    connection.recorded = true;
    // Only the header block is recorded, blank line included; body bytes are left out. Input that
    // reaches 1048576 bytes without a blank line is recorded whole.
    requests_.push_back(end == std::string::npos ? connection.received : connection.received.substr(0, end));
    changed_.notify_all();
}

void HttpStub::answer(Connection& connection) {
    // The response is taken when answering starts, not when the request arrives, so one queued
    // during a hold is still used.
    if (!responses_.empty()) {
        connection.pendingOutput = responses_.front().raw;
        connection.repeat = responses_.front().repeat;
        responses_.pop_front();
    } else {
        connection.pendingOutput = defaultResponse_;
    }
    connection.answering = true;
}

bool HttpStub::writeTo(Connection& connection) {
    for (;;) {
        // With a repeat piece the output is refilled each time it runs out, so such a response
        // ends only when sending fails, for example after the client closes.
        if (connection.pendingOutput.empty()) {
            if (connection.repeat.empty()) break;
            connection.pendingOutput = connection.repeat;
        }
        // MSG_NOSIGNAL turns a write to a closed connection into an error instead of a SIGPIPE
        // that would end the test process.
        const ssize_t sent = send(connection.fd, connection.pendingOutput.data(),
                                  connection.pendingOutput.size(), MSG_NOSIGNAL);
        // True tells the caller to close the connection. A full socket buffer gives false, and the
        // unsent rest stays in pendingOutput for the next round.
        if (sent < 0) return errno != EAGAIN && errno != EWOULDBLOCK;
        connection.pendingOutput.erase(0, static_cast<size_t>(sent));
    }
    return true;
}

}  // namespace testing_support
