// The local player as made, its changed flags, its script table, its reset for a new world and
// the hook entries it answers. Players are made as the session makes them (TPlayer with id 1),
// over a temporary user folder with a known login record.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <set>
#include <span>
#include <string>
#include <vector>

#include "anim/TKelnoAni.h"
#include "base/TStringList.h"
#include "base/hooks.h"
#include "client/SessionState.h"
#include "client/hooks.h"
#include "client/settings/ClientOptions.h"
#include "client/settings/LoginInfo.h"
#include "client/settings/hooks.h"
#include "level/TServerLevel.h"
#include "level/TTilesLayer.h"
#include "level/TileTypes.h"
#include "net/ServerChange.h"
#include "net/SocialLists.h"
#include "net/TClient.h"
#include "net/hooks.h"
#include "player/TPlayer.h"
#include "player/tests/PlayerEnvironment.h"
#include "script/TProperties.h"
#include "script/TScriptProperty.h"
#include "script/hooks.h"
#include "scriptlib/TRegion.h"
#include "testing/TempDir.h"
#include "testing/client/ScopedLocalPlayers.h"
#include "vm/tests/InterpTestSupport.h"

// Everything below is local to this file (the tests build in unity batches).
namespace local_player_test {

namespace {

// The level the local player's neighbourhood gives for a slot (null when it keeps none).
TServerLevel* neighbourhoodSlot(TPlayer* player, int column, int row) {
    // Starts as null, so a lookup that writes nothing for the slot also reads as "no level" here.
    TServerLevel* level = nullptr;
    localPlayerWorld().neighbourhoodLevel(player, column, row, level);
    return level;
}

// Walks the ids from 0 up to kAttributeCount and collects the marked ones. Comparing the whole
// set, rather than asking for one id, makes a test fail on an extra mark as well as on a missing
// one.
std::set<int> changedIds(const TPlayer& player) {
    std::set<int> ids;
    for (int id = 0; id < TPlayer::kAttributeCount; ++id)
        if (player.isChanged(id)) ids.insert(id);
    return ids;
}

// A new player already carries marks from its construction, so tests call this right before the
// step they watch; what changedIds then returns is that step's doing alone.
void clearAllChanged(TPlayer& player) {
    for (int id = 0; id < TPlayer::kAttributeCount; ++id) player.clearChanged(id);
}

using player_test::PlayerEnvironment;

// PlayerEnvironment brings makePlayer and the idleLoads switch; the tests set the switch before
// the call that should see it.
class LocalPlayer : public ::testing::Test, public PlayerEnvironment {};

TEST_F(LocalPlayer, ANewLocalPlayerStartsWithTheLocalValuesAndTheirChangedFlags) {
    TPlayer* p = makePlayer();
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->id, 1);
    EXPECT_EQ(p->getMaxHP(), 3);
    EXPECT_EQ(p->getHP(), 3.0);
    EXPECT_EQ(p->getBombsCount(), 10);
    EXPECT_EQ(p->getArrows(), 5);
    EXPECT_EQ(p->getGlovePower(), 1);
    EXPECT_EQ(p->getKelnats(), 0);
    EXPECT_EQ(p->getSwordPower(), 1);
    EXPECT_EQ(p->getShieldPower(), 1);
    EXPECT_EQ(p->getAlignment(), 50);
    EXPECT_EQ(p->getCarrySprite(), -1);
    EXPECT_EQ(p->getEnabledFeatures(), 65535);
    EXPECT_TRUE(p->getDefaultMovement());
    EXPECT_TRUE(p->getWeaponsEnabled());
    EXPECT_EQ(p->defaultwalkspeed, 0.5);
    EXPECT_EQ(p->selectedWeapon, -1);
    EXPECT_EQ(p->selectedSword, -1);
    EXPECT_EQ(p->showstats, 0x7ff);
    EXPECT_EQ(p->statusBits, 0);
    EXPECT_EQ(p->playState, 0);
    EXPECT_EQ(p->menuPage, -1);
    EXPECT_EQ(p->drawFlags, 63);
    EXPECT_EQ(p->focusOverrideX, -1001.0);
    EXPECT_EQ(p->respawnX, 30.5);
    EXPECT_EQ(p->respawnY, 30.0);
    EXPECT_EQ(p->respawnDir, 2);
    EXPECT_EQ(p->apFrames, 60);
    EXPECT_EQ(p->swordDir, 2);
    EXPECT_EQ(p->letters, TString("letters.png"));
    EXPECT_EQ(p->minimapListFile, TString("minimap.txt"));
    EXPECT_EQ(p->minimapImageFile, TString("map2.png"));
    EXPECT_EQ(p->getlocalx(), 30.5);
    EXPECT_EQ(p->getlocaly(), 30.0);
    EXPECT_TRUE(p->isActive());
    for (bool key : p->keys) EXPECT_FALSE(key);
    // No neighbours are known before a level is entered, and the grid is read as plain pointers,
    // so each cell has to start as null.
    for (TServerLevel* cell : p->levelGrid) EXPECT_EQ(cell, nullptr);

    // Who the player is comes from the login record and this platform.
    EXPECT_TRUE(p->isLocalPlayer);
    EXPECT_EQ(p->account, TString("kelacct"));
    EXPECT_EQ(p->nick, TString("Kel"));
    // The text depends on the machine the test is built for, so only its presence can be checked.
    EXPECT_FALSE(p->platform.isEmpty());

    // Its script side: the class table and the variable trees in its own table.
    EXPECT_EQ(p->getObjectType(), TString("TPlayer"));
    // These four compare pointers, not contents: the script name and the C++ field must lead to
    // the same object, or a script's write would miss what the client reads.
    EXPECT_EQ(p->findVar(TString("client")), p->clientVars);
    EXPECT_EQ(p->findVar(TString("clientr")), p->clientrVars);
    EXPECT_EQ(p->findVar(TString("weapons")), p->weapons);
    EXPECT_EQ(p->findVar(TString("selectedlistplayers")), p->selectedlistplayers);
    for (TKelnoVar* list : {p->weapons, p->selectedlistplayers}) {
        ASSERT_NE(list, nullptr);
        // An empty list still has to be a list: a plain variable without elements would also have
        // nothing in it but would fail this check.
        EXPECT_TRUE(list->hasElementList());
        EXPECT_EQ(list->getArraySize(), 0);
    }
    ASSERT_NE(p->worldDirtyRegion, nullptr);
    EXPECT_TRUE(p->worldDirtyRegion->isEmpty());
    ASSERT_NE(p->mapPlayers, nullptr);
    EXPECT_EQ(p->mapPlayers->count(), 0);
}

// Each row makes a fresh player under other surroundings. Eight ids are marked in every case; a
// client language other than English adds 52, and an idle animation that can be loaded adds 10, so
// "both" has ten.
TEST_F(LocalPlayer, TheFirstMessageCarriesWhatTheConstructionChanged) {
    struct Row {
        const char* name;
        const char* clientLanguage;
        bool idleLoads;
        std::set<int> expected;
    };
    const Row rows[] = {
        {"plain", "English", false, {1, 2, 4, 5, 6, 33, 75, 76}},
        {"another language", "Deutsch", false, {1, 2, 4, 5, 6, 33, 52, 75, 76}},
        {"idle loads", "English", true, {1, 2, 4, 5, 6, 10, 33, 75, 76}},
        {"both", "Deutsch", true, {1, 2, 4, 5, 6, 10, 33, 52, 75, 76}},
    };
    for (const Row& row : rows) {
        // The language and idleLoads have to be set before makePlayer, because it is the
        // construction that reads them and leaves the marks.
        clientOptions().currentLanguage = TString(row.clientLanguage);
        idleLoads = row.idleLoads;
        TPlayer* p = makePlayer();
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(changedIds(*p), row.expected) << row.name;
        EXPECT_EQ(p->language, TString(row.clientLanguage)) << row.name;
        // When the idle animation cannot be loaded the player keeps an empty animation name, which
        // is why id 10 is missing from those rows.
        EXPECT_EQ(p->getAniName(), TString(row.idleLoads ? "idle" : "")) << row.name;
    }
}

// Each row first writes the value the player already has, which must mark nothing, and then a new
// one, which must mark exactly the row's id and be stored. An unneeded mark would send an
// attribute that did not change.
TEST_F(LocalPlayer, MarkingSettersMarkTheirIdOnlyWhenTheValueChanges) {
    TPlayer* p = makePlayer();
    ASSERT_NE(p, nullptr);
    TKelnoVar npc(TString("npc"));
    struct Row {
        const char* name;
        // Not unique among the rows: action state and direction share 17, carry sprite and
        // carrying share 19, since each pair travels in one attribute.
        int id;
        // Has to repeat the value held at that moment. All rows use one player in order, so a row
        // added here must allow for what earlier rows wrote.
        std::function<void(TPlayer&)> same;
        // Must differ from the current value. The direction row turns by one with wraparound, and
        // as the player starts at 2, (2 + 1) % 4 gives the 3 its check expects.
        std::function<void(TPlayer&)> changed;
        // Reads the value back after the change, so a setter that marks its id but drops the value
        // is caught too.
        std::function<bool(TPlayer&)> stored;
    };
    const std::vector<Row> rows = {
        {"maxhp", 1, [](TPlayer& q) { q.setMaxHP(3); }, [](TPlayer& q) { q.setMaxHP(7); },
         [](TPlayer& q) { return q.getMaxHP() == 7; }},
        {"hp", 2, [](TPlayer& q) { q.setHP(3.0); }, [](TPlayer& q) { q.setHP(2.5); },
         [](TPlayer& q) { return q.getHP() == 2.5; }},
        {"kelnats", 3, [](TPlayer& q) { q.setKelnats(0); }, [](TPlayer& q) { q.setKelnats(40); },
         [](TPlayer& q) { return q.getKelnats() == 40; }},
        {"darts", 4, [](TPlayer& q) { q.setArrows(5); }, [](TPlayer& q) { q.setArrows(9); },
         [](TPlayer& q) { return q.getArrows() == 9; }},
        {"bombs", 5, [](TPlayer& q) { q.setBombsCount(10); }, [](TPlayer& q) { q.setBombsCount(1); },
         [](TPlayer& q) { return q.getBombsCount() == 1; }},
        {"glovepower", 6, [](TPlayer& q) { q.setGlovePower(1); }, [](TPlayer& q) { q.setGlovePower(3); },
         [](TPlayer& q) { return q.getGlovePower() == 3; }},
        {"swordpower", 8, [](TPlayer& q) { q.setSwordPower(1); }, [](TPlayer& q) { q.setSwordPower(2); },
         [](TPlayer& q) { return q.getSwordPower() == 2; }},
        {"shieldpower", 9, [](TPlayer& q) { q.setShieldPower(1); }, [](TPlayer& q) { q.setShieldPower(3); },
         [](TPlayer& q) { return q.getShieldPower() == 3; }},
        {"head", 11, [](TPlayer& q) { q.setHeadImage(q.headimg); },
         [](TPlayer& q) { q.setHeadImage(TString("head9.png")); },
         [](TPlayer& q) { return q.headimg == TString("head9.png"); }},
        {"action state", 17, [](TPlayer& q) { q.setActionState(0); }, [](TPlayer& q) { q.setActionState(3); },
         [](TPlayer& q) { return q.actionState == 3; }},
        {"direction", 17, [](TPlayer& q) { q.setdir(q.getdir()); },
         [](TPlayer& q) { q.setdir((q.getdir() + 1) % 4); }, [](TPlayer& q) { return q.getdir() == 3; }},
        {"carry sprite", 19, [](TPlayer& q) { q.setCarrySprite(-1); },
         [](TPlayer& q) { q.setCarrySprite(4); }, [](TPlayer& q) { return q.getCarrySprite() == 4; }},
        {"carrying", 19, [](TPlayer& q) { q.setCarrying(false); }, [](TPlayer& q) { q.setCarrying(true); },
         [](TPlayer& q) { return q.carrying; }},
        {"carried npc", 24, [](TPlayer& q) { q.setCarriedNPC(nullptr); },
         [&npc](TPlayer& q) { q.setCarriedNPC(&npc); }, [&npc](TPlayer& q) { return q.carriedNPC == &npc; }},
        {"mp", 26, [](TPlayer& q) { q.setMagicPoints(0); }, [](TPlayer& q) { q.setMagicPoints(12); },
         [](TPlayer& q) { return q.getMagicPoints() == 12; }},
        {"ap", 32, [](TPlayer& q) { q.setAlignment(50); }, [](TPlayer& q) { q.setAlignment(20); },
         [](TPlayer& q) { return q.getAlignment() == 20; }},
        {"body", 35, [](TPlayer& q) { q.setBodyImage(q.bodyimg, false); },
         [](TPlayer& q) { q.setBodyImage(TString("body7.png"), false); },
         [](TPlayer& q) { return q.bodyimg == TString("body7.png"); }},
        {"map column", 43, [](TPlayer& q) { q.setMapLevelX(0); }, [](TPlayer& q) { q.setMapLevelX(2); },
         [](TPlayer& q) { return q.mapLevelX == 2; }},
        {"map row", 44, [](TPlayer& q) { q.setMapLevelY(0); }, [](TPlayer& q) { q.setMapLevelY(1); },
         [](TPlayer& q) { return q.mapLevelY == 1; }},
        {"language", 52, [](TPlayer& q) { q.setLanguage(q.language); },
         [](TPlayer& q) { q.setLanguage(TString("Svenska")); },
         [](TPlayer& q) { return q.language == TString("Svenska"); }},
        {"x", 78, [](TPlayer& q) { q.setlocalx(30.5); }, [](TPlayer& q) { q.setlocalx(12.25); },
         [](TPlayer& q) { return q.getlocalx() == 12.25; }},
        {"y", 79, [](TPlayer& q) { q.setlocaly(30.0); }, [](TPlayer& q) { q.setlocaly(8.5); },
         [](TPlayer& q) { return q.getlocaly() == 8.5; }},
        {"z", 80, [](TPlayer& q) { q.setz(q.z); }, [](TPlayer& q) { q.setz(q.z + 2.0); },
         [](TPlayer& q) { return q.z != 0; }},
    };
    for (const Row& row : rows) {
        // Without this the mark left by the previous row would show up in the check for the same
        // value.
        clearAllChanged(*p);
        row.same(*p);
        EXPECT_EQ(changedIds(*p), std::set<int>{}) << row.name << " with the same value";
        row.changed(*p);
        EXPECT_EQ(changedIds(*p), std::set<int>{row.id}) << row.name;
        EXPECT_TRUE(row.stored(*p)) << row.name;
    }
    // Marked twice before a send, an attribute is still sent once with its latest value.
    clearAllChanged(*p);
    p->setHP(1.0);
    p->setHP(2.0);
    EXPECT_EQ(changedIds(*p), std::set<int>{2});
    EXPECT_EQ(p->getHP(), 2.0);
}

TEST_F(LocalPlayer, LookHooksMarkTheLookAttributes) {
    TPlayer* p = makePlayer();
    ASSERT_NE(p, nullptr);

    // Kani attribute n: 1..5 are ids 37..41, 6..9 46..49, 10..30 54..74; others none.
    const struct {
        int n;
        // -1 stands for a number outside 1 to 30, for which no id may be marked.
        int id;
    } attributes[] = {{1, 37}, {5, 41}, {6, 46}, {9, 49}, {10, 54}, {30, 74}, {0, -1}, {31, -1}, {-4, -1}};
    for (const auto& a : attributes) {
        clearAllChanged(*p);
        // The ids come in three runs with their own offsets: n + 36 up to 5, n + 40 up to 9 and n
        // + 44 up to 30. The rows take both ends of each run, for example 9 gives 49 and 10 gives
        // 54.
        p->onKaniAttributeChanged(a.n);
        EXPECT_EQ(changedIds(*p), a.id < 0 ? std::set<int>{} : std::set<int>{a.id}) << "ATTR" << a.n;
    }
    // The way an attribute really changes: a write of a new value.
    clearAllChanged(*p);
    p->setParamOrAttr(false, true, 2, TString("hat.png"));
    // Attribute 2 falls in the first run, 2 + 36 = 38. Only this id is asked for, so other marks
    // from the write would not fail the test.
    EXPECT_TRUE(p->isChanged(38));

    clearAllChanged(*p);
    p->onUpdateColors();
    EXPECT_EQ(changedIds(*p), std::set<int>{13});

    // A step change is part of the sprite code only for the classic sprite animation.
    TKelnoAni walk(TString("walk"));
    walk.insertStep(-1);
    p->setAniObject(&walk);
    // Cleared after the animation is attached, so that a mark made by attaching it is not taken
    // for one made by the step change.
    clearAllChanged(*p);
    p->onKaniStepChanged();
    EXPECT_EQ(changedIds(*p), std::set<int>{});
    // Same player, same animation and same call as before; the standard type is the one thing that
    // differs, so it alone decides whether 17 is marked.
    walk.setStandardType(1);
    p->onKaniStepChanged();
    EXPECT_EQ(changedIds(*p), std::set<int>{17});
    // The animation is a local of this test while the player lives on, so it has to be detached
    // before the scope ends.
    p->setAniObject(nullptr);

    // A new animation is always sent, also when a script chose it.
    idleLoads = true;
    clearAllChanged(*p);
    p->setAni(TString("idle"));
    EXPECT_EQ(changedIds(*p), std::set<int>{10});
    clearAllChanged(*p);
    // The hook entry marks id 10 by itself, with no new name given: "idle" is already playing at
    // this point.
    localPlayerWorld().markNewAnimation(p);
    EXPECT_EQ(changedIds(*p), std::set<int>{10});
}

// --- the script table -----------------------------------------------------------------------------

class LocalPlayerScript : public vm_test::InterpFixture, public PlayerEnvironment {
protected:
    // InterpFixture is the first base, so its world is ready when the player is made. The player
    // is named "pl" before it joins the universe, because the programs below reach it by that
    // name.
    LocalPlayerScript() {
        player = makePlayer();
        if (player) {
            player->name = TString("pl");
            world.universe()->addObject(player);
        }
    }
    // Runs before either base is destroyed. PlayerEnvironment, declared last, goes first after
    // this body, so the player has to leave the universe here or the still living world would keep
    // a pointer to it.
    ~LocalPlayerScript() override {
        unload();
        if (player) world.universe()->removeObject(player);
    }

    // Runs a program and returns the texts left on its stack. Each debug message is turned into a
    // test failure, so a program that runs to its end but complains on the way does not pass.
    std::vector<std::string> results(const std::string& program) {
        EXPECT_EQ(run(program), 3);
        for (const auto& m : world.debugMessages()) ADD_FAILURE() << m;
        return stack();
    }
    // Assigns a number to a property of the player, then reads it back.
    static std::string writeRead(const char* property, const char* value) {
        // The closing "num" leaves one number on the stack, so joined pieces give one result each,
        // in the order written. The piece has no "ret"; the caller adds it once after the last
        // one.
        return std::string("name \"pl\"\nobj\nname \"") + property + "\"\nmember\npushn " + value +
               "\nassign\n" + "name \"pl\"\nobj\nname \"" + property + "\"\nmember\nnum\n";
    }

    // Null when makePlayer fails. The constructor and destructor allow for that, and the tests
    // that use the player assert it first.
    TPlayer* player = nullptr;
};

TEST_F(LocalPlayerScript, TheClassTableSitsOnTheServerPlayersAndHoldsSetlevel2) {
    TProperties* table = TPlayer::table();
    EXPECT_EQ(table->parentName, TString("TServerPlayer"));
    EXPECT_NE(TProperties::find(TString("TServerPlayer")), nullptr);
    // Looking the class up by name must give the very table that table() returns, not a second one
    // with equal contents.
    EXPECT_EQ(TProperties::find(TString("TPlayer")), table);
    TScriptProperty* setlevel2 = table->findProperty(TString("setlevel2"));
    ASSERT_NE(setlevel2, nullptr);
    EXPECT_TRUE(setlevel2->isMethod());
    // One text and two numbers, the same kinds of argument the warp test below passes after the
    // object.
    EXPECT_EQ(setlevel2->signature, TString("sdd"));
}

TEST_F(LocalPlayerScript, WritesAreBoundedAsTheRulesSay) {
    ASSERT_NE(player, nullptr);
    // A new player starts with 60 here, so it is set to 0 first; otherwise the check for 60 after
    // the program would prove nothing.
    player->apFrames = 0;
    const std::string program =
        writeRead("ap", "150") + writeRead("ap", "-3") + writeRead("defaultwalkspeed", "100") +
        writeRead("defaultwalkspeed", "-1") + writeRead("defaultwalkspeed", "2.5") +
        writeRead("freezetime", "45") + writeRead("freezetime", "-1") + writeRead("bombs", "7") +
        writeRead("darts", "2") + writeRead("glovepower", "3") + writeRead("maxhp", "8") + "ret";
    // Numbers out of range are pulled to the nearest bound, not refused: ap stays within 0 to 100
    // (150 gives 100, -3 gives 0), defaultwalkspeed within 0 to 64 and freezetime within 0 to 30.
    // The last four values lie inside their ranges and come back unchanged.
    EXPECT_EQ(results(program),
              (std::vector<std::string>{"n:100.000000", "n:0.000000", "n:64.000000", "n:0.000000",
                                        "n:2.500000", "n:30.000000", "n:0.000000", "n:7.000000", "n:2.000000",
                                        "n:3.000000", "n:8.000000"}));
    // Writing ap through the script also starts its frame count again.
    EXPECT_EQ(player->apFrames, 60);
    // The last write to freezetime was -1, which became 0 and so replaced the earlier 30.
    EXPECT_EQ(player->freezetime, 0);
    // What scripts write goes to the server like any other change.
    for (int id : {1, 4, 5, 6, 32}) EXPECT_TRUE(player->isChanged(id)) << id;

    // A fraction of a frame still freezes for one.
    EXPECT_EQ(results(writeRead("freezetime", "0.05") + "ret"), (std::vector<std::string>{"n:0.050000"}));
    // The field holds whole frames, while the script reads 0.05 for the same state; a small
    // positive time must not end up as 0 frames.
    EXPECT_EQ(player->freezetime, 1);
}

TEST_F(LocalPlayerScript, TheChosenListIconIsOneOfTheNamesAndGoesToTheServer) {
    ASSERT_NE(player, nullptr);
    world.setLocalPlayer(player);
    testing_support::ScopedLocalPlayers locals(player);
    setPlayerListIcons("Online,Away,DND");
    // Starts from the first name, so that the write of 5 below really moves the choice, from 0 to
    // 2, and has a change to mark.
    setPlayerListIcon(0);
    player->clearChanged(53);
    // Past the last name is the last one; below the first is the first.
    EXPECT_EQ(results(writeRead("playerlisticon", "5") + "ret"), (std::vector<std::string>{"n:2.000000"}));
    EXPECT_TRUE(player->isChanged(53));
    player->clearChanged(53);
    // The choice stands at 2 here. The write of -4 moves it to 0 and makes the mark; the write of
    // 0 after it repeats the value.
    EXPECT_EQ(results(writeRead("playerlisticon", "-4") + writeRead("playerlisticon", "0") + "ret"),
              (std::vector<std::string>{"n:0.000000", "n:0.000000"}));
    EXPECT_TRUE(player->isChanged(53));
    player->clearChanged(53);
    EXPECT_EQ(results(writeRead("playerlisticon", "1") + "ret"), (std::vector<std::string>{"n:1.000000"}));
    // The attribute carries the process-wide choice as a small number.
    EXPECT_EQ(player->encodeAttribute(53), TString("!"));
    // Without names the choice is -1, whatever is written.
    clearPlayerListIcons();
    EXPECT_EQ(results(writeRead("playerlisticon", "3") + "ret"), (std::vector<std::string>{"n:-1.000000"}));
    setPlayerListIcon(0);
    world.setLocalPlayer(nullptr);
}

TEST_F(LocalPlayerScript, Setlevel2WarpsThePlayerOfflineByTheMapsRoad) {
    ASSERT_NE(player, nullptr);
    const std::string program =
        "mark\npushn 10\npushn 20.5\npushs \"b.kelno\"\nname \"pl\"\nobj\ncallm \"setlevel2\"\nret";
    // Arguments go on the stack last first. The offline warp takes the level and the position
    // (no such file is indexed here, so nothing is entered).
    EXPECT_EQ(run(program), 3);
    // The warp notes its target before any level is entered, so these fields show the call's
    // arguments even though the file cannot be found. The 10 was pushed first and is therefore the
    // last argument, y.
    EXPECT_EQ(player->warpLevelName, TString("b.kelno"));
    EXPECT_EQ(player->warpX, 20.5);
    EXPECT_EQ(player->warpY, 10.0);

    // A position that is no number, or beyond every level, enters nothing; nor does an object
    // that is not a local player.
    TScriptProperty* method = TPlayer::table()->findProperty(TString("setlevel2"));
    ASSERT_NE(method, nullptr);
    TKelnoVar stranger(TString("stranger"));
    const struct {
        // The first two rows pass the real player with a bad position, the third a foreign object
        // with a good one, so each refusal has a single cause.
        TKelnoVar* object;
        double x, y;
    } refused[] = {{player, std::nan(""), 10}, {player, 20, INFINITY}, {&stranger, 20, 10}};
    for (const auto& r : refused) {
        // The method is called directly here, without the interpreter's stack, so the arguments
        // stand in reading order: object, level, x, y.
        const TNativeValue args[] = {TNativeValue::ofObject(r.object),
                                     TNativeValue::ofText(TString("c.kelno")), TNativeValue::ofNumber(r.x),
                                     TNativeValue::ofNumber(r.y)};
        method->function(std::span<const TNativeValue>(args));
    }
    // The refused calls name c.kelno, so a warp that began in spite of the refusal would have
    // replaced this name.
    EXPECT_EQ(player->warpLevelName, TString("b.kelno")) << "no refused warp started";
    EXPECT_EQ(player->warpX, 20.5);
}

// --- reset for a new world --------------------------------------------------------------------------

TEST_F(LocalPlayer, APlayerInALevelGoesWithoutLeavingAnythingBehind) {
    // The level and the player are made with new and not through makePlayer, because deleting the
    // player is the very step under test.
    auto* level = new TServerLevel(TString("gone.kelno"));
    auto* p = new TPlayer(1);
    p->setLevel(level);
    // This list and the emoticon below are handed over to the player: the test keeps no pointer to
    // free them with, so the player's destructor has to.
    p->minimapLevels = new TStringList;
    p->emoticon = new TKelnoVar(TString("emoticon"));
    TKelnoVar other(TString("other"));
    // The element is a local object of the test. The player's list may refer to it but must not
    // delete it when the list goes.
    p->selectedlistplayers->insertArrayCellObject(-1, &other);
    // The connection exists for the player: it ends with it (this one failed to connect, as
    // any does without a host, and stays current all the same).
    server_change::targetHost = TString();
    // The pointer is not kept: the new client makes itself the current one, and deleting the
    // player is what ends it.
    new TClient(p);
    ASSERT_NE(currentClient(), nullptr);
    delete p;  // the sanitizer sees what is left or freed twice
    EXPECT_EQ(currentClient(), nullptr);
    // The player was deleted while it still stood in this level. It does not own the level, so the
    // level is freed here, after the player.
    delete level;
}

// --- the hook entries ------------------------------------------------------------------------------

TEST_F(LocalPlayer, HookEntriesAnswerFromThePlayerAndIgnoreOtherObjects) {
    TPlayer* p = makePlayer();
    ASSERT_NE(p, nullptr);
    TServerLevel here(TString("here.kelno"));
    TServerLevel map(TString("world.kmap"));
    // The grid is three by three and stored column by column, index = column * 3 + row, so slot 5
    // is column 1, row 2.
    p->levelGrid[5] = &here;
    p->levelGridSet = true;
    p->currentMap = &map;

    EXPECT_EQ(neighbourhoodSlot(p, 1, 2), &here);
    // Column 3 would be index 9 and column -1 with row 2 index -1, both outside the nine cells;
    // the hook must answer null without reading there.
    EXPECT_EQ(neighbourhoodSlot(p, 3, 0), nullptr);
    EXPECT_EQ(neighbourhoodSlot(p, -1, 2), nullptr);
    EXPECT_TRUE(localPlayerWorld().neighbourhoodInUse(p));
    EXPECT_EQ(localPlayerWorld().currentMap(p), &map);
    EXPECT_EQ(localPlayerWorld().knownPlayers(p), p->mapPlayers);
    EXPECT_EQ(p->account, TString("kelacct"));

    clearAllChanged(*p);
    p->setLanguage(TString("Dansk"));
    // The settings' seam acts on the local player.
    localPlayers().insert(0, p);
    // The settings calls below take no player argument. They act on whoever is the local player,
    // so this has to hold before they mean anything.
    ASSERT_EQ(scriptLocalPlayers().localPlayer(), p);
    settingsLocalPlayer().markOptionsChanged();
    settingsLocalPlayer().setAccountName(TString("other"));
    settingsLocalPlayer().setNickname(TString("Nick2"));
    localPlayers().remove(p);
    EXPECT_EQ(p->language, TString("Dansk"));
    EXPECT_EQ(p->account, TString("other"));
    EXPECT_EQ(p->nick, TString("Nick2"));

    p->setMapLevelX(2);
    p->setMapLevelY(1);
    // 52 comes from setLanguage, 43 and 44 from the map setters, and 33 from the settings calls.
    // Nothing was cleared in between, so this also shows that those calls mark no other id.
    EXPECT_EQ(changedIds(*p), (std::set<int>{33, 43, 44, 52}));

    // The player as the script value the folders below hold, and back as its kani object.
    EXPECT_EQ(localPlayerWorld().asLocalPlayer(static_cast<TKelnoVar*>(p)), p);
    EXPECT_EQ(localPlayerWorld().playerObject(p), static_cast<TKaniObject*>(p));
    EXPECT_EQ(localPlayerWorld().playerObject(nullptr), nullptr);

    // Any other object is not a local player: no player, defaults, and nothing is written.
    TKelnoVar stranger(TString("stranger"));
    // Kept as a typed null on purpose: it is passed to the hook entries below, which have to
    // accept it and answer with null or false.
    TPlayer* const none = localPlayerWorld().asLocalPlayer(&stranger);
    EXPECT_EQ(none, nullptr);
    EXPECT_EQ(localPlayerWorld().asLocalPlayer(nullptr), nullptr);
    EXPECT_EQ(neighbourhoodSlot(none, 1, 1), nullptr);
    EXPECT_FALSE(localPlayerWorld().neighbourhoodInUse(none));
    EXPECT_EQ(localPlayerWorld().knownPlayers(none), nullptr);
    // Now the first local player is an object that is no TPlayer, so the settings calls must
    // notice this and write nothing, instead of treating it as one.
    localPlayers().insert(0, &stranger);
    settingsLocalPlayer().markOptionsChanged();
    settingsLocalPlayer().setAccountName(TString("stranger"));
    settingsLocalPlayer().setNickname(TString("Stranger"));
    localPlayers().remove(&stranger);
    EXPECT_EQ(p->account, TString("other"));
    EXPECT_EQ(p->nick, TString("Nick2"));

    // The levels are locals of this test and end before the player does, so the player must let go
    // of them first.
    p->levelGrid[5] = nullptr;
    p->currentMap = nullptr;
}

// The level queries keep the places of the local player's table of neighbours and of its map for
// the player, and read them in place: a neighbour replaced or dropped and the player deleted
// between two queries (under ASan: nothing that went is read).
TEST_F(LocalPlayer, LevelQueriesReadTheTableInPlaceAndForgetADeletedPlayer) {
    // Column 2, row 1 of the grid, index 7: the neighbour to the right of the centre, which has
    // index 4.
    constexpr int kEastSlot = 2 * 3 + 1;
    // The tile a query gives where neither the level itself nor a neighbour covers the position.
    constexpr int16_t kBeyondEveryLevel = 632;
    // The tileset kind is shared by the whole process, so it is kept here and put back at the end
    // for the tests that follow.
    const int32_t savedKind = tilesetType;
    tilesetType = 0;
    // Gives the whole bottom layer one tile number, so the number a query returns tells which
    // level answered: 1 centre, 2 east, 3 its replacement, 4 west.
    auto fill = [](TServerLevel& level, int16_t tile) {
        for (int16_t& cell : level.layerAt(0)->tiles) cell = tile;
    };
    TServerLevel centre(TString("centre.kelno"));
    fill(centre, 1);
    // Held by a unique_ptr so that the test can free the neighbour between two queries, while the
    // centre level lives on.
    auto east = std::make_unique<TServerLevel>(TString("east.kelno"));
    fill(*east, 2);
    auto* p = new TPlayer(1);
    p->level = &centre;
    p->levelGrid[4] = &centre;
    p->levelGrid[kEastSlot] = east.get();
    localPlayers().insert(0, p);

    TServerLevel* const* table = nullptr;
    TServerLevel* const* map = nullptr;
    // The hook hands out the addresses of the player's own table and map field, not copies of
    // their contents. That is why a later change of a cell is seen without telling anyone, and why
    // the addresses end with the player.
    ASSERT_TRUE(localPlayerWorld().levelPlaces(p, table, map));
    EXPECT_EQ(table, p->levelGrid.data());
    EXPECT_EQ(map, &p->currentMap);
    EXPECT_FALSE(localPlayerWorld().levelPlaces(nullptr, table, map));

    // 70.5 lies beyond the centre's right edge, so the query goes through the table to the east
    // slot. It also makes the level code take up the places that the next steps change.
    EXPECT_EQ(centre.getTileAt(70.5, 3.5), 2);
    auto replaced = std::make_unique<TServerLevel>(TString("replaced.kelno"));
    fill(*replaced, 3);
    // The cell gets the new level before the old one is freed, so the table does not point to a
    // deleted level at any time.
    p->levelGrid[kEastSlot] = replaced.get();
    east.reset();
    EXPECT_EQ(centre.getTileAt(70.5, 3.5), 3) << "a neighbour replaced";
    p->levelGrid[kEastSlot] = nullptr;
    replaced.reset();
    EXPECT_EQ(centre.getTileAt(70.5, 3.5), kBeyondEveryLevel) << "a neighbour dropped";

    // Taken off the list before it is deleted, so that no query can find a player that is gone.
    localPlayers().remove(p);
    delete p;
    // The places read by the earlier queries lay inside the deleted player. The query has to drop
    // them and answer as if there were no neighbours.
    EXPECT_EQ(centre.getTileAt(70.5, 3.5), kBeyondEveryLevel) << "no local player";
    // A position inside the level needs no table, so it still works without a local player.
    EXPECT_EQ(centre.getTileAt(3.5, 3.5), 1) << "the level's own board";

    TServerLevel west(TString("west.kelno"));
    fill(west, 4);
    auto* next = new TPlayer(1);
    next->level = &centre;
    next->levelGrid[4] = &centre;
    // Column 0, row 1, the slot to the left of the centre. The east slot of this player stays
    // empty.
    next->levelGrid[0 * 3 + 1] = &west;
    localPlayers().insert(0, next);
    // -3.5 lies left of the centre, and the answer 4 can come only from the new player's table.
    EXPECT_EQ(centre.getTileAt(-3.5, 3.5), 4) << "another player reads its own table";
    // The first player once had a level in this slot and the new one has none, so nothing of the
    // old table may show through.
    EXPECT_EQ(centre.getTileAt(70.5, 3.5), kBeyondEveryLevel);
    localPlayers().remove(next);
    delete next;
    tilesetType = savedKind;
}

}  // namespace

}  // namespace local_player_test
