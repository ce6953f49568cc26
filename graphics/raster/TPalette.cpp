/*
 * Marks palette entries transparent by clearing their alpha byte. Neither setter raises an alpha
 * again, so a cleared entry stays that way until colors is written directly.
 */
#include "graphics/raster/TPalette.h"

#include <cstring>

TPalette::TPalette() {
    std::memset(colors, 0, sizeof colors);
}

TPalette::~TPalette() = default;

bool TPalette::setTransparentIndex(int index) {
    transparentIndex = index;
    if (index < 0 || index > 255) return false;
    hasTransparency = 1;
    // The entry's colour is read first: the loop clears the entry's own alpha on the way.
    const uint8_t red = colors[index][0], green = colors[index][1], blue = colors[index][2];
    for (auto& entry : colors) {
        if (entry[0] == red && entry[1] == green && entry[2] == blue) entry[3] = 0;
    }
    return true;
}

bool TPalette::setTransparentColor(uint8_t red, uint8_t green, uint8_t blue) {
    // With the flag still clear, a colour missing from the table also gives true. transparentIndex
    // is left alone here.
    bool matched = hasTransparency == 0;
    hasTransparency = 1;
    for (auto& entry : colors) {
        if (entry[0] == red && entry[1] == green && entry[2] == blue) {
            entry[3] = 0;
            matched = true;
        }
    }
    return matched;
}
