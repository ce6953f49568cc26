// The global script functions and variables that steer the players: freezing and hiding by
// seconds, what the server's control of the player forbids, the default movement, the feature
// bits, weapons enabled, what the current player carries, the local player's flags, and standing
// the player on an NPC (never on one that stands on it; an NPC that dies leaves nothing behind).
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "actors/TServerNPC.h"
#include "actors/TServerPlayer.h"
#include "net/tests/ServerControlledNetwork.h"
#include "player/tests/GlobalCalls.h"
#include "player/tests/PlayerWalkTestWorld.h"
#include "testing/script/TestUniverse.h"

// Everything below is local to this file (the tests build in unity batches).
namespace control_functions_test {

namespace {

using player_test::callGlobal;
using player_test::intArg;
using player_test::numberArg;
using player_test::readGlobal;
using player_test::ScriptContext;
using player_test::writeGlobal;

// Fixture with the local player as the script's current player and no current NPC. Tests that ask
// whose state a call touches switch the current player to other_ and then check both players,
// since the local player and the current player are separate notions here.
class ControlFunctions : public walk_test::WalkWorld {
protected:
    // The base class is built first, so player_ already exists when context_ makes it current; the
    // script world is opened last, in the body.
    ControlFunctions() : context_(player_.get(), nullptr) { universe_.open(); }
    // The NPCs are destroyed here by hand because members go only after this body has run, which
    // would be after the script world is closed.
    ~ControlFunctions() override {
        npcs_.clear();
        universe_.close();
    }

    // An NPC of the level with that id, in the script world's list.
    TServerNPC* npc(int32_t id, double x = 30, double y = 30) {
        // npcs_ owns the NPC; the returned pointer is borrowed and dangles once a test calls
        // npcs_.clear().
        npcs_.push_back(std::make_unique<TServerNPC>(id));
        TServerNPC* made = npcs_.back().get();
        made->setLevel(&level_);
        made->setlocalx(x);
        made->setlocaly(y);
        // Rebuilds the script world's lists after the NPC has its level, so that a lookup by id
        // can find it.
        player_->refreshUniverseLists();
        return made;
    }

    testing_support::TestUniverse universe_;
    std::vector<std::unique_ptr<TServerNPC>> npcs_;
    TServerPlayer other_{7};
    // Declared last and so destroyed first: the previous current player and NPC are back before
    // other_, which a test may have made current, goes away.
    ScriptContext context_;
};

// One second is 20 frames and the result is held to 0 to 600, for all three functions alike.
TEST_F(ControlFunctions, SecondsBecomeFramesHeldToThirtySeconds) {
    struct Row {
        double seconds;
        int frames;
    };
    // 45 seconds would be 900 frames and is cut to 600, while 0.05 gives exactly 1. Negative
    // numbers and NaN give 0, and 1e300 must reach the upper limit instead of overflowing the
    // integer.
    const Row rows[] = {{45, 600}, {30, 600}, {1, 20},           {0.05, 1},
                        {0, 0},    {-2, 0},   {std::nan(""), 0}, {1e300, 600}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.seconds);
        // Set again for each row so that the return to normal below is seen to come from this
        // freeze; it happens even when the freeze lasts 0 frames.
        player_->setActionState(ActionState::lifting);
        callGlobal("freezeplayer", {numberArg(row.seconds)});
        EXPECT_EQ(player_->freezetime, row.frames);
        EXPECT_EQ(player_->actionState, ActionState::normal);
        callGlobal("hideplayer", {numberArg(row.seconds)});
        EXPECT_EQ(player_->blinkFrames, row.frames);
        callGlobal("hidesword", {numberArg(row.seconds)});
        EXPECT_EQ(player_->flashFrames, row.frames);
    }
}

TEST_F(ControlFunctions, WhileTheServerControlsThePlayerOnlyHidingItWorks) {
    net_test::ServerControlledNetwork network(true);
    // -1 is a mark no call can leave, as the frame counts start at 0, so finding it again proves
    // that the call wrote nothing.
    player_->freezetime = -1;
    player_->flashFrames = -1;
    player_->blinkFrames = -1;
    player_->setDefaultMovement(true);
    player_->setActionState(ActionState::lifting);
    callGlobal("freezeplayer", {numberArg(2)});
    callGlobal("hidesword", {numberArg(2)});
    callGlobal("disabledefmovement");
    callGlobal("hideplayer", {numberArg(2)});
    EXPECT_EQ(player_->freezetime, -1);
    EXPECT_EQ(player_->actionState, ActionState::lifting);
    EXPECT_EQ(player_->flashFrames, -1);
    EXPECT_TRUE(player_->getDefaultMovement());
    EXPECT_EQ(player_->blinkFrames, 40);
    // Enabling is tried from the opposite state, otherwise a call that wrongly got through would
    // not show.
    player_->setDefaultMovement(false);
    callGlobal("enabledefmovement");
    EXPECT_FALSE(player_->getDefaultMovement());

    // The same calls take effect once control is given back, which shows that the control alone
    // held them off: 2 seconds become 40 frames.
    network.setControls(false);
    callGlobal("enabledefmovement");
    EXPECT_TRUE(player_->getDefaultMovement());
    callGlobal("disabledefmovement");
    EXPECT_FALSE(player_->getDefaultMovement());
    callGlobal("freezeplayer", {numberArg(2)});
    EXPECT_EQ(player_->freezetime, 40);
}

TEST_F(ControlFunctions, FreezingAndHidingNeedTheirPlayers) {
    // Another current player: freezing is the local player's only when it is the current one;
    // hiding is always the local player's.
    context_.set(&other_, nullptr);
    player_->freezetime = -1;
    callGlobal("freezeplayer", {numberArg(2)});
    EXPECT_EQ(player_->freezetime, -1);
    callGlobal("hideplayer", {numberArg(2)});
    EXPECT_EQ(player_->blinkFrames, 40);
    // The default movement is the current player's.
    other_.setDefaultMovement(true);
    // player_ is never given a default movement in this test, so the last check relies on it
    // starting out enabled.
    callGlobal("disabledefmovement");
    EXPECT_FALSE(other_.getDefaultMovement());
    EXPECT_TRUE(player_->getDefaultMovement());
}

// The map is bit 0, pausing bit 1 and selecting weapons bit 2. A switch changes its own bit and
// keeps the others: 0xFFFF without bit 2 is 0xFFFB, and 0x8000 with it is 0x8004. The last two
// rows repeat a state already reached, so a switch must set or clear, not toggle.
TEST_F(ControlFunctions, FeatureSwitchesSetAndClearTheirBitsOfSixteen) {
    struct Row {
        const char* function;
        int32_t before;
        int32_t after;
    };
    const Row rows[] = {
        {"disablemap", 0x0007, 0x0006},
        {"enablemap", 0x0006, 0x0007},
        {"disablepause", 0x0007, 0x0005},
        {"enablepause", 0x0000, 0x0002},
        {"disableselectweapons", 0xFFFF, 0xFFFB},
        {"enableselectweapons", 0x8000, 0x8004},
        {"enablemap", 0x0001, 0x0001},
        {"disablemap", 0x0000, 0x0000},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.function);
        player_->setEnabledFeatures(row.before);
        callGlobal(row.function);
        EXPECT_EQ(player_->getEnabledFeatures(), row.after);
    }
    // The 17th bit is dropped, leaving 0xFFFF. The next value has the highest of the sixteen bits
    // set and must read back as positive 0x8001, not sign-extended.
    callGlobal("enablefeatures", {TNativeValue::ofUInt(0x1FFFF)});
    EXPECT_EQ(player_->getEnabledFeatures(), 0xFFFF);
    callGlobal("enablefeatures", {TNativeValue::ofUInt(0x8001)});
    EXPECT_EQ(player_->getEnabledFeatures(), 0x8001);

    EXPECT_EQ(readGlobal("allfeatures"), 65535);
    // Writing is accepted without effect; the variable stays the full mask.
    writeGlobal("allfeatures", 3);
    EXPECT_EQ(readGlobal("allfeatures"), 65535);

    // The current player's set.
    context_.set(&other_, nullptr);
    other_.setEnabledFeatures(0x0007);
    callGlobal("disablemap");
    EXPECT_EQ(other_.getEnabledFeatures(), 0x0006);
    // Still the value stored by the last enablefeatures call, so the switch did not touch the
    // local player.
    EXPECT_EQ(player_->getEnabledFeatures(), 0x8001);
}

TEST_F(ControlFunctions, WeaponsEnabledIsTheCurrentPlayersAndFalseWithoutOne) {
    callGlobal("disableweapons");
    EXPECT_FALSE(player_->getWeaponsEnabled());
    EXPECT_EQ(readGlobal("weaponsenabled"), 0);
    callGlobal("enableweapons");
    EXPECT_TRUE(player_->getWeaponsEnabled());
    // The variable and the two functions work on the same flag, so each way of writing is checked
    // through the other side.
    writeGlobal("weaponsenabled", 0);
    EXPECT_FALSE(player_->getWeaponsEnabled());
    writeGlobal("weaponsenabled", 1);
    EXPECT_EQ(readGlobal("weaponsenabled"), 1);

    // The local player's weapons are enabled at this point, so the 0 read next comes from having
    // no current player, and the final check shows that neither write fell back to the local
    // player.
    context_.set(nullptr, nullptr);
    EXPECT_EQ(readGlobal("weaponsenabled"), 0);
    writeGlobal("weaponsenabled", 0);
    callGlobal("disableweapons");
    EXPECT_TRUE(player_->getWeaponsEnabled());
}

TEST_F(ControlFunctions, WhatIsCarriedIsReadFromTheCarrySprite) {
    const char* const variables[] = {"carriesbush", "carriessign", "carriesvase", "carriesstone",
                                     "carriesblackstone"};
    struct Row {
        int32_t sprite;
        const char* carries;
    };
    // Each sprite turns on one variable at most. 262 lies between the bush and the stone and
    // matches neither, so the comparison is exact and not by range.
    const Row rows[] = {{261, "carriesbush"},
                        {267, "carriessign"},
                        {265, "carriesvase"},
                        {263, "carriesstone"},
                        {239, "carriesblackstone"},
                        {-1, ""},
                        {262, ""}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.sprite);
        player_->setCarrySprite(row.sprite);
        // All five are read for every row, so a sprite that also turned on a second variable would
        // fail.
        for (const char* variable : variables)
            EXPECT_EQ(readGlobal(variable), std::string(variable) == row.carries ? 1 : 0) << variable;
    }
    // The current player's sprite.
    context_.set(&other_, nullptr);
    other_.setCarrySprite(265);
    EXPECT_EQ(readGlobal("carriesvase"), 1);
    EXPECT_EQ(readGlobal("carriesbush"), 0);
    writeGlobal("carriesbush", 1);
    EXPECT_EQ(readGlobal("carriesbush"), 0);

    // An NPC carried, read through its weak link: gone with the NPC.
    EXPECT_EQ(readGlobal("carriesnpc"), 0);
    TServerNPC* carried = npc(40);
    other_.carriedNPC = carried;
    EXPECT_EQ(readGlobal("carriesnpc"), 1);
    // Destroys the NPC while other_.carriedNPC still refers to it; carried must not be used after
    // this.
    npcs_.clear();
    EXPECT_EQ(readGlobal("carriesnpc"), 0);
}

TEST_F(ControlFunctions, TheLocalPlayersFlagsAreReadOnly) {
    struct Row {
        const char* variable;
        // A pointer to member lets one loop set the field directly and compare it with what the
        // script reads.
        bool TPlayer::*flag;
    };
    const Row rows[] = {{"iscarrying", &TPlayer::carrying},
                        {"canspin", &TPlayer::serverStatusFlag},
                        {"ghostsnear", &TPlayer::ghostsNear}};
    // The local player's, whoever the current player is.
    context_.set(&other_, nullptr);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.variable);
        for (const bool value : {true, false}) {
            (*player_).*row.flag = value;
            EXPECT_EQ(readGlobal(row.variable), value ? 1 : 0);
            // Writes the opposite of the current value, so a write that got through would change
            // the flag.
            writeGlobal(row.variable, value ? 0 : 1);
            EXPECT_EQ((*player_).*row.flag, value);
        }
    }
}

TEST_F(ControlFunctions, ThePlayerStandsOnAnNpcOfTheScriptWorldByItsId) {
    TServerNPC* raft = npc(5, 20, 21);
    TServerNPC* boat = npc(6, 40, 40);
    // The id is that of the raft, which exists, so the refusal is due to the type alone; the next
    // call has the right type and an unknown id.
    callGlobal("attachplayertoobj", {intArg(1), intArg(5)});
    EXPECT_EQ(player_->getAttachedTo(), nullptr) << "only NPCs (type 0) carry";
    callGlobal("attachplayertoobj", {intArg(0), intArg(99)});
    EXPECT_EQ(player_->getAttachedTo(), nullptr);

    callGlobal("attachplayertoobj", {intArg(0), intArg(5)});
    EXPECT_EQ(player_->getAttachedTo(), raft);
    // Moving the raft moves its passenger.
    const double offset = player_->getlocalx() - raft->getlocalx();
    // The offset is measured after attaching, so the check holds whether or not attaching itself
    // shifts the player.
    raft->setlocalx(22);
    EXPECT_DOUBLE_EQ(player_->getlocalx(), 22 + offset);

    // The boat stands on the player: standing the player on it would close a circle.
    boat->setAttachedTo(player_.get());
    callGlobal("attachplayertoobj", {intArg(0), intArg(6)});
    EXPECT_EQ(player_->getAttachedTo(), raft);
    // The circle is opened again so that the refusals below are due to the current player or the
    // missing level, not to the boat.
    boat->setAttachedTo(nullptr);

    // Another current player, or a local player in no level, is not stood anywhere.
    context_.set(&other_, nullptr);
    callGlobal("attachplayertoobj", {intArg(0), intArg(6)});
    EXPECT_EQ(player_->getAttachedTo(), raft);
    EXPECT_EQ(other_.getAttachedTo(), nullptr);
    callGlobal("detachplayer");
    EXPECT_EQ(player_->getAttachedTo(), raft);
    context_.set(player_.get(), nullptr);
    player_->level = nullptr;
    callGlobal("attachplayertoobj", {intArg(0), intArg(6)});
    // The level is put back before the check, as the rest of the test needs the player in it.
    player_->level = &level_;
    EXPECT_EQ(player_->getAttachedTo(), raft);

    callGlobal("detachplayer");
    EXPECT_EQ(player_->getAttachedTo(), nullptr);
    // Both sides of the link must go: the player's reference and the raft's list of passengers,
    // where -1 means not found.
    EXPECT_EQ(raft->attachedPlayers.indexOf(player_.get()), -1);
    // Detaching a player who stands on nothing changes nothing.
    callGlobal("detachplayer");
    EXPECT_EQ(player_->getAttachedTo(), nullptr);
}

TEST_F(ControlFunctions, AnNpcThatDiesUnderThePlayerLeavesNothingBehind) {
    npc(5, 20, 21);
    callGlobal("attachplayertoobj", {intArg(0), intArg(5)});
    // Without this the check after the NPC's death would pass even if the player had never been
    // attached.
    ASSERT_NE(player_->getAttachedTo(), nullptr);
    npcs_.clear();
    EXPECT_EQ(player_->getAttachedTo(), nullptr);
    // The player moves, is detached and stood again without reaching the dead NPC.
    player_->setlocalx(25);
    callGlobal("detachplayer");
    // Takes the dead NPC's id again, so the lookup has to find the new object under it.
    TServerNPC* next = npc(5, 30, 30);
    callGlobal("attachplayertoobj", {intArg(0), intArg(5)});
    EXPECT_EQ(player_->getAttachedTo(), next);
}

}  // namespace

}  // namespace control_functions_test
