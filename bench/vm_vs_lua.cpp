// The interpreter against Lua 5.4 on the five small programs of bench/VmVsLuaPrograms.h: a counting
// loop, recursive fib(25), building a text by concatenation, filling and summing an array of 10000
// numbers, and reading and writing a member a.b in a loop.
//
// Benchmarks come in pairs (BM_<Program>_Vm / BM_<Program>_Lua); the ratio of their times is the
// figure of interest. Before timing, each VM program is run once and its result compared with the
// expected one; a wrong result skips the VM benchmark with an error naming the program. The
// VM benchmarks also report the allocations made per run ("allocs/run"): the dispatch path is
// meant to make none, so the counting loop shows 0. Only operator new is counted: text buffers,
// which come from malloc, are not. fib, the array and the member program also report the same
// figure per call ("allocs/call"), per array step ("allocs/step") and per a.b ("allocs/access").
// Every VM benchmark also reports the blocks taken from malloc per run ("mallocs/run": operator new
// goes through malloc, and text buffers come from it directly); the concatenation reports them per
// step as well ("mallocs/step").
#include <benchmark/benchmark.h>

#include <lua5.4/lua.hpp>
#include <string>

#include "bench/LuaReferenceRun.h"
#include "bench/VmVsLuaPrograms.h"

namespace {

using namespace vm_vs_lua;

void runLua(benchmark::State& state, const Program& program) {
    runLuaReference(state, program, "Lua", nullptr);
}

void BM_CountingLoop_Lua(benchmark::State& state) {
    runLua(state, countingLoop());
}
void BM_Fib25_Lua(benchmark::State& state) {
    runLua(state, fibonacci());
}
void BM_Concat_Lua(benchmark::State& state) {
    runLua(state, concatenation());
}
void BM_ArrayFillSum_Lua(benchmark::State& state) {
    runLua(state, arrayFillAndSum());
}
void BM_MemberAccess_Lua(benchmark::State& state) {
    runLua(state, memberAccess());
}

}  // namespace

BENCHMARK(BM_CountingLoop_Vm);
BENCHMARK(BM_CountingLoop_Lua);
BENCHMARK(BM_Fib25_Vm);
BENCHMARK(BM_Fib25_Lua);
BENCHMARK(BM_Concat_Vm);
BENCHMARK(BM_Concat_Lua);
BENCHMARK(BM_ArrayFillSum_Vm);
BENCHMARK(BM_ArrayFillSum_Lua);
BENCHMARK(BM_MemberAccess_Vm);
BENCHMARK(BM_MemberAccess_Lua);
