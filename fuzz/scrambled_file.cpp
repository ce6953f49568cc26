// A scrambled cache file of any contents: loading gives a buffer or null, never a crash. The
// random sequence is set to the same start for every input, as a cache load positions it.

#include <cstddef>
#include <cstdint>
#include <memory>

#include "base/MathUtil.h"
#include "base/ScrambledFile.h"
#include "base/TByteBuffer.h"
#include "fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string path = fuzz_support::writeScratchFile("user/cache/item.dat", data, size);
    randomSeed = 12345;
    std::unique_ptr<TByteBuffer> buffer(loadScrambledFile(TString(path.c_str())));
    return 0;
}
