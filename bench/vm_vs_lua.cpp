// The interpreter against Lua 5.4 on the programs of bench/programs/ (bench/VmVsLuaPrograms.h reads
// them): a counting loop, recursive fib(25), building a text by concatenation, filling and summing
// an array of 10000 numbers, reading and writing a member a.b in a loop, 1000 objects in an array
// (x, y, dx, dy) moved for 500 steps, long text growth (10^5 and 2 * 10^5 appends of "ab" against
// Lua's table.concat of as many pieces) and 10^6 method calls obj.move(1) against Lua's
// obj:move(1). Every program is loaded as the client loads code (its functions published as the
// object's variables); BM_Fib25_VmUnpublished is the one load without, for older figures only.
//
// Benchmarks come in pairs (BM_<Program>_Vm / BM_<Program>_Lua); the ratio of their times is the
// figure of interest. Before timing, each VM program is run once and its result compared with the
// expected one; a wrong result skips the VM benchmark with an error naming the program (a Lua
// result that differs skips the Lua one). The VM benchmarks also report the allocations made per
// run ("allocs/run"): the dispatch path is meant to make none, so the counting loop shows 0. Only
// operator new is counted: text buffers, which come from malloc, are not. fib, the array, the
// member, object-array and method programs also report the same figure per call ("allocs/call"),
// per array step ("allocs/step") and per member or element-member access ("allocs/access").
// Every VM benchmark also reports the blocks taken from malloc per run ("mallocs/run": operator new
// goes through malloc, and text buffers come from it directly); the concatenation and the text
// growth report them per append as well ("mallocs/step"). BM_TextGrowth_Vm's time is fitted
// against the number of appends (BM_TextGrowth_Vm_BigO, O(N)): a time that grows faster shows as
// a large RMS and a second row far above twice the first.
// Goals: every row at most 1.0x Lua, geometric mean at most 0.8. Measured (Release, CPU medians of
// 5, two quiet pinned cores; Vm / Lua): counting 0.60, fib(25) 1.02 (5.66 while a published
// function variable sent every call the general way), concatenation 0.24, array 0.73, member 0.77,
// object array 1.46-1.56 (12.9 before the class-keyed member cache), text growth 0.89 (fitted
// O(N)), method call 1.19-1.28 (4.58 before the call and its update became one step each);
// geometric mean 0.78. The object array is memory-bound (an object's variables and table against
// Lua's 200 bytes leave the second-level cache); the method call spends most of its instructions in
// the frame entry. In process the rows move by up to 2x while other builds run: compare instruction
// counts (callgrind) then. Tried and left out: members aligned to cache lines (4 % slower),
// prefetching the next element (no change), the script state in the extras record (fib +0.4 %
// instructions), freeing an object's extras record with its last reference (an element then makes
// it anew on each access), a hash-list lookup that reads the entries before the remembered one
// instead of the hidden mark (5 % more instructions a member step), and moving the call's
// refusal and profiler tests under the call-site record (2 and 5 instructions a call, but the
// profiler's state changes without a stamp).
// Scripts as a server's compiler writes them: fib reading its bound parameter by name at every
// use (BM_Fib25Bound), the NPC update in both spellings of A[I].B (BM_NpcUpdate*) and one access
// of A[I].B a pass (BM_Element*: a read into a sum, a write of a constant, an update by a
// constant, a comparison before a jump, a negation). Measured once under a load of 20 on 8 cores
// (Release, medians of 3, pinned; Vm / Lua): fib(25) 1.19, bound 1.30 (the same instructions as
// fib: 841 M each in the whole-process fib(30), 1,434 M bound before), NPC update 0.89 and 0.91,
// object array 0.93, counting 0.69, member 0.84, array 0.82, method call 1.12, A[I].B read 2.7
// (5.8 before the total over members became one step), written 3.7, updated 1.5, compared 3.0,
// negated 2.0. The element rows pay the element step's entry and the loop's own steps once for
// one access (420 to 500 instructions a pass in callgrind, steady state, against Lua's 140 to
// 280) and make their 1000 objects at each run; an NPC's accesses share the entry and the loop.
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
void BM_ObjectArray_Lua(benchmark::State& state) {
    runLua(state, objectArray());
}
void BM_TextGrowth_Lua(benchmark::State& state) {
    runLua(state, textGrowth(static_cast<int>(state.range(0))));
    state.SetComplexityN(state.range(0));
}
void BM_MethodCall_Lua(benchmark::State& state) {
    runLua(state, methodCall());
}
void BM_Fib25Bound_Lua(benchmark::State& state) {
    runLua(state, fibonacciBound());
}
void BM_NpcUpdate_Lua(benchmark::State& state) {
    runLua(state, npcUpdate());
}
void BM_ElementRead_Lua(benchmark::State& state) {
    runLua(state, elementRead());
}
void BM_ElementWrite_Lua(benchmark::State& state) {
    runLua(state, elementWrite());
}
void BM_ElementUpdate_Lua(benchmark::State& state) {
    runLua(state, elementUpdate());
}
void BM_ElementCompare_Lua(benchmark::State& state) {
    runLua(state, elementCompare());
}
void BM_ElementNegate_Lua(benchmark::State& state) {
    runLua(state, elementNegate());
}

}  // namespace

BENCHMARK(BM_CountingLoop_Vm);
BENCHMARK(BM_CountingLoop_Lua);
BENCHMARK(BM_Fib25_Vm);
BENCHMARK(BM_Fib25_Lua);
BENCHMARK(BM_Fib25_VmUnpublished);
BENCHMARK(BM_Fib25Bound_Vm);
BENCHMARK(BM_Fib25Bound_Lua);
BENCHMARK(BM_Concat_Vm);
BENCHMARK(BM_Concat_Lua);
BENCHMARK(BM_ArrayFillSum_Vm);
BENCHMARK(BM_ArrayFillSum_Lua);
BENCHMARK(BM_MemberAccess_Vm);
BENCHMARK(BM_MemberAccess_Lua);
BENCHMARK(BM_ObjectArray_Vm)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ObjectArray_Lua)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NpcUpdate_Vm)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NpcUpdateObjectPush_Vm)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NpcUpdate_Lua)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ElementRead_Vm)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ElementRead_Lua)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ElementWrite_Vm)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ElementWrite_Lua)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ElementUpdate_Vm)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ElementUpdate_Lua)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ElementCompare_Vm)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ElementCompare_Lua)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ElementNegate_Vm)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ElementNegate_Lua)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TextGrowth_Vm)->Arg(textGrowthAppends)->Arg(2 * textGrowthAppends)->Complexity(benchmark::oN);
BENCHMARK(BM_TextGrowth_Lua)->Arg(textGrowthAppends)->Arg(2 * textGrowthAppends)->Complexity(benchmark::oN);
BENCHMARK(BM_MethodCall_Vm)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MethodCall_Lua)->Unit(benchmark::kMillisecond);
