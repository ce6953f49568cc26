// The markup targets' font and image sizes: every face at size s (held to 1..30, as the font
// system holds it whatever a tag asks for) advances s/2 per byte, with ascent 3s/4, descent s/4
// and text height ascent + 3; every image is 12 x 9. Fixed metrics keep a run fast and its
// findings reproducible without the font files.
#pragma once

#include <cstdint>

#include "base/TString.h"
#include "richtext/LayoutServices.h"
#include "scriptlib/Geometry.h"

namespace markup_fuzzing {

inline int heldSize(int size) {
    return size < 1 ? 1 : size > 30 ? 30 : size;
}

class FixedMetrics final : public RichTextLayoutServices {
public:
    int fontAscent(const TString&, int size, const TString&) override { return 3 * heldSize(size) / 4; }
    int fontDescent(const TString&, int size, const TString&) override { return heldSize(size) / 4; }
    int fontTextHeight(const TString&, int size, const TString&) override {
        return 3 * heldSize(size) / 4 + 3;
    }
    const int32_t* fontCharWidths(const TString&, int size, const TString&) override {
        static int32_t table[256];
        for (int32_t& advance : table) advance = heldSize(size) / 2;
        return table;
    }
    int fontTextWidth(const TString&, int size, const TString&, const char*, int count) override {
        return count * (heldSize(size) / 2);
    }
    Point2I imageSize(const TString&) override { return Point2I{12, 9}; }
};

inline void useFixedMetrics() {
    static FixedMetrics metrics;
    Seam<RichTextLayoutServices>::install(&metrics);
}

}  // namespace markup_fuzzing
