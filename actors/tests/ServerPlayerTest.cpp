// The player model: a new player's defaults, the id code, the sound substitutions, the spin's
// turned direction, the idle counter with the standing animations, and what a deleted player
// leaves behind.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "actors/TServerPlayer.h"
#include "actors/tests/PlayerTestWorld.h"
#include "anim/TKelnoAni.h"
#include "base/TList.h"
#include "client/hooks.h"
#include "level/TServerLevel.h"
#include "net/ServerChange.h"
#include "net/TClient.h"
#include "net/tests/RecordingClient.h"
#include "net/tests/ServerControlledNetwork.h"
#include "testing/StringHelpers.h"

// Everything below is local to this file (the tests build in unity batches).
namespace server_player_test {

namespace {

using actors_test::PlayerWorld;
using testing_support::bytes;

// Checks the player model by setting fields or calling its methods and reading back the result,
// with players, cached animations and known-player lists supplied by the fixture's world.
// Animation tests register an animation before setting it by name, then step the player and see
// which animation or direction results. The deletion tests release a player early and look at the
// lists and links that others still hold. The last test puts a recording client in place of a
// connection, and its expected packets build on the id code tested near the top.
class ServerPlayerTest : public ::testing::Test {
protected:
    PlayerWorld world_;
};

TEST_F(ServerPlayerTest, ANewPlayerStandsWithTheDefaultLook) {
    TServerPlayer& p = world_.player(7);
    EXPECT_EQ(p.getlocalx(), 30.5);
    EXPECT_EQ(p.getlocaly(), 30.0);
    // The drawn position and the ground height start out equal to the player's own coordinates, so
    // a player that has not moved is drawn where it stands.
    EXPECT_EQ(p.drawX, 30.5);
    EXPECT_EQ(p.drawY, 30.0);
    EXPECT_EQ(p.groundY, 30.0);
    EXPECT_EQ(p.getHP(), 0.0);
    EXPECT_EQ(p.getMaxHP(), 0);
    EXPECT_EQ(p.getSwordPower(), 1);
    EXPECT_EQ(p.getShieldPower(), 1);
    EXPECT_EQ(p.getAlignment(), 50);
    EXPECT_EQ(p.getCarrySprite(), -1);
    EXPECT_EQ(p.getEnabledFeatures(), 0xFFFF);
    EXPECT_TRUE(p.getWeaponsEnabled());
    EXPECT_TRUE(p.getDefaultMovement());
    EXPECT_EQ(p.rating, 1500);
    EXPECT_EQ(p.ratingDeviation, 350);
    EXPECT_EQ(p.chatCountdown, 60);
    EXPECT_EQ(p.attachId, -1);
    EXPECT_EQ(p.swordHitStamp, -1);
    EXPECT_EQ(p.attribute76Value, 1250);
    EXPECT_EQ(bytes(p.headimg), "head26.png");
    EXPECT_EQ(bytes(p.bodyimg), "body.png");
    EXPECT_EQ(bytes(p.sword), "sword1.png");
    EXPECT_EQ(bytes(p.shield), "shield1.png");
    EXPECT_EQ(bytes(p.language), "English");
    EXPECT_EQ(p.id, 7);
    EXPECT_TRUE(p.isPlayer);
    EXPECT_FALSE(p.loggedIn);
    EXPECT_TRUE(p.male);
    EXPECT_EQ(p.level, nullptr);
    ASSERT_NE(p.toallMessages, nullptr);
    EXPECT_EQ(p.classTable, TServerPlayer::table());

    p.account = "tester";
    EXPECT_EQ(bytes(p.getLogName()), "Player tester");
}

TEST_F(ServerPlayerTest, IdCodeIsTwoCharactersOfSevenBitsEach) {
    struct Row {
        int id;
        int first, second;
    };
    // The first character is not limited: large ids go past the printable range.
    const Row rows[] = {{200, 33, 104}, {0, 32, 32}, {127, 32, 159}, {128, 33, 32}, {16384, 160, 32}};
    // The id is split at seven bits and 32 is added to each part: 200 is 1 * 128 + 72, giving 33
    // and 104. For 16384 the high part is 128, giving 160.
    for (const Row& row : rows) {
        TServerPlayer& p = world_.player(row.id);
        const TString code = p.getIdCode();
        ASSERT_EQ(code.length(), 2) << row.id;
        // Where char is signed, 159 and 160 would read as negative numbers, so the bytes are
        // compared as unsigned.
        EXPECT_EQ(static_cast<unsigned char>(code.text()[0]), row.first) << row.id;
        EXPECT_EQ(static_cast<unsigned char>(code.text()[1]), row.second) << row.id;
    }
}

TEST_F(ServerPlayerTest, SoundNamesFollowTheLookAndTheSword) {
    struct Row {
        const char* name;
        bool male;
        int swordPower;
        const char* expected;
    };
    // The lift sound is replaced when male is false, whatever the sword; the sword sound is
    // replaced at power 2 for either look, and not at 1 or 3. The whole file name has to match, so
    // an added ".bak" prevents it. A name that is not replaced comes back as given, with its
    // capitals.
    const Row rows[] = {
        {"LIFT.WAV", false, 1, "lift2.wav"},         // compared in lower case
        {"sounds/Lift.wav", false, 1, "lift2.wav"},  // the file name counts, not the folder
        {"LIFT.WAV", true, 1, "LIFT.WAV"},          {"lift.wav", false, 2, "lift2.wav"},
        {"sword.wav", true, 2, "axe.wav"},          {"SWORD.WAV", false, 2, "axe.wav"},
        {"sword.wav", true, 3, "sword.wav"},        {"sword.wav", true, 1, "sword.wav"},
        {"lift.wav.bak", false, 1, "lift.wav.bak"},
    };
    TServerPlayer& p = world_.player();
    for (const Row& row : rows) {
        p.male = row.male;
        p.setSwordPower(row.swordPower);
        EXPECT_EQ(bytes(p.resolveSoundName(TString(row.name))), row.expected) << row.name;
    }
}

TEST_F(ServerPlayerTest, ASpinTurnsTheDirectionWithItsStep) {
    // Twelve steps leave room for the rows' step numbers up to 8.
    world_.animation("spin", 5, 12);
    world_.animation("walk", 2, 12);
    TServerPlayer& p = world_.player();
    struct Row {
        const char* ani;
        int dir, step, expected;
    };
    // A spin adds a quarter turn for every two steps, with the half dropped: direction 2 at step 7
    // gives (2 + 3) mod 4 = 1, and step 1 does not turn yet.
    const Row rows[] = {
        {"spin", 3, 5, 1},  // (3 + 5 / 2) mod 4
        {"spin", 3, 0, 3}, {"spin", 3, 1, 3}, {"spin", 0, 2, 1},
        {"spin", 2, 7, 1}, {"spin", 3, 8, 3},  // from step 8 on the own direction
        {"walk", 3, 5, 3},                     // only the spin turns
    };
    for (const Row& row : rows) {
        p.setAni(TString(row.ani));
        ASSERT_NE(p.getAni(), nullptr);
        p.setdir(row.dir);
        p.anistep = row.step;
        EXPECT_EQ(p.getAnimatedDir(), row.expected) << row.ani << " dir " << row.dir << " step " << row.step;
    }

    // While the server runs the rules the spin does not turn the body.
    net_test::ServerControlledNetwork network;
    p.setAni("spin");
    p.setdir(3);
    p.anistep = 5;
    EXPECT_EQ(p.getAnimatedDir(), 3);
}

TEST_F(ServerPlayerTest, IdleTimePassesThreeSecondsOnTheSixtyFirstFrameAndTheWalkerStands) {
    world_.animation("idle", 0);
    world_.animation("walk", 2);
    TServerPlayer& p = world_.player();
    p.setAni("walk");
    // Sixty frames must not exceed 3.0 and one more must. With equal steps, a frame therefore
    // counts for more than 3/61 and at most 3/60 of a second.
    for (int frame = 1; frame <= 60; ++frame) p.updateIdle();
    EXPECT_LE(p.idleTime, 3.0);
    EXPECT_EQ(bytes(p.getAni()->name), "walk");
    p.updateIdle();
    EXPECT_GT(p.idleTime, 3.0);
    EXPECT_EQ(bytes(p.getAni()->name), "idle");

    // A move from the server starts the count again.
    p.setAni("walk");
    p.movedFlag = true;
    p.updateIdle();
    EXPECT_EQ(p.idleTime, 0.0);
    EXPECT_EQ(bytes(p.getAni()->name), "walk");
}

TEST_F(ServerPlayerTest, EachMovingKindStandsAsItsStandingAnimation) {
    struct Row {
        const char* moving;
        int kind;
        const char* standing;
    };
    // Walk and push share one standing animation. The last three rows have no standing form and
    // must keep the animation they have.
    const Row rows[] = {
        {"walk", 2, "idle"},           {"push", 6, "idle"},       {"carry", 12, "carrystill"},
        {"hidden", 13, "hiddenstill"}, {"ride", 18, "ridestill"}, {"bomy_walk", 23, "bomy_idle"},
        {"sword", 4, "sword"},         {"spin", 5, "spin"},       {"sit", 0, "sit"},
    };
    // The standing animations are cached before any switch, so that a change by name can find
    // them.
    for (const char* name : {"idle", "carrystill", "hiddenstill", "ridestill", "bomy_idle"})
        world_.animation(name, 0);
    for (const Row& row : rows) world_.animation(row.moving, row.kind);

    TServerPlayer& p = world_.player();
    // A new player has no animation, so the kind must not be read before checking for one.
    p.setStandAnimation();  // no animation: nothing
    EXPECT_EQ(p.getAni(), nullptr);
    for (const Row& row : rows) {
        p.setAni(TString(row.moving));
        ASSERT_NE(p.getAni(), nullptr) << row.moving;
        p.setStandAnimation();
        EXPECT_EQ(bytes(p.getAni()->name), row.standing) << row.moving;
    }
}

TEST_F(ServerPlayerTest, ADeletedPlayerLeavesItsLevelsAndEveryLocalPlayersLists) {
    TServerLevel level(TString("here.kelno"));
    TServerLevel map(TString("world.kmap"));
    TServerPlayer& stays = world_.player(1);
    TServerPlayer& leaves = world_.player(2);
    TList& firstKnown = world_.addLocalPlayer();
    TList& secondKnown = world_.addLocalPlayer();
    for (TServerPlayer* p : {&stays, &leaves}) {
        level.players.add(p);
        map.players.add(p);
        firstKnown.add(p);
        secondKnown.add(p);
        world_.allPlayers.add(p);
    }
    // The deleted player finds its two levels through these pointers. The one that stays has none
    // set: both levels are locals that go when this test returns, before the world frees its
    // remaining players, and a pointer to them would then dangle.
    leaves.level = &level;
    leaves.mapLevel = &map;

    world_.release(leaves);
    const TList* lists[] = {&level.players, &map.players, &firstKnown, &secondKnown, &world_.allPlayers};
    for (const TList* list : lists) {
        ASSERT_EQ(list->count(), 1);
        EXPECT_EQ(list->get(0), &stays);
    }
}

TEST_F(ServerPlayerTest, DeletingEitherSideOfAnAttachmentLeavesNoDanglingLink) {
    TServerPlayer& carrier = world_.player(1);
    TServerPlayer& first = world_.player(2);
    TServerPlayer& second = world_.player(3);
    for (TServerPlayer* passenger : {&first, &second}) {
        // The link and the carrier's list are separate and are filled by hand here; both sides
        // must agree for a deletion on either side to clean up the other.
        passenger->setAttachedTo(&carrier);
        carrier.attachedPlayers.add(passenger);
        passenger->layer = 2;
    }

    // A passenger that goes leaves its carrier's list.
    world_.release(second);
    ASSERT_EQ(carrier.attachedPlayers.count(), 1);
    EXPECT_EQ(carrier.attachedPlayers.get(0), &first);

    // A carrier that goes sets its passengers down first.
    first.attachId = 40;
    world_.release(carrier);
    EXPECT_EQ(first.getAttachedTo(), nullptr);
    EXPECT_EQ(first.attachId, -1);
    EXPECT_EQ(first.layer, 0);
    first.setlocalx(12.0);  // no carrier to read any more
    EXPECT_EQ(first.drawX, 12.0);
}

TEST_F(ServerPlayerTest, DetachOnAPlayerAttachedToNothingOnlyClearsTheAttachId) {
    TServerPlayer& p = world_.player();
    p.attachId = 12;
    p.layer = 3;
    p.detach();
    EXPECT_EQ(p.attachId, -1);
    // The layer goes back to 0 when a carrier lets its passenger go, as in the test above; without
    // a carrier it keeps its value.
    EXPECT_EQ(p.layer, 3);
}

// A client without a connection that keeps what it would send.
using net_test::RecordingClient;

TEST_F(ServerPlayerTest, MutingTellsTheServerOnlyOfAChangeOfAnotherPlayer) {
    TServerPlayer& other = world_.player(200);
    TServerPlayer& local = world_.player(3);
    local.isLocalPlayer = true;

    // Offline the switch is only stored.
    other.setMuted(true);
    EXPECT_TRUE(other.muted);
    // Back to unmuted, or the first switch with a client present would be no change and send
    // nothing.
    other.setMuted(false);

    const TString savedHost = server_change::targetHost;
    server_change::targetHost = TString();  // no server: the client fails at once and stays current
    auto* client = new RecordingClient;
    // Drops whatever was recorded while the client was being set up, so the comparison covers the
    // mute packets alone.
    client->packets.clear();
    other.setMuted(true);
    other.setMuted(true);  // no change, nothing sent
    local.setMuted(true);
    other.setMuted(false);
    EXPECT_TRUE(local.muted);
    // Id 200 is coded as "!h" (33 and 104). The third character is 32 plus the switch: '!' for
    // muted, a space for not muted. The local player's change is stored but adds no packet.
    const std::vector<std::pair<int, std::string>> expected = {{43, "!h!"}, {43, "!h "}};
    EXPECT_EQ(client->packets, expected);
    // The checks since the client was made are EXPECTs, which do not leave the test on failure, so
    // the client is freed and the shared host name restored either way.
    delete client;
    server_change::targetHost = savedHost;
}

}  // namespace

}  // namespace server_player_test
