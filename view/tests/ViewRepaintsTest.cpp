// The repaints a view's frame leaves to the next one: the frame's timer marks them after every
// draw of the frame before.
#include <gtest/gtest.h>

#include "base/hooks.h"
#include "client/SessionState.h"
#include "level/TServerLevel.h"
#include "net/tests/ServerControlledNetwork.h"
#include "player/TPlayer.h"
#include "scriptlib/TRegion.h"
#include "testing/ScopedValue.h"
#include "view/PlayerView.h"

// Everything below is local to this file (the tests build in unity batches).
namespace view_repaints_test {

namespace {

// A local player standing in a level of its own, the centre of its neighbourhood.
class ViewRepaints : public ::testing::Test {
protected:
    ViewRepaints() : platform_(hostState()), network_(currentServerName()) {
        hostState().hostedMode = false;
        player = new TPlayer(1);
        player->setHP(3);
        player->setMaxHP(3);
        localPlayers().add(player);
    }
    ~ViewRepaints() override {
        localPlayers().remove(player);
        if (player->level == level) player->setLevel(nullptr);
        delete player;
        delete level;
    }

    void enterLevel() {
        level = new TServerLevel(TString("timer.kelno"));
        player->setLevel(level);
        player->levelGrid[4] = level;
    }

    ScopedValue<HostState> platform_;
    ScopedValue<TString> network_;
    net_test::ServerControlledNetwork serverControl_{false};
    TPlayer* player = nullptr;
    TServerLevel* level = nullptr;
};

// A label that changes while it is drawn is repainted whole in the next frame. A screen that
// repaints only what changed draws the view once for each changed rectangle, and each draw ends
// by emptying the dirty region: the next frame's rectangles reach it with the timer, after every
// draw of the frame before.
TEST_F(ViewRepaints, NextFrameRepaintsOutlastEveryDrawOfTheFrame) {
    enterLevel();
    player->bufferWidth = 36;
    player->bufferHeight = 24;
    TRegion& dirty = *player->worldDirtyRegion;
    player->onFrame();
    dirty.clear();
    const RectD label{player->bufferOriginX + 4.0, player->bufferOriginY + 4.0, 3, 2};
    player->addNextFrameDirtyRect(label);
    PlayerView::of(*player).drawView();
    PlayerView::of(*player).drawView();
    EXPECT_TRUE(dirty.isEmpty());
    player->onFrame();
    ASSERT_FALSE(dirty.isEmpty());
    const RectD marked = dirty.getBounds();
    EXPECT_LE(marked.x, label.x);
    EXPECT_GE(marked.x + marked.width, label.x + label.width);
}

}  // namespace

}  // namespace view_repaints_test
