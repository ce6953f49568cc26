// The replacing save of a 64 KB file, flushed so that it survives a power cut, against the same
// bytes written and renamed into place without any flush.
//
// - saveBytesToFile mode 0: temporary file beside the target, write, fsync, close, rename, fsync
//   of the folder.
// - The reference: open a temporary file, write, close, rename over the target; no flush.
//
// Saves are rare (options, the login record, a script's file): the flushes are what a save must
// cost, and the ratio only shows what they cost on this disk; there is no goal.
//
// Both rows write into a fresh folder beside the program (the build folder), not /tmp, which is
// often a memory file system where a flush costs nothing and the ratio would mean nothing. A flush
// waits for the disk rather than working, so the rows are timed by the clock on the wall.
// Its timings are wall-clock times and vary with whatever else uses the disk.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>

#include "base/FileSystem.h"

namespace {

constexpr size_t saveSize = 64 * 1024;

std::string makeBytes() {
    std::string bytes(saveSize, '\0');
    unsigned x = 12345;
    for (char& c : bytes) {
        x = x * 1103515245u + 12345u;
        c = static_cast<char>(x >> 24);
    }
    return bytes;
}

// A folder made once beside the program and removed with everything in it at exit.
const std::string& saveFolder() {
    struct Folder {
        std::string path;
        Folder() {
            std::error_code error;
            std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", error);
            std::string pattern =
                (error ? std::string(".") : exe.parent_path().string()) + "/base_save.XXXXXX";
            if (::mkdtemp(pattern.data())) path = pattern + "/";
        }
        ~Folder() {
            std::error_code error;
            if (!path.empty()) std::filesystem::remove_all(path, error);
        }
    };
    static Folder folder;
    return folder.path;
}

std::string readAll(const std::string& path) {
    std::string bytes;
    FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) return bytes;
    char chunk[8192];
    size_t got;
    while ((got = std::fread(chunk, 1, sizeof chunk, file)) > 0) bytes.append(chunk, got);
    std::fclose(file);
    return bytes;
}

bool writeAll(int fd, const char* bytes, size_t count) {
    while (count > 0) {
        ssize_t written = ::write(fd, bytes, count);
        if (written <= 0) return false;
        bytes += written;
        count -= static_cast<size_t>(written);
    }
    return true;
}

// The reference: the same bytes put in place by rename, without a flush.
bool writeAndRename(const std::string& target, const std::string& bytes) {
    const std::string temporary = target + ".tmp";
    int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) return false;
    bool ok = writeAll(fd, bytes.data(), bytes.size());
    ok = ::close(fd) == 0 && ok;
    return ok && ::rename(temporary.c_str(), target.c_str()) == 0;
}

// Checks what one save leaves (the bytes in place, nothing beside them) before anything is timed.
bool leavesExactly(const std::string& target, const std::string& bytes) {
    std::error_code error;
    int entries = 0;
    for (auto it = std::filesystem::directory_iterator(saveFolder(), error);
         !error && it != std::filesystem::directory_iterator(); it.increment(error)) {
        ++entries;
    }
    return !error && entries == 1 && readAll(target) == bytes;
}

void BM_SaveReplacingFlushed(benchmark::State& state) {
    const std::string bytes = makeBytes();
    const std::string target = saveFolder() + "saved.bin";
    const TString path(target.c_str());
    const int count = static_cast<int>(bytes.size());
    if (saveFolder().empty() || !saveBytesToFile(path, bytes.data(), count, 0) ||
        !leavesExactly(target, bytes)) {
        state.SkipWithError("the save did not leave the bytes in place");
        return;
    }
    for (auto _ : state) {
        if (!saveBytesToFile(path, bytes.data(), count, 0)) state.SkipWithError("save failed");
    }
    std::remove(target.c_str());
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(saveSize));
}
BENCHMARK(BM_SaveReplacingFlushed)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_WriteRename_Reference(benchmark::State& state) {
    const std::string bytes = makeBytes();
    const std::string target = saveFolder() + "reference.bin";
    if (saveFolder().empty() || !writeAndRename(target, bytes) || !leavesExactly(target, bytes)) {
        state.SkipWithError("write and rename did not leave the bytes in place");
        return;
    }
    for (auto _ : state) {
        if (!writeAndRename(target, bytes)) state.SkipWithError("write and rename failed");
    }
    std::remove(target.c_str());
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(saveSize));
}
BENCHMARK(BM_WriteRename_Reference)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace
