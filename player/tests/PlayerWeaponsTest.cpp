// The local player's weapons: adding (new, again), finding by name, selecting past hidden
// weapons, taking one out of the list; and the shipped offline start, whose weapon places the
// player in the demo start level.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "actors/TServerWeapon.h"
#include "base/FileIndex.h"
#include "base/FileSystem.h"
#include "base/FolderScan.h"
#include "base/TList.h"
#include "base/ZipArchive.h"
#include "base/hooks.h"
#include "client/SessionState.h"
#include "client/hooks.h"
#include "level/TServerLevel.h"
#include "net/ServerChange.h"
#include "net/TClient.h"
#include "net/hooks.h"
#include "net/tests/ServerControlledNetwork.h"
#include "player/PlayerNpcPackets.h"
#include "player/TPlayer.h"
#include "script/TScriptUniverse.h"
#include "script/hooks.h"
#include "testing/ScopedSeam.h"
#include "testing/TempDir.h"
#include "testing/client/ScopedLocalPlayers.h"
#include "testing/script/TestUniverse.h"
#include "vm/OfflineScripts.h"
#include "vm/TVarHandle.h"

// Everything below is local to this file (the tests build in unity batches).
namespace player_weapons_test {

namespace {

TString str(const std::string& text) {
    return TString(text.c_str(), static_cast<int>(text.size()));
}

std::string bytes(const TString& text) {
    return std::string(text.text(), static_cast<size_t>(text.length()));
}

class PlayerWeapons : public ::testing::Test {
protected:
    void SetUp() override {
        savedServer_ = currentServerName();
        universe_.open();
        machineServices().initScripting();
    }
    void TearDown() override {
        // The universe deletes the weapons registered in it; they leave the list as they go.
        universe_.close();
        currentServerName() = savedServer_;
    }

    std::vector<std::string> names() {
        std::vector<std::string> out;
        for (int i = 0; i < player.weapons->getArraySize(); ++i)
            out.push_back(bytes(player.weapons->getArrayCellObject(i)->name));
        return out;
    }
    void add(std::initializer_list<const char*> weaponNames) {
        for (const char* n : weaponNames) player.addWeapon(TString(n), TString());
    }

    TPlayer player{1};

private:
    TString savedServer_;
    testing_support::TestUniverse universe_;
};

TEST_F(PlayerWeapons, ANewWeaponIsRegisteredAppendedAndSelectedAnOldOneKeepsObjectAndPlace) {
    currentServerName() = "Offline";
    TKelnoVar* bow = player.addWeapon(TString("Bow"), TString());
    ASSERT_NE(bow, nullptr);
    auto* weapon = dynamic_cast<TServerWeapon*>(bow);
    ASSERT_NE(weapon, nullptr);
    EXPECT_TRUE(weapon->isWeapon);
    EXPECT_EQ(weapon->protectionLevel, 2);
    EXPECT_EQ(currentUniverse->findVar(TString("Bow")), bow);
    TKelnoVar* sword = player.addWeapon(TString("Sword"), TString());
    EXPECT_EQ(names(), (std::vector<std::string>{"Bow", "Sword"}));
    EXPECT_EQ(player.selectedWeapon, 1);
    EXPECT_EQ(player.selectedWeaponName, TString("Sword"));

    // Again on a game server: the same object in the same place, the new protection level, the
    // selection untouched.
    player.selectWeapon(1);
    currentServerName() = "game.example";
    EXPECT_EQ(player.addWeapon(TString("Bow"), TString("")), bow);
    EXPECT_EQ(names(), (std::vector<std::string>{"Bow", "Sword"}));
    EXPECT_EQ(bow->protectionLevel, 0);
    EXPECT_EQ(player.selectedWeapon, 1);
    currentServerName() = "LOGIN2";
    EXPECT_EQ(player.addWeapon(TString("Sword"), TString()), sword);
    EXPECT_EQ(sword->protectionLevel, 1);
}

TEST_F(PlayerWeapons, WhileTheServerMovesThePlayerANewWeaponIsTheSwordWhenThereIsNone) {
    net_test::ServerControlledNetwork network(false);
    add({"Bow"});
    EXPECT_EQ(player.selectedSword, -1);
    network.setControls(true);
    add({"Sword", "Axe"});
    EXPECT_EQ(player.selectedSword, 1);
}

TEST_F(PlayerWeapons, FindingComparesNamesExactly) {
    add({"bow", "Bow", "Bow/Fire"});
    EXPECT_EQ(player.findWeapon(TString("Bow")), player.weapons->getArrayCellObject(1));
    EXPECT_EQ(player.findWeapon(TString("bow")), player.weapons->getArrayCellObject(0));
    EXPECT_EQ(player.findWeapon(TString("BOW")), nullptr);
    EXPECT_EQ(player.findWeapon(TString("Bow/")), nullptr);
    // The hooks the script and network layers use give the same objects.
    EXPECT_EQ(netLocalPlayer().findWeapon(&player, TString("Bow/Fire")),
              player.weapons->getArrayCellObject(2));
    testing_support::ScopedLocalPlayers local(&player);
    TList* list = localPlayerWeapons().playerWeapons();
    ASSERT_EQ(list->count(), 3);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(list->get(i), player.weapons->getArrayCellObject(i));
    EXPECT_EQ(localPlayerWeapons().addWeapon(TString("Bow"), TString()),
              player.weapons->getArrayCellObject(1));
}

// The script layer's weapon list is never null: where there is no local player, or the local
// player object is no player, the players' answer is the empty list the defaults give, and no
// weapon is given.
TEST_F(PlayerWeapons, TheScriptLayerReadsAnEmptyListWhereThereIsNoPlayer) {
    TKelnoVar plain(TString("plain"));
    struct Row {
        const char* name;
        LocalPlayerWeapons& weapons;
        TKelnoVar* local;
    };
    const Row rows[] = {
        {"defaults, no local player", Seam<LocalPlayerWeapons>::defaults(), nullptr},
        {"defaults, a local player", Seam<LocalPlayerWeapons>::defaults(), &player},
        {"players, no local player", localPlayerWeapons(), nullptr},
        {"players, a local player that is no player", localPlayerWeapons(), &plain},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        testing_support::ScopedLocalPlayers local(row.local);
        TList* list = row.weapons.playerWeapons();
        ASSERT_NE(list, nullptr);
        EXPECT_EQ(list->count(), 0);
        EXPECT_EQ(row.weapons.addWeapon(TString("Bow"), TString()), nullptr);
        EXPECT_EQ(list->count(), 0);
    }
    EXPECT_EQ(player.weapons->getArraySize(), 0);
}

TEST_F(PlayerWeapons, SelectionSkipsWeaponsWhoseNameBeginsWithADash) {
    struct Case {
        std::vector<const char*> weapons;
        int index;
        int selected;
        const char* name;
    };
    const Case cases[] = {
        {{"-hidden", "Bow", "Sword"}, 0, 1, "Bow"},
        {{"-hidden", "Bow", "Sword"}, 2, 2, "Sword"},
        {{"Bow", "Sword", "-hidden"}, 2, 0, "Bow"},  // wraps around
        {{"-a", "-b"}, 1, 1, "-b"},                  // all hidden: the index stays
        {{"-a", "-b"}, 5, 5, ""},                    // ... even outside the list
        {{"Bow", "Sword"}, -1, -1, ""},
        {{"Bow", "Sword"}, 7, 1, "Sword"},  // taken modulo the count
        {{}, 3, 3, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.weapons.size() << " weapons, index " << c.index);
        TPlayer fresh{2};
        for (const char* n : c.weapons) fresh.addWeapon(TString(n), TString());
        fresh.selectWeapon(c.index);
        EXPECT_EQ(fresh.selectedWeapon, c.selected);
        EXPECT_EQ(bytes(fresh.selectedWeaponName), c.name);
    }
}

TEST_F(PlayerWeapons, RemovingKeepsTheSelectionAndSwordInsideTheList) {
    add({"Bow", "Sword", "Axe"});
    TKelnoVar* axe = player.findWeapon(TString("Axe"));
    player.selectedSword = 2;
    player.removeWeapon(axe);
    EXPECT_EQ(names(), (std::vector<std::string>{"Bow", "Sword"}));
    EXPECT_EQ(player.selectedWeapon, 1);
    EXPECT_EQ(player.selectedWeaponName, TString("Sword"));
    EXPECT_EQ(player.selectedSword, 1);
    // Taken out, not deleted: it is still registered.
    EXPECT_EQ(currentUniverse->findVar(TString("Axe")), axe);
    EXPECT_EQ(axe->parent, nullptr);

    // A weapon not in the list, and null, change nothing.
    player.removeWeapon(axe);
    player.removeWeapon(nullptr);
    EXPECT_EQ(names(), (std::vector<std::string>{"Bow", "Sword"}));

    // The new last one is hidden: the selection wraps to the first shown one.
    player.addWeapon(TString("-Hidden"), TString());
    player.addWeapon(TString("Last"), TString());
    player.removeWeapon(player.findWeapon(TString("Last")));
    EXPECT_EQ(player.selectedWeapon, 0);
    EXPECT_EQ(player.selectedWeaponName, TString("Bow"));

    // Emptied: nothing selected.
    for (const char* n : {"Bow", "Sword", "-Hidden"}) player.removeWeapon(player.findWeapon(TString(n)));
    EXPECT_EQ(player.selectedWeapon, -1);
    EXPECT_EQ(player.selectedWeaponName, TString());
    EXPECT_EQ(player.selectedSword, -1);
}

TEST_F(PlayerWeapons, ADeletedWeaponLeavesTheList) {
    add({"Bow", "Sword"});
    delete player.findWeapon(TString("Bow"));
    EXPECT_EQ(names(), (std::vector<std::string>{"Sword"}));
    EXPECT_EQ(currentUniverse->findVar(TString("Bow")), nullptr);
}

TEST_F(PlayerWeapons, ADeletedWeaponKeepsTheLocalPlayersSelectionInsideTheList) {
    localPlayers().insert(0, &player);
    add({"Bow", "Sword"});
    ASSERT_EQ(player.selectedWeapon, 1);
    player.selectedSword = 1;
    delete player.findWeapon(TString("Sword"));
    EXPECT_EQ(names(), (std::vector<std::string>{"Bow"}));
    EXPECT_EQ(player.selectedWeapon, 0);
    EXPECT_EQ(player.selectedWeaponName, TString("Bow"));
    EXPECT_EQ(player.selectedSword, 0);
    localPlayers().remove(&player);
}

TEST_F(PlayerWeapons, EmptyingTheListKeepsProtectedWeaponsInOrderAndDeletesTheRest) {
    // Listed as a local player, so every deleted weapon's teardown looks for itself in the list.
    localPlayers().insert(0, &player);
    const char* const servers[] = {"game.example", "Offline", "game.example", "LOGIN2", "game.example"};
    const char* const weaponNames[] = {"Bow", "Map", "Sword", "Chat", "Axe"};
    for (int i = 0; i < 5; ++i) {
        currentServerName() = servers[i];
        add({weaponNames[i]});
    }
    // A value a script put into the array is no weapon: it goes with its cell.
    player.weapons->insertArrayCellFloat(-1, 7);
    const TVarHandle bow(player.findWeapon(TString("Bow")));
    const TVarHandle map(player.findWeapon(TString("Map")));
    player.selectWeapon(2);
    player.selectedSword = 4;

    // The network's reset of the weapons (packet 194) reaches the same operation.
    {
        const TString host = server_change::targetHost;
        server_change::targetHost = TString();
        TClient client(&player);
        onAllNpcsCleared(client, TString());
        server_change::targetHost = host;
    }
    EXPECT_EQ(names(), (std::vector<std::string>{"Map", "Chat"}));
    EXPECT_EQ(bow.get(), nullptr);
    EXPECT_EQ(map.get(), player.findWeapon(TString("Map")));
    EXPECT_EQ(currentUniverse->findVar(TString("Sword")), nullptr);
    EXPECT_EQ(currentUniverse->findVar(TString("Axe")), nullptr);
    EXPECT_EQ(player.selectedWeapon, -1);
    EXPECT_EQ(player.selectedWeaponName, TString());
    EXPECT_EQ(player.selectedSword, -1);

    // Again: nothing more goes; an empty list stays empty.
    player.clearWeapons();
    EXPECT_EQ(names(), (std::vector<std::string>{"Map", "Chat"}));
    TPlayer empty{3};
    empty.clearWeapons();
    EXPECT_EQ(empty.weapons->getArraySize(), 0);
    localPlayers().remove(&player);
}

// The shipped offline start, on the data folder the build writes (the demo set).
class OfflineStart : public ::testing::Test {
protected:
    void SetUp() override {
#ifndef KELNO_BUILD_DATA_DIR
        GTEST_SKIP() << "the player tests are built without the build tree's data folder";
#else
        savedBase_ = getBaseFolder();
        savedUser_ = getUserFolder();
        savedServer_ = currentServerName();
        setDataFolders(str(std::string(KELNO_BUILD_DATA_DIR) + "/"), str(user.file("user/")));
        clearFileIndex();
        scanFolderStructure();
        currentServerName() = "Offline";
        universe_.open();
        machineServices().initScripting();
        localPlayers().insert(0, &player);
#endif
    }
    void TearDown() override {
#ifdef KELNO_BUILD_DATA_DIR
        localPlayers().remove(&player);
        universe_.close();
        player.setLevel(nullptr);
        clearLevelLists();
        ZipArchive::forgetOpenArchive();
        clearFileIndex();
        currentServerName() = savedServer_;
        setDataFolders(savedBase_, savedUser_);
#endif
    }

    void tick(int frames) {
        for (int i = 0; i < frames; ++i) currentUniverse->tick();
    }

    testing_support::TempDir user;
    TPlayer player{1};

private:
    TString savedBase_;
    TString savedUser_;
    TString savedServer_;
    testing_support::TestUniverse universe_;
};

TEST_F(OfflineStart, TheShippedWeaponPlacesThePlayerInTheStartLevelOnce) {
    ASSERT_TRUE(startOfflineMode());
    // The four mini-games, the start weapon, then the lantern (in the archive's name order), the
    // last one selected.
    ASSERT_EQ(player.weapons->getArraySize(), 6);
    const char* const games[] = {"games/BombMaze", "games/Pool", "games/Shooter", "games/Tennis"};
    for (int i = 0; i < 4; ++i) {
        auto* game = dynamic_cast<TServerWeapon*>(player.weapons->getArrayCellObject(i));
        ASSERT_NE(game, nullptr);
        EXPECT_EQ(game->name, TString(games[i]));
    }
    auto* weapon = dynamic_cast<TServerWeapon*>(player.weapons->getArrayCellObject(4));
    ASSERT_NE(weapon, nullptr);
    EXPECT_EQ(weapon->name, TString("OfflineStart"));
    EXPECT_EQ(weapon->protectionLevel, 2);
    EXPECT_TRUE(weapon->hasScriptCode());
    auto* lantern = dynamic_cast<TServerWeapon*>(player.weapons->getArrayCellObject(5));
    ASSERT_NE(lantern, nullptr);
    EXPECT_EQ(lantern->name, TString("tools/Lantern"));
    EXPECT_TRUE(lantern->hasScriptCode());
    EXPECT_EQ(player.selectedWeapon, 5);
    EXPECT_EQ(player.selectedWeaponName, TString("tools/Lantern"));

    player.showstats = 0;
    tick(5);
    ASSERT_NE(player.level, nullptr);
    EXPECT_EQ(bytes(getLowerFileName(player.levelName)), "offlinetutorial_b-2.kelno");
    EXPECT_DOUBLE_EQ(player.getlocalx(), 30.5);
    EXPECT_DOUBLE_EQ(player.getlocaly(), 40.0);
    EXPECT_EQ(player.showstats, 2047);
    // The lantern's script gave it its icon.
    EXPECT_EQ(lantern->getImage(), TString("lantern.png"));

    // Once: later frames leave a moved player where it is.
    player.setlocalx(12);
    player.showstats = 0;
    tick(5);
    EXPECT_DOUBLE_EQ(player.getlocalx(), 12);
    EXPECT_EQ(player.showstats, 0);

    // Given again, the weapon keeps its object and place.
    EXPECT_EQ(player.addWeapon(TString("OfflineStart"), TString()), weapon);
    EXPECT_EQ(player.weapons->getArraySize(), 6);
    EXPECT_EQ(player.weapons->getArrayCellObject(4), weapon);
}

}  // namespace

}  // namespace player_weapons_test
