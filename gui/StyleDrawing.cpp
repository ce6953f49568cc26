/*
 * Turns skin parts, image rectangles and profile colours into Draw_* calls. drawStylePart cuts one
 * frame into nine pieces: the corners go straight to Draw_Image, the edges and the centre through
 * drawStyleImage, which stretches them or passes them to drawTiled. The borders and boxes are
 * groups of lines from paintLines, over a fill in the case of the boxes. The order of the draws
 * matters throughout, because pieces and lines can share pixels and the later one is painted over
 * the earlier.
 */
#include "gui/StyleDrawing.h"

#include <algorithm>

#include "graphics/DrawOperations.h"
#include "graphics/DrawingStacks.h"
#include "graphics/ImageCache.h"
#include "gui/GuiControlProfile.h"
#include "gui/TGUIStyle.h"

namespace {

constexpr ColorF kWhite{1, 1, 1, 1};
constexpr ColorF kBlack{0, 0, 0, 1};
// Lines replace the drawn colour (alpha multiplied); fills multiply.
constexpr int kLineMode = 3;
constexpr int kFillMode = 1;
// Skins mark transparent pixels with magenta (red bits 0-7, blue 16-23).
constexpr int32_t kMagenta = 0xFF00FF;

int32_t sat(int64_t value) {
    // Stops at the nearer end of the range instead of wrapping: 3000000000 becomes 2147483647.
    return value > INT32_MAX ? INT32_MAX : value < INT32_MIN ? INT32_MIN : static_cast<int32_t>(value);
}

// Each byte times 1/255 (its own rounding, which the style drawing has always used).
ColorF scaledColorF(const ColorI& c) {
    constexpr float k = 1.0f / 255.0f;
    return {c.r * k, c.g * k, c.b * k, c.a * k};
}

// The remainder in 0 .. divisor - 1 whatever the sign of value (divisor > 0).
int64_t floorMod(int64_t value, int64_t divisor) {
    // The % operator keeps the sign of the dividend: -3 % 16 is -3, which becomes 13 here.
    const int64_t r = value % divisor;
    return r < 0 ? r + divisor : r;
}

// Tiles from a grid shifted by the origin, cut to the destination on every side. The panels
// cut only the right and bottom copies, so a shifted grid is laid as up to four tilings that
// each start on the destination's edge: the partial first column and row use the part of the
// source that shows there.
void drawTiled(const TString& image, const RectI& source, const RectD& dest, Point2I origin) {
    // Both sizes are divisors below, so they must be above zero; drawStyleImage tiles only sources
    // larger than one pixel each way.
    const int64_t sw = source.width, sh = source.height;
    const int64_t mx = floorMod(origin.x, sw), my = floorMod(origin.y, sh);
    // The lead is the partial first column. With a source 16 wide, origin.x 5 and a destination
    // 100 wide, mx is 5, leadW 11 and restW 89: the first 11 pixels show source columns 5 to 15
    // and whole tiles follow. A destination 8 wide gives leadW 8 and restW 0, so the parts to the
    // right are not drawn.
    const double leadW = mx > 0 ? std::min<double>(double(sw - mx), dest.width) : 0.0;
    const double leadH = my > 0 ? std::min<double>(double(sh - my), dest.height) : 0.0;
    const double restW = dest.width - leadW, restH = dest.height - leadH;
    const int32_t cutX = sat(source.x + mx), cutY = sat(source.y + my);
    const int32_t cutW = sat(sw - mx), cutH = sat(sh - my);
    // The lead is never larger than the cut source, so this corner holds a single partial copy.
    // The top strip then repeats sideways, the left strip downwards and the last call both ways.
    if (leadW > 0 && leadH > 0)
        Draw_TiledImage(image, dest.x, dest.y, leadW, leadH, cutX, cutY, cutW, cutH, 0, 0);
    if (leadH > 0 && restW > 0)
        Draw_TiledImage(image, dest.x + leadW, dest.y, restW, leadH, source.x, cutY, source.width, cutH, 0,
                        0);
    if (leadW > 0 && restH > 0)
        Draw_TiledImage(image, dest.x, dest.y + leadH, leadW, restH, cutX, source.y, cutW, source.height, 0,
                        0);
    if (restW > 0 && restH > 0)
        Draw_TiledImage(image, dest.x + leadW, dest.y + leadH, restW, restH, source.x, source.y, source.width,
                        source.height, 0, 0);
}

// Lines of one colour: the effect pushed once for the group.
struct Line {
    int64_t x1, y1, x2, y2;
};

// N comes from the braced list at the call, so there is no separate line count to keep in step.
template <size_t N>
void paintLines(const ColorF& colour, const Line (&lines)[N]) {
    pushColorEffect(colour, kLineMode);
    for (const Line& l : lines) Draw_Line(float(l.x1), float(l.y1), float(l.x2), float(l.y2), 1.0f);
    popColorTransform();
}

void fill(const ColorF& colour, const RectI& r) {
    pushColorEffect(colour, kFillMode);
    Draw_Rectangle(r.x, r.y, r.width, r.height);
    popColorTransform();
}

// The destination's edges in 64 bits.
struct Edges {
    // x1 and y1 lie one past the last pixel, so the last column is x1 - 1: x 10 and width 20 give
    // x1 30 and last column 29. The widening comes before the sum, which could overflow in 32
    // bits.
    explicit Edges(const RectI& r)
        : x0(r.x), y0(r.y), x1(int64_t(r.x) + r.width), y1(int64_t(r.y) + r.height) {}
    int64_t x0, y0, x1, y1;
};

}  // namespace

void drawStyleImage(const TString& image, RectI source, RectD destination, bool tile, Point2I origin,
                    float alpha) {
    if (image.isEmpty()) return;
    const bool faded = alpha < 1.0f;
    // The pop at the end is under the same condition; the two must stay paired or the effect would
    // leak into later drawing.
    if (faded) pushColorEffect(ColorF{1, 1, 1, alpha}, kFillMode);
    if (tile && source.width > 1 && source.height > 1) {
        drawTiled(image, source, destination, origin);
    } else {
        Draw_Image(image, destination.x, destination.y, destination.width, destination.height, source.x,
                   source.y, source.width, source.height);
    }
    if (faded) popColorTransform();
}

void drawStyleImageWhole(const TString& image, RectD destination, bool tile, Point2I origin, float alpha) {
    if (image.isEmpty()) return;
    const Point2I size = getImageSize(image);
    if (size.x <= 0 || size.y <= 0) return;
    drawStyleImage(image, {0, 0, size.x, size.y}, destination, tile, origin, alpha);
}

void drawStylePart(RectI dest, TGUIStyle* style, const TString& section, int defaultFrames, int frame,
                   bool skipCentre) {
    if (!style) return;
    const TGUIStyleInfo::Button* part = TGUIStyle::getButton(style, section);
    if (!part || part->image.isEmpty()) return;
    const TString& image = part->image;
    // With a default of 3, a skin count of 4 gives 4 and a skin count of 0 gives 3. With a default
    // of 0 the result is 1 even if the skin says 4.
    const int64_t frames = defaultFrames < 1 ? 1 : part->frameCount >= 1 ? part->frameCount : defaultFrames;
    if (frame < 0 || frame >= frames) return;
    const Point2I size = getImageSize(image);
    // The division drops the remainder: an image 100 wide with 3 frames has frames of 33, frame 2
    // starts at 66 and the last column is unused. More frames than pixels give 0, which is refused
    // below.
    const int64_t partW = size.x / frames;
    const int64_t H = size.y;
    if (partW <= 0 || H <= 0) return;
    const int64_t sx = frame * partW;
    if (part->trans) getColorKeyedTexture(image, kMagenta);

    // Negative margins from a bad skin count as none.
    const int64_t L = std::max(part->leftWidth, 0), R = std::max(part->rightWidth, 0);
    const int64_t T = std::max(part->topHeight, 0), B = std::max(part->bottomHeight, 0);
    const int64_t dx = dest.x, dy = dest.y, dw = dest.width, dh = dest.height;
    // For dx 100, dw 50 and R 8 the right column starts at 142. When the destination is narrower
    // than the margin it starts at the left edge instead of before it; bottomY works the same way.
    const int64_t rightX = dw - R >= 0 ? dx + dw - R : dx;
    const int64_t bottomY = dh - B >= 0 ? dy + dh - B : dy;
    // Margins that use up the whole frame, such as 8 and 8 of 16, would leave no source for the
    // middle; one column is then taken from just past the left margin.
    const int64_t middleSourceW = std::max<int64_t>(partW - L - R, 1);
    const int64_t middleSourceH = std::max<int64_t>(H - T - B, 1);
    // May be zero or negative. With dw 12 and margins of 8 and 8, middleW is -4: the top, bottom
    // and centre are skipped, and the right corners start at 4, over the last columns of the left
    // ones.
    const int64_t middleW = dw - L - R, middleH = dh - T - B;
    constexpr Point2I origin{0, 0};

    // Corners: pixel for pixel, cut to the destination.
    auto corner = [&](int64_t sourceX, int64_t sourceY, int64_t x, int64_t y, int64_t margin,
                      int64_t height) {
        // The same width and height serve source and destination, so a corner is cut on a small
        // destination and never scaled.
        const int64_t w = std::min(margin, dw), h = std::min(height, dh);
        if (w <= 0 || h <= 0) return;
        Draw_Image(image, sat(x), sat(y), sat(w), sat(h), sat(sourceX), sat(sourceY), sat(w), sat(h));
    };
    // Edges and the centre: drawn only where their destination has room.
    auto piece = [&](int64_t sourceX, int64_t sourceY, int64_t sourceW, int64_t sourceH, int64_t x, int64_t y,
                     int64_t w, int64_t h, bool tiled) {
        if (w <= 0 || h <= 0) return;
        drawStyleImage(image, {sat(sourceX), sat(sourceY), sat(sourceW), sat(sourceH)},
                       {double(sat(x)), double(sat(y)), double(sat(w)), double(sat(h))}, tiled, origin, 1.0f);
    };

    // Drawn as top row, sides, centre and bottom row. On a destination too low for its margins the
    // bottom corners therefore end up over the top ones.
    if (L > 0 && T > 0) corner(sx, 0, dx, dy, L, T);
    if (R > 0 && T > 0) corner(sx + partW - R, 0, rightX, dy, R, T);
    if (T > 0) piece(sx + L, 0, middleSourceW, T, dx + L, dy, middleW, std::min(T, dh), part->tileTop);
    // The source keeps the full margin while the destination is limited to dw, so a stretched side
    // is squeezed where a corner would be cut.
    if (L > 0) piece(sx, T, L, middleSourceH, dx, dy + T, std::min(L, dw), middleH, part->tileLeft);
    if (R > 0)
        piece(sx + partW - R, T, R, middleSourceH, rightX, dy + T, std::min(R, dw), middleH, part->tileRight);
    // Without the centre, the inside keeps whatever was drawn there before.
    if (!skipCentre)
        piece(sx + L, T, middleSourceW, middleSourceH, dx + L, dy + T, middleW, middleH, part->tile);
    if (L > 0 && B > 0) corner(sx, H - B, dx, bottomY, L, B);
    if (R > 0 && B > 0) corner(sx + partW - R, H - B, rightX, bottomY, R, B);
    if (B > 0)
        piece(sx + L, H - B, middleSourceW, B, dx + L, bottomY, middleW, std::min(B, dh), part->tileBottom);
}

void drawProfileBorder(RectI dest, GuiControlProfile* profile) {
    if (!profile) return;
    const Edges e(dest);
    const int64_t x0 = e.x0, y0 = e.y0, x1 = e.x1, y1 = e.y1;
    switch (profile->border) {
        // For a 10 by 6 rectangle at 0,0 the lines run along columns 0 and 9 and rows 0 and 5, all
        // of them inside the rectangle.
        case 1:
            paintLines(scaledColorF(profile->borderColor),
                       {Line{x0, y0, x1 - 1, y0}, Line{x0, y0, x0, y1 - 1}, Line{x0, y1 - 1, x1 - 1, y1 - 1},
                        Line{x1 - 1, y0, x1 - 1, y1 - 1}});
            break;
        // Two frames of the same size, the white one lying one pixel further right and down. The
        // borderColorNA frame is drawn second and covers the white where they cross.
        case 2:
            // Etched groove.
            paintLines(kWhite, {Line{x0 + 1, y0 + 1, x0 + 1, y1 - 2}, Line{x0 + 2, y0 + 1, x1 - 3, y0 + 1},
                                Line{x1 - 1, y0, x1 - 1, y1 - 1}, Line{x0, y1 - 1, x1 - 2, y1 - 1}});
            paintLines(scaledColorF(profile->borderColorNA),
                       {Line{x0, y0, x1 - 2, y0}, Line{x0, y0 + 1, x0, y1 - 2},
                        Line{x0 + 1, y1 - 2, x1 - 2, y1 - 2}, Line{x1 - 2, y0 + 1, x1 - 2, y1 - 3}});
            break;
        // Two rings. The outer one is white at the bottom and right and borderColorNA at the top
        // and left; the inner one is fillColor and black on those same sides.
        case 3:
            // Sunken edge.
            paintLines(kWhite, {Line{x0, y1 - 1, x1 - 1, y1 - 1}, Line{x1 - 1, y0, x1 - 1, y1 - 1}});
            paintLines(scaledColorF(profile->fillColor),
                       {Line{x0 + 1, y1 - 2, x1 - 2, y1 - 2}, Line{x1 - 2, y0 + 1, x1 - 2, y1 - 2}});
            paintLines(scaledColorF(profile->borderColorNA),
                       {Line{x0, y0, x0, y1 - 2}, Line{x0 + 1, y0, x1 - 2, y0}});
            paintLines(kBlack, {Line{x0 + 1, y0 + 1, x0 + 1, y1 - 3}, Line{x0 + 2, y0 + 1, x1 - 3, y0 + 1}});
            break;
        // White runs the full left and top edges first, then black takes over the two corners they
        // share. The inner ring has only its bottom and right sides.
        case 4:
            // Raised edge.
            paintLines(kWhite, {Line{x0, y0, x0, y1 - 1}, Line{x0, y0, x1 - 1, y0}});
            paintLines(kBlack, {Line{x0, y1 - 1, x1 - 1, y1 - 1}, Line{x1 - 1, y0, x1 - 1, y1 - 1}});
            paintLines(scaledColorF(profile->borderColor),
                       {Line{x0 + 1, y1 - 2, x1 - 2, y1 - 2}, Line{x1 - 2, y0 + 1, x1 - 2, y1 - 2}});
            break;
        default:
            // 5 is the skin's, drawn by the caller; the rest have no border.
            break;
    }
}

void drawRaisedBox(RectI dest, GuiControlProfile* profile) {
    if (!profile) return;
    const Edges e(dest);
    // The fill has to come first, as it covers the whole rectangle including the pixels of the
    // edges. The same holds for the three boxes below.
    fill(scaledColorF(profile->fillColor), dest);
    paintLines(kWhite, {Line{e.x0, e.y0, e.x0, e.y1 - 1}, Line{e.x0, e.y0, e.x1 - 1, e.y0}});
    // These lines start one pixel in, which leaves the bottom left and top right corners white.
    paintLines(scaledColorF(profile->borderColor),
               {Line{e.x0 + 1, e.y1 - 1, e.x1 - 1, e.y1 - 1}, Line{e.x1 - 1, e.y0 + 1, e.x1 - 1, e.y1 - 2}});
}

void drawSunkenBox(RectI dest, GuiControlProfile* profile) {
    if (!profile) return;
    const Edges e(dest);
    fill(scaledColorF(profile->fillColor), dest);
    paintLines(kWhite, {Line{e.x0, e.y1 - 1, e.x1 - 1, e.y1 - 1}, Line{e.x1 - 1, e.y0, e.x1 - 1, e.y1 - 2}});
    // The top and left lines stop one pixel short, so here too those two corners stay white.
    paintLines(scaledColorF(profile->borderColor),
               {Line{e.x0, e.y0, e.x0, e.y1 - 2}, Line{e.x0 + 1, e.y0, e.x1 - 2, e.y0}});
}

void drawRaisedBox3D(RectI dest, GuiControlProfile* profile) {
    if (!profile) return;
    const Edges e(dest);
    fill(scaledColorF(profile->fillColor), dest);
    // White stops one pixel short and leaves the shared corners to black; borderColor then shades
    // the bottom and right one pixel further in.
    paintLines(kWhite, {Line{e.x0, e.y0, e.x0, e.y1 - 2}, Line{e.x0, e.y0, e.x1 - 2, e.y0}});
    paintLines(kBlack, {Line{e.x0, e.y1 - 1, e.x1 - 1, e.y1 - 1}, Line{e.x1 - 1, e.y1 - 2, e.x1 - 1, e.y0}});
    paintLines(scaledColorF(profile->borderColor),
               {Line{e.x0 + 1, e.y1 - 2, e.x1 - 2, e.y1 - 2}, Line{e.x1 - 2, e.y1 - 3, e.x1 - 2, e.y0 + 1}});
}

void drawSunkenBox3D(RectI dest, GuiControlProfile* profile) {
    if (!profile) return;
    const Edges e(dest);
    fill(scaledColorF(profile->fillColor), dest);
    paintLines(kWhite, {Line{e.x0, e.y1 - 1, e.x1 - 1, e.y1 - 1}, Line{e.x1 - 1, e.y1 - 2, e.x1 - 1, e.y0}});
    // The mirror of the raised box: black lies on the top and left, stopping short of the white
    // corners, and borderColor follows one pixel inside it.
    paintLines(kBlack, {Line{e.x0, e.y0, e.x1 - 2, e.y0}, Line{e.x0, e.y0 + 1, e.x0, e.y1 - 2}});
    paintLines(scaledColorF(profile->borderColor),
               {Line{e.x0 + 1, e.y0 + 1, e.x1 - 3, e.y0 + 1}, Line{e.x0 + 1, e.y0 + 2, e.x0 + 1, e.y1 - 3}});
}
