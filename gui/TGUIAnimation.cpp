/*
 * Runs timed show and hide transitions and draws controls while they last. step moves an
 * animation's time on by the frame clock, keeps its target visible until the end and then sets the
 * final visibility. renderControl changes no times: it goes through the control's own animations
 * and merges those that have started into one offset, one alpha and at most one flip or rotation.
 * A separate process-wide list holds all live animations, so that delayAll can reach them.
 */
#include "gui/TGUIAnimation.h"

#include <algorithm>
#include <cmath>

#include "base/MathUtil.h"
#include "base/TList.h"
#include "graphics/DrawingStacks.h"
#include "graphics/FrameTime.h"
#include "graphics/TPanelInterface.h"
#include "gui/GuiControl.h"

namespace {

// The order is fixed: a name's place plus one is its kind. Leaving kinds are odd, entering ones
// even, and the flips and rotations start at 11; setTransition and renderControl count on this.
constexpr const char* kNames[TGUIAnimation::kKindCount] = {
    "fadeout",      "fadein",      "moveoutleft",   "moveinleft",   "moveoutright",   "moveinright",
    "moveouttop",   "moveintop",   "moveoutbottom", "moveinbottom", "flipoutleft",    "flipinleft",
    "flipoutright", "flipinright", "rotateoutleft", "rotateinleft", "rotateoutright", "rotateinright",
};

// The longest step one frame may add.
constexpr double kMaxStep = 0.05;

// The flip's mesh: an 8 x 8 grid drawn as two triangles per cell, 4 floats per vertex
// (position, then the point in the cache). Kept for the process: a flip draws every frame.
constexpr int kFlipCells = 8;
// Six vertices for each of 64 cells make 384, or 1536 floats in the buffer below, which each flip
// overwrites.
constexpr int kFlipVertices = kFlipCells * kFlipCells * 6;
float flipMesh[kFlipVertices * 4];

// A product taken in single precision and truncated towards zero, into the 32-bit range.
int64_t truncatedProduct(float t, int64_t span) {
    // A t of 0.5 and a span of -75 give -37, not -38.
    return truncateToInt32(double(t * static_cast<float>(span)));
}

void drawFlip(GuiControl* c, int kind, float p3, double x, double y, double w, double h) {
    if (!(p3 < 0.5f)) return;  // past edge-on: the other half of the turn is not drawn
    // s rises from 0 to 1 while p3 goes from 0 to 0.5, and dx is taken off both sides. A width of
    // 100 at p3 0.25 keeps about 29 pixels, and at 0.5 none. An entering flip runs p3 downwards,
    // so it shows only in the second half of its time.
    const double s = std::sin(double(p3) * M_PI);
    const double dx = s * w * 0.5;
    const double dy = s * h / 6;
    // Only one vertical edge is shortened, by dy at the top and the bottom, which makes it look
    // further away. At a height of 60 that is up to 10 pixels at each end.
    const bool leftEdge = kind == TGUIAnimation::kFlipOutLeft || kind == TGUIAnimation::kFlipInLeft;
    const double insetLeft = leftEdge ? dy : 0, insetRight = leftEdge ? 0 : dy;
    const double textureW = c->cacheExtent.x, textureH = c->cacheExtent.y;
    auto gridX = [&](int i) { return x + dx + i * (w - 2 * dx) / kFlipCells; };
    auto inset = [&](int i) { return insetLeft + (insetRight - insetLeft) * i / kFlipCells; };
    auto gridY = [&](int i, int j) { return y + inset(i) + j * (h - 2 * inset(i)) / kFlipCells; };
    float* out = flipMesh;
    // Writes through the moving out pointer, so the order of calls is the order in the mesh. The
    // commas in the loop are operators and run left to right.
    auto vertex = [&](int i, int j) {
        *out++ = static_cast<float>(gridX(i));
        *out++ = static_cast<float>(gridY(i, j));
        *out++ = static_cast<float>(i * textureW / kFlipCells);
        *out++ = static_cast<float>(j * textureH / kFlipCells);
    };
    for (int i = 0; i < kFlipCells; ++i) {
        for (int j = 0; j < kFlipCells; ++j) {
            vertex(i, j), vertex(i + 1, j), vertex(i + 1, j + 1);
            vertex(i + 1, j + 1), vertex(i, j + 1), vertex(i, j);
        }
    }
    drawPanelGeometry(currentDrawingPanel(), 4, flipMesh, kFlipVertices, getPanelTexture(c->cachePanel));
}

void drawRotation(GuiControl* c, int kind, float p3, int64_t x, int64_t y, int64_t w, int64_t h) {
    const double cx = double(x + w / 2), cy = double(y + h / 2);
    // Half the diagonal; the squares stay inside 64 bits for any 32-bit extent.
    const int64_t squared = (h / 2) * h / 2 + (w / 2) * w / 2;
    // The distance from centre to corner: 60 by 80 gives 900 + 1600 and thus 50. The radius then
    // shrinks to 0 as p3 reaches 1.
    const double r = std::sqrt(double(squared));
    const double radius = r * (1.0 - double(p3));
    double a = 6 * M_PI * double(p3);  // three turns over the transition
    // Entering runs p3 from 1 down to 0, so it needs the opposite sign to turn the same way as
    // leaving: for the left pair the angle falls in both.
    if (kind == TGUIAnimation::kRotateOutLeft || kind == TGUIAnimation::kRotateInRight) a = -a;
    const double d = getAngle(double(w), double(h));
    // One angle per corner, in the order of the texture points below: top left, top right, bottom
    // right, bottom left.
    const double angles[4] = {a + M_PI - d, a + d, a - d, a + M_PI + d};
    const float textureW = float(c->cacheExtent.x), textureH = float(c->cacheExtent.y);
    const float texture[4][2] = {{0, 0}, {textureW, 0}, {textureW, textureH}, {0, textureH}};
    float fan[16];
    for (int i = 0; i < 4; ++i) {
        fan[4 * i] = static_cast<float>(cx + radius * std::cos(angles[i]));
        fan[4 * i + 1] = static_cast<float>(cy + radius * std::sin(angles[i]));
        fan[4 * i + 2] = texture[i][0];
        fan[4 * i + 3] = texture[i][1];
    }
    drawPanelGeometry(currentDrawingPanel(), 6, fan, 4, getPanelTexture(c->cachePanel));
}

}  // namespace

TList& TGUIAnimation::liveList() {
    // Never deleted, so an animation destroyed during shutdown still finds a list to leave.
    static TList* list = new TList;  // lives for the whole process
    return *list;
}

TGUIAnimation::TGUIAnimation(GuiControl* target) : TKelnoVar(TString()), target(target) {
    valueKind = valueObject;
    objectKind = objectNative;
    classTable = table();
    liveList().add(this);
}

TGUIAnimation::~TGUIAnimation() {
    liveList().remove(this);
}

void TGUIAnimation::setTransition(int index) {
    transition = index;
    // Kind 3 hides, kind 4 shows, and kind 12 both shows and is 3D. An index outside the table
    // never counts as a show.
    isShow = index >= 2 && index <= kKindCount && index % 2 == 0;
    is3D = index > 10;
}

TString TGUIAnimation::nameOf(int index) {
    return index >= 1 && index <= kKindCount ? TString(kNames[index - 1]) : TString();
}

int TGUIAnimation::kindOf(const TString& lowerName) {
    for (int i = 0; i < kKindCount; ++i) {
        if (lowerName == kNames[i]) return i + 1;
    }
    return kNone;
}

bool TGUIAnimation::step() {
    // Written as a negated comparison so that a NaN duration is refused too.
    if (!target || !(duration > 0) || transition == kNone) return false;
    // The first step only stores the clock, since lastTime is still 0 then. Later a frame of 0.2
    // seconds adds just 0.05, so a stall does not skip the transition.
    const double now = frameTime;
    // A clock that went back adds nothing rather than taking time away.
    if (lastTime > 0) currentTime += static_cast<float>(std::clamp(now - lastTime, 0.0, kMaxStep));
    lastTime = now;
    const float end = delay + duration;
    if (currentTime > end) currentTime = end;
    if (currentTime < end) {
        // Done during the delay and for hiding transitions as well; a hiding target must stay
        // visible until its time is up.
        target->setVisible(true);
        return true;
    }
    target->setVisible(isShow);
    if (isShow && tabFirstOnShow) {
        // Comes after setVisible, so the control that takes the keyboard is already inside a shown
        // target.
        if (GuiControl* first = target->findFirstTabControl()) first->makeFirstResponder();
    }
    return false;
}

void TGUIAnimation::delayAll(double seconds) {
    TList& list = liveList();
    for (int i = 0; i < list.count(); ++i) {
        auto* animation = static_cast<TGUIAnimation*>(list.get(i));
        // The time may become negative: 0.3 delayed by 0.5 gives -0.2, and the steps have to make
        // that up first.
        animation->currentTime = static_cast<float>(animation->currentTime - seconds);
    }
}

void TGUIAnimation::renderControl(GuiControl* c, RectI where) {
    if (!c || !c->getParent() || !c->animations) return;
    GuiControl* parent = c->getParent();
    int64_t x = where.x, y = where.y;
    const int64_t w = c->bounds.width, h = c->bounds.height;
    // The position within the parent. The moves use it to find how far the control is from the
    // parent's edge, while x and y carry the drawing position.
    const int64_t cx = c->bounds.x, cy = c->bounds.y;
    const int64_t pw = parent->clientBounds.width, ph = parent->clientBounds.height;
    float alpha = 1;
    int kind = kNone;
    float p3 = 0;
    bool applied = false;
    TList& list = *c->animations;
    for (int i = 0; i < list.count(); ++i) {
        auto* a = static_cast<TGUIAnimation*>(list.get(i));
        if (!(a->duration > 0) || (a->delay > 0 && a->delay > a->currentTime)) continue;
        // A delayed animation with a negative time would give a negative t; it is held at its
        // starting point instead.
        const float t = std::max((a->currentTime - a->delay) / a->duration, 0.0f);
        switch (a->transition) {
            case kFadeOut:
                // Fades overwrite alpha, so the last one in the list wins, whereas the moves below
                // add up.
                alpha = 1 - t;
                break;
            case kFadeIn:
                alpha = t;
                break;
            case kMoveOutLeft:
                x += truncatedProduct(t, -cx - w);
                break;
            case kMoveInLeft:
                // With cx 40 and w 60 the shift is -100 at t 0, just outside the parent's left
                // edge, and -60 + 100 - 40 = 0 at t 1.
                x += -w + truncatedProduct(t, cx + w) - cx;
                break;
            case kMoveOutRight:
                x += truncatedProduct(t, pw - cx);
                break;
            case kMoveInRight:
                x += pw + truncatedProduct(t, cx - pw) - cx;
                break;
            case kMoveOutTop:
                y += truncatedProduct(t, -cy - h);
                break;
            case kMoveInTop:
                y += -h + truncatedProduct(t, cy + h) - cy;
                break;
            case kMoveOutBottom:
                y += truncatedProduct(t, ph - cy);
                break;
            case kMoveInBottom:
                y += ph + truncatedProduct(t, cy - ph) - cy;
                break;
            default:
                if (a->transition > 10 && a->transition <= kKindCount) {
                    // Without the off-screen copy a flip or a rotation has nothing to show.
                    if (!c->cachePanel) return;
                    kind = a->transition;
                    // p3 is 0 for the control at rest and 1 when it is gone, whichever way the
                    // transition runs.
                    p3 = a->isShow ? 1 - t : t;
                }
                break;
        }
        applied = true;
    }
    // While every transition still waits for its delay, the control is not drawn here at all.
    if (!applied) return;
    const bool faded = alpha < 1;
    if (faded) pushColorEffect(ColorF{1, 1, 1, alpha}, 1);
    if (kind >= kFlipOutLeft && kind <= kFlipInRight) {
        drawFlip(c, kind, p3, double(x), double(y), double(w), double(h));
    } else if (kind >= kRotateOutLeft && kind <= kRotateInRight) {
        drawRotation(c, kind, p3, x, y, w, h);
    } else {
        // Fades and moves render the control afresh at the shifted place; the two branches above
        // draw its cached copy.
        c->onRender(Point2I{saturateInt32(x), saturateInt32(y)});
    }
    if (faded) popColorTransform();
}
