// An encoded script file of any contents: decoding gives code or "", never a crash, with and
// without an expected checksum; the checksum query and the plain block decoder get the same
// bytes.

#include <cstddef>
#include <cstdint>

#include "base/Crc32.h"
#include "base/EncodedFile.h"
#include "base/FileIndex.h"
#include "fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const uint8_t key[8] = {0x13, 0x57, 0x9B, 0xDF, 0x02, 0x46, 0x8A, 0xCE};
    const TString path(fuzz_support::writeScratchFile("user/scripts/fuzzed.code", data, size).c_str());
    bool crcOk = false;
    (void)loadEncodedScriptFile(path, kEncodedFileModeDes, key, 0, crcOk);
    const uint32_t crc = getEncodedFileCrc(path);
    (void)loadEncodedScriptFile(path, kEncodedFileModeDes, key, crc == 0 ? 1 : crc, crcOk);
    (void)decodeEncodedText(fuzz_support::toText(data, size), kEncodedFileModeDes, key);
    return 0;
}
