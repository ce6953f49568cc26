// The script road into a level: the shipped offline weapon calls setlevel2(level, x, y) on the
// player, which loads the level offline as the player's own loader does; online it does nothing.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "base/FileIndex.h"
#include "base/FileSystem.h"
#include "base/FolderScan.h"
#include "base/hooks.h"
#include "level/TServerLevel.h"
#include "net/ServerChange.h"
#include "net/TClient.h"
#include "player/TPlayer.h"
#include "script/TProperties.h"
#include "script/TScriptUniverse.h"
#include "testing/LogCapture.h"
#include "testing/TempDir.h"
#include "vm/tests/InterpTestSupport.h"

// Everything below is local to this file (the tests build in unity batches).
namespace player_levels_script_test {

namespace {

TString str(const std::string& text) {
    return TString(text.c_str(), static_cast<int>(text.size()));
}

class SilentClient : public TClient {
public:
    explicit SilentClient(TPlayer* player) : TClient(player) {}
    void sendPacket(int, const TString&) override {}
};

class PlayerLevelsScript : public vm_test::InterpFixture {
protected:
    void SetUp() override {
        InterpFixture::SetUp();
        savedBase_ = getBaseFolder();
        savedUser_ = getUserFolder();
        savedHost_ = server_change::targetHost;
        setDataFolders(str(dir.file("base/")), str(dir.file("user/")));
        createFoldersForFile(str(dir.file("user/x")));
        clearFileIndex();
        const std::string level = "KLEVNW01\nLINK home.kelno 0 0 1 64\n";
        dir.write("base/levels/b.kelno", level);
        registerFile(nullptr, str(dir.file("base/levels/")), str("b.kelno"),
                     static_cast<int32_t>(level.size()), 1000, true);
        player.name = TString("p");
        world.universe()->addObject(&player);
    }
    void TearDown() override {
        InterpFixture::TearDown();
        world.universe()->removeObject(&player);
        client.reset();
        player.setLevel(nullptr);
        clearLevelLists();
        clearFileIndex();
        server_change::targetHost = savedHost_;
        setDataFolders(savedBase_, savedUser_);
    }

    // What the shipped weapon runs, with this level and position.
    void setlevel2() {
        run("mark\npushn 10\npushn 20.5\npushs \"b.kelno\"\nname \"p\"\nobj\ncallm \"setlevel2\"\npop\npushn "
            "0\nret");
    }

    testing_support::TempDir dir;
    testing_support::LogCapture log;
    TPlayer player{1};
    std::unique_ptr<SilentClient> client;

private:
    TString savedBase_;
    TString savedUser_;
    TString savedHost_;
};

TEST_F(PlayerLevelsScript, SetLevel2LoadsTheLevelOfflineOnly) {
    if (!TPlayer::table()->findProperty(TString("setlevel2")))
        GTEST_SKIP() << "no setlevel2 in the player's table";

    server_change::targetHost = TString();
    client = std::make_unique<SilentClient>(&player);
    setlevel2();
    EXPECT_EQ(player.level, nullptr);
    EXPECT_EQ(findLevel(str("b.kelno")), nullptr);
    client.reset();

    setlevel2();
    ASSERT_NE(player.level, nullptr);
    EXPECT_EQ(player.level, findLevel(str("b.kelno")));
    EXPECT_EQ(player.levelName, str(dir.file("base/levels/b.kelno")));
    EXPECT_DOUBLE_EQ(player.getlocalx(), 20.5);
    EXPECT_DOUBLE_EQ(player.getlocaly(), 10.0);
}

}  // namespace

}  // namespace player_levels_script_test
