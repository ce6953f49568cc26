// The attribute encoding with which the local player tells the server about its show-images:
// one value per attribute id, each number k written as the byte k + 32.
//
// The values travel inside a line-framed packet, which the server refuses when it holds a line
// feed: every number is clamped to 0..223 before it is written (x and y to their own range,
// -4..223), so no value byte lies below 28 whatever a script stored (a negative zoom, a z far
// below the ground, a NaN).
#include <algorithm>
#include <cmath>

#include "display/TShowImg.h"
#include "player/TPlayer.h"

namespace {

constexpr int32_t kByteOffset = 32;
constexpr int32_t kLargestValue = 223;
// x and y on world layers reach down to -4 (half-tiles left of the level).
constexpr int32_t kLowestPlace = -4;

// floor(t + 0.0001) as an integer within low..high; NaN gives low.
int32_t biasedFloorClamped(double value, int32_t low, int32_t high) {
    const double floored = std::floor(value + 0.0001);
    if (!(floored >= low)) return low;
    if (floored > high) return high;
    return static_cast<int32_t>(floored);
}

char valueByte(int32_t k) {
    return static_cast<char>(std::clamp(k, kLowestPlace, kLargestValue) + kByteOffset);
}

// x (or y): world layers in half-tiles relative to the sender's level cell, screen layers in
// pairs of pixels.
char placeByte(double value, bool worldLayer, int32_t cell) {
    double w = 0;
    if (worldLayer) {
        const double v = value - TLevelObject::kLevelSize * cell;
        w = v < -2 ? -4 : v > 64 ? 128 : 2 * v;
    } else {
        w = value < 0 ? 0 : value > 440 ? 220 : value / 2;
    }
    return valueByte(biasedFloorClamped(w + 0.5, kLowestPlace, kLargestValue));
}

char unitByte(double value, double scale, int32_t largest) {
    return valueByte(biasedFloorClamped(value * scale, 0, largest));
}

}  // namespace

TString TShowImg::encodeAttribute(TShowImg* showImg, TPlayer* sender, int32_t attribute) {
    if (!showImg || !sender) return {};
    TShowImg_Values& v = *showImg->values;
    const bool worldLayer = showImg->layer < kFirstScreenLayer;
    TString bytes;
    switch (attribute) {
        case kAttrImage: {
            const TString image = showImg->readString();
            constexpr int32_t kLongest = kLargestValue;
            if (image.length() <= kLongest) {
                bytes += valueByte(image.length());
                bytes += image;
            } else {
                bytes += valueByte(kLargestValue);
                bytes += image.subString(0, kLongest);
            }
            return bytes;
        }
        case kAttrX:
            bytes += placeByte(showImg->getlocalx(), worldLayer, sender->mapX);
            return bytes;
        case kAttrY:
            bytes += placeByte(showImg->getlocaly(), worldLayer, sender->mapY);
            return bytes;
        case kAttrLayer: {
            // Draw layer 8 takes the code of layer 9 (byte 42), which receivers read as 8: so
            // layer 9 arrives as 8 too. Peers rely on it.
            constexpr int32_t kNinthLayerCode = 10;
            const int64_t k = showImg->layer == 8 ? kNinthLayerCode : int64_t{showImg->layer} + 1;
            bytes += valueByte(static_cast<int32_t>(std::clamp<int64_t>(k, 0, kLargestValue)));
            return bytes;
        }
        case kAttrPartRect: {
            TString rect;
            if (auto* picture = showImg->valuesAs<TShowImg_Image>()) rect = picture->encodePartRect();
            if (auto* words = showImg->valuesAs<TShowImg_Text>()) rect = words->encodePartRect();
            if (auto* polygon = showImg->valuesAs<TShowImg_Poly>()) rect = polygon->encodePartRect();
            bytes += valueByte(rect.isEmpty() ? 0 : 1);
            bytes += rect;
            return bytes;
        }
        case kAttrColor: {
            constexpr double kColorScale = 200.0;
            for (const float channel : {v.red, v.green, v.blue, v.alpha})
                bytes += unitByte(channel, kColorScale, kLargestValue);
            return bytes;
        }
        case kAttrZoom: {
            constexpr int32_t kLargestZoom = 200;
            bytes += unitByte(v.zoom, 10.0, kLargestZoom);
            return bytes;
        }
        case kAttrZ: {
            constexpr int32_t kGroundOffset = 50;
            const double k = std::floor(showImg->getz() + 0.5 + 0.0001) + kGroundOffset;
            bytes += valueByte(biasedFloorClamped(k, 0, kLargestValue));
            return bytes;
        }
        case kAttrMode:
            bytes += valueByte(std::clamp<int32_t>(v.mode, 0, kLargestValue));
            return bytes;
        default:
            return {};
    }
}
