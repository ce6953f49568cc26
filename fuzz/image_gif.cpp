// GIF files: the reader with its frames; then every frame of the bitmap shown once through the animation,
// never reading or writing outside a buffer. A decoded bitmap must be as large as its sides say.

#include "fuzz/ImageFuzzing.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return fuzz_support::readImage(readGIF, "fuzzed.gif", data, size);
}
