// Native code that runs in the middle of a script function (a property read or write, a native
// method, an element or a member read through a class of its own) may reload, replace or take away
// the code of that very function: the function object and, unless reloaded in place, its compiled
// script are freed while the run still stands on them. The run must touch none of it afterwards
// (the sanitizer trees catch any read) and end as the machine ends a run whose function died in a
// call into another object: at once, failed. A return that is the next command still returns (the
// frames hold their functions weakly), and a main body whose code is reloaded in place goes on in
// the new code. Every row runs with the caches on and off and must give the same.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "script/ScriptNative.h"
#include "script/TKelnoVar.h"
#include "script/TProperties.h"
#include "script/TScriptState.h"
#include "script/TScriptUniverse.h"
#include "testing/vm/VmTestWorld.h"
#include "tools/kasm/Kasm.h"
#include "vm/NameResolution.h"
#include "vm/TCompiledScript.h"
#include "vm/TScriptMachineImpl.h"
#include "vm/TScriptStackCell.h"
#include "vm/tests/InterpTestSupport.h"

// Everything below is local to this file (the tests build in unity batches).
namespace running_code_reload_test {

namespace {

using Stack = std::vector<std::string>;
using vm_test::assembledBytes;
using vm_test::describe;

// What the native code does to the code of the object that runs.
enum class Change { reloadInPlace, replace, clear };

const char* changeName(Change change) {
    switch (change) {
        case Change::reloadInPlace:
            return "reloaded in place";
        case Change::replace:
            return "replaced by a new compiled script";
        case Change::clear:
            return "taken away";
    }
    return "";
}

struct Bench;
// The bench whose change the native code makes (once).
Bench* armedBench = nullptr;

// A variable whose number or object read, and whose number write, makes the bench's change first.
class ChangingVar : public TKelnoVar {
public:
    explicit ChangingVar(const TString& name) : TKelnoVar(name) {}
    double readFloat() override;
    TKelnoVar* readObject() override;
    void writeFloat(double value) override;
};

// A class of native objects with the method "change", which makes the bench's change.
TNativeValue changeByMethod(std::span<const TNativeValue>);
TProperties& changerClass() {
    static TProperties* table = [] {
        auto* t = new TProperties("RunningCodeReloadChanger", "TKelnoVar");
        t->resolveParent();
        t->addMethod("change", 'd', "", changeByMethod);
        return t;
    }();
    return *table;
}

// One world: the runner (a ChangingVar itself when asked) holds the row's code (published as a
// load publishes it), the global k is a ChangingVar holding 7, x holds 5, c is a native object of
// the changer class, a is an array whose element 0 is a ChangingVar holding 7 and whose element 1
// is an object with the ChangingVar member k. The runner's other object b holds the row's code for
// b.
struct Bench {
    Bench(const std::string& program, const std::string& later, Change change, bool onB, bool changingRunner)
        : later(later), change(change) {
        if (changingRunner) {
            runner = new ChangingVar(TString("runner"));
            world.universe()->addObject(runner);
        } else {
            runner = world.addObject("runner");
        }
        runner->loadCompiledScript(assembledBytes(program));
        if (onB) {
            b = world.addObject("b");
            b->loadCompiledScript(assembledBytes(program));
            world.universe()->createVar("b")->setReference(b);
        }
        auto* k = new ChangingVar(TString("k"));
        world.universe()->ownVariables()->add(k);
        k->TKelnoVar::writeFloat(7);
        world.universe()->createVar("x")->writeFloat(5);
        changer = world.addObject("changer");
        changer->classTable = &changerClass();
        world.universe()->createVar("c")->setReference(changer);
        TKelnoVar* a = world.universe()->createVar("a");
        auto* element = new ChangingVar(TString("0"));
        element->TKelnoVar::writeFloat(7);
        a->insertArrayCell(0, element);
        auto* holder = new TKelnoVar(TString("1"));
        auto* member = new ChangingVar(TString("k"));
        member->TKelnoVar::writeFloat(7);
        holder->createVar("other")->writeFloat(1);
        holder->ownVariables()->add(member);
        a->insertArrayCell(1, holder);
        armedBench = this;
    }
    ~Bench() {
        machine.reset();
        armedBench = nullptr;
    }

    // The change, made once: on b's code when the row runs b, else on the runner's.
    void makeChange() {
        if (done) return;
        done = true;
        TKelnoVar* target = b ? b : runner;
        switch (change) {
            case Change::reloadInPlace:
                target->loadCompiledScript(assembledBytes(later));
                break;
            case Change::replace: {
                auto* script = new TCompiledScript(TString());
                script->loadCode(assembledBytes(later));
                target->setCompiledScript(script);
                break;
            }
            case Change::clear:
                target->clearScript();
                break;
        }
    }

    // The runner's main code from its start; the status and the stack afterwards.
    Stack run() {
        TCompiledScript* script = vm::asCompiledScript(runner->scriptState->compiledScript);
        if (!script) return {"no code"};
        machine.setCurrentObjects(runner, TString(), nullptr);
        machine.startFunction(script->mainFunction);
        testing_support::RunningMachine running(&machine);
        Stack result{"status " + std::to_string(machine.run())};
        for (int i = 0; i <= machine.topIndex; ++i) result.push_back(describe(machine.cellAt(i)));
        return result;
    }

    testing_support::VmTestWorld world;
    TKelnoVar* runner = nullptr;
    TKelnoVar* b = nullptr;
    TKelnoVar* changer = nullptr;
    std::string later;
    Change change;
    bool done = false;
    TScriptMachineImpl machine;
};

double ChangingVar::readFloat() {
    if (armedBench) armedBench->makeChange();
    return TKelnoVar::readFloat();
}
TKelnoVar* ChangingVar::readObject() {
    if (armedBench) armedBench->makeChange();
    return TKelnoVar::readObject();
}
void ChangingVar::writeFloat(double value) {
    if (armedBench) armedBench->makeChange();
    TKelnoVar::writeFloat(value);
}

TNativeValue changeByMethod(std::span<const TNativeValue>) {
    if (armedBench) armedBench->makeChange();
    return TNativeValue::ofNumber(1);
}

// The programs. Main pushes 1000 (2000 in the code loaded later), calls f and adds its result;
// f runs the native code ("the native point") and then gives x + 1 (x + 100 in the later code), 105
// with x at 5. A run that goes on in the new code shows it in its sum.
struct Program {
    const char* name;
    // f's commands up to and including the native code; f then computes x + step.
    std::string nativePoint;
    // How main calls f: "callf" (by its published variable), "method" (thiso.f()), "thiso read"
    // (thiso.f() with the runner a ChangingVar: reading thiso for the call is the native point) or
    // "b" (b.f(), a method of another object, whose code is the one changed); "main": the native
    // point is in main itself, which adds x + step to its number.
    std::string call;
    // The first run (the one whose native code changes the code) after a reload in place, a
    // replacement and a clearing: "ended" for a run that ended failed, else its stack.
    std::string reloaded;
    std::string replaced;
    std::string cleared;
    // The second run's stack when not the usual one (2000 + x + 100 with x at 5).
    std::string again = "2105";
};

std::string callOf(const Program& p) {
    if (p.call == "method" || p.call == "thiso read") return "mark\nthiso\nname \"f\"\nmember\ncall\n";
    if (p.call == "b") return "mark\nname \"b\"\nobj\ncallm \"f\"\n";
    return "mark\ncallf \"f\"\n";
}

std::string programText(const Program& p, int step, int base) {
    // y = x + step, then y: a plain name command comes first after the native point.
    const std::string sum =
        "name \"y\"\nname \"x\"\nnum\npushn " + std::to_string(step) + "\nadd\nassign\nname \"y\"\nnum\n";
    const std::string head = ".func \"public.f\" f\npushn " + std::to_string(base) + "\n";
    if (p.call == "main") return head + p.nativePoint + sum + "add\nret\nf: pushn 0\nret\n";
    return head + callOf(p) + "add\nret\nf: " + p.nativePoint + sum + "ret\n";
}

// Native points: each leaves the stack as it found it.
const std::string readK = "name \"k\"\nnum\npop\n";
const std::string writeK = "name \"k\"\npushn 3\nassign\n";
const std::string methodOfC = "mark\nname \"c\"\nobj\ncallm \"change\"\npop\n";
const std::string elementRead = "name \"a\"\nobj\npushn 0\nnum\nelem\nnum\npop\n";
const std::string elementMember = "name \"a\"\nobj\npushn 1\nnum\nelem\nname \"k\"\nmember\nnum\npop\n";
const std::string sumStep = "name \"x\"\nname \"x\"\nnum\nname \"k\"\nnum\nadd\nassign\n";
const std::string compareStep = "name \"k\"\nnum\npushn 3\nlt\njf over\nover: ";
const std::string memberOfK = "name \"k\"\nobj\nname \"n\"\nmember\npushn 1\nassign\n";

const std::vector<Program>& programs() {
    // f died with its code and its next command is no return: the run ends. A nested run's end
    // gives its caller 0; a main body reloaded in place goes on in the new code.
    static const std::vector<Program> list = {
        {"a read of a native property", readK, "callf", "ended", "ended", "ended"},
        {"a write of a native property", writeK, "callf", "ended", "ended", "ended"},
        {"a native method", methodOfC, "callf", "ended", "ended", "ended"},
        {"a read of an element of a class of its own", elementRead, "callf", "ended", "ended", "ended"},
        {"a read of a member of an element", elementMember, "callf", "ended", "ended", "ended"},
        // x = 5 + 7 is written before the run ends.
        {"a read within x = x + k", sumStep, "callf", "ended", "ended", "ended", "2112"},
        {"a read compared with a constant", compareStep, "callf", "ended", "ended", "ended"},
        // k read as the object whose member n is looked up (and made) for the assignment.
        {"a read of the object a member is looked up in", memberOfK, "callf", "ended", "ended", "ended"},
        // Main reads thiso for the call: main reloaded in place goes on and calls the new f.
        {"a read of thiso for a method call", "", "thiso read", "1105", "ended", "ended"},
        {"a read of a native property in a method of thiso", readK, "method", "ended", "ended", "ended"},
        {"a write of a native property in a method of thiso", writeK, "method", "ended", "ended", "ended"},
        {"a read of a native property in a method of b", readK, "b", "1000", "1000", "1000"},
        {"a native method in a method of b", methodOfC, "b", "1000", "1000", "1000"},
        // f returns k's 7 at once: the return runs, into main (in its new code: 1000 + 7) while
        // main lives.
        {"a read of a native property right before f's return", "name \"k\"\nnum\nret\n", "callf", "1007",
         "ended", "ended", "2007"},
        {"a read of a native property in main", readK, "main", "1105", "ended", "ended"},
        {"a write of a native property in main", writeK, "main", "1105", "ended", "ended"},
    };
    return list;
}

// The runs of a row: the first one changes the code, the second one runs what is there then.
std::vector<Stack> play(const Program& p, Change change, bool caches, bool unpublished) {
    vm::setResolutionCaches(caches);
    std::vector<Stack> runs;
    {
        Bench bench(programText(p, 1, 1000), programText(p, 100, 2000), change, p.call == "b",
                    p.call == "thiso read");
        if (unpublished) {
            TKelnoVar* holder = bench.b ? bench.b : bench.runner;
            holder->ownVariables()->deleteByName(TString("f"));
        }
        runs.push_back(bench.run());
        runs.push_back(bench.run());
    }
    vm::setResolutionCaches(true);
    return runs;
}

// "ended" for a run that ended failed (whatever it left on the stack), else the stack as a line.
std::string outcome(const Stack& run) {
    if (!run.empty() && run.front() == "status 1") return "ended";
    std::string line;
    for (size_t i = 0; i < run.size(); ++i) {
        if (i == 0 && run[i] == "status 3") continue;
        line += (line.empty() ? "" : " ") + run[i];
    }
    return line;
}

TEST(RunningCodeReload, NativeCodeThatChangesTheRunningFunctionsCodeEndsItsRunAlike) {
    for (const Program& p : programs()) {
        for (const Change change : {Change::reloadInPlace, Change::replace, Change::clear}) {
            // Unpublished, the calls by name take the call sites' cache of the function.
            for (const bool unpublished : {false, true}) {
                SCOPED_TRACE(std::string(p.name) + ", the code " + changeName(change) +
                             (unpublished ? ", f unpublished" : ""));
                const std::vector<Stack> cached = play(p, change, true, unpublished);
                const std::vector<Stack> searched = play(p, change, false, unpublished);
                EXPECT_EQ(cached, searched);
                const std::string first = change == Change::reloadInPlace ? p.reloaded
                                          : change == Change::replace     ? p.replaced
                                                                          : p.cleared;
                EXPECT_EQ(outcome(cached[0]), first);
                // The second run runs the code that is there then: 2000 + x + 100, b's f 105 for
                // the runner's 1000, nothing without code.
                std::string second = p.call == "b" ? "1105" : p.again;
                if (change == Change::clear) second = p.call == "b" ? "1000" : "no code";
                EXPECT_EQ(outcome(cached[1]), second);
            }
        }
    }
}

}  // namespace

}  // namespace running_code_reload_test
