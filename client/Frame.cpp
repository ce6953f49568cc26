#include "client/Frame.h"

#include "base/Profiler.h"
#include "base/hooks.h"
#include "client/Game.h"
#include "client/Session.h"
#include "client/hooks.h"
#include "graphics/ImageCache.h"
#include "graphics/TFont.h"
#include "script/ScriptCpuTopList.h"
#include "script/TScriptUniverse.h"

int endFrameCounter = 0;

void engineUpdate() {
    const bool worldViewRuns = worldView2DAwake() || worldView3DAwake();
    if (hostedMode() || !worldViewRuns) TScriptUniverse::runAll();
    if (!currentGame) updateScriptCpuTopList();
}

void runCanvasTimers() {
    PROFILE_SECTION("Timer");
    GuiCanvas* main = mainGuiCanvas();
    // Backwards, so a canvas that is deleted takes only entries already visited out of the
    // walk; the index is checked against the list again after every step, because a canvas's
    // step may delete other canvases too.
    for (int i = canvasCount() - 1; i >= 0; --i) {
        if (i >= canvasCount()) i = canvasCount() - 1;
        if (i < 0) break;
        GuiCanvas* canvas = canvasAt(i);
        if (!canvas) continue;
        if (canvas == main || canvasChildCount(canvas) > 0) {
            processCanvasTimer(canvas);
        } else {
            deleteCanvas(canvas);
        }
    }
}

void RenderGUI() {
    PROFILE_SECTION("RenderGUI");
    for (int i = 0; i < canvasCount(); ++i) renderCanvasFrame(canvasAt(i));
}

void endFrame(int elapsedMilliseconds) {
    updateImageCache(elapsedMilliseconds);
    freeUnusedFonts();
    ++endFrameCounter;
    if (endFrameCounter % 20 == 10) {
        for (int i = 0; i < canvasCount(); ++i) checkCanvasFreeResources(canvasAt(i));
    }
    clearPathScratch();
}

void freeCachedResources() {
    clearImageCache();
    clearFonts();
    clearSoundCache();
}
