// The server's own-attribute runs on the local player: what the player applies itself (and the
// limits and rules it applies them under), what it hands to the base reader and with which
// lengths, what it skips, the carried NPC put down, the one map warp at the end, and runs cut off
// inside a value (read from buffers of exactly the run's size, so ASan sees a read past the end).
//
// With KELNO_OWN_ATTRIBUTES_CORPUS set to a folder, the runs of the tables are also written there as
// seeds of fuzz/own_attributes (whose input is the run itself).
#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "actors/TServerNPC.h"
#include "anim/TKelnoAni.h"
#include "base/THashList.h"
#include "base/TList.h"
#include "base/hooks.h"
#include "client/settings/LoginInfo.h"
#include "net/tests/ServerControlledNetwork.h"
#include "player/TPlayer.h"
#include "player/tests/PlayerEnvironment.h"
#include "player/tests/PlayerLevelsTestWorld.h"
#include "testing/ScopedValue.h"
#include "testing/StringHelpers.h"

// Everything below is local to this file (the tests build in unity batches).
namespace own_attributes_test {

namespace {

using testing_support::bytes;

// An attribute byte: the id or value + 32.
char b(int value) {
    return static_cast<char>(value + 32);
}

// A text attribute: id, length byte, text.
std::string text(int id, const std::string& value) {
    return std::string{b(id), b(static_cast<int>(value.size()))} + value;
}

// The three bytes of an int3 value.
std::string int3(int value) {
    return {b(value >> 14), b((value >> 7) & 127), b(value & 127)};
}

void writeSeed(const std::string& what, const std::string& run) {
    const char* folder = std::getenv("KELNO_OWN_ATTRIBUTES_CORPUS");
    if (!folder || !*folder) return;
    std::string name;
    for (char c : what) name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
    std::ofstream(std::string(folder) + "/" + name, std::ios::binary) << run;
}

// Applies the run from a heap buffer of exactly its size; a named run is also a fuzz seed.
void applyRun(TPlayer& player, const std::string& run, const char* seedName = nullptr) {
    if (seedName) writeSeed(seedName, run);
    auto buffer = std::make_unique<char[]>(run.size());
    std::copy(run.begin(), run.end(), buffer.get());
    player.applyAttributes(buffer.get(), static_cast<int>(run.size()));
}

// Keeps what the player hands to the base reader, one text per attribute.
class RecordingPlayer : public TPlayer {
public:
    RecordingPlayer() : TPlayer(1) {}
    void passAttributes(const char* data, int length) override {
        passed.emplace_back(data, static_cast<size_t>(length));
        TPlayer::passAttributes(data, length);
    }
    std::vector<std::string> passed;
};

class OwnAttributes : public ::testing::Test {
protected:
    player_test::PlayerEnvironment environment;
    RecordingPlayer player;
};

// --- what the player applies itself --------------------------------------------------------------

struct Row {
    const char* name;
    void (*arrange)(RecordingPlayer&);
    std::string run;
    // The run's attribute ids, none of which may be marked changed afterwards.
    std::vector<int> ids;
    void (*check)(RecordingPlayer&);
};

TEST_F(OwnAttributes, ThePlayerAppliesItsOwnAttributesUnderTheirRules) {
    const Row rows[] = {
        {"hearts go down",
         [](RecordingPlayer& p) {
             p.setMaxHP(10);
             p.hp = 5;
         },
         {b(2), b(6)},
         {2},
         [](RecordingPlayer& p) { EXPECT_DOUBLE_EQ(p.getHP(), 3.0); }},
        {"hearts do not go down while swimming",
         [](RecordingPlayer& p) {
             p.setMaxHP(10);
             p.hp = 5;
             p.actionState = ActionState::swimming;
         },
         {b(2), b(6)},
         {2},
         [](RecordingPlayer& p) { EXPECT_DOUBLE_EQ(p.getHP(), 5.0); }},
        {"hearts do not rise with alignment 39",
         [](RecordingPlayer& p) {
             p.setMaxHP(10);
             p.hp = 2;
             p.ap = 39;
         },
         {b(2), b(8)},
         {2},
         [](RecordingPlayer& p) { EXPECT_DOUBLE_EQ(p.getHP(), 2.0); }},
        {"hearts rise with alignment 40",
         [](RecordingPlayer& p) {
             p.setMaxHP(10);
             p.hp = 2;
             p.ap = 40;
         },
         {b(2), b(8)},
         {2},
         [](RecordingPlayer& p) { EXPECT_DOUBLE_EQ(p.getHP(), 4.0); }},
        {"full hearts 0 and 21",
         nullptr,
         {b(1), b(0), b(1), b(21)},
         {1},
         [](RecordingPlayer& p) { EXPECT_EQ(p.getMaxHP(), 3); }},
        {"full hearts 20",
         nullptr,
         {b(1), b(20)},
         {1},
         [](RecordingPlayer& p) { EXPECT_EQ(p.getMaxHP(), 20); }},
        // Three bytes of 255 carry the most: 223 x 16384 + 223 x 128 + 223.
        {"kelnats",
         nullptr,
         std::string{b(3)} + int3(1234567) + b(3) + b(223) + b(223) + b(223),
         {3},
         [](RecordingPlayer& p) { EXPECT_EQ(p.getKelnats(), 3682399); }},
        {"arrows, bombs, magic points and alignment at and past their limits",
         nullptr,
         {b(4), b(99), b(4), b(100), b(5), b(99), b(5), b(100), b(26), b(100), b(26), b(101), b(32), b(100),
          b(32), b(101)},
         {4, 5, 26, 32},
         [](RecordingPlayer& p) {
             EXPECT_EQ(p.getArrows(), 99);
             EXPECT_EQ(p.getBombsCount(), 99);
             EXPECT_EQ(p.getMagicPoints(), 100);
             EXPECT_EQ(p.getAlignment(), 100);
         }},
        {"the alignment shows again",
         [](RecordingPlayer& p) { p.apFrames = -1; },
         {b(32), b(45)},
         {32},
         [](RecordingPlayer& p) { EXPECT_EQ(p.apFrames, 60); }},
        {"x of 10 while attached to an NPC at x 20",
         [](RecordingPlayer& p) {
             static TServerNPC* host = new TServerNPC(1001);
             host->setlocalx(20);
             host->setlocaly(7);
             p.setAttachedTo(host);
         },
         {b(15), b(10), b(16), b(3)},
         {15, 16},
         [](RecordingPlayer& p) {
             EXPECT_DOUBLE_EQ(p.getlocalx(), 25.0);
             EXPECT_DOUBLE_EQ(p.getlocaly(), 8.5);
             p.setAttachedTo(nullptr);
         }},
        // n = 161: 80 sixteenths, negative because n is odd.
        {"precise x of 161 and y of 96",
         nullptr,
         {b(78), b(1), b(33), b(79), b(0), b(96)},
         {78, 79},
         [](RecordingPlayer& p) {
             EXPECT_DOUBLE_EQ(p.getlocalx(), -5.0);
             EXPECT_DOUBLE_EQ(p.getlocaly(), 3.0);
         }},
        {"status bit 8 kills without touching the hearts",
         nullptr,
         {b(18), b(8)},
         {18},
         [](RecordingPlayer& p) {
             EXPECT_EQ(p.playState, PlayState::dead);
             EXPECT_DOUBLE_EQ(p.getHP(), 3.0);
             EXPECT_FALSE(p.male);
             EXPECT_FALSE(p.getWeaponsEnabled());
             EXPECT_FALSE(p.serverStatusFlag);
         }},
        {"status bits 4, 16 and 64",
         nullptr,
         {b(18), b(4 + 16 + 64)},
         {18},
         [](RecordingPlayer& p) {
             EXPECT_EQ(p.playState, PlayState::playing);
             EXPECT_TRUE(p.male);
             EXPECT_TRUE(p.getWeaponsEnabled());
             EXPECT_TRUE(p.serverStatusFlag);
         }},
        {"chat, level name and player id",
         nullptr,
         text(12, "hello") + text(20, "levels/Start.Kelno") + b(14) + b(2) + b(5),
         {12, 20, 14},
         [](RecordingPlayer& p) {
             EXPECT_EQ(bytes(p.chat), "hello");
             EXPECT_EQ(p.chatCountdown, 60);
             EXPECT_EQ(bytes(p.levelName), "start.kelno");
             EXPECT_EQ(p.id, 2 * 128 + 5);
         }},
        {"colours, then the alignment",
         nullptr,
         std::string{b(13), b(1), b(2), b(3), b(4), b(5), b(32), b(77)},
         {13, 32},
         [](RecordingPlayer& p) {
             for (int n = 0; n < 5; ++n) EXPECT_EQ(p.getColorValue(n), n + 1) << n;
             EXPECT_EQ(p.getAlignment(), 77);
         }},
        // Were the colours 2 characters long, the next two would read as alignment 77.
        {"only 4 colour bytes left",
         nullptr,
         {b(13), b(8), b(32), b(77), b(1)},
         {13},
         [](RecordingPlayer& p) {
             EXPECT_NE(p.getColorValue(0), 8);
             EXPECT_EQ(p.getAlignment(), 50);
         }},
        {"glove power and the map cell",
         nullptr,
         {b(6), b(3), b(43), b(2), b(44), b(1)},
         {6, 43, 44},
         [](RecordingPlayer& p) {
             EXPECT_EQ(p.getGlovePower(), 3);
             EXPECT_EQ(p.mapLevelX, 2);
             EXPECT_EQ(p.mapLevelY, 1);
         }},
        // Passing over the ids the player does not keep; the put-down of 24 marks 19 after it came.
        {"a carried NPC put down marks nothing of the run",
         [](RecordingPlayer& p) {
             // Offline the put-down deletes it.
             p.carriedNPC = new TServerNPC(1002);
             p.carrying = true;
         },
         std::string{b(19), b(50), b(24)} + int3(0),
         {19, 24},
         [](RecordingPlayer& p) {
             EXPECT_FALSE(p.carrying);
             EXPECT_EQ(p.carriedNPC, nullptr);
         }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        RecordingPlayer fresh;
        if (row.arrange) row.arrange(fresh);
        fresh.changedFlags.fill(false);
        applyRun(fresh, row.run, row.name);
        row.check(fresh);
        for (int id : row.ids) EXPECT_FALSE(fresh.isChanged(id)) << id;
    }
}

TEST_F(OwnAttributes, TheNickStaysAndTheLoginRecordGetsItWithoutStarsOnAGameServerOnly) {
    ScopedValue<TString> server(currentServerName());
    currentServerName() = TString("Main");
    player.apFrames = -1;
    applyRun(player, text(0, "**Bob") + b(32) + b(77), "nick");
    EXPECT_EQ(bytes(player.nick), "**Bob");
    EXPECT_EQ(bytes(loginNickname()), "Bob");
    EXPECT_EQ(player.apFrames, 60);
    EXPECT_EQ(player.getAlignment(), 77);
    EXPECT_FALSE(player.isChanged(0));

    for (const char* other : {"Offline", "loginserver"}) {
        SCOPED_TRACE(other);
        currentServerName() = TString(other);
        applyRun(player, text(0, "*Ann"));
        EXPECT_EQ(bytes(player.nick), "*Ann");
        EXPECT_EQ(bytes(loginNickname()), "Bob");
    }
}

TEST_F(OwnAttributes, TheCarriedNPCStaysWhileTheServerMovesThePlayer) {
    auto* carried = new TServerNPC(1003);
    player.carriedNPC = carried;
    player.carrying = true;
    {
        net_test::ServerControlledNetwork network;
        applyRun(player, std::string{b(24)} + int3(5));
        EXPECT_EQ(player.carriedNPC, carried);
    }
    // Its own id, and an id cut off by the run's end, put nothing down either.
    applyRun(player, std::string{b(24)} + int3(1003));
    applyRun(player, std::string{b(24), b(0), b(7)});
    EXPECT_EQ(player.carriedNPC, carried);
    EXPECT_TRUE(player.carrying);
    player.carriedNPC = nullptr;
    delete carried;
}

// --- what goes to the base reader, and with which lengths ----------------------------------------

// A run of every id 0 to 82 in order, built piece by piece with the pieces the base reader must
// get. Texts hold bytes that read as attributes, so that any wrong length changes the alignment.
struct EveryId {
    std::string run;
    std::vector<std::string> passed;

    void own(const std::string& piece) { run += piece; }
    void pass(const std::string& piece) {
        run += piece;
        passed.push_back(piece);
    }
    void skip(const std::string& piece) { run += piece; }
};

std::string decoy(int length) {
    std::string out;
    for (int i = 0; i < length; ++i) out += (i % 2 == 0) ? b(32) : b(9);
    return out;
}

EveryId everyId() {
    EveryId e;
    e.own(text(0, "Bob"));
    e.own({b(1), b(5)});
    e.own({b(2), b(6)});
    e.own(std::string{b(3)} + int3(100));
    e.own({b(4), b(3)});
    e.own({b(5), b(4)});
    e.own({b(6), b(1)});
    e.skip({b(7), b(32)});
    e.pass(std::string{b(8), b(20), b(5)} + "s.png");
    e.pass(std::string{b(9), b(15), b(3)} + decoy(3));
    e.pass(text(10, "walk"));
    e.pass(std::string{b(11), b(106)} + "h1.png");
    e.own(text(12, "hi"));
    e.own({b(13), b(1), b(2), b(3), b(4), b(5)});
    e.own({b(14), b(0), b(9)});
    e.own({b(15), b(60)});
    e.own({b(16), b(62)});
    e.pass({b(17), b(3)});
    e.own({b(18), b(16)});
    e.pass({b(19), b(65)});
    e.own(text(20, "start.kelno"));
    e.skip(text(21, decoy(4)));
    e.skip({b(22), b(32)});
    e.pass({b(23), b(1), b(32), b(9), b(32), b(9)});
    e.own(std::string{b(24)} + int3(7));
    e.skip({b(25), b(32), b(9)});
    for (int id = 27; id <= 29; ++id) e.skip(std::string{b(id)} + decoy(3));
    e.skip(std::string{b(30)} + decoy(5));
    e.skip(std::string{b(31)} + decoy(3));
    e.own({b(32), b(60)});
    e.skip({b(33), b(32)});
    e.pass(text(34, decoy(2)));
    e.pass(text(35, "guild"));
    e.pass(std::string{b(36)} + decoy(3));
    for (int id = 37; id <= 41; ++id) e.pass(text(id, decoy(id - 36)));
    e.pass(std::string{b(42)} + decoy(4));
    e.own({b(43), b(0)});
    e.own({b(44), b(0)});
    e.pass({b(45), b(32)});
    for (int id = 46; id <= 49; ++id) e.pass(text(id, decoy(id - 45)));
    e.skip({b(50), b(32)});
    e.skip({b(51), b(32)});
    e.skip(text(52, decoy(5)));
    e.skip({b(53), b(32)});
    for (int id = 54; id <= 74; ++id) e.pass(text(id, decoy(id % 4)));
    for (int id = 75; id <= 77; ++id) e.skip({b(id), b(32)});
    e.own({b(78), b(0), b(64)});
    e.own({b(79), b(0), b(66)});
    e.pass({b(80), b(32), b(9)});
    e.pass({b(81), b(32)});
    e.pass(text(82, decoy(6)));
    e.own({b(32), b(77)});
    return e;
}

TEST_F(OwnAttributes, EveryIdTakesItsLengthAndTheForeignOnesReachTheBaseReaderWhole) {
    const EveryId e = everyId();
    applyRun(player, e.run, "every id");
    EXPECT_EQ(player.getAlignment(), 77);
    EXPECT_EQ(player.passed, e.passed);
    EXPECT_EQ(bytes(player.nick), "Bob");
    EXPECT_EQ(bytes(player.chat), "hi");
    EXPECT_EQ(bytes(player.levelName), "start.kelno");
    for (int id = 0; id < TPlayer::kAttributeCount; ++id) EXPECT_FALSE(player.isChanged(id)) << id;
}

TEST_F(OwnAttributes, ShortFormsNegativeLengthsAndUnknownIdsTakeTheirLengths) {
    struct Case {
        const char* name;
        std::string attribute;
        // What reaches the base reader; empty: nothing.
        std::string passed;
    } cases[] = {
        {"sword below power 10", {b(8), b(9)}, {b(8), b(9)}},
        {"shield below power 10", {b(9), b(2)}, {b(9), b(2)}},
        {"sword image with a negative length", {b(8), b(10), b(-5)}, {b(8), b(10), b(-5)}},
        {"head below 100", {b(11), b(99)}, {b(11), b(99)}},
        {"head image of no characters", {b(11), b(100)}, {b(11), b(100)}},
        {"text with a negative length", {b(10), b(-1)}, {b(10), b(-1)}},
        {"horse of value 0 is skipped", {b(23), b(0)}, ""},
        {"ignored text with a negative length", {b(21), b(-20)}, ""},
        {"an id past 82", {b(83), b(32)}, ""},
        {"an id below 0", {b(-5), b(32)}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        player.passed.clear();
        player.setAlignment(50);
        applyRun(player, c.attribute + b(32) + b(77), c.name);
        EXPECT_EQ(player.getAlignment(), 77);
        EXPECT_EQ(player.passed, c.passed.empty() ? std::vector<std::string>{} : std::vector{c.passed});
    }
}

// --- runs cut off inside a value ------------------------------------------------------------------

TEST_F(OwnAttributes, ARunCutInsideAValueReadsTheMissingBytesAsByteZeroAndEnds) {
    struct Case {
        const char* name;
        std::string run;
        void (*check)(RecordingPlayer&);
    } cases[] = {
        // 1 x 16384 - 32 x 128 - 32.
        {"kelnats", {b(3), b(1)}, [](RecordingPlayer& p) { EXPECT_EQ(p.getKelnats(), 12256); }},
        // 1 x 128 - 32 = 96: 48 sixteenths.
        {"precise x", {b(78), b(1)}, [](RecordingPlayer& p) { EXPECT_DOUBLE_EQ(p.getlocalx(), 3.0); }},
        {"player id", {b(14), b(1)}, [](RecordingPlayer& p) { EXPECT_EQ(p.id, 96); }},
        {"a chat text longer than the run", std::string{b(12), b(40)} + "hi",
         [](RecordingPlayer& p) { EXPECT_EQ(bytes(p.chat), "hi"); }},
        {"a nick of a negative length",
         {b(0), b(-1)},
         [](RecordingPlayer& p) { EXPECT_EQ(bytes(p.nick), ""); }},
        {"an ignored value", {b(30), b(1), b(2)}, [](RecordingPlayer& p) { EXPECT_TRUE(p.passed.empty()); }},
        {"a lone id", {b(32)}, [](RecordingPlayer& p) { EXPECT_EQ(p.getAlignment(), 50); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingPlayer fresh;
        fresh.nick = TString("Kel");
        applyRun(fresh, c.run, c.name);
        c.check(fresh);
    }
    // A foreign attribute cut off reaches the base reader as far as the run goes: a text, an
    // image name without its length byte, a head image, a fixed value.
    const struct {
        const char* name;
        std::string run;
    } foreign[] = {{"cut text", std::string{b(10), b(30)} + "ab"},
                   {"cut sword image", {b(8), b(20)}},
                   {"cut head image", std::string{b(11), b(110)} + "a"},
                   {"cut fixed value", {b(42), b(1), b(2)}}};
    for (const auto& [name, run] : foreign) {
        SCOPED_TRACE(name);
        RecordingPlayer fresh;
        applyRun(fresh, run, name);
        EXPECT_EQ(fresh.passed, std::vector<std::string>{run});
    }
    // Every prefix of the every-id run: no read past its end.
    const std::string whole = everyId().run;
    for (size_t n = 0; n <= whole.size(); ++n) applyRun(player, whole.substr(0, n));
}

// --- the map warp and the carried NPC in a world of levels -------------------------------------

class OwnAttributesInLevels : public player_levels_test::OfflineWorld {
protected:
    void SetUp() override {
        OfflineWorld::SetUp();
        for (const char* name : {"b.kelno", "c.kelno", "d.kelno"})
            addFile(name, player_levels_test::textLevel({}));
        home = loadedLevel("home.kelno");
    }
    player_test::PlayerEnvironment environment;
    TServerLevel* home = nullptr;
};

TEST_F(OwnAttributesInLevels, MapColumnAndRowWarpOnceAtTheEndOfTheRun) {
    TServerLevel* map = worldMap("world.kmap", 2, 2, {"home.kelno", "b.kelno", "c.kelno", "d.kelno"});
    home->map = map;
    place(home, 10, 20, 2);
    player.currentMap = map;
    goOnline();

    // The cell between (1, 0) would be b.kelno.
    applyRun(player, {b(43), b(1), b(15), b(8), b(44), b(1)});
    const auto requests = warpRequests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].level, "d.kelno");
    EXPECT_DOUBLE_EQ(requests[0].x, 4);
    EXPECT_DOUBLE_EQ(requests[0].y, 20);
    EXPECT_FALSE(player.isChanged(43));
    EXPECT_FALSE(player.isChanged(44));
    player.currentMap = nullptr;
}

TEST_F(OwnAttributesInLevels, ACarriedNPCGoesBackIntoTheLevelOnlineAndIsDeletedOffline) {
    player_test::PlayerEnvironment::idleLoads = true;
    place(home, 10, 20, 2);

    goOnline();
    TServerNPC kept(1004);
    kept.setActive(false);
    player.carriedNPC = &kept;
    player.carrying = true;
    player.changedFlags.fill(false);
    applyRun(player, std::string{b(24)} + int3(1005));
    EXPECT_EQ(player.carriedNPC, nullptr);
    EXPECT_FALSE(player.carrying);
    EXPECT_TRUE(player.isChanged(19));
    EXPECT_FALSE(player.isChanged(24));
    EXPECT_EQ(kept.level, home);
    EXPECT_TRUE(kept.isActive());
    ASSERT_NE(player.getAni(), nullptr);
    EXPECT_EQ(bytes(player.getAni()->name), "idle");
    kept.setLevel(nullptr);

    client.reset();
    auto* gone = new TServerNPC(1006);
    npcList().add(gone);
    npcTable().addHashed(gone, 1006);
    player.carriedNPC = gone;
    player.carrying = true;
    applyRun(player, std::string{b(24)} + int3(0));
    EXPECT_EQ(player.carriedNPC, nullptr);
    EXPECT_EQ(npcList().indexOf(gone), -1);
    EXPECT_EQ(npcTable().findByHash(1006), nullptr);
}

}  // namespace

}  // namespace own_attributes_test
