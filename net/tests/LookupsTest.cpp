// The player lookups over a small world of fake players and levels whose fields the
// hooks read, with every hook call recorded.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "base/TList.h"
#include "base/TStringList.h"
#include "net/Lookups.h"
#include "net/hooks.h"
#include "net/tests/StandIns.h"
#include "script/TKelnoVar.h"
#include "script/TScriptUniverse.h"
#include "script/hooks.h"
#include "testing/ScopedSeam.h"
#include "testing/script/TestUniverse.h"
#include "vm/hooks.h"

// Everything below is local to this file (the tests build in unity batches).
namespace lookups_test {

namespace {

using net_test::asLocalPlayer;
using net_test::asPlayer;
using net_test::objectOf;

std::vector<std::string> g_calls;

void record(const std::string& call) {
    g_calls.push_back(call);
}

class FakePlayer : public TKelnoVar {
public:
    FakePlayer(const char* name, int32_t id, const char* account)
        : TKelnoVar(name), id(id), account(account) {}
    int32_t id;
    TString account;
    TKelnoVar* level = nullptr;
    TString levelName;
    // The player list of the map the player is on; null off a map.
    TList* map = nullptr;
};

class FakeLevel : public TKelnoVar {
public:
    TList players;
};

FakePlayer* fake(const void* player) {
    return static_cast<FakePlayer*>(objectOf(player));
}

// Records the level asked of each player (none for null, which is no player and not recorded).
class RecordingLevels : public VmLevels {
public:
    TKelnoVar* levelOf(TKelnoVar* p) override {
        if (!p) return nullptr;
        record("levelOf");
        return fake(p)->level;
    }
};

// Records the players asked of each level (none for null).
class RecordingNetLevels : public NetLevels {
public:
    TList* levelPlayers(TServerLevel* level) override {
        if (!level) return nullptr;
        record("levelPlayers");
        return &static_cast<FakeLevel*>(objectOf(level))->players;
    }
};

// Records the map asked of each player (none for null).
class RecordingMapPlayers : public NetLocalPlayer {
public:
    TList* mapPlayers(TPlayer* p) override {
        if (!p) return nullptr;
        record("mapPlayers");
        return fake(p)->map;
    }
};

// The typed fields that the search in the local player's level or map reads, each read recorded
// (a null player reads the defaults unrecorded).
class RecordingNetActors : public NetActors {
public:
    int32_t playerId(TServerPlayer* p) override {
        if (!p) return NetActors::playerId(p);
        record("playerId");
        return fake(p)->id;
    }
    TServerLevel* level(TServerPlayer* p) override {
        if (!p) return nullptr;
        record("levelOf");
        return net_test::asLevel(fake(p)->level);
    }
};

// The search in the local player's level or map, with the local player as the client holds it.
TKelnoVar* levelPlayerById(FakePlayer* local, int32_t id) {
    return objectOf(findLevelPlayerById(asLocalPlayer(local), asPlayer(local), id));
}

// How a player is placed: not at all, on a level object, or by a level name alone.
enum class Placed { no, onLevel, byName };

// Puts the current universe aside for a scope.
class NoUniverse {
public:
    NoUniverse() : saved_(currentUniverse) { currentUniverse = nullptr; }
    ~NoUniverse() { currentUniverse = saved_; }
    NoUniverse(const NoUniverse&) = delete;
    NoUniverse& operator=(const NoUniverse&) = delete;

private:
    TScriptUniverse* saved_;
};

class Lookups : public ::testing::Test {
protected:
    Lookups() { universe_ = testUniverse_.open(); }
    ~Lookups() override {
        knownPlayers().clear();
        universe_->allPlayers->clear();
        testUniverse_.close();
        g_calls.clear();
    }

    FakePlayer* player(const char* name, int32_t id, const char* account = "", Placed placed = Placed::no) {
        auto* p = new FakePlayer(name, id, account);
        owned_.emplace_back(p);
        place(p, placed);
        return p;
    }
    void place(FakePlayer* p, Placed placed) {
        p->level = placed == Placed::onLevel ? someLevel_ : nullptr;
        p->levelName = placed == Placed::byName ? "elsewhere.nw" : "";
    }
    FakeLevel* level() {
        auto* l = new FakeLevel;
        owned_.emplace_back(l);
        return l;
    }
    TList& online() { return *universe_->allPlayers; }

    // The fakes' fields, each read recorded (a null player reads the defaults unrecorded).
    class RecordingFields : public ScriptActors {
    public:
        int32_t playerId(TKelnoVar* p) override {
            if (!p) return ScriptActors::playerId(p);
            record("playerId");
            return fake(p)->id;
        }
        TString playerAccount(TKelnoVar* p) override {
            if (!p) return ScriptActors::playerAccount(p);
            record("playerAccount");
            return fake(p)->account;
        }
        TString playerLevelName(TKelnoVar* p) override {
            if (!p) return ScriptActors::playerLevelName(p);
            record("playerLevelName");
            return fake(p)->levelName;
        }
    };

    // Declared first, so the seams and tables come back only after the fakes are gone.
    RecordingFields fields_;
    ScopedSeam<ScriptActors> fieldSeam_{fields_};
    // The defaults until a test's installLookups puts the real lookups in; they go with the test.
    ScopedSeam<PlayerLookups> lookupSeam_;
    RecordingLevels levels_;
    ScopedSeam<VmLevels> levelSeam_{levels_};
    RecordingNetLevels netLevels_;
    ScopedSeam<NetLevels> netLevelSeam_{netLevels_};
    RecordingNetActors netActors_;
    ScopedSeam<NetActors> netActorSeam_{netActors_};
    RecordingMapPlayers localPlayer_;
    ScopedSeam<NetLocalPlayer> localPlayerSeam_{localPlayer_};
    std::vector<std::unique_ptr<TKelnoVar>> owned_;
    FakeLevel* someLevel_ = level();
    testing_support::TestUniverse testUniverse_;
    TScriptUniverse* universe_ = nullptr;
};

TEST_F(Lookups, LevelPlayerIdZeroSearchesNothing) {
    FakePlayer* local = player("local", 1);
    FakeLevel* own = level();
    TList map;
    local->level = own;
    local->map = &map;
    // Players whose id is still 0 are in both lists.
    map.add(player("map zero", 0));
    own->players.add(player("level zero", 0));

    EXPECT_EQ(levelPlayerById(local, 0), nullptr);
    local->map = nullptr;
    EXPECT_EQ(levelPlayerById(local, 0), nullptr);
    EXPECT_EQ(levelPlayerById(nullptr, 0), nullptr);
    EXPECT_EQ(g_calls, std::vector<std::string>{});
}

TEST_F(Lookups, LevelPlayerComesFromTheMapListWhileOnAMap) {
    FakePlayer* local = player("local", 1);
    FakeLevel* own = level();
    TList map;
    FakePlayer* mapFive = player("map 5", 5);
    map.add(nullptr);
    map.add(mapFive);
    map.add(player("map 5 again", 5));
    FakePlayer* levelFive = player("level 5", 5);
    FakePlayer* levelSeven = player("level 7", 7);
    FakePlayer* levelNegative = player("level -1", -1);
    own->players.add(nullptr);
    own->players.add(levelFive);
    own->players.add(levelSeven);
    own->players.add(levelNegative);

    struct Row {
        const char* name;
        bool onMap;
        bool onLevel;
        int32_t id;
        TKelnoVar* expected;
    };
    const std::vector<Row> rows = {
        {"on a map: the first of the map's list", true, true, 5, mapFive},
        {"on a map: the level's list is not searched", true, true, 7, nullptr},
        {"on a map without a level", true, false, 5, mapFive},
        {"off a map: the level's list", false, true, 5, levelFive},
        {"off a map: a later entry", false, true, 7, levelSeven},
        {"a negative id is an id", false, true, -1, levelNegative},
        {"absent", false, true, 6, nullptr},
        {"neither map nor level", false, false, 5, nullptr},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        local->map = row.onMap ? &map : nullptr;
        local->level = row.onLevel ? own : nullptr;
        EXPECT_EQ(levelPlayerById(local, row.id), row.expected);
    }
    EXPECT_EQ(levelPlayerById(nullptr, 5), nullptr);
}

TEST_F(Lookups, AccountAmongOnlinePlayersPrefersAPresentOneThenTheLast) {
    FakePlayer* first = player("first", 1, "acc");
    FakePlayer* second = player("second", 2, "acc");
    // Present players whose accounts only resemble the one searched, ahead of the real ones.
    online().add(nullptr);
    online().add(player("upper case", 3, "ACC", Placed::onLevel));
    online().add(player("prefix", 4, "ac", Placed::byName));
    online().add(player("longer", 5, "acc2", Placed::onLevel));
    online().add(first);
    online().add(nullptr);
    online().add(second);

    struct Row {
        const char* name;
        Placed first;
        Placed second;
        TKelnoVar* expectedAny;
        TKelnoVar* expectedPresentOnly;
    };
    const std::vector<Row> rows = {
        {"neither present: the later one, or none", Placed::no, Placed::no, second, nullptr},
        {"the first on a level", Placed::onLevel, Placed::no, first, first},
        {"the first by its level name", Placed::byName, Placed::no, first, first},
        {"the second by its level name", Placed::no, Placed::byName, second, second},
        {"both: the first", Placed::onLevel, Placed::byName, first, first},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        place(first, row.first);
        place(second, row.second);
        EXPECT_EQ(findPlayerByAccountInWorld("acc", false), row.expectedAny);
        EXPECT_EQ(findPlayerByAccountInWorld("acc", true), row.expectedPresentOnly);
    }
    EXPECT_EQ(findPlayerByAccountInWorld("nobody", false), nullptr);
}

TEST_F(Lookups, AnyPlayerByIdTriesTheOnlinePlayersThenTheKnownOnes) {
    FakePlayer* onlineNine = player("online 9", 9);
    FakePlayer* onlineThree = player("online 3", 3);
    online().add(nullptr);
    online().add(onlineNine);
    online().add(onlineThree);
    FakePlayer* knownNine = player("known 9", 9);
    // Logged off as id 5: only the moved id finds it.
    FakePlayer* left = player("left", 100005);
    FakePlayer* knownSeven = player("known 7", 7);
    knownPlayers().add(nullptr);
    knownPlayers().add(knownNine);
    knownPlayers().add(left);
    knownPlayers().add(knownSeven);

    EXPECT_EQ(findAnyPlayerByIdInWorld(9), onlineNine);
    EXPECT_EQ(findAnyPlayerByIdInWorld(3), onlineThree);
    EXPECT_EQ(findAnyPlayerByIdInWorld(7), knownSeven);
    EXPECT_EQ(findAnyPlayerByIdInWorld(100005), left);
    EXPECT_EQ(findAnyPlayerByIdInWorld(5), nullptr);

    NoUniverse none;
    EXPECT_EQ(findAnyPlayerByIdInWorld(9), knownNine);
    EXPECT_EQ(findAnyPlayerByIdInWorld(3), nullptr);
}

TEST_F(Lookups, AnyPlayerByAccountFallsBackToTheKnownPlayers) {
    FakePlayer* onlineAcc = player("online acc", 1, "acc");
    online().add(onlineAcc);
    FakePlayer* goneAway = player("gone, away", 100002, "gone");
    FakePlayer* goneNamed = player("gone, named", 100003, "gone", Placed::byName);
    FakePlayer* knownAcc = player("known acc", 100004, "acc", Placed::onLevel);
    knownPlayers().add(nullptr);
    knownPlayers().add(player("known upper case", 100005, "GONE", Placed::onLevel));
    knownPlayers().add(goneAway);
    knownPlayers().add(goneNamed);
    knownPlayers().add(knownAcc);

    struct Row {
        const char* name;
        const char* account;
        bool presentOnly;
        TKelnoVar* expected;
    };
    const std::vector<Row> rows = {
        {"only known: the first", "gone", false, goneAway},
        {"only known, present only: the first present", "gone", true, goneNamed},
        {"online, though not present", "acc", false, onlineAcc},
        {"online but not present: a present known one", "acc", true, knownAcc},
        {"nowhere", "nobody", false, nullptr},
        {"nowhere, present only", "nobody", true, nullptr},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(findAnyPlayerByAccountInWorld(row.account, row.presentOnly), row.expected);
    }

    NoUniverse none;
    EXPECT_EQ(findPlayerByAccountInWorld("acc", false), nullptr);
    EXPECT_EQ(findAnyPlayerByAccountInWorld("acc", false), knownAcc);
}

TEST_F(Lookups, SystemWindowListIsANewEmptyListForTheCaller) {
    std::unique_ptr<TStringList> first(getSystemWindowList());
    std::unique_ptr<TStringList> second(getSystemWindowList());
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_TRUE(first->isEmpty());
    EXPECT_NE(first.get(), second.get());
    first->add("written by the caller");
    EXPECT_TRUE(second->isEmpty());
}

TEST_F(Lookups, InstallPutsTheLookupsBehindTheirSeam) {
    FakePlayer* away = player("away", 2, "acc");
    online().add(away);
    FakePlayer* left = player("left", 100003, "gone", Placed::byName);
    knownPlayers().add(left);

    installLookups();
    EXPECT_EQ(playerLookups().findAnyPlayerById(2), away);
    EXPECT_EQ(playerLookups().findPlayerByAccount("acc", false), away);
    EXPECT_EQ(playerLookups().findPlayerByAccount("acc", true), nullptr);
    EXPECT_EQ(playerLookups().findAnyPlayerByAccount("gone", true), left);
}

}  // namespace

}  // namespace lookups_test
