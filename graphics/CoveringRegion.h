// CoveringRegion: a software panel's modifications region as a run of whole-pixel drawing (the
// glyphs of a text, the blocks of a tile layer) sees it, so that the run can skip region updates
// that would change nothing.
//
// While the region is one rectangle whose own sides survive the region's bounding-box merge
// (right - left gives back its width, and so for the height), a rectangle inside it merges into
// it and leaves the region exactly as it was: a frame drawn over its background. Such a piece
// needs only the panel's modified stamp (isClear false, lastModified the frame time), which the
// run sets once at its end. Read it again after anything else changed the region.
#pragma once

#include <cstdint>

#include "scriptlib/TRegion.h"

struct CoveringRegion {
    bool active = false;
    double left = 0, top = 0, right = 0, bottom = 0;

    void read(const TRegion* region) {
        active = false;
        if (!region || region->getCount() != 1) return;
        const RectD r = region->getRect(0);
        left = r.x;
        top = r.y;
        right = r.x + r.width;
        bottom = r.y + r.height;
        active = right - left == r.width && bottom - top == r.height;
    }
    // Whether adding this rectangle (width and height above 0) would leave the region as it is.
    bool holds(int64_t x, int64_t y, int64_t width, int64_t height) const {
        return active && double(x) >= left && double(y) >= top && double(x + width) <= right &&
               double(y + height) <= bottom;
    }
};
