// The set-up the loopback test servers share: a listening TCP socket on 127.0.0.1 at an ephemeral
// port, and a pipe whose write end wakes the serving thread's poll. Header-only, so the HTTP
// stub, built in every configuration, needs no test library.
#pragma once

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace testing_support {

inline void setNonBlocking(int fd) {
    const int flags = fcntl(fd, F_GETFL, 0);
    fcntl(fd, F_SETFL, flags | O_NONBLOCK);
}

// The listening socket and the wake pipe's read end are non-blocking. False, with nothing left
// open, when any step fails.
inline bool openLoopbackListener(int backlog, int& listenFd, int& port, int& wakeRead, int& wakeWrite) {
    listenFd = socket(AF_INET, SOCK_STREAM, 0);
    if (listenFd < 0) return false;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = 0;
    socklen_t length = sizeof(address);
    int pipeFds[2];
    if (bind(listenFd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 ||
        listen(listenFd, backlog) != 0 ||
        getsockname(listenFd, reinterpret_cast<sockaddr*>(&address), &length) != 0 || pipe(pipeFds) != 0) {
        close(listenFd);
        listenFd = -1;
        return false;
    }
    setNonBlocking(listenFd);
    wakeRead = pipeFds[0];
    wakeWrite = pipeFds[1];
    setNonBlocking(wakeRead);
    port = ntohs(address.sin_port);
    return true;
}

// One byte down the wake pipe (nothing once it is closed).
inline void wakeLoopbackListener(int wakeWrite) {
    if (wakeWrite < 0) return;
    const char byte = 0;
    [[maybe_unused]] const ssize_t written = write(wakeWrite, &byte, 1);
}

inline void closeLoopbackListener(int listenFd, int wakeRead, int wakeWrite) {
    if (listenFd >= 0) close(listenFd);
    if (wakeRead >= 0) close(wakeRead);
    if (wakeWrite >= 0) close(wakeWrite);
}

}  // namespace testing_support
