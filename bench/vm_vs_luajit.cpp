// The interpreter against LuaJIT's interpreter (the JIT compiler switched off) on the five programs
// of bench/VmVsLuaPrograms.h, the same Lua sources that bench_vm_vs_lua runs on Lua 5.4.
//
// A program of its own: LuaJIT and Lua 5.4 export the same C names (lua_call, luaL_newstate, ...),
// so one process cannot link both. Benchmarks come in pairs (BM_<Program>_Vm / BM_<Program>_LuaJit)
// whose ratio is the figure of interest; the machine's half is the one bench_vm_vs_lua times, so
// run both programs back to back and divide the two references' medians for LuaJIT -joff / Lua 5.4.
#include <benchmark/benchmark.h>

// lua.hpp first: it declares the C API with C linkage, which luajit.h's own include of lua.h reuses.
#include <luajit-2.1/lua.hpp>

#include <luajit-2.1/luajit.h>
#include <string>

#include "bench/LuaReferenceRun.h"
#include "bench/VmVsLuaPrograms.h"

namespace {

using namespace vm_vs_lua;

// Only the interpreter: traces compiled to machine code would measure another kind of system.
const char* interpreterOnly(lua_State* lua) {
    return luaJIT_setmode(lua, 0, LUAJIT_MODE_ENGINE | LUAJIT_MODE_OFF)
               ? nullptr
               : "the JIT compiler could not be switched off";
}

void runLuaJit(benchmark::State& state, const Program& program) {
    runLuaReference(state, program, "LuaJIT", interpreterOnly);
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
