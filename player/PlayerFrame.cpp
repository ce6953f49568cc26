// The local player's side of its view's frame: the repaints the frame's timer marks, and "the
// player being drawn".
//
// While its view draws, the player is "the player being drawn": the world-view hooks (view area,
// status mask) answer for it and for no one at any other time, so code that draws outside a
// view frame (the GUI, a cache refresh) never picks up a stale view.
#include "base/ColorF.h"
#include "base/hooks.h"
#include "client/TextMeasure.h"
#include "client/hooks.h"
#include "graphics/DrawOperations.h"
#include "graphics/DrawingStacks.h"
#include "graphics/hooks.h"
#include "player/TPlayer.h"
#include "script/TScriptProperty.h"
#include "scriptlib/TRegion.h"

bool TPlayer::showTerrainGrid = false;

namespace {

TPlayer* beingDrawn = nullptr;
// The player drawing one object into a control (drawSingleObject), or null.
TPlayer* drawnAlone = nullptr;

// The drawing code's view of the local player being drawn: its view area and statistics mask.
class PlayerBeingDrawn final : public LocalPlayerView {
public:
    bool viewArea(RectI& viewArea) override {
        const TPlayer* viewer = beingDrawn ? beingDrawn : drawnAlone;
        if (!viewer) return false;
        viewArea = RectI{viewer->viewX, viewer->viewY, viewer->viewWidth, viewer->viewHeight};
        return true;
    }
    bool statisticsMask(uint32_t& mask) override {
        if (!beingDrawn) return false;
        mask = static_cast<uint32_t>(beingDrawn->showstats);
        return true;
    }
};

}  // namespace

TPlayer* TPlayer::playerBeingDrawn() {
    return beingDrawn;
}

TPlayer::BeingDrawn::BeingDrawn(TPlayer* player, bool alone)
    : previousView_(beingDrawn), previousAlone_(drawnAlone) {
    beingDrawn = alone ? nullptr : player;
    drawnAlone = alone ? player : nullptr;
}

TPlayer::BeingDrawn::~BeingDrawn() {
    beingDrawn = previousView_;
    drawnAlone = previousAlone_;
}

void TPlayer::markNextFrameRepaints() {
    for (const RectD& rect : nextFrameDirtyRects) addWorldDirtyRect(rect);
    nextFrameDirtyRects.clear();
}

void TPlayer::markMapPageRepaint() {
    const bool shown = playState == PlayState::menuOpen && menuPage == MenuPage::map;
    if (shown || mapPageShown) invalidateView();
    mapPageShown = shown;
}

void TPlayer::installFrameHooks() {
    static PlayerBeingDrawn view;
    Seam<LocalPlayerView>::install(&view);
    // Owned by the global table; never freed.
    new TScriptProperty(
        "showterraingrid", 'b', [](TKelnoVar*) -> bool { return showTerrainGrid; },
        [](TKelnoVar*, bool value) { showTerrainGrid = value; });
}
