/*
 * Checks the two random generators, MRandomLCG and MRandomR250, their script classes, and the
 * functions that draw numbers from a range. Sequences are held against fixed values or against
 * reference versions written here in 64-bit arithmetic. The script tests make generators by type
 * name and reach them through property tables, as scripts do. Integer and float ranges draw from
 * one global generator whose state carries over between tests, so tests that expect exact values
 * seed it first; randomDouble has a source of its own. Default seeds depend on every generator
 * made earlier in the process, so the last test starts this program again to see the first ones.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <limits>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "base/hooks.h"
#include "script/TObjectCreator.h"
#include "script/TProperties.h"
#include "script/TScriptProperty.h"
#include "script/TScriptUniverse.h"
#include "script/hooks.h"
#include "scriptlib/Install.h"
#include "scriptlib/LibraryRand.h"
#include "scriptlib/MRandomGeneratorProperties.h"
#include "scriptlib/MRandomLCG.h"
#include "scriptlib/MRandomR250.h"
#include "scriptlib/RandomGenerators.h"
#include "testing/ScopedSeam.h"
#include "testing/TempDir.h"
#include "vm/TVarHandle.h"
#include "vm/hooks.h"

extern char** environ;

namespace {

constexpr int64_t modulus = 2147483647;

std::string str(const TString& text) {
    return std::string(text.text(), text.length());
}

// A generator made the way scripts make one: by type name.
std::unique_ptr<TKelnoVar> makeByType(const char* typeName, const char* name) {
    TObjectCreator* creator = TObjectCreator::find(typeName);
    return std::unique_ptr<TKelnoVar>(creator ? creator->function(name) : nullptr);
}

TScriptProperty* entryOf(TKelnoVar* obj, const char* name) {
    // Inherited entries such as seed are found only once the tables are linked to their parents,
    // so this has to come before the lookup.
    TProperties::resolveAllParents();
    return obj->classTable ? obj->classTable->findProperty(name) : nullptr;
}

TNativeValue callMethod(TKelnoVar* obj, const char* name) {
    TScriptProperty* entry = entryOf(obj, name);
    if (!entry || !entry->function) {
        // ASSERT cannot be used in a function that returns a value, so the failure is recorded and
        // a default value returned.
        ADD_FAILURE() << "no method " << name;
        return {};
    }
    // A method gets its object as the first argument, not through a separate parameter.
    return entry->function(std::vector<TNativeValue>{TNativeValue::ofObject(obj)});
}

// The default-seed series, from a given state.
uint32_t seedAfter(uint32_t state) {
    return ((state * 22695477u + 1u) >> 16) & 0x7FFFu;
}

// --- the linear congruential generator --------------------------------------------------------

TEST(RandomLCG, DrawsTheMinimalStandardSequence) {
    struct Row {
        const char* name;
        int32_t seed;
        std::vector<uint32_t> draws;
    };
    // Each draw is the state times 16807 modulo 2^31 - 1. The seed next to the modulus acts as -1,
    // so its draws are the modulus minus those of seed 1: 2147483647 - 16807 = 2147466840. For the
    // lowest seed, -2^31 and the drawn -1 differ by exactly the modulus.
    const std::vector<Row> rows = {
        {"seed 1", 1, {16807, 282475249, 1622650073, 984943658, 1144108930}},
        {"seed 0 stays 0", 0, {0, 0, 0}},
        {"seed next to the modulus", 2147483646, {2147466840, 1865008398}},
        // Negative seeds stay negative and read as large unsigned values.
        {"seed -1", -1, {static_cast<uint32_t>(-16807), static_cast<uint32_t>(-282475249)}},
        // The product wraps as 32-bit arithmetic (2^31 * 16807 wraps to -2^31).
        {"lowest seed", INT32_MIN, {static_cast<uint32_t>(-1), static_cast<uint32_t>(-16807)}},
    };
    for (const Row& row : rows) {
        MRandomLCG generator(row.seed);
        std::vector<uint32_t> drawn;
        for (size_t i = 0; i < row.draws.size(); ++i) drawn.push_back(generator.randI());
        EXPECT_EQ(drawn, row.draws) << row.name;
    }
}

TEST(RandomLCG, StepIsMultiplicationModuloTheMersennePrime) {
    // Both branches (at and above 127773) against 64-bit arithmetic.
    for (int64_t s : {int64_t(1), int64_t(127772), int64_t(127773), int64_t(127774), int64_t(1000000),
                      int64_t(16807) * 127773, modulus - 1}) {
        EXPECT_EQ(MRandomLCG::step(static_cast<int32_t>(s)), (16807 * s) % modulus) << s;
    }
}

TEST(RandomLCG, SeedPropertyReadsTheStateAndWritingReseeds) {
    auto generator = makeByType("MRandomLCG", "lcg");
    ASSERT_NE(generator, nullptr);
    TScriptProperty* seed = entryOf(generator.get(), "seed");
    ASSERT_NE(seed, nullptr);

    seed->writeFloat(generator.get(), 1);
    EXPECT_EQ(seed->readFloat(generator.get()), 1);
    EXPECT_EQ(callMethod(generator.get(), "randInt").asUInt(), 16807u);
    EXPECT_EQ(seed->readFloat(generator.get()), 16807) << "the state moves with every draw";

    // Zero times anything is zero, so this generator draws zeros until it is seeded again. The
    // float result must still carry the letter f.
    seed->writeFloat(generator.get(), 0);
    EXPECT_EQ(callMethod(generator.get(), "randInt").asUInt(), 0u);
    const TNativeValue zero = callMethod(generator.get(), "randFloat");
    EXPECT_EQ(zero.letter, 'f');
    EXPECT_EQ(zero.asNumber(), 0.0);
}

TEST(RandomLCG, RandFloatIsTheDrawScaledByTwoToTheMinus31) {
    MRandomLCG generator(1);
    EXPECT_FLOAT_EQ(generator.randF(), 16807.0f / 2147483648.0f);
    EXPECT_FLOAT_EQ(generator.randF(), 282475249.0f / 2147483648.0f);

    // A draw within 64 of 2^31 rounds to the float 2^31: exactly 1. 739806647 is -1/16807 modulo
    // 2^31 - 1, so its next state is 2^31 - 2.
    MRandomLCG nearTop(739806647);
    EXPECT_EQ(nearTop.randF(), 1.0f);
    // The float 1 comes from rounding, not from the state, which stays below 2^31. The range of
    // randF therefore includes 1, and callers cannot treat it as half open.
    EXPECT_EQ(nearTop.state, 2147483646);
}

// --- the shift-register generator ---------------------------------------------------------------

// R250 written as a sequence, x[n] = x[n-250] XOR x[n-147], seeded from 64-bit arithmetic.
std::vector<uint32_t> referenceR250(int32_t seed, int count) {
    std::vector<uint32_t> x;
    int64_t s = seed;
    // The first 250 steps fill the words with 31-bit values. A second run of 250 steps decides the
    // top bit, which those values cannot reach. The seed must lie between 1 and modulus - 1, or s
    // would be zero or negative.
    for (int i = 0; i < 250; ++i) {
        s = (16807 * s) % modulus;
        x.push_back(static_cast<uint32_t>(s));
    }
    for (int i = 0; i < 250; ++i) {
        s = (16807 * s) % modulus;
        if (s > (int64_t(1) << 30)) x[i] |= 0x80000000u;
    }
    // Each of 32 words, seven apart, gets one leading bit set and all higher bits cleared. With k
    // = 1 that is word 10: bit 31 is cleared and bit 30 set. No two of these words share a leading
    // bit, so they are linearly independent under XOR. The last index is 3 + 7 * 31 = 220, inside
    // the 250 words.
    for (int k = 0; k < 32; ++k) {
        const uint32_t bit = 0x80000000u >> k;
        x[3 + 7 * k] = (x[3 + 7 * k] & (bit | (bit - 1))) | bit;
    }
    std::vector<uint32_t> out;
    for (int n = 250; n < 250 + count; ++n) {
        x.push_back(x[n - 250] ^ x[n - 147]);
        // The lowest bit is dropped on output only; the sequence goes on with the full 32-bit
        // word.
        out.push_back(x[n] >> 1);
    }
    return out;
}

TEST(RandomR250, MatchesTheSequenceFormAcrossTheTableWrap) {
    for (int32_t seed : {1, 4711, 2147483646}) {
        MRandomR250 generator(seed);
        std::vector<uint32_t> drawn;
        // 600 draws pass the end of the 250-word table twice, so words that were themselves
        // replaced are used again.
        for (int i = 0; i < 600; ++i) drawn.push_back(generator.randI());
        EXPECT_EQ(drawn, referenceR250(seed, 600)) << "seed " << seed;
        for (uint32_t value : drawn) ASSERT_LE(value, 0x7FFFFFFFu);
    }
}

TEST(RandomR250, SameSeedTwiceRepeatsAndTheSeedPropertyKeepsIt) {
    auto generator = makeByType("MRandomR250", "r250");
    ASSERT_NE(generator, nullptr);
    TScriptProperty* seed = entryOf(generator.get(), "seed");
    ASSERT_NE(seed, nullptr);

    std::vector<uint32_t> first, second;
    seed->writeFloat(generator.get(), 12345);
    // 300 draws replace the whole table, so the repeat below shows that writing the seed rebuilds
    // all of it, along with the position. Unlike the linear generator, this one reads back the
    // seed it was given and not a moving state.
    for (int i = 0; i < 300; ++i) first.push_back(callMethod(generator.get(), "randInt").asUInt());
    EXPECT_EQ(seed->readFloat(generator.get()), 12345);
    seed->writeFloat(generator.get(), 12345);
    for (int i = 0; i < 300; ++i) second.push_back(callMethod(generator.get(), "randInt").asUInt());
    EXPECT_EQ(first, second);
    EXPECT_EQ(seed->readFloat(generator.get()), 12345);

    const double f = callMethod(generator.get(), "randFloat").asNumber();
    EXPECT_GE(f, 0.0);
    EXPECT_LE(f, 1.0);
}

TEST(RandomR250, AnIndexSetOutOfRangeRestartsAtTheFirstWord) {
    MRandomR250 generator(7);
    MRandomR250 reference(7);
    // An index beyond the table must be caught before it is used to read a word. The draw then
    // equals the first one of a fresh generator, and the index moves on to 1.
    generator.index = 100000;
    EXPECT_EQ(generator.randI(), reference.randI());
    EXPECT_EQ(generator.index, 1);
}

// --- script classes --------------------------------------------------------------------------------

TEST(RandomScriptClasses, TablesInheritTheGeneratorEntries) {
    TProperties::resolveAllParents();
    struct Row {
        const char* entry;
        // A nonzero letter also tells the loop to look for a getter and a setter. The result
        // letter is compared only for methods.
        char typeLetter;    // property letter, 0 for a method
        char resultLetter;  // method result letter
    };
    const std::vector<Row> rows = {
        {"seed", 'u', 'v'},
        {"destroy", 0, 'v'},
        {"randFloat", 0, 'f'},
        {"randInt", 0, 'u'},
    };
    for (const char* className : {"MRandomGenerator", "MRandomLCG", "MRandomR250"}) {
        TProperties* table = TProperties::find(className);
        ASSERT_NE(table, nullptr) << className;
        for (const Row& row : rows) {
            TScriptProperty* entry = table->findProperty(row.entry);
            ASSERT_NE(entry, nullptr) << className << "." << row.entry;
            EXPECT_EQ(entry->typeLetter, row.typeLetter) << className << "." << row.entry;
            if (row.typeLetter) {
                EXPECT_TRUE(entry->getter && entry->setter) << row.entry << " is read and written";
            } else {
                EXPECT_EQ(entry->resultLetter, row.resultLetter) << row.entry;
                EXPECT_EQ(str(entry->signature), "") << row.entry;
            }
        }
    }
    EXPECT_EQ(str(TProperties::find("MRandomGenerator")->parentName), "TKelnoVar");
    EXPECT_EQ(str(TProperties::find("MRandomLCG")->parentName), "MRandomGenerator");
    EXPECT_EQ(str(TProperties::find("MRandomR250")->parentName), "MRandomGenerator");
}

TEST(RandomScriptClasses, MadeByTypeNameWithTheNextDefaultSeed) {
    for (const char* typeName : {"MRandomLCG", "MRandomR250"}) {
        // This has to be worked out before the generator is made, because making it moves
        // nextDefaultSeed on to the same value.
        const uint32_t expected = seedAfter(nextDefaultSeed);
        auto generator = makeByType(typeName, "dice");
        ASSERT_NE(generator, nullptr) << typeName;
        EXPECT_EQ(str(generator->name), "dice");
        EXPECT_EQ(str(generator->readString()), "dice");
        EXPECT_EQ(generator->objectKind, TKelnoVar::objectNative);
        EXPECT_EQ(generator->valueKind, TKelnoVar::valueObject);
        EXPECT_EQ(str(generator->getObjectType()), typeName);
        EXPECT_EQ(entryOf(generator.get(), "seed")->readFloat(generator.get()), expected) << typeName;
        EXPECT_EQ(nextDefaultSeed, expected);
    }
    EXPECT_EQ(TObjectCreator::find("mrandomlcg"), nullptr) << "type names are exact";
}

TEST(RandomScriptClasses, DestroyDeletesUnlessPinned) {
    // Ownership is given up here because destroy deletes the object; a unique_ptr still holding it
    // would delete it a second time. The handle is how the test sees the deletion without touching
    // freed memory.
    auto* loose = static_cast<MRandomLCG*>(makeByType("MRandomLCG", "loose").release());
    TVarHandle looseHandle(loose);
    callMethod(loose, "destroy");
    EXPECT_EQ(looseHandle.get(), nullptr);

    auto held = makeByType("MRandomR250", "held");
    // While pinned the object is only marked destroyed and its memory stays valid, so the flag can
    // be read and held still owns it.
    held->pin();
    callMethod(held.get(), "destroy");
    EXPECT_EQ(held->destroyed, 1) << "a pinned generator only dies for the scripts";
    held->unpin();
}

TEST(RandomScriptClasses, MethodsOnAnObjectThatIsNoGeneratorDoNothing) {
    // This object lives on the stack and is no generator. The entries have to check the type
    // before casting, since a destroy that went ahead would delete a local variable.
    TKelnoVar plain;
    TScriptProperty* seed = MRandomGeneratorProperties::get()->findProperty("seed");
    seed->writeFloat(&plain, 5);
    EXPECT_EQ(seed->readFloat(&plain), 0);
    for (const char* method : {"randInt", "randFloat", "destroy"}) {
        TScriptProperty* entry = MRandomGeneratorProperties::get()->findProperty(method);
        const TNativeValue result =
            entry->function(std::vector<TNativeValue>{TNativeValue::ofObject(&plain)});
        EXPECT_EQ(result.integer, 0) << method;
        EXPECT_EQ(result.number, 0) << method;
        // With an empty argument list there is not even an object, so the entry must check the
        // count before it reads the first argument.
        EXPECT_EQ(entry->function({}).integer, 0) << method << " without arguments";
    }
    EXPECT_EQ(plain.destroyed, 0);
}

TEST(RandomScriptClasses, TheUniverseCollectsAGeneratorNoScriptReaches) {
    // A universe left over from another test would make it unclear which one the new generator
    // belongs to.
    ASSERT_EQ(currentUniverse, nullptr);
    auto* universe = new TScriptUniverse;
    // The generator appears in the universe's list although nothing passes the universe to it.
    // Ownership is released because the collector deletes what no script reaches, and this plain
    // pointer does not count as a reference. Afterwards the pointer serves only as a value to
    // search for.
    TKelnoVar* generator = makeByType("MRandomLCG", "unreached").release();
    EXPECT_GE(universe->nativeObjects->indexOf(generator), 0);
    universe->collectGarbage();
    EXPECT_EQ(universe->nativeObjects->indexOf(generator), -1);
    EXPECT_EQ(universe->nativeObjects->count(), 0);
    delete universe;
}

// --- the global generator and the range functions ------------------------------------------------

TEST(RandomGlobal, IsOneUnnamedGeneratorOutsideEveryUniverse) {
    MRandomLCG& global = globalRandomGenerator();
    // Repeated calls must give the same object, or a seed set through one reference would not
    // affect later draws.
    EXPECT_EQ(&global, &globalRandomGenerator());
    EXPECT_TRUE(global.name.isEmpty());
    EXPECT_EQ(global.universe, nullptr);
    EXPECT_EQ(str(global.getObjectType()), "MRandomLCG");
}

TEST(RandomGlobal, RandomIntIsMinPlusTheDrawModuloTheRange) {
    struct Row {
        const char* name;
        int a, b;
    };
    const std::vector<Row> rows = {
        {"one value", 3, 3},
        {"reversed", 6, 1},
        {"negative low", -5, 4},
        {"lowest ten", INT_MIN, INT_MIN + 9},
        {"half the range", 0, INT_MAX},
        {"full range (min plus the raw draw)", INT_MIN, INT_MAX},
        {"full range reversed", INT_MAX, INT_MIN},
    };
    MRandomLCG& global = globalRandomGenerator();
    for (const Row& row : rows) {
        // Besides two fixed states, each row starts once from whatever state the previous one left
        // behind.
        for (int32_t state : {global.state, 1, static_cast<int32_t>(modulus - 1)}) {
            global.setSeed(state);
            const int64_t low = std::min(row.a, row.b), high = std::max(row.a, row.b);
            // The static step works out the draw without moving the generator, so the call below
            // starts from the same state.
            const uint64_t draw = static_cast<uint32_t>(MRandomLCG::step(state));
            // The full range holds 2^32 values, one more than 32 bits can count, hence the 64-bit
            // arithmetic. A draw is below 2^31, so there the modulo changes nothing. For 6 and 1
            // from state 1 the size is 6, and 1 + 16807 % 6 = 2.
            const uint64_t size = static_cast<uint64_t>(high - low) + 1;
            const int64_t expected = low + static_cast<int64_t>(draw % size);
            const int got = libraryRandomInt(row.a, row.b);
            EXPECT_EQ(got, expected) << row.name << " from state " << state;
            EXPECT_GE(got, low) << row.name;
            EXPECT_LE(got, high) << row.name;
        }
    }
}

TEST(RandomGlobal, RandomIntReachesEveryValueOfASmallRange) {
    std::set<int> seen;
    // The draws go on from the current state, which must not be 0, or each call would return 1.
    // With 600 draws over six values, missing one by chance is out of the question in practice.
    for (int i = 0; i < 600; ++i) seen.insert(libraryRandomInt(6, 1));
    EXPECT_EQ(seen, (std::set<int>{1, 2, 3, 4, 5, 6}));
}

TEST(RandomGlobal, InstalledHookServesTheFoundationsRandomInt) {
    ScopedSeam<BuiltInLibrary> library;
    installScriptLib();
    MRandomLCG& global = globalRandomGenerator();
    global.setSeed(1);
    EXPECT_EQ(builtInLibrary().randomInt(0, 99), 16807 % 100);
    // This is the second draw after seed 1, with nothing added but the lower bound.
    EXPECT_EQ(builtInLibrary().randomInt(INT_MIN, INT_MAX), INT_MIN + 282475249);
}

TEST(RandomGlobal, InstalledHookServesTheMachinesRandomNumbers) {
    ScopedSeam<BuiltInLibrary> library;
    // The lower bound is 0 although it is the second argument. This check has to run before
    // installScriptLib puts the real function in place.
    EXPECT_EQ(builtInLibrary().randomDouble(10, 0), 0) << "without the library the lower bound";
    installScriptLib();
    std::set<int> tenths;
    for (int i = 0; i < 2000; ++i) {
        double r = builtInLibrary().randomDouble(10, 0);
        ASSERT_GE(r, 0);
        // The whole-number maximum 10 is lowered by 0.0001, so cutting off the fraction gives 0 to
        // 9 and never 10. That is why the set must end up with ten members.
        ASSERT_LT(r, 9.9999);
        tenths.insert(static_cast<int>(r));
    }
    EXPECT_EQ(tenths.size(), 10u) << "draws spread over the whole range";
    EXPECT_EQ(builtInLibrary().randomDouble(5, 5), 5);
}

TEST(RandomGlobal, RandomFloatScalesTheGlobalDraw) {
    MRandomLCG& global = globalRandomGenerator();
    global.setSeed(1);
    // The bounds are put in order first, so this is 1 plus the width 2 times the draw, not 3 minus
    // it.
    EXPECT_FLOAT_EQ(randomFloat(3.0f, 1.0f), 1.0f + 2.0f * (16807.0f / 2147483648.0f));
    EXPECT_EQ(randomFloat(2.5f, 2.5f), 2.5f);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Seeding again makes the expected draw the first one once more, whatever the calls above used
    // up.
    global.setSeed(1);
    EXPECT_FLOAT_EQ(randomFloat(nan, 2.0f), 2.0f * (16807.0f / 2147483648.0f)) << "NaN reads as 0";
    const float inf = std::numeric_limits<float>::infinity();
    // The width is infinite here, and infinity times 0 or minus infinity would be NaN, so the
    // function must avoid both.
    EXPECT_FALSE(std::isnan(randomFloat(-inf, inf)));
}

TEST(RandomDouble, BoundsAndTheWholeNumberAdjustment) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Row {
        const char* name;
        double a, b;
        double low, high;   // every result lies in [low, high)
        double reachAbove;  // some result of 2000 draws lies above this
    };
    const std::vector<Row> rows = {
        {"whole max is lowered", 10, 0, 0, 9.9999, 9.9},
        {"range below 0.0001 is not adjusted", 0, 0.00005, 0, 0.00005, 0.000049},
        {"fractional max", -2.5, 0.5, -2.5, 0.5, 0.49},
        {"NaN reads as 0", nan, 1, 0, 0.9999, 0.99},
    };
    for (const Row& row : rows) {
        double highest = -inf;
        for (int i = 0; i < 2000; ++i) {
            const double v = randomDouble(row.a, row.b);
            ASSERT_GE(v, row.low) << row.name;
            ASSERT_LT(v, row.high) << row.name;
            highest = std::max(highest, v);
        }
        EXPECT_GT(highest, row.reachAbove) << row.name;
    }
    EXPECT_EQ(randomDouble(5, 5), 5);
    EXPECT_EQ(randomDouble(nan, nan), 0);
    EXPECT_FALSE(std::isnan(randomDouble(-inf, inf)));
}

TEST(RandomDouble, DrawsWholeStepsOfTheLibrarySource) {
    // Over a width of exactly 2^31 (a max that is no whole number), each result is min plus one
    // draw of the 0 .. 2^31 - 1 source.
    for (int i = 0; i < 200; ++i) {
        // The width 2147483648.5 - 0.5 is exactly 2^31, so scaling a draw divides and multiplies
        // by the same number. Doubles hold these values exactly, which allows a comparison without
        // tolerance.
        const double draw = randomDouble(0.5, 2147483648.5) - 0.5;
        ASSERT_EQ(draw, std::floor(draw));
        ASSERT_GE(draw, 0);
        ASSERT_LE(draw, 2147483647.0);
    }
}

#ifdef __GLIBC__
TEST(RandomDouble, LibrarySourceGivesWhatAnUnseededRandGives) {
    // The C library's own generator, started as an unseeded rand() starts, in a private state.
    char stateBytes[128] = {};
    // initstate_r needs the state pointer in this structure to be null beforehand, hence the
    // zeroing. Seed 1 is what rand() uses without srand, and 128 bytes select the same kind of
    // generator. Because the state is local, other users of rand() cannot disturb the sequence.
    random_data data = {};
    ASSERT_EQ(initstate_r(1, stateBytes, sizeof stateBytes, &data), 0);
    LibraryRand ours;
    for (int i = 0; i < 2000; ++i) {
        int32_t expected = 0;
        random_r(&data, &expected);
        ASSERT_EQ(ours.next(), expected) << "draw " << i;
    }
}
#endif

// --- a fresh process ----------------------------------------------------------------------------
//
// The default seeds depend on how many generators the process made before, so their first values
// can only be seen in a process that made none: the test starts this test program again, running
// only the check below, which skips itself everywhere else.

constexpr const char* freshProcessVariable = "KELNO_RANDOM_FRESH_PROCESS";

TEST(RandomFreshProcessCheck, GlobalTakesTheFirstSeedAndTypeNamesTheNext) {
    if (!std::getenv(freshProcessVariable)) GTEST_SKIP() << "runs in the process its parent test starts";
    // The global generator has to be looked at before the others are made and before anything
    // draws from it, since its state moves with every draw. The seeds then follow the chain of
    // seedAfter: 29377, 15336, 2525.
    EXPECT_EQ(globalRandomGenerator().state, 29377) << "nothing has drawn yet in a fresh process";
    auto first = makeByType("MRandomLCG", "first");
    auto second = makeByType("MRandomR250", "second");
    ASSERT_TRUE(first && second);
    EXPECT_EQ(entryOf(first.get(), "seed")->readFloat(first.get()), 15336);
    EXPECT_EQ(entryOf(second.get(), "seed")->readFloat(second.get()), 2525);
    EXPECT_EQ(nextDefaultSeed, 2525u);
}

TEST(RandomFreshProcess, FirstDefaultSeedsInANewProcess) {
    // A process that already carries the variable must not start another one.
    if (std::getenv(freshProcessVariable)) GTEST_SKIP() << "already the fresh process";
    testing_support::TempDir dir;
    const std::string outputPath = dir.file("child.txt");

    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        // A shard setting passed on, for example, could assign the only selected test to another
        // shard, and the child would run nothing.
        if (std::strncmp(*e, "GTEST_", 6) != 0) env.emplace_back(*e);  // no repeats, shards or reports
    }
    env.push_back(std::string(freshProcessVariable) + "=1");
    // The pointers refer into the strings of env, so env must be complete before they are
    // collected: growing it later could move the strings. The list has to end with a null pointer.
    std::vector<char*> envp;
    for (std::string& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);

    // The path is resolved in the child, which is still running this program's image at that
    // point, so it names this test program whatever the working directory. The strings are local
    // variables because argv takes pointers to non-const characters.
    std::string program = "/proc/self/exe";
    std::string filter = "--gtest_filter=RandomFreshProcessCheck.*";
    char* argv[] = {program.data(), filter.data(), nullptr};

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The child carries out the actions in the order they were added. Standard output must go to
    // the file first, since the next action copies it to standard error; the other way round,
    // error messages would go to the old output.
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, outputPath.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, envp.data());
    // Released before the assertion, which would leave the function on failure. posix_spawn
    // returns its error number and does not report it through errno, so strerror gets the result.
    posix_spawn_file_actions_destroy(&actions);
    ASSERT_EQ(spawned, 0) << std::strerror(spawned);

    int status = 0;
    // The output is complete only once the child has ended, so the wait comes before the file is
    // read.
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    std::ifstream in(outputPath);
    const std::string output((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << output;
    // Exit code 0 is not enough, because a run that skips its test or finds none also ends with 0.
    // The count of one passed test and the absence of a skip show that the check really ran.
    EXPECT_NE(output.find("[  PASSED  ] 1 test"), std::string::npos) << "the check ran and passed:\n"
                                                                     << output;
    EXPECT_EQ(output.find("SKIPPED"), std::string::npos) << output;
}

}  // namespace
