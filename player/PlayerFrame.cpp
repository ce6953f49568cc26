// One frame of a local player's view: black without a level, the map page, or the world with
// its tile layers, the sorted objects in bands of sort keys and the overlays between them.
//
// While drawView runs, the player is "the player being drawn": the world-view hooks (view area,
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

// The sort-key bands of the world pass (layer key x 100000 + y).
constexpr double kBandA = -200000.0;
constexpr double kBandB = 150000.0;
constexpr double kBandC = 250000.0;
constexpr double kBandD = 750000.0;
constexpr double kBandE = 850000.0;
constexpr double kBandEnd = 1e12;

// Colour-effect mode 1: multiply (a black fill).
constexpr int kMultiplyEffect = 1;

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

void TPlayer::drawView() {
    BeingDrawn scope(this);
    drawFlags = (showstats & kStatusTilesBit) ? 63 : 44;

    if (hostedMode()) {
        // The 3D view shows the world; only the viewer's own top objects are drawn here.
        collectFrameDrawObjects();
        drawFrameBand(kBandE, kBandEnd);
        return;
    }
    if (!level) {
        pushColorEffect(ColorF{0.0f, 0.0f, 0.0f, 1.0f}, kMultiplyEffect);
        Draw_Rectangle(viewX, viewY, viewWidth, viewHeight);
        ::popColorTransform();
        return;
    }
    if (redrawPending) redrawTileBuffers();
    if (playState == PlayState::menuOpen && menuPage == MenuPage::map) {
        drawMapScreen();
    } else {
        drawTileLayers();
        drawWorld();
    }
    if (playState == PlayState::menuOpen && menuPage == MenuPage::itemList) drawWeaponList();
    if (worldDirtyRegion) worldDirtyRegion->clear();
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

void TPlayer::drawWorld() {
    const bool attached = getAttachedTo() != nullptr;
    if (attached) updateMapExploration();
    beginDeferredTexts();
    collectFrameDrawObjects();

    drawFrameBand(kBandA, kBandB);
    if (!attached) updateMapExploration();
    drawFrameBand(kBandB, kBandC);
    // Names and chat bubbles queued while layers up to 2 drew: above those, below layer 3.
    drawDeferredTexts();
    drawFrameBand(kBandC, kBandD);
    if (drawFlags & 32) drawScreenEffect(this);
    drawFrameBand(kBandD, kBandE);
    if (showTerrainGrid) drawTerrainGrid();

    if (getDefaultMovement()) {
        if (playState == PlayState::dead) {
            drawDeathBox();
        } else if (playState == PlayState::menuOpen && menuPage == MenuPage::pause) {
            drawMenuTitle();
        }
    }
    drawStatusBar();
    if (playState == PlayState::menuOpen && menuPage == MenuPage::reading) drawSignBox();
    drawFrameBand(kBandE, kBandEnd);
}

void TPlayer::installFrameHooks() {
    static PlayerBeingDrawn view;
    Seam<LocalPlayerView>::install(&view);
    // Owned by the global table; never freed.
    new TScriptProperty(
        "showterraingrid", 'b', [](TKelnoVar*) -> bool { return showTerrainGrid; },
        [](TKelnoVar*, bool value) { showTerrainGrid = value; });
}
