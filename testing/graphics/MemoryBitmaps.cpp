/*
 * Stands in for the image cache's file loading with bitmaps built from pixel functions. The
 * constructor installs a static loader, which reaches the living object through one file-level
 * pointer, counts the request and runs the factory stored for the name. Names are lowered both
 * when stored and when looked up, which makes them match in any case.
 */
#include "testing/graphics/MemoryBitmaps.h"

#include <algorithm>
#include <cctype>

#include "base/TString.h"
#include "graphics/ImageCache.h"
#include "graphics/images/ImageLoading.h"
#include "graphics/images/TBitmap.h"

namespace testing_support {

namespace {

// The loader is a plain function without an object argument, so it finds the factories here.
MemoryBitmaps* current = nullptr;

std::string lowered(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    return text;
}

MemoryBitmaps::Factory make(int width, int height, int format, MemoryBitmaps::Pixels pixels) {
    // Captures by copy, so the factory stays usable after the caller's pixel function is gone.
    // Each call allocates a new bitmap and hands the pointer to the caller.
    return [=]() {
        auto* bitmap = new TBitmap(width, height, false, format);
        uint8_t* out = bitmap->data + bitmap->levelOffsets[0];
        const int bytes = bitmap->bytesPerPixel;
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                const uint32_t color = pixels(x, y);
                uint8_t* p = out + (size_t(y) * width + x) * bytes;
                // The colour is split from the top byte down: 0x11223344 is stored as 11, 22, 33,
                // 44, and a three-byte format drops the 44.
                p[0] = uint8_t(color >> 24);
                p[1] = uint8_t(color >> 16);
                p[2] = uint8_t(color >> 8);
                if (bytes == 4) p[3] = uint8_t(color);
            }
        }
        return bitmap;
    };
}

}  // namespace

MemoryBitmaps::MemoryBitmaps() {
    current = this;
    setImageLoader(load);
}

MemoryBitmaps::~MemoryBitmaps() {
    current = nullptr;
    // Earlier state is not restored: the pointer and the loader are both cleared, so objects must
    // not overlap.
    setImageLoader(nullptr);
}

void MemoryBitmaps::add(const std::string& name, Factory factory) {
    factories_[lowered(name)] = std::move(factory);
}

void MemoryBitmaps::remove(const std::string& name) {
    factories_.erase(lowered(name));
}

int MemoryBitmaps::loads(const std::string& name) const {
    auto it = loads_.find(lowered(name));
    return it == loads_.end() ? 0 : it->second;
}

MemoryBitmaps::Factory MemoryBitmaps::rgba(int width, int height, Pixels pixels) {
    return make(width, height, 3, std::move(pixels));
}

MemoryBitmaps::Factory MemoryBitmaps::rgb(int width, int height, Pixels pixels) {
    return make(width, height, 2, std::move(pixels));
}

TBitmap* MemoryBitmaps::loadMadeOrFile(const std::map<std::string, Factory>& images, const TString& name) {
    // Only the requested name is lowered, so a key containing capitals would never be found.
    const auto found = images.find(lowered(std::string(name.text(), size_t(name.length()))));
    return found != images.end() ? found->second() : loadBitmapFile(name);
}

TBitmap* MemoryBitmaps::load(const TString& name) {
    if (!current) return nullptr;
    const std::string key = lowered(name.text());
    // Counted before the lookup, so requests for unknown names show up in loads() too.
    ++current->loads_[key];
    auto it = current->factories_.find(key);
    return it == current->factories_.end() ? nullptr : it->second();
}

}  // namespace testing_support
