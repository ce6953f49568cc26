#include "testing/EchoListener.h"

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

void setNonBlocking(int fd) {
    const int flags = fcntl(fd, F_GETFL, 0);
    fcntl(fd, F_SETFL, flags | O_NONBLOCK);
}

// Writes all of the bytes back, waiting for room as needed (the test reads them at its pace).
bool writeAll(int fd, const char* bytes, size_t size) {
    while (size > 0) {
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
    listenFd_ = socket(AF_INET, SOCK_STREAM, 0);
    if (listenFd_ < 0) return;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = 0;
    socklen_t length = sizeof(address);
    int pipeFds[2];
    if (bind(listenFd_, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 ||
        listen(listenFd_, 16) != 0 ||
        getsockname(listenFd_, reinterpret_cast<sockaddr*>(&address), &length) != 0 || pipe(pipeFds) != 0) {
        close(listenFd_);
        listenFd_ = -1;
        return;
    }
    setNonBlocking(listenFd_);
    wakeRead_ = pipeFds[0];
    wakeWrite_ = pipeFds[1];
    setNonBlocking(wakeRead_);
    port_ = ntohs(address.sin_port);
    thread_ = std::thread([this] { serve(); });
}

EchoListener::~EchoListener() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
    }
    wake();
    if (thread_.joinable()) thread_.join();
    for (int fd : connections_) close(fd);
    if (listenFd_ >= 0) close(listenFd_);
    if (wakeRead_ >= 0) close(wakeRead_);
    if (wakeWrite_ >= 0) close(wakeWrite_);
}

void EchoListener::wake() {
    if (wakeWrite_ < 0) return;
    const char byte = 0;
    [[maybe_unused]] const ssize_t written = write(wakeWrite_, &byte, 1);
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
        std::vector<pollfd> waits{{wakeRead_, POLLIN, 0}, {listenFd_, POLLIN, 0}};
        {
            std::lock_guard<std::mutex> lock(mutex_);
            if (stopping_) return;
            if (dropping_) {
                for (int fd : connections_) close(fd);
                connections_.clear();
                dropping_ = false;
            }
            for (int fd : connections_) waits.push_back({fd, POLLIN, 0});
        }
        if (poll(waits.data(), waits.size(), 1000) <= 0) continue;
        if (waits[0].revents & POLLIN) {
            char drain[64];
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
            std::lock_guard<std::mutex> lock(mutex_);
            close(fd);
            std::erase(connections_, fd);
        }
    }
}

}  // namespace testing_support
