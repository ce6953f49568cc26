// A small pixel image for the kernel tests: zeroed memory of one pixel type with a pitch that is
// wider than the row, so a kernel that ignores the pitch or writes past its rectangle shows.
#pragma once

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <vector>

#include "graphics/raster/PixelTypes.h"

struct RasterTestImage {
    int width, height, type, pitch;
    std::vector<uint8_t> bytes;

    RasterTestImage(int w, int h, int pixelType)
        : width(w),
          height(h),
          type(pixelType),
          pitch(w * getPixelTypeSize(pixelType) + 8),
          bytes(static_cast<size_t>(pitch) * h, 0) {}

    uint8_t* data() { return bytes.data(); }
    uint8_t* at(int x, int y) { return bytes.data() + y * pitch + x * getPixelTypeSize(type); }
    std::vector<int> pixel(int x, int y) {
        const uint8_t* p = at(x, y);
        return std::vector<int>(p, p + getPixelTypeSize(type));
    }
    uint16_t word(int x, int y) {
        uint16_t w;
        std::memcpy(&w, at(x, y), 2);
        return w;
    }
    void set(int x, int y, std::initializer_list<int> values) {
        uint8_t* p = at(x, y);
        for (int v : values) *p++ = static_cast<uint8_t>(v);
    }
    void setWord(int x, int y, uint16_t w) { std::memcpy(at(x, y), &w, 2); }
    void fillWith(std::initializer_list<int> values) {
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) set(x, y, values);
    }
    // Pixels whose bytes are not all zero.
    int countSet() {
        int count = 0;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                bool any = false;
                for (int v : pixel(x, y)) any = any || v != 0;
                count += any;
            }
        return count;
    }
    // The padding bytes after each row stay 0 in every test.
    bool paddingClean() const {
        const int row = width * getPixelTypeSize(type);
        for (int y = 0; y < height; ++y)
            for (int i = row; i < pitch; ++i)
                if (bytes[y * pitch + i] != 0) return false;
        return true;
    }
};
