// What every image-reader target does with its input: the reader on a stream over the bytes, then,
// when it takes them, every frame of the bitmap shown once through the animation, never reading
// or writing outside a buffer. A decoded bitmap must be as large as its sides say.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "base/MemStream.h"
#include "fuzz/FuzzSupport.h"
#include "graphics/images/ImageReaders.h"
#include "graphics/images/TBitmap.h"

namespace fuzz_support {

// A target whose reader fills every pixel its header declares, whatever the file holds (zeros
// for missing bytes), passes a peek at that header: inputs declaring more than kMaxFuzzedPixels
// are skipped, or a few bytes declaring the largest image would take seconds each and the fuzzer
// would crawl. The peek gives 0 when the input is too short to declare anything.
constexpr uint64_t kMaxFuzzedPixels = uint64_t{4} * 1024 * 1024;
using DeclaredPixels = uint64_t (*)(const uint8_t* data, size_t size);

inline int readImage(ImageReader reader, const char* name, const uint8_t* data, size_t size,
                     void (*beforeRead)(Stream*) = nullptr, DeclaredPixels declaredPixels = nullptr) {
    if (size > UINT32_MAX) return 0;
    if (declaredPixels && declaredPixels(data, size) > kMaxFuzzedPixels) return 0;
    MemStream stream(static_cast<uint32_t>(size), const_cast<uint8_t*>(data), true, false, false);
    if (beforeRead) beforeRead(&stream);
    auto bitmap = std::make_unique<TBitmap>(TString(name));
    if (!reader(bitmap.get(), &stream)) return 0;
    if (!bitmap->data || bitmap->size < bitmap->levelZeroBytes()) {
        fail("bitmap smaller than its sides",
             std::to_string(bitmap->width) + "x" + std::to_string(bitmap->height));
    }
    // One pass over the frames and back to the first, whatever their delays.
    const int frames = bitmap->frameCount();
    for (int i = 0; i <= frames; ++i) (void)bitmap->advanceAnimation(1 << 30);
    uint8_t r, g, b, a;
    (void)bitmap->getPixel(unsigned(bitmap->width - 1), unsigned(bitmap->height - 1), r, g, b, a);
    return 0;
}

}  // namespace fuzz_support
