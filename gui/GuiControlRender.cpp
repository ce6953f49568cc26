// GuiControl: asking to be redrawn, the per-frame pass and drawing with clip, colour and blink.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "base/Profiler.h"
#include "graphics/DrawOperations.h"
#include "graphics/DrawingStacks.h"
#include "graphics/FrameTime.h"
#include "graphics/TPanelInterface.h"
#include "gui/ClientServices.h"
#include "gui/GuiCanvas.h"
#include "gui/GuiControl.h"
#include "gui/GuiControlProfile.h"
#include "gui/StyleDrawing.h"
#include "gui/TGUIAnimation.h"
#include "scriptlib/TTransform2D.h"

namespace {

ColorF colorOf(const ColorI& c) {
    return {c.r / 255.0f, c.g / 255.0f, c.b / 255.0f, c.a / 255.0f};
}

void fillRect(const ColorI& colour, int x, int y, int w, int h) {
    if (w <= 0 || h <= 0) return;
    // A white, opaque fill multiplies by one: the effect would change nothing.
    if (colour.r == 255 && colour.g == 255 && colour.b == 255 && colour.a == 255) {
        Draw_Rectangle(x, y, w, h);
        return;
    }
    pushColorEffect(colorOf(colour), 1);
    Draw_Rectangle(x, y, w, h);
    popColorTransform();
}

bool sameRect(const RectD& a, const RectD& b) {
    return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height;
}

// The client's restriction answer for the children being drawn, asked once by the outermost
// child loop under way instead of once per control (two seams deep each time). Nothing
// a control draws changes the answer.
bool passRestrictionKnown = false;
int passRestriction = 0;

class RestrictionForPass {
public:
    RestrictionForPass() : outermost_(!passRestrictionKnown) {
        if (!outermost_) return;
        passRestriction = guiClientServices().restrictionValue();
        passRestrictionKnown = true;
    }
    ~RestrictionForPass() {
        if (outermost_) passRestrictionKnown = false;
    }
    RestrictionForPass(const RestrictionForPass&) = delete;
    RestrictionForPass& operator=(const RestrictionForPass&) = delete;

private:
    bool outermost_;
};

// Borders: a skin's "Buttons" part for border 5 (its frame telling the state), else the
// profile bitmap's nine pieces; the line borders for the other values.
void renderBorder(GuiControl* control, GuiControlProfile* profile, Point2I offset) {
    const RectI r{offset.x, offset.y, control->bounds.width, control->bounds.height};
    if (profile->border != 5) {
        drawProfileBorder(r, profile);
        return;
    }
    TGUIStyle* skin = control->getStyle();
    if (!skin) {
        control->drawBitmapBorder(r, 0, true, true, true);
        return;
    }
    static const TString& buttons = *new TString("Buttons");
    constexpr int kFrames = 5;
    // Focus is shown before the pointer.
    const int frame = control->isFirstResponder() ? 1 : !control->active ? 2 : control->mouseOver ? 3 : 0;
    drawStylePart(r, skin, buttons, kFrames, frame, false);
}

}  // namespace

GuiControl* GuiControl::getRenderRoot() {
    // The cache: a control drawing through its own copy collects its rectangles itself.
    if (isRenderRoot()) return this;
    return parentControl ? parentControl->getRenderRoot() : nullptr;
}

void GuiControl::repaint(bool now) {
    if (!now) {
        dirty = true;
        return;
    }
    invalidateRect({0, 0, double(bounds.width), double(bounds.height)}, true);
}

void GuiControl::invalidateRect(RectD r, bool force) {
    if (!force && !isActuallyVisible()) return;
    if (r.x >= bounds.width || r.y >= bounds.height || r.x + r.width <= 0 || r.y + r.height <= 0) return;
    GuiControl* root = getRenderRoot();
    if (!root) return;
    const Point2D a = localToGlobal({r.x, r.y}, true, true);
    const Point2D b = localToGlobal({r.x + r.width, r.y + r.height}, true, true);
    root->addUpdateRect({a.x, a.y, b.x - a.x, b.y - a.y});
}

void GuiControl::addUpdateRect(RectD global) {
    if (!isRenderRoot()) {
        updateRegion.addRect(global);
        return;
    }
    // The cache: redrawn there in its own pixels, and shown again where the parent's render
    // root draws it.
    const Point2D origin = localToGlobal({0, 0}, true, false);
    const RectD local{global.x - origin.x, global.y - origin.y, global.width, global.height};
    updateRegion.addRect(local);
    GuiControl* outer = parentControl ? parentControl->getRenderRoot() : nullptr;
    if (!outer) return;
    const Point2D a = localToGlobal({local.x, local.y}, true, true);
    const Point2D b = localToGlobal({local.x + local.width, local.y + local.height}, true, true);
    outer->addUpdateRect({a.x, a.y, b.x - a.x, b.y - a.y});
}

TRegion GuiControl::takeUpdateRects() {
    TRegion taken = updateRegion;
    updateRegion.clear();
    return taken;
}

void GuiControl::frameUpdate(bool checkDirty) {
    if (!awake) return;
    // Transitions: a control they move or fade is redrawn every frame.
    if (drawEffects & kDrawTransitions) dirty = true;
    const bool wasDirty = dirty;
    if (checkDirty && dirty) {
        invalidateRect({0, 0, double(bounds.width), double(bounds.height)}, true);
        const RectD whole{0, 0, double(bounds.width), double(bounds.height)};
        if (screenRect.width > 0 && screenRect.height > 0 && !sameRect(screenRect, whole)) {
            if (GuiControl* root = getRenderRoot()) root->addUpdateRect(drawnRectGlobal());
        }
    }
    const bool childCheck = checkDirty && !wasDirty;
    // The count is read again after each child: a child's pass may change this list. (The list
    // itself rather than through `controls`: one cache line less per control.)
    for (int i = 0; i < childList.count(); ++i) {
        auto* child = static_cast<GuiControl*>(childList.get(i));
        // The cache: a child drawing through its own copy always collects its rectangles.
        if (child && child->visible) child->frameUpdate(childCheck || child->isRenderRoot());
    }
    // Stored only when set: a clean tree then leaves its cache lines unwritten.
    if (dirty) dirty = false;
    // Transitions: stepped, the ended ones deleted, the copy released when nothing needs it.
    if (drawEffects & kDrawTransitions) stepAnimations();
    // A plain control's handler is known: called directly, the object's first cache line (the
    // virtual table pointer) stays untouched.
    if (getClassKind() == 1) {
        GuiControl::onPreRender();
    } else {
        onPreRender();
    }
}

void GuiControl::onPreRender() {}

void GuiControl::renderWithEffects(Point2I offset) {
    const int restriction = passRestrictionKnown ? passRestriction : guiClientServices().restrictionValue();
    if (restriction != 0 && protectionLevel == 0) return;
    if (flickering) {
        const double t = double(flickerbasetime) + frameTime;
        const double p = flickertime;
        const double phase = p == 0 ? 0.0 : t - std::floor(t / p) * p;
        if (phase > p * 0.5) return;
    }
    const bool coloured = red != 1.0f || green != 1.0f || blue != 1.0f || alpha != 1.0f || mode != 1;
    if (coloured) pushColorEffect(ColorF{red, green, blue, alpha}, mode);
    if (drawEffects != 0) {
        // The cache and transitions: through the copy when caching or turning in 3D, else the
        // transitions move and fade the control's own drawing.
        if (bitmapcache || isIn3DAnimation()) {
            renderThroughCache(offset);
        } else if (isInAnimation()) {
            TGUIAnimation::renderControl(this, RectI{offset.x, offset.y, bounds.width, bounds.height});
        } else {
            onRender(offset);
        }
    } else if (getClassKind() == 1) {
        GuiControl::onRender(offset);
    } else {
        onRender(offset);
    }
    if (coloured) popColorTransform();
    double x1 = offset.x;
    double y1 = offset.y;
    double x2 = double(offset.x) + bounds.width;
    double y2 = double(offset.y) + bounds.height;
    if (TTransform2D* transform = getCurrentTransform()) {
        const Point2D a = transform->apply(Point2D{x1, y1});
        const Point2D b = transform->apply(Point2D{x2, y2});
        x1 = a.x;
        y1 = a.y;
        x2 = b.x;
        y2 = b.y;
    }
    // Stored only when it changed (bit for bit), for the same reason as `dirty` above.
    const RectD drawn{x1, y1, x2 - x1, y2 - y1};
    if (std::memcmp(&drawn, &screenRect, sizeof drawn) != 0) screenRect = drawn;
}

void GuiControl::onRender(Point2I offset) {
    {
        PROFILE_SECTION("Draw_Control");
        GuiControlProfile* profile = getProfile();
        if (profile && profile->opaque) {
            const int x = offset.x;
            const int y = offset.y;
            const int w = bounds.width;
            const int h = bounds.height;
            GuiControl* first = nullptr;
            if (profile->fillOnlyNonChildArea) {
                for (int i = 0; i < childCount() && !first; ++i) {
                    GuiControl* child = childAt(i);
                    if (child && child->visible && child->awake) first = child;
                }
            }
            if (!first || first->bounds.width < 1 || first->bounds.height <= 0) {
                fillRect(profile->fillColor, x, y, w, h);
            } else {
                // Around the first child only: above, below, then left and right between them.
                const int64_t cx = first->bounds.x;
                const int64_t cy = first->bounds.y;
                const int64_t cw = first->bounds.width;
                const int64_t ch = first->bounds.height;
                if (cy >= 1) fillRect(profile->fillColor, x, y, w, saturateInt32(std::min<int64_t>(cy, h)));
                const int64_t below = cy + ch;
                if (below < h)
                    fillRect(profile->fillColor, x, saturateInt32(y + below), w, saturateInt32(h - below));
                const int64_t bandTop = std::max<int64_t>(cy, 0);
                const int64_t bandBottom = std::min<int64_t>(below, h);
                if (bandBottom > bandTop) {
                    if (cx > 0)
                        fillRect(profile->fillColor, x, saturateInt32(y + bandTop),
                                 saturateInt32(std::min<int64_t>(cx, w)),
                                 saturateInt32(bandBottom - bandTop));
                    const int64_t right = cx + cw;
                    if (right < w)
                        fillRect(profile->fillColor, saturateInt32(x + std::max<int64_t>(right, 0)),
                                 saturateInt32(y + bandTop), saturateInt32(w - std::max<int64_t>(right, 0)),
                                 saturateInt32(bandBottom - bandTop));
                }
            }
        }
        if (profile && profile->border > 0) renderBorder(this, profile, offset);
    }
    if (getClassKind() == 1) {
        GuiControl::renderChildControls(offset);
    } else {
        renderChildControls(offset);
    }
}

void GuiControl::renderChildControls(Point2I offset) {
    const int64_t originX = int64_t(offset.x) + clientBounds.x;
    const int64_t originY = int64_t(offset.y) + clientBounds.y;
    renderChildrenAt(
        originX, originY,
        {double(originX), double(originY), double(clientBounds.width), double(clientBounds.height)});
}

void GuiControl::renderChildrenAt(int64_t originX, int64_t originY, const RectD& area) {
    if (childList.count() == 0) return;
    const RectD c = Draw_GetClip();
    const double kLeft = std::max(c.x, area.x);
    const double kTop = std::max(c.y, area.y);
    const double kRight = std::min(c.x + c.width, area.x + area.width);
    const double kBottom = std::min(c.y + c.height, area.y + area.height);
    if (kRight - kLeft <= 0 || kBottom - kTop <= 0) return;
    // The clip in force on the panel; set again only when a child needs another one.
    RectD applied = c;
    const RestrictionForPass restriction;
    // The count is read again after each child: drawing a child may change this list.
    for (int i = 0; i < childList.count(); ++i) {
        auto* child = static_cast<GuiControl*>(childList.get(i));
        if (!child || !child->visible || !child->awake) continue;
        const RectI& b = child->bounds;
        const Point2I p{saturateInt32(originX + b.x), saturateInt32(originY + b.y)};
        const double vLeft = std::max<double>(p.x, kLeft);
        const double vTop = std::max<double>(p.y, kTop);
        const double vRight = std::min<double>(double(p.x) + b.width, kRight);
        const double vBottom = std::min<double>(double(p.y) + b.height, kBottom);
        if (vRight - vLeft <= 0 || vBottom - vTop <= 0) continue;
        const RectD v{vLeft, vTop, vRight - vLeft, vBottom - vTop};
        const RectD& wanted = child->cliptobounds && (clipchildren || child->forceClipping()) ? v : c;
        if (!sameRect(wanted, applied)) {
            Draw_Clip(wanted.x, wanted.y, wanted.width, wanted.height);
            applied = wanted;
        }
        child->renderWithEffects(p);
    }
    if (!sameRect(applied, c)) Draw_Clip(c.x, c.y, c.width, c.height);
}

bool GuiControl::onFileDownloaded(const TString& fileName) {
    bool changed = false;
    // The skin step: a control whose style names the file loads its skin again.
    if (!style.isEmpty() && style == fileName) {
        const TString name = style;
        style = TString();
        setStyleName(name);
        dirty = true;
        changed = true;
    }
    GuiControlProfile* profile = getProfile();
    if (profile && profile->border == 5 && profile->bitmap == fileName) {
        dirty = true;
        changed = true;
    }
    for (int i = 0; i < childCount(); ++i) {
        GuiControl* child = childAt(i);
        if (child && child->onFileDownloaded(fileName)) changed = true;
    }
    return changed;
}
