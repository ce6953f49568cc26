// One frame of a local player's view: black without a level, the map page, or the world with
// its tile layers, the sorted objects in bands of sort keys and the overlays between them.
#include "base/ColorF.h"
#include "base/hooks.h"
#include "client/TextMeasure.h"
#include "graphics/DrawOperations.h"
#include "graphics/DrawingStacks.h"
#include "player/TPlayer.h"
#include "scriptlib/TRegion.h"
#include "view/PlayerView.h"

namespace {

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

void PlayerView::drawView() {
    TPlayer::BeingDrawn scope(&player_);
    player_.drawFlags = (player_.showstats & TPlayer::kStatusTilesBit) ? 63 : 44;

    if (hostedMode()) {
        // The 3D view shows the world; only the viewer's own top objects are drawn here.
        collectFrameDrawObjects();
        drawFrameBand(kBandE, kBandEnd);
        return;
    }
    if (!player_.level) {
        pushColorEffect(ColorF{0.0f, 0.0f, 0.0f, 1.0f}, kMultiplyEffect);
        Draw_Rectangle(player_.viewX, player_.viewY, player_.viewWidth, player_.viewHeight);
        ::popColorTransform();
        return;
    }
    if (redrawPending) redrawTileBuffers();
    if (player_.playState == PlayState::menuOpen && player_.menuPage == MenuPage::map) {
        player_.drawMapScreen();
    } else {
        drawTileLayers();
        drawWorld();
    }
    if (player_.playState == PlayState::menuOpen && player_.menuPage == MenuPage::itemList)
        player_.drawWeaponList();
    if (player_.worldDirtyRegion) player_.worldDirtyRegion->clear();
}

void PlayerView::drawWorld() {
    const bool attached = player_.getAttachedTo() != nullptr;
    if (attached) updateMapExploration();
    player_.beginDeferredTexts();
    collectFrameDrawObjects();

    drawFrameBand(kBandA, kBandB);
    if (!attached) updateMapExploration();
    drawFrameBand(kBandB, kBandC);
    // Names and chat bubbles queued while layers up to 2 drew: above those, below layer 3.
    player_.drawDeferredTexts();
    drawFrameBand(kBandC, kBandD);
    if (player_.drawFlags & 32) drawScreenEffect(player_.viewArea());
    drawFrameBand(kBandD, kBandE);
    if (TPlayer::showTerrainGrid) drawTerrainGrid();

    if (player_.getDefaultMovement()) {
        if (player_.playState == PlayState::dead) {
            player_.drawDeathBox();
        } else if (player_.playState == PlayState::menuOpen && player_.menuPage == MenuPage::pause) {
            player_.drawMenuTitle();
        }
    }
    player_.drawStatusBar();
    if (player_.playState == PlayState::menuOpen && player_.menuPage == MenuPage::reading)
        player_.drawSignBox(this);
    drawFrameBand(kBandE, kBandEnd);
}
