// The system calls by which the file layer writes a file and puts it in place, gathered behind
// one seam (base/Seam.h) so that a test can watch their order and make any of them fail.
//
// Private to the file layer: base/FileSystem.cpp and base/DeviceIdentifier.cpp call through it,
// their tests put a recording subclass in its place for the length of a scope
// (testing/ScopedSeam.h). No other folder includes this header and no folder provides it: the
// interface's bodies are the real calls, and only tests install another, while no other thread
// saves.
//
// A replacing save that must survive a power cut runs, in this order:
//   open (the temporary file beside the target), write..., fsync, close, rename over the target,
//   syncFolder (the target's folder)
// The file's fsync puts its bytes on the disk before its name can point at them; the folder's
// puts the new name itself there, so that after a power cut the target holds either all of the
// old bytes or all of the new ones.
#pragma once

#include <sys/types.h>

#include <cstddef>

#include "base/Seam.h"
#include "base/TString.h"

class FileWriteCalls {
public:
    virtual ~FileWriteCalls() = default;
    // The system's calls of the same names.
    virtual int open(const char* path, int flags, mode_t mode);
    virtual ssize_t write(int fd, const void* bytes, size_t count);
    virtual int fsync(int fd);
    virtual int close(int fd);
    virtual int rename(const char* from, const char* to);
    // Opens the folder (O_RDONLY | O_DIRECTORY), flushes it and closes it; 0, or -1 with errno.
    virtual int syncFolder(const char* folder);
};

inline FileWriteCalls& fileWriteCalls() {
    return Seam<FileWriteCalls>::get();
}

// Flushes a written file to the disk; false when that failed. A file system that cannot flush
// this kind of file (EINVAL) has nothing to wait for, and that is no failure.
bool flushFileToDisk(int fd);
// Flushes the folder that holds path (its part up to the last '/', or the current folder), after
// a new name was put there. Same rule for EINVAL. A failure logs "Couldn't flush the folder of
// <path>!" (colour (0.5, 0, 0), category "files") unless silent, and gives false.
bool flushFolderOf(const TString& path, bool silent);
