// The reference half of the VM-against-Lua benchmarks: loads one program's Lua source into a fresh
// state, checks its result once, then times calls of the loaded chunk. Shared by bench_vm_vs_lua
// (Lua 5.4) and bench_vm_vs_luajit (LuaJIT), which speak the same C API but cannot be linked into
// one program, so this header does not include the API itself: include the library's lua.hpp first.
#pragma once

#include <benchmark/benchmark.h>

#include <string>

#include "bench/VmVsLuaPrograms.h"

namespace vm_vs_lua {

// engine names the library in error texts; prepare (may be null) adjusts the fresh state and
// returns an error text, or null to go on.
inline void runLuaReference(benchmark::State& state, const Program& program, const char* engine,
                            const char* (*prepare)(lua_State*)) {
    lua_State* lua = luaL_newstate();
    if (!lua) {
        state.SkipWithError((std::string(engine) + ": no state").c_str());
        return;
    }
    luaL_openlibs(lua);
    if (const char* error = prepare ? prepare(lua) : nullptr) {
        state.SkipWithError((std::string(engine) + ": " + error).c_str());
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
        state.SkipWithError((std::string(program.name) + ": " + engine + " result differs").c_str());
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

}  // namespace vm_vs_lua
