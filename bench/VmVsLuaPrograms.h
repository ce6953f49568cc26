// The programs that the script machine is compared on with Lua 5.4 (bench/vm_vs_lua.cpp) and with
// LuaJIT's interpreter (bench/vm_vs_luajit.cpp), read from bench/programs/NAME.kasm (assembler text)
// and NAME.lua (a chunk returning the result, read by both Lua versions): a counting loop,
// recursive fib(25), building a text by concatenation, filling and summing an array of 10000
// numbers, reading and writing a member a.b in a loop, 1000 objects in an array moved 500 steps,
// long text growth (against table.concat) and method calls on an object; and scripts as a server's
// compiler writes them: fib reading its bound parameter by name, an NPC update in both spellings
// of A[I].B, and one read, write, update, comparison or negation of A[I].B a pass. bench/vm_whole_process.sh
// runs the same files as whole processes (krun against lua5.4), at its own sizes: the files hold
// their sizes as @N@, @STEPS@ and @REPEAT@, filled in by whoever runs them.
//
// Also the machine's side of those benchmarks (runVm), so that both programs time the machine the
// same way. Each program is loaded the way the client and krun load code (TKelnoVar::
// loadCompiledScript: the functions published as the object's variables); the load without
// publishing stays as a row of its own, named so, for comparison with older figures only.
//
// Include it in exactly one source file of a benchmark program: it brings bench/AllocationCounting.h,
// which replaces the global operator new and delete, and replaces malloc, calloc and realloc to
// count heap blocks.
#pragma once

#include <benchmark/benchmark.h>

#include <fstream>
#include <sstream>
#include <string>
#include <utility>

#include "base/Log.h"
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

#ifndef KELNO_BENCH_PROGRAMS_DIR
#define KELNO_BENCH_PROGRAMS_DIR "bench/programs"
#endif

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
constexpr int objectCount = 1000;
constexpr int objectSteps = 500;
constexpr int textGrowthAppends = 100000;
constexpr int methodCalls = 1000000;

struct Program {
    const char* name;
    std::string kasm;
    std::string lua;  // a chunk returning the result
    double expected;
};

inline std::string n(int value) {
    return std::to_string(value);
}

// Starts what programText gives for a file it cannot read.
inline const std::string unreadableMark = "@ cannot read ";

// The file's text with every "@KEY@" replaced; a text that neither the assembler nor Lua accepts,
// naming the file, when it cannot be read, so that both halves of the pair skip with that name.
inline std::string programText(const std::string& file, int size, int second = 1) {
    const std::string path = std::string(KELNO_BENCH_PROGRAMS_DIR) + "/" + file;
    std::ifstream in(path, std::ios::binary);
    if (!in) return unreadableMark + path + " @";
    std::ostringstream bytes;
    bytes << in.rdbuf();
    std::string text = bytes.str();
    const std::pair<const char*, std::string> keys[] = {
        {"@N@", n(size)}, {"@STEPS@", n(second)}, {"@REPEAT@", n(second)}};
    for (const auto& [key, value] : keys) {
        for (size_t at = text.find(key); at != std::string::npos; at = text.find(key, at + value.size()))
            text.replace(at, std::string(key).size(), value);
    }
    return text;
}

inline Program program(const char* name, const char* file, double expected, int size, int second = 1) {
    return {name, programText(std::string(file) + ".kasm", size, second),
            programText(std::string(file) + ".lua", size, second), expected};
}

// A second spelling of another program: its own .kasm, that program's .lua.
inline Program spelling(const char* name, const char* file, const char* luaFile, double expected, int size,
                        int second = 1) {
    return {name, programText(std::string(file) + ".kasm", size, second),
            programText(std::string(luaFile) + ".lua", size, second), expected};
}

inline Program countingLoop() {
    return program("counting loop", "counting", countingIterations, countingIterations);
}

inline Program fibonacci() {
    return program("fib(25)", "fib", 75025, fibArgument);
}

// fib as a server's compiler writes it: its parameter bound and read by name as a number at every
// use, the test included.
inline Program fibonacciBound() {
    return spelling("fib(25), bound parameter", "fibbound", "fib", 75025, fibArgument);
}

inline Program concatenation() {
    return program("string concatenation", "concat", 2.0 * concatIterations, concatIterations);
}

inline Program arrayFillAndSum() {
    return program("array fill and sum", "array", static_cast<double>(arraySize) * (arraySize - 1) / 2,
                   arraySize);
}

inline Program memberAccess() {
    return program("member a.b", "member", memberIterations, memberIterations);
}

// Object i starts at (i, 0) and moves by (1, 2) each step.
inline Program objectArray(int steps = objectSteps) {
    const double count = objectCount;
    return program("object-array update", "objects", count * (count - 1) / 2 + 3 * count * steps, objectCount,
                   steps);
}

// An NPC update as a server's compiler writes it (x += dx, y += dy, dx and dy negated at the
// field's edges behind an or of two tests), in both spellings of A[I].B; the expected sum was
// taken from Lua.
inline Program npcUpdate() {
    return program("NPC update", "npc", 75534, objectCount, objectSteps);
}
inline Program npcUpdateObjectPush() {
    return spelling("NPC update, elem; obj", "npcobj", "npc", 75534, objectCount, objectSteps);
}

// One access of A[I].B a pass over 1000 objects, 100 passes: a read into a sum, a write of a
// constant, an update by a constant, a comparison with a constant before a jump and a negation.
constexpr int elementSteps = 100;
inline Program elementRead() {
    return program("A[I].B read", "elemread", 4747495, objectCount, elementSteps);
}
inline Program elementWrite() {
    return program("A[I].B written", "elemwrite", 6000, objectCount, elementSteps);
}
inline Program elementUpdate() {
    return program("A[I].B updated", "elemupdate", 147995, objectCount, elementSteps);
}
inline Program elementCompare() {
    return program("A[I].B compared", "elemcompare", 93995, objectCount, elementSteps);
}
inline Program elementNegate() {
    return program("A[I].B negated", "elemnegate", 47995, objectCount, elementSteps);
}

inline Program textGrowth(int appends) {
    return program("text growth", "textgrowth", 2.0 * appends, appends);
}

inline Program methodCall() {
    return program("method call obj.move(1)", "method", methodCalls, methodCalls);
}

// How the runner's object gets the program's code.
enum class Load {
    // As the client and krun load it: TKelnoVar::loadCompiledScript, which publishes the script's
    // functions as the object's variables.
    published,
    // The code set into the state by hand, no function variables: the harness's load before it
    // loaded the client's way, kept for comparison with figures taken then.
    unpublished,
};

// A script world for one program: the engine switched on and a fresh universe holding the object
// that runs the program.
class VmRunner {
public:
    explicit VmRunner(const Program& program, Load load = Load::published) {
        installEngine();
        // The programs echo their result for krun; here it would only slow the loop down.
        setLogToConsole(false);
        currentPlayer = nullptr;
        currentUniverse = nullptr;
        universe_ = new TScriptUniverse;
        machineServices().initScripting();
        runner_ = new TKelnoVar(TString("runner"));
        universe_->addObject(runner_);
        if (program.kasm.rfind(unreadableMark, 0) == 0) {
            error_ = std::string(program.name) + ":" + program.kasm.substr(1, program.kasm.size() - 3);
            return;
        }
        const kasm::AssembleResult assembled = kasm::assemble(program.kasm);
        if (!assembled.ok) {
            error_ = std::string(program.name) + ": " + assembled.error;
            return;
        }
        runner_->createScriptState();
        // The limit lives in the script state; set before the load, as a host does.
        runner_->setMaxLoopLimit(1000000);
        if (load == Load::published) {
            runner_->loadCompiledScript(assembled.code());
            script_ = vm::asCompiledScript(runner_->scriptState->compiledScript);
        } else {
            ownScript_ = new TCompiledScript(TString(""));
            ownScript_->loadCode(assembled.code());
            runner_->scriptState->compiledScript = ownScript_;
            script_ = ownScript_;
        }
        if (!script_ || !script_->mainFunction) error_ = std::string(program.name) + ": no main code";
    }
    ~VmRunner() {
        machine_.reset();
        if (ownScript_) {
            if (runner_->scriptState) runner_->scriptState->compiledScript = nullptr;
            delete ownScript_;
        }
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
    // Only for Load::unpublished; the state owns a script it loaded itself.
    TCompiledScript* ownScript_ = nullptr;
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
    // Allocations of a run that are not the units' own (a program making its objects before the
    // loop that is counted), taken off before the per-unit division.
    double allocationsBesideUnits = 0;
};

inline void runVm(benchmark::State& state, const Program& program, PerUnit perUnit = {},
                  Load load = Load::published) {
    VmRunner runner(program, load);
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
    if (perUnit.counter) {
        state.counters[perUnit.counter] =
            benchmark::Counter((perRun - perUnit.allocationsBesideUnits) / perUnit.unitsPerRun);
    }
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
// The same fib without the function variable fib: every call finds the function in the script's
// table. Not what the client runs; kept to compare with figures taken before the harness loaded
// code the client's way.
inline void BM_Fib25_VmUnpublished(benchmark::State& state) {
    runVm(state, fibonacci(), {"allocs/call", fibCalls(fibArgument)}, Load::unpublished);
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
// The operator new allocations of one run of the program in steady state (its third run), -1 when
// it does not run.
inline double allocationsOfOneRun(const Program& program) {
    VmRunner runner(program);
    if (!runner.check(program).empty() || runner.run() != 3) return -1;
    const size_t before = allocationCount;
    runner.run();
    return static_cast<double>(allocationCount - before);
}

inline void BM_ObjectArray_Vm(benchmark::State& state) {
    // Per element-member access (mobs[i].x and the like, six in each step: x, dx, x, y, dy, y),
    // beside what a run without steps allocates: the array and its objects, which every run makes
    // anew, their four members each and the sum's two accesses per object.
    const double besideSteps = allocationsOfOneRun(objectArray(0));
    if (besideSteps < 0) {
        state.SkipWithError("object-array update: the run without steps fails");
        return;
    }
    runVm(state, objectArray(), {"allocs/access", 6.0 * objectCount * objectSteps, nullptr, besideSteps});
}
// Run at 10^5 and 2 * 10^5 appends, for the fit of the time against the count.
inline void BM_TextGrowth_Vm(benchmark::State& state) {
    const int appends = static_cast<int>(state.range(0));
    runVm(state, textGrowth(appends), {nullptr, static_cast<double>(appends), "mallocs/step"});
    state.SetComplexityN(state.range(0));
}
inline void BM_MethodCall_Vm(benchmark::State& state) {
    runVm(state, methodCall(), {"allocs/call", methodCalls});
}
inline void BM_Fib25Bound_Vm(benchmark::State& state) {
    runVm(state, fibonacciBound(), {"allocs/call", fibCalls(fibArgument)});
}
inline void BM_NpcUpdate_Vm(benchmark::State& state) {
    runVm(state, npcUpdate());
}
inline void BM_NpcUpdateObjectPush_Vm(benchmark::State& state) {
    runVm(state, npcUpdateObjectPush());
}
inline void BM_ElementRead_Vm(benchmark::State& state) {
    runVm(state, elementRead());
}
inline void BM_ElementWrite_Vm(benchmark::State& state) {
    runVm(state, elementWrite());
}
inline void BM_ElementUpdate_Vm(benchmark::State& state) {
    runVm(state, elementUpdate());
}
inline void BM_ElementCompare_Vm(benchmark::State& state) {
    runVm(state, elementCompare());
}
inline void BM_ElementNegate_Vm(benchmark::State& state) {
    runVm(state, elementNegate());
}

}  // namespace vm_vs_lua
