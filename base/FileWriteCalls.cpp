/*
 * Hands each call straight to the system function of the same name and builds two retrying flushes
 * on top. The flushes go through fileWriteCalls() instead of the system itself, so an installed
 * replacement sees them as well. They choose between retry, success and failure by errno, so an
 * implementation that returns an error must leave errno set.
 */
#include "base/FileWriteCalls.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "base/Log.h"

int FileWriteCalls::open(const char* path, int flags, mode_t mode) {
    return ::open(path, flags, mode);
}

ssize_t FileWriteCalls::write(int fd, const void* bytes, size_t count) {
    return ::write(fd, bytes, count);
}

int FileWriteCalls::fsync(int fd) {
    return ::fsync(fd);
}

int FileWriteCalls::close(int fd) {
    return ::close(fd);
}

int FileWriteCalls::rename(const char* from, const char* to) {
    return ::rename(from, to);
}

int FileWriteCalls::syncFolder(const char* folder) {
    int fd = ::open(folder, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return -1;
    int result = ::fsync(fd);
    // close may overwrite errno, and flushFolderOf reads it to tell EINTR and EINVAL from a real
    // failure, so the value left by fsync is put back.
    int saved = errno;
    ::close(fd);
    errno = saved;
    return result;
}

bool flushFileToDisk(int fd) {
    for (;;) {
        if (fileWriteCalls().fsync(fd) == 0) return true;
        // A signal cut the flush short, which says nothing about the disk, so it is tried again.
        if (errno == EINTR) continue;
        return errno == EINVAL;
    }
}

bool flushFolderOf(const TString& path, bool silent) {
    int slash = -1;
    const char* text = path.text();
    for (int i = path.length() - 1; i >= 0; --i) {
        if (text[i] == '/') {
            slash = i;
            break;
        }
    }
    // The folder keeps its final '/' ("/" for a file at the root); a bare name lies in the
    // current folder.
    TString folder = slash < 0 ? TString(".") : path.subString(0, slash + 1);
    for (;;) {
        if (fileWriteCalls().syncFolder(folder.text()) == 0) return true;
        if (errno == EINTR) continue;
        if (errno == EINVAL) return true;
        if (!silent) logFailure("Couldn't flush the folder of " + path + "!", "files");
        return false;
    }
}
