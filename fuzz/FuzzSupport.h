// Shared pieces of the fuzz targets: the bytes as an engine string, a private temporary folder
// set up as the data and user folders, and a loud stop for a broken property.
#pragma once

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "base/FileSystem.h"
#include "base/FolderScan.h"
#include "base/TString.h"
#include "base/hooks.h"

namespace fuzz_support {

inline TString toText(const uint8_t* data, size_t size) {
    return TString(reinterpret_cast<const char*>(data), static_cast<int>(size));
}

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
