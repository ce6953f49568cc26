// Copying script values.
//
// BM_CloneEventParams_Kelno / BM_CloneEventParams_Lua: the machine clones the parameter array of
// every event it queues. One iteration clones (and frees) an array of 100 elements, numbers and
// texts in turn, that also holds 10 variables; Lua 5.4 copies a table with the same 100 array
// entries and 10 named fields in a Lua loop. The ratio of the two times is the figure of interest.
//
// BM_AssignFromTemporary/<n>: assigning a temporary array of n elements (what a call returns) to a
// variable moves its element list instead of copying it, so the time must not grow with n. One
// iteration moves the elements there and back again (two assignments), so no array is rebuilt.
// BM_AssignFromPlain/<n> shows what a copy of the same array costs.
#include <benchmark/benchmark.h>

#include <lua5.4/lua.hpp>
#include <string>

#include "bench/AllocationCounting.h"
#include "script/TKelnoVar.h"

namespace {

constexpr int parameterCount = 100;
constexpr int variableCount = 10;

TKelnoVar* makeEventParams() {
    auto* params = new TKelnoVar("params");
    for (int i = 0; i < parameterCount; ++i) {
        if (i % 2 == 0) {
            params->insertArrayCellFloat(-1, i * 1.5);
        } else {
            params->insertArrayCellString(-1, TString(("text" + std::to_string(i)).c_str()));
        }
    }
    for (int i = 0; i < variableCount; ++i) {
        TKelnoVar* var = params->createVar(TString(("var" + std::to_string(i)).c_str()));
        if (i % 2 == 0) {
            var->writeFloat(i);
        } else {
            var->writeString(TString(("value" + std::to_string(i)).c_str()));
        }
    }
    return params;
}

void BM_CloneEventParams_Kelno(benchmark::State& state) {
    TKelnoVar* params = makeEventParams();
    size_t allocations = 0;
    for (auto _ : state) {
        const size_t before = allocationCount;
        TKelnoVar* copy = params->clone();
        benchmark::DoNotOptimize(copy);
        delete copy;
        allocations += allocationCount - before;
    }
    state.counters["allocs/run"] =
        benchmark::Counter(static_cast<double>(allocations) / static_cast<double>(state.iterations()));
    delete params;
}

const char* const luaProgram = R"(
local source = {}
for i = 1, 100 do
  if i % 2 == 1 then source[i] = (i - 1) * 1.5 else source[i] = "text" .. (i - 1) end
end
for i = 0, 9 do
  if i % 2 == 0 then source["var" .. i] = i else source["var" .. i] = "value" .. i end
end
return function()
  local copy = {}
  for k, v in pairs(source) do copy[k] = v end
  return copy
end
)";

void BM_CloneEventParams_Lua(benchmark::State& state) {
    lua_State* lua = luaL_newstate();
    luaL_openlibs(lua);
    if (luaL_loadstring(lua, luaProgram) != LUA_OK) {
        state.SkipWithError(lua_tostring(lua, -1));
        lua_close(lua);
        return;
    }
    lua_call(lua, 0, 1);
    const int copyFunction = luaL_ref(lua, LUA_REGISTRYINDEX);
    for (auto _ : state) {
        lua_rawgeti(lua, LUA_REGISTRYINDEX, copyFunction);
        lua_call(lua, 0, 1);
        benchmark::DoNotOptimize(lua_topointer(lua, -1));
        lua_pop(lua, 1);
    }
    lua_close(lua);
}

void BM_AssignFromTemporary(benchmark::State& state) {
    TKelnoVar there("there");
    TKelnoVar back("back");
    there.objectKind = TKelnoVar::objectTemporary;
    back.objectKind = TKelnoVar::objectTemporary;
    for (int64_t i = 0; i < state.range(0); ++i) back.insertArrayCellFloat(-1, static_cast<double>(i));
    for (auto _ : state) {
        there.writeObject(&back);
        back.writeObject(&there);
    }
    if (back.getArraySize() != state.range(0)) state.SkipWithError("the elements did not come back");
    state.SetComplexityN(state.range(0));
}

// For contrast: assigning a plain array of n elements copies every element.
void BM_AssignFromPlain(benchmark::State& state) {
    TKelnoVar source("source");
    for (int64_t i = 0; i < state.range(0); ++i) source.insertArrayCellFloat(-1, static_cast<double>(i));
    TKelnoVar target("target");
    for (auto _ : state) target.writeObject(&source);
    if (target.getArraySize() != state.range(0)) state.SkipWithError("the copy is incomplete");
}

}  // namespace

BENCHMARK(BM_CloneEventParams_Kelno);
BENCHMARK(BM_CloneEventParams_Lua);
BENCHMARK(BM_AssignFromTemporary)->Arg(100)->Arg(10000);
BENCHMARK(BM_AssignFromPlain)->Arg(100)->Arg(10000);
