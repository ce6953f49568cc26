// DDS files: the header, the level sizes and the DXT decoding; then every frame of the bitmap shown once through the animation, never reading or
// writing outside a buffer. A decoded bitmap must be as large as its sides say.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "base/MemStream.h"
#include "fuzz/FuzzSupport.h"
#include "graphics/images/ImageReaders.h"
#include "graphics/images/TBitmap.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > UINT32_MAX) return 0;
    MemStream stream(static_cast<uint32_t>(size), const_cast<uint8_t*>(data), true, false, false);
    auto bitmap = std::make_unique<TBitmap>(TString("fuzzed.dds"));
    if (!readDDS(bitmap.get(), &stream)) return 0;
    if (!bitmap->data || bitmap->size < bitmap->levelZeroBytes()) {
        fuzz_support::fail("bitmap smaller than its sides", std::to_string(bitmap->width) + "x" +
                                                                 std::to_string(bitmap->height));
    }
    const int frames = bitmap->frameCount();
    for (int i = 0; i <= frames; ++i) (void)bitmap->advanceAnimation(1 << 30);
    uint8_t r, g, b, a;
    (void)bitmap->getPixel(unsigned(bitmap->width - 1), unsigned(bitmap->height - 1), r, g, b, a);
    return 0;
}
