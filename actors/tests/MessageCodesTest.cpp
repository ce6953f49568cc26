// The "#" codes of shown texts, expanded for a player, an NPC or the user's own player.
#include <gtest/gtest.h>

#include <string>

#include "actors/MessageCodes.h"
#include "actors/TServerNPC.h"
#include "actors/TServerPlayer.h"
#include "actors/tests/NpcTestWorld.h"
#include "anim/StandardAnimations.h"
#include "client/hooks.h"
#include "level/TServerLevel.h"
#include "testing/StringHelpers.h"

// Everything below is local to this file (the tests build in unity batches).
namespace message_codes_test {
namespace {

using testing_support::bytes;

std::string expand(const std::string& text, TServerPlayer* player) {
    return bytes(expandMessageCodes(TString(text.data(), static_cast<int>(text.size())), player));
}

class MessageCodes : public ::testing::Test {
protected:
    MessageCodes() {
        bob.nick = "Bob";
        bob.guild = "Knights";
        bob.account = "bob1";
        bob.chat = "hi #n";
        bob.level = &cave;
        bob.sword = "sword2.png";
        bob.shield = "shield3.png";
        bob.headimg = "head7.png";
        bob.setBodyImage(TString("body2.png"), true);
        bob.setAniObject(world_.animation("walk", standard_type::walk));
    }

    actors_test::NpcWorld world_;
    TServerLevel& cave = world_.level("Cave.kelno");
    TServerPlayer& bob = world_.player(7);
};

TEST_F(MessageCodes, EachCodeInsertsItsValue) {
    struct Row {
        const char* text;
        const char* expanded;
    } rows[] = {
        {"Hello #n!", "Hello Bob!"},
        {"100##", "100#"},
        {"###n", "#Bob"},
        {"#K(65)#K( 66 )", "AB"},
        {"#K(65", "#K(65"},
        {"#K65", "#K65"},
        {"#z and #", "#z and #"},
        {"a#5b", "ab"},
        {"#1 #2 #3 #8", "sword2.png shield3.png head7.png body2.png"},
        {"#L #a #g #m", "Cave.kelno bob1 Knights walk"},
        // What a code inserts is not looked at again.
        {"#c", "hi #n"},
        {"no codes", "no codes"},
        {"", ""},
        // Codes are case-sensitive.
        {"#N #k(65)", "#N #k(65)"},
        // The scan goes on inside a character code's brackets.
        {"#K(#n)",
         "\xFF"
         "Bob)"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        EXPECT_EQ(expand(row.text, &bob), row.expanded);
    }
}

TEST_F(MessageCodes, NobodyGivesNothingAndAnEmptyNickNothingInItsPlace) {
    EXPECT_EQ(expand("Hello #n!", nullptr), "");
    TServerPlayer& nameless = world_.player(8);
    EXPECT_EQ(expand("Hello #n!", &nameless), "Hello !");
    // An NPC is a player here too; without an animation "#m" is empty.
    TServerNPC& npc = world_.npc(9);
    npc.nick = "Guard";
    EXPECT_EQ(expand("#n:#m.", &npc), "Guard:.");
}

TEST_F(MessageCodes, TheTextOnlyFormSpeaksOfTheUsersOwnPlayer) {
    EXPECT_EQ(bytes(expandMessageCodes(TString("#n"))), "");
    TServerPlayer& own = world_.makeLocalPlayer();
    own.nick = "Me";
    EXPECT_EQ(bytes(expandMessageCodes(TString("It is #n"))), "It is Me");
    // The movie actors reach it through the client's seam.
    EXPECT_EQ(bytes(clientActors().expandMessageCodes(TString("#n!"))), "Me!");
}

}  // namespace
}  // namespace message_codes_test
