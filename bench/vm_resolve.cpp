// Name resolution of the script machine against Lua 5.4 table reads.
//
// Each case resolves a variable name as a compiled command does (the name's hash kept by the
// command), inside a running machine with an event name set, and compares it with lua_getfield
// on tables of the same sizes, probed in the same order:
// - a frame variable: a frame of 10 variables, one of them read (Lua: one read of a 10-field
//   table);
// - a class property of thiso: a class table of 30 properties, one of them read (Lua: one read
//   of a 30-field table);
// - a universe global behind a 3-object chain and one frame: three chain objects and the frame
//   with 10 variables each, thiso's 30-property class and the global table miss, then the
//   universe's 100 variables hit (Lua: six reads that miss on tables of those sizes, then one
//   hit on a 100-field table).
// The names rotate over 10 of each table's names. Goal: at most 2 times the reference; no
// allocation in the lookup (every allocation of the program is counted, reported as
// allocsPerLookup, and a lookup that allocates fails the case).
#include <benchmark/benchmark.h>

#include <lua5.4/lua.hpp>
#include <string>
#include <utility>
#include <vector>

#include "base/THashList.h"
#include "bench/AllocationCounting.h"
#include "script/TKelnoVar.h"
#include "script/TProperties.h"
#include "script/TScriptProperty.h"
#include "script/TScriptUniverse.h"
#include "script/TScriptUniverseProperties.h"
#include "vm/NameResolution.h"
#include "vm/TCallStackEntry.h"
#include "vm/TScriptMachineImpl.h"

namespace {

constexpr int frameVariables = 10;
constexpr int chainVariables = 10;
constexpr int classProperties = 30;
constexpr int globalVariables = 100;
constexpr int rotation = 10;

std::vector<std::string> namesOf(const char* stem, int count) {
    std::vector<std::string> names;
    for (int i = 0; i < count; ++i) names.push_back(stem + std::to_string(i));
    return names;
}

template <int N>
double propertyValue(TKelnoVar*) {
    return N + 0.5;
}

template <int... N>
void addProperties(TProperties& table, const std::vector<std::string>& names,
                   std::integer_sequence<int, N...>) {
    (table.addProperty(names[N].c_str(), 'd', propertyValue<N>, nullptr), ...);
}

// thiso's class: 30 properties.
struct ThingTable {
    std::vector<std::string> names = namesOf("prop", classProperties);
    TProperties table{"TBenchResolveThing", ""};
    ThingTable() { addProperties(table, names, std::make_integer_sequence<int, classProperties>()); }
};

// A machine running for thiso in an event, in a universe of its own.
struct Scene {
    TScriptUniverse* previous = currentUniverse;
    TScriptUniverse* universe;
    ThingTable thing;
    TKelnoVar* thiso;
    TScriptMachineImpl machine;
    TCallStackEntry* frame = new TCallStackEntry("f");

    Scene() {
        currentUniverse = nullptr;
        universe = new TScriptUniverse;
        thiso = new TKelnoVar("thiso");
        thiso->classTable = &thing.table;
        universe->addObject(thiso);
        machine.setCurrentObjects(thiso, "playerenters", nullptr);
        machine.pushFrame(frame);
        for (const std::string& name : namesOf("temp", frameVariables))
            frame->createVar(name.c_str())->writeFloat(1);
    }
    ~Scene() {
        machine.reset();
        delete universe;
        currentUniverse = previous;
    }
};

struct Names {
    std::vector<TString> texts;
    std::vector<uint32_t> hashes;
    explicit Names(const std::vector<std::string>& names) {
        for (int i = 0; i < rotation; ++i) {
            texts.emplace_back(names[i].c_str());
            hashes.push_back(getNameHash(texts.back()));
        }
    }
};

// Resolves the names in turn; fails the case when a lookup misses or allocates.
void runLookups(benchmark::State& state, Scene& scene, const Names& names, bool wantProperty) {
    int k = 0;
    size_t found = 0;
    const size_t allocationsBefore = allocationCount;
    for (auto _ : state) {
        TScriptProperty* property;
        TKelnoVar* object;
        vm::resolveNameHashed(&scene.machine, nullptr, names.texts[k], names.hashes[k], false, property,
                              object);
        found += (wantProperty ? property != nullptr : object != nullptr);
        benchmark::DoNotOptimize(object);
        if (++k == rotation) k = 0;
    }
    const size_t allocations = allocationCount - allocationsBefore;
    state.counters["allocsPerLookup"] =
        benchmark::Counter(static_cast<double>(allocations), benchmark::Counter::kAvgIterations);
    if (found != static_cast<size_t>(state.iterations()))
        state.SkipWithError("a name was not found where it was put");
    if (allocations != 0) state.SkipWithError("the lookup allocated");
}

void BM_ResolveFrameVariable(benchmark::State& state) {
    Scene scene;
    runLookups(state, scene, Names(namesOf("temp", frameVariables)), false);
}
BENCHMARK(BM_ResolveFrameVariable);

void BM_ResolveThisoProperty(benchmark::State& state) {
    Scene scene;
    runLookups(state, scene, Names(scene.thing.names), true);
}
BENCHMARK(BM_ResolveThisoProperty);

void BM_ResolveGlobalBehindChain(benchmark::State& state) {
    Scene scene;
    for (int c = 0; c < 3; ++c) {
        auto* entered = new TKelnoVar(("entered" + std::to_string(c)).c_str());
        for (const std::string& name : namesOf(("chain" + std::to_string(c) + "_").c_str(), chainVariables))
            entered->createVar(name.c_str());
        scene.universe->addObject(entered);
        scene.machine.appendToChain(entered);
    }
    const std::vector<std::string> globals = namesOf("global", globalVariables);
    for (const std::string& name : globals) scene.universe->createVar(name.c_str())->writeFloat(2);
    runLookups(state, scene, Names(globals), false);
}
BENCHMARK(BM_ResolveGlobalBehindChain);

// --- Lua ---------------------------------------------------------------------------------------

// Pushes a table with one number field per name.
void pushTable(lua_State* L, const std::vector<std::string>& names) {
    lua_createtable(L, 0, static_cast<int>(names.size()));
    for (const std::string& name : names) {
        lua_pushnumber(L, 1);
        lua_setfield(L, -2, name.c_str());
    }
}

// Reads names in turn from the top table.
void runLuaReads(benchmark::State& state, lua_State* L, const std::vector<std::string>& names) {
    int k = 0;
    double sum = 0;
    for (auto _ : state) {
        lua_getfield(L, -1, names[k].c_str());
        sum += lua_tonumber(L, -1);
        lua_pop(L, 1);
        if (++k == rotation) k = 0;
    }
    benchmark::DoNotOptimize(sum);
}

void BM_LuaFrameVariable(benchmark::State& state) {
    lua_State* L = luaL_newstate();
    const std::vector<std::string> names = namesOf("temp", frameVariables);
    pushTable(L, names);
    runLuaReads(state, L, names);
    lua_close(L);
}
BENCHMARK(BM_LuaFrameVariable);

void BM_LuaThisoProperty(benchmark::State& state) {
    lua_State* L = luaL_newstate();
    const std::vector<std::string> names = namesOf("prop", classProperties);
    pushTable(L, names);
    runLuaReads(state, L, names);
    lua_close(L);
}
BENCHMARK(BM_LuaThisoProperty);

void BM_LuaGlobalBehindChain(benchmark::State& state) {
    lua_State* L = luaL_newstate();
    // Stack: three chain tables, the frame, thiso's class, the global table, the globals.
    for (int c = 0; c < 3; ++c)
        pushTable(L, namesOf(("chain" + std::to_string(c) + "_").c_str(), chainVariables));
    pushTable(L, namesOf("temp", frameVariables));
    pushTable(L, namesOf("prop", classProperties));
    pushTable(L, namesOf("globalfn", TScriptUniverseProperties::get()->count()));
    const std::vector<std::string> globals = namesOf("global", globalVariables);
    pushTable(L, globals);
    const int top = lua_gettop(L);
    int k = 0;
    double sum = 0;
    for (auto _ : state) {
        const char* name = globals[k].c_str();
        for (int t = top - 6; t < top; ++t) {
            if (lua_getfield(L, t, name) != LUA_TNIL) sum += lua_tonumber(L, -1);
            lua_pop(L, 1);
        }
        lua_getfield(L, top, name);
        sum += lua_tonumber(L, -1);
        lua_pop(L, 1);
        if (++k == rotation) k = 0;
    }
    benchmark::DoNotOptimize(sum);
    lua_close(L);
}
BENCHMARK(BM_LuaGlobalBehindChain);

}  // namespace
