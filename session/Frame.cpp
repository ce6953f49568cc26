#include "session/Frame.h"

#include <algorithm>

#include "base/Profiler.h"
#include "base/hooks.h"
#include "client/hooks.h"
#include "graphics/ImageCache.h"
#include "graphics/TFont.h"
#include "graphics/TWindow.h"
#include "graphics/hooks.h"
#include "gui/controls/GuiKelnoCtrl.h"
#include "script/ScriptCpuTopList.h"
#include "script/TScriptUniverse.h"
#include "session/Game.h"
#include "session/Session.h"

int endFrameCounter = 0;

void engineUpdate() {
    if (hostedMode() || !worldViewAwake()) TScriptUniverse::runAll();
    if (!currentGame) updateScriptCpuTopList();
}

void runCanvasTimers() {
    PROFILE_SECTION("Timer");
    applyPendingWindowResizes();
    GuiCanvas* main = mainGuiCanvas();
    // Backwards from the last canvas. A step may delete its own canvas or others, so after each
    // one the walk goes on below wherever the visited canvas now stands (below its old place
    // when it is gone).
    for (int i = canvasCount() - 1; i >= 0;) {
        GuiCanvas* canvas = canvasAt(i);
        if (canvas == main || canvasChildCount(canvas) > 0) {
            processCanvasTimer(canvas);
        } else {
            deleteCanvas(canvas);
        }
        int next = i - 1;
        for (int j = std::min(i, canvasCount() - 1); j >= 0; --j) {
            if (canvasAt(j) == canvas) {
                next = j - 1;
                break;
            }
        }
        i = std::min(next, canvasCount() - 1);
    }
}

void RenderGUI() {
    PROFILE_SECTION("RenderGUI");
    for (int i = 0; i < canvasCount(); ++i) {
        if (GuiCanvas* canvas = canvasAt(i)) renderCanvasFrame(canvas);
    }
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
