// The file-name index against plain references.
//
// - findFileEntry over an index of 100000 names (queries in another letter case) against
//   std::unordered_map keyed by the case-folded name, the query folded per lookup.
//   Goal: at most 1.5 times the reference.
// - Start-up: filling the index from a "FILENAMECACHE.txt" of 100000 lines against the full
//   scan of the same tree (100000 files in 1000 folders). Goal: at most 0.5 times the scan.
// - Reading every member of a 10000-member zip by name through the index against one
//   sequential minizip pass that reads each member into a new string. Goal: at most 1.3 times
//   the reference.
#include <benchmark/benchmark.h>
#include <minizip/unzip.h>
#include <minizip/zip.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

#include "base/FileIndex.h"
#include "base/FileNameCache.h"
#include "base/FolderScan.h"
#include "base/Log.h"
#include "base/TByteBuffer.h"
#include "base/THashList.h"
#include "base/hooks.h"

namespace {

namespace fs = std::filesystem;

// mkdtemp overwrites the six X characters in place, so the pattern must be a writable string that
// ends with them. The result carries a trailing slash because callers append file names directly.
std::string makeTempFolder(const char* tag) {
    std::string pattern =
        (fs::temp_directory_path() / (std::string("kelno-bench-") + tag + "-XXXXXX")).string();
    char* made = ::mkdtemp(pattern.data());
    // Without the folder there is nothing to measure, so the program stops.
    if (!made) std::abort();
    return std::string(made) + "/";
}

// Folders made here are removed when the program ends.
struct TempFolders {
    std::vector<std::string> paths;
    ~TempFolders() {
        // With an error_code, remove_all reports file system errors there instead of throwing, and
        // an exception leaving this destructor would end the program.
        std::error_code ignored;
        for (const std::string& path : paths) fs::remove_all(path, ignored);
    }
    // Returns a copy, since a later push_back may move the stored strings and leave a reference
    // dangling.
    std::string make(const char* tag) {
        paths.push_back(makeTempFolder(tag));
        return paths.back();
    }
};
TempFolders tempFolders;

// Names shaped like the engine's files.
std::vector<std::string> makeFileNames(int n) {
    // The fixed seed gives the same names on each call. As i is the only run of digits in a name,
    // names stay distinct even after case folding.
    std::mt19937 random(4321);
    static const char* extensions[] = {".png", ".nw", ".gif", ".txt", ".wav", ".kani", ".gani", ".ogg"};
    std::vector<std::string> names;
    names.reserve(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        std::string stem;
        switch (i % 4) {
            case 0:
                stem = "head" + std::to_string(i);
                break;
            case 1:
                stem = "level_" + std::to_string(i);
                break;
            case 2:
                stem = "Gui_Icon" + std::to_string(i);
                break;
            default: {
                // Gives 4 to 12 letters before the number.
                int length = 4 + static_cast<int>(random() % 9);
                for (int k = 0; k < length; ++k) stem += static_cast<char>('a' + random() % 26);
                stem += std::to_string(i);
            }
        }
        // The modulus must match the number of entries in extensions.
        names.push_back(stem + extensions[random() % 8]);
    }
    return names;
}

std::string flipCase(std::string name) {
    for (char& c : name) {
        if (c >= 'a' && c <= 'z') {
            c = static_cast<char>(c - 32);
        } else if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c + 32);
        }
    }
    return name;
}

// The reference map uses the standard case-sensitive hash and equality, so it ignores case only
// because both the stored keys and the queries pass through here.
std::string folded(const std::string& name) {
    std::string out = name;
    for (char& c : out) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
    }
    return out;
}

void quietLog() {
    // The three data builders each call this first, and the flag lets only the first call change
    // the log setting.
    static bool done = false;
    if (done) return;
    done = true;
    setLogToConsole(false);
}

// --- lookup ----------------------------------------------------------------------------------

constexpr int kLookupNames = 100000;

// Each query is kept as a TString and as a std::string, so neither benchmark pays for a conversion
// while it is timed.
struct LookupData {
    std::vector<TString> queries;
    std::vector<std::string> stdQueries;
    std::unordered_map<std::string, void*> reference;
};

// Built by the first caller and kept for the rest of the run. The index it fills is global and is
// filled only once, so the lookup benchmark has to run before the zip benchmark, which clears that
// index. The registration order gives this.
LookupData& lookupData() {
    static LookupData* data = [] {
        quietLog();
        auto* d = new LookupData();
        std::vector<std::string> names = makeFileNames(kLookupNames);
        clearFileIndex();
        TString folder("/data/levels/");
        for (const std::string& name : names) {
            TResourceObject* entry = registerFile(nullptr, folder, TString(name.c_str()), 100, 1000, true);
            // Both sides lead to the same entry object, so the rows differ only in how it is
            // found.
            d->reference.emplace(folded(name), entry);
        }
        std::mt19937 random(99);
        // 4096 is a power of two so that the benchmarks can wrap with & 4095: step 4097 uses query
        // 1. Changing the count means changing the mask in both. The random picks, which may
        // repeat, spread the queries over the whole index.
        for (int i = 0; i < 4096; ++i) {
            std::string query = flipCase(names[random() % names.size()]);
            d->queries.emplace_back(query.c_str());
            d->stdQueries.push_back(query);
        }
        return d;
    }();
    return *data;
}

void BM_FindFileEntry(benchmark::State& state) {
    LookupData& d = lookupData();
    size_t i = 0;
    for (auto _ : state) {
        TResourceObject* entry = findFileEntry(d.queries[i & 4095], 1);
        benchmark::DoNotOptimize(entry);
        ++i;
    }
}
BENCHMARK(BM_FindFileEntry);

void BM_FindFileEntry_ReferenceUnorderedMap(benchmark::State& state) {
    LookupData& d = lookupData();
    size_t i = 0;
    for (auto _ : state) {
        auto it = d.reference.find(folded(d.stdQueries[i & 4095]));
        benchmark::DoNotOptimize(it);
        ++i;
    }
}
BENCHMARK(BM_FindFileEntry_ReferenceUnorderedMap);

// --- start-up ----------------------------------------------------------------------------------

constexpr int kTreeFolders = 1000;
// With 1000 folders this needs 100000 names. File k of folder f takes name f * 100 + k, so the
// last one is 999 * 100 + 99 = 99999.
constexpr int kFilesPerFolder = 100;

struct StartupData {
    std::string dataFolder;
    std::string userFolder;
};

// The tree is written once, on the first call, because creating 100000 files is slow. Both
// start-up benchmarks then scan the same tree.
StartupData& startupData() {
    static StartupData* data = [] {
        quietLog();
        auto* d = new StartupData();
        d->dataFolder = tempFolders.make("data");
        d->userFolder = tempFolders.make("user");
        std::vector<std::string> names = makeFileNames(kTreeFolders * kFilesPerFolder);
        for (int f = 0; f < kTreeFolders; ++f) {
            std::string folder = d->userFolder + "levels/area" + std::to_string(f) + "/";
            fs::create_directories(folder);
            for (int k = 0; k < kFilesPerFolder; ++k) {
                // The temporary stream closes at the end of the statement, so each one-byte file
                // is written out and its handle released before the next is opened.
                std::ofstream(folder + names[static_cast<size_t>(f * kFilesPerFolder + k)]) << "x";
            }
        }
        setDataFolders(TString(d->dataFolder.c_str()), TString(d->userFolder.c_str()));
        // One full scan with the cache on writes the cache the start-up benchmark reads.
        cacheFileNames() = true;
        // Removing a file that doesn't exist is not an error here. It ensures that the scan below
        // starts without a cache file.
        fs::remove(d->userFolder + "FILENAMECACHE.txt");
        scanFolderStructure();
        cacheFileNames() = false;
        return d;
    }();
    // Runs on every call, not just the first, because the data folders are a global setting that
    // the zip benchmark points elsewhere.
    setDataFolders(TString(data->dataFolder.c_str()), TString(data->userFolder.c_str()));
    return *data;
}

void BM_StartupFromNameCache(benchmark::State& state) {
    startupData();
    // Must come after startupData(), whose first call leaves the flag false. Set earlier, it would
    // be lost and this row would measure a scan with the cache off.
    cacheFileNames() = true;
    for (auto _ : state) {
        scanFolderStructure();
        benchmark::DoNotOptimize(pendingFileIndex().count());
    }
    cacheFileNames() = false;
    // Counts the entries of both indexes. The full scan reports the same sum, so the two rows can
    // be checked for covering the same files.
    state.counters["entries"] = pendingFileIndex().count() + fileIndex().count();
}
BENCHMARK(BM_StartupFromNameCache)->Unit(benchmark::kMillisecond);

void BM_StartupFullScan(benchmark::State& state) {
    startupData();
    // Set here rather than relied on, so the row doesn't depend on what ran before.
    cacheFileNames() = false;
    for (auto _ : state) {
        scanFolderStructure();
        benchmark::DoNotOptimize(pendingFileIndex().count());
    }
    state.counters["entries"] = pendingFileIndex().count() + fileIndex().count();
}
BENCHMARK(BM_StartupFullScan)->Unit(benchmark::kMillisecond);

// --- archive members -------------------------------------------------------------------------

constexpr int kZipMembers = 10000;

// The names are stored without the "files/" prefix the members have in the archive, because the
// index is asked for the bare file name: member "files/m12.txt" is looked up as "m12.txt".
struct ZipData {
    std::string folder;
    std::string path;
    std::vector<TString> names;
};

ZipData& zipData() {
    static ZipData* data = [] {
        quietLog();
        auto* d = new ZipData();
        d->folder = tempFolders.make("zip");
        d->path = d->folder + "members.zip";
        zipFile zip = zipOpen64(d->path.c_str(), APPEND_STATUS_CREATE);
        if (!zip) std::abort();
        std::mt19937 random(7);
        for (int i = 0; i < kZipMembers; ++i) {
            std::string name = "files/m" + std::to_string(i) + ".txt";
            // A few hundred bytes to a few KB of text-like bytes, as levels and scripts are.
            std::string body;
            // Gives a target of 200 to 3199 bytes. The loop below appends whole pieces of at most
            // 9 bytes, so a body can pass its target by up to 8.
            int length = 200 + static_cast<int>(random() % 3000);
            while (static_cast<int>(body.size()) < length)
                body += "tile " + std::to_string(random() % 1000) + ",";
            zip_fileinfo info{};
            // The rest of info is zero. minizip takes a nonzero dosDate as it is and doesn't build
            // a stamp from the empty tmz_date.
            info.dosDate = (44u << 25 | 1u << 21 | 1u << 16);
            zipOpenNewFileInZip(zip, name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED, 6);
            zipWriteInFileInZip(zip, body.data(), static_cast<unsigned>(body.size()));
            zipCloseFileInZip(zip);
            d->names.emplace_back(("m" + std::to_string(i) + ".txt").c_str());
        }
        // Writes the archive's central directory, without which neither benchmark could find the
        // members. It must follow the last zipCloseFileInZip.
        zipClose(zip, nullptr);
        return d;
    }();
    return *data;
}

void BM_ReadEveryZipMemberThroughTheIndex(benchmark::State& state) {
    ZipData& d = zipData();
    setDataFolders(TString(d.folder.c_str()), TString(d.folder.c_str()));
    // The order matters: the folders are set first, then names left by earlier benchmarks are
    // dropped, then the scan finds the archive. All of this stays outside the timed loop.
    clearFileIndex();
    scanFolderStructure();
    int64_t bytes = 0;
    for (auto _ : state) {
        for (const TString& name : d.names) {
            // The caller owns the returned buffer, so it is freed after each member and its
            // release is part of the measured time. A null result adds no bytes.
            std::unique_ptr<TByteBuffer> buffer(loadFileBuffer(name, false));
            bytes += buffer ? buffer->size : 0;
        }
    }
    // bytes already covers all iterations, so it isn't multiplied by their number.
    state.SetBytesProcessed(bytes);
}
BENCHMARK(BM_ReadEveryZipMemberThroughTheIndex)->Unit(benchmark::kMillisecond);

void BM_ReadEveryZipMember_ReferenceSequentialPass(benchmark::State& state) {
    ZipData& d = zipData();
    int64_t bytes = 0;
    for (auto _ : state) {
        // Opening and closing the archive are inside the timed loop, so each pass includes them.
        unzFile zip = unzOpen64(d.path.c_str());
        int status = unzGoToFirstFile(zip);
        // After the last member unzGoToNextFile returns an end-of-list code instead of UNZ_OK,
        // which ends the pass.
        while (status == UNZ_OK) {
            unz_file_info64 info;
            // The longest name here, "files/m9999.txt", has 15 characters, so it fits with its
            // terminating null.
            char name[256];
            unzGetCurrentFileInfo64(zip, &info, name, sizeof(name), nullptr, 0, nullptr, 0);
            // Sized from the member's header so that a single read can take the whole content.
            // Allocating and zero-filling it is part of the reference cost.
            std::string contents(static_cast<size_t>(info.uncompressed_size), '\0');
            if (unzOpenCurrentFile(zip) == UNZ_OK) {
                int got = unzReadCurrentFile(zip, contents.data(), static_cast<unsigned>(contents.size()));
                unzCloseCurrentFile(zip);
                bytes += got;
            }
            benchmark::DoNotOptimize(contents.data());
            status = unzGoToNextFile(zip);
        }
        unzClose(zip);
    }
    state.SetBytesProcessed(bytes);
}
BENCHMARK(BM_ReadEveryZipMember_ReferenceSequentialPass)->Unit(benchmark::kMillisecond);

}  // namespace
