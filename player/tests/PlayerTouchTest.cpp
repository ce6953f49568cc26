// Touching NPCs, the swords of character NPCs and of other players, the script's hit at a point,
// trigger actions, the "was hit" probe and the sight test, in a real level with real NPCs.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "actors/TServerNPC.h"
#include "anim/TLevelObject.h"
#include "player/tests/PlayerWalkTestWorld.h"
#include "script/TScriptUniverse.h"
#include "testing/StringHelpers.h"
#include "testing/script/TestUniverse.h"

// Everything below is local to this file (the tests build in unity batches).
namespace player_touch_test {

namespace {

using testing_support::bytes;
using walk_test::kWall;
using walk_test::kWater;

// Tests of hits and touches between the player, level NPCs and weapons. The fixture builds a level
// with a script world and a player at a known spot, and each test puts recording NPCs at chosen
// offsets, calls one player method and compares hearts, hurt state and the events noted. The NPCs
// and the weapon store events as strings, so who heard what, and how often, is checked by plain
// comparison. Positions are top-left corners: a body centre lies 1.5 right and 2 down of them,
// which is how (20, 20) becomes (21.5, 22). NPCs have to be created through the fixture's helper,
// which also refreshes the script world's lists.
constexpr int kWasHitEvent = 22;

// Notes every event it hears: built-in ones as "#id" ("#1" the touch), named ones as
// "sender|name".
class TouchNpc : public TServerNPC {
public:
    using TServerNPC::TServerNPC;
    void receiveEvent(const TString& function, const TString& event, TKelnoVar*) override {
        events.push_back(bytes(function) + "|" + bytes(event));
    }
    void receiveEvent(const TString&, script_event event, TKelnoVar*) override {
        events.push_back("#" + std::to_string(static_cast<int>(event)));
    }
    // An event without a sender keeps the bar, so it is looked up as "|washitnpc" and cannot be
    // mistaken for a numbered event such as "#1".
    void receiveEvent(const TString& event) override { events.push_back("|" + bytes(event)); }
    void receiveEvent(script_event event) override {
        events.push_back("#" + std::to_string(static_cast<int>(event)));
    }
    // Counts exact matches of the whole recorded string, sender part included, so "|washitnpc"
    // does not match the same event sent by a named player.
    int count(const std::string& event) const {
        int n = 0;
        for (const std::string& e : events) n += e == event;
        return n;
    }
    std::vector<std::string> events;
};

// A weapon as the player's list holds it: it notes the named events.
class TouchWeapon : public TLevelObject {
public:
    void receiveEvent(const TString& function, const TString& event, TKelnoVar*) override {
        events.push_back(bytes(function) + "|" + bytes(event));
    }
    std::vector<std::string> events;
};

// The script array that stands in for the player's weapon list. It holds bare pointers and owns
// nothing; an index below 0 or past the end gives null.
class TouchWeaponArray : public TKelnoVar {
public:
    int getArraySize() override { return static_cast<int>(items.size()); }
    TKelnoVar* getArrayCellObject(int index) override {
        return index >= 0 && index < getArraySize() ? items[static_cast<size_t>(index)] : nullptr;
    }
    std::vector<TKelnoVar*> items;
};

class PlayerTouch : public walk_test::WalkWorld {
protected:
    // The script world is opened first, because npcAt refreshes its lists. The account name
    // matters too: it is what makes the player's own events arrive from "player:me".
    PlayerTouch() {
        universe_.open();
        place(20, 20, 2);
        player_->setHP(3);
        player_->account = "me";
    }
    // The player belongs to the base fixture and outlives this class's members, so its pointer to
    // weapons_ is dropped here. The NPCs go while the level and the script world still exist.
    ~PlayerTouch() override {
        npcs_.clear();
        player_->weapons = nullptr;
    }

    // A character NPC of the level at a level position, with 3 hearts, in the script world's
    // list of the frame.
    TouchNpc& npcAt(double x, double y, bool character = true) {
        // Ids count up from 100 and start again after npcs_.clear(). Each NPC has its own heap
        // allocation, so a returned reference survives further npcAt calls, but not a clear().
        auto npc = std::make_unique<TouchNpc>(static_cast<int32_t>(100 + npcs_.size()));
        npc->setLevel(&level_);
        npc->isCharacter = character;
        npc->setlocalx(x);
        npc->setlocaly(y);
        npc->setHP(3);
        // Runs after the level and both coordinates are set, so that the NPC is filed under its
        // final position.
        npc->updateBSPPosition();
        npcs_.push_back(std::move(npc));
        player_->refreshUniverseLists();
        return *npcs_.back();
    }

    // Lends the fixture's weapon to the player. Tests that don't call this leave the player
    // without it.
    void giveWeapon() {
        weapons_.items = {&weapon_};
        player_->weapons = &weapons_;
    }

    testing_support::TestUniverse universe_;
    std::vector<std::unique_ptr<TouchNpc>> npcs_;
    TouchWeapon weapon_;
    TouchWeaponArray weapons_;
};

// --- touching -------------------------------------------------------------------------------------

TEST_F(PlayerTouch, WalkingIntoAnNpcTouchesItOncePerContact) {
    // Facing right from (20, 20) the touch points are (23, 21.55) and (23, 22.45), both on the
    // body box of an NPC at (22, 20): it hears the touch once, not once per point.
    place(20, 20, 3);
    TouchNpc& npc = npcAt(22, 20);
    // The first call raises the touch and the other nine find touchedLastFrame set, so ten frames
    // in contact still give one event.
    for (int frame = 0; frame < 10; ++frame) player_->testTouchedNPCs();
    EXPECT_EQ(npc.count("#1"), 1);
    EXPECT_TRUE(npc.touchedLastFrame);

    // One frame away, then back: a new contact.
    place(10, 20, 3);
    // This frame without contact is what clears the flag; moving away and back with no test in
    // between would count as the same contact.
    player_->testTouchedNPCs();
    EXPECT_FALSE(npc.touchedLastFrame);
    place(20, 20, 3);
    // The first call is the new contact and the second continues it, which takes the total from 1
    // to 2 and not to 3.
    player_->testTouchedNPCs();
    player_->testTouchedNPCs();
    EXPECT_EQ(npc.count("#1"), 2);
}

// Each near case is paired with one just out of reach. Facing left, the points lie at x = 20: an
// NPC at 18 covers 18.5 to 20.5 and is touched, while one at 17 ends at 19.5 and is not.
TEST_F(PlayerTouch, TouchPointsLieJustInFrontOfTheBody) {
    struct Case {
        const char* name;
        int dir;
        double npcX, npcY;
        bool touched;
    };
    // The player at (20, 20); a character NPC's body box runs from (x + 0.5, y + 1) to
    // (x + 2.5, y + 3).
    const Case cases[] = {
        {"left: on the player's own left border", 1, 18, 20, true},
        {"left: one tile further is out of reach", 1, 17, 20, false},
        {"up: the points half a tile below the top", 0, 20, 18, true},
        {"up: a tile higher is out of reach", 0, 20, 17, false},
        {"down: the points under the feet", 2, 20, 22, true},
        {"down: a tile lower is out of reach", 2, 20, 23.1, false},
        {"right: the points one tile right of the body", 3, 22, 20, true},
        {"right: one NPC behind the player is not touched", 3, 17, 20, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        place(20, 20, c.dir);
        TouchNpc& npc = npcAt(c.npcX, c.npcY);
        player_->testTouchedNPCs();
        EXPECT_EQ(npc.count("#1"), c.touched ? 1 : 0);
        // Each row needs its NPC alone in the level, or one left from an earlier row could be
        // touched as well.
        npcs_.clear();
    }
}

TEST_F(PlayerTouch, NoTouchWithoutAScriptWorldOrLevel) {
    place(20, 20, 3);
    TouchNpc& npc = npcAt(22, 20);
    // The two conditions are taken one at a time: first no level with the script world open, then
    // the level back and the world closed. The NPC stands where the first touch test gets its
    // event, so silence comes from the missing level or world and not from distance.
    TServerLevel* saved = player_->level;
    player_->level = nullptr;
    player_->testTouchedNPCs();
    player_->level = saved;
    universe_.close();
    player_->testTouchedNPCs();
    EXPECT_TRUE(npc.events.empty());
}

// --- swords of character NPCs -------------------------------------------------------------------------

TEST_F(PlayerTouch, ACharacterNpcsSwordReachesWhatIsInFrontOfIt) {
    // The rows walk along the edges of the sword's reach, which belong to it: facing right, 2
    // lower and 4 ahead still hit, while 2.1 lower and 4.1 ahead miss. Sprites 8 and 14 lie just
    // outside the range that carries a sword.
    struct Case {
        const char* name;
        int sprite, dir;
        double dx, dy;  // the victim's position relative to the attacker's
        bool hit;
    };
    const Case cases[] = {
        {"right: 3 right and 2 lower", 9, 3, 3, 2, true},
        {"right: 2.1 lower is beside the blade", 9, 3, 3, 2.1, false},
        {"right: 4 right is the tip", 9, 3, 4, 0, true},
        {"right: 4.1 right is beyond it", 9, 3, 4.1, 0, false},
        {"right: behind the attacker", 9, 3, -1, 0, false},
        {"up: 4 higher", 9, 0, 0, -4, true},
        {"up: below is behind", 9, 0, 0, 1, false},
        {"left: 2 left and 2 higher", 11, 1, -2, -2, true},
        {"down: 3 lower and 2.5 aside", 13, 2, 2.5, 3, false},
        {"down: 3 lower", 13, 2, 0, 3, true},
        {"sprite 8 carries no sword", 8, 3, 3, 0, false},
        {"sprite 14 carries no sword", 14, 3, 3, 0, false},
        {"no direction", 9, 4, 3, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TouchNpc& victim = npcAt(30 + c.dx, 30 + c.dy);
        // The last argument is the hearts taken, so a victim that starts with 3 is left with 2.
        player_->testNPCSwordHits(c.sprite, c.dir, 30, 30, 1);
        EXPECT_DOUBLE_EQ(victim.getHP(), c.hit ? 2 : 3);
        EXPECT_EQ(victim.getIsHurt(), c.hit);
        EXPECT_EQ(victim.count("|washitnpc"), c.hit ? 1 : 0);
        npcs_.clear();
    }
}

TEST_F(PlayerTouch, ASwordHitHurtsPushesAndSoundsOnce) {
    // The victim's centre (33.5, 33.5) is (2, 1.5) from the attacker's (31.5, 32).
    TouchNpc& victim = npcAt(32, 31.5);
    victim.male = false;
    player_->testNPCSwordHits(9, 3, 30, 30, 1);
    EXPECT_EQ(victim.hpShowFrames, 60);
    // The push points away from the attacker, a unit long: (2, 1.5) / 2.5.
    EXPECT_NEAR(victim.hurtDX, 0.8, 1e-6);
    EXPECT_NEAR(victim.hurtDY, 0.6, 1e-6);
    // An assertion that ends the test on failure, because the next lines index the first recorded
    // sound. The sound is placed at the victim's centre, not the attacker's.
    ASSERT_EQ(soundFiles(), std::vector<std::string>{"lift2.wav"});
    EXPECT_DOUBLE_EQ(recorded_.sounds[0].x, 33.5);
    EXPECT_DOUBLE_EQ(recorded_.sounds[0].y, 33.5);

    // Hurt now: the next swing passes over it.
    player_->testNPCSwordHits(9, 3, 30, 30, 1);
    EXPECT_DOUBLE_EQ(victim.getHP(), 2);
    EXPECT_EQ(soundFiles().size(), 1u);
}

// Apart from the last row, the victim stands 2 tiles in front of the blade, where a living
// character is hit. The hit test receives only a position and no attacker object, so the attacker
// is recognised by standing exactly at (30, 30).
TEST_F(PlayerTouch, SwordsSpareTheDeadTheHeartlessAndTheAttacker) {
    struct Case {
        const char* name;
        double hearts;
        bool dead, character, atAttacker;
    };
    const Case cases[] = {
        {"no hearts left", 0, false, true, false},
        {"dead", 3, true, true, false},
        {"not a character", 3, false, false, false},
        {"standing where the attacker stands", 3, false, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TouchNpc& victim = npcAt(c.atAttacker ? 30 : 32, 30, c.character);
        victim.setHP(c.hearts);
        victim.setDead(c.dead);
        player_->testNPCSwordHits(9, 3, 30, 30, 1);
        EXPECT_DOUBLE_EQ(victim.getHP(), c.hearts);
        EXPECT_TRUE(victim.events.empty());
        EXPECT_FALSE(victim.getIsHurt());
        npcs_.clear();
    }
}

// Taking 1 from 0.5 stops at 0 and does not go negative. Unlike a hit that is survived, which sets
// hpShowFrames to 60, this one leaves it at 0, yet the hurt mark and the event still come.
TEST_F(PlayerTouch, TheLastHeartMarksHurtWithoutShowingHearts) {
    TouchNpc& victim = npcAt(32, 30);
    victim.setHP(0.5);
    player_->testNPCSwordHits(9, 3, 30, 30, 1);
    EXPECT_DOUBLE_EQ(victim.getHP(), 0);
    EXPECT_EQ(victim.hpShowFrames, 0);
    EXPECT_TRUE(victim.getIsHurt());
    EXPECT_EQ(victim.count("|washitnpc"), 1);
}

TEST_F(PlayerTouch, EveryCharacterWithADrawnSwordSwingsInTheFrame) {
    // The sword animation's first step is sprite 9; half the sword power is taken.
    TouchNpc& attacker = npcAt(30, 30);
    attacker.setdir(3);
    attacker.setAni("sword");
    // Half of 2 is 1, so the victim goes from 3 hearts to 2.
    attacker.setSwordPower(2);
    TouchNpc& victim = npcAt(32, 30);
    player_->runNPCHitTest();
    EXPECT_DOUBLE_EQ(victim.getHP(), 2);
    EXPECT_EQ(victim.count("|washitnpc"), 1);
    EXPECT_TRUE(attacker.events.empty()) << "the attacker does not hit itself";

    // Without this reset the victim would be passed over for being hurt already, and its unchanged
    // hearts would say nothing about the hidden sword.
    victim.setIsHurt(false);
    attacker.setSwordHidden(true);
    player_->runNPCHitTest();
    EXPECT_DOUBLE_EQ(victim.getHP(), 2) << "a hidden sword";
}

// --- swords against the player ----------------------------------------------------------------------

TEST_F(PlayerTouch, AnotherSwordHurtsThePlayerUnlessItIsHurtAlready) {
    // The player's body centre (21.5, 22); the attacker's 3 tiles left of it.
    EXPECT_TRUE(player_->testSwordHitFrom(10, 3, 17, 20, 0.5));
    // State 3 is the hurt state. It is also what makes the next call return false and leave the
    // hearts at 2.5.
    EXPECT_EQ(player_->actionState, 3);
    EXPECT_DOUBLE_EQ(player_->getHP(), 2.5);
    EXPECT_GT(player_->hurtdx, 0) << "pushed away from the attacker";

    EXPECT_FALSE(player_->testSwordHitFrom(10, 3, 17, 20, 0.5)) << "already hurt";
    EXPECT_DOUBLE_EQ(player_->getHP(), 2.5);

    // Ends the hurt state, so that the two refusals below come from the direction and the sprite
    // alone.
    player_->actionState = 0;
    EXPECT_FALSE(player_->testSwordHitFrom(10, 1, 17, 20, 0.5)) << "facing away";
    EXPECT_FALSE(player_->testSwordHitFrom(15, 3, 17, 20, 0.5)) << "no sword sprite";
    EXPECT_DOUBLE_EQ(player_->getHP(), 2.5);
}

TEST_F(PlayerTouch, AnNpcsSwordHurtsThePlayerAndProbesAheadOfIt) {
    // The swordsman's centre (18.5, 22) is 3 tiles left of the player's; the player faces left, so
    // the probe looks 2.5 tiles left of the swordsman's centre.
    place(20, 20, 1);
    TouchNpc& swordsman = npcAt(17, 20);
    swordsman.setdir(3);
    swordsman.setAni("sword");
    swordsman.setSwordPower(2);
    // The probe starts at the swordsman's centre (18.5, 22) and lands at x = 16, with points at y
    // = 21.5 and 22.5. This NPC's box runs from (15, 21) to (17, 23) and holds both.
    TouchNpc& behind = npcAt(14.5, 20);
    // An empty sword image turns off the hit and the probe together, although the animation,
    // direction and power are already those of a swing that lands.
    swordsman.sword = "";
    player_->testNPCSwordsOnPlayer();
    EXPECT_DOUBLE_EQ(player_->getHP(), 3) << "without a sword image";
    EXPECT_TRUE(behind.events.empty());

    swordsman.sword = "sword1.png";
    player_->testNPCSwordsOnPlayer();
    EXPECT_DOUBLE_EQ(player_->getHP(), 2);
    EXPECT_EQ(player_->actionState, 3);
    EXPECT_EQ(behind.count("#" + std::to_string(kWasHitEvent)), 1);

    // The frame's action step runs the same test first.
    player_->actionState = 0;
    // The state was put back to 0 just before, since a player still hurt would not be hit again.
    // The swordsman hasn't moved, so this second hit takes the hearts from 2 to 1.
    player_->updateActionState();
    EXPECT_DOUBLE_EQ(player_->getHP(), 1);
    EXPECT_EQ(player_->actionState, 3);
}

// --- hitobjects ---------------------------------------------------------------------------------------

TEST_F(PlayerTouch, HitObjectsHurtsThePlayerNearThePointUnlessAWeaponHits) {
    // The reach is strictly less than 2 tiles from the body centre: 1.9 hurts on either side and
    // 2.0 does not. A hit that comes from a weapon spares the player even at distance 0.
    struct Case {
        const char* name;
        double offset;  // from the body centre (21.5, 22) along x
        bool fromWeapon;
        bool hurts;
    };
    const Case cases[] = {
        {"a level NPC 1.9 tiles off", 1.9, false, true},
        {"a level NPC 2 tiles off", 2.0, false, false},
        {"a level NPC 1.9 tiles off on the other side", -1.9, false, true},
        {"a weapon at the body centre", 0, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Hearts and state start afresh in each row, because the hurt state left by one hit would
        // block the next.
        player_->actionState = 0;
        player_->setHP(3);
        player_->hitObjects(1, 21.5 + c.offset, 22, c.fromWeapon);
        EXPECT_DOUBLE_EQ(player_->getHP(), c.hurts ? 2 : 3);
        EXPECT_EQ(player_->actionState, c.hurts ? 3 : 0);
    }
}

TEST_F(PlayerTouch, HitObjectsHitsTheNpcsAtThePointWithTwiceThePower) {
    struct Case {
        const char* name;
        double power;
        double heartsLeft;
    };
    // The NPC takes half of the whole part of what it receives: 2 and 1.4.
    const Case cases[] = {{"power 1 costs a heart", 1, 2}, {"power 0.7 costs half a heart", 0.7, 2.5}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TouchNpc& character = npcAt(45, 40);
        // The point is the centre of the NPC's body box and far from the player. Power 0.7 arrives
        // as 1.4, its whole part is 1 and half of that is 0.5, which leaves 2.5 of 3 hearts.
        player_->hitObjects(c.power, 46.5, 42, true);
        EXPECT_DOUBLE_EQ(character.getHP(), c.heartsLeft);
        EXPECT_EQ(character.count("|washitnpc"), 1);
        npcs_.clear();
    }
}

// --- trigger actions ----------------------------------------------------------------------------------

TEST_F(PlayerTouch, TriggerActionsReachWeaponsNearTheBodyAndNpcsAtThePoint) {
    // Weapons and NPCs are chosen by different rules. A weapon hears when the point is less than 2
    // tiles from the player's body centre and the player is not the source; an NPC hears when the
    // point is inside its own box and toNPCs is set. The actions "serverside" and "servernpc"
    // reach neither.
    struct Case {
        const char* name;
        double x, y;
        const char* action;
        bool fromItself;
        bool toNPCs;
        bool weaponHears;
        bool npcHears;
    };
    // The body centre is (21.5, 22); the NPC's body box covers (21.5, 22).
    const Case cases[] = {
        {"the server's at the centre", 21.5, 22, "open", false, true, true, true},
        {"from the player itself", 21.5, 22, "open", true, true, false, true},
        {"without the NPCs", 21.5, 22, "open", false, false, true, false},
        {"exactly 2 tiles left", 19.5, 22, "open", false, true, false, false},
        {"1.99 tiles up", 21.5, 20.01, "open", false, true, true, false},
        {"serverside", 21.5, 22, "serverside", false, true, false, false},
        {"servernpc", 21.5, 22, "servernpc", false, true, false, false},
    };
    giveWeapon();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The box runs from (20.5, 21) to (22.5, 23), so the points (19.5, 22) and (21.5, 20.01)
        // both miss it; the second is still close enough to the body for the weapon.
        TouchNpc& npc = npcAt(20, 20);
        // The weapon is shared by all rows, while the NPC is made anew in each, so only the
        // weapon's notes need emptying.
        weapon_.events.clear();
        player_->triggerAction(c.x, c.y, c.action, nullptr, c.fromItself ? player_.get() : nullptr, c.toNPCs);
        const std::string sender = c.fromItself ? "player:me" : "";
        // Listeners get the name with "action" in front, so "open" is heard as "actionopen".
        // Without a source object the sender part is empty.
        const std::string heard = sender + "|action" + c.action;
        EXPECT_EQ(weapon_.events,
                  c.weaponHears ? std::vector<std::string>{heard} : std::vector<std::string>{});
        EXPECT_EQ(npc.events, c.npcHears ? std::vector<std::string>{heard} : std::vector<std::string>{});
        npcs_.clear();
    }
}

TEST_F(PlayerTouch, AClickIsThePlayersOwnActionAndAnotherPlayerIsNamed) {
    giveWeapon();
    TouchNpc& npc = npcAt(30, 30);
    // With the last two arguments left out, the player is the source and NPCs are included. The
    // weapon stays silent for two reasons: the action is the player's own, and the point is 10
    // tiles away.
    player_->triggerAction(31.5, 32, "leftmouse", TString("1,2"));
    EXPECT_EQ(npc.events, std::vector<std::string>{"player:me|actionleftmouse"});
    EXPECT_TRUE(weapon_.events.empty());

    TServerPlayer other(7);
    other.account = "bob";
    player_->triggerAction(21.5, 22, "wave", nullptr, &other, false);
    EXPECT_EQ(weapon_.events, std::vector<std::string>{"player:bob|actionwave"});

    // Without a level nothing happens.
    weapon_.events.clear();
    // The point and arguments would otherwise reach the weapon. The level is put back before the
    // check, so the fixture is torn down with its usual state.
    player_->level = nullptr;
    player_->triggerAction(21.5, 22, "wave", nullptr, nullptr, true);
    player_->level = &level_;
    EXPECT_TRUE(weapon_.events.empty());
}

// --- the probe in front ------------------------------------------------------------------------------

TEST_F(PlayerTouch, TheProbeRaisesWasHitAheadInTheDrawingDirection) {
    struct Case {
        const char* name;
        int dir;
        double npcX, npcY;
        bool hit;
    };
    // Probing from (30, 30): the points lie 2.5 ahead and half a tile to either side.
    const Case cases[] = {
        {"down", 2, 29, 31, true},  // box 29.5..31.5 x 32..34 holds (29.5, 32.5)
        {"down, too far", 2, 29, 32, false}, {"up", 0, 29, 26, true},  // box y 27..29 holds 27.5
        {"left", 1, 26, 29, true},                                     // box x 26.5..28.5 holds 27.5
        {"right", 3, 31, 29, true},                                    // box x 31.5..33.5 holds 32.5
        {"right, behind", 3, 26, 29, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The probe takes its direction from the player but its start from the arguments: the
        // player itself still stands at (20, 20).
        player_->setdir(c.dir);
        TouchNpc& npc = npcAt(c.npcX, c.npcY);
        player_->hitNPCInFront(30, 30);
        // Exactly one event is expected even where both points hit the same NPC: facing down they
        // are (29.5, 32.5) and (30.5, 32.5), and the first row's box holds both.
        EXPECT_EQ(npc.count("#" + std::to_string(kWasHitEvent)), c.hit ? 1 : 0);
        npcs_.clear();
    }
}

// --- the sight test ----------------------------------------------------------------------------------

TEST_F(PlayerTouch, SightNeedsAClearShortLineOnTheFacedSide) {
    // Both tiles lie on the vertical lines from y = 10 to y = 2 used below. Water blocks sight
    // just as a wall does.
    setTile(10, 5, kWall);
    setTile(40, 5, kWater);
    struct Case {
        const char* name;
        double x1, y1, x2, y2;
        int dir;
        bool sees;
    };
    // Exactly 20 tiles is still seen and 21 is not. The faced axis must not be the shorter one:
    // facing up, 5 across and 3 up fails, while facing right, 10 across and 3 up passes. A
    // direction outside 0 to 3 drops the side check.
    const Case cases[] = {
        {"the same point", 10, 10, 10, 10, 0, true},
        {"20 tiles up, clear", 20, 30, 20, 10, 0, true},
        {"21 tiles up", 20, 31, 20, 10, 0, false},
        {"a wall between", 10, 10, 10, 2, 0, false},
        {"water between", 40, 10, 40, 2, 0, false},
        {"looking down at a point above", 20, 30, 20, 10, 2, false},
        {"up, but farther sideways than up", 20, 30, 25, 27, 0, false},
        {"right, a little up", 20, 30, 30, 27, 3, true},
        {"left, behind", 20, 30, 30, 30, 1, false},
        {"no direction, any side", 20, 30, 30, 20, 9, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(player_->canSeeTarget(c.x1, c.y1, c.x2, c.y2, c.dir, -1), c.sees);
    }
}

TEST_F(PlayerTouch, SightOfAHiddenStillTargetFails) {
    // The line is clear, 5 tiles long and on the faced side throughout this test, so each result
    // depends on the target index alone: 0 is nobody, -1 the player itself.
    EXPECT_FALSE(player_->canSeeTarget(20, 30, 20, 25, 0, 0)) << "no target";
    // State 14 hides the player only while it has not moved; setting movedFlag makes it visible
    // again with the state unchanged.
    player_->actionState = 14;
    player_->movedFlag = false;
    EXPECT_FALSE(player_->canSeeTarget(20, 30, 20, 25, 0, -1));
    player_->movedFlag = true;
    EXPECT_TRUE(player_->canSeeTarget(20, 30, 20, 25, 0, -1));

    // Offline the target is the level's player at a 1-based index.
    TServerPlayer other(7);
    level_.players.add(&other);
    EXPECT_TRUE(player_->canSeeTarget(20, 30, 20, 25, 0, 1));
    // The same rule holds for the other player: hidden and still is unseen, hidden but moved is
    // seen.
    other.setHidden(true);
    EXPECT_FALSE(player_->canSeeTarget(20, 30, 20, 25, 0, 1));
    other.movedFlag = true;
    EXPECT_TRUE(player_->canSeeTarget(20, 30, 20, 25, 0, 1));
    EXPECT_FALSE(player_->canSeeTarget(20, 30, 20, 25, 0, 2)) << "no such player";
    // The level outlives this local object and keeps a pointer to it, so it has to leave the list
    // before the test ends.
    level_.players.remove(&other);
}

}  // namespace

}  // namespace player_touch_test
