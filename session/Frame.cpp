#include "session/Frame.h"

#include <algorithm>

#include "base/Profiler.h"
#include "base/TList.h"
#include "base/hooks.h"
#include "client/hooks.h"
#include "graphics/ImageCache.h"
#include "graphics/TFont.h"
#include "graphics/TWindow.h"
#include "graphics/hooks.h"
#include "gui/GuiCanvas.h"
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
    GuiCanvas* main = mainCanvas();
    // Backwards from the last canvas. A step may delete its own canvas or others, so after each
    // one the walk goes on below wherever the visited canvas now stands (below its old place
    // when it is gone).
    TList& canvases = canvasList();
    for (int i = canvases.count() - 1; i >= 0;) {
        auto* canvas = static_cast<GuiCanvas*>(canvases.get(i));
        if (canvas && (canvas == main || canvas->childCount() > 0)) {
            canvas->processTimer();
        } else {
            // A deleted canvas leaves the canvas list.
            delete canvas;
        }
        int next = i - 1;
        for (int j = std::min(i, canvases.count() - 1); j >= 0; --j) {
            if (canvases.get(j) == canvas) {
                next = j - 1;
                break;
            }
        }
        i = std::min(next, canvases.count() - 1);
    }
}

void RenderGUI() {
    PROFILE_SECTION("RenderGUI");
    TList& canvases = canvasList();
    for (int i = 0; i < canvases.count(); ++i) {
        if (auto* canvas = static_cast<GuiCanvas*>(canvases.get(i))) canvas->renderFrame();
    }
}

void endFrame(int elapsedMilliseconds) {
    updateImageCache(elapsedMilliseconds);
    freeUnusedFonts();
    ++endFrameCounter;
    if (endFrameCounter % 20 == 10) {
        // Every control of each canvas releases what it no longer needs.
        TList& canvases = canvasList();
        for (int i = 0; i < canvases.count(); ++i) {
            if (auto* canvas = static_cast<GuiCanvas*>(canvases.get(i))) canvas->onIdleTick();
        }
    }
    clearPathScratch();
}

void freeCachedResources() {
    clearImageCache();
    clearFonts();
    platformShell().clearSoundCache();
}
