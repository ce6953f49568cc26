// The images of the demo set's pool look drawn in memory for the drawing tests: the shadow, the
// highlight, and the plain bodies and stripes in every colour. Each test adds the number images
// (and the star and Halloween pictures) its checks are written for.
#pragma once

#include <cstdint>
#include <string>
#include <utility>

#include "testing/graphics/MemoryBitmaps.h"

namespace pool_test {

using testing_support::MemoryBitmaps;

// A disc of the colour on transparency, the size of the image.
inline MemoryBitmaps::Factory disc(int side, uint32_t rgb) {
    return MemoryBitmaps::rgba(side, side, [side, rgb](int x, int y) {
        const double dx = x + 0.5 - side / 2.0, dy = y + 0.5 - side / 2.0;
        return dx * dx + dy * dy < side * side / 4.0 ? MemoryBitmaps::opaque(rgb) : 0u;
    });
}

inline void addPoolBodyImages(MemoryBitmaps& images) {
    images.add("billiard_ballshadow.png", disc(32, 0x000000));
    images.add("billiard_spheremap.png", MemoryBitmaps::rgba(32, 32, [](int x, int y) {
                   const double dx = x - 11.0, dy = y - 9.0;
                   return dx * dx + dy * dy < 30 ? 0xffffffffu : 0u;
               }));
    const std::pair<const char*, uint32_t> colours[] = {
        {"white", 0xf4f4f0}, {"red", 0xd01010},  {"orange", 0xf08010}, {"yellow", 0xf0d020},
        {"green", 0x108030}, {"blue", 0x1030c0}, {"purple", 0x602080}, {"black", 0x101010},
        {"brown", 0x603010}, {"pink", 0xf080a0}};
    // Plain names, not a structured binding: clang before 16 cannot capture one in a lambda.
    for (const auto& colour : colours) {
        const char* name = colour.first;
        const uint32_t rgb = colour.second;
        images.add(std::string("billiard_ball_") + name + ".png", disc(32, rgb));
        images.add(std::string("billiard_strip_") + name + ".png",
                   MemoryBitmaps::rgba(16, 32, [rgb](int x, int) {
                       return x > 2 && x < 13 ? MemoryBitmaps::opaque(rgb) : 0u;
                   }));
    }
}

}  // namespace pool_test
