// What scripts read of the local player's state (the last hit, observer and online, the open menu
// page, pausing, the selected weapon), the global selectedlistplayers, and the reset of the
// player's script variables for a new world, which keeps "client" and "clientr" as empty trees.
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "actors/TServerPlayer.h"
#include "client/hooks.h"
#include "net/ServerChange.h"
#include "net/TClient.h"
#include "net/tests/RecordingClient.h"
#include "net/tests/ServerControlledNetwork.h"
#include "player/TKelnoClientVar.h"
#include "player/TPlayer.h"
#include "player/tests/PlayerEnvironment.h"
#include "script/TProperties.h"
#include "script/TScriptProperty.h"
#include "script/TScriptUniverseProperties.h"
#include "script/hooks.h"
#include "testing/ScopedSeam.h"
#include "testing/ScopedValue.h"
#include "testing/client/ScopedLocalPlayers.h"
#include "testing/vm/VmTestWorld.h"

// Everything below is local to this file (the tests build in unity batches).
namespace player_state_script_test {

namespace {

using Packets = std::vector<std::pair<int, std::string>>;

using net_test::RecordingClient;

// Reads the player the way a script does, through the property entries of its class table, and not
// through the fields. The tests set the fields directly and compare what the entries return.
class PlayerStateScript : public ::testing::Test, public player_test::PlayerEnvironment {
protected:
    // targetHost is a global that outlives the test, so it is saved here and put back in the
    // destructor. The player is made known in two places, the test world and the session's local
    // players.
    PlayerStateScript() {
        savedHost_ = server_change::targetHost;
        server_change::targetHost = TString();
        world.setLocalPlayer(&player);
        locals.set(&player);
    }
    // Both registrations are withdrawn while the player still exists. The client is deleted here
    // too, because it was built with a pointer to the player; in tests that never went online the
    // pointer is null and the delete does nothing.
    ~PlayerStateScript() override {
        world.setLocalPlayer(nullptr);
        locals.set(nullptr);
        delete currentClient();
        server_change::targetHost = savedHost_;
    }

    // The caller gets a borrowed pointer: the destructor finds the client through currentClient()
    // and deletes it. The packets are emptied so that nothing recorded during construction is
    // counted by a test.
    RecordingClient* goOnline() {
        auto* client = new RecordingClient(&player);
        client->packets.clear();
        return client;
    }
    // Uses EXPECT because ASSERT cannot be used in a function that returns a value. The test
    // therefore goes on after a missing entry, and the callers have to handle null.
    TScriptProperty* property(const char* name) {
        TScriptProperty* entry = TPlayer::table()->findProperty(TString(name));
        EXPECT_NE(entry, nullptr) << name;
        return entry;
    }
    double number(const char* name) {
        TScriptProperty* entry = property(name);
        return entry ? entry->readFloat(&player) : -1;
    }
    // A missing property reads as -1 and so counts as true here, but property() has by then
    // already failed the test.
    bool flag(const char* name) { return number(name) != 0; }
    TKelnoVar* object(const char* name) {
        TScriptProperty* entry = property(name);
        return entry ? entry->readObject(&player) : nullptr;
    }

    // The order matters for destruction: locals goes first, then the player, and the world last.
    testing_support::VmTestWorld world;
    TPlayer player{1};
    // The session's local player, as the machine's.
    testing_support::ScopedLocalPlayers locals;

private:
    TString savedHost_;
};

TEST_F(PlayerStateScript, TheLastHitAndTheConnectionReadAsTheyAre) {
    player.hurtdx = -0.5;
    player.hurtdy = 1.25;
    player.hurtpower = 2;
    EXPECT_EQ(number("hurtdx"), -0.5);
    EXPECT_EQ(number("hurtdy"), 1.25);
    EXPECT_EQ(number("hurtpower"), 2);

    EXPECT_FALSE(flag("online"));
    EXPECT_FALSE(flag("isobserver"));
    RecordingClient* client = goOnline();
    EXPECT_TRUE(flag("online"));
    // Of the modes 0 to 3 only 2 counts as observing. The mode is switched on the same client, so
    // the property has to follow it without a new connection.
    const std::pair<int, bool> modes[] = {{0, false}, {1, false}, {2, true}, {3, false}};
    for (const auto& [mode, observer] : modes) {
        client->clientMode = mode;
        EXPECT_EQ(flag("isobserver"), observer) << mode;
    }
}

TEST_F(PlayerStateScript, MenuPagesAndPausingFollowThePlayState) {
    net_test::ServerControlledNetwork server(false);
    struct Row {
        const char* name;
        int32_t playState;
        int32_t menuPage;
        int32_t features;
        bool serverControlled;
        bool map, reading, paused;
    };
    // map and reading need the menu state plus the matching page, so the "playing" and "dead" rows
    // read false although the page is still the map. paused needs the menu state on whatever page,
    // the feature bit 2 and a player not moved by the server. 65535 & ~2 is 65533, which drops
    // just that bit: the map still reads as open, but the game does not count as paused.
    const Row rows[] = {
        {"playing", PlayState::playing, MenuPage::map, 65535, false, false, false, false},
        {"the map open", PlayState::menuOpen, MenuPage::map, 65535, false, true, false, true},
        {"a sign being read", PlayState::menuOpen, MenuPage::reading, 65535, false, false, true, true},
        {"the weapon list open", PlayState::menuOpen, MenuPage::itemList, 65535, false, false, false, true},
        {"pausing not enabled", PlayState::menuOpen, MenuPage::map, 65535 & ~2, false, true, false, false},
        {"the server moves the player", PlayState::menuOpen, MenuPage::map, 65535, true, true, false, false},
        {"dead", PlayState::dead, MenuPage::map, 65535, false, false, false, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        player.playState = row.playState;
        player.menuPage = row.menuPage;
        player.enabledFeatures = row.features;
        server.setControls(row.serverControlled);
        EXPECT_EQ(flag("map"), row.map);
        EXPECT_EQ(flag("reading"), row.reading);
        EXPECT_EQ(flag("paused"), row.paused);
    }
}

TEST_F(PlayerStateScript, TheSelectedWeaponIsNullOutsideTheList) {
    std::unique_ptr<TKelnoVar> bow(TKelnoVar::create(TString("bow")));
    std::unique_ptr<TKelnoVar> bomb(TKelnoVar::create(TString("bomb")));
    bow->objectKind = TKelnoVar::objectNative;
    bomb->objectKind = TKelnoVar::objectNative;
    player.weapons->insertArrayCell(-1, bow.get());
    player.weapons->insertArrayCell(-1, bomb.get());
    // With two weapons the valid indexes are 0 and 1. The rows -1 and 2 lie just outside on either
    // side and must give null instead of reading beyond the list.
    const std::pair<int32_t, TKelnoVar*> rows[] = {
        {-1, nullptr}, {0, bow.get()}, {1, bomb.get()}, {2, nullptr}};
    for (const auto& [index, weapon] : rows) {
        player.selectedWeapon = index;
        EXPECT_EQ(object("weapon"), weapon) << index;
    }
    // The weapons are this test's; the list lets them go.
    player.weapons->elementList()->clear();
}

TEST_F(PlayerStateScript, SelectedListPlayersKeepsOnlyThePlayersOfAnArray) {
    TScriptProperty* entry = TScriptUniverseProperties::get()->findProperty(TString("selectedlistplayers"));
    ASSERT_NE(entry, nullptr);
    // The variable is global and gets no object to read from, so it has to find the local player
    // by itself.
    EXPECT_EQ(entry->readObject(nullptr), player.selectedlistplayers);

    TServerPlayer alice(7);
    TServerPlayer bob(8);
    std::unique_ptr<TKelnoVar> array(TKelnoVar::create(TString("chosen")));
    array->insertArrayCellObject(-1, &alice);
    array->insertArrayCellFloat(-1, 3);
    array->insertArrayCellObject(-1, &bob);
    // Writing filters the array: from alice, 3 and bob the number is left out, so bob moves from
    // index 2 to index 1.
    entry->writeObject(nullptr, array.get());
    TKelnoVar* list = player.selectedlistplayers;
    ASSERT_EQ(list->getArraySize(), 2);
    EXPECT_EQ(list->getArrayCellObject(0), &alice);
    EXPECT_EQ(list->getArrayCellObject(1), &bob);

    // A value that is no array empties the list; the list itself stays the player's.
    entry->writeObject(nullptr, &alice);
    // Same pointer as before: a write changes the contents of the player's list and never swaps
    // the list, so a pointer to it stays valid.
    EXPECT_EQ(player.selectedlistplayers, list);
    EXPECT_EQ(list->getArraySize(), 0);

    // Without a local player the variable reads null and takes nothing.
    world.setLocalPlayer(nullptr);
    // The player is registered in both places, so both have to be emptied before the variable can
    // count as having no local player.
    locals.set(nullptr);
    EXPECT_EQ(entry->readObject(nullptr), nullptr);
    entry->writeObject(nullptr, array.get());
    // The array still holds two players, so a write that got through would show as a size of 2.
    EXPECT_EQ(list->getArraySize(), 0);
}

// A host program that keeps script objects of its own for the players it knows.
class PlayerObjectsHost : public HostProgram {
public:
    TKelnoVar* object = nullptr;
    // Answers for the one known player and gives null for others, which the last step of the test
    // uses by clearing known.
    void* hostObjectForPlayer(void* player) override { return player == known ? object : nullptr; }
    void* known = nullptr;
};

TEST_F(PlayerStateScript, InHostedModeTheHostsObjectStandsForThePlayer) {
    PlayerObjectsHost host;
    ScopedSeam<HostProgram> seam(host);
    ScopedValue<HostState> saved(hostState());
    std::unique_ptr<TKelnoVar> hosted(TKelnoVar::create(TString("hostplayer")));
    std::unique_ptr<TKelnoVar> value(TKelnoVar::create(TString("who")));
    // Written before hosted mode is switched on, so the value holds the player itself. The
    // replacement happens on reading: after the switch the same value yields the host's object
    // without being written again.
    value->writeObject(&player);
    host.object = hosted.get();
    host.known = &player;

    // Outside hosted mode the host is not asked.
    EXPECT_EQ(player.readObject(), &player);
    EXPECT_EQ(value->readObject(), &player);

    hostState().hostedMode = true;
    EXPECT_EQ(player.readObject(), hosted.get());
    EXPECT_EQ(value->readObject(), hosted.get()) << "a value holding the player reads the host's object";

    // A player the host has no object for stands for itself.
    host.known = nullptr;
    // The host is still asked here but returns null, and the player then falls back to itself.
    EXPECT_EQ(player.readObject(), &player);
}

// Checks the reset from both sides: variables made by scripts vanish, while the four built-in
// entries must still be found under their names as the very same objects.
TEST_F(PlayerStateScript, AResetClearsTheScriptVariablesAndKeepsTheClientTrees) {
    RecordingClient* client = goOnline();
    player.createVar(TString("scratch"))->writeFloat(3);
    TKelnoVar* clientA = player.clientVars->createVar(TString("a"));
    clientA->writeFloat(5);
    player.clientVars->createVar(TString("stats"))->createVar(TString("level"))->writeFloat(2);
    player.clientrVars->createVar(TString("b"))->writeString(TString("x"));
    TKelnoVar* weapons = player.weapons;
    TKelnoVar* selected = player.selectedlistplayers;
    // The writes to the client variables above may have been reported already. Emptying the record
    // leaves only what the reset itself sends, which must be nothing.
    client->packets.clear();

    player.resetForNewWorld();

    EXPECT_EQ(player.findVar(TString("scratch")), nullptr);
    EXPECT_EQ(player.findVar(TString("client")), player.clientVars);
    EXPECT_EQ(player.findVar(TString("clientr")), player.clientrVars);
    EXPECT_EQ(player.findVar(TString("weapons")), weapons);
    EXPECT_EQ(player.findVar(TString("selectedlistplayers")), selected);
    EXPECT_EQ(player.clientVars->findVar(TString("a")), nullptr);
    EXPECT_EQ(player.clientrVars->findVar(TString("b")), nullptr);
    EXPECT_TRUE(client->packets.empty()) << "clearing is not reported";
    std::set<int> changed;
    for (int id = 0; id < TPlayer::kAttributeCount; ++id)
        if (player.isChanged(id)) changed.insert(id);
    // Compared as an exact set, so one attribute too many fails as much as one too few. The test
    // does not clear the flags before the reset, so marks set earlier can be among them.
    EXPECT_EQ(changed, (std::set<int>{0, 18, 31, 33, 52, 75, 76}));

    // The emptied tree still reports.
    player.clientVars->createVar(TString("a"))->writeFloat(5);
    // The path in the packet is built from the tree's name and the variable's, "client" and "a".
    // It shows that the reset emptied the tree without cutting its link to the connection.
    EXPECT_EQ(client->packets, (Packets{{18, "client.a=5"}}));
}

}  // namespace

}  // namespace player_state_script_test
