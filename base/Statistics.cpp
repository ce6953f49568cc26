/*
 * Keeps running byte totals for three kinds of graphics memory, reads the heap's use from the C
 * allocator, and times a series of small loops for developers. A reported action either moves one
 * of the totals, is dropped, or becomes a log line. The benchmarks run one after another on the
 * calling thread and share nothing with the totals; each logs the difference between two clock
 * readings.
 */
#include "base/Statistics.h"

#include <malloc.h>

#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "base/Clock.h"
#include "base/Log.h"
#include "base/hooks.h"

// Moved only by the amounts reported, with no lower bound: a free reported without its allocation
// takes a total below zero.
double textureBytes = 0;
double panelBufferBytes = 0;
double bitmapBytes = 0;

namespace {

struct MemoryAction {
    const char* name;
    double* total;
    double sign;
};

// Each allocation and its release share one total and differ in sign, so a new kind of memory
// needs two rows here and no new branch in reportAction.
const MemoryAction memoryActions[] = {
    {"alloctexture", &textureBytes, 1},         {"freetexture", &textureBytes, -1},
    {"allocpanelbuffer", &panelBufferBytes, 1}, {"freepanelbuffer", &panelBufferBytes, -1},
    {"allocbitmap", &bitmapBytes, 1},           {"freebitmap", &bitmapBytes, -1},
};

}  // namespace

// A memory action whose name is not in the table falls through to the log line, while the time
// category is dropped silently.
void reportAction(const TString& category, const TString& action, const TString& target, double amount) {
    if (category == "memory") {
        for (const MemoryAction& entry : memoryActions) {
            if (action == entry.name) {
                *entry.total += entry.sign * amount;
                return;
            }
        }
    } else if (category == "time") {
        return;
    }
    TString line;
    line.format(false, "action: %s.%s: %s %f%s", category, action, target, amount, "");
    logMessage(line, 0, 0, 0, "engine");
}

uint64_t getUsedMemoryBytes() {
    return static_cast<uint64_t>(mallinfo2().uordblks);
}

int getUsedMemory() {
    const uint64_t bytes = getUsedMemoryBytes();
    // Clamps instead of letting the cast wrap: 3 GB in use is returned as 2147483647, not as a
    // negative number.
    return bytes > static_cast<uint64_t>(INT_MAX) ? INT_MAX : static_cast<int>(bytes);
}

// --- developer benchmarks ------------------------------------------------------------------

namespace {

// Makes the compiler treat the value as read, so that the work producing it is not skipped.
template <typename T>
inline void keep(T const& value) {
    // Emits no instruction. The operand forces the value to be computed, and the memory clobber
    // makes the compiler assume that memory is read, so the stores of a preceding memcpy must
    // really happen.
    asm volatile("" : : "r,m"(value) : "memory");
}

// The loops of TruncX and RoundUpX sum into these, so that their work cannot be skipped.
volatile int64_t truncSum = 0;
volatile int64_t roundUpSum = 0;

// Grows across runs, as a long-lived text does.
TString& benchmarkString() {
    // Allocated on the first call and never deleted, so no destructor runs for it at exit.
    static TString& text = *new TString;
    return text;
}

void logTime(const char* label, double start) {
    TString line;
    // The clock is read while the arguments are evaluated, so formatting and logging are not part
    // of the measured time.
    line.format(false, "%s: %f", label, getAbsoluteTime() - start);
    logMessage(line, 0, 0, 0, "engine");
}

// Logging the result also makes it needed, so the loop that produced it cannot be dropped as
// unused.
void logResult(double value) {
    TString line;
    line.format(false, "  func result: %f", value);
    logMessage(line, 0, 0, 0, "engine");
}

}  // namespace

// Blocks the caller until every loop has finished. Start is taken anew before each one, which
// keeps the logging of the previous result out of the next time.
void runBenchmarks() {
    double start = getAbsoluteTime();
    for (int i = 0; i < 100000000; ++i) keep(i);
    logTime("int add", start);

    start = getAbsoluteTime();
    for (int i = 0; i < 100000000; ++i) keep(i);
    logTime("int mul", start);

    start = getAbsoluteTime();
    float singleSum = 0;
    // With float arithmetic the sum stalls at 2097152 instead of reaching 5000000: neighbouring
    // floats there are 0.25 apart, so adding 0.1 rounds back to the same value.
    for (int i = 0; i < 50000000; ++i) singleSum += 0.1f;
    logTime("single add", start);
    logResult(singleSum);

    start = getAbsoluteTime();
    float singleProduct = 1;
    for (int i = 0; i < 300000; ++i) singleProduct *= 1.0001f;
    logTime("single mul", start);
    logResult(singleProduct);

    start = getAbsoluteTime();
    double doubleSum = 0;
    for (int i = 0; i < 50000000; ++i) doubleSum += 0.1;
    logTime("double add", start);
    logResult(doubleSum);

    start = getAbsoluteTime();
    double doubleProduct = 1;
    for (int i = 0; i < 300000; ++i) doubleProduct *= 1.0001;
    logTime("double mul", start);
    logResult(doubleProduct);

    start = getAbsoluteTime();
    for (int i = 0; i < 1000000; ++i) {
        void* block = std::malloc(1000);
        keep(block);
        std::free(block);
    }
    logTime("malloc", start);

    start = getAbsoluteTime();
    {
        // Unlike the loop before, which frees each block at once, this keeps 1000 blocks alive
        // together before releasing them.
        static void* blocks[1000];
        for (int pass = 0; pass < 1000; ++pass) {
            for (void*& block : blocks) {
                block = std::malloc(1000);
                keep(block);
            }
            for (void* block : blocks) std::free(block);
        }
    }
    logTime("malloc2", start);

    start = getAbsoluteTime();
    {
        unsigned char source[1000];
        for (unsigned char& byte : source)
            byte = static_cast<unsigned char>(builtInLibrary().randomInt(0, 255));
        auto* target = static_cast<unsigned char*>(std::malloc(1000000));
        if (target) {
            for (int i = 0; i < 100000; ++i) {
                // Index 999 starts at byte 999000, so the copy ends exactly at the end of the
                // target. The time includes drawing the index.
                std::memcpy(target + 1000 * builtInLibrary().randomInt(0, 999), source, sizeof source);
                keep(target);
            }
            std::free(target);
        }
    }
    logTime("memcopy", start);

    start = getAbsoluteTime();
    {
        BuiltInLibrary& library = builtInLibrary();
        void* region = library.newRegion();
        for (int i = 0; i < 1000; ++i) {
            library.regionAddRect(region, library.randomInt(0, 399), library.randomInt(0, 399),
                                  library.randomInt(0, 99), library.randomInt(0, 99));
        }
        library.deleteRegion(region);
    }
    logTime("TRegion", start);

    start = getAbsoluteTime();
    // The small offset absorbs the error that adding 0.01 repeatedly builds up: 2.99999 counts as
    // 3, not 2.
    for (double v = 0; v < 100; v += 0.01) truncSum = truncSum + static_cast<int>(std::floor(v + 0.0001));
    logTime("TruncX", start);

    start = getAbsoluteTime();
    for (double v = 0; v < 100; v += 0.01) {
        int rounded = static_cast<int>(std::floor(v + 0.0001));
        // Rounds up unless the value is within the tolerance of a whole number: 2.5 floors to 2
        // and becomes 3, while 3.00005 stays 3.
        if (rounded < v - 0.0001) ++rounded;
        roundUpSum = roundUpSum + rounded;
    }
    logTime("RoundUpX", start);

    start = getAbsoluteTime();
    TString& text = benchmarkString();
    for (int i = 0; i < 10000; ++i) text += TString(static_cast<char>(i & 255));
    logTime("String", start);
}
