// The global script functions that dress a player: the direction texts, the gender text, the
// animation and its changed flag, the head, the body colour slots, the letters (local player
// only) and the sword and shield (the local player's, the image after the power). They act on
// the current player, which may be another player than the local one.
#include <gtest/gtest.h>

#include <string>

#include "actors/TServerPlayer.h"
#include "anim/ColorNames.h"
#include "player/tests/GlobalCalls.h"
#include "player/tests/OneStepAnimations.h"
#include "player/tests/PlayerWalkTestWorld.h"
#include "testing/StringHelpers.h"

// Everything below is local to this file (the tests build in unity batches).
namespace look_functions_test {

namespace {

using player_test::callGlobal;
using player_test::intArg;
using player_test::ScriptContext;
using player_test::textArg;
using testing_support::bytes;

// The player attributes whose changes the local player sends.
constexpr int kAnimationAttribute = 10;
constexpr int kHeadAttribute = 11;
constexpr int kColoursAttribute = 13;

class LookFunctions : public walk_test::WalkWorld {
protected:
    LookFunctions() : context_(player_.get(), nullptr) {}

    // Another player, as the server describes one.
    TServerPlayer other_{7};
    ScriptContext context_;
};

TEST_F(LookFunctions, SetPlayerDirReadsDirectionNamesExactlyAndOtherTextsAsNumbers) {
    struct Row {
        const char* text;
        int dir;
    };
    // "Left" is not a name and no number (-1), nor is ""; the most negative number counts back
    // without overflowing.
    const Row rows[] = {
        {"up", 0}, {"left", 1}, {"down", 2}, {"right", 3}, {"Left", 3}, {"", 3},    {"0", 0},
        {"5", 1},  {"7", 3},    {"-1", 3},   {"-4", 0},    {"-6", 2},   {"0x2", 2}, {"-2147483648", 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        player_->setdir(row.dir == 2 ? 0 : 2);
        callGlobal("setplayerdir", {textArg(row.text)});
        EXPECT_EQ(player_->getdir(), row.dir);
    }
    // The current player is the one turned.
    context_.set(&other_, nullptr);
    player_->setdir(2);
    callGlobal("setplayerdir", {textArg("left")});
    EXPECT_EQ(other_.getdir(), 1);
    EXPECT_EQ(player_->getdir(), 2);
}

TEST_F(LookFunctions, SetGenderIsMaleOnlyForMaleInAnyCase) {
    struct Row {
        const char* text;
        bool male;
    };
    for (const Row& row : {Row{"male", true}, Row{"MALE", true}, Row{"Male", true}, Row{"female", false},
                           Row{"", false}, Row{" male", false}, Row{"males", false}}) {
        SCOPED_TRACE(row.text);
        player_->male = !row.male;
        callGlobal("setgender", {textArg(row.text)});
        EXPECT_EQ(player_->male, row.male);
    }
}

TEST_F(LookFunctions, SetAniMarksTheAnimationForSendingUnlessItIsContinuous) {
    TString swirl("swirl");
    oneStepAnimation(recorded_.animations, swirl)->continuous = true;
    struct Row {
        const char* animation;
        bool marked;
    };
    // Each animation runs already: only the native's own marking is seen.
    for (const Row& row : {Row{"walk", true}, Row{"swirl", false}}) {
        SCOPED_TRACE(row.animation);
        player_->setAni(TString(row.animation));
        player_->clearChanged(kAnimationAttribute);
        callGlobal("setani", {textArg(row.animation), textArg("")});
        EXPECT_EQ(bytes(aniName()), row.animation);
        EXPECT_EQ(player_->isChanged(kAnimationAttribute), row.marked);
    }
    // A new continuous animation is a change all the same.
    player_->setAni(TString("idle"));
    player_->clearChanged(kAnimationAttribute);
    callGlobal("setani", {textArg("swirl"), textArg("")});
    EXPECT_TRUE(player_->isChanged(kAnimationAttribute));

    // Another player only plays it.
    context_.set(&other_, nullptr);
    player_->clearChanged(kAnimationAttribute);
    callGlobal("setani", {textArg("walk"), textArg("")});
    EXPECT_EQ(bytes(other_.getAniName()), "walk");
    EXPECT_EQ(bytes(aniName()), "swirl");
    EXPECT_FALSE(player_->isChanged(kAnimationAttribute));
}

TEST_F(LookFunctions, SetHeadAndTheBodyColoursChangeTheCurrentPlayer) {
    player_->clearChanged(kHeadAttribute);
    callGlobal("sethead", {textArg("head7.png")});
    EXPECT_EQ(bytes(player_->headimg), "head7.png");
    EXPECT_TRUE(player_->isChanged(kHeadAttribute));

    struct Row {
        const char* function;
        int slot;
    };
    const Row rows[] = {{"setskincolor", 0},
                        {"setcoatcolor", 1},
                        {"setsleevecolor", 2},
                        {"setshoecolor", 3},
                        {"setbeltcolor", 4}};
    const int black = getColorIndex(TString("black"));
    const int red = getColorIndex(TString("red"));
    ASSERT_NE(black, red);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.function);
        for (const Row& each : rows) player_->setColorValue(each.slot, black);
        player_->clearChanged(kColoursAttribute);
        callGlobal(row.function, {textArg("red")});
        for (const Row& each : rows)
            EXPECT_EQ(player_->getColorValue(each.slot), each.slot == row.slot ? red : black);
        EXPECT_TRUE(player_->isChanged(kColoursAttribute));
    }

    context_.set(&other_, nullptr);
    callGlobal("sethead", {textArg("head9.png")});
    callGlobal("setcoatcolor", {textArg("red")});
    EXPECT_EQ(bytes(other_.headimg), "head9.png");
    EXPECT_EQ(other_.getColorValue(1), red);
    EXPECT_EQ(bytes(player_->headimg), "head7.png");

    // Without a current player nothing is dressed.
    context_.set(nullptr, nullptr);
    callGlobal("sethead", {textArg("none.png")});
    callGlobal("setplayerdir", {textArg("up")});
    EXPECT_EQ(bytes(other_.headimg), "head9.png");
}

TEST_F(LookFunctions, SetLettersActsOnlyWhenTheCurrentPlayerIsTheLocalOne) {
    const std::string before = bytes(player_->letters);
    context_.set(&other_, nullptr);
    callGlobal("setletters", {textArg("other.png")});
    EXPECT_EQ(bytes(player_->letters), before);
    context_.set(player_.get(), nullptr);
    callGlobal("setletters", {textArg("mine.png")});
    EXPECT_EQ(bytes(player_->letters), "mine.png");
}

TEST_F(LookFunctions, SwordAndShieldTakeThePowerFirstAndThenTheImage) {
    struct Row {
        const char* function;
        const char* image;
        int power;
        int powerAfter;
    };
    const Row rows[] = {
        {"setsword", "sword3.png", 1, 3},  // the image names a power of its own
        {"setsword", "blade.png", 4, 4},
        {"setshield", "shield2.png", 3, 2},
        {"setshield", "buckler.png", 1, 1},
    };
    // The local player's, whoever the current player is.
    context_.set(&other_, nullptr);
    const int otherPower = other_.getSwordPower();
    const std::string otherSword = bytes(other_.sword);
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.function) + " " + row.image);
        callGlobal(row.function, {textArg(row.image), intArg(row.power)});
        const bool sword = std::string(row.function) == "setsword";
        EXPECT_EQ(sword ? player_->getSwordPower() : player_->getShieldPower(), row.powerAfter);
        EXPECT_EQ(bytes(sword ? player_->sword : player_->shield), row.image);
    }
    EXPECT_EQ(other_.getSwordPower(), otherPower);
    EXPECT_EQ(bytes(other_.sword), otherSword);
}

}  // namespace

}  // namespace look_functions_test
