// Loading compiled scripts against Lua 5.4.
//
// One generated program of about 64 KB of ".code": functions of a few dozen statements each
// (arithmetic assignments, comparisons with a branch, calls with a text and a number, member
// updates, loop counters), over a pool of variable names and texts. The same statements are
// written as Lua source, compiled once and dumped without debug information; the reference
// loads that precompiled chunk with luaL_loadbuffer. The VM side is TCompiledScript::loadCode,
// which reads the segments, builds the function table and runs the fusion pass.
//
// BM_VmLoadCode reloads one script (a class whose code arrives again); BM_VmLoadCodeIntoNewScript
// makes a script for every load (an object receiving its code) and frees it again, as the Lua
// state collects the chunks it loaded. All report bytes per second of their own input: the
// ratio per KB is (VM time / VM KB) / (Lua time / Lua KB). The ".code" form is the denser one
// (about 2 bytes per command against 4 per Lua instruction plus per-function constants), so the
// ratio per program, for the same statements, is reported beside it.
#include <benchmark/benchmark.h>

#include <lua5.4/lua.hpp>
#include <string>
#include <vector>

#include "base/TString.h"
#include "vm/TCompiledScript.h"

namespace {

constexpr size_t targetCodeSize = 64 * 1024;
constexpr int statementsPerFunction = 40;

// The program in both forms.
struct Program {
    std::string code;  // ".code" bytes
    std::string lua;   // Lua source of the same statements
};

std::string word(uint32_t value) {
    std::string out;
    for (int i = 3; i >= 0; --i) out += static_cast<char>((value >> (8 * i)) & 0xFF);
    return out;
}

std::string segment(uint32_t type, const std::string& payload) {
    return word(type) + word(static_cast<uint32_t>(payload.size())) + payload;
}

class Generator {
public:
    Program generate() {
        std::string functions;
        int function = 0;
        while (code_.size() < targetCodeSize) {
            const std::string name = "f" + std::to_string(function++);
            functions += word(static_cast<uint32_t>(commands_)) + "public." + name + '\0';
            lua_ += "function " + name + "()\n";
            for (int i = 0; i < statementsPerFunction; ++i) statement(i);
            op(7);  // ret
            lua_ += "end\n";
        }
        std::string strings;
        for (const std::string& s : strings_) strings += s + '\0';
        Program program;
        program.code =
            segment(1, word(0x401)) + segment(2, functions) + segment(3, strings) + segment(4, code_);
        program.lua = lua_;
        return program;
    }

private:
    void op(int opcode) {
        code_ += static_cast<char>(opcode);
        ++commands_;
    }
    void number(int opcode, int value) {
        op(opcode);
        if (value >= -127 && value <= 127) {
            code_ += static_cast<char>(243);
            code_ += static_cast<char>(value);
        } else {
            code_ += static_cast<char>(244);
            code_ += static_cast<char>(value >> 8);
            code_ += static_cast<char>(value);
        }
    }
    void fraction(int opcode, const std::string& text) {
        op(opcode);
        code_ += static_cast<char>(246);
        code_ += text + '\0';
    }
    void text(int opcode, const std::string& value) {
        int index = -1;
        for (size_t i = 0; i < strings_.size(); ++i)
            if (strings_[i] == value) index = static_cast<int>(i);
        if (index < 0) {
            index = static_cast<int>(strings_.size());
            strings_.push_back(value);
        }
        op(opcode);
        code_ += static_cast<char>(240);
        code_ += static_cast<char>(index);  // the pools stay below 256 strings
    }
    std::string var(int i) const { return "v" + std::to_string(i % 97); }

    void statement(int i) {
        const int n = serial_++;
        const std::string a = var(n);
        const std::string b = var(n * 7 + 3);
        const std::string c = var(n * 13 + 5);
        switch (i % 6) {
            case 0:  // a = a + k
                text(22, a);
                text(22, a);
                op(33);
                number(20, n % 200);
                op(60);
                op(50);
                lua_ += a + " = " + a + " + " + std::to_string(n % 200) + "\n";
                break;
            case 1:  // a = b * c
                text(22, a);
                text(22, b);
                op(33);
                text(22, c);
                op(33);
                op(62);
                op(50);
                lua_ += a + " = " + b + " * " + c + "\n";
                break;
            case 2: {  // if a < k then b = 1 end
                text(22, a);
                op(33);
                number(20, n % 50);
                op(72);
                number(4, commands_ + 4);  // past the three commands of the body
                text(22, b);
                op(24);
                op(50);
                lua_ += "if " + a + " < " + std::to_string(n % 50) + " then " + b + " = 1 end\n";
                break;
            }
            case 3: {  // gN("textM", 2.5)
                const std::string g = "g" + std::to_string(n % 31);
                const std::string t = "text" + std::to_string(n % 53);
                op(23);
                fraction(20, "2.5");
                text(21, t);
                text(22, g);
                op(6);
                op(32);
                lua_ += g + "(\"" + t + "\", 2.5)\n";
                break;
            }
            case 4: {  // oN.field = oN.field + 1
                const std::string o = "o" + std::to_string(n % 29);
                text(22, o);
                op(36);
                text(22, "field");
                op(35);
                text(22, o);
                op(36);
                text(22, "field");
                op(35);
                op(33);
                number(20, 1);
                op(60);
                op(50);
                lua_ += o + ".field = " + o + ".field + 1\n";
                break;
            }
            default:  // while a > 300 do a = a - 1000 end, with its loop counter
                text(22, a);
                op(33);
                number(20, 300);
                op(73);
                number(4, commands_ + 9);  // past the loop body and its jump back
                op(9);
                text(22, a);
                text(22, a);
                op(33);
                number(20, 1000);
                op(61);
                op(50);
                number(1, commands_ - 12);
                lua_ += "while " + a + " > 300 do " + a + " = " + a + " - 1000 end\n";
                break;
        }
    }

    std::string code_;
    std::string lua_;
    std::vector<std::string> strings_;
    int commands_ = 0;
    int serial_ = 0;
};

const Program& program() {
    static const Program* const p = new Program(Generator().generate());
    return *p;
}

int appendChunk(lua_State*, const void* data, size_t size, void* out) {
    static_cast<std::string*>(out)->append(static_cast<const char*>(data), size);
    return 0;
}

// The Lua statements, compiled and dumped without debug information.
const std::string& luaChunk() {
    static const std::string* const chunk = [] {
        auto* dumped = new std::string;
        lua_State* L = luaL_newstate();
        const std::string& source = program().lua;
        if (luaL_loadbuffer(L, source.data(), source.size(), "program") == LUA_OK)
            lua_dump(L, appendChunk, dumped, 1);
        lua_close(L);
        return dumped;
    }();
    return *chunk;
}

void BM_VmLoadCode(benchmark::State& state) {
    const TString bytes(program().code.data(), static_cast<int>(program().code.size()));
    TCompiledScript script{TString()};
    for (auto _ : state) {
        script.loadCode(bytes);
        benchmark::DoNotOptimize(script.code.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * bytes.length());
    state.counters["commands"] = static_cast<double>(script.code.size());
    state.counters["functions"] = script.functionCount();
    state.counters["KB"] = bytes.length() / 1024.0;
}
BENCHMARK(BM_VmLoadCode);

// A new script for every load, as an object that receives its code gets one.
void BM_VmLoadCodeIntoNewScript(benchmark::State& state) {
    const TString bytes(program().code.data(), static_cast<int>(program().code.size()));
    for (auto _ : state) {
        auto* script = new TCompiledScript(TString());
        script->loadCode(bytes);
        benchmark::DoNotOptimize(script->code.data());
        delete script;
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * bytes.length());
}
BENCHMARK(BM_VmLoadCodeIntoNewScript);

void BM_LuaLoadBuffer(benchmark::State& state) {
    const std::string& chunk = luaChunk();
    lua_State* L = luaL_newstate();
    for (auto _ : state) {
        if (luaL_loadbufferx(L, chunk.data(), chunk.size(), "program", "b") != LUA_OK) {
            state.SkipWithError("the precompiled chunk did not load");
            break;
        }
        lua_pop(L, 1);
    }
    lua_close(L);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(chunk.size()));
    state.counters["KB"] = chunk.size() / 1024.0;
}
BENCHMARK(BM_LuaLoadBuffer);

}  // namespace
