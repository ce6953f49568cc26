// TGA files: plain and run-length pixels in every origin; then every frame of the bitmap shown once through
// the animation, never reading or writing outside a buffer. A decoded bitmap must be as large as its sides
// say. Files declaring more than 4 Mpixels are skipped: a cut run-length file is read to its declared end
// with zeros, so a 23-byte file declaring 8192 x 8192 would take seconds.

#include "fuzz/ImageFuzzing.h"

namespace {

// The header's width and height: little-endian 16-bit words at bytes 12 and 14 of 18.
uint64_t declaredPixels(const uint8_t* data, size_t size) {
    if (size < 18) return 0;
    return uint64_t(data[12] | data[13] << 8) * uint64_t(data[14] | data[15] << 8);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return fuzz_support::readImage(readTGA, "fuzzed.tga", data, size, nullptr, declaredPixels);
}
