// The interpreter against LuaJIT's interpreter (the JIT compiler switched off) on the five programs
// of bench/VmVsLuaPrograms.h, the same Lua sources that bench_vm_vs_lua runs on Lua 5.4.
//
// A program of its own: LuaJIT and Lua 5.4 export the same C names (lua_call, luaL_newstate, ...),
// so one process cannot link both. Benchmarks come in pairs (BM_<Program>_Vm / BM_<Program>_LuaJit)
// whose ratio is the figure of interest; the machine's half is the one bench_vm_vs_lua times, so
// run both programs back to back and divide the two references' medians for LuaJIT -joff / Lua 5.4.
#include <benchmark/benchmark.h>

#include <luajit-2.1/lua.hpp>
#include <luajit-2.1/luajit.h>
#include <string>

#include "bench/VmVsLuaPrograms.h"

namespace {

using namespace vm_vs_lua;

void runLuaJit(benchmark::State& state, const Program& program) {
    lua_State* lua = luaL_newstate();
    if (!lua) {
        state.SkipWithError("LuaJIT: no state");
        return;
    }
    luaL_openlibs(lua);
    // Only the interpreter: traces compiled to machine code would measure another kind of system.
    if (!luaJIT_setmode(lua, 0, LUAJIT_MODE_ENGINE | LUAJIT_MODE_OFF)) {
        state.SkipWithError("LuaJIT: the JIT compiler could not be switched off");
        lua_close(lua);
        return;
    }
    if (luaL_loadstring(lua, program.lua.c_str()) != 0) {
        state.SkipWithError(lua_tostring(lua, -1));
        lua_close(lua);
        return;
    }
    const int chunk = luaL_ref(lua, LUA_REGISTRYINDEX);
    lua_rawgeti(lua, LUA_REGISTRYINDEX, chunk);
    lua_call(lua, 0, 1);
    if (lua_tonumber(lua, -1) != program.expected) {
        state.SkipWithError((std::string(program.name) + ": LuaJIT result differs").c_str());
        lua_close(lua);
        return;
    }
    lua_pop(lua, 1);
    for (auto _ : state) {
        lua_rawgeti(lua, LUA_REGISTRYINDEX, chunk);
        lua_call(lua, 0, 1);
        benchmark::DoNotOptimize(lua_tonumber(lua, -1));
        lua_pop(lua, 1);
    }
    lua_close(lua);
}

void BM_CountingLoop_LuaJit(benchmark::State& state) {
    runLuaJit(state, countingLoop());
}
void BM_Fib25_LuaJit(benchmark::State& state) {
    runLuaJit(state, fibonacci());
}
void BM_Concat_LuaJit(benchmark::State& state) {
    runLuaJit(state, concatenation());
}
void BM_ArrayFillSum_LuaJit(benchmark::State& state) {
    runLuaJit(state, arrayFillAndSum());
}
void BM_MemberAccess_LuaJit(benchmark::State& state) {
    runLuaJit(state, memberAccess());
}

}  // namespace

BENCHMARK(BM_CountingLoop_Vm);
BENCHMARK(BM_CountingLoop_LuaJit);
BENCHMARK(BM_Fib25_Vm);
BENCHMARK(BM_Fib25_LuaJit);
BENCHMARK(BM_Concat_Vm);
BENCHMARK(BM_Concat_LuaJit);
BENCHMARK(BM_ArrayFillSum_Vm);
BENCHMARK(BM_ArrayFillSum_LuaJit);
BENCHMARK(BM_MemberAccess_Vm);
BENCHMARK(BM_MemberAccess_LuaJit);
