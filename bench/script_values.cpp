// Script values and class tables against Lua 5.4.
//
// - Member read: a member of an object found through its 50-entry merged class table
//   (findPropertyHashed with the name's hash kept by the caller, then the entry's getter)
//   against lua_getfield on a table with 50 string fields. Goal: at most 1.5 times the
//   reference. Both read the 50 names in turn, written in the letter case a script would use.
// - Token lists: writeString of a 100-token list into a TKelnoVar, then readString, against
//   Lua splitting the same text into a table and joining it again with table.concat. Goal: at
//   most 2 times the reference. Two texts alternate so that every write changes the elements.
//   A second pair changes one element before reading, so that the text is rebuilt from the
//   elements (for information: the plain read returns the text kept from the write).
#include <benchmark/benchmark.h>

#include <lua5.4/lua.hpp>
#include <string>
#include <utility>
#include <vector>

#include "base/THashList.h"
#include "script/TKelnoVar.h"
#include "script/TProperties.h"
#include "script/TScriptProperty.h"

namespace {

constexpr int memberCount = 50;
constexpr int tokenCount = 100;

// Member names as scripts write them; the tables keep them lower-cased.
std::vector<std::string> memberNames() {
    std::vector<std::string> names;
    const char* stems[] = {"posX",  "posY",  "Width",     "Height", "Visible",
                           "alpha", "Speed", "zoomLevel", "Layer",  "colorRed"};
    for (int i = 0; i < memberCount; ++i)
        names.push_back(std::string(stems[i % 10]) + std::to_string(i / 10));
    return names;
}

// The native object behind the class table: one double per member.
struct BenchObject : TKelnoVar {
    double values[memberCount] = {};
};

template <int N>
double getValue(TKelnoVar* obj) {
    return static_cast<BenchObject*>(obj)->values[N];
}

template <int From, int... N>
void addGetters(TProperties& table, const std::vector<std::string>& names, std::integer_sequence<int, N...>) {
    (table.addProperty(names[From + N].c_str(), 'd', getValue<From + N>, nullptr), ...);
}

// A class of 25 members deriving from one of 25: after the merge one table of 50 entries.
struct MemberTables {
    std::vector<std::string> names = memberNames();
    TProperties parent{"TBenchMembersBase", ""};
    TProperties child{"TBenchMembers", "TBenchMembersBase"};
    MemberTables() {
        addGetters<0>(parent, names, std::make_integer_sequence<int, memberCount / 2>());
        addGetters<memberCount / 2>(child, names, std::make_integer_sequence<int, memberCount / 2>());
        child.resolveParent();
    }
};

void BM_ClassTableMemberRead(benchmark::State& state) {
    MemberTables tables;
    BenchObject object;
    object.classTable = &tables.child;
    for (int i = 0; i < memberCount; ++i) object.values[i] = i + 0.5;

    std::vector<TString> names;
    std::vector<uint32_t> hashes;
    for (const std::string& name : tables.names) {
        names.emplace_back(name.c_str());
        hashes.push_back(getNameHash(names.back()));
    }
    if (tables.child.count() != memberCount) state.SkipWithError("merged table has the wrong size");

    int k = 0;
    double sum = 0;
    for (auto _ : state) {
        TKelnoVar* owner = nullptr;
        TScriptProperty* entry = object.findPropertyHashed(hashes[k], names[k], owner);
        sum += entry->readFloat(owner);
        if (++k == memberCount) k = 0;
    }
    benchmark::DoNotOptimize(sum);
}
BENCHMARK(BM_ClassTableMemberRead);

void BM_LuaGetField(benchmark::State& state) {
    std::vector<std::string> names = memberNames();
    lua_State* L = luaL_newstate();
    lua_createtable(L, 0, memberCount);
    for (int i = 0; i < memberCount; ++i) {
        lua_pushnumber(L, i + 0.5);
        lua_setfield(L, -2, names[i].c_str());
    }
    int k = 0;
    double sum = 0;
    for (auto _ : state) {
        lua_getfield(L, -1, names[k].c_str());
        sum += lua_tonumber(L, -1);
        lua_pop(L, 1);
        if (++k == memberCount) k = 0;
    }
    benchmark::DoNotOptimize(sum);
    lua_close(L);
}
BENCHMARK(BM_LuaGetField);

// Two 100-token lists of plain words (no quoting needed, so Lua's split sees the same tokens).
std::string tokenText(const char* stem) {
    std::string text;
    for (int i = 0; i < tokenCount; ++i) {
        if (i) text += ',';
        text += stem + std::to_string(i * 7);
    }
    return text;
}

void BM_TokenListWriteRead(benchmark::State& state) {
    const TString texts[2] = {TString(tokenText("item").c_str()), TString(tokenText("entry").c_str())};
    TKelnoVar var("list");
    const bool change = state.range(0) != 0;
    int k = 0;
    size_t length = 0;
    for (auto _ : state) {
        var.writeString(texts[k]);
        if (change) var.setArrayCellString(50, "changed");
        length += var.readString().length();
        k ^= 1;
    }
    if (var.getArraySize() != tokenCount) state.SkipWithError("the list did not become an array");
    benchmark::DoNotOptimize(length);
}
BENCHMARK(BM_TokenListWriteRead)->ArgName("changeOne")->Arg(0)->Arg(1);

const char* luaRoundTrip = R"(
function roundtrip(s, change)
  local t, n = {}, 0
  for token in string.gmatch(s, "[^,]+") do
    n = n + 1
    t[n] = token
  end
  if change then t[51] = "changed" end
  return table.concat(t, ",")
end
)";

void BM_LuaSplitConcat(benchmark::State& state) {
    const std::string texts[2] = {tokenText("item"), tokenText("entry")};
    lua_State* L = luaL_newstate();
    luaL_openlibs(L);
    if (luaL_dostring(L, luaRoundTrip) != LUA_OK) state.SkipWithError("the Lua helper did not load");
    const bool change = state.range(0) != 0;
    int k = 0;
    size_t length = 0;
    for (auto _ : state) {
        lua_getglobal(L, "roundtrip");
        lua_pushlstring(L, texts[k].data(), texts[k].size());
        lua_pushboolean(L, change);
        lua_call(L, 2, 1);
        size_t n = 0;
        lua_tolstring(L, -1, &n);
        length += n;
        lua_pop(L, 1);
        k ^= 1;
    }
    benchmark::DoNotOptimize(length);
    lua_close(L);
}
BENCHMARK(BM_LuaSplitConcat)->ArgName("changeOne")->Arg(0)->Arg(1);

}  // namespace
