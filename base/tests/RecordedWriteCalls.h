// A recording fake of the file layer's write calls (base/FileWriteCalls.h) for the length of a
// scope: every call is noted and passed on to the real one, except the step chosen to fail, which
// fails with the chosen errno as the system's call would.
//
//   RecordedWriteCalls calls;            // or RecordedWriteCalls calls("fsync", EIO);
//   saveBytesToFile(...);
//   calls.names()                        // {"open", "write", "fsync", "close", "rename", "syncFolder"}
//
// A step that concerns the descriptor the last open gave is named plainly ("fsync"); one on any
// other descriptor is marked ("fsync(other fd)"), so that a flush of the wrong file shows. One
// recorder at a time.
#pragma once

#include <cerrno>
#include <string>
#include <utility>
#include <vector>

#include "base/FileWriteCalls.h"
#include "testing/ScopedHooks.h"

namespace write_calls_test {

class RecordedWriteCalls {
public:
    explicit RecordedWriteCalls(std::string failing = std::string(), int error = EIO)
        : failing_(std::move(failing)), error_(error) {
        active_ = this;
        fileWriteCalls().open = open;
        fileWriteCalls().write = write;
        fileWriteCalls().fsync = fsync;
        fileWriteCalls().close = close;
        fileWriteCalls().rename = rename;
        fileWriteCalls().syncFolder = syncFolder;
    }
    ~RecordedWriteCalls() { active_ = nullptr; }
    RecordedWriteCalls(const RecordedWriteCalls&) = delete;
    RecordedWriteCalls& operator=(const RecordedWriteCalls&) = delete;

    const std::vector<std::string>& names() const { return names_; }
    // The folders given to syncFolder, in order.
    const std::vector<std::string>& folders() const { return folders_; }

private:
    static const FileWriteCalls& real() {
        static const FileWriteCalls calls;
        return calls;
    }
    // Notes the step; true when it is the one to fail (errno is then set).
    static bool note(const std::string& name, int fd = -1) {
        RecordedWriteCalls& self = *active_;
        self.names_.push_back(fd >= 0 && fd != self.openedFd_ ? name + "(other fd)" : name);
        if (name != self.failing_) return false;
        errno = self.error_;
        return true;
    }
    static int open(const char* path, int flags, mode_t mode) {
        if (note("open")) return -1;
        int fd = real().open(path, flags, mode);
        active_->openedFd_ = fd;
        return fd;
    }
    static ssize_t write(int fd, const void* bytes, size_t count) {
        return note("write", fd) ? -1 : real().write(fd, bytes, count);
    }
    static int fsync(int fd) { return note("fsync", fd) ? -1 : real().fsync(fd); }
    static int close(int fd) {
        // The system's close frees the descriptor even when it reports a failure.
        bool fails = note("close", fd);
        int result = real().close(fd);
        if (!fails) return result;
        errno = active_->error_;
        return -1;
    }
    static int rename(const char* from, const char* to) {
        return note("rename") ? -1 : real().rename(from, to);
    }
    static int syncFolder(const char* folder) {
        active_->folders_.push_back(folder);
        return note("syncFolder") ? -1 : real().syncFolder(folder);
    }

    static inline RecordedWriteCalls* active_ = nullptr;
    ScopedHooks<FileWriteCalls> scope_{fileWriteCalls()};
    std::string failing_;
    int error_;
    int openedFd_ = -1;
    std::vector<std::string> names_;
    std::vector<std::string> folders_;
};

}  // namespace write_calls_test
