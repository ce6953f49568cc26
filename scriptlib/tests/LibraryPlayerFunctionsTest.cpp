/*
 * Tests the global player, NPC and map functions by calling them through the global table against
 * a world whose answers the test controls. The fixture swaps its own lists into the script
 * universe and puts fakes in place of the engine's level, actor, local player and network lookups.
 * A test creates players with chosen fields, adds them to the lists or lookup maps it needs, and
 * compares the returned index, object or number. Creating a player enters it in none of these
 * lists, so each test decides who can be found and in what order.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "base/TList.h"
#include "base/TStringList.h"
#include "base/hooks.h"
#include "script/TScriptMachine.h"
#include "script/TScriptUniverse.h"
#include "script/hooks.h"
#include "scriptlib/tests/LibraryTestSupport.h"
#include "testing/ScopedSeam.h"
#include "testing/vm/ForwardingLevels.h"
#include "testing/vm/VmTestWorld.h"
#include "vm/EngineSetup.h"
#include "vm/hooks.h"

// Everything below is local to this file (the tests build in unity batches).
namespace library_player_functions_test {

namespace {

using namespace library_test;

// What the fake actors answer for one player. The defaults describe a player at (0, 0) with id 0,
// no account and no level name, so a test sets just the fields its function looks at.
struct FakePlayer {
    std::string account;
    int32_t id = 0;
    std::string communityName;
    std::string levelName;
    double x = 0;
    double y = 0;
};

FakePlayer withAccount(const char* account, int32_t id = 0) {
    FakePlayer fields;
    fields.account = account;
    fields.id = id;
    return fields;
}

// An empty levelName means that the player is in no level as far as its name tells; a level object
// set through the world can still put it in one.
FakePlayer withCommunityName(const char* account, const char* communityName, const char* levelName = "") {
    FakePlayer fields = withAccount(account);
    fields.communityName = communityName;
    fields.levelName = levelName;
    return fields;
}

// An NPC that records the events it receives, with the parameters as they were then.
class RecordingNpc : public TKelnoVar {
public:
    explicit RecordingNpc(const TString& name) : TKelnoVar(name) {}
    void receiveEvent(const TString& function, const TString& event, TKelnoVar* params) override {
        events.push_back(str(event));
        // The elements are copied as texts at this moment, because callnpc works on the caller's
        // own array and a test reads that array again afterwards.
        parameters.push_back(elementTexts(params));
    }
    std::vector<std::string> events;
    std::vector<std::vector<std::string>> parameters;
};

class LibraryPlayers : public ::testing::Test {
protected:
    TablesRestoredOnExit tables_;

    LibraryPlayers() {
        // The nested fakes are separate objects without access to the fixture, so they reach its
        // data through this static pointer. It is set only after all members exist, so nothing may
        // ask the fakes for a player before this point.
        active = this;
        // The lists stand in for the universe's own while the test runs.
        std::swap(universe()->players, ownPlayers);
        std::swap(universe()->allPlayers, ownAllPlayers);
        std::swap(universe()->npcs, ownNpcs);
    }
    ~LibraryPlayers() override {
        // The second swap hands the universe its own lists back. It has to happen in the
        // destructor body: the fixture's lists are members declared after world, so they are
        // destroyed before it, and the universe would otherwise hold pointers to dead lists while
        // it goes.
        std::swap(universe()->players, ownPlayers);
        std::swap(universe()->allPlayers, ownAllPlayers);
        std::swap(universe()->npcs, ownNpcs);
        // The running NPC is global and outlives the fixture, while the tests point it at an NPC
        // of this world. Clearing it keeps the next test from starting with a dangling pointer.
        currentNPC = nullptr;
        active = nullptr;
    }

    TScriptUniverse* universe() { return world.universe(); }
    // A player without an entry gets a default one on first access. The reference stays valid when
    // more players are added, since map entries do not move, so a test can change a field between
    // two calls.
    FakePlayer& fake(TKelnoVar* player) { return fakes[player]; }
    // A player object with its fields; not yet in any list.
    TKelnoVar* player(const char* name, FakePlayer fields) {
        TKelnoVar* p = world.addPlayer(name);
        // Players are native objects: arrays refer to them instead of copying them.
        p->objectKind = TKelnoVar::objectNative;
        fakes[p] = fields;
        return p;
    }
    // A player standing so that the middle of its body is `tiles` tiles right of (100, 100).
    TKelnoVar* playerAt(const char* name, double tiles, int32_t id = 0) {
        FakePlayer fields;
        // The body's middle lies 1.5 tiles right of x and 2 tiles below y. For tiles = 999 this
        // gives x = 1097.5 and y = 98, so the middle is at (1099, 100), exactly 999 tiles from the
        // point the tests ask about.
        fields.x = 100 + tiles - 1.5;
        fields.y = 100 - 2;
        fields.id = id;
        return player(name, fields);
    }
    // Gives the index in the universe's player list, or -2 when no player is close enough.
    int nearest() { return callGlobal("getnearestplayer", {num(100), num(100)}).asInt(); }

    static inline LibraryPlayers* active = nullptr;
    testing_support::VmTestWorld world;
    std::map<TKelnoVar*, FakePlayer> fakes;
    TList players;
    TList allPlayers;
    TList npcs;
    // Before the constructor runs, these three pointers name the fixture's lists; after its swaps
    // they keep the universe's original ones until the destructor returns them.
    TList* ownPlayers = &players;
    TList* ownAllPlayers = &allPlayers;
    TList* ownNpcs = &npcs;
    TList localPlayers;
    TStringList mapLevels;
    bool hasMap = false;
    int32_t mapWidth = 0;
    std::map<std::string, TKelnoVar*> networkAccounts;
    std::map<int32_t, TKelnoVar*> networkIds;

    // The world map the local player is on, as the test sets it (none without a local player, as
    // the levels answer); the rest as the world answers.
    class MapLevels : public testing_support::ForwardingLevels {
    public:
        const TStringList* worldMapLevelNames() override {
            // Null stands for having no map, which is a different case from a map with an empty
            // list of names.
            return scriptLocalPlayers().localPlayer() && active->hasMap ? &active->mapLevels : nullptr;
        }
        int32_t worldMapWidth() override { return scriptLocalPlayers().localPlayer() ? active->mapWidth : 0; }
    } mapLevels_;
    // Declared after the object it refers to, so it is destroyed first. The other three seams
    // below keep the same order with their fakes.
    ScopedSeam<VmLevels> mapLevelSeam_{mapLevels_};

    // The players' fields as the test gives them; the rest as the world answers.
    class FakeFields : public testing_support::WorldActors {
    public:
        TString playerAccount(TKelnoVar* p) override { return TString(active->fake(p).account.c_str()); }
        int32_t playerId(TKelnoVar* p) override { return active->fake(p).id; }
        TString playerCommunityName(TKelnoVar* p) override {
            return TString(active->fake(p).communityName.c_str());
        }
        TString playerLevelName(TKelnoVar* p) override { return TString(active->fake(p).levelName.c_str()); }
        double playerX(TKelnoVar* p) override { return active->fake(p).x; }
        double playerY(TKelnoVar* p) override { return active->fake(p).y; }
    } fields_;
    ScopedSeam<ScriptActors> fieldSeam_{fields_};
    // The test's local players; the local player as the world answers.
    class FakeLocalPlayers : public testing_support::WorldLocalPlayers {
    public:
        TList* localPlayerList() override { return &active->localPlayers; }
    } localPlayers_;
    ScopedSeam<ScriptLocalPlayers> localPlayerSeam_{localPlayers_};
    // The players the network client knows, by account and by id.
    class NetworkPlayers : public PlayerLookups {
    public:
        TKelnoVar* findAnyPlayerByAccount(const TString& account, bool) override {
            // The key must match exactly, including upper and lower case. The flag in the second
            // parameter has no influence on the answer.
            auto it = active->networkAccounts.find(str(account));
            return it == active->networkAccounts.end() ? nullptr : it->second;
        }
        TKelnoVar* findAnyPlayerById(int32_t id) override {
            auto it = active->networkIds.find(id);
            return it == active->networkIds.end() ? nullptr : it->second;
        }
    } networkPlayers_;
    ScopedSeam<PlayerLookups> networkPlayerSeam_{networkPlayers_};
};

// An empty list and a list with only distant players give the same answer: -2 for the index and
// null for the object.
TEST_F(LibraryPlayers, NearestPlayerIsCloserThanAThousandTiles) {
    EXPECT_EQ(nearest(), -2);
    players.add(playerAt("far", 1001));
    EXPECT_EQ(nearest(), -2);
    EXPECT_EQ(callGlobal("findnearestplayer", {num(100), num(100)}).asObject(), nullptr);
    TKelnoVar* near = playerAt("near", 999);
    players.add(near);
    // The index counts the player that is too far away as well: "far" is 0, "near" is 1.
    EXPECT_EQ(nearest(), 1);
    EXPECT_EQ(callGlobal("findnearestplayer", {num(100), num(100)}).asObject(), near);
    // Equally near: the earlier one, whatever the ids.
    players.insert(0, playerAt("tie", -999, 50));
    fake(near).id = 1;
    // The list is now tie, far, near. Both tie and near are 999 tiles away, and near has the lower
    // id (1 against 50), yet index 0 wins, so the id plays no part here.
    EXPECT_EQ(nearest(), 0);
}

// Unlike the search for a single player, the sorted lists have no distance limit: "far" at 5000
// tiles is still included, as the last one.
TEST_F(LibraryPlayers, SortedListsHoldEveryPlayerNearestFirstTiesById) {
    players.add(playerAt("far", 5000, 1));
    players.add(playerAt("tieHigh", 10, 9));
    players.add(playerAt("tieLow", -10, 3));
    players.add(playerAt("nearest", 1, 7));

    TKelnoVar* indexes = callGlobal("getnearestplayers", {num(100), num(100)}).asObject();
    // Distances by index are 5000, 10, 10 and 1. Index 3 comes first, then the tie between 1 and 2
    // goes to index 2 because its id 3 is lower than 9, and index 0 ends the list.
    EXPECT_EQ(elementTexts(indexes), (std::vector<std::string>{"3", "2", "1", "0"}));
    // The function returns a new array that the caller has to release; the players in it are only
    // referred to, so they stay alive.
    machineServices().releaseVar(indexes);

    TKelnoVar* found = callGlobal("findnearestplayers", {num(100), num(100)}).asObject();
    ASSERT_NE(found, nullptr);
    std::vector<std::string> names;
    for (int i = 0; i < found->getArraySize(); ++i) names.push_back(str(found->getArrayCellObject(i)->name));
    EXPECT_EQ(names, (std::vector<std::string>{"nearest", "tieLow", "tieHigh", "far"}));
    machineServices().releaseVar(found);
}

TEST_F(LibraryPlayers, FindplayerTriesTheLocalPlayersFirst) {
    TKelnoVar* me = player("me", withAccount("acc", 4));
    TKelnoVar* second = player("second", withAccount("split", 5));
    TKelnoVar* remote = player("remote", withAccount("acc", 4));
    TKelnoVar* other = player("other", withAccount("other", 6));
    // The accounts "acc" and "split" and the ids 4 and 5 lead to remote in the network's maps,
    // while me and second carry the same values locally. The object returned therefore shows which
    // source answered.
    networkAccounts = {{"acc", remote}, {"split", remote}, {"other", other}};
    networkIds = {{4, remote}, {5, remote}, {6, other}};
    localPlayers.add(second);

    // There is no local player yet and the one in the local list has another account, so the
    // network's answer is used.
    EXPECT_EQ(callGlobal("findplayer", {text("acc")}).asObject(), remote);
    world.setLocalPlayer(me);
    EXPECT_EQ(callGlobal("findplayer", {text("acc")}).asObject(), me);
    EXPECT_EQ(callGlobal("findplayer", {text("split")}).asObject(), second);
    EXPECT_EQ(callGlobal("findplayer", {text("other")}).asObject(), other);
    EXPECT_EQ(callGlobal("findplayer", {text("ACC")}).asObject(), nullptr);

    EXPECT_EQ(callGlobal("findplayerbyid", {whole(4)}).asObject(), me);
    EXPECT_EQ(callGlobal("findplayerbyid", {whole(5)}).asObject(), second);
    EXPECT_EQ(callGlobal("findplayerbyid", {whole(6)}).asObject(), other);
    EXPECT_EQ(callGlobal("findplayerbyid", {whole(7)}).asObject(), nullptr);
}

TEST_F(LibraryPlayers, CommunityNamePrefersALaterPlayerInALevel) {
    struct Row {
        const char* name;
        bool firstInLevel;
        bool secondInLevel;
        int expected;  // 0 first, 1 second
    };
    // The first match is kept unless a later match is in a level. With both in a level the second
    // wins, and with neither the first stays.
    const std::vector<Row> rows = {
        {"only the second in a level", false, true, 1},
        {"both in a level", true, true, 1},
        {"neither", false, false, 0},
        {"only the first", true, false, 0},
    };
    TKelnoVar* level = world.addLevel("level.nw");
    TKelnoVar* first = player("first", withCommunityName("a1", "Nick"));
    TKelnoVar* second = player("second", withCommunityName("a2", "Nick"));
    allPlayers.add(player("unrelated", withCommunityName("a3", "Other", "x.nw")));
    allPlayers.add(first);
    allPlayers.add(second);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // One way to be in a level is a level object, the other a level name.
        world.setLevel(first, row.firstInLevel ? level : nullptr);
        // The rows share the same two players, so both the level object and the level name are set
        // again for each row, also to empty.
        fake(second).levelName = row.secondInLevel ? "other.nw" : "";
        TKelnoVar* found = callGlobal("findplayerbycommunityname", {text("Nick")}).asObject();
        EXPECT_EQ(found, row.expected == 0 ? first : second);
    }
    EXPECT_EQ(callGlobal("findplayerbycommunityname", {text("")}).asObject(), nullptr);
    EXPECT_EQ(callGlobal("findplayerbycommunityname", {text("nick")}).asObject(), nullptr);
    // The name is tried as an account first.
    TKelnoVar* byAccount = player("account", withAccount("Nick"));
    // This player is not in allPlayers and has no community name, so it can be found only through
    // the account lookup.
    networkAccounts["Nick"] = byAccount;
    EXPECT_EQ(callGlobal("findplayerbycommunityname", {text("Nick")}).asObject(), byAccount);
}

TEST_F(LibraryPlayers, AllplayerscountReadsTheList) {
    TScriptProperty* count = globalEntry("allplayerscount");
    ASSERT_NE(count, nullptr);
    EXPECT_EQ(count->readFloat(nullptr), 0);
    allPlayers.add(player("a", {}));
    allPlayers.add(player("b", {}));
    // The same entry is read again after the list has grown, so the count is taken at each read
    // and not when the entry is looked up.
    EXPECT_EQ(count->readFloat(nullptr), 2);
}

TEST_F(LibraryPlayers, CallnpcSendsTheFirstElementAsTheEvent) {
    auto* npc = new RecordingNpc("npc");
    world.universe()->addObject(npc);
    npcs.add(npc);
    TKelnoVar* caller = world.addNpc("caller");
    currentNPC = caller;

    // One argument: its text is the event, and the parameter is left empty.
    TKelnoVar single;
    single.writeString("ev");
    callGlobal("callnpc", {whole(0), obj(&single)});
    // Several: the first element is the event, the rest its parameters.
    auto several = textArray({"hit", "1", "2"});
    callGlobal("callnpc", {whole(0), obj(several.get())});
    EXPECT_EQ(npc->events, (std::vector<std::string>{"ev", "hit"}));
    // Stops the test here if an event is missing, since the next line reads the second record.
    ASSERT_EQ(npc->parameters.size(), 2u);
    EXPECT_EQ(npc->parameters[1], (std::vector<std::string>{"1", "2"}));
    // The call changes the argument itself: the single text is emptied, and the array has lost its
    // first element.
    EXPECT_EQ(str(single.readString()), "");
    EXPECT_EQ(elementTexts(several.get()), (std::vector<std::string>{"1", "2"}));

    // An empty event name sends nothing but still takes the element away.
    auto emptyName = textArray({"", "x"});
    callGlobal("callnpc", {whole(0), obj(emptyName.get())});
    EXPECT_EQ(elementTexts(emptyName.get()), (std::vector<std::string>{"x"}));

    struct Row {
        const char* name;
        int index;
        bool withNpc;
        bool withParameter;
    };
    // In these cases the call must return before it takes the event name, so the array keeps both
    // elements. Each row gets a fresh array, so one row cannot hide a change made by another.
    const std::vector<Row> untouched = {
        {"index past the end", 1, true, true},
        {"negative index", -1, true, true},
        {"no running NPC", 0, false, true},
        {"no parameter", 0, true, false},
    };
    for (const Row& row : untouched) {
        SCOPED_TRACE(row.name);
        currentNPC = row.withNpc ? caller : nullptr;
        auto parameter = textArray({"ev", "1"});
        callGlobal("callnpc", {whole(row.index), obj(row.withParameter ? parameter.get() : nullptr)});
        EXPECT_EQ(elementTexts(parameter.get()), (std::vector<std::string>{"ev", "1"}));
    }
    // Still the two events from the start: neither the empty name nor the four rows above sent
    // anything.
    EXPECT_EQ(npc->events.size(), 2u);
}

TEST_F(LibraryPlayers, MapPlaceOfALevel) {
    auto mapx = [](const char* level) { return callGlobal("getmapx", {text(level)}).asInt(); };
    auto mapy = [](const char* level) { return callGlobal("getmapy", {text(level)}).asInt(); };
    // With a width of 3 the names fill the map row by row: a, b, c in row 0 and d, e, f in row 1.
    // A name at index i has x = i % 3 and y = i / 3, so f.nw at index 5 is at (2, 1).
    for (const char* name : {"a.nw", "b.nw", "c.nw", "d.nw", "e.nw", "f.nw"}) mapLevels.add(name);
    mapWidth = 3;
    hasMap = true;
    EXPECT_EQ(mapx("c.nw"), -1);  // no local player

    world.setLocalPlayer(player("me", {}));
    EXPECT_EQ(mapx("c.nw"), 2);
    EXPECT_EQ(mapy("c.nw"), 0);
    // Compared without the path.
    EXPECT_EQ(mapx("levels/f.nw"), 2);
    EXPECT_EQ(mapy("levels/f.nw"), 1);
    EXPECT_EQ(mapx("d.nw"), 0);
    EXPECT_EQ(mapy("d.nw"), 1);
    EXPECT_EQ(mapx("g.nw"), -1);
    EXPECT_EQ(mapy(""), -1);

    // A width of 0 must give -1 before the index is divided by it, even though the name is in the
    // list.
    mapWidth = 0;
    EXPECT_EQ(mapx("c.nw"), -1);
    mapWidth = 3;
    hasMap = false;
    EXPECT_EQ(mapy("c.nw"), -1);
}

}  // namespace

}  // namespace library_player_functions_test
