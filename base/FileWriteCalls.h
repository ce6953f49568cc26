// The system calls by which the file layer writes a file and puts it in place, gathered in one
// table so that a test can watch their order and make any of them fail.
//
// Private to the file layer: base/FileSystem.cpp and base/DeviceIdentifier.cpp call through it,
// their tests swap it for a recording fake for the length of a scope (testing/ScopedHooks.h).
// No other folder includes this header. Every entry starts as the real call; the table is only
// written by tests, while no other thread saves.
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

#include "base/TString.h"

struct FileWriteCalls {
    int (*open)(const char* path, int flags, mode_t mode);
    ssize_t (*write)(int fd, const void* bytes, size_t count);
    int (*fsync)(int fd);
    int (*close)(int fd);
    int (*rename)(const char* from, const char* to);
    // Opens the folder (O_RDONLY | O_DIRECTORY), flushes it and closes it; 0, or -1 with errno.
    int (*syncFolder)(const char* folder);

    FileWriteCalls();
};

FileWriteCalls& fileWriteCalls();

// Flushes a written file to the disk; false when that failed. A file system that cannot flush
// this kind of file (EINVAL) has nothing to wait for, and that is no failure.
bool flushFileToDisk(int fd);
// Flushes the folder that holds path (its part up to the last '/', or the current folder), after
// a new name was put there. Same rule for EINVAL. A failure logs "Couldn't flush the folder of
// <path>!" (colour (0.5, 0, 0), category "files") unless silent, and gives false.
bool flushFolderOf(const TString& path, bool silent);
