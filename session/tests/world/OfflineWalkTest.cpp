// The offline walk end to end: two text levels linked both ways in a temporary data folder, the
// arrow keys held through the session's key road (deliverKeyEvent, the world view's focus faked),
// and the local player's frame run as Game_Timer runs it. The frame log (level, position,
// direction) must cross the link and come back.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "client/GameState.h"
#include "client/SessionState.h"
#include "client/settings/GameKeys.h"
#include "client/settings/InputEvent.h"
#include "client/settings/TControlBinding.h"
#include "client/settings/hooks.h"
#include "client/settings/tests/FocusedWorldView.h"
#include "level/TServerLevel.h"
#include "player/TPlayer.h"
#include "player/tests/PlayerLevelsTestWorld.h"
#include "script/hooks.h"
#include "session/FrontEndInput.h"
#include "session/Game.h"
#include "testing/ScopedSeam.h"

// Everything below is local to this file (the tests build in unity batches).
namespace offline_walk_test {

namespace {

using player_levels_test::str;

constexpr int kRightArrow = 39;
constexpr int kLeftArrow = 37;

struct Frame {
    std::string level;
    double x;
    double y;
    int dir;
};

class OfflineWalk : public player_levels_test::OfflineWorld {
protected:
    void SetUp() override {
        OfflineWorld::SetUp();
        // The keys reach the game only while the world view has the focus.
        focus_.emplace();
        removeAllControlBindings();
        initDefaultControlBindings();
        clearKeyAndActionStates();
        localPlayers().insert(0, &player);
    }
    void TearDown() override {
        localPlayers().remove(&player);
        clearKeyAndActionStates();
        removeAllControlBindings();
        OfflineWorld::TearDown();
    }

    static void key(int code, bool down) {
        deliverKeyEvent(down ? InputEvent::actionPress : InputEvent::actionRelease, code, TString(), 0);
    }

    // One frame as Game_Timer runs it for the local player; the frame's place is logged.
    void frame() {
        player.onFrame();
        log.push_back({player_levels_test::bytes(getLowerFileName(player.levelName)), player.getlocalx(),
                       player.getlocaly(), player.getdir()});
    }

    std::vector<Frame> log;

private:
    std::optional<FocusedWorldView> focus_;
};

TEST_F(OfflineWalk, TheRightArrowCrossesTheLinkAndTheLeftArrowComesBack) {
    // A link along each facing edge: a's right edge leads to b's left side and back.
    addFile("walka.kelno", player_levels_test::textLevel({"LINK walkb.kelno 63 0 1 64 0 playery"}));
    addFile("walkb.kelno", player_levels_test::textLevel({"LINK walka.kelno 0 0 1 64 60 playery"}));
    player.loadLevelLocally(str("walka.kelno"), 50.0, 30.0);
    ASSERT_EQ(levelOfPlayer(), "walka.kelno");

    key(kRightArrow, true);
    int frames = 0;
    while (levelOfPlayer() == "walka.kelno" && frames < 200) {
        frame();
        ++frames;
    }
    key(kRightArrow, false);
    ASSERT_EQ(levelOfPlayer(), "walkb.kelno") << "the right arrow never reached the link";

    key(kLeftArrow, true);
    frames = 0;
    while (levelOfPlayer() == "walkb.kelno" && frames < 200) {
        frame();
        ++frames;
    }
    key(kLeftArrow, false);
    ASSERT_EQ(levelOfPlayer(), "walka.kelno") << "the left arrow never took the link back";

    // Half a tile a frame until the link on a's right edge takes the player, then b's left edge
    // on the row it walked; the first step left there is on the link back, which puts the
    // player at a's x 60 facing left.
    std::vector<Frame> expected;
    for (int i = 1; i <= 20; ++i) expected.push_back({"walka.kelno", 50.0 + 0.5 * i, 30.0, 3});
    expected.push_back({"walkb.kelno", 0.0, 30.0, 3});
    expected.push_back({"walka.kelno", 60.0, 30.0, 1});
    ASSERT_EQ(log.size(), expected.size());
    for (size_t i = 0; i < log.size(); ++i) {
        EXPECT_EQ(log[i].level, expected[i].level) << "frame " << i + 1;
        EXPECT_DOUBLE_EQ(log[i].x, expected[i].x) << "frame " << i + 1;
        EXPECT_DOUBLE_EQ(log[i].y, expected[i].y) << "frame " << i + 1;
        EXPECT_EQ(log[i].dir, expected[i].dir) << "frame " << i + 1;
    }
}

// The steps of different files meet in the frame: death and the key step, the chat counter and the
// key step, respawn and the offline loader.

TEST_F(OfflineWalk, ADeadPlayerRespawnsOnAKeyOnlyAfterThirtyFrames) {
    addFile("walka.kelno", player_levels_test::textLevel({}));
    player.loadLevelLocally(str("walka.kelno"), 20.0, 30.0);
    player.setHP(0);
    key(kRightArrow, true);
    for (int i = 1; i <= 29; ++i) {
        frame();
        ASSERT_EQ(player.playState, 2) << "frame " << i;
        ASSERT_DOUBLE_EQ(player.getlocalx(), 20.0) << "a dead player does not walk, frame " << i;
    }
    frame();
    key(kRightArrow, false);
    EXPECT_EQ(player.playState, 0) << "the held key respawned the player once the counter passed 29";
    EXPECT_GT(player.getHP(), 0);
    EXPECT_EQ(levelOfPlayer(), "walka.kelno");
}

TEST_F(OfflineWalk, AChatHeldAtSixtyOneRunsDownOnlyOnceThePlayerMoves) {
    addFile("walka.kelno", player_levels_test::textLevel({}));
    player.loadLevelLocally(str("walka.kelno"), 20.0, 30.0);
    player.setChat(str("hello"), false);
    player.chatCountdown = 61;
    for (int i = 0; i < 100; ++i) frame();
    EXPECT_EQ(player.chat, str("hello"));
    EXPECT_EQ(player.chatCountdown, 61);

    key(kRightArrow, true);
    frame();
    key(kRightArrow, false);
    // The counter runs before the key step in a frame: the key only lowers it to 60.
    EXPECT_EQ(player.chatCountdown, 60);
    for (int i = 0; i < 59; ++i) frame();
    EXPECT_EQ(player.chat, str("hello"));
    frame();
    EXPECT_TRUE(player.chat.isEmpty()) << "60 frames after the move";
}

TEST_F(OfflineWalk, RespawnWithoutAPointStartsTheOfflineTutorial) {
    addFile("offlinetutorial_b-2.kelno", player_levels_test::textLevel({}));
    ASSERT_TRUE(player.respawnLevel.isEmpty());
    player.setdir(3);
    player.respawn(false);
    EXPECT_EQ(levelOfPlayer(), "offlinetutorial_b-2.kelno");
    EXPECT_DOUBLE_EQ(player.getlocalx(), 30.5);
    EXPECT_DOUBLE_EQ(player.getlocaly(), 40.0);
    EXPECT_EQ(player.getdir(), 2);
}

}  // namespace

}  // namespace offline_walk_test
