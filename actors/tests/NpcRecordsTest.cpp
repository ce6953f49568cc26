// NPC attribute records: what each id sets, how much of the record it consumes, and how records
// cut short, too long or with unknown ids end without reading past their end.
//
// With KELNO_NPC_RECORDS_CORPUS set to a folder, the records of the tables below are also
// written there as seeds of fuzz/npc_records.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "actors/TServerNPC.h"
#include "actors/tests/NpcTestWorld.h"
#include "anim/DrawContext.h"
#include "anim/TKelnoAni.h"
#include "anim/hooks.h"
#include "client/SessionState.h"
#include "client/hooks.h"
#include "client/tests/ForwardingPlayerWorld.h"
#include "level/TServerLevel.h"
#include "script/TScriptState.h"
#include "testing/ScopedSeam.h"

namespace npc_records_test {
namespace {

using actors_test::CountingNpc;

// A script state whose joined classes decide whether it handles "playerenters" (event 0): a list
// naming "greeter" does.
class JoiningState : public TScriptState {
public:
    using TScriptState::TScriptState;
    void setJoinedClasses(const TString& list) override {
        lists.push_back(list.text());
        handlesEnter = list.indexOf(TString("greeter")) >= 0;
    }
    bool hasEventHandler(script_event event) override { return event == 0 && handlesEnter; }
    std::vector<std::string> lists;
    bool handlesEnter = false;
};

// A character standing for the value code c (the number c - 32).
char code(int c) {
    return static_cast<char>(c);
}
char num(int value) {
    return static_cast<char>(value + 32);
}
// One entry: the id character and the value characters as given.
std::string entry(int id, const std::string& value = std::string()) {
    return std::string(1, num(id)) + value;
}
// A text value: its length character, then the text.
std::string text(const std::string& value) {
    return std::string(1, num(static_cast<int>(value.size()))) + value;
}
// A text with a two-character length.
std::string longText(const std::string& value) {
    const int n = static_cast<int>(value.size());
    return std::string{num(n / 128), num(n % 128)} + value;
}
std::string number2(int value) {
    return std::string{num(value / 128), num(value % 128)};
}
// Pixel coordinates: twice the pixels, bit 0 for negative values.
std::string pixels(int value) {
    return number2(value < 0 ? (-value) * 2 + 1 : value * 2);
}

// Writes a record as a seed of fuzz/npc_records when KELNO_NPC_RECORDS_CORPUS names a folder.
void writeSeed(const std::string& name, const std::string& record) {
    const char* folder = std::getenv("KELNO_NPC_RECORDS_CORPUS");
    if (!folder || !*folder) return;
    std::string file;
    for (char c : name) file += (std::isalnum(static_cast<unsigned char>(c)) || c == '-') ? c : '_';
    std::ofstream out(std::string(folder) + "/" + file, std::ios::binary);
    out << record;
}

// A fresh NPC that counts its hooks, a local player in the level "start.lvl" (the sparring zone
// and the rider check read them), and the local player's map checks recorded.
class NpcRecords : public ::testing::Test {
protected:
    NpcRecords() {
        localPlayer.level = &level;
        localPlayers().add(&localPlayer);
        current() = this;
    }
    ~NpcRecords() override {
        localPlayers().remove(&localPlayer);
        npc.attachedPlayers.clear();
        current() = nullptr;
    }

    // Applies the record and checks that it was consumed.
    void apply(const std::string& record) {
        TString data(record.data(), static_cast<int>(record.size()));
        npc.applyAttributes(data);
        EXPECT_TRUE(data.isEmpty());
    }

    actors_test::NpcWorld world_;
    TServerLevel& level = world_.level("start.lvl");
    TServerPlayer& localPlayer = world_.player(1);
    CountingNpc& npc = world_.npc<CountingNpc>(7);
    // The player the local player stands for at the local player's seam.
    TPlayer* const localToken = testing_support::playerToken(2);
    std::vector<std::pair<TPlayer*, bool>> mapChecks;

private:
    static NpcRecords*& current() {
        static NpcRecords* instance = nullptr;
        return instance;
    }

    struct MapChecks final : ForwardingPlayerWorld {
        TPlayer* asLocalPlayer(TKelnoVar* object) override {
            if (object && object == &current()->localPlayer) return current()->localToken;
            return next().asLocalPlayer(object);
        }
        void checkMapLevel(TPlayer* player, bool keepPosition) override {
            current()->mapChecks.push_back({player, keepPosition});
        }
    } mapCheckRecorder_;
    ScopedSeam<LocalPlayerWorld> local_{mapCheckRecorder_};
};

TEST_F(NpcRecords, AnEmptyScriptConsumesThreeCharactersAndChangesNothing) {
    apply(entry(1, longText("")) + entry(20, text("bob")));
    EXPECT_EQ(npc.nick, "bob");
    EXPECT_FALSE(level.isSparringZone);
    writeSeed("script_empty", entry(1, longText("")) + entry(20, text("bob")));
}

TEST_F(NpcRecords, OnlyTheSparringScriptsMarkTheLocalPlayersLevel) {
    const struct Case {
        const char* what;
        std::string script;
        bool sparring;
    } cases[] = {
        {"plain", "sparringzone", true},
        {"client side", "//#CLIENTSIDE\xC2\xA7sparringzone", true},
        {"capital", "Sparringzone", false},
        {"longer", "sparringzone;", false},
        {"client side without marker", "//#CLIENTSIDEsparringzone", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        level.isSparringZone = false;
        apply(entry(1, longText(c.script)) + entry(20, text("after")));
        EXPECT_EQ(level.isSparringZone, c.sparring);
        EXPECT_EQ(npc.nick, "after");
        writeSeed(std::string("script_") + c.what, entry(1, longText(c.script)));
    }
}

TEST_F(NpcRecords, CharacterMarkTurnsAnNpcIntoACharacterOnce) {
    npc.isWeapon = true;  // a weapon keeps the area flag, so the record's own effect shows
    npc.image = "sign.png";
    apply(entry(0, text("#c#")));
    EXPECT_TRUE(npc.isCharacter);
    EXPECT_EQ(npc.image, "sign.png");
    EXPECT_EQ(npc.deactivations, 1);
    EXPECT_EQ(npc.activations, 1);
    EXPECT_TRUE(npc.bspPending);

    // Already a character: only the area flag.
    npc.bspPending = false;
    apply(entry(0, text("#c#")));
    EXPECT_TRUE(npc.isCharacter);
    EXPECT_EQ(npc.image, "sign.png");
    EXPECT_EQ(npc.deactivations, 1);
    EXPECT_EQ(npc.activations, 1);
    EXPECT_EQ(npc.setActiveTrue, 0);
    EXPECT_TRUE(npc.bspPending);
    writeSeed("character", entry(0, text("#c#")));
}

TEST_F(NpcRecords, ImageNamesGetTheirDefaultExtensionOnlyWhenBare) {
    const struct Case {
        const char* what;
        std::string record;
        std::function<TString(TServerNPC&)> field;
        const char* expected;
    } cases[] = {
        {"image bare", entry(0, text("sign")), [](TServerNPC& n) { return n.image; }, "sign.gif"},
        {"image capital", entry(0, text("Sign")), [](TServerNPC& n) { return n.image; }, "Sign"},
        {"image extension", entry(0, text("sign.png")), [](TServerNPC& n) { return n.image; }, "sign.png"},
        {"image folder", entry(0, text("a/sign")), [](TServerNPC& n) { return n.image; }, "a/sign"},
        {"head long bare", entry(22, std::string(1, num(104)) + "head"),
         [](TServerNPC& n) { return n.headimg; }, "head.png"},
        {"head long named", entry(22, std::string(1, num(107)) + "hat.gif"),
         [](TServerNPC& n) { return n.headimg; }, "hat.gif"},
        {"head short", entry(22, std::string(1, num(7))), [](TServerNPC& n) { return n.headimg; },
         "head7.png"},
        {"head below zero", entry(22, std::string(1, code(20))), [](TServerNPC& n) { return n.headimg; },
         "head0.png"},
        {"body bare", entry(35, text("body2")), [](TServerNPC& n) { return n.bodyimg; }, "body2.gif"},
        {"sword short", entry(10, std::string(1, num(2))), [](TServerNPC& n) { return n.sword; },
         "sword2.png"},
        {"sword long", entry(10, std::string(1, num(33)) + text("blade")),
         [](TServerNPC& n) { return n.sword; }, "blade.gif"},
        {"shield short", entry(11, std::string(1, num(3))), [](TServerNPC& n) { return n.shield; },
         "shield3.png"},
        {"shield short unknown", entry(11, std::string(1, num(4))), [](TServerNPC& n) { return n.shield; },
         ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        apply(c.record);
        EXPECT_EQ(c.field(npc), c.expected);
        writeSeed(std::string("image_") + c.what, c.record);
    }
}

TEST_F(NpcRecords, WeaponPowersOfTheShortAndTheLongForm) {
    apply(entry(10, std::string(1, num(2))) + entry(11, std::string(1, num(13)) + text("")));
    EXPECT_EQ(npc.getSwordPower(), 2);
    EXPECT_EQ(npc.getShieldPower(), 3);
    EXPECT_EQ(npc.shield, "");
    apply(entry(10, std::string(1, num(35)) + text("")));
    EXPECT_EQ(npc.getSwordPower(), 5);
    EXPECT_EQ(npc.sword, "");
}

TEST_F(NpcRecords, VisibilityFlagsSetTheLayer) {
    const struct Case {
        int value;
        int layer;
    } cases[] = {{32, 3}, {0, 0}, {6, -1}, {2, 1}, {4, -1}, {34, 1}, {1, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        npc.layer = 3;
        apply(entry(13, std::string(1, num(c.value))));
        EXPECT_EQ(npc.layer, c.layer);
        EXPECT_EQ(npc.serverVisible, (c.value & 1) != 0);
        writeSeed("visibility_" + std::to_string(c.value), entry(13, std::string(1, num(c.value))));
    }
}

TEST_F(NpcRecords, ServerVisibilityRunsTheHooksOnlyForActiveNpcs) {
    // Inactive and invisible: made visible without the hooks, then activated.
    npc.visible = false;
    apply(entry(13, std::string(1, num(1))));
    EXPECT_TRUE(npc.visible);
    EXPECT_EQ(npc.activations, 1);  // from the activation, not from the visibility change
    EXPECT_EQ(npc.setActiveTrue, 1);
    EXPECT_TRUE(npc.active);

    // Active: hiding runs onDeactivate once.
    apply(entry(13, std::string(1, num(0))));
    EXPECT_FALSE(npc.visible);
    EXPECT_EQ(npc.deactivations, 1);

    // Local visibility ignores the server.
    npc.localVisibility = true;
    apply(entry(13, std::string(1, num(1))));
    EXPECT_FALSE(npc.visible);
    EXPECT_TRUE(npc.serverVisible);
}

TEST_F(NpcRecords, BlockingFlagsFollowTheServerUnlessBlockingIsLocal) {
    apply(entry(14, std::string(1, num(1 | 2 | 8))));
    EXPECT_TRUE(npc.serverDontBlock);
    EXPECT_TRUE(npc.dontBlock);
    EXPECT_TRUE(npc.canBeCarried);
    EXPECT_FALSE(npc.canBePulled);
    EXPECT_TRUE(npc.canBePushed);
    npc.localBlocking = true;
    apply(entry(14, std::string(1, num(0))));
    EXPECT_FALSE(npc.serverDontBlock);
    EXPECT_TRUE(npc.dontBlock);
}

TEST_F(NpcRecords, HurtDirectionIsTheCodeAroundSixtyFour) {
    const struct Case {
        int c1, c2;
        double dx, dy;
    } cases[] = {{96, 96, 1, 1}, {64, 64, 0, 0}, {32, 32, -1, -1}, {80, 48, 0.5, -0.5}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.c1);
        const std::string record = entry(16, std::string{code(c.c1), code(c.c2)});
        apply(record);
        EXPECT_DOUBLE_EQ(npc.hurtDX, c.dx);
        EXPECT_DOUBLE_EQ(npc.hurtDY, c.dy);
        writeSeed("hurt_" + std::to_string(c.c1), record);
    }
}

TEST_F(NpcRecords, ImagePartIsClampedAndChangesTheArea) {
    npc.isWeapon = true;
    const std::string record = entry(34, number2(20000) + number2(100) + std::string{num(223), num(16)});
    apply(record);
    EXPECT_EQ(npc.imagePart[0], 16000);
    EXPECT_EQ(npc.imagePart[1], 100);
    EXPECT_EQ(npc.imagePart[2], 220);
    EXPECT_EQ(npc.imagePart[3], 16);
    EXPECT_TRUE(npc.bspPending);
    writeSeed("image_part", record);

    // A position below 0 (a code under 32) becomes 0.
    apply(entry(34, std::string{code(0), code(0)} + number2(5) + std::string{num(1), code(10)}));
    EXPECT_EQ(npc.imagePart[0], 0);
    EXPECT_EQ(npc.imagePart[1], 5);
    EXPECT_EQ(npc.imagePart[3], 0);
}

TEST_F(NpcRecords, HeightsHaveARangeOutsideWhichTheNpcHasNone) {
    const struct Case {
        const char* what;
        std::string record;
        bool own;
        double z;
    } cases[] = {
        {"byte 220", entry(43, std::string(1, num(220))), true, 170},
        {"byte 0", entry(43, std::string(1, num(0))), true, -50},
        {"byte 221", entry(43, std::string(1, num(221))), false, 0},
        {"pixels 170", entry(77, pixels(170 * 16)), true, 170},
        {"pixels -50", entry(77, pixels(-50 * 16)), true, -50},
        {"pixels 171", entry(77, pixels(171 * 16)), false, 0},
        {"pixels -51", entry(77, pixels(-51 * 16)), false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        npc.z = 0;
        npc.zGiven = !c.own;
        apply(c.record);
        EXPECT_EQ(npc.zGiven, c.own);
        EXPECT_DOUBLE_EQ(npc.z, c.z);
        writeSeed(std::string("height_") + c.what, c.record);
    }
}

TEST_F(NpcRecords, PositionsInHalfTilesAndPixels) {
    apply(entry(2, std::string(1, num(61))) + entry(3, std::string(1, num(20))));
    EXPECT_DOUBLE_EQ(npc.getlocalx(), 30.5);
    EXPECT_DOUBLE_EQ(npc.getlocaly(), 10);
    apply(entry(75, pixels(-24)) + entry(76, pixels(328)));
    EXPECT_DOUBLE_EQ(npc.getlocalx(), -1.5);
    EXPECT_DOUBLE_EQ(npc.getlocaly(), 20.5);
    writeSeed("positions", entry(2, std::string(1, num(61))) + entry(75, pixels(-24)));
}

TEST_F(NpcRecords, AServerMoveCancelsQueuedMovesSilently) {
    for (int i = 0; i < 3; ++i) npc.moveQueue->add(std::malloc(64));
    apply(entry(2, std::string(1, num(40))));
    EXPECT_EQ(npc.moveQueue->count(), 0);  // the sanitizer sees the records freed
    EXPECT_FALSE(npc.hasEventHandler(static_cast<script_event>(0)));
    EXPECT_EQ(npc.scriptState, nullptr);  // no "movementfinished" was queued

    // The same position cancels too.
    npc.moveQueue->add(std::malloc(64));
    apply(entry(2, std::string(1, num(40))));
    EXPECT_EQ(npc.moveQueue->count(), 0);
}

TEST_F(NpcRecords, CountersShowThePopUpOnlyWhenTheValueChanges) {
    const struct Case {
        const char* what;
        std::string record;
        int kind;
        double value;
    } cases[] = {
        {"kelnats", entry(5, std::string{num(0), num(1), num(2)}), 0, 130},
        {"arrows", entry(6, std::string(1, num(12))), 4, 12},
        {"bombs", entry(7, std::string(1, num(9))), 3, 9},
        {"hearts", entry(4, std::string(1, num(5))), 5, 2.5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        npc.counterFrames = 0;
        npc.counterKind = -1;
        apply(c.record);
        EXPECT_EQ(npc.counterKind, c.kind);
        EXPECT_DOUBLE_EQ(npc.counterValue, c.value);
        EXPECT_EQ(npc.counterFrames, 20);
        npc.counterFrames = 0;
        apply(c.record);
        EXPECT_EQ(npc.counterFrames, 0);
        writeSeed(std::string("counter_") + c.what, c.record);
    }
    // A character shows its hearts instead of the pop-up.
    npc.isCharacter = true;
    apply(entry(4, std::string(1, num(6))));
    EXPECT_EQ(npc.counterFrames, 0);
    EXPECT_EQ(npc.hpShowFrames, 60);
}

TEST_F(NpcRecords, SimpleValuesLandInTheirFields) {
    const std::string record = entry(8, std::string(1, num(3))) + entry(9, std::string(1, num(1))) +
                               entry(15, text("hello")) + entry(17, "abc") +
                               entry(20, text("Bob (Knights)")) + entry(21, text("skip")) +
                               entry(23, std::string(1, num(4))) + entry(32, std::string(1, num(9))) +
                               entry(33, std::string(1, num(150))) + entry(36, text("one")) +
                               entry(44, text("six")) + entry(53, text("ten")) + entry(73, text("thirty")) +
                               entry(19, std::string{num(1), num(2), num(3), num(4), num(5)});
    apply(record);
    EXPECT_EQ(npc.getGlovePower(), 3);
    EXPECT_EQ(npc.chat, "hello");
    EXPECT_EQ(npc.nick, "Bob (Knights)");
    EXPECT_DOUBLE_EQ(npc.saveValues[0], 4);
    EXPECT_DOUBLE_EQ(npc.saveValues[9], 9);
    EXPECT_EQ(npc.getAlignment(), 100);
    EXPECT_EQ(npc.getParamOrAttr(false, 1), "one");
    EXPECT_EQ(npc.getParamOrAttr(false, 6), "six");
    EXPECT_EQ(npc.getParamOrAttr(false, 10), "ten");
    EXPECT_EQ(npc.getParamOrAttr(false, 30), "thirty");
    for (int i = 0; i < 5; ++i) EXPECT_EQ(npc.getColorValue(i), i + 1);
    writeSeed("simple_values", record);

    apply(entry(33, std::string(1, code(20))));
    EXPECT_EQ(npc.getAlignment(), 0);
}

TEST_F(NpcRecords, SpriteJumpsWithinTheDefaultAnimationAndSetsTheDirection) {
    world_.kani.animation("def", 4);
    world_.kani.animation("walk", 4);
    npc.setAni("def");
    apply(entry(18, std::string(1, num(2 * 4 + 3))));
    EXPECT_EQ(npc.anistep, 2);
    EXPECT_EQ(npc.dir, 3);
    apply(entry(18, std::string(1, num(9 * 4 + 1))));  // past the steps: no jump
    EXPECT_EQ(npc.anistep, 2);
    EXPECT_EQ(npc.dir, 1);
    apply(entry(18, std::string(1, code(27))));  // -5: remainder toward zero, not clamped
    EXPECT_EQ(npc.anistep, 2);
    EXPECT_EQ(npc.dir, -1);
    npc.setAni("walk");
    npc.anistep = 0;
    apply(entry(18, std::string(1, num(4))));
    EXPECT_EQ(npc.anistep, 0);
    EXPECT_EQ(npc.dir, 0);
}

TEST_F(NpcRecords, ALocalRiderMakesTheLocalPlayerCheckItsMapLevelOnce) {
    apply(entry(41, std::string(1, num(2))));
    EXPECT_TRUE(mapChecks.empty());
    npc.attachedPlayers.add(&localPlayer);
    apply(entry(41, std::string(1, num(2))) + entry(42, std::string(1, num(3))));
    ASSERT_EQ(mapChecks.size(), 1u);
    EXPECT_EQ(mapChecks[0].first, localToken);
    EXPECT_TRUE(mapChecks[0].second);
    writeSeed("map_cell", entry(41, std::string(1, num(2))) + entry(42, std::string(1, num(3))));
}

TEST_F(NpcRecords, JoinedClassesDeliverPlayerEntersOnlyWhenNewlyHandled) {
    auto* state = new JoiningState(&npc);
    npc.scriptState = state;  // the NPC deletes it
    apply(entry(74, longText("door,sign")));
    apply(entry(74, longText("door,greeter")));
    apply(entry(74, longText("greeter")));
    EXPECT_EQ(state->lists, (std::vector<std::string>{"door,sign", "door,greeter", "greeter"}));
    EXPECT_EQ(npc.builtinEvents, std::vector<int>{0});
    writeSeed("joined_classes", entry(74, longText("door,greeter")));
}

TEST_F(NpcRecords, TheAreaIsRePlacedAfterTheRecordExceptForWeapons) {
    apply(entry(12, text("idle")));
    EXPECT_FALSE(npc.bspPending);
    EXPECT_TRUE(npc.attributesReceived);
    npc.isWeapon = true;
    apply(entry(12, text("idle,a,b")));
    EXPECT_TRUE(npc.bspPending);
}

TEST_F(NpcRecords, ALoneTrailingIdCharacterIsIgnored) {
    npc.setlocalx(5);
    apply(entry(20, text("bob")) + std::string(1, num(2)));
    EXPECT_EQ(npc.nick, "bob");
    EXPECT_DOUBLE_EQ(npc.getlocalx(), 5);
    EXPECT_TRUE(npc.attributesReceived);
    writeSeed("lone_id", entry(20, text("bob")) + std::string(1, num(2)));
}

TEST_F(NpcRecords, IdsOutsideTheTableEndTheRecord) {
    for (int id : {78, 90, 48, 50, 52, -1, -32}) {
        SCOPED_TRACE(id);
        npc.nick = "before";
        const std::string record = std::string(1, code(id + 32)) + "x" + entry(20, text("after"));
        apply(record);
        EXPECT_EQ(npc.nick, "before");
        writeSeed("end_" + std::to_string(id + 32), record);
    }
}

// Values cut short read their missing characters as code 0 (value -32), never past the end.
TEST_F(NpcRecords, ShortValuesReadTheMissingCharactersAsMinusThirtyTwo) {
    apply(entry(5, std::string(1, num(1))));  // 1 * 16384 - 32 * 128 - 32
    EXPECT_EQ(npc.getKelnats(), 12256);
    apply(entry(20, std::string(1, num(10)) + "bob"));  // the length runs past the end
    EXPECT_EQ(npc.nick, "bob");
    apply(entry(16, std::string(1, code(96))));
    EXPECT_DOUBLE_EQ(npc.hurtDX, 1);
    EXPECT_DOUBLE_EQ(npc.hurtDY, -2);
    apply(entry(1, std::string(1, num(100))));  // a script length with its second half missing
    EXPECT_FALSE(level.isSparringZone);
}

// Every id with an empty, a short and an oversized value: every record is consumed without a
// fault, and the NPC takes the next record as usual.
TEST_F(NpcRecords, EveryIdSurvivesEmptyShortAndOversizedValues) {
    const std::vector<std::pair<const char*, std::string>> values = {
        {"empty", ""},
        {"one low", std::string(1, code(0))},
        {"one high", std::string(1, code(255))},
        {"short text", std::string(1, num(90)) + "ab"},
        {"long length", std::string{code(127), code(127)} + "abc"},
        {"high bytes", std::string(8, code(200))},
    };
    for (int id = 0; id <= 77; ++id) {
        for (const auto& [what, value] : values) {
            SCOPED_TRACE(std::to_string(id) + " " + what);
            CountingNpc fresh(7);
            kani_test::KaniWorld::giveValues(fresh);
            double cells[10] = {};
            if (!fresh.saveValues) fresh.saveValues = cells;
            const std::string record = entry(id, value);
            TString data(record.data(), static_cast<int>(record.size()));
            fresh.applyAttributes(data);
            EXPECT_TRUE(data.isEmpty());
            EXPECT_TRUE(fresh.attributesReceived);
            TString next(entry(20, text("ok")).c_str());
            fresh.applyAttributes(next);
            EXPECT_EQ(fresh.nick, "ok");
            if (fresh.saveValues == cells) fresh.saveValues = nullptr;
            kani_test::KaniWorld::dismantle(fresh);
            if (id % 7 == 0) writeSeed("id" + std::to_string(id) + "_" + what, record);
        }
    }
}

std::vector<RectD>* repainted = nullptr;

// What a record repaints: the area the NPC was drawn in and the area it ends up in, once each,
// however many of its setters ran; a record that changes nothing repaints nothing.
class NpcRecordRepaints : public NpcRecords {
protected:
    NpcRecordRepaints() {
        repainted = &rects;
        // The repaints go to the local player.
        world_.setLocalPlayer(&localPlayer);
        // Drawn in the world view before: its repaints are in level tiles.
        npc.viewContext.layerBase = 0;
        npc.imagePart[2] = 32;
        npc.imagePart[3] = 32;
        npc.setlocalx(10);
        npc.setlocaly(12);
        npc.bspPending = false;
        rects.clear();
    }
    ~NpcRecordRepaints() override {
        world_.setLocalPlayer(nullptr);
        repainted = nullptr;
    }

    static RectD asRect(const RectF& r) { return RectD{r.x, r.y, r.width, r.height}; }
    static void expectRect(const RectD& seen, const RectD& expected) {
        EXPECT_DOUBLE_EQ(seen.x, expected.x);
        EXPECT_DOUBLE_EQ(seen.y, expected.y);
        EXPECT_DOUBLE_EQ(seen.width, expected.width);
        EXPECT_DOUBLE_EQ(seen.height, expected.height);
    }

    std::vector<RectD> rects;

private:
    // The local player's view records what it is asked to repaint.
    struct Repaints final : DrawContext {
        void repaintLevelRect(RectD rect) override { repainted->push_back(rect); }
        void repaintScreenRect(RectD rect) override { repainted->push_back(rect); }
    } repaints_;
    struct OwnView final : AnimViews {
        explicit OwnView(DrawContext& view) : view(view) {}
        DrawContext* ownView() override { return &view; }
        DrawContext& view;
    } ownView_{repaints_};
    ScopedSeam<AnimViews> views_{ownView_};
};

TEST_F(NpcRecordRepaints, AMoveRepaintsTheOldAndTheNewAreaOnce) {
    const struct Case {
        const char* what;
        std::string record;
        double x, y, z;
    } cases[] = {
        {"half tiles", entry(2, std::string(1, num(41))) + entry(3, std::string(1, num(30))), 20.5, 15, 0},
        {"pixels and a height",
         entry(75, pixels(96)) + entry(76, pixels(160)) + entry(43, std::string(1, num(52))), 6, 10, 2},
        {"half tiles then pixels", entry(2, std::string(1, num(30))) + entry(75, pixels(400)), 25, 12, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        npc.setlocalx(10);
        npc.setlocaly(12);
        npc.setz(0);
        npc.zGiven = false;
        rects.clear();
        const RectD before = asRect(npc.getVisibleRectangle());
        apply(c.record);
        EXPECT_DOUBLE_EQ(npc.getlocalx(), c.x);
        EXPECT_DOUBLE_EQ(npc.getlocaly(), c.y);
        EXPECT_DOUBLE_EQ(npc.z, c.z);
        EXPECT_FALSE(npc.bspPending);
        ASSERT_EQ(rects.size(), 2u);
        expectRect(rects[0], before);
        expectRect(rects[1], asRect(npc.getVisibleRectangle()));
    }
}

TEST_F(NpcRecordRepaints, WhatChangesNoPlaceRepaintsNothingAndAnAreaChangeOnce) {
    apply(entry(20, text("bob")) + entry(2, std::string(1, num(20))) + entry(33, std::string(1, num(40))));
    EXPECT_TRUE(rects.empty()) << "the same x, a name and an alignment";

    // A new image part re-places the NPC, which repaints the area it now has.
    apply(entry(34, number2(0) + number2(0) + std::string{num(48), num(48)}));
    ASSERT_EQ(rects.size(), 1u);
    expectRect(rects[0], asRect(npc.getVisibleRectangle()));
    EXPECT_FLOAT_EQ(npc.getVisibleRectangle().width, 3.0f);
}

TEST_F(NpcRecordRepaints, ALookThatRepeatsTheImageAndPartRepaintsNothingButANewPartOffsetDoes) {
    npc.image = "sign.png";
    const std::string part = entry(34, number2(0) + number2(16) + std::string{num(32), num(32)});
    const std::string image = entry(0, text("sign.png"));
    apply(part + image);
    ASSERT_EQ(rects.size(), 1u) << "the new part offset is another piece of the image";
    expectRect(rects[0], asRect(npc.getVisibleRectangle()));

    const struct Case {
        const char* what;
        std::string record;
        size_t repaints;
        int partY;
    } cases[] = {
        {"the same part and image", part + image, 0, 16},
        {"the image alone", image, 0, 16},
        {"the same size from another place",
         entry(34, number2(0) + number2(48) + std::string{num(32), num(32)}), 1, 48},
        {"another image", entry(0, text("chest.png")), 1, 48},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        rects.clear();
        apply(c.record);
        EXPECT_EQ(rects.size(), c.repaints);
        EXPECT_EQ(npc.imagePart[1], c.partY);
        EXPECT_FALSE(npc.bspPending);
    }
    EXPECT_EQ(npc.image, "chest.png");
}

TEST_F(NpcRecordRepaints, AWeaponAndMovesOutsideRecordsStillRepaint) {
    // A weapon is not re-placed, but its move is repainted where it was and where it is.
    npc.isWeapon = true;
    const RectD before = asRect(npc.getVisibleRectangle());
    apply(entry(2, std::string(1, num(41))) + entry(3, std::string(1, num(30))));
    ASSERT_EQ(rects.size(), 2u);
    expectRect(rects[0], before);
    expectRect(rects[1], asRect(npc.getVisibleRectangle()));

    // Outside a record every setter repaints before and after, as always.
    rects.clear();
    npc.setlocalx(3);
    npc.setlocaly(4);
    EXPECT_EQ(rects.size(), 4u);
}

// A part moved within the image at its size is another piece of the same area: the NPC keeps its
// place in the level's trees. A part of another size, or one moved after anything that may have
// changed the area since the NPC was last placed (a height), takes the way every change of area
// takes; a weapon, which records never re-place, keeps its place and its pending re-placement.
TEST(NpcRecordPlacement, APartMovedAtItsSizeKeepsThePlaceAndAnyOtherChangeRePlaces) {
    actors_test::NpcWorld world;
    TServerNPC& npc = world.npcAt(10, 20);
    npc.imagePart[2] = 32;
    npc.imagePart[3] = 32;
    npc.updateBSPPosition();
    ASSERT_EQ(npc.visibleTree, world.openLevel.drawTree);
    ASSERT_EQ(npc.shapeTree, world.openLevel.shapeTree);

    const auto part = [](int x, int y, int width, int height) {
        return entry(34, number2(x) + number2(y) + std::string{num(width), num(height)});
    };
    const auto height = [](int z) { return entry(43, std::string(1, num(z + 50))); };
    const struct Case {
        const char* what;
        bool weapon;
        std::vector<std::string> records;
        int tilesWide;  // the drawing tree's rectangle afterwards
        int tilesTop;
        bool pendingAfter;
    } cases[] = {
        {"moved at its size", false, {part(16, 48, 32, 32)}, 2, 20, false},
        {"moved at its size after a height", false, {height(2) + part(0, 0, 32, 32)}, 2, 18, false},
        {"moved at its size before a height", false, {part(16, 0, 32, 32) + height(0)}, 2, 20, false},
        {"a height alone, then moved at its size", false, {height(3), part(0, 16, 32, 32)}, 2, 17, false},
        {"moved at its size by a record that moves the NPC",
         false,
         {part(0, 0, 32, 32) + entry(2, std::string(1, num(23)))},
         3,
         17,
         false},
        {"wider", false, {part(0, 0, 48, 32)}, 4, 17, false},
        {"a weapon's part moved at its size", true, {part(16, 16, 48, 32)}, 4, 17, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        npc.isWeapon = c.weapon;
        const TileRect visibleBefore = npc.visibleTreeRect;
        const TileRect shapeBefore = npc.shapeTreeRect;
        for (const std::string& record : c.records) {
            TString data(record.data(), static_cast<int>(record.size()));
            npc.applyAttributes(data);
        }
        EXPECT_EQ(npc.bspPending, c.pendingAfter);
        EXPECT_EQ(npc.visibleTreeRect.width, c.tilesWide);
        EXPECT_EQ(npc.visibleTreeRect.y, c.tilesTop);
        if (c.weapon) {
            EXPECT_EQ(npc.visibleTreeRect, visibleBefore);
            EXPECT_EQ(npc.shapeTreeRect, shapeBefore);
            continue;
        }
        // The trees hold the areas a fresh placement of the same NPC gives.
        TServerNPC& twin = world.npcAt(npc.getlocalx(), npc.getlocaly(), 90);
        std::copy(std::begin(npc.imagePart), std::end(npc.imagePart), twin.imagePart);
        twin.z = npc.z;
        twin.zGiven = npc.zGiven;
        twin.updateBSPPosition();
        EXPECT_EQ(npc.visibleTree, world.openLevel.drawTree);
        EXPECT_EQ(npc.visibleTreeRect, twin.visibleTreeRect);
        EXPECT_EQ(npc.shapeTreeRect, twin.shapeTreeRect);
        world.release(twin);
    }
    EXPECT_EQ(npc.imagePart[0], 16);
    EXPECT_EQ(npc.imagePart[2], 48);
}

// A server move asks the ground under the NPC's feet: water there takes what it carries, also when
// the record only repeats where the NPC stands.
TEST(NpcRecordWater, AServerMoveIntoOrWithinWaterDropsTheCarrySprite) {
    constexpr int16_t kWaterTile = 264;
    actors_test::NpcWorld world;
    world.openLevel.layerAt(0)->tiles[11 + 64 * 22] = kWaterTile;  // under the feet at (10, 20)
    const struct Case {
        const char* what;
        double startX;
        int xHalf;
        int carry;
    } cases[] = {
        {"into water", 12, 20, -1},
        {"in place in water", 10, 20, -1},
        {"in place on dry ground", 30, 60, 5},
        {"onto dry ground", 32, 60, 5},
    };
    int id = 20;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TServerNPC& npc = world.npcAt(c.startX, 20, id++);
        npc.setCarrySprite(5);
        const std::string record = entry(2, std::string(1, num(c.xHalf))) + entry(3, std::string(1, num(40)));
        TString data(record.data(), static_cast<int>(record.size()));
        npc.applyAttributes(data);
        EXPECT_EQ(npc.getlocalx(), c.xHalf / 2.0);
        EXPECT_EQ(npc.carrySprite, c.carry);
    }
}

}  // namespace
}  // namespace npc_records_test
