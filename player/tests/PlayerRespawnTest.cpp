// Respawn: hearts by alignment, the status bar by kind of server, the state it clears, the
// keep-position form and where the player comes back.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "base/hooks.h"
#include "level/TServerLevel.h"
#include "net/tests/OnlineSwitch.h"
#include "player/TPlayer.h"
#include "testing/LogCapture.h"
#include "testing/ScopedSeam.h"
#include "testing/ScopedValue.h"
#include "testing/StringHelpers.h"

namespace {

using testing_support::bytes;

// Looks for a whole line that equals the text. A part of a line does not count, so the texts
// passed in carry their closing " !".
bool logged(const std::vector<std::string>& lines, const std::string& text) {
    return std::find(lines.begin(), lines.end(), text) != lines.end();
}

// Starts each test offline with a player that has no level. A test that needs a level makes it and
// stores it in the level field, and the destructor then takes care of it.
class PlayerRespawn : public ::testing::Test {
protected:
    // network_ has to be built from the server name before the body overwrites that name with
    // "Offline". The player is made last, when the offline name is already in place.
    PlayerRespawn() : network_(currentServerName()) {
        currentServerName() = TString("Offline");
        player = new TPlayer(1);
    }
    // The player is taken out of the level first, then deleted, and the level goes last, so
    // neither is left pointing at the other. If a respawn has moved the player elsewhere, the
    // detaching is skipped. The members are destroyed after this body, so the log capture and the
    // online switch still exist while the player is deleted.
    ~PlayerRespawn() override {
        if (player->level == level) player->setLevel(nullptr);
        delete player;
        delete level;
    }

    // Sets the connection and the name together, because respawn also looks at the name: the
    // status bar rows below include a game server name without a connection.
    void goOnline(const char* serverName) {
        server_.setOnline(true);
        currentServerName() = TString(serverName);
    }

    ScopedValue<TString> network_;
    net_test::OnlineSwitch server_;
    testing_support::LogCapture log_;
    TPlayer* player = nullptr;
    TServerLevel* level = nullptr;
};

TEST_F(PlayerRespawn, HeartsFollowTheAlignment) {
    struct Row {
        int alignment;
        int fullHearts;
        double hearts;
    };
    // The result is the smaller of the full hearts and a step set by the alignment: 3 up to 19, 5
    // from 20 to 39, 8 from 40. Alignment 30 with 4 full hearts gives min(5, 4) = 4, and 50 with 2
    // gives 2. The pairs 19/20 and 39/40 pin both edges.
    const Row rows[] = {
        {10, 8, 3}, {19, 8, 3}, {20, 8, 5}, {30, 4, 4}, {30, 8, 5},
        {39, 8, 5}, {40, 8, 8}, {50, 8, 8}, {50, 2, 2},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE("alignment " + std::to_string(row.alignment) + ", full hearts " +
                     std::to_string(row.fullHearts));
        player->setAlignment(row.alignment);
        player->setMaxHP(row.fullHearts);
        // No row expects 0.5, so a respawn that left the hearts alone would fail every row.
        player->setHP(0.5);
        player->respawn(true);
        EXPECT_DOUBLE_EQ(player->getHP(), row.hearts);
    }
}

TEST_F(PlayerRespawn, TheStatusBarShowsEverythingOnlyOnAGameServer) {
    struct Row {
        const char* name;
        const char* server;
        bool online;
        int showstats;
    };
    // The name decides and not the connection: "Classic World" gives 2047 with the switch on or
    // off, while the lobby and the login server give 0 although they are online.
    const Row rows[] = {
        {"offline", "Offline", false, 0},
        {"game server", "Classic World", true, 2047},
        // A change of server respawns before it makes the connection.
        {"game server being connected", "Classic World", false, 2047},
        {"the games lobby", "Games", true, 0},
        {"login server", "Login2", true, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        server_.setOnline(row.online);
        currentServerName() = TString(row.server);
        // 123 is neither of the two expected values, so each row proves that respawn writes the
        // field.
        player->showstats = 123;
        player->respawn(true);
        EXPECT_EQ(player->showstats, row.showstats);
    }
}

// Each state field gets a value different from the one expected afterwards, so a field that
// respawn forgets shows up as a failure. A field newly added to the respawn needs the same pair of
// lines.
TEST_F(PlayerRespawn, KeepingThePositionClearsOnlyTheState) {
    level = new TServerLevel(TString("home.kelno"));
    player->setLevel(level);
    player->levelName = TString("home.kelno");
    player->setlocalx(12.5);
    player->setlocaly(7.0);
    player->setdir(1);
    player->setAni(TString("walk"));
    // Read back from the player instead of being compared with "walk", so the check holds whatever
    // form setAni stores the name in.
    const std::string animation = bytes(player->getAniName());
    player->hurtpower = 2;
    player->hurtdx = 0.5;
    player->hurtdy = -0.5;
    player->actionState = 3;
    player->actionCounter = 12;
    player->carrying = true;
    player->freezetime = 40;
    player->frozenByServer = true;
    player->blinkFrames = 8;
    player->flashFrames = 8;
    player->rideState = 3;
    player->badGroundFrames = 4;
    player->actionCountdown = 9;
    player->setEnabledFeatures(0);
    player->setDefaultMovement(false);
    player->setWeaponsEnabled(false);
    player->emoticon = new TKelnoVar(TString("emoticon"));
    player->emoticonFrames = 20;
    player->levelEntryText = TString("home.kelno");
    player->levelEntryA = 2;
    player->levelEntryB = 3;
    player->keys[kActionLeft] = true;
    // Cleared right before the call, so the isChanged checks below can hold only if respawn marks
    // these two attributes itself.
    player->clearChanged(17);
    player->clearChanged(19);

    player->respawn(true);

    EXPECT_EQ(player->level, level);
    EXPECT_DOUBLE_EQ(player->getlocalx(), 12.5);
    EXPECT_DOUBLE_EQ(player->getlocaly(), 7.0);
    EXPECT_EQ(player->getdir(), 1);
    EXPECT_EQ(bytes(player->getAniName()), animation);
    EXPECT_TRUE(player->keys[kActionLeft]) << "the keys stay";

    EXPECT_EQ(player->hurtpower, 0);
    EXPECT_EQ(player->hurtdx, 0);
    EXPECT_EQ(player->hurtdy, 0);
    EXPECT_EQ(player->actionState, 0);
    EXPECT_EQ(player->actionCounter, 0);
    EXPECT_TRUE(player->isChanged(17));
    EXPECT_FALSE(player->carrying);
    EXPECT_TRUE(player->isChanged(19));
    // Two rest values are in use: the freeze, blink, flash, ride and countdown fields go back to
    // -1, whereas the hurt values, actionState, actionCounter and badGroundFrames go back to 0.
    EXPECT_EQ(player->freezetime, -1);
    EXPECT_FALSE(player->frozenByServer);
    EXPECT_EQ(player->blinkFrames, -1);
    EXPECT_EQ(player->flashFrames, -1);
    EXPECT_EQ(player->rideState, -1);
    EXPECT_EQ(player->badGroundFrames, 0);
    EXPECT_EQ(player->actionCountdown, -1);
    EXPECT_EQ(player->getEnabledFeatures(), 65535);
    EXPECT_TRUE(player->getDefaultMovement());
    EXPECT_TRUE(player->getWeaponsEnabled());
    EXPECT_EQ(player->emoticon, nullptr) << "the emoticon is deleted (the sanitizer sees a leak otherwise)";
    EXPECT_TRUE(player->levelEntryText.isEmpty()) << "the next entry greets the level again";
    EXPECT_EQ(player->levelEntryA, 0);
    EXPECT_EQ(player->levelEntryB, 0);
}

// The full form differs from the keep-position form in the keys: here the held key is released,
// there it stays down. The direction goes from 3 to 2 and apFrames from -1 to 60.
TEST_F(PlayerRespawn, OfflineWithoutARespawnPointTheTutorialIsTriedFacingDown) {
    player->setdir(3);
    player->keys[kActionUp] = true;
    player->apFrames = -1;
    player->respawn(false);

    EXPECT_EQ(player->getdir(), 2);
    EXPECT_FALSE(player->keys[kActionUp]);
    EXPECT_EQ(player->apFrames, 60);
    // No data folder holds the tutorial level here, so the player stays without a level.
    ASSERT_EQ(player->level, nullptr);
    // The player had no level before the call either, so this log line is the only proof that the
    // tutorial was looked for.
    EXPECT_TRUE(logged(log_.texts("levels"), "Could not find the level offlinetutorial_b-2.kelno !"));
}

TEST_F(PlayerRespawn, OfflineWithARespawnPointTheDirectionAndPointAreKept) {
    level = new TServerLevel(TString("camp.kelno"));
    player->setLevel(level);
    player->levelName = TString("camp.kelno");
    // The respawn point names the level the player is already in, at the same coordinates. The
    // expected direction 1 is the stored one, not the 2 used when there is no respawn point.
    player->respawnLevel = TString("camp.kelno");
    player->respawnX = 30.5;
    player->respawnY = 30.0;
    player->respawnDir = 1;
    player->setlocalx(30.5);
    player->setlocaly(30.0);
    player->respawn(false);

    EXPECT_EQ(player->getdir(), 1);
    EXPECT_EQ(bytes(player->respawnLevel), "camp.kelno");
    EXPECT_EQ(player->respawnDir, 1);
    EXPECT_FALSE(logged(log_.texts("levels"), "Could not find the level camp.kelno !"))
        << "the player still has a level";
}

// The position moves from (5, 6) to (30.5, 30) and the direction becomes 2, while no level is
// looked up and so nothing reaches the "levels" log.
TEST_F(PlayerRespawn, OnlineWithoutARespawnPointThePlayerWaitsAtTheDefaultPlace) {
    goOnline("Classic World");
    player->setlocalx(5);
    player->setlocaly(6);
    player->respawn(false);
    EXPECT_DOUBLE_EQ(player->getlocalx(), 30.5);
    EXPECT_DOUBLE_EQ(player->getlocaly(), 30.0);
    EXPECT_EQ(player->getdir(), 2);
    EXPECT_TRUE(log_.texts("levels").empty()) << "online the server provides the level";
}

// The level name is taken from levelName, as the player has no level object here.
TEST_F(PlayerRespawn, TheRespawnPointIsTheCurrentPlace) {
    player->levelName = TString("field.kelno");
    player->setlocalx(3.5);
    player->setlocaly(9.0);
    player->setdir(0);
    player->setRespawnPoint();
    EXPECT_EQ(bytes(player->respawnLevel), "field.kelno");
    EXPECT_DOUBLE_EQ(player->respawnX, 3.5);
    EXPECT_DOUBLE_EQ(player->respawnY, 9.0);
    EXPECT_EQ(player->respawnDir, 0);
}

}  // namespace
