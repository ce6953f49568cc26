// Shared pieces of the fuzz targets: the bytes as an engine string, a private temporary folder
// set up as the data and user folders, a clock the input moves, and a loud stop for a broken
// property.
#pragma once

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "base/Clock.h"
#include "base/FileSystem.h"
#include "base/FolderScan.h"
#include "base/TString.h"
#include "base/hooks.h"

namespace fuzz_support {

// A clock that stands still until the target moves it (seconds since 2001, as every clock).
class FuzzClock : public ClockSource {
public:
    double absoluteTime() override { return now; }
    int64_t unixTime() override { return int64_t(now + kUnixTimeOf2001); }
    double now = 1000;
};

inline TString toText(const uint8_t* data, size_t size) {
    return TString(reinterpret_cast<const char*>(data), static_cast<int>(size));
}

// Reads a fuzz input as a stream of values. A read that asks for more than is left gives zero
// (an empty text), ends the stream and clears ok().
class ByteReader {
public:
    ByteReader(const uint8_t* data, size_t size) : data_(data), size_(size) {}
    bool more() const { return at_ < size_; }
    bool has(size_t n) const { return size_ - at_ >= n; }
    bool ok() const { return ok_; }
    template <typename T>
    T value() {
        T v{};
        if (!has(sizeof v)) {
            ok_ = false;
            at_ = size_;
            return v;
        }
        std::memcpy(&v, data_ + at_, sizeof v);
        at_ += sizeof v;
        return v;
    }
    uint8_t byte() { return value<uint8_t>(); }
    int32_t int32() { return value<int32_t>(); }
    double number() { return value<double>(); }
    // A length byte, then that many bytes.
    TString text() {
        const size_t n = byte();
        if (!has(n)) {
            ok_ = false;
            at_ = size_;
            return TString();
        }
        TString out(reinterpret_cast<const char*>(data_ + at_), static_cast<int>(n));
        at_ += n;
        return out;
    }

private:
    const uint8_t* data_;
    size_t size_;
    size_t at_ = 0;
    bool ok_ = true;
};

// Stops the run with the reason; libFuzzer keeps the input as a crash.
[[noreturn]] inline void fail(const char* what, const std::string& detail) {
    std::fprintf(stderr, "fuzz property broken: %s\n%s\n", what, detail.c_str());
    std::abort();
}

// One temporary folder per process, holding "data/" and "user/", which become the engine's
// data folders the first time it is asked for. The folder stays after the run (the fuzzer
// rewrites the same few files in it); it is under the system's temporary folder.
inline const std::string& scratchFolder() {
    static const std::string folder = [] {
        const char* tmp = std::getenv("TMPDIR");
        std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/kelno-fuzz-XXXXXX";
        if (!mkdtemp(pattern.data())) {
            std::perror("mkdtemp");
            std::abort();
        }
        std::string root = pattern + "/";
        setDataFolders(TString((root + "data").c_str()), TString((root + "user").c_str()));
        createFoldersForFile(TString((root + "data/x").c_str()));
        createFoldersForFile(TString((root + "user/x").c_str()));
        return root;
    }();
    return folder;
}

// Writes the bytes to a file below the scratch folder, replacing the earlier contents; the
// full path.
inline std::string writeScratchFile(const std::string& relativePath, const uint8_t* data, size_t size) {
    const std::string path = scratchFolder() + relativePath;
    createFoldersForFile(TString(path.c_str()));
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) {
        std::perror(path.c_str());
        std::abort();
    }
    if (size > 0 && std::fwrite(data, 1, size, file) != size) std::abort();
    std::fclose(file);
    return path;
}

}  // namespace fuzz_support

// For targets that find faces through fontconfig: its reading of its configuration (once for the
// process) keeps a few blocks that its own clean-up at exit does not give back; they are not the
// engine's. Written once at file scope of the target. The replay program holds every target and
// says it once for all of them (replay/ReplayMain.cpp), as the sanitizers take one such answer.
#define KELNO_FUZZ_FONTCONFIG_SUPPRESSIONS "leak:libfontconfig.so\n"
#ifdef KELNO_FUZZ_REPLAY_PROGRAM
#define KELNO_FUZZ_FONTCONFIG_LEAKS_ARE_NOT_OURS
#else
#define KELNO_FUZZ_FONTCONFIG_LEAKS_ARE_NOT_OURS           \
    extern "C" const char* __lsan_default_suppressions() { \
        return KELNO_FUZZ_FONTCONFIG_SUPPRESSIONS;         \
    }
#endif
