// The views of the local players, one each, what the objects drawn ask of a view, and what the
// player and the folders below reach of the views through their seams.
#include "view/PlayerView.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "anim/hooks.h"
#include "base/Seam.h"
#include "client/hooks.h"
#include "graphics/TTilesBuffer.h"
#include "level/hooks.h"
#include "player/TPlayer.h"
#include "player/hooks.h"

namespace {

// The views, in the order they were made. Few (one per local player): a lookup walks them.
std::vector<std::unique_ptr<PlayerView>>& views() {
    static auto* const list = new std::vector<std::unique_ptr<PlayerView>>;
    return *list;
}

// What the local player asks of its view.
class ViewsOfPlayers final : public PlayerViews {
public:
    void redrawTilesArea(TPlayer& player, int32_t layer, int32_t x, int32_t y, int32_t width,
                         int32_t height) override {
        PlayerView::of(player).redrawTilesArea(layer, x, y, width, height);
    }
    void repaintBoardAreas(TPlayer& player, const TServerLevel& level,
                           const std::vector<BoardArea>& areas) override {
        PlayerView::of(player).repaintBoardAreas(level, areas);
    }
    void invalidateTileBuffers(TPlayer& player) override { PlayerView::of(player).invalidateTileBuffers(); }
    void updateBoard(TPlayer& player, int32_t layer, int32_t x, int32_t y, int32_t width,
                     int32_t height) override {
        PlayerView::of(player).updateBoard(layer, x, y, width, height);
    }
    void updateTileBuffers(TPlayer& player) override { PlayerView::of(player).updateTileBuffers(); }
    void playerGone(TPlayer& player) override { PlayerView::forget(&player); }
};

// The view of the user's own player, made on first use; null without one.
PlayerView* ownView() {
    TPlayer* player = ownLocalPlayer();
    return player ? &PlayerView::of(*player) : nullptr;
}

// Where an object that moved repaints.
class OwnViewForObjects final : public AnimViews {
public:
    DrawContext* ownView() override { return ::ownView(); }
};

// What the levels repaint.
class OwnViewForLevels final : public LevelViews {
public:
    void updateBoard(int32_t layer, int32_t x, int32_t y, int32_t width, int32_t height) override {
        if (PlayerView* view = ownView()) view->updateBoard(layer, x, y, width, height);
    }
    void invalidateTileBuffers() override {
        if (PlayerView* view = ownView()) view->invalidateTileBuffers();
    }
};

}  // namespace

PlayerView::PlayerView(TPlayer& player) : player_(player) {}

PlayerView::~PlayerView() = default;

PlayerView& PlayerView::of(TPlayer& player) {
    if (PlayerView* view = find(&player)) return *view;
    views().push_back(std::make_unique<PlayerView>(player));
    return *views().back();
}

PlayerView* PlayerView::find(const TPlayer* player) {
    if (!player) return nullptr;
    for (const auto& view : views()) {
        if (&view->player_ == player) return view.get();
    }
    return nullptr;
}

PlayerView& PlayerView::adopt(std::unique_ptr<PlayerView> view) {
    forget(&view->player_);
    views().push_back(std::move(view));
    return *views().back();
}

void PlayerView::forget(const TPlayer* player) {
    auto& list = views();
    const auto it = std::find_if(list.begin(), list.end(),
                                 [player](const auto& view) { return &view->player_ == player; });
    if (it == list.end()) return;
    // Taken out of the list first: nothing the view's teardown does finds it half gone.
    std::unique_ptr<PlayerView> gone = std::move(*it);
    list.erase(it);
}

void PlayerView::installHooks() {
    static ViewsOfPlayers players;
    Seam<PlayerViews>::install(&players);
    static OwnViewForObjects objects;
    Seam<AnimViews>::install(&objects);
    static OwnViewForLevels levels;
    Seam<LevelViews>::install(&levels);
}

// --- what the objects drawn ask of the view ---------------------------------------------------------

TViewContext PlayerView::viewContext() {
    TViewContext context;
    context.layerBase = player_.viewLayerBase;
    context.viewTransform = player_.viewTransform;
    return context;
}

void PlayerView::setViewContext(const TViewContext& context) {
    player_.viewLayerBase = context.layerBase;
    player_.viewTransform = context.viewTransform;
}

Point2I PlayerView::viewOrigin() {
    return {player_.viewX, player_.viewY};
}

Point2I PlayerView::viewSize() {
    return {player_.viewWidth, player_.viewHeight};
}

TKaniObject* PlayerView::viewerObject() {
    return &player_;
}

int PlayerView::frameCounter() {
    return player_.frameCounter;
}

// The ground under kani objects counts only while the viewer stands in a level.
bool PlayerView::hasLevel() {
    return player_.level != nullptr;
}

bool PlayerView::onWorldMap() {
    return player_.currentMap != nullptr;
}

uint32_t PlayerView::viewFlags() {
    return static_cast<uint32_t>(player_.drawFlags);
}

uint32_t PlayerView::displayOptions() {
    return player_.displayOptions;
}

bool PlayerView::ratingDisplayOn() {
    return player_.showRatings;
}

void PlayerView::drawWorldImage(const TString& image, double x, double y, bool worldLayer, int sx, int sy,
                                int width, int height, double zoom) {
    player_.drawWorldImage(image, x, y, !worldLayer, sx, sy, width, height, zoom);
}

// The body colours have no recolouring service in the graphics layer yet: the part is drawn as
// the image holds it.
void PlayerView::drawImagePart(const TString& image, int x, int y, int sx, int sy, int width, int height,
                               TKaniObject*) {
    player_.drawImagePart(image, x, y, sx, sy, width, height);
}

void PlayerView::drawWorldText(const TString& text, double x, double y, int colour, bool deferred) {
    player_.drawWorldText(text, x, y, colour, deferred);
}

RectD PlayerView::worldTextArea(const TString& text, double x, double y) {
    return player_.worldTextArea(text, x, y);
}

void PlayerView::drawSpriteAt(int sprite, double x, double y) {
    player_.drawSpriteAt(sprite, x, y);
}

void PlayerView::drawSpriteCentered(int sprite, double x, double y) {
    player_.drawSpriteCentered(sprite, x, y);
}

void PlayerView::setSpriteSheetOverride(const TString& image) {
    spriteSheetOverride = image;
}

void PlayerView::repaintScreenRect(RectD rect) {
    player_.addScreenDirtyRect(rect);
}

void PlayerView::repaintLevelRect(RectD rect) {
    player_.addWorldDirtyRect(rect);
}

void PlayerView::repaintLevelRectNextFrame(RectD rect) {
    player_.addNextFrameDirtyRect(rect);
}
