// The world queries of the running NPC's script on a real text level with the local player, an
// NPC and a weapon: walls and water, who stands where, levels and maps by name, attachment
// origins, the host's ground, the shot being handled, tile definitions, the screenshot request;
// and a weapon running world_queries.kasm, whose printed lines must equal world_queries.golden.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "actors/TServerNPC.h"
#include "actors/TServerWeapon.h"
#include "base/TByteBuffer.h"
#include "base/TList.h"
#include "base/hooks.h"
#include "client/SessionState.h"
#include "graphics/TFont.h"
#include "level/TServerLevel.h"
#include "level/TileDefinitions.h"
#include "level/TileTypes.h"
#include "player/TPlayer.h"
#include "script/TScriptMachine.h"
#include "script/TScriptProperty.h"
#include "script/TScriptUniverse.h"
#include "script/TScriptUniverseProperties.h"
#include "script/hooks.h"
#include "testing/LogCapture.h"
#include "testing/ScopedSeam.h"
#include "testing/ScopedValue.h"
#include "testing/TempDir.h"
#include "testing/script/TestUniverse.h"
#include "tools/kasm/Kasm.h"

// Everything below is local to this file (the tests build in unity batches).
namespace world_query_functions_test {

namespace {

// Binary mode keeps the bytes as stored, so line ends compare exactly. A file that can't be opened
// gives an empty string rather than an error, which is why the golden test asserts that its source
// isn't empty.
std::string fileText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Goes straight to the native function behind a script name, without compiling or running a
// script. An unknown name fails the test but still returns a default value, so the remaining
// checks run.
TNativeValue call(const char* name, const std::vector<TNativeValue>& args) {
    TScriptProperty* entry = TScriptUniverseProperties::get()->findProperty(name);
    if (!entry || !entry->function) {
        ADD_FAILURE() << "no global function " << name;
        return {};
    }
    return entry->function(args);
}

// The variable is read with no object, so what it answers depends on globals such as currentNPC,
// which the test sets first. No test expects -99, so a missing variable also fails the comparison
// at the call.
double read(const char* name) {
    TScriptProperty* entry = TScriptUniverseProperties::get()->findProperty(name);
    if (!entry) {
        ADD_FAILURE() << "no global variable " << name;
        return -99;
    }
    return entry->readFloat(nullptr);
}

TNativeValue num(double value) {
    return TNativeValue::ofNumber(value);
}
TNativeValue text(const char* value) {
    return TNativeValue::ofText(TString(value));
}

const char* const kLiberationSans = "/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf";

// Walls in row 5 and water in row 20, each from x 8 to 11; open ground elsewhere. Tile 2 is a
// wall and 264 water in the kind-0 table.
const char* const kLevelText =
    "KLEVNW01\n"
    "BOARD 8 5 4 0 ACACACAC\n"
    "BOARD 8 20 4 0 EIEIEIEI\n";

// The player is a member of the fixture, while the level and the NPC are heap objects released
// through the level lists. The global lists and the player therefore hold pointers to each other's
// objects, and TearDown has to undo these links before anything is freed.
class WorldQueries : public ::testing::Test {
protected:
    void SetUp() override {
        universe_.open();
        machineServices().initScripting();
        // Fixes the tile table the level text is written for; under another kind tiles 2 and 264
        // need not be wall and water. savedKind_ puts the previous kind back when the fixture is
        // destroyed.
        tilesetType = 0;
        savedFonts_ = systemFontLookup;
        // Every font name and style resolves to the same file, so the tests don't depend on which
        // fonts the system would choose.
        systemFontLookup = [](const TString&, const TString&) { return TString(kLiberationSans); };
        clearFonts();

        level = new TServerLevel(TString("world.nw"));
        TByteBuffer buffer;
        buffer.data = TString(kLevelText);
        buffer.size = buffer.data.length();
        // Each pair of letters is one tile number in base 64: AC is 0 * 64 + 2 = 2, EI is 4 * 64 +
        // 8 = 264. Eight letters make the four tiles from x 8 to 11.
        level->loadTextLevel(&buffer);
        // From here the list holds the level, and clearLevelLists in TearDown releases it; no test
        // deletes it.
        levelList().add(level);

        player.level = level;
        player.levelGrid[4] = level;
        player.setlocalx(30);
        player.setlocaly(30);
        // The list gets the address of a fixture member, so TearDown must take it out before the
        // fixture goes away.
        localPlayers().insert(0, &player);

        // The level owns its NPCs: they go with clearLevelLists.
        npc = new TServerNPC(5);
        npc->setLevel(level);
        // The origin test reads this 40, 40 back as the position of the player's host. It differs
        // from the player's own 30, 30, so the two can't be confused.
        npc->setlocalx(40);
        npc->setlocaly(40);
    }
    // Order matters: the current objects and the player's level pointers are cleared first,
    // because clearLevelLists then frees the level and its NPCs while the player lives on until
    // the fixture is destroyed. The universe is closed last.
    void TearDown() override {
        currentNPC = nullptr;
        currentPlayer = nullptr;
        localPlayers().remove(&player);
        player.levelGrid[4] = nullptr;
        player.level = nullptr;
        clearLevelLists();
        clearFonts();
        systemFontLookup = savedFonts_;
        universe_.close();
    }

    // Gives the player a weapon named Probe and loads the assembled code into it. Returns null
    // only when no weapon came back, so callers assert on it; an assembly error is reported here
    // without stopping the test.
    TServerWeapon* weaponWithCode(const std::string& code) {
        auto* weapon = dynamic_cast<TServerWeapon*>(player.addWeapon(TString("Probe"), TString()));
        EXPECT_NE(weapon, nullptr);
        if (!weapon) return nullptr;
        const kasm::AssembleResult assembled = kasm::assemble(code);
        EXPECT_TRUE(assembled.ok) << assembled.error;
        weapon->loadCompiledScript(assembled.code());
        // Its first events (created, playerenters) run before the test asks anything.
        weapon->processEvents();
        return weapon;
    }

    testing_support::TestUniverse universe_;
    TServerLevel* level = nullptr;
    TServerNPC* npc = nullptr;
    TPlayer player{1};

private:
    ScopedValue<int32_t> savedKind_{tilesetType};
    SystemFontLookup savedFonts_ = nullptr;
};

TEST_F(WorldQueries, WaterWallsAndWhoStandsWhere) {
    struct Row {
        const char* name;
        bool withNpc;
        const char* function;
        std::vector<TNativeValue> args;
        double expected;
    };
    // Points are in tiles: (9, 20) lies in the water, (9, 5) in the wall, and x 20 is well past
    // the wall's end at 11. testplayer answers an index, so 0 means the first local player and -1
    // nobody.
    const std::vector<Row> rows = {
        {"onwater2 of width 0 is false over water", true, "onwater2", {num(9), num(20), num(0), num(1)}, 0},
        {"onwater2 over water", true, "onwater2", {num(9), num(20), num(1), num(1)}, 1},
        {"onwater over water", true, "onwater", {num(9), num(20)}, 1},
        {"onwater without a current NPC", false, "onwater", {num(9), num(20)}, 0},
        {"onwall on a wall", true, "onwall", {num(9), num(5)}, 1},
        {"onwall2 beside it", true, "onwall2", {num(20), num(5), num(1), num(1)}, 0},
        {"testplayer at the local player", true, "testplayer", {num(31), num(31)}, 0},
        {"testplayer at an empty spot", true, "testplayer", {num(50), num(10)}, -1},
        {"testplayer without a current NPC", false, "testplayer", {num(31), num(31)}, -1},
        {"getz on a flat level", true, "getz", {num(3), num(3)}, 0},
    };
    for (const Row& row : rows) {
        // Set anew for every row, so a row without an NPC doesn't inherit the one from the row
        // before.
        currentNPC = row.withNpc ? static_cast<TKelnoVar*>(npc) : nullptr;
        const TNativeValue result = call(row.function, row.args);
        // The functions answer either a floating number, marked 'd', or an integer, each in its
        // own field; both are brought to double for one comparison.
        const double value = result.letter == 'd' ? result.asNumber() : static_cast<double>(result.integer);
        EXPECT_EQ(value, row.expected) << row.name;
    }
}

TEST_F(WorldQueries, GetzAsksTheHostInHostedMode) {
    struct Host final : HostProgram {
        double getGroundHeight(double x, double y) override {
            asked.push_back(x);
            asked.push_back(y);
            return 7.5;
        }
        std::vector<double> asked;
    } host;
    ScopedValue<bool> hosted{hostState().hostedMode};
    hostState().hostedMode = true;
    {
        // The base class stands for a host without its own ground height. The inner scope ends its
        // seam before the recording host is installed.
        HostProgram plain;
        ScopedSeam<HostProgram> without{plain};
        EXPECT_EQ(call("getz", {num(1), num(2)}).asNumber(), 0.0) << "no hook: 0";
    }
    ScopedSeam<HostProgram> with{host};
    EXPECT_EQ(call("getz", {num(1), num(2)}).asNumber(), 7.5);
    // Exactly two entries also show that getz asked the host once, with x before y.
    EXPECT_EQ(host.asked, (std::vector<double>{1, 2}));
}

TEST_F(WorldQueries, FindlevelComparesTheNamePartWithoutCase) {
    auto* map = new TServerLevel(TString("world.kmap"));
    map->isMap = true;
    mapList().add(map);
    struct Row {
        const char* name;
        const char* asked;
        TKelnoVar* expected;
    };
    // The folder is ignored and case folded, so Maps/World.KMAP matches world.kmap. The map and
    // the level share the name world, and only the extension tells them apart.
    const Row rows[] = {
        {"a map by a mixed-case path", "Maps/World.KMAP", map},
        {"a level by its name", "levels/WORLD.nw", level},
        {"nothing by that name", "other.nw", nullptr},
        {"an empty name", "", nullptr},
    };
    for (const Row& row : rows)
        EXPECT_EQ(call("findlevel", {text(row.asked)}).asObject(), row.expected) << row.name;
}

TEST_F(WorldQueries, FindnpcbyidOfflineSearchesTheUniversesNpcs) {
    TList* npcs = universe_.get()->npcs;
    ASSERT_NE(npcs, nullptr);
    // Being in a level doesn't put the NPC in this list, so the test adds it. The level still owns
    // it, and it is removed again below so that no pointer stays behind when TearDown frees it.
    npcs->add(npc);
    EXPECT_EQ(call("findnpcbyid", {TNativeValue::ofInt(5)}).asObject(), npc);
    EXPECT_EQ(call("findnpcbyid", {TNativeValue::ofInt(6)}).asObject(), nullptr);
    npcs->remove(npc);
    EXPECT_EQ(call("findnpcbyid", {TNativeValue::ofInt(5)}).asObject(), nullptr) << "not in the list";
}

TEST_F(WorldQueries, LevelOriginIsTheHostsPositionAndZeroUnattached) {
    currentNPC = npc;
    EXPECT_EQ(read("levelorgx"), 0) << "an NPC attached to nothing";
    EXPECT_EQ(read("levelorgy"), 0);

    // A script that only returns 0: the weapon just has to exist as the current object.
    TServerWeapon* weapon = weaponWithCode("pushn 0\nret");
    ASSERT_NE(weapon, nullptr);
    currentNPC = weapon;
    EXPECT_EQ(read("levelorgx"), 0) << "a weapon whose player is attached to nothing";
    player.attachToObject(npc);
    ASSERT_EQ(player.getAttachedTo(), npc);
    EXPECT_EQ(read("levelorgx"), 40) << "a weapon: the x of the local player's host";
    EXPECT_EQ(read("levelorgy"), 40);
    currentNPC = nullptr;
    EXPECT_EQ(read("levelorgx"), 0) << "no current NPC";
    // The host is freed in TearDown before the player is destroyed, so the attachment must end
    // here.
    player.detach();
}

// The weights give each variable its own decimal digit, so one number shows all three: a player's
// shot reads 100 + 10 + 0 = 110, another's 100 + 0 + 1 = 101.
TEST_F(WorldQueries, ShotVariablesFollowTheRunningWasshotCall) {
    // Main code that keeps what the three variables read during each event.
    // seen = 100 wasshooted + 10 shotbyplayer + shotbybaddy; the main code runs for both built-in
    // events.
    const kasm::AssembleResult code = kasm::assemble(R"(
            this
            name "seen"
            member
            name "wasshooted"
            num
            pushn 100
            mul
            name "shotbyplayer"
            num
            pushn 10
            mul
            add
            name "shotbybaddy"
            num
            add
            assign
            pushn 0
            ret
            .events wasshot washit)");
    ASSERT_TRUE(code.ok) << code.error;
    npc->name = "target";
    universe_.get()->addObject(npc);
    npc->loadCompiledScript(code.code());
    npc->processEvents();
    // Sets who fired, hands the event over and lets processEvents run the main code before seen is
    // read. The sum can't be negative, so -1 means the script never stored it.
    const auto seenDuring = [&](const char* event, bool byPlayer) {
        npc->shotByPlayer = byPlayer;
        npc->receiveEvent(TString(), TString(event), nullptr);
        npc->processEvents();
        TKelnoVar* seen = npc->findVar(TString("seen"));
        return seen ? seen->readFloat() : -1.0;
    };
    EXPECT_EQ(seenDuring("wasshot", true), 110);
    EXPECT_EQ(seenDuring("wasshot", false), 101);
    // The previous call left 101 in seen, so 0 proves that the code ran again and that washit
    // doesn't count as a shot, even with shotByPlayer set.
    EXPECT_EQ(seenDuring("washit", true), 0);
    // Outside any run nothing is being handled.
    currentNPC = npc;
    EXPECT_EQ(read("wasshooted"), 0);
    EXPECT_EQ(read("shotbybaddy"), 0);
    universe_.get()->removeObject(npc);
}

TEST_F(WorldQueries, TileDefinitionsAndTheScreenshotRequest) {
    // The definitions are global and the empty prefix below wipes them all, so a copy is kept to
    // put back.
    std::vector<tiledefs::TTileDefinition> saved = tiledefs::tileDefinitions;
    call("addtiledef", {text("pics2.png"), text("world"), TNativeValue::ofInt(1)});
    call("addtiledef2", {text("over.png"), text("cave"), TNativeValue::ofInt(32), TNativeValue::ofInt(48)});
    ASSERT_EQ(tiledefs::tileDefinitions.size(), saved.size() + 2);
    EXPECT_EQ(tiledefs::tileDefinitions.back().kind, tiledefs::kOverlayKind);
    EXPECT_EQ(tiledefs::tileDefinitions.back().x, 32);
    call("removetiledefs", {text("")});
    EXPECT_TRUE(tiledefs::tileDefinitions.empty()) << "an empty prefix removes every rule";
    tiledefs::tileDefinitions = saved;

    // No screenshot is taken on this platform: whatever the name, no file appears.
    testing_support::TempDir folder;
    const std::string before = folder.path();
    for (const char* name : {"shot.bmp", "shot.png", "../shot.png", "/tmp/shot.png"}) {
        const std::string path = folder.path() + "/" + name;
        call("makeScreenShot2", {TNativeValue::ofText(TString(path.c_str())), TNativeValue::ofInt(1), num(0),
                                 num(0), num(1), TNativeValue::ofInt(32), TNativeValue::ofInt(32)});
    }
    EXPECT_TRUE(std::filesystem::is_empty(folder.path()));
}

TEST_F(WorldQueries, AWeaponPrintsWhatTheGoldenTextHolds) {
    const std::string source = fileText(KELNO_TEST_SOURCE_DIR "/world_queries.kasm");
    ASSERT_FALSE(source.empty());
    TServerWeapon* weapon = weaponWithCode(source);
    ASSERT_NE(weapon, nullptr);
    // Capturing starts after the weapon's first events have run, so only what the probe event
    // echoes is compared.
    testing_support::LogCapture log;
    weapon->receiveEvent(TString(), TString("probe"), nullptr);
    weapon->processEvents();
    std::string printed;
    // Every line gets a newline, the last one too, so the golden text must end with one.
    for (const std::string& line : log.texts("echo")) printed += line + "\n";
    EXPECT_EQ(printed, fileText(KELNO_TEST_SOURCE_DIR "/world_queries.golden"));
}

}  // namespace

}  // namespace world_query_functions_test
