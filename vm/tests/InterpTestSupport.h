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
#include "testing/vm/VmTestWorld.h"
#include "script/hooks.h"
#include "testing/ScopedHooks.h"
#include "tools/kasm/Kasm.h"
#include "vm/NameResolution.h"
#include "vm/TCompiledScript.h"
#include "vm/TScriptMachineImpl.h"

namespace vm_test {

// With KELNO_CODE_CORPUS set to a folder, every assembled test program is also written there
// (named by a hash of its bytes): the seed corpus of the compiled-code fuzz targets.
inline void keepForCorpus(const TString& code) {
    const char* folder = std::getenv("KELNO_CODE_CORPUS");
    if (!folder || !*folder) return;
    const std::string bytes(code.text(), static_cast<size_t>(code.length()));
    const std::string path =
        std::string(folder) + "/" + std::to_string(std::hash<std::string>{}(bytes)) + ".code";
    if (std::FILE* file = std::fopen(path.c_str(), "wb")) {
        std::fwrite(bytes.data(), 1, bytes.size(), file);
        std::fclose(file);
    }
}

// The text assembled and loaded as a compiled script of that name; the caller owns it.
inline TCompiledScript* assembled(const std::string& name, const std::string& text) {
    const kasm::AssembleResult result = kasm::assemble(text);
    EXPECT_TRUE(result.ok) << result.error;
    if (result.ok) keepForCorpus(result.code());
    auto* script = new TCompiledScript(TString(name.c_str()));
    script->loadCode(result.code());
    return script;
}

class InterpFixture : public ::testing::Test {
protected:
    using Cell = TScriptStackCell;

    // The runner keeps the object model's plain script state, so that a run that sleeps stays in
    // the machine, where the tests look at its frame.
    // KELNO_RESOLUTION_CACHES=off runs every program with the name and call caches off: a second
    // run of these tests (vm.caches_off) shows that the caches change no stack, status or message.
    void SetUp() override {
        if (const char* caches = std::getenv("KELNO_RESOLUTION_CACHES"); caches && std::string(caches) == "off")
            vm::setResolutionCaches(false);
        vmTable_->newScriptState = nullptr;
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
    ScopedHooks<VmHooks> vmTable_{vmHooks()};
};

}  // namespace vm_test
