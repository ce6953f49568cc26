// One-shot zlib and bzip2 compression of byte runs over a growable scratch buffer.
//
// Each thread has its own scratch buffer (the network thread and the game thread both
// compress): getScratchBuffer answers for the calling thread, and what a call leaves there
// stays valid until that thread's next call that uses the buffer. The buffer only grows,
// always to a power of two (never below 2), and lives until its thread ends. Compressing into
// it allocates nothing once it has grown, so a frame can be sent straight from it.
//
// A null `buffer` argument means "use the scratch buffer"; otherwise the output goes to the
// caller's buffer of `capacity` bytes. Failures are reported only as 0, an empty TString or
// false; nothing here logs.
#pragma once

#include "base/TString.h"

// The calling thread's scratch buffer (null before its first use); allocates nothing.
char* getScratchBuffer();
// Its recorded size in bytes.
int getScratchBufferSize();
// Grows the calling thread's scratch buffer to at least size bytes (the smallest power of two
// that is at least size, never below 2); null when the allocation failed. Its contents are not
// kept when it grows.
char* reserveScratchBuffer(int size);

// Compressed length (the bytes in buffer, or in the scratch buffer), or 0. Without a buffer
// the codec may use length + 1024 bytes.
int zlibCompress(const void* data, int length, void* buffer, int capacity);
int zlibCompress(const TString& text, void* buffer, int capacity);
TString zlibCompressToString(const void* data, int length, void* buffer, int capacity);
// The uncompressed bytes, or empty. With a caller buffer one attempt is made; without one the
// output may grow by doubling up to 4,194,304 bytes (or the scratch buffer's size when that
// is already larger, in which case only that one attempt is made).
TString zlibUncompress(const void* data, int length, void* buffer, int capacity);
TString zlibUncompress(const TString& text, void* buffer, int capacity);

int bzip2Compress(const void* data, int length, void* buffer, int capacity);
int bzip2Compress(const TString& text, void* buffer, int capacity);
TString bzip2CompressToString(const void* data, int length, void* buffer, int capacity);
TString bzip2Uncompress(const void* data, int length, void* buffer, int capacity);
TString bzip2Uncompress(const TString& text, void* buffer, int capacity);

// As the uncompress calls without a buffer, leaving the bytes in the calling thread's scratch
// buffer instead of a new string (a receiver that copies them on allocates nothing per call once
// the buffer has grown). The length produced, or 0.
int zlibUncompressToScratch(const void* data, int length);
int bzip2UncompressToScratch(const void* data, int length);

// Compresses the whole source file into target (replacing it whole or not at all). True only
// when the source had bytes, they compressed, and target was written.
bool zlibCompressFile(const TString& sourcePath, const TString& targetPath);
bool bzip2CompressFile(const TString& sourcePath, const TString& targetPath);

// The output capacities the calling thread's last zlibUncompress or bzip2Uncompress handed to
// the codec, in order (for tests and diagnostics).
struct UncompressAttempts {
    static constexpr int maxRecorded = 16;
    int count = 0;
    int capacities[maxRecorded] = {};
};
const UncompressAttempts& getLastUncompressAttempts();
