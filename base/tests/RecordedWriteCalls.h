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
#include "testing/ScopedSeam.h"

namespace write_calls_test {

class RecordedWriteCalls final : public FileWriteCalls {
public:
    explicit RecordedWriteCalls(std::string failing = std::string(), int error = EIO)
        : failing_(std::move(failing)), error_(error) {}
    RecordedWriteCalls(const RecordedWriteCalls&) = delete;
    RecordedWriteCalls& operator=(const RecordedWriteCalls&) = delete;

    const std::vector<std::string>& names() const { return names_; }
    // The folders given to syncFolder, in order.
    const std::vector<std::string>& folders() const { return folders_; }

    int open(const char* path, int flags, mode_t mode) override {
        if (note("open")) return -1;
        int fd = FileWriteCalls::open(path, flags, mode);
        openedFd_ = fd;
        return fd;
    }
    ssize_t write(int fd, const void* bytes, size_t count) override {
        return note("write", fd) ? -1 : FileWriteCalls::write(fd, bytes, count);
    }
    int fsync(int fd) override { return note("fsync", fd) ? -1 : FileWriteCalls::fsync(fd); }
    int close(int fd) override {
        // The system's close frees the descriptor even when it reports a failure.
        bool fails = note("close", fd);
        int result = FileWriteCalls::close(fd);
        if (!fails) return result;
        errno = error_;
        return -1;
    }
    int rename(const char* from, const char* to) override {
        return note("rename") ? -1 : FileWriteCalls::rename(from, to);
    }
    int syncFolder(const char* folder) override {
        folders_.push_back(folder);
        return note("syncFolder") ? -1 : FileWriteCalls::syncFolder(folder);
    }

private:
    // Notes the step; true when it is the one to fail (errno is then set).
    bool note(const std::string& name, int fd = -1) {
        names_.push_back(fd >= 0 && fd != openedFd_ ? name + "(other fd)" : name);
        if (name != failing_) return false;
        errno = error_;
        return true;
    }

    std::string failing_;
    int error_;
    int openedFd_ = -1;
    std::vector<std::string> names_;
    std::vector<std::string> folders_;
    // Last: the recorder is complete before it answers.
    ScopedSeam<FileWriteCalls> seam_{*this};
};

}  // namespace write_calls_test
