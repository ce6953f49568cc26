// The name and call caches change no result of compiled code: in each case the same compiled
// program runs, the world changes (between two runs, or during the run between two executions of
// the same command), and the program runs again. Every case is played twice in a fresh world, once
// with the caches on and once with them off; both must give the same statuses and stacks, and
// those the case states.
#include <gtest/gtest.h>

#include <cstdio>
#include <deque>
#include <functional>
#include <memory>
#include <new>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "script/ScriptNative.h"
#include "script/ScriptSwitches.h"
#include "script/TKelnoVar.h"
#include "script/TProperties.h"
#include "script/TScriptFunction.h"
#include "script/TScriptMachine.h"
#include "script/TScriptProperty.h"
#include "script/TScriptState.h"
#include "script/TScriptUniverse.h"
#include "script/TScriptUniverseProperties.h"
#include "testing/ScopedSeam.h"
#include "testing/vm/VmTestWorld.h"
#include "tools/kasm/Kasm.h"
#include "vm/FunctionCalls.h"
#include "vm/NameResolution.h"
#include "vm/TCallStackEntry.h"
#include "vm/TCompiledScript.h"
#include "vm/TFunctionProfile.h"
#include "vm/TScriptMachineImpl.h"
#include "vm/TScriptStackCell.h"
#include "vm/hooks.h"
#include "vm/tests/InterpTestSupport.h"

// Everything below is local to this file (the tests build in unity batches).
namespace cache_invalidation_test {

namespace {

using Stack = std::vector<std::string>;
using vm_test::assembledBytes;
using vm_test::describe;

// A class table made for one case and gone with it; its entries give fixed numbers.
std::unique_ptr<TProperties> tableWith(const char* className, const char* entry) {
    auto table = std::make_unique<TProperties>(className, "TKelnoVar");
    table->resolveParent();
    if (entry) {
        table->addProperty(
            entry, 'd', [](TKelnoVar*) -> double { return 3; }, nullptr);
    }
    return table;
}

// A variable of a class of its own that reads as twice its number: reading it is no reading of
// the number in place.
class DoublingVar : public TKelnoVar {
public:
    explicit DoublingVar(const TString& name) : TKelnoVar(name) {}
    double readFloat() override { return 2 * TKelnoVar::readFloat(); }
};

// Class code with the public functions f and g; f gives the number, g 2.
std::string calleeCode(int f) {
    return ".func \"public.f\" f\n.func \"public.g\" g\npushn 0\nret\nf: pushn " + std::to_string(f) +
           "\nret\ng: pushn 2\nret\n";
}

struct Scene;

// The scene whose pokes the property "poke" runs (see Scene::pokes).
Scene* pokedScene = nullptr;

// One world in which the runner's class code is the case's program.
struct Scene {
    explicit Scene(const std::string& program) {
        runner->loadCompiledScript(assembledBytes(program));
        script = vm::asCompiledScript(runner->scriptState->compiledScript);
        // The global p refers to an object whose number property "poke" runs the next of the
        // pokes: a change of the world in the middle of a run, between two executions of the
        // same command, with the machine's scopes as they were.
        pokeTable = std::make_unique<TProperties>("CacheInvalidationPoker", "TKelnoVar");
        pokeTable->resolveParent();
        pokeTable->addProperty(
            "poke", 'd', [](TKelnoVar*) -> double { return pokedScene ? pokedScene->poke() : 0; }, nullptr);
        poker = world.addObject("poker");
        poker->classTable = pokeTable.get();
        world.universe()->createVar("p")->setReference(poker);
        pokedScene = this;
    }
    ~Scene() {
        machine.reset();
        if (putBackCode) runner->scriptState->compiledScript = script;
        pokedScene = nullptr;
        // A universe made by a case goes while the world's is current again.
        currentUniverse = world.universe();
        otherUniverse.reset();
    }

    double poke() {
        if (pokes.empty()) return 0;
        std::function<void(Scene&)> next = std::move(pokes.front());
        pokes.erase(pokes.begin());
        next(*this);
        return 0;
    }

    // The runner's main code from its start; the status and the stack afterwards.
    Stack run() {
        machine.setCurrentObjects(thiso ? thiso : runner, eventName, nullptr);
        machine.startFunction(script->mainFunction);
        testing_support::RunningMachine running(&machine);
        Stack result{"status " + std::to_string(machine.run())};
        for (int i = 0; i <= machine.topIndex; ++i) result.push_back(describe(machine.cellAt(i)));
        return result;
    }

    TKelnoVar* global(const char* name, double value) {
        TKelnoVar* var = world.universe()->createVar(name);
        var->writeFloat(value);
        return var;
    }
    // The player of the run, in a level of that name.
    TKelnoVar* inLevel(const char* levelName) {
        TKelnoVar* player = world.addPlayer("player");
        TKelnoVar* level = world.addLevel(levelName);
        world.setLevel(player, level);
        currentPlayer = player;
        return level;
    }
    // holder (an object of the universe), reached from the code through the global a.
    void holderAsA() {
        holder = world.addObject("holder");
        world.universe()->createVar("a")->setReference(holder);
    }
    // An object of the universe with that class code, reached through the global b.
    TKelnoVar* calleeAsB(const char* name, int f) {
        TKelnoVar* callee = world.addObject(name);
        callee->loadCompiledScript(assembledBytes(calleeCode(f)));
        TKelnoVar* b = world.universe()->findVar("b");
        (b ? b : world.universe()->createVar("b"))->setReference(callee);
        return callee;
    }
    // The runner without the variables that its load made for its functions, which a call by name
    // asks first: with none, a call command keeps the function it found
    // (TCompiledScript::CallSiteCache).
    void unpublishFunctions() {
        for (int i = 0; i < script->functionCount(); ++i)
            runner->ownVariables()->deleteByName(script->functionAt(i)->name);
    }
    static void set(TKelnoVar* object, const char* name, double value) {
        object->createVar(name)->writeFloat(value);
    }
    // A DoublingVar of that name among object's variables.
    static void setDoubling(TKelnoVar* object, const char* name, double value) {
        auto* var = new DoublingVar(TString(name));
        object->ownVariables()->add(var);
        var->writeFloat(value);
    }

    // Class tables of the case's own; they outlive the world, whose objects may point at them.
    std::unique_ptr<TProperties> table;
    std::unique_ptr<TProperties> pokeTable;
    testing_support::VmTestWorld world;
    // What the reads of "poke" do, in turn (nothing once none is left).
    std::vector<std::function<void(Scene&)>> pokes;
    TKelnoVar* poker = nullptr;
    // A second universe that a case makes current.
    std::unique_ptr<TScriptUniverse> otherUniverse;
    TKelnoVar* runner = world.addObject("runner");
    TKelnoVar* holder = nullptr;
    TKelnoVar* other = nullptr;
    // The defaults in place of the world's levels, for a case that puts the world's back (by
    // resetting it) while the run goes on.
    std::optional<ScopedSeam<VmLevels>> noLevels;
    TCompiledScript* script = nullptr;
    // Code of the case's own that a poke puts in place of the runner's.
    std::unique_ptr<TCompiledScript> otherCode;
    // Set when a case takes the runner's code out of its state: put back before the scene goes.
    bool putBackCode = false;
    TString eventName;
    // thiso of the runs when not the runner (whose code runs either way).
    TKelnoVar* thiso = nullptr;
    TScriptMachineImpl machine;
    // The machine of a nested run that a case makes (it goes first).
    std::unique_ptr<TScriptMachineImpl> nestedMachine;
};

// A variable of a class of its own whose number or object read runs the next of the scene's pokes
// first: a native read in the middle of a step, which may change anything.
class PokingVar : public TKelnoVar {
public:
    explicit PokingVar(const TString& name) : TKelnoVar(name) {}
    double readFloat() override {
        if (pokedScene) pokedScene->poke();
        return TKelnoVar::readFloat();
    }
    TKelnoVar* readObject() override {
        if (pokedScene) pokedScene->poke();
        return TKelnoVar::readObject();
    }
};

// A PokingVar of that name among the universe's variables, holding value.
PokingVar* pokingGlobal(Scene& s, const char* name, double value) {
    auto* var = new PokingVar(TString(name));
    s.world.universe()->ownVariables()->add(var);
    var->writeFloat(value);
    return var;
}

// The poke that gives the global a a new number buffer, twelve 100s: the buffer its steps read so
// far is freed (a buffer of another size, so that the new one is not made in its place).
void refillA(Scene& s) {
    if (TKelnoVar* a = s.world.universe()->findVar("a")) {
        a->writeFloat(0);
        a->appendNumbers(12, 100);
    }
}

// The global a with six 5s in a number buffer.
void fivesInA(Scene& s) {
    s.world.universe()->createVar("a")->appendNumbers(6, 5);
}

// A program's text kept for as long as the tests run (a case holds its program's text).
const char* kept(std::string text) {
    static std::deque<std::string> programs;
    return programs.emplace_back(std::move(text)).c_str();
}

// The recursion programs' f(n): 0 for n below 1, else on from the label deeper.
const std::string recursionHead = R"(f: .proc n
name "n"
pushn 1
lt
jf deeper
pushn 0
ret
deeper: )";

// f(n - 1), called with a parameter argument.
const std::string callFOfNMinusOne = R"(mark
name "n"
num
pushn 1
sub
callf "f"
)";

// Four turns of a loop over i whose body steps j = j + 1 and then runs body (the array steps on
// a, which fivesInA makes), then i = i + 1 and tail before the jump back; sum at the end.
const char* arrayTurns(const std::string& body, const char* test = "name \"i\"\nnum\npushn 4\nlt\n",
                       const char* tail = "") {
    return kept(
        "name \"sum\"\npushn 0\nassign\nname \"j\"\npushn 0\nassign\n"
        "name \"i\"\npushn 0\nassign\ntop: " +
        std::string(test) + "jf done\nloop 0\nname \"j\"\nname \"j\"\nnum\npushn 1\nadd\nassign\n" + body +
        "name \"i\"\nname \"i\"\nnum\npushn 1\nadd\nassign\n" + tail +
        "jmp top\ndone: name \"sum\"\nnum\nret\n");
}
const std::string sumAJ =
    "name \"sum\"\nname \"sum\"\nnum\nname \"a\"\nobj\nname \"j\"\nnum\nelem\nnum\nadd\nassign\n";
// k read and dropped: no step of its own, and a PokingVar k pokes.
const char* const pokeRead = "name \"k\"\nnum\npop\n";
// Skips to "skip:" but in the third turn.
const char* const inThirdTurn =
    "name \"j\"\nnum\npushn 3\nge\njf skip\nname \"j\"\nnum\npushn 4\nlt\njf skip\n";
// Skips to "skip:" in the first two turns.
const char* const fromThirdTurn = "name \"j\"\nnum\npushn 3\nge\njf skip\n";

// The poke that makes the global i refer to the global two (2): no number in place any more.
void referI(Scene& s) {
    s.world.universe()->findVar("i")->setReference(s.global("two", 2));
}

// i counted to 6 in a loop whose test first reads w; i at the end.
const char* const testThroughW = R"(name "i"
pushn 0
assign
top: name "w"
num
pushn 100
lt
jf done
name "i"
num
pushn 6
lt
jf done
loop 0
name "i"
name "i"
num
pushn 1
add
assign
jmp top
done: name "i"
num
ret
)";

// i counted to 6 in a loop whose body stores v into a[i], then steps i; i at the end.
const char* const storeVThenStepI = R"(name "i"
pushn 0
assign
top: name "i"
num
pushn 6
lt
jf done
loop 0
name "a"
obj
name "i"
num
name "v"
num
setelem
name "i"
name "i"
num
pushn 1
add
assign
jmp top
done: name "i"
num
ret
)";

const char* const readX = "name \"x\"\nnum\nret\n";
const char* const readAB = "name \"a\"\nobj\nname \"b\"\nmember\nnum\nret\n";

// f reads x in two turns of a loop, the first turn then making its frame's own x (7); f gives
// 10 times the first reading plus the second.
const char* const frameProgram = R"(.func "f" f
mark
callf "f"
ret
f: pushn 0
top: dup
pushn 2
lt
jf done
loop 0
name "x"
num
swap
name "temp"
obj
name "x"
member
pushn 7
assign
pushn 1
add
jmp top
done: pop
swap
pushn 10
mul
add
ret
)";

// f(n) = n + f(n - 1), f(0) = 0, reading n at every depth of the recursion (a new frame each);
// g does the same on its second parameter (the arguments bind from the last pushed on).
const char* const recursionProgram = kept(std::string(R"(.func "f" f
.func "g" g
mark
pushn 3
callf "f"
mark
pushn 9
pushn 4
callf "g"
ret
)") + recursionHead + R"(name "n"
num
)" + callFOfNMinusOne + R"(add
ret
g: .proc a b
name "b"
pushn 1
lt
jf more
pushn 0
ret
more: name "b"
num
mark
name "a"
num
name "b"
num
pushn 1
sub
callf "g"
add
ret
)");

// f(n) = f(n - 1) + n + n, f(0) = 0, with the property "poke" read between the two reads of n (a
// poke may put another variable in the frame in place of n's).
const char* const pokedParameterProgram = kept(std::string(R"(.func "f" f
mark
pushn 2
callf "f"
ret
)") + recursionHead + callFOfNMinusOne + R"(name "n"
num
add
name "p"
obj
name "poke"
member
num
pop
name "n"
num
add
ret
)");

// f(n) of the poking recursions: below 1 it reads p.poke (whose read may run a poke), else it is
// f(n - 1) + 10.
const std::string pokingF = R"(f: .proc n
name "n"
pushn 1
lt
jf deeper
name "p"
obj
name "poke"
member
num
ret
deeper: )" + callFOfNMinusOne +
                            R"(pushn 10
add
ret
)";

// f(n) = f(n - 1) + 10, f(0) reading the property "poke" (which may reload the code, its functions
// dying while their frames run) and giving 0. The calls pass the parameter less 1.
const char* const pokingRecursionProgram = kept(std::string(R"(.func "f" f
mark
pushn 2
callf "f"
ret
)") + pokingF);

// f(n) = f(n - 1) + 10 for n from 2 on, by the call with a parameter argument; f(1) reaches the same
// call command by a jump, with g's name on top instead of f's, and gives g(0) + 10; g(m) = m + 7.
// Main calls f(3) twice. The call command then remembers g, stored by the plain call: the next call
// with a parameter argument must not take it for f's.
const char* const sharedCallSiteProgram = R"(.func "f" f
.func "g" g
mark
pushn 3
callf "f"
mark
pushn 3
callf "f"
ret
f: .proc n
name "n"
pushn 2
lt
jf deeper
mark
name "n"
num
pushn 1
sub
pushs "g"
jmp site
deeper: mark
name "n"
num
pushn 1
sub
name "f"
site: call
pushn 10
add
ret
g: .proc m
name "m"
num
pushn 7
add
ret
)";

// h and f run the same code: n below 1 reads p.poke and gives 0, else f(n - 1) + 10 by the call
// with a parameter argument. Main calls h(3) twice; g(m) = m + 100.
const char* const shadowedRecursionProgram = kept(std::string(R"(.func "f" f
.func "h" f
.func "g" g
mark
pushn 3
callf "h"
mark
pushn 3
callf "h"
ret
)") + pokingF + R"(g: .proc m
name "m"
num
pushn 100
add
ret
)");

// f(n) = 10 f(n - 1) + x, f(0) = 0, the calls passing the parameter less 1; while the global add is
// 1, each f from 1 up then gives its frame its own x (7), after its call and its reading of x. Main
// calls f(2) four times, add being 1 for the third call only: the frames that the fourth call
// enters again by the call with a parameter argument gained x after they were bound that way, and
// must read the global x again, as a new frame would.
const char* const frameGainsVariableProgram = kept(std::string(R"(.func "f" f
mark
pushn 2
callf "f"
mark
pushn 2
callf "f"
name "add"
pushn 1
assign
mark
pushn 2
callf "f"
name "add"
pushn 0
assign
mark
pushn 2
callf "f"
ret
)") + recursionHead + callFOfNMinusOne + R"(pushn 10
mul
name "x"
num
add
name "add"
num
jf done
name "temp"
obj
name "x"
member
pushn 7
assign
done: ret
)");

// f(n) = f(n - 1) + 10, f(0) = 0, each f from 1 up reading the global k before its call with a
// parameter argument (a PokingVar k may change the code of the object, taking no stamp of its own
// as a member read could by the objects it makes). Main calls f(3).
const char* const pokeBeforeRecursionProgram = kept(std::string(R"(.func "f" f
mark
pushn 3
callf "f"
ret
)") + recursionHead + R"(name "k"
num
pop
)" + callFOfNMinusOne + R"(pushn 10
add
ret
)");
// Other code with a function f(n) = n + 1000.
const char* const otherRecursionCode = R"(.func "f" f
pushn 0
ret
f: .proc n
name "n"
num
pushn 1000
add
ret
)";

// f(n) gives n below 1, else f(n - 1) called inside a with block on o: there the bare n is o's
// variable when it has one, in the calls' compares and reads as in their arguments.
const char* const withRecursionProgram = kept(std::string(R"(.func "f" f
mark
pushn 2
callf "f"
ret
f: .proc n
name "n"
pushn 1
lt
jf deeper
name "n"
num
ret
deeper: name "o"
obj
with out
)") + callFOfNMinusOne + R"(endwith
out: ret
)");

// g(m) calls f(m - 1) (main calls g(argument) twice per run, a with block on o around g's call
// when withO), f's parameter named parameter. f compares its parameter with 5 at once: 7 when it is
// below, else 9.
const char* calledComparison(const char* parameter, int argument, bool withO) {
    const std::string p = parameter;
    const std::string enter = withO ? "name \"o\"\nobj\nwith out\n" : "";
    const std::string leave = withO ? "endwith\nout: " : "";
    return kept(".func \"g\" g\n.func \"f\" f\nmark\npushn " + std::to_string(argument) +
                "\ncallf \"g\"\nmark\npushn " + std::to_string(argument) +
                "\ncallf \"g\"\nret\n"
                "g: .proc m\n" +
                enter + "mark\nname \"m\"\nnum\npushn 1\nsub\ncallf \"f\"\n" + leave + "ret\nf: .proc " + p +
                "\nname \"" + p + "\"\npushn 5\nlt\njf nine\npushn 7\nret\nnine: pushn 9\nret\n");
}

// f(n) = n + f(n - 1) + what the local slot 0 stands for, f(0) = 0; each call then leaves the name
// x in its slot 0. A frame starts with its slots at the number 0 (standing for nothing), a reused
// one too.
const char* const slotRecursionProgram = kept(std::string(R"(.func "f" f
mark
pushn 3
callf "f"
ret
)") + recursionHead + R"(name "n"
num
)" + callFOfNMinusOne + R"(add
ldl 0
num
add
name "x"
stl 0
pop
ret
)");

// f(n) = n + f(n - 1), f(0) = 0, called twice by main; while the global s is 1, each f from 1 up
// then adds what its local slot 0 stands for and leaves the name x there (a frame starts with
// its slots at the number 0, a reused one too). The second call enters the frames that the first
// made slots in.
const char* const laterSlotRecursionProgram = kept(std::string(R"(.func "f" f
mark
pushn 3
callf "f"
mark
pushn 3
callf "f"
add
ret
)") + recursionHead + R"(name "n"
num
)" + callFOfNMinusOne + R"(add
name "s"
num
jf out
ldl 0
num
add
name "x"
stl 0
pop
out: ret
)");

// f(n) = n.x + f(n - 1), f(0) = 0, called twice by main; while the global s is 1, each f from 1 up
// then gives its parameter's variable its own variable x (7). The second call enters the frames
// whose parameters the first gave an x (a reused frame's variables start empty).
const char* const parameterMemberRecursionProgram = kept(std::string(R"(.func "f" f
mark
pushn 3
callf "f"
mark
pushn 3
callf "f"
add
ret
)") + recursionHead + R"(name "n"
obj
name "x"
member
num
)" + callFOfNMinusOne + R"(add
name "s"
num
jf out
name "n"
obj
name "x"
member
pushn 7
assign
out: ret
)");

// f(n) = f(n - 1) + n, f(0) = 0, called twice by main with 2; while the global j is 1, f(1) sets j
// to 0 and jumps into g's entry with 40 and 50 instead, which binds f(1)'s frame to g's names
// (m first) and gives m + n. The second call's f(1) enters that frame
// again by the call with a parameter argument: the frame knows its first parameter as m.
const char* const frameBoundByOtherEntryProgram = kept(std::string(R"(.func "f" f
.func "g" g
mark
pushn 2
callf "f"
mark
pushn 2
callf "f"
ret
)") + recursionHead + R"(name "j"
num
jf call
name "n"
pushn 2
lt
jf call
name "j"
pushn 0
assign
mark
pushn 40
pushn 50
jmp g
call: )" + callFOfNMinusOne + R"(name "n"
num
add
ret
g: .proc m n
name "n"
num
name "m"
num
add
ret
)");

// f(n) = f(n - 1) + n, f(0) = 0, called three times by main with 2. While the global a is 1, f(1)
// sets a to 0 and b to 1 and jumps into g's entry with 40 and 50 instead (its frame gains m and
// binds n first, m second); while b is 1, f(1) sets b to 0 and jumps into h's entry the same way
// (the frame, last bound by the call with a parameter argument, binds m first, n second, each
// already there). The third call's f(1) enters that frame again by the call with a parameter
// argument.
const char* const frameBoundByTwoOtherEntriesProgram = kept(std::string(R"(.func "f" f
.func "g" g
.func "h" h
mark
pushn 2
callf "f"
mark
pushn 2
callf "f"
mark
pushn 2
callf "f"
ret
)") + recursionHead + R"(name "n"
pushn 2
lt
jf call
name "a"
num
jf tryb
name "a"
pushn 0
assign
name "b"
pushn 1
assign
mark
pushn 40
pushn 50
jmp g
tryb: name "b"
num
jf call
name "b"
pushn 0
assign
mark
pushn 40
pushn 50
jmp h
call: )" + callFOfNMinusOne + R"(name "n"
num
add
ret
g: .proc n m
name "n"
num
name "m"
num
add
ret
h: .proc m n
name "m"
num
name "n"
num
add
ret
)");

// Two turns of one loop read x; the first turn then makes the global x (4).
const char* const loopProgram = R"(pushn 0
top: dup
pushn 2
lt
jf done
loop 0
name "x"
num
swap
name "x"
pushn 4
assign
pushn 1
add
jmp top
done: pop
ret
)";

// f reads x; main calls it outside a with block and inside one on the object o.
const char* const withProgram = R"(.func "f" f
mark
callf "f"
name "o"
obj
with out
mark
callf "f"
endwith
out: ret
f: name "x"
num
ret
)";

// f(n) gives n; main calls f(3) outside a with block and inside one on the object o.
const char* const withParameterProgram = R"(.func "f" f
mark
pushn 3
callf "f"
name "o"
obj
with out
mark
pushn 3
callf "f"
endwith
out: ret
f: .proc n
name "n"
num
ret
)";

// f(n) is 100 for n up to 1, else g(n + 1) (n compared with a constant at once, then read into
// the call's argument); h(n) is g(n - 1); g(m) is m. f runs outside a with block and inside one,
// then h runs.
const char* const parameterStepsProgram = R"(.func "f" f
.func "g" g
.func "h" h
mark
pushn 3
callf "f"
name "o"
obj
with out
mark
pushn 3
callf "f"
endwith
out: mark
pushn 3
callf "h"
ret
f: .proc n
name "n"
pushn 1
le
jf more
pushn 100
ret
more: mark
name "n"
num
pushn 1
add
callf "g"
ret
g: .proc m
name "m"
num
ret
h: .proc n
mark
name "n"
num
pushn 1
sub
callf "g"
ret
)";

// The same command reads x (s = 10 s + x at each reading) in f's frame, which has its own x (7),
// twice in a frame called from there (the global's 1), and again in f's frame after that frame
// returned: a cache entry found good in one frame must not answer in the other.
const char* const nestedFrameProgram = R"(.func "f" f
name "s"
pushn 0
assign
name "d"
pushn 0
assign
mark
callf "f"
name "s"
num
ret
f: name "d"
num
pushn 1
lt
jf read
name "temp"
obj
name "x"
member
pushn 7
assign
read: name "s"
name "s"
num
pushn 10
mul
name "x"
num
add
assign
name "d"
num
pushn 1
lt
jf inner
name "d"
pushn 1
assign
mark
callf "f"
pop
name "d"
pushn 5
assign
jmp read
inner: name "d"
num
pushn 2
lt
jf out
name "d"
pushn 2
assign
jmp read
out: ret
)";

// The same command reads x (s = 10 s + x) twice outside a with block, once inside one on o
// (which has its own x), and once after the block.
const char* const withTurnsProgram = R"(name "s"
pushn 0
assign
name "d"
pushn 0
assign
read: name "s"
name "s"
num
pushn 10
mul
name "x"
num
add
assign
name "d"
num
pushn 1
lt
jf second
name "d"
pushn 1
assign
jmp read
second: name "d"
num
pushn 2
lt
jf third
name "d"
pushn 2
assign
name "o"
obj
with out
jmp read
third: name "d"
num
pushn 3
lt
jf out
name "d"
pushn 3
assign
endwith
jmp read
out: name "s"
num
ret
)";

// Two turns (or as many as given) of one loop run the read (which leaves a number), each then
// reading p.poke: the first poke changes the world in the middle of the run, so the same commands
// run before and after. A third turn reaches a command's cache after the second turn found it
// good again for the run.
std::string pokeBetween(const char* read, int turns = 2) {
    return "pushn 0\ntop: dup\npushn " + std::to_string(turns) + "\nlt\njf done\nloop 0\n" + read +
           "swap\nname \"p\"\nobj\nname \"poke\"\nmember\nnum\npop\npushn 1\nadd\njmp top\ndone: pop\nret\n";
}

// x; a.b; x = x + 1, then x; a.b = a.b + 1, then a.b.
const std::string pokeBetweenX = pokeBetween("name \"x\"\nnum\n");
const std::string pokeBetweenAB = pokeBetween("name \"a\"\nobj\nname \"b\"\nmember\nnum\n");
const std::string pokeBetweenAddToX =
    pokeBetween("name \"x\"\nname \"x\"\nnum\npushn 1\nadd\nassign\nname \"x\"\nnum\n");
const std::string pokeBetweenAddToAB = pokeBetween(
    "name \"a\"\nobj\nname \"b\"\nmember\nname \"a\"\nobj\nname \"b\"\nmember\nnum\n"
    "pushn 1\nadd\nassign\nname \"a\"\nobj\nname \"b\"\nmember\nnum\n");
// The same in three turns (x in five too).
const std::string threeTurnsX = pokeBetween("name \"x\"\nnum\n", 3);
const std::string fiveTurnsX = pokeBetween("name \"x\"\nnum\n", 5);
const std::string threeTurnsAddToX =
    pokeBetween("name \"x\"\nname \"x\"\nnum\npushn 1\nadd\nassign\nname \"x\"\nnum\n", 3);
const std::string threeTurnsAddToAB = pokeBetween(
    "name \"a\"\nobj\nname \"b\"\nmember\nname \"a\"\nobj\nname \"b\"\nmember\nnum\n"
    "pushn 1\nadd\nassign\nname \"a\"\nobj\nname \"b\"\nmember\nnum\n",
    3);

// x = x + 1, then x; a.b = a.b + 1, then a.b; x compared with 2 (1 when not below).
const char* const addToX = "name \"x\"\nname \"x\"\nnum\npushn 1\nadd\nassign\nname \"x\"\nnum\nret\n";
const char* const addToAB = R"(name "a"
obj
name "b"
member
name "a"
obj
name "b"
member
num
pushn 1
add
assign
name "a"
obj
name "b"
member
num
ret
)";
const char* const compareX = "name \"x\"\npushn 2\nlt\njf big\npushn 0\nret\nbig: pushn 1\nret\n";

// Sleeps after reading x; the code loaded while it sleeps reads y with its first command.
const char* const sleepAfterX = "name \"x\"\nnum\npushn 5\nsleep\nret\n";
const char* const readY = "name \"y\"\nnum\nret\n";

const char* const callG = "mark\ncallf \"g\"\nret\n";
const char* const callBF = "mark\nname \"b\"\nobj\ncallm \"f\"\nret\n";

// i counted to 150 in a loop whose body calls out, a function of a joined class (see
// outCallingBack) that calls back, a function of the running code: that call zeroes the running
// code's loop counter, which back's return must put back for the loop limit to be met.
const char* const loopCallingOutAndBack = R"(.func "back" back
name "i"
pushn 0
assign
top: name "i"
num
pushn 150
lt
jf done
loop 0
mark
callf "out"
pop
name "i"
name "i"
num
pushn 1
add
assign
jmp top
done: name "i"
num
ret
back: pushn 0
ret
)";
// f reads p.poke (see Scene::pokes), then gives 1.
const char* const pokeInCall = R"(.func "f" f
mark
callf "f"
ret
f: name "p"
obj
name "poke"
member
num
pop
pushn 1
ret
)";
const char* const outCallingBack = ".func \"out\" out\npushn 0\nret\nout: mark\ncallf \"back\"\nret\n";

// Main calls g(4) twice and adds the results; g, of one parameter, runs body (which calls out).
const char* callingOut(const char* parameter, const char* body) {
    return kept(".func \"g\" g\nmark\npushn 4\ncallf \"g\"\nmark\npushn 4\ncallf \"g\"\nadd\nret\ng: .proc " +
                std::string(parameter) + "\n" + body);
}

// The runner joins the class cls, whose function out is outBody (from its ".proc").
std::function<void(Scene&)> joinOutClass(const char* outBody) {
    return [outBody](Scene& s) {
        auto* cls = vm::asCompiledScript(s.world.universe()->getClass("cls", false));
        ASSERT_NE(cls, nullptr);
        cls->loadCode(assembledBytes(".func \"out\" out\npushn 0\nret\nout: " + std::string(outBody)));
        s.runner->joinClass("cls");
    };
}

// --- members of objects held in an array -----------------------------------------------------------

// m[i].b read as a number.
const char* const elementB = "name \"m\"\nobj\nname \"i\"\nnum\nelem\nname \"b\"\nmember\nnum\n";
const std::string pokeBetweenElementB = pokeBetween(elementB);
// Two turns of m[i].b = p.poke + m[i].b, then m[i].b: the write's cell (the member named in the
// element) waits on the stack while the poke runs and m[i].b is read again; the second turn's
// commands have their caches filled by the first.
const std::string pokeWhileElementBWaits =
    "pushn 0\ntop: dup\npushn 2\nlt\njf done\nloop 0\n"
    "name \"m\"\nobj\nname \"i\"\nnum\nelem\nname \"b\"\nmember\n"
    "name \"p\"\nobj\nname \"poke\"\nmember\nnum\n" +
    std::string(elementB) + "add\nassign\npushn 1\nadd\njmp top\ndone: pop\n" + elementB + "ret\n";

// An array of a class of its own that counts the element requests made of it (as the element
// command makes them): each would run that class's code.
class CountingArray : public TKelnoVar {
public:
    explicit CountingArray(const TString& name) : TKelnoVar(name) {}
    TKelnoVar* getArrayCellObject(int index) override {
        ++requests;
        return TKelnoVar::getArrayCellObject(index);
    }
    int requests = 0;
};

// The object "arr" (held by the universe, reached from the code through the global m) with one
// element per number, each an object whose b holds the number; the global i is 0.
TKelnoVar* elementsInM(Scene& s, std::vector<double> numbers, TKelnoVar* array = nullptr) {
    if (array) {
        s.world.universe()->addObject(array);
    } else {
        array = s.world.addObject("arr");
    }
    for (size_t n = 0; n < numbers.size(); ++n) {
        auto* element = new TKelnoVar(TString(("e" + std::to_string(n)).c_str()));
        array->insertArrayCell(-1, element);
        Scene::set(element, "b", numbers[n]);
    }
    s.world.universe()->createVar("m")->setReference(array);
    s.global("i", 0);
    return array;
}

TKelnoVar* elementOfM(Scene& s, int index) {
    return s.world.universe()->findVar("m")->readObject()->getArrayCellObject(index);
}

// The element object itself, not what it refers to.
TKelnoVar* heldElementOfM(Scene& s, int index) {
    return static_cast<TKelnoVar*>(s.world.universe()->findVar("m")->readObject()->elementList()->get(index));
}

void iIsOne(Scene& s) {
    s.world.universe()->findVar("i")->writeFloat(1);
}

// The array m refers to deleted outright (its link then reads null).
void deleteArrayOfM(Scene& s) {
    TKelnoVar* array = s.world.universe()->findVar("m")->readObject();
    s.world.universe()->removeObject(array);
    delete array;
}

// --- a method's update of its object's variable -------------------------------------------------

// Two turns of thiso.move(1), each giving x after the call; x at the end. move updates x by its
// parameter d twice, reading p.poke in between: the second update's command was found good in the
// first call, and the call and the return moved the machine's scopes since.
const char* const methodTurns = R"(.func "move" move
pushn 0
top: dup
pushn 2
lt
jf done
loop 0
mark
pushn 1
thiso
callm "move"
swap
pushn 1
add
jmp top
done: pop
name "x"
num
ret
move: .proc d
name "x"
name "x"
num
name "d"
num
add
assign
name "p"
obj
name "poke"
member
num
pop
name "x"
name "x"
num
name "d"
num
add
assign
name "x"
num
ret
)";
// Three turns of x = x + k, then x.
const std::string threeTurnsAddKToX =
    pokeBetween("name \"x\"\nname \"x\"\nnum\nname \"k\"\nnum\nadd\nassign\nname \"x\"\nnum\n", 3);

// g(5), f(1), f(1), g(5), f(1) in one run, each leaving its value: g gives its parameter x, f the
// global x, through the one command of their shared body.
const char* const sharedBodyCalls = R"(.func "f" f
.func "g" g
mark
pushn 5
callf "g"
mark
pushn 1
callf "f"
mark
pushn 1
callf "f"
mark
pushn 5
callf "g"
mark
pushn 1
callf "f"
ret
f: .proc d
body: name "x"
num
ret
g: .proc x
jmp body
)";

// A global native of two numbers, a + 10 b, for the cases that call one by name.
void registerNativeSum(Scene&) {
    if (TScriptUniverseProperties::get()->findProperty(TString("ci_native_sum"))) return;
    new TScriptProperty("ci_native_sum", 'd', "dd", [](std::span<const TNativeValue> args) {
        return TNativeValue::ofNumber(args.size() < 2 ? -1 : args[0].asNumber() + 10 * args[1].asNumber());
    });
}
const char* const nativeSumProgram = "mark\npushn 2\npushn 1\ncallf \"ci_native_sum\"\nret\n";

// A level that a case deletes while the world goes on (the world's own live as long as it does).
std::unique_ptr<TKelnoVar>& ownedLevel() {
    static std::unique_ptr<TKelnoVar> level;
    return level;
}

struct Case {
    const char* name;
    const char* program;
    std::function<void(Scene&)> before;
    std::function<void(Scene&)> change;
    // Each run's status and stack; an empty stack is not checked.
    Stack first;
    Stack last;
};

void none(Scene&) {}

std::vector<Case> cases() {
    auto xIsOne = [](Scene& s) { s.global("x", 1); };
    auto oInUniverse = [](Scene& s) {
        s.holder = s.world.addObject("o");
        s.world.universe()->createVar("o")->setReference(s.holder);
    };
    return {
        // A native called by a plain name is found through its name command's cache; a variable
        // of the same name made between two runs is what the next run finds.
        {"a global native called by name, then a global variable of its name",
         "mark\ncallf \"ci_native_three\"\nret\n",
         [](Scene&) {
             if (!TScriptUniverseProperties::get()->findProperty(TString("ci_native_three"))) {
                 new TScriptProperty("ci_native_three", 'd', "",
                                     [](std::span<const TNativeValue>) { return TNativeValue::ofNumber(3); });
             }
         },
         [](Scene& s) { s.global("ci_native_three", 7); },
         {"status 3", "3"},
         {}},
        // Array steps in a loop: what a step proved in one turn (its variables, its array's number
        // buffer) holds in the next only while nothing else ran. The first turn runs the commands
        // one by one (the caches fill), the second proves, the third changes the array (refilled
        // with 100s, or no array), which the steps after it must see.
        {"a store's value read through a reference runs code that replaces the array",
         arrayTurns(sumAJ + "name \"a\"\nobj\nname \"j\"\nnum\nname \"v\"\nnum\nsetelem\n"),
         [](Scene& s) {
             fivesInA(s);
             s.world.universe()->createVar("v")->setReference(pokingGlobal(s, "pv", 7));
             s.pokes = {none, none, refillA};
         },
         none,
         {"status 3", "115"},
         {"status 3", "214"}},
        {"a sum's other array read through a reference runs code that replaces the array",
         arrayTurns(
             sumAJ +
             "name \"u\"\nname \"u\"\nnum\nname \"b\"\nobj\nname \"j\"\nnum\nelem\nnum\nadd\nassign\n"),
         [](Scene& s) {
             fivesInA(s);
             s.global("u", 0);
             PokingVar* array = pokingGlobal(s, "pb", 0);
             array->appendNumbers(6, 1);
             s.world.universe()->createVar("b")->setReference(array);
             s.pokes = {none, none, refillA};
         },
         none,
         {"status 3", "115"},
         {"status 3", "400"}},
        {"a store's array read through a reference runs code that replaces the summed one",
         arrayTurns(sumAJ + "name \"b\"\nobj\nname \"j\"\nnum\nname \"j\"\nnum\nsetelem\n"),
         [](Scene& s) {
             fivesInA(s);
             PokingVar* array = pokingGlobal(s, "pb", 0);
             array->appendNumbers(6, 1);
             s.world.universe()->createVar("b")->setReference(array);
             s.pokes = {none, none, refillA};
         },
         none,
         {"status 3", "115"},
         {"status 3", "400"}},
        {"a store's index of its own class whose read replaces the array",
         arrayTurns(sumAJ + "name \"a\"\nobj\nname \"k\"\nnum\nname \"j\"\nnum\nsetelem\n"),
         [](Scene& s) {
             fivesInA(s);
             s.global("u", 0);
             pokingGlobal(s, "k", 5);
             s.pokes = {none, none, refillA};
         },
         none,
         {"status 3", "115"},
         {"status 3", "400"}},
        {"a loop test read through a reference runs code that replaces the array",
         arrayTurns(sumAJ + "name \"i\"\nname \"i\"\nnum\npushn 1\nadd\nassign\n",
                    "name \"w\"\nnum\npushn 100\nlt\njf done\nname \"i\"\nnum\npushn 8\nlt\n"),
         [](Scene& s) {
             fivesInA(s);
             s.world.universe()->createVar("w")->setReference(pokingGlobal(s, "pw", 0));
             s.pokes = {none, none, refillA};
         },
         none,
         {"status 3", "210"},
         {"status 3", "400"}},
        {"a sum's index read through a reference runs code that replaces the array",
         arrayTurns(
             sumAJ +
             "name \"u\"\nname \"u\"\nnum\nname \"a\"\nobj\nname \"r\"\nnum\nelem\nnum\nadd\nassign\n"),
         [](Scene& s) {
             fivesInA(s);
             s.global("u", 0);
             s.world.universe()->createVar("r")->setReference(pokingGlobal(s, "pk", 5));
             s.pokes = {none, none, refillA};
         },
         none,
         {"status 3", "115"},
         {"status 3", "400"}},
        // The same through commands between the steps, after which each step starts anew.
        {"the array is replaced before a sum",
         arrayTurns(std::string(inThirdTurn) + pokeRead + "skip: " + sumAJ),
         [](Scene& s) {
             fivesInA(s);
             pokingGlobal(s, "k", 0);
             s.pokes = {refillA};
         },
         none,
         {"status 3", "210"},
         {"status 3", "400"}},
        {"the array is replaced before a store",
         arrayTurns(sumAJ + pokeRead + "name \"a\"\nobj\nname \"j\"\nnum\nname \"j\"\nnum\nsetelem\n"),
         [](Scene& s) {
             fivesInA(s);
             pokingGlobal(s, "k", 0);
             s.pokes = {none, none, refillA};
         },
         none,
         {"status 3", "115"},
         {"status 3", "207"}},
        {"the array is replaced before a constant step",
         arrayTurns(sumAJ + pokeRead),
         [](Scene& s) {
             fivesInA(s);
             pokingGlobal(s, "k", 0);
             s.pokes = {none, none, refillA};
         },
         none,
         {"status 3", "115"},
         {"status 3", "400"}},
        {"the array is replaced before the loop test",
         arrayTurns(sumAJ, "name \"i\"\nnum\npushn 4\nlt\n", pokeRead),
         [](Scene& s) {
             fivesInA(s);
             pokingGlobal(s, "k", 0);
             s.pokes = {none, none, refillA};
         },
         none,
         {"status 3", "115"},
         {"status 3", "400"}},
        // A constant step runs again from the variable it wrote while nothing else ran.
        {"a loop test read through a reference runs code that makes the stepped variable refer to another",
         testThroughW,
         [](Scene& s) {
             s.global("i", 0);
             s.world.universe()->createVar("w")->setReference(pokingGlobal(s, "pw", 0));
             s.pokes = {none, none, none, none, referI};
         },
         none,
         {"status 3", "6"},
         {"status 3", "6"}},
        {"a store's value read through a reference runs code that makes the stepped variable refer to "
         "another",
         storeVThenStepI,
         [](Scene& s) {
             fivesInA(s);
             s.global("i", 0);
             s.world.universe()->createVar("v")->setReference(pokingGlobal(s, "pv", 7));
             s.pokes = {none, none, none, referI};
         },
         none,
         {"status 3", "6"},
         {"status 3", "6"}},
        {"a step that writes the holder of the summed array drops the array",
         arrayTurns(sumAJ + fromThirdTurn + "name \"a\"\nname \"a\"\nnum\npushn 1\nadd\nassign\nskip: "),
         fivesInA,
         fivesInA,
         {"status 3", "15"},
         {"status 3", "15"}},
        {"a sum into the holder of the summed array drops the array",
         arrayTurns(
             sumAJ + fromThirdTurn +
             "name \"a\"\nname \"a\"\nnum\nname \"c\"\nobj\nname \"j\"\nnum\nelem\nnum\nadd\nassign\nskip: "),
         [](Scene& s) {
             fivesInA(s);
             s.world.universe()->createVar("c")->appendNumbers(6, 1);
         },
         fivesInA,
         {"status 3", "15"},
         {"status 3", "15"}},
        // Frames.
        // The second run's call reuses the first call's frame record: see
        // AReusedFrameKeepsTheLastCallsVariablesEmptied below.
        {"a frame gains the variable between two turns of a loop",
         frameProgram,
         xIsOne,
         none,
         {"status 3", "17"},
         {}},
        {"a parameter read at every depth of a recursion",
         recursionProgram,
         xIsOne,
         [](Scene& s) { s.global("n", 100); },
         {"status 3", "6", "45"},
         {"status 3", "6", "45"}},
        {"the code is reloaded while frames of the calls with a parameter argument run",
         pokingRecursionProgram,
         none,
         [](Scene& s) {
             s.pokes = {[](Scene& s) { s.script->loadCode(assembledBytes(pokingRecursionProgram)); }};
         },
         {"status 3", "20"},
         {"status 3", "0"}},
        {"the code is reloaded while frames entered by the calls' cache run",
         pokingRecursionProgram,
         [](Scene& s) { s.unpublishFunctions(); },
         [](Scene& s) {
             s.pokes = {[](Scene& s) { s.script->loadCode(assembledBytes(pokingRecursionProgram)); }};
         },
         {"status 3", "20"},
         {"status 3", "0"}},
        {"the call command of a call with a parameter argument is reached by a jump with another name on top",
         sharedCallSiteProgram,
         [](Scene& s) { s.unpublishFunctions(); },
         none,
         {"status 3", "37", "37"},
         {"status 3", "37", "37"}},
        {"thiso gains a variable named like the function that a call with a parameter argument calls, during "
         "the recursion",
         shadowedRecursionProgram,
         [](Scene& s) {
             s.unpublishFunctions();
             s.pokes = {
                 [](Scene& s) { s.runner->createVar("f")->setReference(s.script->findFunction("g")); }};
         },
         none,
         {"status 3", "30", "112"},
         {"status 3", "112", "112"}},
        {"frames entered by calls with a parameter argument gain a variable after they were bound",
         frameGainsVariableProgram,
         [](Scene& s) {
             s.unpublishFunctions();
             s.global("x", 1);
             s.global("add", 0);
         },
         none,
         {"status 3", "11", "11", "11", "11"},
         {"status 3", "11", "11", "11", "11"}},
        {"a frame's parameter variable is deleted and another of its name made between two reads",
         pokedParameterProgram,
         none,
         [](Scene& s) {
             s.pokes = {none, [](Scene& s) {
                            TCallStackEntry* frame = s.machine.currentFrame;
                            frame->ownVariables()->deleteByName("n");
                            // Made first, so that it rather than the new n takes the old one's
                            // storage.
                            Scene::set(frame, "spacer", 0);
                            Scene::set(frame, "n", 100);
                        }};
         },
         {"status 3", "6"},
         {"status 3", "104"}},
        // The object's code replaced as a harness does it, straight into its state, while the
        // call with a parameter argument would hold (the second run's frames come from the pool):
        // the call by name goes to the new code.
        {"the runner's code is replaced by other code during a recursion by calls with a parameter argument",
         pokeBeforeRecursionProgram,
         [](Scene& s) {
             s.unpublishFunctions();
             pokingGlobal(s, "k", 0);
             s.otherCode = std::make_unique<TCompiledScript>(TString(""));
             s.otherCode->loadCode(assembledBytes(otherRecursionCode));
             s.putBackCode = true;
         },
         [](Scene& s) {
             s.pokes = {none, [](Scene& s) { s.runner->scriptState->compiledScript = s.otherCode.get(); }};
         },
         {"status 3", "30"},
         {"status 3", "1021"}},
        {"the runner's code is taken away during a recursion by calls with a parameter argument",
         pokeBeforeRecursionProgram,
         [](Scene& s) {
             s.unpublishFunctions();
             pokingGlobal(s, "k", 0);
             s.putBackCode = true;
         },
         [](Scene& s) {
             s.pokes = {none, [](Scene& s) { s.runner->scriptState->compiledScript = nullptr; }};
         },
         {"status 3", "30"},
         {"status 3", "20"}},
        {"a recursion calls itself inside a with block on an object with the parameter's name",
         withRecursionProgram,
         [oInUniverse](Scene& s) {
             oInUniverse(s);
             Scene::set(s.holder, "n", -5);
         },
         none,
         {"status 3", "-5"},
         {"status 3", "-5"}},
        {"a reused frame's local slot made by its last call",
         slotRecursionProgram,
         xIsOne,
         none,
         {"status 3", "6"},
         {"status 3", "6"}},
        // The frames of the second call were last bound by the call with a parameter argument,
        // and no table changed since: what that call noted of them must not outlive the change.
        {"frames bound by calls with a parameter argument make a local slot after they were bound",
         laterSlotRecursionProgram,
         [](Scene& s) {
             s.unpublishFunctions();
             s.global("x", 1);
             s.global("s", 0);
         },
         [](Scene& s) { s.world.universe()->findVar("s")->writeFloat(1); },
         {"status 3", "12"},
         {"status 3", "12"}},
        {"the parameters of frames bound by calls with a parameter argument gain a variable after they were "
         "bound",
         parameterMemberRecursionProgram,
         [](Scene& s) {
             s.unpublishFunctions();
             s.global("s", 0);
         },
         [](Scene& s) { s.world.universe()->findVar("s")->writeFloat(1); },
         {"status 3", "0"},
         {"status 3", "0"}},
        {"a frame bound by another function's entry is entered again by a call with a parameter argument",
         frameBoundByOtherEntryProgram,
         [](Scene& s) {
             s.unpublishFunctions();
             s.global("j", 1);
         },
         none,
         {"status 3", "92", "3"},
         {"status 3", "3", "3"}},
        {"a frame bound by a call with a parameter argument is bound again by another function's entry",
         frameBoundByTwoOtherEntriesProgram,
         [](Scene& s) {
             s.unpublishFunctions();
             s.global("a", 1);
             s.global("b", 0);
         },
         none,
         {"status 3", "92", "92", "3"},
         {"status 3", "3", "3", "3"}},
        {"one command reads x in a frame with its own x, in a frame called from there, then back",
         nestedFrameProgram,
         xIsOne,
         none,
         {"status 3", "0", "7117"},
         {"status 3", "0", "7117"}},
        {"the universe gains the variable between two turns of a loop",
         loopProgram,
         none,
         none,
         {"status 3", "0", "4"},
         {"status 3", "4", "4"}},
        // Levels.
        {"the level gains the variable",
         readX,
         [](Scene& s) {
             s.global("x", 1);
             s.inLevel("lv");
         },
         [](Scene&) { Scene::set(vmLevels().levelOf(currentPlayer), "x", 5); },
         {"status 3", "1"},
         {"status 3", "5"}},
        {"the level loses the variable",
         readX,
         [](Scene& s) {
             s.global("x", 1);
             Scene::set(s.inLevel("lv"), "x", 5);
         },
         [](Scene&) { vmLevels().levelOf(currentPlayer)->ownVariables()->deleteByName("x"); },
         {"status 3", "5"},
         {"status 3", "1"}},
        {"the player moves to a level that has the variable",
         readX,
         [](Scene& s) {
             s.global("x", 1);
             s.inLevel("lv");
         },
         [](Scene& s) {
             TKelnoVar* other = s.world.addLevel("other");
             Scene::set(other, "x", 6);
             s.world.setLevel(currentPlayer, other);
         },
         {"status 3", "1"},
         {"status 3", "6"}},
        // The universe.
        {"the universe gains the variable",
         readX,
         none,
         [](Scene& s) { s.global("x", 3); },
         {"status 3", "0"},
         {"status 3", "3"}},
        {"the universe loses the variable",
         readX,
         xIsOne,
         [](Scene& s) { s.world.universe()->ownVariables()->deleteByName("x"); },
         {"status 3", "1"},
         {"status 3", "0"}},
        {"the universe's variable is deleted and another of the name made",
         readX,
         xIsOne,
         [](Scene& s) {
             s.world.universe()->ownVariables()->deleteByName("x");
             s.global("x", 9);
         },
         {"status 3", "1"},
         {"status 3", "9"}},
        {"x = x + 1 after the variable is deleted and another of the name made",
         addToX,
         xIsOne,
         [](Scene& s) {
             s.world.universe()->ownVariables()->deleteByName("x");
             s.global("x", 10);
         },
         {"status 3", "2"},
         {"status 3", "11"}},
        {"x compared with a number after the variable is deleted and another of the name made",
         compareX,
         xIsOne,
         [](Scene& s) {
             s.world.universe()->ownVariables()->deleteByName("x");
             s.global("x", 5);
         },
         {"status 3", "0"},
         {"status 3", "1"}},
        // Classes and properties.
        {"thiso gets a class declaring the name",
         readX,
         xIsOne,
         [](Scene& s) {
             s.table = tableWith("CacheInvalidationOwnClass", "x");
             s.runner->classTable = s.table.get();
         },
         {"status 3", "1"},
         {"status 3", "3"}},
        {"thiso leaves that class",
         readX,
         [](Scene& s) {
             s.global("x", 1);
             s.table = tableWith("CacheInvalidationOwnClass", "x");
             s.runner->classTable = s.table.get();
         },
         [](Scene& s) { s.runner->classTable = nullptr; },
         {"status 3", "3"},
         {"status 3", "1"}},
        {"thiso's class registers the property",
         readX,
         [](Scene& s) {
             s.global("x", 1);
             s.table = tableWith("CacheInvalidationOwnClass", nullptr);
             s.runner->classTable = s.table.get();
         },
         [](Scene& s) {
             s.table->addProperty(
                 "x", 'd', [](TKelnoVar*) -> double { return 8; }, nullptr);
         },
         {"status 3", "1"},
         {"status 3", "8"}},
        {"thiso's class removes the property",
         readX,
         [](Scene& s) {
             s.global("x", 1);
             s.table = tableWith("CacheInvalidationOwnClass", "x");
             s.runner->classTable = s.table.get();
         },
         [](Scene& s) { s.table->deleteByName("x"); },
         {"status 3", "3"},
         {"status 3", "1"}},
        {"thiso joins an object whose class declares the name",
         readX,
         xIsOne,
         [](Scene& s) {
             s.table = tableWith("CacheInvalidationJoinedClass", "x");
             TKelnoVar* joined = s.world.addObject("joined");
             joined->classTable = s.table.get();
             s.runner->addJoinedObject(joined);
         },
         {"status 3", "1"},
         {"status 3", "3"}},
        {"thiso joins a class whose code has the called function",
         callG,
         [](Scene& s) {
             auto* cls = vm::asCompiledScript(s.world.universe()->getClass("cls", false));
             ASSERT_NE(cls, nullptr);
             cls->loadCode(assembledBytes(".func \"g\" g\npushn 0\nret\ng: pushn 2\nret\n"));
         },
         [](Scene& s) { s.runner->joinClass("cls"); },
         {"status 3", "0"},
         {"status 3", "2"}},
        {"thiso leaves that class (the function variable it left behind still answers)",
         callG,
         [](Scene& s) {
             auto* cls = vm::asCompiledScript(s.world.universe()->getClass("cls", false));
             ASSERT_NE(cls, nullptr);
             cls->loadCode(assembledBytes(".func \"g\" g\npushn 0\nret\ng: pushn 2\nret\n"));
             s.runner->joinClass("cls");
         },
         [](Scene& s) { s.runner->leaveClass("cls"); },
         {"status 3", "2"},
         {"status 3", "2"}},
        // Code, objects and scopes of the run.
        {"a loop past the loop limit calls into a joined class that calls back into the running code",
         loopCallingOutAndBack,
         [](Scene& s) {
             auto* cls = vm::asCompiledScript(s.world.universe()->getClass("cls", false));
             ASSERT_NE(cls, nullptr);
             cls->loadCode(assembledBytes(outCallingBack));
             s.runner->joinClass("cls");
             s.runner->setMaxLoopLimit(100);
         },
         none,
         {"status 1"},
         {"status 1"}},
        {"code is reloaded while a run is suspended",
         sleepAfterX,
         [](Scene& s) {
             s.global("x", 1);
             s.global("y", 2);
         },
         [](Scene& s) {
             s.machine.reset();
             s.script->loadCode(assembledBytes(readY));
         },
         {"status 2"},
         {"status 3", "2"}},
        {"a with block enters an object that gains the variable",
         withProgram,
         [](Scene& s) {
             s.global("x", 1);
             s.holder = s.world.addObject("o");
             s.world.universe()->createVar("o")->setReference(s.holder);
         },
         [](Scene& s) { Scene::set(s.holder, "x", 4); },
         {"status 3", "1", "1"},
         {"status 3", "1", "4"}},
        {"a with block enters an object that gains a variable named like a parameter",
         withParameterProgram,
         oInUniverse,
         [](Scene& s) { Scene::set(s.holder, "n", 5); },
         {"status 3", "3", "3"},
         {"status 3", "3", "5"}},
        {"one command reads x outside a with block, inside it and after it",
         withTurnsProgram,
         [](Scene& s) {
             s.global("x", 1);
             s.holder = s.world.addObject("o");
             s.world.universe()->createVar("o")->setReference(s.holder);
             Scene::set(s.holder, "x", 4);
         },
         none,
         {"status 3", "1141"},
         {"status 3", "1141"}},
        {"the event is named like a variable that one command reads twice per run",
         loopProgram,
         xIsOne,
         [](Scene& s) { s.eventName = "x"; },
         {"status 3", "1", "4"},
         {"status 3", "1", "1"}},
        {"the event is named like a parameter",
         withParameterProgram,
         oInUniverse,
         [](Scene& s) { s.eventName = "n"; },
         {"status 3", "3", "3"},
         {"status 3", "1", "1"}},
        // A parameter compared with a constant at once, and one read into a call's argument.
        {"a with block enters an object that gains a variable named like a compared parameter",
         parameterStepsProgram,
         oInUniverse,
         [](Scene& s) { Scene::set(s.holder, "n", 1); },
         {"status 3", "4", "4", "2"},
         {"status 3", "4", "100", "2"}},
        {"a with block enters an object that gains a variable named like a parameter read into an argument",
         parameterStepsProgram,
         oInUniverse,
         [](Scene& s) { Scene::set(s.holder, "n", 7); },
         {"status 3", "4", "4", "2"},
         {"status 3", "4", "8", "2"}},
        // A function entered by a call with a parameter argument, its parameter compared at once.
        {"a called function's parameter is named like a scope keyword",
         calledComparison("temp", 3, false),
         [](Scene& s) { s.unpublishFunctions(); },
         none,
         {"status 3", "9", "9"},
         {"status 3", "9", "9"}},
        {"the event is named like a called function's parameter",
         calledComparison("n", 7, false),
         [](Scene& s) { s.unpublishFunctions(); },
         [](Scene& s) { s.eventName = "n"; },
         {"status 3", "9", "9"},
         {"status 3", "7", "7"}},
        {"a with block enters an object with a variable named like a called function's parameter",
         calledComparison("n", 3, true),
         [oInUniverse](Scene& s) {
             s.unpublishFunctions();
             oInUniverse(s);
             Scene::set(s.holder, "n", 8);
         },
         none,
         {"status 3", "9", "9"},
         {"status 3", "9", "9"}},
        {"the event is named like a parameter compared and read into an argument",
         parameterStepsProgram,
         oInUniverse,
         [](Scene& s) { s.eventName = "n"; },
         {"status 3", "4", "4", "2"},
         {"status 3", "100", "100", "0"}},
        // The event's name checked per code: the running code names it nowhere, the joined class's
        // code does (and the other way round).
        {"the event is named like a joined class's parameter, which the running code names nowhere",
         callingOut("m", "mark\nname \"m\"\nnum\npushn 1\nsub\ncallf \"out\"\nret\n"),
         joinOutClass(".proc n\nname \"n\"\nnum\nret\n"),
         [](Scene& s) { s.eventName = "n"; },
         {"status 3", "6"},
         {"status 3", "2"}},
        {"a joined class's function that names the event nowhere returns into code reading it",
         callingOut("n", "mark\nname \"n\"\nnum\ncallf \"out\"\npop\nname \"n\"\nnum\nret\n"),
         joinOutClass(".proc m\nname \"m\"\nnum\nret\n"),
         [](Scene& s) { s.eventName = "n"; },
         {"status 3", "8"},
         {"status 3", "2"}},
        {"the event is named like the variable",
         readX,
         [](Scene& s) { s.global("x", 5); },
         [](Scene& s) { s.eventName = "x"; },
         {"status 3", "5"},
         {"status 3", "1"}},
        {"a function object is stored in the called object's variable named like the function",
         callBF,
         [](Scene& s) { s.holder = s.calleeAsB("callee", 1); },
         [](Scene& s) {
             TCompiledScript* code = vm::asCompiledScript(s.holder->scriptState->compiledScript);
             ASSERT_NE(code, nullptr);
             s.holder->createVar("f")->setReference(code->findFunction("g"));
         },
         {"status 3", "1"},
         {"status 3", "2"}},
        {"the called object's code is reloaded",
         callBF,
         [](Scene& s) { s.holder = s.calleeAsB("callee", 1); },
         [](Scene& s) {
             TCompiledScript* code = vm::asCompiledScript(s.holder->scriptState->compiledScript);
             ASSERT_NE(code, nullptr);
             code->loadCode(assembledBytes(calleeCode(4)));
         },
         {"status 3", "1"},
         {"status 3", "4"}},
        {"the called object is replaced by another with other code",
         callBF,
         [](Scene& s) { s.calleeAsB("callee", 1); },
         [](Scene& s) { s.calleeAsB("other", 3); },
         {"status 3", "1"},
         {"status 3", "3"}},
        // Members a.b.
        {"a's table gains b",
         readAB,
         [](Scene& s) { s.holderAsA(); },
         [](Scene& s) { Scene::set(s.holder, "b", 5); },
         {"status 3", "0"},
         {"status 3", "5"}},
        {"a's table loses b",
         readAB,
         [](Scene& s) {
             s.holderAsA();
             Scene::set(s.holder, "b", 5);
         },
         [](Scene& s) { s.holder->ownVariables()->deleteByName("b"); },
         {"status 3", "5"},
         {"status 3", "0"}},
        {"a's class registers b as a property",
         readAB,
         [](Scene& s) {
             s.holderAsA();
             Scene::set(s.holder, "b", 5);
             s.table = tableWith("CacheInvalidationHolderClass", nullptr);
             s.holder->classTable = s.table.get();
         },
         [](Scene& s) {
             s.table->addProperty(
                 "b", 'd', [](TKelnoVar*) -> double { return 8; }, nullptr);
         },
         {"status 3", "5"},
         {"status 3", "8"}},
        {"a is replaced by another object",
         readAB,
         [](Scene& s) {
             s.holderAsA();
             Scene::set(s.holder, "b", 5);
         },
         [](Scene& s) {
             TKelnoVar* other = s.world.addObject("other");
             Scene::set(other, "b", 9);
             s.world.universe()->findVar("a")->setReference(other);
         },
         {"status 3", "5"},
         {"status 3", "9"}},
        {"a.b = a.b + 1 after a is replaced by another object",
         addToAB,
         [](Scene& s) {
             s.holderAsA();
             Scene::set(s.holder, "b", 5);
         },
         [](Scene& s) {
             TKelnoVar* other = s.world.addObject("other");
             Scene::set(other, "b", 10);
             s.world.universe()->findVar("a")->setReference(other);
         },
         {"status 3", "6"},
         {"status 3", "11"}},
        // Changes in the middle of a run (p.poke), with the machine's scopes as they were: each
        // moves a stamp of its own, and the next execution of the same command sees it.
        {"thiso gets a class declaring the name during the run",
         pokeBetweenX.c_str(),
         [](Scene& s) {
             s.global("x", 1);
             s.table = tableWith("CacheInvalidationOwnClass", "x");
             s.pokes = {[](Scene& s) { s.runner->classTable = s.table.get(); }};
         },
         none,
         {"status 3", "1", "3"},
         {"status 3", "3", "3"}},
        {"x = x + 1 when thiso gets a class declaring the name during the run",
         pokeBetweenAddToX.c_str(),
         [](Scene& s) {
             s.global("x", 10);
             s.table = tableWith("CacheInvalidationOwnClass", "x");
             s.pokes = {[](Scene& s) { s.runner->classTable = s.table.get(); }};
         },
         none,
         {"status 3", "11", "3"},
         {}},
        {"thiso joins an object whose class declares the name during the run",
         pokeBetweenX.c_str(),
         [](Scene& s) {
             s.global("x", 1);
             s.table = tableWith("CacheInvalidationJoinedClass", "x");
             s.other = s.world.addObject("joined");
             s.other->classTable = s.table.get();
             s.pokes = {[](Scene& s) { s.runner->addJoinedObject(s.other); }};
         },
         none,
         {"status 3", "1", "3"},
         {"status 3", "3", "3"}},
        {"thiso leaves the object it joined during the run",
         pokeBetweenX.c_str(),
         [](Scene& s) {
             s.global("x", 1);
             s.table = tableWith("CacheInvalidationJoinedClass", "x");
             s.other = s.world.addObject("joined");
             s.other->classTable = s.table.get();
             s.runner->addJoinedObject(s.other);
             s.pokes = {[](Scene& s) { s.runner->removeJoinedObject(s.other); }};
         },
         none,
         {"status 3", "3", "1"},
         {"status 3", "1", "1"}},
        {"thiso comes to refer to an object whose class declares the name during the run",
         threeTurnsX.c_str(),
         [](Scene& s) {
             s.global("x", 1);
             s.table = tableWith("CacheInvalidationOwnClass", "x");
             s.other = s.world.addObject("referred");
             s.other->classTable = s.table.get();
             // No table changes: the name is found after the frame, through thiso as it stands.
             s.pokes = {none, [](Scene& s) { s.runner->setReference(s.other); }};
         },
         none,
         {"status 3", "1", "1", "3"},
         {"status 3", "3", "3", "3"}},
        {"thiso dies during the run while another machine runs",
         fiveTurnsX.c_str(),
         [](Scene& s) {
             s.global("x", 1);
             // No object of the universe: its death changes no table but the one of links.
             s.thiso = new TKelnoVar(TString("actor"));
             // The dying object reaches the machine that runs then (a nested run's): the machine
             // whose thiso it was must not read it any more (the last turn's read, once the
             // turns before found the entry good again).
             s.pokes = {none, [](Scene& s) {
                            s.nestedMachine = std::make_unique<TScriptMachineImpl>();
                            testing_support::RunningMachine running(s.nestedMachine.get());
                            delete std::exchange(s.thiso, nullptr);
                        }};
         },
         none,
         {"status 3", "1", "1", "1", "1", "1"},
         {"status 3", "1", "1", "1", "1", "1"}},
        {"x = x + 1 in a loop on a variable of a class of its own",
         threeTurnsAddToX.c_str(),
         [](Scene& s) { Scene::setDoubling(s.world.universe(), "x", 5); },
         none,
         {"status 3", "22", "46", "94"},
         {}},
        {"a.b = a.b + 1 in a loop on a b of a class of its own",
         threeTurnsAddToAB.c_str(),
         [](Scene& s) {
             s.holderAsA();
             Scene::setDoubling(s.holder, "b", 5);
         },
         none,
         {"status 3", "22", "46", "94"},
         {}},
        {"thiso takes event variables during the run",
         pokeBetweenX.c_str(),
         [](Scene& s) {
             s.global("x", 1);
             s.pokes = {[](Scene& s) { s.runner->eventVariables = 1; }};
         },
         none,
         {"status 3", "1", "0"},
         {}},
        {"the current player is set during the run, in a level that has the variable",
         pokeBetweenX.c_str(),
         [](Scene& s) {
             s.global("x", 1);
             s.other = s.world.addPlayer("player");
             TKelnoVar* level = s.world.addLevel("lv");
             Scene::set(level, "x", 5);
             s.world.setLevel(s.other, level);
             s.pokes = {[](Scene& s) { currentPlayer = s.other; }};
         },
         none,
         {"status 3", "1", "5"},
         {"status 3", "5", "5"}},
        {"the current NPC is set during the run, in a level that has the variable",
         pokeBetweenX.c_str(),
         [](Scene& s) {
             s.global("x", 1);
             s.other = s.world.addNpc("npc");
             TKelnoVar* level = s.world.addLevel("lv");
             Scene::set(level, "x", 6);
             s.world.setLevel(s.other, level);
             s.pokes = {[](Scene& s) { currentNPC = s.other; }};
         },
         none,
         {"status 3", "1", "6"},
         {"status 3", "6", "6"}},
        {"the player moves to another level during the run",
         pokeBetweenX.c_str(),
         [](Scene& s) {
             s.global("x", 1);
             Scene::set(s.inLevel("lv"), "x", 5);
             s.other = s.world.addLevel("other");
             Scene::set(s.other, "x", 6);
             s.pokes = {[](Scene& s) { s.world.setLevel(currentPlayer, s.other); }};
         },
         none,
         {"status 3", "5", "6"},
         {"status 3", "6", "6"}},
        {"the local player changes during the run, the current NPC being a weapon",
         pokeBetweenX.c_str(),
         [](Scene& s) {
             s.global("x", 1);
             currentNPC = s.world.addWeapon("weapon");
             TKelnoVar* first = s.world.addPlayer("first");
             TKelnoVar* level = s.world.addLevel("lv");
             Scene::set(level, "x", 5);
             s.world.setLevel(first, level);
             s.world.setLocalPlayer(first);
             s.other = s.world.addPlayer("second");
             level = s.world.addLevel("other");
             Scene::set(level, "x", 6);
             s.world.setLevel(s.other, level);
             s.pokes = {[](Scene& s) { s.world.setLocalPlayer(s.other); }};
         },
         none,
         {"status 3", "5", "6"},
         {"status 3", "6", "6"}},
        {"the levels provider is put back during the run",
         pokeBetweenX.c_str(),
         [](Scene& s) {
             s.global("x", 1);
             Scene::set(s.inLevel("lv"), "x", 5);
             s.noLevels.emplace();
             // Put back as a test's scoped seam does at the end of its scope.
             s.pokes = {[](Scene& s) { s.noLevels.reset(); }};
         },
         none,
         {"status 3", "1", "5"},
         {"status 3", "5", "5"}},
        {"another universe becomes current during the run, and the first again",
         pokeBetweenX.c_str(),
         [](Scene& s) {
             s.global("x", 1);
             s.otherUniverse = std::make_unique<TScriptUniverse>();
             s.otherUniverse->createVar("x")->writeFloat(9);
             s.otherUniverse->createVar("p")->setReference(s.poker);
             s.pokes = {[](Scene& s) { currentUniverse = s.otherUniverse.get(); },
                        [](Scene& s) { currentUniverse = s.world.universe(); }};
         },
         none,
         {"status 3", "1", "9"},
         {"status 3", "1", "1"}},
        {"a's class comes to declare b during the run",
         pokeBetweenAB.c_str(),
         [](Scene& s) {
             s.holderAsA();
             Scene::set(s.holder, "b", 5);
             s.table = tableWith("CacheInvalidationHolderClass", "b");
             s.pokes = {[](Scene& s) { s.holder->classTable = s.table.get(); }};
         },
         none,
         {"status 3", "5", "3"},
         {"status 3", "3", "3"}},
        {"a.b = a.b + 1 when a's class comes to declare b during the run",
         pokeBetweenAddToAB.c_str(),
         [](Scene& s) {
             s.holderAsA();
             Scene::set(s.holder, "b", 10);
             s.table = tableWith("CacheInvalidationHolderClass", "b");
             s.pokes = {[](Scene& s) { s.holder->classTable = s.table.get(); }};
         },
         none,
         {"status 3", "11", "3"},
         {}},
        {"a joins an object whose class declares b during the run",
         pokeBetweenAB.c_str(),
         [](Scene& s) {
             s.holderAsA();
             Scene::set(s.holder, "b", 5);
             s.table = tableWith("CacheInvalidationJoinedClass", "b");
             s.other = s.world.addObject("joined");
             s.other->classTable = s.table.get();
             s.pokes = {[](Scene& s) { s.holder->addJoinedObject(s.other); }};
         },
         none,
         {"status 3", "5", "3"},
         {"status 3", "3", "3"}},
        {"a's object is deleted and a new one made at its address",
         readAB,
         [](Scene& s) {
             s.holderAsA();
             Scene::set(s.holder, "b", 5);
         },
         [](Scene& s) {
             // Destroyed and made again in the same storage, so the address is certainly the same.
             TKelnoVar* storage = s.holder;
             s.world.universe()->removeObject(storage);
             storage->~TKelnoVar();
             s.holder = new (storage) TKelnoVar(TString("holder"));
             s.world.universe()->addObject(s.holder);
             Scene::set(s.holder, "b", 6);
             s.world.universe()->findVar("a")->setReference(s.holder);
         },
         {"status 3", "5"},
         {"status 3", "6"}},
        // Members of objects held in an array: the member cache answers for the next object
        // by what the objects share (class table, no joins), and the step that reads m[i].b at
        // once holds the array and the element only while nothing else runs.
        {"m[i].b read in the next object of the same class",
         pokeBetweenElementB.c_str(),
         [](Scene& s) {
             elementsInM(s, {5, 7});
             s.pokes = {iIsOne};
         },
         none,
         {"status 3", "5", "7"},
         {}},
        {"m[i].b in a next object whose class declares b",
         pokeBetweenElementB.c_str(),
         [](Scene& s) {
             elementsInM(s, {5, 7});
             s.table = tableWith("CacheInvalidationElementClass", "b");
             elementOfM(s, 1)->classTable = s.table.get();
             s.pokes = {iIsOne};
         },
         none,
         {"status 3", "5", "3"},
         {}},
        {"m[i].b in a next object that joins an object whose class declares b",
         pokeBetweenElementB.c_str(),
         [](Scene& s) {
             elementsInM(s, {5, 7});
             s.table = tableWith("CacheInvalidationElementJoined", "b");
             s.other = s.world.addObject("joined");
             s.other->classTable = s.table.get();
             elementOfM(s, 1)->addJoinedObject(s.other);
             s.pokes = {iIsOne};
         },
         none,
         {"status 3", "5", "3"},
         {}},
        {"m[i].b when the object's class comes to declare b during the run",
         pokeBetweenElementB.c_str(),
         [](Scene& s) {
             elementsInM(s, {5, 7});
             s.table = tableWith("CacheInvalidationElementLater", "b");
             s.pokes = {[](Scene& s) { elementOfM(s, 0)->classTable = s.table.get(); }};
         },
         none,
         {"status 3", "5", "3"},
         {}},
        {"m[i].b in a next object without b (nothing is made)",
         pokeBetweenElementB.c_str(),
         [](Scene& s) {
             elementsInM(s, {5, 7});
             elementOfM(s, 1)->ownVariables()->deleteByName(TString("b"));
             s.pokes = {iIsOne, [](Scene& s) { s.global("made", elementOfM(s, 1)->findVar("b") ? 1 : 0); }};
         },
         [](Scene& s) { EXPECT_EQ(s.world.universe()->findVar("made")->readFloat(), 0); },
         {"status 3", "5", "0"},
         {}},
        {"m[i].b in a next object whose b is of a class of its own",
         pokeBetweenElementB.c_str(),
         [](Scene& s) {
             elementsInM(s, {5, 7});
             TKelnoVar* next = elementOfM(s, 1);
             next->ownVariables()->deleteByName(TString("b"));
             Scene::setDoubling(next, "b", 7);
             s.pokes = {iIsOne};
         },
         none,
         {"status 3", "5", "14"},
         {}},
        {"the element read is deleted between two reads of m[i].b",
         pokeBetweenElementB.c_str(),
         [](Scene& s) {
             elementsInM(s, {5, 7});
             s.pokes = {[](Scene& s) { s.world.universe()->findVar("m")->readObject()->deleteArrayCell(0); }};
         },
         none,
         {"status 3", "5", "7"},
         {}},
        {"the array is deleted between two reads of m[i].b",
         pokeBetweenElementB.c_str(),
         [](Scene& s) {
             elementsInM(s, {5, 7});
             s.pokes = {deleteArrayOfM};
         },
         none,
         {"status 3", "5", "0"},
         {}},
        {"the index's read (a class of its own) deletes the array in the middle of m[i].b",
         pokeBetweenElementB.c_str(),
         [](Scene& s) {
             elementsInM(s, {5, 7});
             s.world.universe()->ownVariables()->deleteByName(TString("i"));
             pokingGlobal(s, "i", 0);
             // The index's read, p.poke, then the index's read of the second turn.
             s.pokes = {none, none, deleteArrayOfM};
         },
         none,
         {"status 3", "5", "0"},
         {}},
        {"an element that refers to an object, and then to another",
         pokeBetweenElementB.c_str(),
         [](Scene& s) {
             elementsInM(s, {5});
             s.holder = s.world.addObject("target");
             Scene::set(s.holder, "b", 8);
             s.other = s.world.addObject("second");
             Scene::set(s.other, "b", 9);
             heldElementOfM(s, 0)->setReference(s.holder);
             s.pokes = {[](Scene& s) { heldElementOfM(s, 0)->setReference(s.other); }};
         },
         none,
         {"status 3", "8", "9"},
         {}},
        {"the element is deleted while the write's cell naming its b waits",
         pokeWhileElementBWaits.c_str(),
         [](Scene& s) {
             elementsInM(s, {5, 7});
             s.pokes = {none,
                        [](Scene& s) { s.world.universe()->findVar("m")->readObject()->deleteArrayCell(0); }};
         },
         none,
         {"status 3", "7"},
         {}},
        {"b is replaced by a new variable while the write's cell naming it waits",
         pokeWhileElementBWaits.c_str(),
         [](Scene& s) {
             elementsInM(s, {5, 7});
             s.pokes = {none, [](Scene& s) {
                            TKelnoVar* element = elementOfM(s, 0);
                            element->ownVariables()->deleteByName(TString("b"));
                            Scene::set(element, "b", 9);
                        }};
         },
         none,
         {"status 3", "9"},
         {}},
        {"the array is deleted while the write's cell naming an element's b waits",
         pokeWhileElementBWaits.c_str(),
         [](Scene& s) {
             elementsInM(s, {5, 7});
             s.pokes = {none, deleteArrayOfM};
         },
         none,
         {"status 3", "0"},
         {}},
        {"the element comes to refer to another object while the write's cell naming its b waits",
         pokeWhileElementBWaits.c_str(),
         [](Scene& s) {
             elementsInM(s, {5});
             s.other = s.world.addObject("referred");
             Scene::set(s.other, "b", 4);
             s.pokes = {none, [](Scene& s) { heldElementOfM(s, 0)->setReference(s.other); }};
         },
         [](Scene& s) {
             // The write went to the object referred to, whose b it read: the element's own b
             // keeps the first turn's 5.
             auto* own = static_cast<TKelnoVar*>(heldElementOfM(s, 0)->variables->find(TString("b")));
             ASSERT_NE(own, nullptr);
             EXPECT_EQ(own->number, 5);
         },
         {"status 3", "4"},
         {}},
        {"the index of the write's m[i] is of a class of its own: every one of its reads runs its code",
         pokeWhileElementBWaits.c_str(),
         [](Scene& s) {
             elementsInM(s, {5, 7});
             s.world.universe()->ownVariables()->deleteByName(TString("i"));
             pokingGlobal(s, "i", 0);
             // Per turn: the write's index, p.poke, the read's index; then the last read's index.
             s.pokes = std::vector<std::function<void(Scene&)>>(7, none);
         },
         [](Scene& s) { EXPECT_TRUE(s.pokes.empty()); },
         {"status 3", "5"},
         {}},
        {"m[i] of an array of a class of its own: every read asks the array for the element",
         pokeBetweenElementB.c_str(),
         [](Scene& s) {
             auto* array = new CountingArray(TString("arr"));
             elementsInM(s, {5, 7}, array);
             s.holder = array;
         },
         [](Scene& s) { EXPECT_EQ(static_cast<CountingArray*>(s.holder)->requests, 2); },
         {"status 3", "5", "5"},
         {}},
        // The one-step update of m[i].x pushes nothing where the commands one by one push and
        // pop cells; "name i; path; elem" then takes as its index the number of a name cell, which
        // must not be what an earlier use of that stack cell left there.
        {"an element read whose index is a name cell, after the one-step update of m[i].x",
         kept(R"(        name "m"
        pushn 3
        newarr
        assign
        name "i"
        pushn 0
        assign
L7:
        name "i"
        num
        pushn 3
        lt
        jf L57
        loop 0
        name "m"
        obj
        name "i"
        num
        elem
        name "x"
        member
        name "i"
        num
        assign
        name "m"
        obj
        name "i"
        num
        elem
        name "y"
        member
        pushn 0
        assign
        name "m"
        obj
        name "i"
        num
        elem
        name "dx"
        member
        pushn 1
        assign
        name "m"
        obj
        name "i"
        num
        elem
        name "dy"
        member
        pushn 2
        assign
        name "i"
        name "i"
        num
        pushn 1
        add
        assign
        jmp L7
L57:
        name "j"
        pushn 0
        assign
        name "i"
        pushn 0
        assign
L63:
        name "i"
        num
        pushn 3
        lt
        jf L101
        loop 0
        name "m"
        obj
        name "i"
        num
        elem
        name "x"
        member
        name "m"
        obj
        name "i"
        num
        elem
        name "x"
        member
        num
        name "m"
        obj
        name "i"
        num
        elem
        name "dx"
        member
        num
        add
        assign
        name "i"
        name "i"
        num
        pushn 1
        add
        assign
        jmp L63
L101:
        name "r"
        pushn 0
        assign
        name "i"
        pushn 0
        assign
        name "i"
        num
        pushn 3
        lt
        jf L142
        loop 0
        name "r"
        name "r"
        num
        name "m"
        obj
        name "i"
        path
        elem
        name "x"
        member
        num
        add
        assign
        name "i"
L142:
        name "r"
        num
        ret)"),
         none,
         none,
         {"status 3", "kind4", "1"},
         {"status 3", "kind4", "1"}},
        // A method's update of its object's variable (x = x + d, one step): the name found after the
        // frame again once a call or a return moved the scopes, and the update's reads.
        {"thiso becomes an object whose class declares the name between two updates in a method",
         methodTurns,
         [](Scene& s) {
             s.global("x", 1);
             s.table = tableWith("CacheInvalidationMethodClass", "x");
             s.other = s.world.addObject("other");
             s.other->classTable = s.table.get();
             s.pokes = {none, [](Scene& s) { s.machine.setThiso(s.other); }};
         },
         none,
         {"status 3", "3", "3", "3"},
         {"status 3", "6", "8", "8"}},
        {"thiso comes to refer to an object whose class declares the name between two updates in a method",
         methodTurns,
         [](Scene& s) {
             s.global("x", 1);
             s.table = tableWith("CacheInvalidationMethodClass", "x");
             s.other = s.world.addObject("referred");
             s.other->classTable = s.table.get();
             s.pokes = {none, [](Scene& s) { s.runner->setReference(s.other); }};
         },
         none,
         {"status 3", "3", "3", "3"},
         {"status 3", "0", "0", "3"}},
        {"the event is named like the variable a method updates",
         methodTurns,
         xIsOne,
         [](Scene& s) { s.eventName = "x"; },
         {"status 3", "3", "5", "5"},
         {}},
        {"x = x + k where reading k replaces x",
         threeTurnsAddKToX.c_str(),
         [](Scene& s) {
             s.global("x", 1);
             pokingGlobal(s, "k", 2);
             // The second turn's read of k: x deleted and made anew.
             s.pokes = {none, none, [](Scene& s) {
                            s.world.universe()->ownVariables()->deleteByName(TString("x"));
                            s.global("x", 10);
                        }};
         },
         none,
         {"status 3", "3", "5", "7"},
         {"status 3", "9", "11", "13"}},
        {"x = x + k where x holds a text",
         threeTurnsAddKToX.c_str(),
         [](Scene& s) {
             s.global("k", 2);
             s.world.universe()->createVar("x")->writeString("5");
         },
         none,
         {"status 3", "7", "9", "11"},
         {}},
        {"x = x + k where x refers to another variable",
         threeTurnsAddKToX.c_str(),
         [](Scene& s) {
             s.global("k", 2);
             s.world.universe()->createVar("x")->setReference(s.global("two", 2));
         },
         none,
         {"status 3", "4", "6", "8"},
         {"status 3", "10", "12", "14"}},
        {"x = x + k where x is of a class of its own",
         threeTurnsAddKToX.c_str(),
         [](Scene& s) {
             s.global("k", 2);
             Scene::setDoubling(s.world.universe(), "x", 1);
         },
         none,
         {"status 3", "8", "20", "44"},
         {"status 3", "92", "188", "380"}},
        // A name found after the frame keeps its hit across the interpreter's own calls and
        // returns while every other scope stands: the newest frame must still be one whose table
        // did not have the name. f and g share their body, which names x: f's frame has only d, g's
        // binds x itself. Each function runs once before, so that every later call reuses its
        // frame and moves no scope but the frame's.
        {"a body shared by two functions names the parameter of one and a global for the other",
         sharedBodyCalls,
         [](Scene& s) { s.global("x", 7); },
         none,
         {"status 3", "5", "7", "7", "5", "7"},
         {"status 3", "5", "7", "7", "5", "7"}},
        // The same member of a list's objects, made in another order in each: where one object
        // keeps x, the next keeps another name or none; each is read where that object keeps it.
        // Between the runs the first object's x goes and the run makes it again.
        {"m[i].x = m[i].x + m[i].dx over objects whose members were made in different orders",
         R"(
name "m"
pushn 3
newarr
assign
name "m"
obj
pushn 0
elem
name "x"
member
pushn 1
assign
name "m"
obj
pushn 0
elem
name "dx"
member
pushn 10
assign
name "m"
obj
pushn 1
elem
name "dx"
member
pushn 20
assign
name "m"
obj
pushn 1
elem
name "x"
member
pushn 2
assign
name "m"
obj
pushn 2
elem
name "y"
member
pushn 0
assign
name "m"
obj
pushn 2
elem
name "x"
member
pushn 3
assign
name "m"
obj
pushn 2
elem
name "dx"
member
pushn 30
assign
name "i"
pushn 0
assign
top: name "i"
num
pushn 3
lt
jf done
loop 0
name "m"
obj
name "i"
num
elem
name "x"
member
name "m"
obj
name "i"
num
elem
name "x"
member
num
name "m"
obj
name "i"
num
elem
name "dx"
member
num
add
assign
name "i"
name "i"
num
pushn 1
add
assign
jmp top
done: name "m"
obj
pushn 0
elem
name "x"
member
num
name "m"
obj
pushn 1
elem
name "x"
member
num
name "m"
obj
pushn 2
elem
name "x"
member
num
ret
)",
         none,
         [](Scene& s) { elementOfM(s, 0)->ownVariables()->deleteByName(TString("x")); },
         {"status 3", "11", "22", "33"},
         {"status 3", "11", "22", "33"}},
        // Code no compiler writes (found by fuzzing): an element read whose array is a number
        // cell. The element-member step pushes only the number it reads, the commands one by one
        // leave an object in the cell above; a cell's kind alone must decide what it holds, or the
        // last element read takes whatever object a cell held before.
        {"an element read of a number cell where an earlier read left an object",
         R"(
name "m"
pushn 3
newarr
assign
fill: name "i"
pushn 3
lt
jf loop
name "m"
obj
name "i"
num
elem
name "y"
member
pushn 2
assign
name "i"
name "i"
num
pushn 1
add
assign
jmp fill
loop: name "i"
pushn 0
assign
test: name "i"
num
pushn 3
lt
jf done
name "m"
name ""
member
name "m"
obj
name "i"
num
elem
name "y"
member
num
name "m"
obj
name ""
add
assign
name "i"
name "i"
num
pushn 1
add
assign
jmp test
done: pushn 0
name ""
elem
)",
         none,
         none,
         {},
         {}},
        // A native called again by the same command is called from its name command's cache at
        // once, the name's search checked through the scopes' shared serial: each change of a scope
        // searched before the universe is seen by the next call.
        {"a global native called by name, then a class entry of its name for the runner",
         nativeSumProgram,
         registerNativeSum,
         [](Scene& s) {
             s.table = tableWith("CacheInvalidationShadow", "ci_native_sum");
             s.runner->classTable = s.table.get();
         },
         {"status 3", "21"},
         {"status 3", "0"}},
        {"a global native called by name in a level, then a variable of its name in the level",
         nativeSumProgram,
         [](Scene& s) {
             registerNativeSum(s);
             s.inLevel("lv");
         },
         [](Scene&) { Scene::set(vmLevels().levelOf(currentPlayer), "ci_native_sum", 5); },
         {"status 3", "21"},
         {"status 3", "0"}},
        {"a global native's text arguments are read as numbers at every call",
         "mark\npushs \"2\"\npushs \"1.5\"\ncallf \"ci_native_sum\"\nret\n",
         registerNativeSum,
         none,
         {"status 3", "21.5"},
         {"status 3", "21.5"}},
        // The level searched (for the native and for the variable) is deleted and another made,
        // perhaps at its address: nothing remembered of it is followed.
        {"a native and a level variable, then the level deleted and another made",
         "mark\npushn 2\npushn 1\ncallf \"ci_native_sum\"\nname \"ci_lv\"\nnum\nadd\nret\n",
         [](Scene& s) {
             registerNativeSum(s);
             TKelnoVar* player = s.world.addPlayer("player");
             currentPlayer = player;
             ownedLevel() = std::make_unique<TKelnoVar>(TString("lv"));
             Scene::set(ownedLevel().get(), "ci_lv", 5);
             s.world.setLevel(player, ownedLevel().get());
         },
         [](Scene& s) {
             s.world.setLevel(currentPlayer, nullptr);
             ownedLevel().reset();
             ownedLevel() = std::make_unique<TKelnoVar>(TString("lv"));
             Scene::set(ownedLevel().get(), "ci_lv", 6);
             s.world.setLevel(currentPlayer, ownedLevel().get());
         },
         {"status 3", "26"},
         {"status 3", "27"}},
    };
}

// --- calls of published functions ------------------------------------------------------------------
//
// Every load publishes each function of the code as a variable of the object that refers to it, and
// a call by name asks that variable first: a call site keeps such a function while the variable
// refers to it. In these cases the variables stay as the load made them.

// Four turns of r = 10 r + the call's value, each turn then reading p.poke: the pokes change the
// world between two runs of the same call command. f gives fValue, g 2; entry begins both (a
// parameter that they leave unread, ".proc d", for a call with an argument).
const char* publishedTurns(const std::string& call, int fValue = 1, const std::string& entry = "") {
    return kept(
        ".func \"f\" f\n.func \"g\" g\n"
        "name \"r\"\npushn 0\nassign\nname \"i\"\npushn 0\nassign\n"
        "top: name \"i\"\nnum\npushn 4\nlt\njf done\nloop 0\n"
        "name \"r\"\nname \"r\"\nnum\npushn 10\nmul\n" +
        call +
        "add\nassign\n"
        "name \"p\"\nobj\nname \"poke\"\nmember\nnum\npop\n"
        "name \"i\"\nname \"i\"\nnum\npushn 1\nadd\nassign\njmp top\n"
        "done: name \"r\"\nnum\nret\nf: " +
        entry + "pushn " + std::to_string(fValue) + "\nret\ng: " + entry + "pushn 2\nret\n");
}
const std::string callF = "mark\ncallf \"f\"\n";
const std::string methodFOfThiso = "mark\nthiso\ncallm \"f\"\n";
const std::string methodFOfB = "mark\nname \"b\"\nobj\ncallm \"f\"\n";
// A method of thiso with a constant argument (one step from its mark), f and g taking it.
const std::string methodFOfThisoWithOne = "mark\npushn 1\nthiso\ncallm \"f\"\n";
const std::string takingD = ".proc d\n";
const std::string callFWithinO = "name \"o\"\nobj\nwith w\nmark\ncallf \"f\"\nendwith\nw: ";

// f(n) = 10 f(n - 1) + 1, f(0) = 0, each f reading p.poke before its call with a parameter argument;
// g(m) gives 2. Main gives f(4).
const char* const publishedRecursion =
    kept(".func \"f\" f\n.func \"g\" g\nmark\npushn 4\ncallf \"f\"\nret\n" + recursionHead +
         "name \"p\"\nobj\nname \"poke\"\nmember\nnum\npop\n" + callFOfNMinusOne +
         "pushn 10\nmul\npushn 1\nadd\nret\ng: .proc m\npushn 2\nret\n");

TScriptFunction* functionOf(TKelnoVar* object, const char* name) {
    TCompiledScript* code = vm::asCompiledScript(object->scriptState->compiledScript);
    return code ? code->findFunction(name) : nullptr;
}
// The pokes on object's published variable f.
void fToG(TKelnoVar* object) {
    object->findVar("f")->setReference(functionOf(object, "g"));
}
void runnerFToG(Scene& s) {
    fToG(s.runner);
}
void runnerFToNumber(Scene& s) {
    s.runner->findVar("f")->writeFloat(5);
}
void runnerFToText(Scene& s) {
    s.runner->findVar("f")->writeString("g");
}
void runnerFDeleted(Scene& s) {
    s.runner->ownVariables()->deleteByName("f");
}
void runnerFMadeToG(Scene& s) {
    s.runner->createVar("f")->setReference(functionOf(s.runner, "g"));
}
// f refers to a plain object whose value refers to g (found through it) or is a number (a wrapper
// that is no function: the code's own f answers).
void runnerFToWrapperOfG(Scene& s) {
    TKelnoVar* wrapper = s.world.addObject("wrapper");
    wrapper->setReference(functionOf(s.runner, "g"));
    s.runner->findVar("f")->setReference(wrapper);
}
void runnerFToWrapperOfNumber(Scene& s) {
    TKelnoVar* wrapper = s.world.addObject("wrapper");
    wrapper->writeFloat(7);
    s.runner->findVar("f")->setReference(wrapper);
}

// The class cls, with f giving 5 and g 6.
void clsWithFAndG(Scene& s) {
    auto* cls = vm::asCompiledScript(s.world.universe()->getClass("cls", false));
    ASSERT_NE(cls, nullptr);
    cls->loadCode(
        assembledBytes(".func \"f\" f\n.func \"g\" g\npushn 0\nret\nf: pushn 5\nret\ng: pushn 6\nret\n"));
}

std::vector<Case> publishedCallCases() {
    auto pokes = [](std::vector<std::function<void(Scene&)>> list) {
        return [list](Scene& s) { s.pokes = list; };
    };
    auto calleeB = [](Scene& s) { s.other = s.calleeAsB("callee", 1); };
    auto calleeBWith = [calleeB](std::vector<std::function<void(Scene&)>> list) {
        return [calleeB, list](Scene& s) {
            calleeB(s);
            s.pokes = list;
        };
    };
    return {
        // A call by name ("name f; call", one step).
        {"f's variable is made to refer to g between two calls of one site",
         publishedTurns(callF),
         pokes({none, runnerFToG}),
         none,
         {"status 3", "1122"},
         {"status 3", "2222"}},
        {"f's variable is given a number, then made to refer to g",
         publishedTurns(callF),
         pokes({none, runnerFToNumber, runnerFToG}),
         none,
         {"status 3", "1112"},
         {"status 3", "2222"}},
        {"f's variable is given a text, then made to refer to g",
         publishedTurns(callF),
         pokes({none, runnerFToText, runnerFToG}),
         none,
         {"status 3", "1112"},
         {"status 3", "2222"}},
        {"f's variable is deleted between two calls of one site",
         publishedTurns(callF),
         pokes({none, runnerFDeleted}),
         none,
         {"status 3", "1111"},
         {"status 3", "1111"}},
        {"f's variable is deleted, then made again referring to g",
         publishedTurns(callF),
         pokes({none, runnerFDeleted, runnerFMadeToG}),
         none,
         {"status 3", "1112"},
         {"status 3", "2222"}},
        {"f's variable is made to refer to a wrapper object that refers to g",
         publishedTurns(callF),
         pokes({none, runnerFToWrapperOfG}),
         none,
         {"status 3", "1122"},
         {"status 3", "2222"}},
        {"f's variable is made to refer to a wrapper object that holds a number",
         publishedTurns(callF),
         pokes({none, runnerFToWrapperOfNumber}),
         none,
         {"status 3", "1111"},
         {"status 3", "1111"}},
        {"the function object f itself is made to refer to g",
         publishedTurns(callF),
         pokes({none, [](Scene& s) { functionOf(s.runner, "f")->setReference(functionOf(s.runner, "g")); }}),
         none,
         {"status 3", "1122"},
         {"status 3", "2222"}},
        {"the runner's code is reloaded (f gives 3) between two calls of one site",
         publishedTurns(callF),
         pokes({none,
                [](Scene& s) { s.runner->loadCompiledScript(assembledBytes(publishedTurns(callF, 3))); }}),
         none,
         {},
         {}},
        {"the runner's code is replaced by other code (f gives 3) between two calls of one site",
         publishedTurns(callF),
         [](Scene& s) {
             s.otherCode = std::make_unique<TCompiledScript>(TString(""));
             s.otherCode->loadCode(assembledBytes(publishedTurns(callF, 3)));
             s.putBackCode = true;
             s.pokes = {none, [](Scene& s) { s.runner->scriptState->compiledScript = s.otherCode.get(); }};
         },
         none,
         {},
         {}},
        {"the runner joins a class whose code has f between two calls of one site",
         publishedTurns(callF),
         [](Scene& s) {
             clsWithFAndG(s);
             s.pokes = {none, [](Scene& s) { s.runner->joinClass("cls"); }};
         },
         none,
         {"status 3", "1111"},
         {"status 3", "1111"}},
        {"the runner joins a class whose code has f, then f's variable is deleted",
         publishedTurns(callF),
         [](Scene& s) {
             clsWithFAndG(s);
             s.pokes = {none, [](Scene& s) { s.runner->joinClass("cls"); }, runnerFDeleted};
         },
         none,
         {"status 3", "1111"},
         {"status 3", "1111"}},
        {"the call runs in a with block on an object that gains a variable f referring to g",
         publishedTurns(callFWithinO),
         [](Scene& s) {
             s.holder = s.world.addObject("o");
             s.world.universe()->createVar("o")->setReference(s.holder);
             s.pokes = {none,
                        [](Scene& s) { s.holder->createVar("f")->setReference(functionOf(s.runner, "g")); }};
         },
         none,
         {},
         {}},
        {"the runner's protection level is raised above its code's rights between two calls",
         publishedTurns(callF),
         pokes({none, [](Scene& s) { s.runner->protectionLevel = 3; }}),
         none,
         {"status 3", "1111"},
         {"status 3", "1111"}},
        // A method of thiso ("thiso; name f; member; call").
        {"a method of thiso: f's variable is made to refer to g",
         publishedTurns(methodFOfThiso),
         pokes({none, runnerFToG}),
         none,
         {"status 3", "1122"},
         {"status 3", "2222"}},
        {"a method of thiso: f's variable is given a number, then made to refer to g",
         publishedTurns(methodFOfThiso),
         pokes({none, runnerFToNumber, runnerFToG}),
         none,
         {"status 3", "1112"},
         {"status 3", "2222"}},
        {"a method of thiso: f's variable is deleted between two calls",
         publishedTurns(methodFOfThiso),
         pokes({none, runnerFDeleted}),
         none,
         {"status 3", "1111"},
         {"status 3", "1111"}},
        {"a method of thiso: f's variable is made to refer to a wrapper object that refers to g",
         publishedTurns(methodFOfThiso),
         pokes({none, runnerFToWrapperOfG}),
         none,
         {"status 3", "1122"},
         {"status 3", "2222"}},
        {"a method of thiso: the runner's code is replaced by other code (f gives 3)",
         publishedTurns(methodFOfThiso),
         [](Scene& s) {
             s.otherCode = std::make_unique<TCompiledScript>(TString(""));
             s.otherCode->loadCode(assembledBytes(publishedTurns(methodFOfThiso, 3)));
             s.putBackCode = true;
             s.pokes = {none, [](Scene& s) { s.runner->scriptState->compiledScript = s.otherCode.get(); }};
         },
         none,
         {},
         {}},
        {"a method of thiso: thiso's value is made to refer to b, whose f gives 5",
         publishedTurns(methodFOfThiso),
         [](Scene& s) {
             s.other = s.calleeAsB("callee", 5);
             s.pokes = {none, [](Scene& s) { s.runner->setReference(s.other); }};
         },
         none,
         {"status 3", "1155"},
         {"status 3", "5555"}},
        // A method of thiso with a constant argument ("mark; pushn 1; thiso; name f; member;
        // call"), entered with its argument bound in one step while thiso reads as itself.
        {"a method of thiso with an argument: f's variable is made to refer to g",
         publishedTurns(methodFOfThisoWithOne, 1, takingD),
         pokes({none, runnerFToG}),
         none,
         {"status 3", "1122"},
         {"status 3", "2222"}},
        {"a method of thiso with an argument: f's variable is deleted between two calls",
         publishedTurns(methodFOfThisoWithOne, 1, takingD),
         pokes({none, runnerFDeleted}),
         none,
         {"status 3", "1111"},
         {"status 3", "1111"}},
        {"a method of thiso with an argument: the runner's protection level is raised above its code's "
         "rights",
         publishedTurns(methodFOfThisoWithOne, 1, takingD),
         pokes({none, none, [](Scene& s) { s.runner->setProtectedObject(3); }}),
         none,
         {"status 3", "1111"},
         {"status 3", "1111"}},
        {"a method of thiso with an argument: its code's rights are lowered below the runner's level",
         publishedTurns(methodFOfThisoWithOne, 1, takingD),
         [](Scene& s) {
             s.runner->setProtectedObject(2);
             vm::asCompiledScript(s.runner->scriptState->compiledScript)->setRightsFrom(s.runner);
             // Made before the run: making an object takes a stamp of its own.
             s.holder = s.world.addObject("unprotected");
             s.pokes = {
                 none, none, [](Scene& s) {
                     vm::asCompiledScript(s.runner->scriptState->compiledScript)->setRightsFrom(s.holder);
                 }};
         },
         none,
         {"status 3", "1111"},
         {"status 3", "1111"}},
        {"a method of thiso with an argument: the runner's code is reloaded (f gives 3) between two calls",
         publishedTurns(methodFOfThisoWithOne, 1, takingD),
         pokes({none,
                [](Scene& s) {
                    const char* reloaded = publishedTurns(methodFOfThisoWithOne, 3, takingD);
                    s.runner->loadCompiledScript(assembledBytes(reloaded));
                }}),
         none,
         {},
         {}},
        {"a method of thiso with an argument: the runner's code is replaced by other code (f gives 3)",
         publishedTurns(methodFOfThisoWithOne, 1, takingD),
         [](Scene& s) {
             s.otherCode = std::make_unique<TCompiledScript>(TString(""));
             s.otherCode->loadCode(assembledBytes(publishedTurns(methodFOfThisoWithOne, 3, takingD)));
             s.putBackCode = true;
             s.pokes = {none, [](Scene& s) { s.runner->scriptState->compiledScript = s.otherCode.get(); }};
         },
         none,
         {},
         {}},
        {"a method of thiso with an argument: thiso's value is made to refer to b, whose f gives 5",
         publishedTurns(methodFOfThisoWithOne, 1, takingD),
         [](Scene& s) {
             s.other = s.calleeAsB("callee", 5);
             s.pokes = {none, [](Scene& s) { s.runner->setReference(s.other); }};
         },
         none,
         {"status 3", "1155"},
         {"status 3", "5555"}},
        {"a method of thiso with an argument: the object thiso refers to is deleted between two calls",
         publishedTurns(methodFOfThisoWithOne, 1, takingD),
         [](Scene& s) {
             s.other = s.calleeAsB("callee", 5);
             s.pokes = {none, [](Scene& s) { s.runner->setReference(s.other); },
                        [](Scene& s) {
                            s.world.universe()->removeObject(s.other);
                            delete std::exchange(s.other, nullptr);
                        }};
         },
         none,
         {},
         {}},
        // A method of another object (b, whose own code has public f and g).
        {"a method of b: b's variable f is made to refer to its g",
         publishedTurns(methodFOfB),
         calleeBWith({none, [](Scene& s) { fToG(s.other); }}),
         none,
         {"status 3", "1122"},
         {"status 3", "2222"}},
        {"a method of b: b is deleted between two calls",
         publishedTurns(methodFOfB),
         calleeBWith({none,
                      [](Scene& s) {
                          s.world.universe()->removeObject(s.other);
                          delete std::exchange(s.other, nullptr);
                      }}),
         none,
         {"status 3", "1100"},
         {"status 3", "0"}},
        {"a method of b: b's code is reloaded (f gives 5) between two calls",
         publishedTurns(methodFOfB),
         calleeBWith({none, [](Scene& s) { s.other->loadCompiledScript(assembledBytes(calleeCode(5))); }}),
         none,
         {"status 3", "1155"},
         {"status 3", "5555"}},
        {"a method of b: b's code is taken away between two calls",
         publishedTurns(methodFOfB),
         calleeBWith({none, [](Scene& s) { s.other->clearScript(); }}),
         none,
         {"status 3", "1100"},
         {"status 3", "0"}},
        // The recursion's call with a parameter argument.
        {"a recursion: f's variable is made to refer to g between two calls",
         publishedRecursion,
         pokes({none, none, runnerFToG}),
         none,
         {"status 3", "2111"},
         {"status 3", "2"}},
        {"a recursion: f's variable is given a number, then made to refer to g",
         publishedRecursion,
         pokes({none, runnerFToNumber, runnerFToG}),
         none,
         {"status 3", "2111"},
         {"status 3", "2"}},
        {"a recursion: f's variable is deleted between two calls",
         publishedRecursion,
         pokes({none, runnerFDeleted}),
         none,
         {"status 3", "1111"},
         {"status 3", "1111"}},
        // In the second run, whose frames come from their pools (making one takes a stamp).
        {"a recursion: the runner's protection level is raised above its code's rights between two calls",
         publishedRecursion,
         pokes({none, none, none, none, none, none, [](Scene& s) { s.runner->setProtectedObject(3); }}),
         none,
         {"status 3", "1111"},
         {"status 3", "1111"}},
    };
}

// Both runs of a case in a fresh world with the caches as given.
std::vector<Stack> play(const Case& c, bool caches) {
    vm::setResolutionCaches(caches);
    Scene scene(c.program);
    c.before(scene);
    std::vector<Stack> runs{scene.run()};
    c.change(scene);
    runs.push_back(scene.run());
    vm::setResolutionCaches(true);
    return runs;
}

TEST(CacheInvalidation, EachChangeIsSeenByTheNextRunOfTheSameCode) {
    for (const Case& c : cases()) {
        SCOPED_TRACE(c.name);
        const std::vector<Stack> cached = play(c, true);
        const std::vector<Stack> searched = play(c, false);
        EXPECT_EQ(cached, searched);
        if (!c.first.empty()) {
            EXPECT_EQ(searched.front(), c.first);
        }
        if (!c.last.empty()) {
            EXPECT_EQ(searched.back(), c.last);
        }
    }
}

// play, and the script's diagnostics of both runs.
std::pair<std::vector<Stack>, std::vector<std::string>> playWithMessages(const Case& c, bool caches) {
    vm::setResolutionCaches(caches);
    Scene scene(c.program);
    c.before(scene);
    std::vector<Stack> runs{scene.run()};
    c.change(scene);
    runs.push_back(scene.run());
    vm::setResolutionCaches(true);
    return {runs, scene.world.debugMessages()};
}

TEST(CacheInvalidation, EachChangeOfAPublishedFunctionIsSeenByTheNextCall) {
    for (const Case& c : publishedCallCases()) {
        SCOPED_TRACE(c.name);
        const auto [cached, cachedMessages] = playWithMessages(c, true);
        const auto [searched, searchedMessages] = playWithMessages(c, false);
        EXPECT_EQ(cached, searched);
        EXPECT_EQ(cachedMessages, searchedMessages);
        if (!c.first.empty()) {
            EXPECT_EQ(searched.front(), c.first);
        }
        if (!c.last.empty()) {
            EXPECT_EQ(searched.back(), c.last);
        }
    }
}

// The runner and b run the same code: ping calls the other's ping twice, with a call of its own
// tick in between (each tick adds 1 to the global ticks). Below the nesting cap every level would
// double the refused calls' work; past the refusals' limit every run of the nest ends at its next
// call, a call its command's cache would enter too: the stacks, ticks and messages are those of
// the calls made the full way.
const char* const pingPong = R"(.func "public.ping" ping
.func "tick" tick
mark
callf "ping"
ret
ping: mark
thiso
pushs "other"
member
obj
callm "ping"
pop
mark
callf "tick"
pop
mark
thiso
pushs "other"
member
obj
callm "ping"
ret
tick: name "ticks"
name "ticks"
num
pushn 1
add
assign
pushn 0
ret
)";

TEST(CacheInvalidation, PastTheRefusalsLimitACachedCallEndsTheRunAsTheCallDoes) {
    std::vector<std::pair<Stack, std::vector<std::string>>> results;
    for (const bool caches : {true, false}) {
        SCOPED_TRACE(caches ? "caches on" : "caches off");
        vm::setResolutionCaches(caches);
        Scene scene(pingPong);
        TKelnoVar* b = scene.world.addObject("b");
        b->loadCompiledScript(assembledBytes(pingPong));
        scene.runner->createVar("other")->setReference(b);
        b->createVar("other")->setReference(scene.runner);
        TKelnoVar* ticks = scene.global("ticks", 0);
        Stack run = scene.run();
        run.push_back("ticks " + std::to_string(ticks->readFloat()));
        results.emplace_back(run, scene.world.debugMessages());
        vm::setResolutionCaches(true);
    }
    EXPECT_EQ(results[0], results[1]);
    EXPECT_EQ(results[1].first.front(), "status 1");
    EXPECT_EQ(results[1].second.size(), static_cast<size_t>(vm::maxRefusedCalls + 1));
}

// A pooled frame holds none of the variables the last call made in it: the next call's first
// bare "x" finds the global's 1 again, as on a new frame, and its second the frame's 7, with the
// caches on as off.
TEST(CacheInvalidation, AReusedFrameHoldsNoneOfTheLastCallsVariables) {
    for (const bool caches : {true, false}) {
        SCOPED_TRACE(caches ? "caches on" : "caches off");
        vm::setResolutionCaches(caches);
        Scene scene(frameProgram);
        scene.global("x", 1);
        EXPECT_EQ(scene.run(), (Stack{"status 3", "17"}));
        EXPECT_EQ(scene.run(), (Stack{"status 3", "17"}));
        vm::setResolutionCaches(true);
    }
}

// Function profiling switched on in the middle of a call: the call's return records the time
// since the call began under the call's path, as every return does while profiling is on.
TEST(CacheInvalidation, ProfilingSwitchedOnDuringACallRecordsItsReturn) {
    // Profiling off again and its period as it was, however the case ends.
    struct ProfilingPutBack {
        double start = std::exchange(functionProfilingStart, 1000);
        ~ProfilingPutBack() {
            setFunctionProfiling(false);
            functionProfilingStart = start;
            vm::setResolutionCaches(true);
        }
    };
    for (const bool caches : {true, false}) {
        SCOPED_TRACE(caches ? "caches on" : "caches off");
        ProfilingPutBack putBack;
        vm::setResolutionCaches(caches);
        Scene scene(pokeInCall);
        scene.world.clock().setAbsoluteTime(1000);
        scene.pokes = {[](Scene& s) {
            setFunctionProfiling(true);
            s.world.clock().advance(0.25);
        }};
        EXPECT_EQ(scene.run(), (Stack{"status 3", "1"}));
        ASSERT_NE(scene.script->profiles, nullptr);
        auto* profile = static_cast<TFunctionProfile*>(scene.script->profiles->find("f"));
        ASSERT_NE(profile, nullptr);
        EXPECT_DOUBLE_EQ(profile->seconds, 0.25);
    }
}

}  // namespace

}  // namespace cache_invalidation_test
