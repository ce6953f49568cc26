// The views of the local players, one each, and what the player and the folders below reach of
// them through their seams.
#include "view/PlayerView.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "base/Seam.h"
#include "graphics/TTilesBuffer.h"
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
}
