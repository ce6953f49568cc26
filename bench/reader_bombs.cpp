// Hostile files of 20 MB read as the client reads them: a level file of NPC lines, kmap files of
// level names and of height rows, kani files of sprites and of movie actors. Each must cost at
// most 150 MB over the process before it and 2 s, its teardown included.
//
// BM_Bomb/kind: the file is written to a scratch folder once; each iteration forks a child that
// reads it into a fresh level, map or animation, deletes that and ends. What is timed is the
// child's life, from the fork to its end (manual time); "peakMB" is the child's peak resident
// size (VmHWM, reset at its start) less its size at its start, "fileMB" the file's size. A child
// that did not keep what the bounds keep fails the row.
// Kinds: 0 binary level, 20 MB of two-byte NPC lines; 1 text level, 20 MB of one-line NPC
// blocks; 2 kmap, one LEVELNAMES row of 10 M names; 3 kmap, 10 M LEVELNAMES lines of one name;
// 4 kmap, one HEIGHTMAP row of 10 M values; 5 kani, 1 M SPRITE lines; 6 kani, 1.5 M movie ACTOR
// lines.
// Goal: every row at most 150 MB and 2 s.
// Measured (Release, 8 cores shared with other builds, load about 28, one run each), time and
// peakMB: 0: 616 ms, 24 MB; 1: 769 ms, 25 MB; 2: 350 ms, 25 MB; 3: 952 ms, 24 MB; 4: 279 ms,
// 21 MB; 5: 733 ms, 27 MB; 6: 422 ms, 21 MB (the file's own 20 MB is most of each). Before the
// bounds and the in-place reading the issue measured 317 MB and 7.7 s plus 20 s of teardown for
// 100,000 NPC lines (1.7 MB), 449 MB for one row of 5 M names, 177 MB for 200,000 sprites and
// 151 MB for 200,000 movie actors (8.4 MB files).
#include <benchmark/benchmark.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "anim/KaniReader.h"
#include "anim/TKelnoAni.h"
#include "base/Log.h"
#include "base/TByteBuffer.h"
#include "level/BoardCodec.h"
#include "level/TServerLevel.h"
#include "startup/Startup.h"

namespace {

constexpr size_t kFileBytes = 20u << 20;

void installOnce() {
    static const bool installed = [] {
        setLogToConsole(false);
        installEngine();
        return true;
    }();
    (void)installed;
}

// Repeats unit after head until the file holds about kFileBytes, then adds tail.
std::string filled(const std::string& head, const std::string& unit, const std::string& tail) {
    std::string out = head;
    out.reserve(kFileBytes + tail.size() + unit.size());
    while (out.size() < kFileBytes) out += unit;
    return out + tail;
}

std::string bombBytes(int kind) {
    switch (kind) {
        case 0: {
            std::vector<int16_t> tiles(4096, 0);
            TByteBuffer board;
            encodeTileBoard(&board, tiles.data());
            const std::string head = "KL-V1.03" +
                                     std::string(board.data.text(), size_t(board.data.length())) +
                                     "#\n\xFF\xFF\xFF\n";
            return filled(head, "!!\n", "#\n#\n#\n");
        }
        case 1:
            return filled("KLEVNW01\n", "NPC - 1 2\nNPCEND\n", "");
        case 2:
            return filled("KLMAP001\nWIDTH 256\nHEIGHT 256\nLEVELNAMES\n", "a,", "\nLEVELNAMESEND\n");
        case 3:
            return filled("KLMAP001\nWIDTH 256\nHEIGHT 256\nLEVELNAMES\n", "a\n", "LEVELNAMESEND\n");
        case 4:
            return filled("KLMAP001\nWIDTH 2\nHEIGHT 2\nHEIGHTMAP\n", "1,", "\nHEIGHTMAPEND\n");
        case 5:
            return filled("", "SPRITE 1 a 0 0 1 1\n", "");
        default:
            return filled("MOVIE\n", "ACTOR CHAR a\n", "");
    }
}

// Reads the file as the client does and lets go of what it made; false when what was read is
// not what the bounds keep (the reader did not get to the bound, or went past it).
bool readBomb(int kind, const std::string& path) {
    const TString file(path.c_str());
    bool kept = false;
    if (kind <= 1) {
        auto* level = new TServerLevel("bomb.nw");
        TByteBuffer bytes;
        bytes.loadFromFile(file);
        level->loadFromStream(&bytes);
        kept = level->npcs.count() == TServerLevel::kMaxFileNpcs;
        delete level;
    } else if (kind <= 4) {
        auto* map = new TServerLevel(file);
        map->loadKmapFile(file);
        kept = map->isMap && (kind == 4 || map->levelNames->count() == TServerLevel::kMaxMapNames);
        delete map;
    } else {
        auto* animation = new TKelnoAni("bomb");
        TByteBuffer bytes;
        bytes.loadFromFile(file);
        animation->loadFromBytes(&bytes);
        animation->computeBounds();
        kept = kind == 5 ? animation->spriteCount() == KaniReader::kMaxSprites
                         : animation->actorCount() == KaniReader::kMaxActors;
        delete animation;
    }
    return kept;
}

// A figure of /proc/self/status in kilobytes ("VmRSS", "VmHWM").
long statusKilobytes(const char* field) {
    std::ifstream status("/proc/self/status");
    std::string name;
    long value = 0;
    while (status >> name) {
        if (name.rfind(field, 0) == 0) {
            status >> value;
            return value;
        }
        std::getline(status, name);
    }
    return 0;
}

void BM_Bomb(benchmark::State& state) {
    installOnce();
    const int kind = static_cast<int>(state.range(0));
    const std::string folder = "/tmp/kelno_bench_bombs_" + std::to_string(getpid());
    const std::string path = folder + "/bomb" + std::to_string(kind) +
                             (kind <= 1   ? ".nw"
                              : kind <= 4 ? ".kmap"
                                          : ".kani");
    std::filesystem::create_directories(folder);
    size_t fileBytes = 0;
    {
        const std::string bytes = bombBytes(kind);
        fileBytes = bytes.size();
        std::ofstream(path, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
    }
    for (auto _ : state) {
        int report[2];
        if (pipe(report) != 0) {
            state.SkipWithError("no pipe");
            break;
        }
        const auto start = std::chrono::steady_clock::now();
        const pid_t child = fork();
        if (child == 0) {
            // The peak starts from what the child holds now (writing 5 resets it).
            std::ofstream("/proc/self/clear_refs") << "5";
            const long before = statusKilobytes("VmRSS:");
            const bool kept = readBomb(kind, path);
            const long grown = statusKilobytes("VmHWM:") - before;
            (void)!write(report[1], &grown, sizeof grown);
            _exit(kept ? 0 : 2);
        }
        close(report[1]);
        long grown = 0;
        (void)!read(report[0], &grown, sizeof grown);
        close(report[0]);
        int status = 0;
        waitpid(child, &status, 0);
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
        state.SetIterationTime(took.count());
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            state.SkipWithError("the reading child failed or kept another count");
            break;
        }
        state.counters["peakMB"] = double(grown) / 1024;
    }
    state.counters["fileMB"] = double(fileBytes) / (1 << 20);
    std::filesystem::remove_all(folder);
}
BENCHMARK(BM_Bomb)->DenseRange(0, 6)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
