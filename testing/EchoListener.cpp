/*
 * Runs an echo server on one thread built around poll. The constructor opens the listener and
 * starts serve(), which accepts connections, records what arrives and sends it back. Test-side
 * calls share the counters, text and flags with that thread under mutex_. To stop or drop
 * connections they set a flag first and then write to the wake pipe, so the thread finds the flag
 * set when poll returns.
 */
#include "testing/EchoListener.h"

#include "testing/LoopbackListener.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

namespace testing_support {

namespace {

constexpr size_t kReadChunk = 65536;

// Writes all of the bytes back, waiting for room as needed (the test reads them at its pace).
bool writeAll(int fd, const char* bytes, size_t size) {
    while (size > 0) {
        // MSG_NOSIGNAL makes a closed peer an error return here instead of a SIGPIPE that would
        // end the test program.
        const ssize_t sent = send(fd, bytes, size, MSG_NOSIGNAL);
        if (sent > 0) {
            bytes += sent;
            size -= static_cast<size_t>(sent);
            continue;
        }
        if (sent < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) {
            pollfd ready{fd, POLLOUT, 0};
            poll(&ready, 1, 100);
            continue;
        }
        return false;
    }
    return true;
}

}  // namespace

EchoListener::EchoListener() {
    // On failure no thread starts and port_ stays 0, which is what listening() reports.
    if (!openLoopbackListener(16, listenFd_, port_, wakeRead_, wakeWrite_)) return;
    thread_ = std::thread([this] { serve(); });
}

EchoListener::~EchoListener() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
    }
    wake();
    if (thread_.joinable()) thread_.join();
    // Only after the join, as the serving thread uses these descriptors without holding the lock.
    for (int fd : connections_) close(fd);
    closeLoopbackListener(listenFd_, wakeRead_, wakeWrite_);
}

void EchoListener::wake() {
    wakeLoopbackListener(wakeWrite_);
}

std::string EchoListener::received() {
    std::lock_guard<std::mutex> lock(mutex_);
    return received_;
}

int EchoListener::connectionCount() {
    std::lock_guard<std::mutex> lock(mutex_);
    return accepted_;
}

bool EchoListener::waitForBytes(size_t count, std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < deadline) {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            if (received_.size() >= count) return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
}

void EchoListener::dropConnections() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        dropping_ = true;
    }
    wake();
}

void EchoListener::serve() {
    std::vector<char> buffer(kReadChunk);
    for (;;) {
        // Rebuilt each round: slot 0 is the wake pipe, slot 1 the listener, and connections start
        // at slot 2.
        std::vector<pollfd> waits{{wakeRead_, POLLIN, 0}, {listenFd_, POLLIN, 0}};
        {
            std::lock_guard<std::mutex> lock(mutex_);
            if (stopping_) return;
            if (dropping_) {
                // Done before the connections are added to waits, so a closed descriptor is never
                // polled.
                for (int fd : connections_) close(fd);
                connections_.clear();
                dropping_ = false;
            }
            for (int fd : connections_) waits.push_back({fd, POLLIN, 0});
        }
        // A timeout or an error starts a new round, which looks at the flags again.
        if (poll(waits.data(), waits.size(), 1000) <= 0) continue;
        if (waits[0].revents & POLLIN) {
            char drain[64];
            // Empties the pipe, so several wakes cost one round; the read end is non-blocking,
            // which ends the loop.
            while (read(wakeRead_, drain, sizeof drain) > 0) {
            }
        }
        if (waits[1].revents & POLLIN) {
            const int fd = accept(listenFd_, nullptr, nullptr);
            if (fd >= 0) {
                std::lock_guard<std::mutex> lock(mutex_);
                connections_.push_back(fd);
                ++accepted_;
            }
        }
        // waits is a snapshot, so erasing from connections_ below doesn't disturb this loop. A
        // connection accepted just above waits for the next round.
        for (size_t i = 2; i < waits.size(); ++i) {
            if (!(waits[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
            const int fd = waits[i].fd;
            const ssize_t got = recv(fd, buffer.data(), buffer.size(), 0);
            if (got > 0) {
                {
                    std::lock_guard<std::mutex> lock(mutex_);
                    received_.append(buffer.data(), static_cast<size_t>(got));
                }
                if (writeAll(fd, buffer.data(), static_cast<size_t>(got))) continue;
            } else if (got < 0 && (errno == EAGAIN || errno == EINTR)) {
                continue;
            }
            // Reached when the peer closed (got is 0), on a receive error, or when the echo
            // failed.
            std::lock_guard<std::mutex> lock(mutex_);
            close(fd);
            std::erase(connections_, fd);
        }
    }
}

}  // namespace testing_support
