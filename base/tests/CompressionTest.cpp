/*
 * Runs the zlib and bzip2 wrappers through one table of function pointers, so the codec tests make
 * the same checks on both. Streams made by the wrappers are inflated with direct library calls,
 * and streams made with direct library calls are inflated by the wrappers, so a mistake made the
 * same way in both directions still shows. A null output pointer selects the calling thread's
 * scratch buffer, which keeps its size between calls; tests that depend on its starting size
 * therefore run their body in a new thread. Several tests also read the recorded capacities of the
 * last uncompress call to see how the output buffer grew.
 */
#include <bzlib.h>
#include <gtest/gtest.h>
#include <zlib.h>

#include <climits>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "base/Compression.h"
#include "testing/LogCapture.h"
#include "testing/StringHelpers.h"
#include "testing/TempDir.h"

// Everything below is local to this file (the tests build in unity batches).
namespace compression_test {

namespace {

using testing_support::bytes;

// The scratch buffer belongs to the calling thread, so a new thread starts with a fresh one.
template <typename Body>
void inFreshThread(Body body) {
    // The join before returning lets a body capture the caller's locals by reference. A failing
    // ASSERT inside the body leaves only the body; the test itself goes on after the join.
    std::thread thread(body);
    thread.join();
}

// Copies the capacities tried by the latest uncompress call, in order. The min keeps the copied
// range within maxRecorded entries even if count is larger. Read it before the next uncompress
// call.
std::vector<int> lastAttempts() {
    const UncompressAttempts& a = getLastUncompressAttempts();
    return std::vector<int>(a.capacities, a.capacities + std::min(a.count, UncompressAttempts::maxRecorded));
}

// Compressible text: words picked at random.
std::string textBytes(size_t n, unsigned seed) {
    // The modulo below must equal the number of words in this table. The generator's sequence is
    // fixed by the C++ standard, so a seed gives the same text on each platform.
    static const char* const words[] = {"level ", "weapon ", "npc ", "gani ", "x=", "12 ", "\n", "player "};
    std::mt19937 random(seed);
    std::string out;
    while (out.size() < n) out += words[random() % 8];
    // The last word may run past n, so the text is cut to the exact length that the capacity tests
    // rely on.
    out.resize(n);
    return out;
}

// Takes the low 8 bits of one draw per byte. Such data hardly compresses, so the packed form can
// come out longer than the input, a case that word text does not reach.
std::string randomBytes(size_t n, unsigned seed) {
    std::mt19937 random(seed);
    std::string out(n, '\0');
    for (char& c : out) c = static_cast<char>(random() & 0xFF);
    return out;
}

// compressBound gives the worst-case packed size, so the buffer cannot be too small. compress
// reads n as the capacity and overwrites it with the bytes written, which the resize then uses.
std::string zlibReference(const std::string& in) {
    uLongf n = compressBound(in.size());
    std::string out(n, '\0');
    compress(reinterpret_cast<Bytef*>(out.data()), &n, reinterpret_cast<const Bytef*>(in.data()), in.size());
    out.resize(n);
    return out;
}

// The bzip2 library asks for room of the input plus 1% plus 600 bytes to be sure of fitting: 5000
// bytes get 5000 + 50 + 600 = 5650.
std::string bzip2Reference(const std::string& in) {
    unsigned n = static_cast<unsigned>(in.size() + in.size() / 100 + 600);
    std::string out(n, '\0');
    // Block size 9, no messages, default work factor. These bytes are only ever inflated, not
    // compared with the wrapper's own output, so the settings need not match the wrapper's.
    BZ2_bzBuffToBuffCompress(out.data(), &n, const_cast<char*>(in.data()), static_cast<unsigned>(in.size()),
                             9, 0, 0);
    out.resize(n);
    return out;
}

// The size must be at least that of the plain data, otherwise uncompress fails. The failure text
// differs from the expected data, so the comparison in the calling test reports it.
std::string zlibInflateReference(const std::string& in, size_t size) {
    std::string out(size, '\0');
    uLongf n = size;
    if (uncompress(reinterpret_cast<Bytef*>(out.data()), &n, reinterpret_cast<const Bytef*>(in.data()),
                   in.size()) != Z_OK) {
        return "<failed>";
    }
    out.resize(n);
    return out;
}

// The bzip2 counterpart, with the same contract: n goes in as the capacity and comes out as the
// length, and an error yields the failure text instead of partial data.
std::string bzip2InflateReference(const std::string& in, size_t size) {
    std::string out(size, '\0');
    unsigned n = static_cast<unsigned>(size);
    if (BZ2_bzBuffToBuffDecompress(out.data(), &n, const_cast<char*>(in.data()),
                                   static_cast<unsigned>(in.size()), 0, 0) != BZ_OK) {
        return "<failed>";
    }
    out.resize(n);
    return out;
}

// One row per library. The rows in codecs() are filled by position, so a member added or moved
// here needs the same change in both rows.
struct Codec {
    const char* name;
    int (*compress)(const void*, int, void*, int);
    int (*compressText)(const TString&, void*, int);
    TString (*compressToString)(const void*, int, void*, int);
    TString (*uncompress)(const void*, int, void*, int);
    TString (*uncompressText)(const TString&, void*, int);
    bool (*compressFile)(const TString&, const TString&);
    std::string (*reference)(const std::string&);
    std::string (*inflateReference)(const std::string&, size_t);
};

// The lambdas capture nothing and so convert to plain function pointers; their parameter types
// pick the pointer or the text overload. The table is built once on first use, which the language
// makes safe even when the two threads of the parallel test get here together.
const std::vector<Codec>& codecs() {
    static const std::vector<Codec> all = {
        {"zlib", [](const void* d, int n, void* b, int c) { return zlibCompress(d, n, b, c); },
         [](const TString& t, void* b, int c) { return zlibCompress(t, b, c); }, zlibCompressToString,
         [](const void* d, int n, void* b, int c) { return zlibUncompress(d, n, b, c); },
         [](const TString& t, void* b, int c) { return zlibUncompress(t, b, c); }, zlibCompressFile,
         zlibReference, zlibInflateReference},
        {"bzip2", [](const void* d, int n, void* b, int c) { return bzip2Compress(d, n, b, c); },
         [](const TString& t, void* b, int c) { return bzip2Compress(t, b, c); }, bzip2CompressToString,
         [](const void* d, int n, void* b, int c) { return bzip2Uncompress(d, n, b, c); },
         [](const TString& t, void* b, int c) { return bzip2Uncompress(t, b, c); }, bzip2CompressFile,
         bzip2Reference, bzip2InflateReference},
    };
    return all;
}

// A null buffer with capacity 0 asks for the scratch buffer, the path on which the capacity may
// grow between attempts.
TString uncompressStd(const Codec& codec, const std::string& stream) {
    return codec.uncompress(stream.data(), static_cast<int>(stream.size()), nullptr, 0);
}

// The size is the smallest power of two that holds the request, with 2 as the lowest: 1 gives 2,
// 65537 is one over 2^16 and gives 2^17 = 131072. It needs a new thread, since an earlier test may
// have left a buffer on this one.
TEST(CompressionScratch, GrowsToPowersOfTwo) {
    inFreshThread([] {
        EXPECT_EQ(getScratchBuffer(), nullptr);
        EXPECT_EQ(getScratchBufferSize(), 0);
        EXPECT_EQ(reserveScratchBuffer(0), nullptr);  // nothing asked, nothing made
        char* tiny = reserveScratchBuffer(1);
        EXPECT_NE(tiny, nullptr);
        EXPECT_EQ(getScratchBufferSize(), 2);
        char* grown = reserveScratchBuffer(65537);
        ASSERT_NE(grown, nullptr);
        EXPECT_EQ(getScratchBufferSize(), 131072);
        EXPECT_EQ(getScratchBuffer(), grown);
        grown[131071] = 1;  // the whole size is usable
        // A smaller request and one of exactly the current size both return the same pointer: the
        // buffer neither shrinks nor moves until a request exceeds it.
        EXPECT_EQ(reserveScratchBuffer(100), grown);
        EXPECT_EQ(reserveScratchBuffer(131072), grown);
        EXPECT_EQ(getScratchBufferSize(), 131072);
        EXPECT_NE(reserveScratchBuffer(131073), nullptr);
        EXPECT_EQ(getScratchBufferSize(), 262144);
        // Beyond what a signed 32-bit power of two can hold: refused, the buffer stays.
        char* kept = getScratchBuffer();
        EXPECT_EQ(reserveScratchBuffer(INT_MAX), nullptr);
        EXPECT_EQ(getScratchBuffer(), kept);
        EXPECT_EQ(getScratchBufferSize(), 262144);
    });
}

TEST(CompressionScratch, EachThreadHasItsOwn) {
    char* mine = reserveScratchBuffer(1000);
    ASSERT_NE(mine, nullptr);
    char* other = nullptr;
    inFreshThread([&other] {
        EXPECT_EQ(getScratchBuffer(), nullptr);
        other = reserveScratchBuffer(1000);
    });
    // The other thread has ended, so its pointer is only compared and must not be read through.
    // The first buffer stayed allocated all along, so differing addresses mean separate buffers.
    EXPECT_NE(other, nullptr);
    EXPECT_NE(other, mine);
    EXPECT_EQ(getScratchBuffer(), mine);
}

// Null data with a positive length, a valid pointer with length 0 and a negative length all count
// as empty. They must be turned away before any buffer is reserved, which only a thread without a
// scratch buffer can show.
TEST(CompressionCodecs, EmptyInputLeavesTheScratchBufferUntouched) {
    for (const Codec& codec : codecs()) {
        SCOPED_TRACE(codec.name);
        inFreshThread([&codec] {
            char one = 'x';
            EXPECT_EQ(codec.compressText(TString(), nullptr, 0), 0);
            EXPECT_EQ(codec.compress(nullptr, 10, nullptr, 0), 0);
            EXPECT_EQ(codec.compress(&one, 0, nullptr, 0), 0);
            EXPECT_EQ(codec.compress(&one, -5, nullptr, 0), 0);
            EXPECT_TRUE(codec.compressToString(&one, 0, nullptr, 0).isEmpty());
            EXPECT_TRUE(codec.uncompressText(TString(), nullptr, 0).isEmpty());
            EXPECT_TRUE(codec.uncompress(nullptr, 10, nullptr, 0).isEmpty());
            EXPECT_EQ(getLastUncompressAttempts().count, 0);
            EXPECT_EQ(getScratchBuffer(), nullptr);
            EXPECT_EQ(getScratchBufferSize(), 0);
        });
    }
}

// Sends each input through every entry point of the codec and expects the same packed bytes
// whatever the destination. The single zero byte checks that lengths are used rather than a
// terminator.
TEST(CompressionCodecs, RoundTrips) {
    struct Input {
        const char* name;
        std::string data;
    };
    const std::vector<Input> inputs = {
        {"200 B text", textBytes(200, 1)},       {"200 B random", randomBytes(200, 2)},
        {"1000 B random", randomBytes(1000, 3)}, {"64 KB text", textBytes(65536, 4)},
        {"100000 B text", textBytes(100000, 5)}, {"1 MB text", textBytes(1 << 20, 6)},
        {"1 byte", std::string(1, '\0')},
    };
    for (const Codec& codec : codecs()) {
        for (const Input& input : inputs) {
            SCOPED_TRACE(std::string(codec.name) + ", " + input.name);
            const int length = static_cast<int>(input.data.size());
            TString text(input.data.data(), length);

            // Into the scratch buffer, as the frame writer does.
            int packed = codec.compressText(text, nullptr, 0);
            ASSERT_GT(packed, 0);
            // Bounds the growth of data that does not compress. The caller buffer below is sized
            // by the same length + 1024.
            EXPECT_LE(packed, length + 1024);
            // The stream is copied out first, because the uncompress call with a null buffer
            // writes its output into the same scratch buffer.
            std::string stream(getScratchBuffer(), static_cast<size_t>(packed));
            EXPECT_EQ(codec.inflateReference(stream, input.data.size()), input.data);
            EXPECT_EQ(bytes(codec.uncompressText(TString(stream.data(), packed), nullptr, 0)), input.data);

            // Into a caller buffer, and as a string.
            std::vector<char> out(static_cast<size_t>(length) + 1024);
            int packedOut =
                codec.compress(input.data.data(), length, out.data(), static_cast<int>(out.size()));
            ASSERT_EQ(packedOut, packed);
            EXPECT_EQ(std::string(out.data(), static_cast<size_t>(packedOut)), stream);
            EXPECT_EQ(bytes(codec.compressToString(input.data.data(), length, nullptr, 0)), stream);
            EXPECT_EQ(bytes(codec.compressToString(input.data.data(), length, out.data(),
                                                   static_cast<int>(out.size()))),
                      stream);

            // A caller buffer of exactly the plain size must do, and the record must show a single
            // attempt with that capacity.
            std::vector<char> plain(input.data.size());
            TString back = codec.uncompress(stream.data(), packed, plain.data(), length);
            EXPECT_EQ(bytes(back), input.data);
            EXPECT_EQ(lastAttempts(), std::vector<int>{length});
        }
    }
}

// Without a caller buffer, inflating starts at 65536 bytes and doubles after each failure for lack
// of room. Seven attempts reach 65536 * 2^6 = 4194304, where it gives up. For 100000 bytes the
// first attempt is too small and the second, 131072, fits.
TEST(CompressionCodecs, ScratchOutputGrowsByDoublingUpTo4MB) {
    struct Case {
        const char* name;
        size_t outputSize;
        std::vector<int> attempts;
        bool succeeds;
    };
    const std::vector<Case> cases = {
        {"fits the first attempt", 1000, {65536}, true},
        {"exactly 64 KB", 65536, {65536}, true},
        {"100000 B needs a second attempt", 100000, {65536, 131072}, true},
        {"exactly 4 MB", 4194304, {65536, 131072, 262144, 524288, 1048576, 2097152, 4194304}, true},
        {"one byte over 4 MB", 4194305, {65536, 131072, 262144, 524288, 1048576, 2097152, 4194304}, false},
    };
    for (const Codec& codec : codecs()) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(codec.name) + ", " + c.name);
            const std::string plain = textBytes(c.outputSize, 9);
            const std::string stream = codec.reference(plain);
            // Each case needs a thread of its own: a buffer grown by the case before would change
            // the first capacity tried.
            inFreshThread([&] {
                TString result = uncompressStd(codec, stream);
                if (c.succeeds) {
                    EXPECT_EQ(bytes(result), plain);
                } else {
                    EXPECT_TRUE(result.isEmpty());  // no partial output
                }
                EXPECT_EQ(lastAttempts(), c.attempts);
                // The buffer keeps the size of the last attempt, also when that attempt failed.
                EXPECT_EQ(getScratchBufferSize(), c.attempts.back());
            });
        }
    }
}

// Once the scratch buffer is larger than the 4 MB limit, its whole size is used in one attempt and
// it does not grow further.
TEST(CompressionCodecs, LargeScratchBufferGetsOneAttempt) {
    for (const Codec& codec : codecs()) {
        SCOPED_TRACE(codec.name);
        const std::string small = textBytes(100000, 10);
        const std::string smallStream = codec.reference(small);
        const std::string hugeStream = codec.reference(std::string(9000000, 'z'));
        inFreshThread([&] {
            const std::string big = textBytes(5000000, 11);
            // Compressing 5000000 bytes serves only to enlarge the buffer. Room is reserved for
            // the input size, not for the smaller result, and the next power of two is 2^23 =
            // 8388608.
            ASSERT_GT(codec.compress(big.data(), static_cast<int>(big.size()), nullptr, 0), 0);
            EXPECT_EQ(getScratchBufferSize(), 8388608);

            EXPECT_EQ(bytes(uncompressStd(codec, smallStream)), small);
            EXPECT_EQ(lastAttempts(), std::vector<int>{8388608});

            // 9000000 bytes do not fit in 8388608, so the result is empty after the single attempt
            // and the buffer keeps its size.
            EXPECT_TRUE(uncompressStd(codec, hugeStream).isEmpty());
            EXPECT_EQ(lastAttempts(), std::vector<int>{8388608});
            EXPECT_EQ(getScratchBufferSize(), 8388608);
        });
    }
}

TEST(CompressionCodecs, CallerBuffersGetOneAttempt) {
    for (const Codec& codec : codecs()) {
        SCOPED_TRACE(codec.name);
        const std::string plain = textBytes(5000, 12);
        const std::string stream = codec.reference(plain);
        std::vector<char> out(5000);

        // One byte short of the 5000 needed. A caller's buffer cannot be enlarged, so there is no
        // second attempt and no partial text.
        TString tooSmall = codec.uncompress(stream.data(), static_cast<int>(stream.size()), out.data(), 4999);
        EXPECT_TRUE(tooSmall.isEmpty());
        EXPECT_EQ(lastAttempts(), std::vector<int>{4999});
        // Capacity 0 with a real pointer means no room at all; it does not fall back to the
        // scratch buffer as a null pointer does.
        EXPECT_TRUE(
            codec.uncompress(stream.data(), static_cast<int>(stream.size()), out.data(), 0).isEmpty());

        TString exact = codec.uncompress(stream.data(), static_cast<int>(stream.size()), out.data(), 5000);
        EXPECT_EQ(bytes(exact), plain);

        // Compressing into a caller buffer that cannot hold the result.
        std::vector<char> tiny(8);
        EXPECT_EQ(codec.compress(plain.data(), static_cast<int>(plain.size()), tiny.data(), 8), 0);
        EXPECT_TRUE(
            codec.compressToString(plain.data(), static_cast<int>(plain.size()), tiny.data(), 8).isEmpty());
        EXPECT_EQ(codec.compress(plain.data(), static_cast<int>(plain.size()), tiny.data(), 0), 0);
    }
}

// A valid stream of empty content and a broken stream both give an empty string, so callers cannot
// tell the two apart by the result.
TEST(CompressionCodecs, BadStreamsGiveEmpty) {
    for (const Codec& codec : codecs()) {
        SCOPED_TRACE(codec.name);
        const std::string valid = codec.reference(textBytes(3000, 13));
        std::string flipped = valid;
        // XOR with 0x55 inverts four bits, so the byte is sure to change whatever its value was.
        flipped[flipped.size() / 2] = static_cast<char>(flipped[flipped.size() / 2] ^ 0x55);
        struct Case {
            const char* name;
            std::string stream;
        };
        const std::vector<Case> cases = {
            {"inflates to nothing", codec.reference(std::string())},
            {"truncated", valid.substr(0, valid.size() / 2)},
            {"only the header", valid.substr(0, 4)},
            {"random bytes", randomBytes(500, 14)},
            {"damaged", flipped},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            EXPECT_TRUE(uncompressStd(codec, c.stream).isEmpty());
            // The plain text has 3000 bytes, so 10000 is ample and an empty result comes from the
            // stream, not from lack of room.
            std::vector<char> out(10000);
            EXPECT_TRUE(
                codec.uncompress(c.stream.data(), static_cast<int>(c.stream.size()), out.data(), 10000)
                    .isEmpty());
        }
    }
}

TEST(CompressionFiles, CompressWholeFiles) {
    testing_support::TempDir dir;
    testing_support::LogCapture quiet;
    const std::string content = textBytes(30000, 15);
    dir.write("source.txt", content);
    dir.write("empty.txt", "");
    // Writing this file also creates the folder that the last case uses as its target.
    dir.write("target-folder/keep.txt", "x");
    struct Case {
        const char* name;
        std::string source;
        std::string target;
        bool result;
    };
    const std::vector<Case> cases = {
        {"compresses", dir.file("source.txt"), dir.file("packed.bin"), true},
        {"replaces an existing target", dir.file("source.txt"), dir.file("target-folder/keep.txt"), true},
        {"missing source", dir.file("missing.txt"), dir.file("out1.bin"), false},
        {"empty source", dir.file("empty.txt"), dir.file("out2.bin"), false},
        {"empty source path", "", dir.file("out3.bin"), false},
        {"empty target path", dir.file("source.txt"), "", false},
        {"target folder missing", dir.file("source.txt"), dir.file("no/such/folder/out.bin"), false},
        {"target is a folder", dir.file("source.txt"), dir.file("target-folder"), false},
    };
    // Both codecs work in the same folder, so bzip2 also has to replace the packed.bin that zlib
    // left behind.
    for (const Codec& codec : codecs()) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(codec.name) + ", " + c.name);
            EXPECT_EQ(codec.compressFile(TString(c.source.c_str()), TString(c.target.c_str())), c.result);
            if (c.result) {
                // Cuts the folder's own path off the target, since read, like write, takes a name
                // inside the folder.
                std::string packed = dir.read(c.target.substr(dir.path().size()));
                EXPECT_EQ(codec.inflateReference(packed, content.size()), content);
            }
        }
    }
    // A missing or empty source must fail without leaving a target file. This is checked once,
    // after both codecs have run.
    EXPECT_FALSE(dir.exists("out1.bin"));
    EXPECT_FALSE(dir.exists("out2.bin"));
}

// The network thread and the game thread compress and inflate at the same time.
TEST(CompressionThreads, ParallelUseGivesCorrectResults) {
    // The worker reports through a flag of its own instead of asserting. Each flag is read only
    // after its thread is joined, so there is no data race. Odd and even rounds alternate between
    // the codecs.
    auto worker = [](unsigned seed, bool* ok) {
        for (int i = 0; i < 60 && *ok; ++i) {
            const Codec& codec = codecs()[static_cast<size_t>(i) % 2];
            // Lengths run from 200 to 70199: seed 1 gives 200 + 7919 = 8119 bytes in round 0 and
            // 200 + 112648 % 70000 = 42848 in round 1. Those above 65536 need a second inflate
            // attempt.
            const std::string plain =
                textBytes(200 + (seed * 7919 + static_cast<unsigned>(i) * 104729) % 70000, seed + i);
            int packed = codec.compress(plain.data(), static_cast<int>(plain.size()), nullptr, 0);
            if (packed <= 0) {
                *ok = false;
                break;
            }
            // The result stays valid in this thread's scratch buffer while the other thread works.
            std::string stream(getScratchBuffer(), static_cast<size_t>(packed));
            if (codec.inflateReference(stream, plain.size()) != plain) *ok = false;
            if (bytes(uncompressStd(codec, stream)) != plain) *ok = false;
        }
    };
    bool firstOk = true, secondOk = true;
    std::thread first(worker, 1u, &firstOk);
    std::thread second(worker, 2u, &secondOk);
    first.join();
    second.join();
    EXPECT_TRUE(firstOk);
    EXPECT_TRUE(secondOk);
}

}  // namespace

}  // namespace compression_test
