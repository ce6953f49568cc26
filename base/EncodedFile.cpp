/*
 * Puts script code behind an 8-byte magic with its whole 8-byte blocks encrypted, and takes it
 * back out. Saving encrypts a copy of the code; loading tests the magic and, when a CRC is given,
 * the stored bytes before it decrypts anything. The CRC covers the encrypted body, so it can be
 * computed without a key.
 */
#include "base/EncodedFile.h"

#include <cstring>
#include <memory>

#include "base/Crc32.h"
#include "base/DesCipher.h"
#include "base/FileIndex.h"
#include "base/FileSystem.h"
#include "base/TByteBuffer.h"

namespace {

constexpr char kMagic[] = "KLESCR01";
constexpr int kMagicLength = 8;

// The stored bytes of an encoded script file: through the index, or, for a ".code" path the
// index does not give, straight from the disk. False when neither has it.
bool readStoredFile(const TString& path, TString& bytes) {
    std::unique_ptr<TByteBuffer> buffer(loadFileBuffer(path, false));
    if (buffer) {
        bytes = buffer->data;
        // When size is below the text's length, the text is cut to it, so that neither the CRC nor
        // the decryption covers bytes past it.
        if (buffer->size >= 0 && buffer->size < bytes.length()) bytes.setLength(buffer->size);
        return true;
    }
    if (getFileExtension(path) != ".code") return false;
    TByteBuffer disk;
    disk.loadFromFile(path);
    bytes = disk.data;
    // True even when the load brought nothing: both callers go on to hasMagic, which refuses fewer
    // than 8 bytes.
    return true;
}

bool hasMagic(const TString& bytes) {
    return bytes.length() >= kMagicLength && std::memcmp(bytes.text(), kMagic, kMagicLength) == 0;
}

// Needs hasMagic first: below 8 bytes the difference would be negative and become a huge size_t. A
// 28-byte file gives the CRC of its last 20 bytes.
uint32_t bodyCrc(const TString& bytes) {
    return crc32Checksum(bytes.text() + kMagicLength, static_cast<size_t>(bytes.length() - kMagicLength));
}

void decryptInPlace(TString& bytes, const uint8_t* key) {
    char* data = bytes.mutableBytes();
    if (data) desDecryptBlocks(key, reinterpret_cast<uint8_t*>(data), static_cast<size_t>(bytes.length()));
}

}  // namespace

bool saveEncodedScriptFile(const TString& path, const TString& code, int mode, const uint8_t* key) {
    if (mode != kEncodedFileModeDes || !key) return false;
    createFoldersForFile(path);
    TString body = code;
    char* data = body.mutableBytes();
    if (data) desEncryptBlocks(key, reinterpret_cast<uint8_t*>(data), static_cast<size_t>(body.length()));
    TByteBuffer file;
    file.data = TString(kMagic, kMagicLength);
    file.data += body;
    file.size = file.data.length();
    return file.saveToFile(path, 0);
}

TString loadEncodedScriptFile(const TString& path, int mode, const uint8_t* key, uint32_t expectedCrc,
                              bool& crcOk) {
    crcOk = false;
    if (mode != kEncodedFileModeDes || !key) return TString();
    TString bytes;
    if (!readStoredFile(path, bytes)) return TString();
    if (!hasMagic(bytes)) return TString();
    // With 0 there is nothing to compare, so code returned with crcOk still false means "not
    // checked", not "damaged".
    if (expectedCrc != 0) {
        crcOk = bodyCrc(bytes) == expectedCrc;
        if (!crcOk) return TString();
    }
    TString body = bytes.subString(kMagicLength);
    decryptInPlace(body, key);
    return body;
}

uint32_t getEncodedFileCrc(const TString& path) {
    TString bytes;
    if (!readStoredFile(path, bytes) || !hasMagic(bytes)) return 0;
    return bodyCrc(bytes);
}

TString decodeEncodedText(const TString& text, int mode, const uint8_t* key) {
    if (mode != kEncodedFileModeDes || !key) return TString();
    TString result = text;
    decryptInPlace(result, key);
    return result;
}
