/*
 * Compresses and decompresses memory blocks, strings and files with zlib and bzip2. The public
 * codec calls pass one of four adapters with a common signature to shared routines, which check
 * arguments, choose the output room and validate the produced length. Output goes to the caller's
 * buffer or, when that is null, to a scratch buffer owned by the calling thread, where the
 * thread's next call may overwrite it. Compression makes one attempt; decompression into the
 * scratch buffer retries with doubled room while the codec reports a full output.
 */
#include "base/Compression.h"

#include <bzlib.h>
#include <zlib.h>

#include <climits>
#include <cstdlib>

#include "base/TByteBuffer.h"

namespace {

// Slack for input that does not shrink: 5000 bytes of input get 6024 bytes of room. If the output
// still does not fit, the call fails.
constexpr int compressHeadroom = 1024;
constexpr int firstUncompressCapacity = 65536;
// Doubling from 65536 reaches this cap exactly, in at most seven attempts: 64 KB, 128 KB, 256 KB,
// 512 KB, 1 MB, 2 MB and 4 MB.
constexpr int largestUncompressCapacity = 4194304;
// The largest power of two a signed 32-bit size can hold.
constexpr int largestScratchSize = 1 << 30;
constexpr int bzip2BlockSize = 5;  // x 100 KB

// One per thread: the network thread and the game thread both compress, and a result left in
// the buffer must stay valid until the same caller's next call.
struct ScratchBuffer {
    char* data = nullptr;
    int size = 0;
    UncompressAttempts attempts;

    ScratchBuffer() = default;
    // The struct owns its malloc block; a copy would free the same block twice.
    ScratchBuffer(const ScratchBuffer&) = delete;
    ScratchBuffer& operator=(const ScratchBuffer&) = delete;
    ~ScratchBuffer() { std::free(data); }
};

// Built on a thread's first use and freed when that thread ends, so a pointer into it must not
// outlive the thread.
ScratchBuffer& threadScratch() {
    thread_local ScratchBuffer scratch;
    return scratch;
}

// OutputFull is kept apart from Failed because it is the one outcome that more room can cure.
enum class CodecResult { Ok, OutputFull, Failed };

// Each codec call takes the output room in outLength and leaves the produced length there.
using CodecCall = CodecResult (*)(char* out, unsigned& outLength, const char* in, unsigned inLength);

// A full output counts as Failed here, since compressWith does not retry.
CodecResult zlibDeflate(char* out, unsigned& outLength, const char* in, unsigned inLength) {
    // uLongf can be wider than unsigned, so zlib gets a variable of its own and the length is
    // copied back.
    uLongf produced = outLength;
    int result =
        compress(reinterpret_cast<Bytef*>(out), &produced, reinterpret_cast<const Bytef*>(in), inLength);
    outLength = static_cast<unsigned>(produced);
    return result == Z_OK ? CodecResult::Ok : CodecResult::Failed;
}

CodecResult zlibInflate(char* out, unsigned& outLength, const char* in, unsigned inLength) {
    uLongf produced = outLength;
    int result =
        uncompress(reinterpret_cast<Bytef*>(out), &produced, reinterpret_cast<const Bytef*>(in), inLength);
    outLength = static_cast<unsigned>(produced);
    if (result == Z_OK) return CodecResult::Ok;
    return result == Z_BUF_ERROR ? CodecResult::OutputFull : CodecResult::Failed;
}

CodecResult bzip2Deflate(char* out, unsigned& outLength, const char* in, unsigned inLength) {
    // The bzip2 interface takes a non-const source pointer but does not write through it. The last
    // two arguments mean no diagnostic output and the default work factor.
    int result =
        BZ2_bzBuffToBuffCompress(out, &outLength, const_cast<char*>(in), inLength, bzip2BlockSize, 0, 0);
    return result >= 0 ? CodecResult::Ok : CodecResult::Failed;
}

CodecResult bzip2Inflate(char* out, unsigned& outLength, const char* in, unsigned inLength) {
    // The two zeros select the faster decompression method, which uses more memory, and no
    // diagnostic output.
    int result = BZ2_bzBuffToBuffDecompress(out, &outLength, const_cast<char*>(in), inLength, 0, 0);
    // bzip2 error codes are negative, BZ_OUTBUFF_FULL among them, so success has to be tested
    // first.
    if (result >= 0) return CodecResult::Ok;
    return result == BZ_OUTBUFF_FULL ? CodecResult::OutputFull : CodecResult::Failed;
}

// Length of the compressed bytes (in buffer, or in the scratch buffer), or 0.
int compressWith(CodecCall codec, const void* data, int length, void* buffer, int capacity) {
    if (!data || length <= 0) return 0;
    char* out;
    if (buffer) {
        if (capacity <= 0) return 0;
        out = static_cast<char*>(buffer);
    } else {
        // Keeps the addition below from overflowing an int. Lengths that pass may still be refused
        // by reserveScratchBuffer, which stops at 1 GB.
        if (length > INT_MAX - compressHeadroom) return 0;
        // The codec gets length + 1024 even when the scratch buffer is larger.
        capacity = length + compressHeadroom;
        out = reserveScratchBuffer(capacity);
        if (!out) return 0;
    }
    unsigned produced = static_cast<unsigned>(capacity);
    if (codec(out, produced, static_cast<const char*>(data), static_cast<unsigned>(length)) !=
        CodecResult::Ok) {
        return 0;
    }
    // 0 is the failure value, so a codec that reports success with no output is treated as failed.
    if (produced == 0 || produced > static_cast<unsigned>(capacity)) return 0;
    return static_cast<int>(produced);
}

TString compressToStringWith(CodecCall codec, const void* data, int length, void* buffer, int capacity) {
    int produced = compressWith(codec, data, length, buffer, capacity);
    if (produced <= 0) return TString();
    // The scratch pointer is fetched only after compressWith has returned, because growing the
    // buffer replaces the block.
    return TString(buffer ? static_cast<const char*>(buffer) : getScratchBuffer(), produced);
}

// Inflates into the calling thread's scratch buffer, doubling it up to the cap; the length
// produced, or 0.
template <typename Record>
int uncompressIntoScratch(CodecCall codec, const char* in, int length, Record&& record) {
    ScratchBuffer& scratch = threadScratch();
    // Starts with all the room the thread already has: once the buffer has grown to 1 MB, the next
    // call tries 1 MB first.
    int room = scratch.size > firstUncompressCapacity ? scratch.size : firstUncompressCapacity;
    char* out = reserveScratchBuffer(room);
    if (!out) return 0;
    for (;;) {
        record(room);
        unsigned produced = static_cast<unsigned>(room);
        CodecResult result = codec(out, produced, in, static_cast<unsigned>(length));
        if (result == CodecResult::OutputFull) {
            // Doubling stops at 4 MB; a scratch buffer already past that gets its one attempt.
            if (room > largestUncompressCapacity / 2) return 0;
            room *= 2;
            // Growing frees the old block and the partial output in it, so the next pass decodes
            // again from the start of the input. The input must therefore lie outside the scratch
            // buffer.
            out = reserveScratchBuffer(room);
            if (!out) return 0;
            continue;
        }
        if (result != CodecResult::Ok) return 0;
        if (produced == 0 || produced > static_cast<unsigned>(room)) return 0;
        return static_cast<int>(produced);
    }
}

int uncompressToScratchWith(CodecCall codec, const void* data, int length) {
    UncompressAttempts& attempts = threadScratch().attempts;
    // Reset before the arguments are checked, so a rejected call shows zero attempts and not those
    // of the call before.
    attempts.count = 0;
    if (!data || length <= 0) return 0;
    return uncompressIntoScratch(codec, static_cast<const char*>(data), length, [&attempts](int tried) {
        if (attempts.count < UncompressAttempts::maxRecorded) attempts.capacities[attempts.count] = tried;
        ++attempts.count;
    });
}

TString uncompressWith(CodecCall codec, const void* data, int length, void* buffer, int capacity) {
    ScratchBuffer& scratch = threadScratch();
    UncompressAttempts& attempts = scratch.attempts;
    attempts.count = 0;
    auto record = [&attempts](int tried) {
        // The count goes on past maxRecorded while the array stops filling, so a reader must limit
        // its index to maxRecorded as well as to count.
        if (attempts.count < UncompressAttempts::maxRecorded) attempts.capacities[attempts.count] = tried;
        ++attempts.count;
    };

    if (!data || length <= 0) return TString();
    const char* in = static_cast<const char*>(data);
    if (buffer) {
        // The caller's room is all there is: no second attempt.
        if (capacity <= 0) return TString();
        // Recorded before the codec runs, so a failed attempt is listed too.
        record(capacity);
        unsigned produced = static_cast<unsigned>(capacity);
        if (codec(static_cast<char*>(buffer), produced, in, static_cast<unsigned>(length)) !=
            CodecResult::Ok) {
            return TString();
        }
        if (produced == 0 || produced > static_cast<unsigned>(capacity)) return TString();
        return TString(static_cast<const char*>(buffer), static_cast<int>(produced));
    }

    const int produced = uncompressIntoScratch(codec, in, length, record);
    // Reads the pointer through the struct after the call, since a retry may have replaced the
    // block.
    return produced > 0 ? TString(scratch.data, produced) : TString();
}

bool compressFileWith(CodecCall codec, const TString& sourcePath, const TString& targetPath) {
    if (sourcePath.isEmpty() || targetPath.isEmpty()) return false;
    TByteBuffer file;
    // An empty source file is a failure, and the target is not touched.
    if (!file.loadFromFile(sourcePath) || file.data.isEmpty()) return false;
    int produced = compressWith(codec, file.data.text(), file.data.length(), nullptr, 0);
    if (produced <= 0) return false;
    // The same buffer object now carries the compressed bytes; data, size and position are set
    // together so that they describe the new content.
    file.data = TString(getScratchBuffer(), produced);
    file.size = produced;
    file.position = 0;
    // Replaces the target whole or leaves it as it was; a failed write is a failed call.
    return file.saveToFile(targetPath, 0);
}

}  // namespace

char* getScratchBuffer() {
    return threadScratch().data;
}

int getScratchBufferSize() {
    return threadScratch().size;
}

// Rounds a request up to a power of two, so 6024 gives 8192, and does not shrink the buffer.
// Growth invalidates pointers handed out earlier on this thread.
char* reserveScratchBuffer(int size) {
    ScratchBuffer& scratch = threadScratch();
    // After a failed growth the recorded size stays and the pointer is null: smaller requests
    // fail at once, a larger one allocates afresh.
    if (size <= scratch.size) return scratch.data;
    // Beyond this limit the doubling below could not reach the size without overflowing an int.
    if (size > largestScratchSize) return nullptr;
    int grown = 2;
    while (grown < size) grown <<= 1;
    scratch.size = grown;
    // The contents need not survive, so there is nothing to copy.
    std::free(scratch.data);
    scratch.data = static_cast<char*>(std::malloc(static_cast<size_t>(grown)));
    return scratch.data;
}

// Refers to the calling thread's live record, which that thread's next decompression resets; copy
// it to keep it.
const UncompressAttempts& getLastUncompressAttempts() {
    return threadScratch().attempts;
}

// With a null buffer the bytes stay in the scratch buffer: take the returned length and read them
// through getScratchBuffer() on the same thread.
int zlibCompress(const void* data, int length, void* buffer, int capacity) {
    return compressWith(zlibDeflate, data, length, buffer, capacity);
}

int zlibCompress(const TString& text, void* buffer, int capacity) {
    return compressWith(zlibDeflate, text.text(), text.length(), buffer, capacity);
}

TString zlibCompressToString(const void* data, int length, void* buffer, int capacity) {
    return compressToStringWith(zlibDeflate, data, length, buffer, capacity);
}

// An empty string stands for every failure: bad arguments, corrupt data, too little room or no
// output. With a caller's buffer there is one attempt, limited to its capacity.
TString zlibUncompress(const void* data, int length, void* buffer, int capacity) {
    return uncompressWith(zlibInflate, data, length, buffer, capacity);
}

TString zlibUncompress(const TString& text, void* buffer, int capacity) {
    return uncompressWith(zlibInflate, text.text(), text.length(), buffer, capacity);
}

int bzip2Compress(const void* data, int length, void* buffer, int capacity) {
    return compressWith(bzip2Deflate, data, length, buffer, capacity);
}

int bzip2Compress(const TString& text, void* buffer, int capacity) {
    return compressWith(bzip2Deflate, text.text(), text.length(), buffer, capacity);
}

TString bzip2CompressToString(const void* data, int length, void* buffer, int capacity) {
    return compressToStringWith(bzip2Deflate, data, length, buffer, capacity);
}

TString bzip2Uncompress(const void* data, int length, void* buffer, int capacity) {
    return uncompressWith(bzip2Inflate, data, length, buffer, capacity);
}

TString bzip2Uncompress(const TString& text, void* buffer, int capacity) {
    return uncompressWith(bzip2Inflate, text.text(), text.length(), buffer, capacity);
}

// Returns only the length and leaves the bytes in the scratch buffer, which spares building a
// string.
int zlibUncompressToScratch(const void* data, int length) {
    return uncompressToScratchWith(zlibInflate, data, length);
}

int bzip2UncompressToScratch(const void* data, int length) {
    return uncompressToScratchWith(bzip2Inflate, data, length);
}

// The target holds the bare codec output; no header or original length is added here.
bool zlibCompressFile(const TString& sourcePath, const TString& targetPath) {
    return compressFileWith(zlibDeflate, sourcePath, targetPath);
}

bool bzip2CompressFile(const TString& sourcePath, const TString& targetPath) {
    return compressFileWith(bzip2Deflate, sourcePath, targetPath);
}
