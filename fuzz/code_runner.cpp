// Compiled script bytes of any contents, run with the whole engine installed (natives, calls
// into objects, object creation, events): the main code and then every function of the class,
// each from its start (the functions as the handlers of an event named like one of the code's own
// texts, which then reads as the event before any variable), by an object whose loop limit is 100, whose
// element budget is 100000, whose text budget is 1 MiB and whose call budget is 100000, then a few ticks of
// the universe. No input may crash the interpreter or make the sanitizers report.
//
// Each input runs twice, with the name and call caches on and then off, in a fresh universe each
// time, and both passes must give the same statuses, stacks and log lines: the caches may change
// no result. Between the passes everything a run may read besides the caches starts again from
// the same point: the object serial counter (scripts see serials as object identities), the
// clock (frozen, moved by each tick) and the random numbers (a sequence of the target's own).
// Each pass also notes the variables the runs left in the universe and the runner. A difference
// stops the fuzzer with both records' first differing line, unless a second pass with the caches
// on agrees with the pass without them: something the engine makes once for the process (the
// shared "true" object, a first use's table) takes a creation serial in the first pass that
// needs it, so that pass alone sees every later serial one higher. The second pass finds it made,
// as the pass without caches did; a program that really runs otherwise with the caches still
// differs there and stops the fuzzer.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "base/Clock.h"
#include "base/Log.h"
#include "base/THashList.h"
#include "base/THashListObject.h"
#include "base/hooks.h"
#include "fuzz/FuzzSupport.h"
#include "script/TKelnoVar.h"
#include "script/TScriptFunction.h"
#include "script/TScriptProperty.h"
#include "script/TScriptState.h"
#include "script/TScriptUniverse.h"
#include "script/hooks.h"
#include "startup/Startup.h"
#include "vm/NameResolution.h"
#include "vm/TCompiledScript.h"
#include "vm/TScriptMachineImpl.h"
#include "vm/TScriptStackCell.h"

namespace {

// What one pass saw, one line per status, stack cell and log message.
std::vector<std::string>* record = nullptr;

void note(std::string line) {
    if (record) record->push_back(std::move(line));
}

void recordLog(const LogRecord& line, void*) {
    note("log " + std::string(line.category ? line.category : "") + ": " + line.text.text());
}

// Time stands still during a run; each tick of the universe moves it on by a fixed step.
class FrozenClock : public ClockSource {
public:
    double absoluteTime() override { return now; }
    int64_t unixTime() override { return static_cast<int64_t>(std::floor(now + kUnixTimeOf2001)); }
    double now = 0;
};
FrozenClock frozenClock;
constexpr double passStartTime = 800000000.0;

// The script library's random numbers, from a sequence that starts again with each pass.
uint32_t randomState = 1;
uint32_t nextRandom() {
    randomState = randomState * 1103515245u + 12345u;
    return randomState >> 1;
}
int passRandomInt(int a, int b) {
    const int low = a < b ? a : b;
    const int high = a < b ? b : a;
    const uint32_t size = static_cast<uint32_t>(high) - static_cast<uint32_t>(low) + 1u;
    const uint32_t draw = nextRandom();
    return static_cast<int>(static_cast<uint32_t>(low) + (size == 0 ? draw : draw % size));
}
double passRandomDouble(double a, double b) {
    if (std::isnan(a)) a = 0;
    if (std::isnan(b)) b = 0;
    const double result = a + (b - a) * (nextRandom() * (1.0 / 2147483648.0));
    return std::isnan(result) ? a : result;
}

// The pass's own random numbers; the regions stay with the installed library.
class PassLibrary final : public BuiltInLibrary {
public:
    explicit PassLibrary(BuiltInLibrary& installed) : installed_(installed) {}
    int randomInt(int a, int b) override { return passRandomInt(a, b); }
    double randomDouble(double a, double b) override { return passRandomDouble(a, b); }
    void* newRegion() override { return installed_.newRegion(); }
    void regionAddRect(void* region, double left, double top, double width, double height) override {
        installed_.regionAddRect(region, left, top, width, height);
    }
    void deleteRegion(void* region) override { installed_.deleteRegion(region); }

private:
    BuiltInLibrary& installed_;
};

void installOnce() {
    static const bool installed = [] {
        installEngine();
        // Scripts may log on every command; the fuzzer's own output stays readable, and the
        // lines go into the pass's record instead.
        setLogToConsole(false);
        setLogSink(recordLog, nullptr);
        setClockSource(&frozenClock);
        static PassLibrary library(builtInLibrary());
        Seam<BuiltInLibrary>::install(&library);
        return true;
    }();
    (void)installed;
}

std::string describe(const TScriptStackCell* cell) {
    std::string line = "cell " + std::to_string(cell->kind);
    switch (cell->kind) {
        case TScriptStackCell::kindNumber: {
            char number[40];
            std::snprintf(number, sizeof number, " %.17g", cell->number);
            return line + number;
        }
        case TScriptStackCell::kindText:
        case TScriptStackCell::kindNamedMember:
            line += " \"" + std::string(cell->text.text(), static_cast<size_t>(cell->text.length())) + "\"";
            break;
        default:
            break;
    }
    if (cell->kind >= TScriptStackCell::kindObject) {
        const TKelnoVar* object = cell->object();
        line += object ? " object " + std::string(object->name.text()) + " #" +
                             std::to_string(object->creationSerial)
                       : " null";
        if (cell->property) line += " property " + std::string(cell->property->getName().text());
    }
    return line;
}

// The variables the runs left in an object (the universe, the runner): name and text, the text
// cut short, since arrays may be long.
void noteVariables(const char* owner, TKelnoVar* holder) {
    if (!holder || !holder->variables) return;
    holder->variables->forEachObject([owner](THashListObject* object) {
        auto* var = static_cast<TKelnoVar*>(object);
        const TString text = var->readString();
        note(std::string(owner) + "." + var->name.text() + " = " +
             std::string(text.text(), static_cast<size_t>(text.length() < 200 ? text.length() : 200)));
    });
}

// Runs one function from its start on a fresh machine; a suspended run is dropped, as the caller
// of a run that cannot be resumed does.
void runFrom(TKelnoVar* runner, TScriptFunction* function, const TString& eventName) {
    if (!function) return;
    TScriptMachineImpl machine;
    machine.setCurrentObjects(runner, eventName, nullptr);
    machine.startFunction(function);
    TScriptMachine* previous = currentUniverse->machine;
    currentUniverse->machine = &machine;
    const int status = machine.run();
    currentUniverse->machine = previous;
    note("run status " + std::to_string(status) + " top " + std::to_string(machine.topIndex));
    for (int i = 0; i <= machine.topIndex; ++i) note(describe(machine.cellAt(i)));
    machine.reset();
}

// The middle one of the texts the code's commands carry (names, members, calls, constants);
// empty when none has one. The runs of the functions take it as their event's name, so that the
// event's name meets the names the code reads.
TString middleText(const TCompiledScript* script) {
    std::vector<const TString*> texts;
    for (const TScriptCom& command : script->code) {
        if (!command.text.isEmpty()) texts.push_back(&command.text);
    }
    return texts.empty() ? TString() : *texts[texts.size() / 2];
}

// One pass over the input in a fresh universe, with the caches as given.
std::vector<std::string> runPass(const uint8_t* data, size_t size, bool caches, uint32_t serialStart) {
    std::vector<std::string> lines;
    record = &lines;
    vm::setResolutionCaches(caches);
    TKelnoVar::lastCreationSerial = serialStart;
    frozenClock.now = passStartTime;
    randomState = 1;

    // A fresh universe per pass, so globals that one input makes do not pile up.
    auto* universe = new TScriptUniverse;
    currentUniverse = universe;
    machineServices().initScripting();

    auto* runner = new TKelnoVar(TString("runner"));
    universe->addObject(runner);
    TScriptState* state = runner->createScriptState();
    runner->setMaxLoopLimit(100);
    // A tenth of the default keeps each input fast; what stops at a budget stops at any.
    state->elementBudget = TScriptState::defaultElementBudget / 10;
    state->textBudget = TScriptState::defaultTextBudget / 64;
    // A hundredth of the default calls: a recursion with a sound base case that makes billions of
    // them ends in a moment, and the call depth cap still lies well within it.
    state->callBudget = TScriptState::defaultCallBudget / 100;
    auto* script = new TCompiledScript(TString(""));
    script->loadCode(fuzz_support::toText(data, size));
    state->setCompiledScript(script);

    runFrom(runner, script->mainFunction, TString());
    const TString eventName = middleText(script);
    for (TScriptFunction* function : script->tableOrder()) {
        if (runner->scriptState && runner->scriptState->compiledScript == script)
            runFrom(runner, function, eventName);
    }

    // Whatever the runs queued, scheduled or suspended gets its turn.
    for (int i = 0; i < 3; ++i) {
        frozenClock.now += 0.05;
        note("tick " + std::to_string(i));
        universe->tick();
    }

    noteVariables("universe", universe);
    noteVariables("runner", runner);

    // The universe deletes the objects registered in it, and the runner's state its script.
    currentUniverse = universe;
    delete universe;
    record = nullptr;
    vm::setResolutionCaches(true);
    return lines;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    installOnce();
    const uint32_t serialStart = TKelnoVar::lastCreationSerial;
    std::vector<std::string> cached = runPass(data, size, true, serialStart);
    const std::vector<std::string> searched = runPass(data, size, false, serialStart);
    if (cached == searched) return 0;
    // What the first pass made once for the process is there now.
    cached = runPass(data, size, true, serialStart);
    if (cached == searched) return 0;
    size_t i = 0;
    while (i < cached.size() && i < searched.size() && cached[i] == searched[i]) ++i;
    std::fprintf(stderr,
                 "code_runner: the caches change a result at line %zu of %zu / %zu\n  on:  %s\n  off: %s\n",
                 i, cached.size(), searched.size(), i < cached.size() ? cached[i].c_str() : "(end)",
                 i < searched.size() ? searched[i].c_str() : "(end)");
    std::abort();
}
