// The five programs that the script machine is compared on with Lua 5.4 (bench/vm_vs_lua.cpp) and
// with LuaJIT's interpreter (bench/vm_vs_luajit.cpp), each written once as assembler text and once
// as Lua source that both Lua versions read: a counting loop, recursive fib(25), building a text by
// concatenation, filling and summing an array of 10000 numbers, and reading and writing a member
// a.b in a loop. Also the machine's side of those benchmarks (runVm), so that both programs time
// the machine the same way.
//
// Include it in exactly one source file of a benchmark program: it brings bench/AllocationCounting.h,
// which replaces the global operator new and delete, and replaces malloc, calloc and realloc to
// count heap blocks.
#pragma once

#include <benchmark/benchmark.h>

#include <string>

#include "base/TString.h"
#include "bench/AllocationCounting.h"
#include "script/TKelnoVar.h"
#include "script/TScriptMachine.h"
#include "script/TScriptState.h"
#include "script/TScriptUniverse.h"
#include "script/hooks.h"
#include "startup/Startup.h"
#include "tools/kasm/Kasm.h"
#include "vm/TCompiledScript.h"
#include "vm/TScriptMachineImpl.h"

// Counts the heap blocks the C allocator hands out (text buffers included), beside the operator new
// count of AllocationCounting.h.
namespace {
size_t heapBlockCount = 0;
}  // namespace

extern "C" {
void* __libc_malloc(size_t size);
void* __libc_calloc(size_t count, size_t size);
void* __libc_realloc(void* block, size_t size);

void* malloc(size_t size) {
    ++heapBlockCount;
    return __libc_malloc(size);
}
void* calloc(size_t count, size_t size) {
    ++heapBlockCount;
    return __libc_calloc(count, size);
}
void* realloc(void* block, size_t size) {
    ++heapBlockCount;
    return __libc_realloc(block, size);
}
}

namespace vm_vs_lua {

constexpr int countingIterations = 100000;
constexpr int fibArgument = 25;
constexpr int concatIterations = 1000;
constexpr int arraySize = 10000;
constexpr int memberIterations = 100000;

struct Program {
    const char* name;
    std::string kasm;
    std::string lua;  // a chunk returning the result
    double expected;
};

inline std::string n(int value) {
    return std::to_string(value);
}

inline Program countingLoop() {
    return {"counting loop",
            "pushn 0\ntop: dup\npushn " + n(countingIterations) +
                "\nlt\njf done\nloop 0\npushn 1\nadd\njmp top\ndone: ret",
            "local i = 0\nwhile i < " + n(countingIterations) + " do i = i + 1 end\nreturn i",
            countingIterations};
}

inline Program fibonacci() {
    return {"fib(25)",
            ".func \"fib\" fib\nmark\npushn " + n(fibArgument) +
                "\ncallf \"fib\"\nret\n"
                "fib: .proc n\nname \"n\"\npushn 2\nlt\njf deeper\nname \"n\"\nnum\nret\n"
                "deeper: mark\nname \"n\"\nnum\npushn 1\nsub\ncallf \"fib\"\n"
                "mark\nname \"n\"\nnum\npushn 2\nsub\ncallf \"fib\"\nadd\nret",
            "local function fib(n)\n if n < 2 then return n end\n return fib(n - 1) + fib(n - 2)\nend\n"
            "return fib(" +
                n(fibArgument) + ")",
            75025};
}

// The loop counter stays on the stack; the text lives in the variable s.
inline Program concatenation() {
    return {"string concatenation",
            "name \"s\"\npushs \"\"\nassign\npushn 0\n"
            "top: dup\npushn " +
                n(concatIterations) +
                "\nlt\njf done\nloop 0\n"
                "name \"s\"\nname \"s\"\nstr\npushs \"ab\"\ncat\nassign\npushn 1\nadd\njmp top\n"
                "done: pop\nname \"s\"\nstr\nlen\nret",
            "local s = \"\"\nfor i = 1, " + n(concatIterations) + " do s = s .. \"ab\" end\nreturn #s",
            2.0 * concatIterations};
}

inline Program arrayFillAndSum() {
    const std::string size = n(arraySize);
    const std::string increment = "name \"i\"\nname \"i\"\nnum\npushn 1\nadd\nassign\n";
    return {"array fill and sum",
            "name \"a\"\npushn " + size +
                "\nnewarr\nassign\nname \"i\"\npushn 0\nassign\n"
                "fill: name \"i\"\nnum\npushn " +
                size +
                "\nlt\njf summing\nloop 0\n"
                "name \"a\"\nobj\nname \"i\"\nnum\nname \"i\"\nnum\nsetelem\n" +
                increment +
                "jmp fill\n"
                "summing: name \"t\"\npushn 0\nassign\nname \"i\"\npushn 0\nassign\n"
                "sum: name \"i\"\nnum\npushn " +
                size +
                "\nlt\njf done\nloop 0\n"
                "name \"t\"\nname \"t\"\nnum\nname \"a\"\nobj\nname \"i\"\nnum\nelem\nnum\nadd\nassign\n" +
                increment +
                "jmp sum\n"
                "done: name \"t\"\nnum\nret",
            "local a = {}\nfor i = 0, " + n(arraySize - 1) +
                " do a[i + 1] = i end\n"
                "local t = 0\nfor i = 1, " +
                size + " do t = t + a[i] end\nreturn t",
            static_cast<double>(arraySize) * (arraySize - 1) / 2};
}

inline Program memberAccess() {
    const std::string ab = "name \"a\"\nobj\nname \"b\"\nmember\n";
    return {"member a.b",
            ab +
                "pushn 0\nassign\nname \"i\"\npushn 0\nassign\n"
                "top: name \"i\"\nnum\npushn " +
                n(memberIterations) + "\nlt\njf done\nloop 0\n" + ab + ab +
                "num\npushn 1\nadd\nassign\n"
                "name \"i\"\nname \"i\"\nnum\npushn 1\nadd\nassign\njmp top\n"
                "done: " +
                ab + "num\nret",
            "local a = {b = 0}\nfor i = 1, " + n(memberIterations) + " do a.b = a.b + 1 end\nreturn a.b",
            memberIterations};
}

// A script world for one program: the engine switched on and a fresh universe holding the object
// that runs the program.
class VmRunner {
public:
    explicit VmRunner(const Program& program) {
        installEngine();
        currentPlayer = nullptr;
        currentUniverse = nullptr;
        universe_ = new TScriptUniverse;
        initScripting();
        runner_ = new TKelnoVar(TString("runner"));
        universe_->addObject(runner_);
        const kasm::AssembleResult assembled = kasm::assemble(program.kasm);
        if (!assembled.ok) {
            error_ = assembled.error;
            return;
        }
        runner_->createScriptState();
        // The limit lives in the script state.
        runner_->setMaxLoopLimit(1000000);
        script_ = new TCompiledScript(TString(""));
        script_->loadCode(assembled.code());
        runner_->scriptState->compiledScript = script_;
    }
    ~VmRunner() {
        machine_.reset();
        if (runner_->scriptState) runner_->scriptState->compiledScript = nullptr;
        delete script_;
        currentPlayer = nullptr;
        currentUniverse = universe_;
        delete universe_;
    }
    VmRunner(const VmRunner&) = delete;
    VmRunner& operator=(const VmRunner&) = delete;

    // Runs the main code once; the status of the run.
    int run() {
        machine_.reset();
        machine_.setCurrentObjects(runner_, "", nullptr);
        machine_.startFunction(script_->mainFunction);
        TScriptMachine* previous = universe_->machine;
        universe_->machine = &machine_;
        const int status = machine_.run();
        universe_->machine = previous;
        return status;
    }
    double topNumber() const { return machine_.topCell ? machine_.topCell->number : -12345; }

    // Empty when the program runs and gives the expected result.
    std::string check(const Program& program) {
        if (!error_.empty()) return error_;
        const int status = run();
        if (status != 3) return std::string(program.name) + ": run status " + n(status);
        if (topNumber() != program.expected) {
            return std::string(program.name) + ": result " + std::to_string(topNumber()) + ", expected " +
                   std::to_string(program.expected);
        }
        return {};
    }

private:
    TScriptUniverse* universe_ = nullptr;
    TKelnoVar* runner_ = nullptr;
    TCompiledScript* script_ = nullptr;
    TScriptMachineImpl machine_;
    std::string error_;
};

// What one run's allocations are divided by for the per-unit counter of a program: calls of
// fib, member accesses (each a.b), array steps (each fill or sum step).
struct PerUnit {
    const char* counter = nullptr;
    double unitsPerRun = 0;
    // The same for the heap blocks ("mallocs/..."), null for none.
    const char* heapCounter = nullptr;
};

inline void runVm(benchmark::State& state, const Program& program, PerUnit perUnit = {}) {
    VmRunner runner(program);
    const std::string error = runner.check(program);
    if (!error.empty()) {
        state.SkipWithError(error.c_str());
        return;
    }
    size_t allocations = 0;
    size_t heapBlocks = 0;
    for (auto _ : state) {
        const size_t before = allocationCount;
        const size_t blocksBefore = heapBlockCount;
        benchmark::DoNotOptimize(runner.run());
        allocations += allocationCount - before;
        heapBlocks += heapBlockCount - blocksBefore;
    }
    const double runs = static_cast<double>(state.iterations());
    const double perRun = static_cast<double>(allocations) / runs;
    const double blocksPerRun = static_cast<double>(heapBlocks) / runs;
    state.counters["allocs/run"] = benchmark::Counter(perRun);
    state.counters["mallocs/run"] = benchmark::Counter(blocksPerRun);
    if (perUnit.counter) state.counters[perUnit.counter] = benchmark::Counter(perRun / perUnit.unitsPerRun);
    if (perUnit.heapCounter) {
        state.counters[perUnit.heapCounter] = benchmark::Counter(blocksPerRun / perUnit.unitsPerRun);
    }
}

// fib(n) makes 2 fib(n + 1) - 1 calls.
inline double fibCalls(int n) {
    double previous = 0;
    double current = 1;
    for (int i = 0; i < n + 1; ++i) {
        const double next = previous + current;
        previous = current;
        current = next;
    }
    return 2 * previous - 1;
}

// The machine's half of each pair; the programs name them BM_<Program>_Vm.
inline void BM_CountingLoop_Vm(benchmark::State& state) {
    runVm(state, countingLoop());
}
inline void BM_Fib25_Vm(benchmark::State& state) {
    runVm(state, fibonacci(), {"allocs/call", fibCalls(fibArgument)});
}
inline void BM_Concat_Vm(benchmark::State& state) {
    runVm(state, concatenation(), {nullptr, concatIterations, "mallocs/step"});
}
inline void BM_ArrayFillSum_Vm(benchmark::State& state) {
    runVm(state, arrayFillAndSum(), {"allocs/step", 2.0 * arraySize});
}
inline void BM_MemberAccess_Vm(benchmark::State& state) {
    // Two per iteration (the read and the write of a.b), one before and one after the loop.
    runVm(state, memberAccess(), {"allocs/access", 2.0 * memberIterations + 2});
}

}  // namespace vm_vs_lua
