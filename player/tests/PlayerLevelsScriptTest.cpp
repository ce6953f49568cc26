// The script road into a level: the shipped offline weapon calls setlevel2(level, x, y) on the
// player, which loads the level offline as the player's own loader does; online it does nothing.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

#include "base/hooks.h"
#include "level/TServerLevel.h"
#include "net/ServerChange.h"
#include "net/TClient.h"
#include "player/TPlayer.h"
#include "player/tests/PlayerLevelsTestWorld.h"
#include "script/TProperties.h"
#include "script/TScriptUniverse.h"
#include "testing/LogCapture.h"
#include "vm/tests/InterpTestSupport.h"

// Everything below is local to this file (the tests build in unity batches).
namespace player_levels_script_test {

namespace {

TString str(const std::string& text) {
    return TString(text.c_str(), static_cast<int>(text.size()));
}

class PlayerLevelsScript : public vm_test::InterpFixture {
protected:
    void SetUp() override {
        InterpFixture::SetUp();
        savedHost_ = server_change::targetHost;
        folder_.emplace();
        folder_->addLevel("b.kelno", "KLEVNW01\nLINK home.kelno 0 0 1 64\n");
        player.name = TString("p");
        world.universe()->addObject(&player);
    }
    void TearDown() override {
        InterpFixture::TearDown();
        world.universe()->removeObject(&player);
        client.reset();
        player.setLevel(nullptr);
        clearLevelLists();
        server_change::targetHost = savedHost_;
        folder_.reset();
    }

    // What the shipped weapon runs, with this level and position.
    void setlevel2() {
        run("mark\npushn 10\npushn 20.5\npushs \"b.kelno\"\nname \"p\"\nobj\ncallm \"setlevel2\"\npop\npushn "
            "0\nret");
    }

    testing_support::LogCapture log;
    TPlayer player{1};
    std::unique_ptr<player_levels_test::RecordingClient> client;
    std::optional<player_levels_test::LevelFolder> folder_;

private:
    TString savedHost_;
};

TEST_F(PlayerLevelsScript, SetLevel2LoadsTheLevelOfflineOnly) {
    if (!TPlayer::table()->findProperty(TString("setlevel2")))
        GTEST_SKIP() << "no setlevel2 in the player's table";

    server_change::targetHost = TString();
    client = std::make_unique<player_levels_test::RecordingClient>(&player);
    setlevel2();
    EXPECT_EQ(player.level, nullptr);
    EXPECT_EQ(findLevel(str("b.kelno")), nullptr);
    client.reset();

    setlevel2();
    ASSERT_NE(player.level, nullptr);
    EXPECT_EQ(player.level, findLevel(str("b.kelno")));
    EXPECT_EQ(player.levelName, str(folder_->dir.file("base/levels/b.kelno")));
    EXPECT_DOUBLE_EQ(player.getlocalx(), 20.5);
    EXPECT_DOUBLE_EQ(player.getlocaly(), 10.0);
}

}  // namespace

}  // namespace player_levels_script_test
