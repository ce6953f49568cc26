// Shared support for the per-object script state's tests: a script world whose objects get the
// working script state, with objects made from kasm programs and a tick that advances script time.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "script/TKelnoVar.h"
#include "script/TScriptUniverse.h"
#include "testing/vm/VmTestWorld.h"
#include "vm/TScriptStateImpl.h"
#include "vm/tests/KasmSupport.h"

namespace vm_test {

class StateFixture : public ::testing::Test {
protected:
    StateFixture() {
        // A running clock: the universe's tick adds 0.05 s to a script time that is not 0.
        world.universe()->scriptTime = 1000;
    }

    // A named object of the universe with its script state (no code).
    TKelnoVar* object(const char* name) {
        TKelnoVar* created = world.addObject(name);
        created->createScriptState();
        return created;
    }
    // A named object holding the program as its code.
    TKelnoVar* objectWithCode(const char* name, const std::string& program) {
        TKelnoVar* created = world.addObject(name);
        created->loadCompiledScript(assembledBytes(program));
        return created;
    }
    static TScriptStateImpl* stateOf(TKelnoVar* object) {
        return object ? dynamic_cast<TScriptStateImpl*>(object->scriptState) : nullptr;
    }
    // A global variable's number (scripts here count into globals: `name "g"` then `inc`); 0
    // while it does not exist.
    double global(const char* name) const {
        TKelnoVar* var = world.universe()->findVar(name);
        return var ? var->readFloat() : 0;
    }
    // n universe passes, each 0.05 s of script time later.
    void tick(int n = 1) {
        for (int i = 0; i < n; ++i) world.universe()->tick();
    }

    testing_support::VmTestWorld world;
};

// A handler "on" + event that appends the digit to the global "order".
inline std::string appendingHandler(const std::string& event, int digit, const std::string& label) {
    return label + R"(: name "order"
            name "order"
            num
            pushn 10
            mul
            pushn )" +
           std::to_string(digit) + R"(
            add
            assign
            pushn 0
            ret
      .func "on)" +
           event + "\" " + label + "\n";
}

}  // namespace vm_test
