// DDS files: the header, the level sizes and the DXT decoding; then every frame of the bitmap shown once
// through the animation, never reading or writing outside a buffer. A decoded bitmap must be as large as its
// sides say.

#include "fuzz/ImageFuzzing.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return fuzz_support::readImage(readDDS, "fuzzed.dds", data, size);
}
