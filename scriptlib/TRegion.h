// TRegion: the dirty-rectangle list. Drawing code adds the rectangles it changes; presentation
// walks the rectangles (or takes their bounding box) and clears the region.
//
// Precision is traded for speed: a rectangle that overlaps a kept one merges with it into their
// bounding box, and a region that would grow past ten rectangles collapses into one. Kept
// rectangles have a positive width and height and never overlap with a positive area
// (rectangles that only touch stay separate). No rounding to whole pixels happens here.
// The rectangles live inside the region itself, so adding allocates nothing.
#pragma once

#include "scriptlib/Geometry.h"

class TRegion {
public:
    static constexpr int kMaxRects = 10;

    TRegion() = default;

    // A rectangle without area (or with a field that is infinite or NaN) changes nothing.
    void addRect(const RectD& rect);
    bool isEmpty() const { return count_ == 0; }
    // The bounding box of all rectangles; (0, 0, 0, 0) when empty.
    RectD getBounds() const;
    void clear() { count_ = 0; }

    // The kept rectangles, by index in order.
    int getCount() const { return count_; }
    // (0, 0, 0, 0) outside 0..count-1.
    RectD getRect(int index) const { return index >= 0 && index < count_ ? rects_[index] : RectD(); }

private:
    RectD rects_[kMaxRects];
    int count_ = 0;
};
