// A PNG or MNG file of any contents: type detection, the PNG/MNG reader, and every frame of the
// bitmap it makes shown once through the animation, never reading or writing outside a buffer.
// A decoded bitmap must be as large as its sides say.

#include "fuzz/ImageFuzzing.h"
#include "graphics/images/ImageLoading.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return fuzz_support::readImage(readPNGorMNG, "fuzzed.png", data, size,
                                   [](Stream* stream) { (void)detectImageType(stream); });
}
