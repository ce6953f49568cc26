// Calls into public functions of other objects: access, parameters and result, the machine the
// call runs on, the nesting cap, and loop counters of a class shared by caller and callee.
#include <gtest/gtest.h>

#include <span>
#include <string>
#include <vector>

#include "script/ScriptNative.h"
#include "script/TKelnoVar.h"
#include "script/TScriptProperty.h"
#include "script/TScriptUniverse.h"
#include "script/TScriptUniverseProperties.h"
#include "vm/FunctionCalls.h"
#include "vm/TCompiledScript.h"
#include "vm/TScriptMachineImpl.h"
#include "vm/tests/ScriptStateTestSupport.h"

// Everything below is local to this file (the tests build in unity batches).
namespace object_calls_test {

namespace {

// Where the probe native was called from: the running machine, the machine that called into
// it, and the running object.
struct Probe {
    TScriptMachine* running = nullptr;
    TScriptMachine* calling = nullptr;
    std::string thiso;
};

std::vector<Probe>& probes() {
    static std::vector<Probe> list;
    return list;
}

TNativeValue probe(std::span<const TNativeValue>) {
    Probe p;
    p.running = currentUniverse ? currentUniverse->machine : nullptr;
    if (TScriptMachineImpl* machine = TScriptMachineImpl::from(p.running)) {
        p.calling = machine->callingMachine;
        if (TKelnoVar* owner = machine->thiso()) p.thiso = owner->name.text();
    }
    probes().push_back(p);
    return TNativeValue();
}

class ObjectCalls : public vm_test::StateFixture {
protected:
    ObjectCalls() {
        static const bool registered = [] {
            if (!TScriptUniverseProperties::get()->findProperty("oc_probe")) {
                new TScriptProperty("oc_probe", 'v', "", probe);
            }
            return true;
        }();
        (void)registered;
        probes().clear();
    }

    std::string globalText(const char* name) const {
        TKelnoVar* var = world.universe()->findVar(name);
        return var ? var->readString().text() : "<none>";
    }
    // A class script of that name holding the program (the universe owns it).
    TCompiledScript* classWithCode(const char* name, const std::string& program) {
        auto* cls = vm::asCompiledScript(world.universe()->getClass(name, false));
        if (cls) cls->loadCode(vm_test::assembledBytes(program));
        return cls;
    }
    // A named object whose code is only the class joined to it.
    TKelnoVar* memberOf(const char* name, TCompiledScript* cls) {
        TKelnoVar* created = objectWithCode(name, "pushn 0\nret");
        auto* own = vm::asCompiledScript(created->scriptState->compiledScript);
        EXPECT_TRUE(own && own->addJoinedClass(cls));
        return created;
    }
    // holder's variable name refers to target.
    static void link(TKelnoVar* holder, const char* name, TKelnoVar* target) {
        TKelnoVar* var = holder->findVar(name);
        if (!var) var = holder->createVar(name);
        ASSERT_NE(var, nullptr);
        var->setReference(target);
    }
    // Objects a and b with the same code, each holding the other as "other", ticked once, with no
    // message left; a is returned.
    TKelnoVar* twoObjectsCallingEachOther(const char* program) {
        TKelnoVar* a = objectWithCode("a", program);
        TKelnoVar* b = objectWithCode("b", program);
        link(a, "other", b);
        link(b, "other", a);
        tick();
        world.clearDebugMessages();
        return a;
    }
    bool anyMessageStartsWith(const std::string& prefix) const {
        for (const std::string& message : world.debugMessages()) {
            if (message.rfind(prefix, 0) == 0) return true;
        }
        return false;
    }
};

// b's functions: "take" (public) binds (n, s), notes n and where it runs, and returns s + "!";
// "me" (public) returns b itself; "secret" (protected) returns 7.
const char* const calleeProgram = R"(
            mark
            callf "secret"
            name "inside"
            swap
            assign
            pushn 0
            ret
    take:   .proc n s
            name "gotn"
            name "n"
            assign
            mark
            callf "oc_probe"
            pop
            name "s"
            str
            pushs "!"
            cat
            ret
    me:     thiso
            ret
    secret: pushn 7
            ret
    .func "public.take" take
    .func "public.me" me
    .func "secret" secret
)";

TEST_F(ObjectCalls, PublicFunctionsRunOnTheirObjectWithTheArgumentsAndGiveTheirValue) {
    objectWithCode("b", calleeProgram);
    objectWithCode("a", R"(
            mark
            callf "oc_probe"
            pop
            name "result"
            mark
            pushs "x"
            pushn 1
            name "b"
            obj
            callm "take"
            assign
            name "same"
            mark
            name "b"
            obj
            callm "me"
            name "b"
            obj
            eq
            assign
            name "hidden"
            mark
            name "b"
            obj
            callm "secret"
            assign
            pushn 0
            ret)");
    tick();
    EXPECT_EQ(globalText("result"), "x!");
    EXPECT_EQ(global("gotn"), 1);
    EXPECT_EQ(global("same"), 1);
    // Protected: not for a's script, but for b's own.
    EXPECT_EQ(global("hidden"), 0);
    EXPECT_TRUE(anyMessageStartsWith("Function b.secret not accessible"));
    EXPECT_EQ(global("inside"), 7);

    ASSERT_EQ(probes().size(), 2u);
    const Probe& inA = probes()[0];
    const Probe& inB = probes()[1];
    EXPECT_EQ(inA.thiso, "a");
    EXPECT_EQ(inB.thiso, "b");
    EXPECT_NE(inB.running, inA.running);
    EXPECT_EQ(inB.calling, inA.running);
    // Back in a's run afterwards.
    EXPECT_EQ(world.universe()->machine, nullptr);
}

// The called run's params hold the call's arguments, the last pushed first, and only those of
// its own call: a later call with fewer arguments sees fewer.
TEST_F(ObjectCalls, TheCalledRunsParamsHoldItsOwnArguments) {
    objectWithCode("b", R"(
            pushn 0
            ret
    count:  params
            size
            ret
    second: params
            pushn 1
            elem
            str
            ret
    .func "public.count" count
    .func "public.second" second
)");
    objectWithCode("a", R"(
            name "two"
            mark
            pushs "x"
            pushn 5
            name "b"
            obj
            callm "count"
            assign
            name "text"
            mark
            pushs "x"
            pushn 5
            name "b"
            obj
            callm "second"
            assign
            name "one"
            mark
            pushn 9
            name "b"
            obj
            callm "count"
            assign
            pushn 0
            ret)");
    tick();
    EXPECT_EQ(global("two"), 2);
    EXPECT_EQ(globalText("text"), "x");
    EXPECT_EQ(global("one"), 1);
}

TEST_F(ObjectCalls, CallsIntoDeadOrMissingObjectsGiveZero) {
    TKelnoVar* b = objectWithCode("b", calleeProgram);
    tick();
    b->destroy();
    objectWithCode("a", R"(
            name "result"
            mark
            pushs "x"
            pushn 1
            name "b"
            obj
            callm "take"
            assign
            pushn 0
            ret)");
    world.clearDebugMessages();
    tick();
    EXPECT_EQ(globalText("result"), "0");
    EXPECT_EQ(global("gotn"), 0);
}

// a.ping calls b.pong, which calls a.ping, and so on: without a cap the native stack would run
// out long before the machines' own frame limits.
TEST_F(ObjectCalls, MutualRecursionStopsAtTheNestingCap) {
    const char* const program = R"(
            pushn 0
            ret
    ping:   name "depth"
            inc
            pop
            mark
            thiso
            pushs "other"
            member
            obj
            callm "ping"
            pushn 1
            add
            ret
    .func "public.ping" ping
    )";
    TKelnoVar* a = twoObjectsCallingEachOther(program);
    TKelnoVar* result = a->callFunction("ping", nullptr);
    ASSERT_NE(result, nullptr);
    // Every level but the refused one adds 1 to the 0 it got back.
    EXPECT_EQ(result->readFloat(), global("depth"));
    EXPECT_EQ(global("depth"), TScriptStateImpl::maxNestedRuns);
    delete result;
    EXPECT_TRUE(anyMessageStartsWith("Callstack overrun"));
    EXPECT_EQ(TScriptStateImpl::nestedRuns(), 0);
}

// a.ping calls b.ping twice, which calls a.ping twice, and so on: below the nesting cap every
// level would double the work of the refused calls without end. Past the refusals' limit each run
// of the nest ends at its next call, so the first call comes back at once.
TEST_F(ObjectCalls, DoubleMutualRecursionEndsAfterItsRefusedCallsPassTheirLimit) {
    const char* const program = R"(
            pushn 0
            ret
    ping:   mark
            thiso
            pushs "other"
            member
            obj
            callm "ping"
            pop
            mark
            thiso
            pushs "other"
            member
            obj
            callm "ping"
            ret
    .func "public.ping" ping
    )";
    TKelnoVar* a = twoObjectsCallingEachOther(program);
    delete a->callFunction("ping", nullptr);
    EXPECT_EQ(world.debugMessages().size(), static_cast<size_t>(vm::maxRefusedCalls + 1));
    EXPECT_EQ(TScriptStateImpl::nestedRuns(), 0);
}

// c.outer loops, calling b.inner (both of class C) each time; inner loops 200 times itself.
std::string sharedClassProgram(const std::string& outerCondition) {
    return R"(
            pushn 0
            ret
    outer:  pushn 0
    top:    dup
            )" +
           outerCondition +
           R"(
            jf done
            loop 0
            mark
            thiso
            pushs "partner"
            member
            obj
            callm "inner"
            pop
            pushn 1
            add
            jmp top
    done:   ret
    inner:  pushn 0
    itop:   dup
            pushn 200
            lt
            jf idone
            loop 0
            name "innerloops"
            inc
            pop
            pushn 1
            add
            jmp itop
    idone:  ret
    .func "public.outer" outer
    .func "public.inner" inner
    )";
}

TEST_F(ObjectCalls, LoopCountersOfASharedClassSurviveCallsIntoAnotherObject) {
    struct Case {
        const char* name;
        const char* condition;  // kasm lines leaving the loop's condition on the counter below
        int limit;
        bool passes;
        double innerLoops;
    };
    const std::vector<Case> cases = {
        {"100 calls of a 200-round loop pass", "pushn 100\nlt", 10000, true, 100 * 200},
        // Longer than the limit allows (an endless loop, but one that ends should the counter
        // be lost).
        {"a loop beyond the limit still meets it", "pushn 1000\nlt", 300, false, 300 * 200},
    };
    int index = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string suffix = std::to_string(index++);
        TCompiledScript* cls = classWithCode(("C" + suffix).c_str(), sharedClassProgram(c.condition));
        TKelnoVar* caller = memberOf(("caller" + suffix).c_str(), cls);
        TKelnoVar* partner = memberOf(("partner" + suffix).c_str(), cls);
        link(caller, "partner", partner);
        caller->setMaxLoopLimit(c.limit);
        tick();
        // Counted in a global that exists (a name found nowhere would be made in the frame).
        TKelnoVar* loops = world.universe()->findVar("innerloops");
        if (!loops) loops = world.universe()->createVar("innerloops");
        loops->writeFloat(0);
        world.clearDebugMessages();

        TKelnoVar* result = caller->callFunction("outer", nullptr);
        EXPECT_EQ(result != nullptr, c.passes);
        if (result) {
            EXPECT_EQ(result->readFloat(), 100);
        }
        delete result;
        EXPECT_EQ(anyMessageStartsWith("Loop limit exceeded"), !c.passes);
        EXPECT_EQ(global("innerloops"), c.innerLoops);
    }
}

// fib across two objects: each call is a run nested in the caller's, which would start a call
// budget of its own and let the recursion run up to the nesting cap; the nest shares the
// outermost run's budget, so the first call comes back once it is spent.
TEST_F(ObjectCalls, CallsIntoOtherObjectsTakeFromTheOutermostRunsCallBudget) {
    const char* const program = R"(
            pushn 0
            ret
    fib:    .proc n
            name "n"
            pushn 2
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
            thiso
            pushs "other"
            member
            obj
            callm "fib"
            mark
            name "n"
            num
            pushn 2
            sub
            thiso
            pushs "other"
            member
            obj
            callm "fib"
            add
            ret
    .func "public.fib" fib
    )";
    TKelnoVar* a = twoObjectsCallingEachOther(program);
    a->scriptState->callBudget = 1000;
    TKelnoVar* params = machineServices().newArrayVar(false);
    params->insertArrayCellFloat(-1, 40);
    delete a->callFunction("fib", params);
    delete params;
    EXPECT_TRUE(anyMessageStartsWith("Call budget exceeded by call at command "));
    EXPECT_EQ(TScriptStateImpl::nestedRuns(), 0);
}

}  // namespace

}  // namespace object_calls_test
