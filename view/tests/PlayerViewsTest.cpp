// The views of the local players: one each, made on first use, replaced by a test's own, and gone
// with their player (a player made later at the same address must not find the old buffers).
#include <gtest/gtest.h>

#include <memory>

#include "player/TPlayer.h"
#include "view/PlayerView.h"

// Everything below is local to this file (the tests build in unity batches).
namespace player_views_test {

namespace {

class CountingView : public PlayerView {
public:
    CountingView(TPlayer& player, int& alive) : PlayerView(player), alive_(alive) { ++alive_; }
    ~CountingView() override { --alive_; }

private:
    int& alive_;
};

TEST(PlayerViews, OneViewAPlayerReplacedByAdoptionAndGoneWithThePlayer) {
    auto player = std::make_unique<TPlayer>(1);
    EXPECT_EQ(PlayerView::find(player.get()), nullptr);
    EXPECT_EQ(PlayerView::find(nullptr), nullptr);

    PlayerView& first = PlayerView::of(*player);
    EXPECT_EQ(&PlayerView::of(*player), &first);
    EXPECT_EQ(PlayerView::find(player.get()), &first);
    EXPECT_EQ(&first.player(), player.get());

    int alive = 0;
    PlayerView& own = PlayerView::adopt(std::make_unique<CountingView>(*player, alive));
    EXPECT_EQ(alive, 1);
    EXPECT_EQ(PlayerView::find(player.get()), &own);

    // A second player has a view of its own.
    TPlayer other(1);
    EXPECT_NE(&PlayerView::of(other), &own);

    const TPlayer* gone = player.get();
    player.reset();
    EXPECT_EQ(alive, 0);
    EXPECT_EQ(PlayerView::find(gone), nullptr);
    EXPECT_NE(PlayerView::find(&other), nullptr);
}

TEST(PlayerViews, AFreshViewRepaintsItsTilesBeforeItFirstShowsThem) {
    TPlayer player(1);
    PlayerView& view = PlayerView::of(player);
    EXPECT_TRUE(view.redrawPending);
    EXPECT_EQ(view.tileBufferCount(), 0);
}

}  // namespace

}  // namespace player_views_test
