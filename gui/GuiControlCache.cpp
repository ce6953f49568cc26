// GuiControl: show and hide transitions and the off-screen bitmap cache.
//
// A control with `bitmapcache` set, or with a flip or rotation under way, is a render root: it
// draws itself and its subtree into its own panel (`cachePanel`), redrawing only the rectangles
// collected in its `updateRegion` (in its own coordinates), and shows the panel with one copy,
// or, while transitions run, through TGUIAnimation::renderControl. During a transition the
// copy is not refreshed: the transition shows the picture as it was when it started, and the
// time a refresh takes is given back to every transition.
#include <algorithm>
#include <cmath>

#include "base/Clock.h"
#include "base/TList.h"
#include "graphics/DrawOperations.h"
#include "graphics/DrawingStacks.h"
#include "graphics/TPanelInterface.h"
#include "gui/GuiControl.h"
#include "gui/GuiControlProfile.h"
#include "gui/TGUIAnimation.h"
#include "script/hooks.h"

namespace {

// The transition list being stepped by the pass and whether stopAnimations dropped it
// meanwhile (a script reacting to "onShow" or "onHide" may). Its transitions are then deleted
// once the step under way has returned. Game thread only.
TList* listBeingStepped = nullptr;
bool steppedListDropped = false;

// Takes every transition of the list out and releases it, then the list.
void releaseAnimationList(TList* list) {
    for (int i = list->count() - 1; i >= 0; --i) {
        auto* animation = static_cast<TGUIAnimation*>(list->get(i));
        list->removeAt(i);
        if (!animation) continue;
        animation->target = nullptr;
        animation->unpin();
        machineServices().releaseVar(animation);
    }
    delete list;
}

// The right or bottom extent of a whole-pixel rectangle starting at snappedStart that covers
// start + extent: up to the next integer unless within 0.0001 of one.
double coveringExtent(double start, double extent, double snappedStart) {
    const double size = start + extent - snappedStart;
    const double nearest = std::round(size);
    if (std::fabs(size - nearest) <= 0.0001) return nearest;
    return std::ceil(size);
}

}  // namespace

TGUIAnimation* GuiControl::createAnimation() {
    if (animations && animations->count() >= kMaxAnimations) return nullptr;
    auto* animation = new TGUIAnimation(this);
    // Held by pointer: the collector must leave it to the control.
    animation->pin();
    if (!animations) animations = new TList;
    animations->add(animation);
    drawEffects |= kDrawTransitions;
    setVisible(true);
    dirty = true;
    return animation;
}

void GuiControl::deleteAnimations() {
    TList* list = animations;
    if (!list) return;
    animations = nullptr;
    drawEffects &= uint8_t(~kDrawTransitions);
    if (list == listBeingStepped) {
        // The pass is inside one of these transitions' steps: it deletes them afterwards.
        steppedListDropped = true;
        return;
    }
    releaseAnimationList(list);
}

void GuiControl::stopAnimations() {
    if (!animations) return;
    deleteAnimations();
    if (!bitmapcache) releaseCachePanel();
    dirty = true;
}

bool GuiControl::isIn3DAnimation() const {
    if (!animations) return false;
    for (int i = 0; i < animations->count(); ++i) {
        auto* animation = static_cast<TGUIAnimation*>(animations->get(i));
        if (animation && animation->is3D) return true;
    }
    return false;
}

void GuiControl::setBitmapCache(bool value) {
    if (bitmapcache == value) return;
    bitmapcache = value;
    if (value) {
        drawEffects |= kDrawCached;
    } else {
        drawEffects &= uint8_t(~kDrawCached);
        // A flip or rotation under way still draws from the copy.
        if (!isIn3DAnimation()) releaseCachePanel();
    }
    dirty = true;
}

void GuiControl::releaseCachePanel() {
    if (!cachePanel) return;
    destroyDrawingPanel(cachePanel);
    cachePanel = nullptr;
    cacheExtent = {0, 0};
}

RectD GuiControl::drawnRectGlobal() {
    // The panel the control was last drawn into: its own render root's copy, or, for a control
    // that is a render root itself, the one its copy is shown in.
    GuiControl* drawnIn =
        isRenderRoot() ? (parentControl ? parentControl->getRenderRoot() : nullptr) : getRenderRoot();
    if (!drawnIn || !drawnIn->isRenderRoot()) return screenRect;
    const Point2D origin = drawnIn->localToGlobal({0, 0}, true, false);
    return {screenRect.x + origin.x, screenRect.y + origin.y, screenRect.width, screenRect.height};
}

void GuiControl::stepAnimations() {
    TList* const list = animations;
    TList* const outerList = listBeingStepped;
    const bool outerDropped = steppedListDropped;
    listBeingStepped = list;
    steppedListDropped = false;
    for (int i = 0; i < list->count();) {
        auto* animation = static_cast<TGUIAnimation*>(list->get(i));
        const bool running = animation && animation->step();
        if (steppedListDropped) break;
        if (running) {
            ++i;
            continue;
        }
        list->removeAt(i);
        if (animation) {
            animation->target = nullptr;
            animation->unpin();
            machineServices().releaseVar(animation);
        }
    }
    const bool dropped = steppedListDropped;
    listBeingStepped = outerList;
    steppedListDropped = outerDropped;
    if (dropped) {
        // stopAnimations (or the control's end) ran meanwhile and did the rest itself: the
        // control may be gone, so nothing of it is touched here.
        releaseAnimationList(list);
        return;
    }
    if (list->count() == 0) {
        delete list;
        animations = nullptr;
        drawEffects &= uint8_t(~kDrawTransitions);
    }
    if (!bitmapcache && !isIn3DAnimation()) releaseCachePanel();
}

void GuiControl::renderThroughCache(Point2I offset) {
    const bool running = isInAnimation();
    const double started = running ? getAbsoluteTime() : 0;
    bool refresh = true;
    if (!cachePanel) {
        const Point2I size = requiredCacheSize();
        cachePanel = createDrawingPanel(size.x, size.y, 32, 1);
        // No panel: nothing drawn this frame; the next frame tries again.
        if (!cachePanel) return;
        cacheExtent = {std::clamp(size.x, 0, kMaxDrawingPanelSide),
                       std::clamp(size.y, 0, kMaxDrawingPanelSide)};
        updateRegion.addRect({0, 0, double(cacheExtent.x), double(cacheExtent.y)});
    } else if (running) {
        refresh = false;
    }
    if (refresh && !updateRegion.isEmpty()) {
        const TRegion rects = takeUpdateRects();
        TPanelInterface* const previousPanel = currentDrawingPanel();
        TList* const previousTransforms = drawingTransformStack();
        TList* const previousColours = colorTransformStack();
        TList transforms, colours;
        drawingTransformStack() = &transforms;
        colorTransformStack() = &colours;
        setCurrentDrawingPanel(cachePanel);
        GuiControlProfile* profile = getProfile();
        const bool opaque = profile && profile->opaque && profile->fillColor.a == 255;
        for (int i = 0; i < rects.getCount(); ++i) {
            const RectD r = rects.getRect(i);
            const double x0 = std::trunc(r.x), y0 = std::trunc(r.y);
            const double w = coveringExtent(r.x, r.width, x0), h = coveringExtent(r.y, r.height, y0);
            Draw_Clip(x0, y0, w, h);
            if (!opaque) {
                // Cleared to transparent first: what is drawn there next may not cover it.
                pushColorEffect(ColorF{1, 1, 1, 0}, 1);
                if (TPanelInterface* panel = currentDrawingPanel()) panel->drawRectangle(x0, y0, w, h, true);
                popColorTransform();
            }
            onRender(Point2I{0, 0});
        }
        // Entries a drawing left behind go back to the pool before the lists are dropped.
        clearTransforms();
        clearColorTransforms();
        drawingTransformStack() = previousTransforms;
        colorTransformStack() = previousColours;
        setCurrentDrawingPanel(previousPanel);
    }
    if (!cachePanel) return;  // a drawing inside released it
    if (running) {
        TGUIAnimation::delayAll(getAbsoluteTime() - started);
        TGUIAnimation::renderControl(this, RectI{offset.x, offset.y, bounds.width, bounds.height});
    } else {
        Draw_Panel(cachePanel, offset.x, offset.y, bounds.width, bounds.height, 0, 0, cacheExtent.x,
                   cacheExtent.y);
    }
}
