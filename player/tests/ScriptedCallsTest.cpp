// The player's global script functions called from real weapon scripts in a test universe: the
// numbers a script passes become integers as the machine reads them, callweapon takes the
// function's name out of the array it is given and hands the rest over (an array of the name
// alone calls with none), the selected weapon and sword keep within the list and follow each
// other, and what the called function or a hit's handler does (deleting its weapon, its caller
// or its NPC) leaves nothing behind once the universe has run them.
#include <gtest/gtest.h>

#include <string>

#include "actors/TServerNPC.h"
#include "actors/TServerWeapon.h"
#include "client/SessionState.h"
#include "player/TPlayer.h"
#include "player/tests/GlobalCalls.h"
#include "script/TScriptUniverse.h"
#include "script/hooks.h"
#include "testing/script/TestUniverse.h"
#include "tools/kasm/Kasm.h"

// Everything below is local to this file (the tests build in unity batches).
namespace scripted_calls_test {

namespace {

using player_test::callGlobal;
using player_test::intArg;
using player_test::numberArg;

TString assembled(const char* source) {
    const kasm::AssembleResult code = kasm::assemble(source);
    EXPECT_TRUE(code.ok) << code.error;
    return code.code();
}

// The caller: each event calls one function of the player's.
TString callerCode() {
    return assembled(R"(
            pushn 0
            ret
    shield: mark
            pushn 2.99995
            pushs "buckler.png"
            callf "setshield"
            pop
            pushn 0
            ret
    minus:  mark
            pushn -0.5
            pushs "buckler.png"
            callf "setshield"
            pop
            pushn 0
            ret
    bare:   mark
            pushn 1
            callf "callweapon"
            pop
            pushn 0
            ret
    pair:   this
            name "sent"
            member
            mark
            pushn 2
            pushs "fire"
            arrlit
            assign
            mark
            this
            name "sent"
            member
            pushn 1
            callf "callweapon"
            pop
            pushn 0
            ret
    single: mark
            mark
            pushs "fire"
            arrlit
            pushn 1
            callf "callweapon"
            pop
            pushn 0
            ret
    named:  mark
            pushs "fire"
            pushn 1
            callf "callweapon"
            pop
            pushn 0
            ret
    leave:  mark
            pushs "fire"
            pushn 1
            callf "callweapon"
            pop
            mark
            thiso
            callm "destroy"
            pop
            pushn 0
            ret
            .func "onshield" shield
            .func "onminus" minus
            .func "onbare" bare
            .func "onpair" pair
            .func "onsingle" single
            .func "onnamed" named
            .func "onleave" leave)");
}

// The weapon called: "fire" counts its calls and keeps how many parameters came and the first.
TString targetCode(bool destroysItself) {
    const TString counting = assembled(R"(
            pushn 0
            ret
    fire:   this
            name "fired"
            member
            inc
            this
            name "count"
            member
            params
            size
            assign
            this
            name "first"
            member
            params
            pushn 0
            elem
            num
            assign
            pushn 0
            ret
            .func "onfire" fire)");
    const TString dying = assembled(R"(
            pushn 0
            ret
    fire:   mark
            thiso
            callm "destroy"
            pop
            pushn 0
            ret
            .func "onfire" fire)");
    return destroysItself ? dying : counting;
}

// An NPC that destroys itself when it is hit.
TString hitDyingCode() {
    return assembled(R"(
            pushn 0
            ret
    hit:    mark
            thiso
            callm "destroy"
            pop
            pushn 0
            ret
            .func "onwashitnpc" hit)");
}

class ScriptedCalls : public ::testing::Test {
protected:
    void SetUp() override {
        universe_.open();
        machineServices().initScripting();
        localPlayers().insert(0, &player);
    }
    void TearDown() override {
        localPlayers().remove(&player);
        // The universe deletes the weapons registered in it; they leave the list as they go.
        universe_.close();
    }

    TServerWeapon* give(const char* name, const TString& code) {
        auto* weapon = dynamic_cast<TServerWeapon*>(player.addWeapon(TString(name), TString()));
        if (weapon) weapon->loadCompiledScript(code);
        return weapon;
    }
    // The event runs the caller's handler of that name; then the called weapon hears its call.
    void run(TKelnoVar* caller, const char* event, TKelnoVar* called) {
        caller->receiveEvent(TString(event));
        caller->processEvents();
        if (called) called->processEvents();
    }
    static double number(TKelnoVar* object, const char* name) {
        TKelnoVar* var = object ? object->findVar(TString(name)) : nullptr;
        return var ? var->readFloat() : -1;
    }

    TPlayer player{1};

private:
    testing_support::TestUniverse universe_;
};

TEST_F(ScriptedCalls, AnIntegerArgumentIsTheNumberPlusATenThousandthRoundedDown) {
    TServerWeapon* caller = give("Caller", callerCode());
    ASSERT_NE(caller, nullptr);
    run(caller, "shield", nullptr);
    EXPECT_EQ(player.getShieldPower(), 3);
    run(caller, "minus", nullptr);
    EXPECT_EQ(player.getShieldPower(), -1);
}

TEST_F(ScriptedCalls, CallWeaponTakesTheNameOutOfTheCallersArrayAndPassesTheRest) {
    TServerWeapon* caller = give("Caller", callerCode());
    TServerWeapon* target = give("Target", targetCode(false));
    ASSERT_NE(caller, nullptr);
    ASSERT_NE(target, nullptr);

    // Without the call argument nothing is called.
    run(caller, "bare", target);
    EXPECT_EQ(number(target, "fired"), -1);

    run(caller, "pair", target);
    EXPECT_EQ(number(target, "fired"), 1);
    EXPECT_EQ(number(target, "count"), 1);
    EXPECT_EQ(number(target, "first"), 2);

    // An array of the name alone, and the name as a text: no parameters.
    for (const char* event : {"single", "named"}) {
        SCOPED_TRACE(event);
        const double fired = number(target, "fired");
        run(caller, event, target);
        EXPECT_EQ(number(target, "fired"), fired + 1);
        EXPECT_EQ(number(target, "count"), 0);
    }
}

TEST_F(ScriptedCalls, TheSelectedWeaponAndSwordStayInTheListAndFollowEachOther) {
    for (const char* name : {"Axe", "Bow", "Cane"}) player.addWeapon(TString(name), TString());
    player.selectWeapon(0);
    player.selectedSword = -1;
    EXPECT_EQ(player_test::readGlobalObject("weapons"), player.weapons);

    // Outside the list: nothing.
    for (const double outside : {5.0, 3.0, -1.0}) {
        SCOPED_TRACE(outside);
        player_test::writeGlobal("selectedweapon", outside);
        player_test::writeGlobal("selectedsword", outside);
        EXPECT_EQ(player.selectedWeapon, 0);
        EXPECT_EQ(player.selectedSword, -1);
    }
    // A player without a sword takes the weapon as its sword; one with a sword keeps it.
    player_test::writeGlobal("selectedweapon", 2);
    EXPECT_EQ(player.selectedWeapon, 2);
    EXPECT_EQ(player.selectedSword, 2);
    player_test::writeGlobal("selectedweapon", 1);
    EXPECT_EQ(player.selectedSword, 2);
    player_test::writeGlobal("selectedsword", 0);
    EXPECT_EQ(player.selectedSword, 0);
    EXPECT_EQ(player_test::readGlobal("selectedweapon"), 1);
    EXPECT_EQ(player_test::readGlobal("selectedsword"), 0);
    // And one without a weapon takes the sword as its weapon.
    player.selectWeapon(-1);
    player_test::writeGlobal("selectedsword", 2);
    EXPECT_EQ(player.selectedWeapon, 2);

    // Names are compared exactly.
    EXPECT_EQ(callGlobal("findweapon", {player_test::textArg("Bow")}).asObject(),
              player.weapons->getArrayCellObject(1));
    EXPECT_EQ(callGlobal("findweapon", {player_test::textArg("bow")}).asObject(), nullptr);

    // Without a local player: no list, no weapon found, -1 for both indices, writes ignored.
    localPlayers().remove(&player);
    EXPECT_EQ(player_test::readGlobalObject("weapons"), nullptr);
    EXPECT_EQ(player_test::readGlobal("selectedweapon"), -1);
    EXPECT_EQ(player_test::readGlobal("selectedsword"), -1);
    EXPECT_EQ(callGlobal("findweapon", {player_test::textArg("Bow")}).asObject(), nullptr);
    player_test::writeGlobal("selectedweapon", 0);
    localPlayers().insert(0, &player);
    EXPECT_EQ(player.selectedWeapon, 2);
}

TEST_F(ScriptedCalls, AWeaponCalledOrCallingThatIsDeletedLeavesNothingBehind) {
    TServerWeapon* caller = give("Caller", callerCode());
    TServerWeapon* target = give("Target", targetCode(true));
    ASSERT_NE(caller, nullptr);
    ASSERT_NE(target, nullptr);
    // The caller destroys itself after the call, the called weapon itself when it runs.
    caller->receiveEvent(TString("leave"));
    currentUniverse->tick();
    currentUniverse->tick();
    EXPECT_EQ(player.weapons->getArraySize(), 0);
    EXPECT_EQ(player.findWeapon(TString("Caller")), nullptr);
    EXPECT_EQ(player.findWeapon(TString("Target")), nullptr);
    // Nothing is left to call.
    {
        player_test::ScriptContext context(&player, nullptr);
        callGlobal("callweapon", {intArg(0), player_test::objectArg(nullptr)});
    }
}

TEST_F(ScriptedCalls, AnNpcThatDeletesItselfWhenHitLeavesNothingBehind) {
    auto* npc = new TServerNPC(5);
    npc->loadCompiledScript(hitDyingCode());
    currentUniverse->npcs->add(npc);
    callGlobal("hitnpc", {intArg(0), numberArg(2), numberArg(0), numberArg(0)});
    EXPECT_NE(npc->hurtDX, 0);
    currentUniverse->tick();
    currentUniverse->tick();
    EXPECT_EQ(currentUniverse->npcs->count(), 0);
    callGlobal("hitnpc", {intArg(0), numberArg(2), numberArg(0), numberArg(0)});
}

}  // namespace

}  // namespace scripted_calls_test
