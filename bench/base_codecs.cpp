// Buffer compression and the file stream against the plain library calls they wrap.
//
// - zlibCompress / bzip2Compress into the scratch buffer against compress() /
//   BZ2_bzBuffToBuffCompress() into a buffer allocated once, 200 B to 1 MB. Goal: at most 1.05
//   times the reference and no allocation of our own once the scratch buffer has grown.
// - zlibUncompress / bzip2Uncompress with no buffer (result in a new TString) against
//   uncompress() / BZ2_bzBuffToBuffDecompress() into a buffer allocated once. Goal: at most 1.05
//   times; the one allocation of ours is the result string.
// - FileStream reads of 1, 4 and 64 bytes over a 10 MB file against fread() with the same
//   sizes. Goal: at most 1.5 times.
//
// The codecs allocate a few hundred KB of working state per call. glibc's adaptive mmap threshold
// otherwise makes those allocations cost differently depending on which benchmark ran before, so
// the threshold is fixed at start-up and every row sees the same allocator.
//
// The "allocs" counter is the number of malloc/calloc/realloc calls per iteration, the codec
// library's own included, so our extra allocations are the difference to the reference row.
#include <benchmark/benchmark.h>
#include <bzlib.h>
#include <malloc.h>
#include <unistd.h>
#include <zlib.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "base/Compression.h"
#include "base/FileStream.h"
#include "bench/MallocCounting.h"

namespace {

// Text-like input: compresses about as well as script and level text.
std::string makeInput(size_t size) {
    static const char* const words[] = {"level ",  "weapon ", "npc ",  "gani ",     "x=",  "12 ",
                                        "\n",      "player ", "this.", "onCreated", "();", "if (",
                                        "setimg ", "y=34.5;", "}",     "\t"};
    std::string out;
    uint32_t x = 2463534242u;
    while (out.size() < size) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        out += words[x & 15];
        if ((x >> 8) % 7 == 0) out += static_cast<char>('a' + (x >> 16) % 26);
    }
    out.resize(size);
    return out;
}

void sizes(benchmark::internal::Benchmark* b) {
    for (int size : {200, 4096, 65536, 1 << 20}) b->Arg(size);
}

// --- zlib ------------------------------------------------------------------------------------------

void BM_ZlibCompress_Scratch(benchmark::State& state) {
    const std::string input = makeInput(size_t(state.range(0)));
    zlibCompress(input.data(), int(input.size()), nullptr, 0);  // warm-up: the scratch buffer grows
    AllocationMeter meter(state);
    for (auto _ : state) benchmark::DoNotOptimize(zlibCompress(input.data(), int(input.size()), nullptr, 0));
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(input.size()));
}
BENCHMARK(BM_ZlibCompress_Scratch)->Apply(sizes);

void BM_ZlibCompress_Reference(benchmark::State& state) {
    const std::string input = makeInput(size_t(state.range(0)));
    std::vector<Bytef> out(input.size() + 1024);
    AllocationMeter meter(state);
    for (auto _ : state) {
        uLongf length = out.size();
        benchmark::DoNotOptimize(
            compress(out.data(), &length, reinterpret_cast<const Bytef*>(input.data()), input.size()));
        benchmark::DoNotOptimize(length);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(input.size()));
}
BENCHMARK(BM_ZlibCompress_Reference)->Apply(sizes);

void BM_ZlibUncompress_Scratch(benchmark::State& state) {
    const std::string input = makeInput(size_t(state.range(0)));
    const TString packed = zlibCompressToString(input.data(), int(input.size()), nullptr, 0);
    zlibUncompress(packed, nullptr, 0);
    AllocationMeter meter(state);
    for (auto _ : state) {
        TString plain = zlibUncompress(packed, nullptr, 0);
        benchmark::DoNotOptimize(plain.length());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(input.size()));
}
BENCHMARK(BM_ZlibUncompress_Scratch)->Apply(sizes);

void BM_ZlibUncompress_Reference(benchmark::State& state) {
    const std::string input = makeInput(size_t(state.range(0)));
    const TString packed = zlibCompressToString(input.data(), int(input.size()), nullptr, 0);
    std::vector<Bytef> out(input.size() < 65536 ? 65536 : input.size());
    AllocationMeter meter(state);
    for (auto _ : state) {
        uLongf length = out.size();
        benchmark::DoNotOptimize(uncompress(
            out.data(), &length, reinterpret_cast<const Bytef*>(packed.text()), uLong(packed.length())));
        benchmark::DoNotOptimize(length);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(input.size()));
}
BENCHMARK(BM_ZlibUncompress_Reference)->Apply(sizes);

// --- bzip2 -----------------------------------------------------------------------------------------

void BM_Bzip2Compress_Scratch(benchmark::State& state) {
    const std::string input = makeInput(size_t(state.range(0)));
    bzip2Compress(input.data(), int(input.size()), nullptr, 0);
    AllocationMeter meter(state);
    for (auto _ : state) benchmark::DoNotOptimize(bzip2Compress(input.data(), int(input.size()), nullptr, 0));
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(input.size()));
}
BENCHMARK(BM_Bzip2Compress_Scratch)->Apply(sizes);

void BM_Bzip2Compress_Reference(benchmark::State& state) {
    std::string input = makeInput(size_t(state.range(0)));
    std::vector<char> out(input.size() + 1024);
    AllocationMeter meter(state);
    for (auto _ : state) {
        unsigned length = unsigned(out.size());
        benchmark::DoNotOptimize(
            BZ2_bzBuffToBuffCompress(out.data(), &length, input.data(), unsigned(input.size()), 5, 0, 0));
        benchmark::DoNotOptimize(length);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(input.size()));
}
BENCHMARK(BM_Bzip2Compress_Reference)->Apply(sizes);

void BM_Bzip2Uncompress_Scratch(benchmark::State& state) {
    const std::string input = makeInput(size_t(state.range(0)));
    const TString packed = bzip2CompressToString(input.data(), int(input.size()), nullptr, 0);
    bzip2Uncompress(packed, nullptr, 0);
    AllocationMeter meter(state);
    for (auto _ : state) {
        TString plain = bzip2Uncompress(packed, nullptr, 0);
        benchmark::DoNotOptimize(plain.length());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(input.size()));
}
BENCHMARK(BM_Bzip2Uncompress_Scratch)->Apply(sizes);

void BM_Bzip2Uncompress_Reference(benchmark::State& state) {
    const std::string input = makeInput(size_t(state.range(0)));
    TString packed = bzip2CompressToString(input.data(), int(input.size()), nullptr, 0);
    std::vector<char> out(input.size() < 65536 ? 65536 : input.size());
    AllocationMeter meter(state);
    for (auto _ : state) {
        unsigned length = unsigned(out.size());
        benchmark::DoNotOptimize(BZ2_bzBuffToBuffDecompress(out.data(), &length, packed.mutableBytes(),
                                                            unsigned(packed.length()), 0, 0));
        benchmark::DoNotOptimize(length);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(input.size()));
}
BENCHMARK(BM_Bzip2Uncompress_Reference)->Apply(sizes);

// --- FileStream ------------------------------------------------------------------------------------

constexpr size_t streamFileSize = 10u << 20;

// A 10 MB file made once and removed at exit.
const std::string& streamFile() {
    struct File {
        std::string path;
        File() {
            const char* tmp = std::getenv("TMPDIR");
            path = std::string(tmp && *tmp ? tmp : "/tmp") + "/kelno-bench-stream-XXXXXX";
            int fd = ::mkstemp(path.data());
            const std::string bytes = makeInput(streamFileSize);
            if (fd < 0 || ::write(fd, bytes.data(), bytes.size()) != ssize_t(bytes.size())) std::abort();
            ::close(fd);
        }
        ~File() { ::unlink(path.c_str()); }
    };
    static File file;
    return file.path;
}

void BM_FileStreamRead(benchmark::State& state) {
    const std::string& path = streamFile();
    const uint32_t chunk = uint32_t(state.range(0));
    char buffer[64];
    for (auto _ : state) {
        FileStream stream;
        if (!stream.open(path.c_str(), FileStream::FileRead)) state.SkipWithError("open failed");
        size_t total = 0;
        while (stream.read(chunk, buffer)) total += chunk;
        benchmark::DoNotOptimize(total);
        benchmark::DoNotOptimize(buffer[0]);
        if (total != streamFileSize) state.SkipWithError("short read");
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(streamFileSize));
}
BENCHMARK(BM_FileStreamRead)->Arg(1)->Arg(4)->Arg(64)->Unit(benchmark::kMillisecond);

void BM_FreadReference(benchmark::State& state) {
    const std::string& path = streamFile();
    const size_t chunk = size_t(state.range(0));
    char buffer[64];
    for (auto _ : state) {
        FILE* file = std::fopen(path.c_str(), "rb");
        if (!file) state.SkipWithError("open failed");
        size_t total = 0;
        while (std::fread(buffer, 1, chunk, file) == chunk) total += chunk;
        std::fclose(file);
        benchmark::DoNotOptimize(total);
        benchmark::DoNotOptimize(buffer[0]);
        if (total != streamFileSize) state.SkipWithError("short read");
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(streamFileSize));
}
BENCHMARK(BM_FreadReference)->Arg(1)->Arg(4)->Arg(64)->Unit(benchmark::kMillisecond);

}  // namespace
