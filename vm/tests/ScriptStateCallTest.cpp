// Calling one function of an object at once on a pooled machine.
#include <gtest/gtest.h>

#include "script/TScriptFunction.h"
#include "vm/TScriptMachineImpl.h"
#include "vm/tests/ScriptStateTestSupport.h"

// Everything below is local to this file (the tests build in unity batches).
namespace script_state_call_test {

namespace {

// f(a, b) gives a*10+b; g gives the number of parameters; t gives a text; n returns nothing.
constexpr const char* functions = R"(
        pushn 0
        ret
   f:   .proc a b
        name "a"
        num
        pushn 10
        mul
        name "b"
        num
        add
        ret
   g:   params
        size
        ret
   t:   pushs "done"
        ret
   n:   pushn 1
        pop
   .func "public.f" f
   .func "public.g" g
   .func "public.t" t
   .func "public.n" n
)";

class ScriptStateCall : public vm_test::StateFixture {
protected:
    TKelnoVar* target = objectWithCode("b", functions);

    TScriptFunction* function(const char* name) { return target->findFunction(name); }
    static TKelnoVar* arrayOf(std::initializer_list<double> numbers) {
        TKelnoVar* array = TKelnoVar::create(TString());
        for (double n : numbers) array->insertArrayCellFloat(-1, n);
        return array;
    }
};

TEST_F(ScriptStateCall, RunsOnAPooledMachineAndGivesTheResult) {
    TScriptMachineImpl running;
    testing_support::RunningMachine asRunning(&running);
    TKelnoVar* params = arrayOf({1, 2});

    TKelnoVar* result = target->scriptState->callFunction(function("f"), params, true, &running);

    ASSERT_NE(result, nullptr);
    EXPECT_EQ(result->readFloat(), 12);
    EXPECT_TRUE(result->name.isEmpty());
    // The running machine is the caller's again, the pooled one back in the pool, empty.
    EXPECT_EQ(world.universe()->machine, &running);
    ASSERT_EQ(world.universe()->machinePool->count(), 1);
    auto* pooled = static_cast<TScriptMachineImpl*>(world.universe()->machinePool->get(0));
    EXPECT_EQ(pooled->topIndex, -1);
    EXPECT_EQ(pooled->frameCount(), 0);
    // The parameters stay the caller's.
    EXPECT_EQ(params->getArraySize(), 2);
    delete result;
    delete params;
}

TEST_F(ScriptStateCall, ResultsByKindAndWish) {
    struct Case {
        const char* name;
        const char* function;
        bool wantResult;
        bool withParams;
        const char* expected;  // null: no result
    };
    const std::vector<Case> cases = {
        {"number", "f", true, true, "12"},
        {"params hold the given array", "g", true, true, "2"},
        {"params empty without parameters", "g", true, false, "0"},
        {"text", "t", true, false, "done"},
        {"no result wanted", "f", false, true, nullptr},
        {"code ended without returning", "n", true, false, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TKelnoVar* params = c.withParams ? arrayOf({1, 2}) : nullptr;
        TKelnoVar* result =
            target->scriptState->callFunction(function(c.function), params, c.wantResult, nullptr);
        if (c.expected) {
            ASSERT_NE(result, nullptr);
            EXPECT_STREQ(result->readString().text(), c.expected);
        } else {
            EXPECT_EQ(result, nullptr);
        }
        EXPECT_EQ(world.universe()->machine, nullptr);
        delete result;
        delete params;
    }
}

TEST_F(ScriptStateCall, RefusedWithoutFunctionOwnerOrUniverse) {
    TScriptState* state = target->scriptState;
    EXPECT_EQ(state->callFunction(nullptr, nullptr, true, nullptr), nullptr);

    TScriptUniverse* universe = currentUniverse;
    currentUniverse = nullptr;
    EXPECT_EQ(state->callFunction(function("t"), nullptr, true, nullptr), nullptr);
    currentUniverse = universe;

    TScriptFunction* t = function("t");
    target->destroy();
    EXPECT_EQ(state->callFunction(t, nullptr, true, nullptr), nullptr);
    // Nothing ran: no machine was taken from the pool.
    EXPECT_EQ(world.universe()->machinePool->count(), 0);
}

}  // namespace

}  // namespace script_state_call_test
