// Suspension against Lua 5.4 coroutines: 1000 objects whose main code counts and sleeps 0.05 s in
// an endless loop, so that every universe pass (0.05 s of script time) wakes and suspends each
// of them once, against 1000 Lua coroutines that count and yield, each resumed from C once per
// iteration.
//
// The pair's ratio (BM_SleepingObjects_Vm / BM_SleepingObjects_Lua) is the figure of interest:
// the cost of one wake-up and one suspension per object and tick. The VM case is checked once
// before timing (every object must have counted once per pass) and once after it (no sleeper
// stopped meanwhile); a wrong count skips it with an error. The sleepers' backward jump counts
// towards the loop limit across their sleeps, so they get the highest "maxlooplimit", 1000000
// passes. The VM benchmark reports the allocations per pass ("allocs/iter"; operator new only).
#include <benchmark/benchmark.h>

#include <lua5.4/lua.hpp>
#include <string>
#include <vector>

#include "base/TString.h"
#include "bench/AllocationCounting.h"
#include "bench/ScriptBenchWorld.h"
#include "script/TKelnoVar.h"
#include "script/TScriptMachine.h"
#include "script/TScriptUniverse.h"
#include "script/hooks.h"
#include "vm/Opcodes.h"
#include "vm/TCompiledScript.h"

namespace {

using bench_support::compiledBytes;
using bench_support::op;
using bench_support::withNumber;
using bench_support::withText;

constexpr int sleepers = 1000;

// woke++, sleep 0.05, again.
TString sleeperCode() {
    using namespace vm;
    return compiledBytes({
        withText(opName, "woke"),  // 0
        op(opInc),
        op(opPop),
        withNumber(opPushn, 0.05),
        op(opSleep),
        withNumber(opJmp, 0),
    });
}

double woke(TScriptUniverse* universe) {
    TKelnoVar* var = universe->findVar("woke");
    return var ? var->readFloat() : 0;
}

using World = bench_support::ScriptBenchWorld;

void BM_SleepingObjects_Vm(benchmark::State& state) {
    World world;
    const TString code = sleeperCode();
    for (int i = 0; i < sleepers; ++i) {
        auto* object = new TKelnoVar(TString(("s" + std::to_string(i)).c_str()));
        world.universe()->addObject(object);
        object->loadCompiledScript(code);
        object->setMaxLoopLimit(1000000);
    }
    // The first pass runs "created" (each counts and sleeps); the next ones wake every sleeper.
    world.universe()->tick();
    world.universe()->tick();
    const double before = woke(world.universe());
    world.universe()->tick();
    if (woke(world.universe()) - before != sleepers) {
        state.SkipWithError(
            ("sleepers: " + std::to_string(woke(world.universe()) - before) + " woke").c_str());
        return;
    }
    size_t allocations = 0;
    const double timedFrom = woke(world.universe());
    for (auto _ : state) {
        const size_t start = allocationCount;
        world.universe()->tick();
        allocations += allocationCount - start;
    }
    const double expected = static_cast<double>(sleepers) * static_cast<double>(state.iterations());
    if (woke(world.universe()) - timedFrom != expected) {
        state.SkipWithError(("sleepers: " + std::to_string(woke(world.universe()) - timedFrom) + " woke, " +
                             std::to_string(expected) + " expected")
                                .c_str());
        return;
    }
    state.counters["allocs/iter"] =
        benchmark::Counter(static_cast<double>(allocations) / static_cast<double>(state.iterations()));
    state.counters["wakeups/iter"] = sleepers;
}

void BM_SleepingObjects_Lua(benchmark::State& state) {
    lua_State* lua = luaL_newstate();
    luaL_openlibs(lua);
    if (luaL_dostring(lua,
                      "woke = 0\nfunction sleeper() while true do woke = woke + 1 "
                      "coroutine.yield(0.05) end end") != LUA_OK) {
        state.SkipWithError(lua_tostring(lua, -1));
        lua_close(lua);
        return;
    }
    std::vector<lua_State*> threads;
    for (int i = 0; i < sleepers; ++i) {
        lua_State* thread = lua_newthread(lua);
        // Anchored in the registry so the collector keeps it.
        luaL_ref(lua, LUA_REGISTRYINDEX);
        lua_getglobal(thread, "sleeper");
        threads.push_back(thread);
    }
    int results = 0;
    for (auto _ : state) {
        for (lua_State* thread : threads) {
            lua_resume(thread, lua, 0, &results);
            lua_pop(thread, results);
        }
    }
    state.counters["wakeups/iter"] = sleepers;
    lua_close(lua);
}

}  // namespace

BENCHMARK(BM_SleepingObjects_Vm);
BENCHMARK(BM_SleepingObjects_Lua);
