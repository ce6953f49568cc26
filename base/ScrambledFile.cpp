/*
 * Converts between a plain buffer and the block-encrypted file form, one function for each
 * direction. Saving trims and pads the data, then sums each plain block before encrypting it in
 * place in the output. Loading proves the file long enough before it allocates, decrypts block by
 * block, and compares the sum only once all data is out. Both draw one key per block in file
 * order, so a load must start from the same point of the random sequence as the save did.
 */
#include "base/ScrambledFile.h"

#include <climits>
#include <cstdint>
#include <cstring>

#include "base/DesCipher.h"
#include "base/FileSystem.h"
#include "base/MathUtil.h"
#include "base/TByteBuffer.h"

namespace {

constexpr int headerSize = 4;
constexpr int blockSize = 8;
constexpr int sumSize = 8;
// The header word is the length + 8 and the padded data, header and sum must still fit a
// string, so anything larger is refused.
constexpr int maxDataLength = INT_MAX - 64;

// Advances the shared sequence once per byte. The number and order of these draws belong to the
// file format: one extra draw would give every later block a different key.
void drawBlockKey(uint8_t key[blockSize]) {
    for (int i = 0; i < blockSize; ++i) key[i] = static_cast<uint8_t>(randomNextSeed());
}

// Each column wraps on its own without carrying into the next: 200 + 100 leaves 44.
void addToSum(uint8_t sum[sumSize], const uint8_t block[blockSize]) {
    for (int i = 0; i < sumSize; ++i) sum[i] = static_cast<uint8_t>(sum[i] + block[i]);
}

}  // namespace

bool saveScrambledFile(TByteBuffer* buffer, const TString& path) {
    if (!buffer) return false;
    // The size field and the stored bytes may disagree; the smaller count wins, and a negative
    // size counts as 0.
    int length = buffer->size;
    if (length < 0) length = 0;
    if (length > buffer->data.length()) length = buffer->data.length();
    if (length > maxDataLength) return false;
    if (length != buffer->data.length()) buffer->data.setLength(length);

    // Rounds up to whole blocks: 13 gives 16, while 16 and 0 stay as they are.
    const int padded = (length + blockSize - 1) / blockSize * blockSize;
    while (buffer->data.length() < padded) buffer->data += '\n';
    buffer->size = padded;

    TString output;
    output.setLength(headerSize + padded + sumSize, true);
    uint8_t* out = reinterpret_cast<uint8_t*>(output.mutableBytes());
    if (!out || output.length() != headerSize + padded + sumSize) return false;
    // Stores the unpadded length, so that loading can drop the padding: 13 bytes give the header
    // bytes 21, 0, 0, 0.
    const uint32_t header = static_cast<uint32_t>(length) + 8;
    for (int i = 0; i < headerSize; ++i) out[i] = static_cast<uint8_t>(header >> (8 * i));

    const uint8_t* plain = reinterpret_cast<const uint8_t*>(buffer->data.text());
    uint8_t sum[sumSize] = {};
    uint8_t key[blockSize];
    for (int offset = 0; offset < padded; offset += blockSize) {
        uint8_t* block = out + headerSize + offset;
        std::memcpy(block, plain + offset, blockSize);
        addToSum(sum, block);
        drawBlockKey(key);
        desEncryptBlock(key, block);
    }
    std::memcpy(out + headerSize + padded, sum, sumSize);
    std::memset(key, 0, sizeof(key));
    buffer->position = buffer->size;
    return saveBytesToFile(path, output.text(), output.length(), 0);
}

TByteBuffer* loadScrambledFile(const TString& path) {
    if (!isRegularFile(path)) return nullptr;
    TByteBuffer file;
    if (!file.loadFromFile(path)) return nullptr;
    const int64_t fileSize = file.data.length();
    if (fileSize < headerSize) return nullptr;
    const uint8_t* in = reinterpret_cast<const uint8_t*>(file.data.text());
    uint32_t header = 0;
    for (int i = 0; i < headerSize; ++i) header |= static_cast<uint32_t>(in[i]) << (8 * i);

    // The header is trusted only as far as the file backs it: every block it promises and the
    // sum behind them must be present (64-bit arithmetic, so no word can wrap the test).
    if (header < 8) return nullptr;
    const uint64_t length = header - 8u;
    const uint64_t blockBytes = (length + blockSize - 1) / blockSize * blockSize;
    // A length of 13 needs 4 + 16 + 8 = 28 bytes. Bytes beyond that are ignored.
    if (static_cast<uint64_t>(fileSize) < headerSize + blockBytes + sumSize) return nullptr;

    TByteBuffer* result = new TByteBuffer;
    result->data.setLength(static_cast<int>(length));
    uint8_t* out = reinterpret_cast<uint8_t*>(result->data.mutableBytes());
    if (length > 0 && (!out || result->data.length() != static_cast<int>(length))) {
        delete result;
        return nullptr;
    }
    uint8_t sum[sumSize] = {};
    uint8_t key[blockSize];
    uint8_t block[blockSize];
    for (uint64_t produced = 0; produced < length; produced += blockSize) {
        std::memcpy(block, in + headerSize + produced, blockSize);
        drawBlockKey(key);
        desDecryptBlock(key, block);
        addToSum(sum, block);
        // The sum above takes the whole block, padding included, but only real data is copied: for
        // length 13 the second block yields 5 bytes.
        const uint64_t take = length - produced < blockSize ? length - produced : blockSize;
        std::memcpy(out + produced, block, static_cast<size_t>(take));
    }
    std::memset(key, 0, sizeof(key));
    std::memset(block, 0, sizeof(block));
    if (std::memcmp(sum, in + headerSize + blockBytes, sumSize) != 0) {
        delete result;
        return nullptr;
    }
    result->size = static_cast<int>(length);
    result->position = 0;
    return result;
}
