// The script universe's hot paths against their references.
//
// - triggerEvent on an object that nobody watches, with three parameters ("isi"): against one
//   virtual call through a pointer. Goal: at most 3 times the reference, and no allocation
//   (counted, reported as allocsPerCall).
// - A tick over 10^4 active objects whose steps do nothing: against a loop over a std::vector
//   of the same objects calling each one's (virtual, empty) step. Goal: at most 3 times the
//   reference.
// - A collection over 10^5 native objects in rings of 10 (each refers to the next, the last to
//   the first): against lua_gc(L, LUA_GCCOLLECT) over 10^5 tables in the same rings. Two
//   forms: every ring held from one outside array (the collection only marks), and no ring held
//   (the collection frees them all; the graph is rebuilt outside the timing). Goal: at most 2
//   times the reference.
// - setVarPath("a.b.c=5") on variables that exist already (for information, with Lua's
//   t.a.b.c = 5 beside it).
#include <benchmark/benchmark.h>

#include <lua5.4/lua.hpp>
#include <string>
#include <vector>

#include "bench/AllocationCounting.h"
#include "script/TKelnoVar.h"
#include "script/TScriptUniverse.h"
#include "script/TStaticVar.h"

namespace {

constexpr int activeObjects = 10000;
constexpr int nativeCount = 100000;
constexpr int ringSize = 10;

// --- triggerEvent ---------------------------------------------------------------------------

struct VirtualBase {
    virtual ~VirtualBase() = default;
    virtual void call(int value) = 0;
};

// Kept out of line: the compiler would otherwise guess the type and inline the body, and the
// reference would no longer be a call.
struct VirtualImpl : VirtualBase {
    int sum = 0;
    [[gnu::noinline]] void call(int value) override { sum += value; }
};

void BM_VirtualCall(benchmark::State& state) {
    VirtualImpl impl;
    VirtualBase* object = &impl;
    for (auto _ : state) {
        benchmark::DoNotOptimize(object);
        object->call(1);
    }
    benchmark::DoNotOptimize(impl.sum);
}
BENCHMARK(BM_VirtualCall);

void BM_TriggerEventUnwatched(benchmark::State& state) {
    TScriptUniverse universe;
    TKelnoVar target("target");
    const size_t before = allocationCount;
    for (auto _ : state) {
        benchmark::DoNotOptimize(&target);
        target.triggerEvent("onHit", "isi", 3, "sword", 7);
    }
    state.counters["allocsPerCall"] =
        static_cast<double>(allocationCount - before) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_TriggerEventUnwatched);

// --- tick ---------------------------------------------------------------------------------------

// An active object whose step does nothing and that always has work left.
struct IdleObject : TKelnoVar {
    void processEvents() override {}
    bool hasPendingWork() override { return true; }
};

// The reference walks the same objects, so that both sides fetch the same memory: what is
// measured is the tick's work around the steps.
void BM_VectorOfVirtualCalls(benchmark::State& state) {
    std::vector<IdleObject> storage(activeObjects);
    std::vector<TKelnoVar*> objects;
    for (IdleObject& obj : storage) objects.push_back(&obj);
    for (auto _ : state) {
        for (TKelnoVar* object : objects) object->processEvents();
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * activeObjects);
}
BENCHMARK(BM_VectorOfVirtualCalls);

void BM_TickIdleActiveObjects(benchmark::State& state) {
    auto* universe = new TScriptUniverse;
    std::vector<IdleObject> objects(activeObjects);
    for (IdleObject& obj : objects) {
        universe->activeList->add(&obj);
        obj.inActiveList = 1;
    }
    universe->tick();  // the first tick stamps the collection time
    for (auto _ : state) universe->tick();
    if (universe->activeList->count() != activeObjects) state.SkipWithError("objects left the list");
    state.SetItemsProcessed(state.iterations() * activeObjects);
    for (IdleObject& obj : objects) obj.inActiveList = 0;
    delete universe;
}
BENCHMARK(BM_TickIdleActiveObjects);

// --- collection -----------------------------------------------------------------------------------

// Rings of natives; with a holder, a plain array refers to the first object of every ring.
struct NativeRings {
    std::vector<TStaticVar*> natives;
    TKelnoVar holder;

    explicit NativeRings(bool held) {
        natives.reserve(nativeCount);
        for (int i = 0; i < nativeCount; ++i)
            natives.push_back(new TStaticVar(TString(("n" + std::to_string(i)).c_str())));
        for (int i = 0; i < nativeCount; ++i) {
            const int next = (i % ringSize == ringSize - 1) ? i - (ringSize - 1) : i + 1;
            natives[i]->createVar("next")->setReference(natives[next]);
        }
        if (held) {
            for (int i = 0; i < nativeCount; i += ringSize) holder.insertArrayCellObject(-1, natives[i]);
        }
    }
};

void BM_CollectHeldNatives(benchmark::State& state) {
    auto* universe = new TScriptUniverse;
    NativeRings rings(true);
    for (auto _ : state) universe->collectGarbage();
    if (universe->nativeObjects->count() != nativeCount) state.SkipWithError("held objects were freed");
    state.SetItemsProcessed(state.iterations() * nativeCount);
    rings.holder.clear();
    universe->collectGarbage();
    delete universe;
}
BENCHMARK(BM_CollectHeldNatives)->Unit(benchmark::kMillisecond);

void BM_CollectUnreachableNatives(benchmark::State& state) {
    auto* universe = new TScriptUniverse;
    for (auto _ : state) {
        state.PauseTiming();
        NativeRings* rings = new NativeRings(false);
        state.ResumeTiming();
        universe->collectGarbage();
        state.PauseTiming();
        if (universe->nativeObjects->count() != 0) state.SkipWithError("unreachable objects stayed");
        rings->natives.clear();
        delete rings;
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * nativeCount);
    delete universe;
}
BENCHMARK(BM_CollectUnreachableNatives)->Unit(benchmark::kMillisecond);

// The same rings as Lua tables; with a holder, a global array refers to the first of every ring.
void buildLuaRings(lua_State* L, bool held) {
    lua_createtable(L, nativeCount, 0);  // scratch: every table by index, popped at the end
    for (int i = 1; i <= nativeCount; ++i) {
        lua_createtable(L, 0, 1);
        lua_rawseti(L, -2, i);
    }
    for (int i = 0; i < nativeCount; ++i) {
        const int next = (i % ringSize == ringSize - 1) ? i - (ringSize - 1) : i + 1;
        lua_rawgeti(L, -1, i + 1);
        lua_rawgeti(L, -2, next + 1);
        lua_setfield(L, -2, "next");
        lua_pop(L, 1);
    }
    if (held) {
        lua_createtable(L, nativeCount / ringSize, 0);
        for (int i = 0; i < nativeCount; i += ringSize) {
            lua_rawgeti(L, -2, i + 1);
            lua_rawseti(L, -2, i / ringSize + 1);
        }
        lua_setglobal(L, "holder");
    }
    lua_pop(L, 1);
}

void BM_LuaCollectHeld(benchmark::State& state) {
    lua_State* L = luaL_newstate();
    buildLuaRings(L, true);
    lua_gc(L, LUA_GCCOLLECT);
    for (auto _ : state) lua_gc(L, LUA_GCCOLLECT);
    state.SetItemsProcessed(state.iterations() * nativeCount);
    lua_close(L);
}
BENCHMARK(BM_LuaCollectHeld)->Unit(benchmark::kMillisecond);

void BM_LuaCollectUnreachable(benchmark::State& state) {
    lua_State* L = luaL_newstate();
    lua_gc(L, LUA_GCSTOP);  // only the measured collection frees the rings
    for (auto _ : state) {
        state.PauseTiming();
        buildLuaRings(L, false);
        state.ResumeTiming();
        lua_gc(L, LUA_GCCOLLECT);
    }
    state.SetItemsProcessed(state.iterations() * nativeCount);
    lua_close(L);
}
BENCHMARK(BM_LuaCollectUnreachable)->Unit(benchmark::kMillisecond);

// --- setVarPath -------------------------------------------------------------------------------------

void BM_SetVarPathExisting(benchmark::State& state) {
    TKelnoVar root("root");
    const TString path("a.b.c=5");
    root.setVarPath(path);
    for (auto _ : state) root.setVarPath(path);
    TKelnoVar* a = root.findVar("a");
    TKelnoVar* b = a ? a->findVar("b") : nullptr;
    TKelnoVar* c = b ? b->findVar("c") : nullptr;
    if (!c || c->readFloat() != 5) state.SkipWithError("a.b.c is not 5");
}
BENCHMARK(BM_SetVarPathExisting);

void BM_LuaSetNestedField(benchmark::State& state) {
    lua_State* L = luaL_newstate();
    luaL_openlibs(L);
    if (luaL_dostring(L, "t = {a = {b = {c = 0}}} function setpath(v) t.a.b.c = v end") != LUA_OK)
        state.SkipWithError("the Lua helper did not load");
    for (auto _ : state) {
        lua_getglobal(L, "setpath");
        lua_pushnumber(L, 5);
        lua_call(L, 1, 0);
    }
    lua_close(L);
}
BENCHMARK(BM_LuaSetNestedField);

}  // namespace
