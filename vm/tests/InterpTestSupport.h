// Shared fixture for the interpreter tests: a script world with one object, "runner", whose class
// script is a small kasm program run as its main code by one machine.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "script/TKelnoVar.h"
#include "script/TScriptState.h"
#include "script/hooks.h"
#include "testing/vm/VmTestWorld.h"
#include "vm/NameResolution.h"
#include "vm/TCompiledScript.h"
#include "vm/TScriptMachineImpl.h"
#include "vm/TScriptStackCell.h"
#include "vm/tests/KasmSupport.h"

namespace vm_test {

// The text assembled and loaded as a compiled script of that name; the caller owns it.
inline TCompiledScript* assembled(const std::string& name, const std::string& text) {
    auto* script = new TCompiledScript(TString(name.c_str()));
    script->loadCode(assembledBytes(text));
    return script;
}

// The world's services, but the object model's plain script states.
class PlainStateServices : public testing_support::WorldMachineServices {
public:
    TScriptState* newScriptState(TKelnoVar* owner) override { return MachineServices::newScriptState(owner); }
};

class InterpFixture : public ::testing::Test {
protected:
    using Cell = TScriptStackCell;

    // The runner keeps the object model's plain script state, so that a run that sleeps stays in
    // the machine, where the tests look at its frame.
    // KELNO_RESOLUTION_CACHES=off runs every program with the name and call caches off: a second
    // run of these tests (vm.caches_off) shows that the caches change no stack, status or message.
    void SetUp() override {
        if (const char* caches = std::getenv("KELNO_RESOLUTION_CACHES");
            caches && std::string(caches) == "off")
            vm::setResolutionCaches(false);
        runner->createScriptState();
    }
    void TearDown() override { unload(); }

    // The machine lets go first; the runner's script state owns the class script and frees it.
    void unload() {
        machine.reset();
        if (TScriptState* state = runner->scriptState) {
            delete state->compiledScript;
            state->compiledScript = nullptr;
        }
        script = nullptr;
    }
    // Makes the program the runner's class script (the previous one is freed).
    TCompiledScript* load(const std::string& text) {
        unload();
        runner->createScriptState();
        script = assembled("", text);
        runner->scriptState->compiledScript = script;
        return script;
    }
    int runMain() {
        machine.setCurrentObjects(runner, "", nullptr);
        machine.startFunction(script->mainFunction);
        testing_support::RunningMachine running(&machine);
        return machine.run();
    }
    // Runs the program as the runner's main code; the script lives until the next call.
    int run(const std::string& text) {
        load(text);
        return runMain();
    }

    // The stack from the bottom, one text per cell.
    std::vector<std::string> stack() const {
        std::vector<std::string> cells;
        for (int i = 0; i <= machine.topIndex; ++i) cells.push_back(describe(machine.cellAt(i)));
        return cells;
    }
    virtual std::string describe(const Cell* cell) const {
        switch (cell->kind) {
            case Cell::kindNumber:
                return "n:" + std::to_string(cell->number);
            case Cell::kindText:
                return "s:" + std::string(cell->text.text());
            case Cell::kindObject:
                return "o:" + (cell->object() ? std::string(cell->object()->name.text()) : "null");
            case Cell::kindNamedMember:
                return "name:" + std::string(cell->text.text());
            case Cell::kindResolvedMember:
                return std::string("member:") + (cell->object() ? "set" : "none");
            default:
                return "kind" + std::to_string(cell->kind);
        }
    }

    testing_support::VmTestWorld world;
    TKelnoVar* runner = world.addObject("runner");
    TCompiledScript* script = nullptr;
    TScriptMachineImpl machine;
    PlainStateServices services_;
    ScopedSeam<MachineServices> servicesSeam_{services_};
};

// fib(n) by recursion with a sound base case: fib(10) enters 177 functions, the first call
// included; fib(40) would enter over 300 million.
// everyReadAsNumber: the base case's test reads n as "name n; num", as a server's compiler writes
// every read, rather than as a bare name.
inline std::string fibProgram(int n, bool everyReadAsNumber = false) {
    return ".func \"fib\" fib\nmark\npushn " + std::to_string(n) + R"(
            callf "fib"
            ret
      fib:  .proc n
            name "n"
)" + (everyReadAsNumber ? "num\n" : "") +
           R"(            pushn 2
            lt
            jf deeper
            name "n"
            num
            ret
    deeper: mark
            name "n"
            num
            pushn 1
            sub
            callf "fib"
            mark
            name "n"
            num
            pushn 2
            sub
            callf "fib"
            add
            ret)";
}

}  // namespace vm_test
