// Calls against Lua 5.4: a script loop calling a native function with three numbers ("ddd")
// against a Lua loop calling a C function with three numbers, and 1000 objects each running one
// queued named event in one universe pass against 1000 lua_pcall of a Lua handler.
//
// Benchmarks come in pairs (BM_<Case>_Vm / BM_<Case>_Lua); the ratio of their times is the figure
// of interest. Each VM case is checked once before timing (the native's sum, the events' count);
// a wrong result skips it with an error. The VM benchmarks report the allocations per iteration
// ("allocs/iter"; operator new only).
#include <benchmark/benchmark.h>

#include <lua5.4/lua.hpp>
#include <span>
#include <string>
#include <vector>

#include "base/TString.h"
#include "bench/AllocationCounting.h"
#include "bench/ScriptBenchWorld.h"
#include "script/ScriptNative.h"
#include "script/TKelnoVar.h"
#include "script/TScriptMachine.h"
#include "script/TScriptProperty.h"
#include "script/TScriptState.h"
#include "script/TScriptUniverse.h"
#include "script/TScriptUniverseProperties.h"
#include "script/hooks.h"
#include "vm/Opcodes.h"
#include "vm/TCompiledScript.h"
#include "vm/TScriptMachineImpl.h"

namespace {

using bench_support::compiledBytes;
using bench_support::op;
using bench_support::withNumber;
using bench_support::withText;

constexpr int nativeCalls = 100000;
constexpr int eventObjects = 1000;

std::string n(int value) {
    return std::to_string(value);
}

// --- a native with three numbers ------------------------------------------------------------------

double nativeSum = 0;

TNativeValue addThree(std::span<const TNativeValue> args) {
    const double sum = args[0].asNumber() + args[1].asNumber() + args[2].asNumber();
    nativeSum += sum;
    return TNativeValue::ofNumber(sum);
}

int luaAddThree(lua_State* lua) {
    const double sum = luaL_checknumber(lua, 1) + luaL_checknumber(lua, 2) + luaL_checknumber(lua, 3);
    nativeSum += sum;
    lua_pushnumber(lua, sum);
    return 1;
}

// A counting loop whose body calls benchaddthree(1, 2, 3); the count is returned.
TString nativeLoopCode() {
    using namespace vm;
    return compiledBytes({
        withNumber(opPushn, 0),
        op(opDup),  // 1: top
        withNumber(opPushn, nativeCalls), op(opLt), withNumber(opJf, 16), withNumber(opLoop, 0), op(opMark),
        withNumber(opPushn, 3), withNumber(opPushn, 2), withNumber(opPushn, 1),
        withText(opName, "benchaddthree"), op(opCall), op(opPop), withNumber(opPushn, 1), op(opAdd),
        withNumber(opJmp, 1),
        op(opRet),  // 16: done
    });
}
const std::string nativeLoopLua =
    "local i = 0\nwhile i < " + n(nativeCalls) + " do addthree(1, 2, 3) i = i + 1 end\nreturn i";

// A script world: the machine, the script states, the engine set-up and a fresh universe.
// The script world with the native the loop calls.
class World : public bench_support::ScriptBenchWorld {
public:
    World() {
        if (!TScriptUniverseProperties::get()->findProperty("benchaddthree")) {
            new TScriptProperty("benchaddthree", 'd', "ddd", addThree);
        }
    }
};

void BM_NativeCall_Vm(benchmark::State& state) {
    World world;
    auto* runner = new TKelnoVar(TString("runner"));
    world.universe()->addObject(runner);
    runner->createScriptState();
    runner->setMaxLoopLimit(1000000);
    auto* script = new TCompiledScript(TString(""));
    script->loadCode(nativeLoopCode());
    TScriptState* runnerState = runner->scriptState;
    TScript* ownScript = runnerState->compiledScript;
    runnerState->compiledScript = script;
    TScriptMachineImpl machine;
    auto run = [&] {
        machine.reset();
        machine.setCurrentObjects(runner, "", nullptr);
        machine.startFunction(script->mainFunction);
        TScriptMachine* previous = world.universe()->machine;
        world.universe()->machine = &machine;
        const int status = machine.run();
        world.universe()->machine = previous;
        return status;
    };
    nativeSum = 0;
    const int status = run();
    if (status != 3 || nativeSum != 6.0 * nativeCalls) {
        state.SkipWithError(
            ("native loop: status " + n(status) + ", sum " + std::to_string(nativeSum)).c_str());
    } else {
        size_t allocations = 0;
        for (auto _ : state) {
            const size_t before = allocationCount;
            benchmark::DoNotOptimize(run());
            allocations += allocationCount - before;
        }
        state.counters["allocs/iter"] =
            benchmark::Counter(static_cast<double>(allocations) / static_cast<double>(state.iterations()));
        state.counters["calls/iter"] = nativeCalls;
    }
    machine.reset();
    runnerState->compiledScript = ownScript;
    delete script;
}

void BM_NativeCall_Lua(benchmark::State& state) {
    lua_State* lua = luaL_newstate();
    luaL_openlibs(lua);
    lua_register(lua, "addthree", luaAddThree);
    if (luaL_loadstring(lua, nativeLoopLua.c_str()) != LUA_OK) {
        state.SkipWithError(lua_tostring(lua, -1));
        lua_close(lua);
        return;
    }
    const int chunk = luaL_ref(lua, LUA_REGISTRYINDEX);
    for (auto _ : state) {
        lua_rawgeti(lua, LUA_REGISTRYINDEX, chunk);
        lua_call(lua, 0, 1);
        benchmark::DoNotOptimize(lua_tonumber(lua, -1));
        lua_pop(lua, 1);
    }
    state.counters["calls/iter"] = nativeCalls;
    lua_close(lua);
}

// --- one named event on each of 1000 objects -------------------------------------------------------

// The main code runs for the named event and counts it.
TString eventCode() {
    using namespace vm;
    return compiledBytes({
        withText(opName, "handled"),
        op(opInc),
        op(opPop),
        withNumber(opPushn, 0),
        op(opRet),
    });
}

double handledCount(TScriptUniverse* universe) {
    TKelnoVar* var = universe->findVar("handled");
    return var ? var->readFloat() : 0;
}

void BM_ObjectEvents_Vm(benchmark::State& state) {
    World world;
    const TString code = eventCode();
    std::vector<TKelnoVar*> objects;
    for (int i = 0; i < eventObjects; ++i) {
        auto* object = new TKelnoVar(TString(("o" + n(i)).c_str()));
        world.universe()->addObject(object);
        object->loadCompiledScript(code);
        objects.push_back(object);
    }
    // "created" runs first.
    world.universe()->tick();
    const double before = handledCount(world.universe());
    for (TKelnoVar* object : objects) object->receiveEvent(TString("foo"));
    world.universe()->tick();
    if (handledCount(world.universe()) - before != eventObjects) {
        state.SkipWithError(
            ("events: " + std::to_string(handledCount(world.universe()) - before) + " ran").c_str());
        return;
    }
    size_t allocations = 0;
    for (auto _ : state) {
        state.PauseTiming();
        for (TKelnoVar* object : objects) object->receiveEvent(TString("foo"));
        state.ResumeTiming();
        const size_t start = allocationCount;
        world.universe()->tick();
        allocations += allocationCount - start;
    }
    state.counters["allocs/iter"] =
        benchmark::Counter(static_cast<double>(allocations) / static_cast<double>(state.iterations()));
    state.counters["events/iter"] = eventObjects;
}

void BM_ObjectEvents_Lua(benchmark::State& state) {
    lua_State* lua = luaL_newstate();
    luaL_openlibs(lua);
    if (luaL_dostring(lua, "handled = 0\nfunction onfoo() handled = handled + 1 end") != LUA_OK) {
        state.SkipWithError(lua_tostring(lua, -1));
        lua_close(lua);
        return;
    }
    lua_getglobal(lua, "onfoo");
    const int handler = luaL_ref(lua, LUA_REGISTRYINDEX);
    for (auto _ : state) {
        for (int i = 0; i < eventObjects; ++i) {
            lua_rawgeti(lua, LUA_REGISTRYINDEX, handler);
            if (lua_pcall(lua, 0, 0, 0) != LUA_OK) lua_pop(lua, 1);
        }
    }
    state.counters["events/iter"] = eventObjects;
    lua_close(lua);
}

}  // namespace

BENCHMARK(BM_NativeCall_Vm);
BENCHMARK(BM_NativeCall_Lua);
BENCHMARK(BM_ObjectEvents_Vm);
BENCHMARK(BM_ObjectEvents_Lua);
