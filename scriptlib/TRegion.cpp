#include "scriptlib/TRegion.h"

#include <cmath>

namespace {

RectD boundingBox(const RectD& a, const RectD& b) {
    const double x = std::fmin(a.x, b.x);
    const double y = std::fmin(a.y, b.y);
    const double right = std::fmax(a.x + a.width, b.x + b.width);
    const double bottom = std::fmax(a.y + a.height, b.y + b.height);
    return {x, y, right - x, bottom - y};
}

bool overlaps(const RectD& e, const RectD& r) {
    const double width = std::fmin(e.x + e.width, r.x + r.width) - std::fmax(e.x, r.x);
    const double height = std::fmin(e.y + e.height, r.y + r.height) - std::fmax(e.y, r.y);
    return width > 0.0 && height > 0.0;
}

bool sameRect(const RectD& a, const RectD& b) {
    return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height;
}

}  // namespace

void TRegion::addRect(const RectD& rect) {
    // Infinities and NaN would make edges that compare with nothing.
    if (!(rect.width > 0.0) || !(rect.height > 0.0)) return;
    if (!std::isfinite(rect.x) || !std::isfinite(rect.y) || !std::isfinite(rect.width) ||
        !std::isfinite(rect.height)) {
        return;
    }
    if (count_ >= kMaxRects) {
        rects_[0] = boundingBox(getBounds(), rect);
        count_ = 1;
        return;
    }
    for (int i = 0; i < count_; ++i) {
        if (!overlaps(rects_[i], rect)) continue;
        if (sameRect(rects_[i], rect)) return;
        // The enlarged rectangle may now overlap others: it starts the region afresh, and the
        // others are added again in their order.
        const RectD merged = boundingBox(rects_[i], rect);
        // A region of one rectangle (a panel's whole-area region, as a rule) just grows: nothing
        // to add again.
        if (count_ == 1) {
            rects_[0] = merged;
            return;
        }
        RectD others[kMaxRects];
        int otherCount = 0;
        for (int k = 0; k < count_; ++k) {
            if (k != i) others[otherCount++] = rects_[k];
        }
        rects_[0] = merged;
        count_ = 1;
        for (int k = 0; k < otherCount; ++k) addRect(others[k]);
        return;
    }
    rects_[count_++] = rect;
}

RectD TRegion::getBounds() const {
    if (count_ == 0) return RectD();
    double x = rects_[0].x;
    double y = rects_[0].y;
    double right = x + rects_[0].width;
    double bottom = y + rects_[0].height;
    for (int i = 1; i < count_; ++i) {
        const RectD& r = rects_[i];
        x = std::fmin(x, r.x);
        y = std::fmin(y, r.y);
        right = std::fmax(right, r.x + r.width);
        bottom = std::fmax(bottom, r.y + r.height);
    }
    return {x, y, right - x, bottom - y};
}
