/*
 * Keeps one script's commands, functions and joined classes together, and answers lookups over
 * them. loadCode drops the old functions, lets CodeReader fill the script from bytes, then points
 * the object model's command list at the new records and builds the call-site caches; clearCode
 * undoes this. Joins are recorded on both sides, in joinedClasses here and in joinedBy of the
 * joined class, and both sides must change together. Function lookup, handler collection, pending
 * checks and counter resets look at this script first, then go down through its joins with a depth
 * that stops at maxJoinDepth. Stamps taken on loads, clears and changes of rights tell caches kept
 * elsewhere that their answers are out of date.
 */
#include "vm/TCompiledScript.h"

#include <algorithm>

#include "base/Clock.h"
#include "base/Log.h"
#include "base/TStringList.h"
#include "base/hooks.h"
#include "script/ScriptSwitches.h"
#include "script/TScriptFunction.h"
#include "script/TScriptState.h"
#include "script/TScriptUniverse.h"
#include "script/hooks.h"
#include "vm/CodeReader.h"
#include "vm/CodeWriter.h"
#include "vm/NameResolution.h"
#include "vm/Opcodes.h"
#include "vm/ScriptEvents.h"
#include "vm/Stamps.h"
#include "vm/TEventFunction.h"
#include "vm/TFunctionProfile.h"
#include "vm/TScriptMachineImpl.h"
#include "vm/TSuspendedCall.h"

namespace {

// Made once for the process; every script's variable shares the text.
const TString& joinedClassesName() {
    // The string is allocated and never freed, so the reference stays usable while other statics
    // are being destroyed.
    static const TString& name = *new TString("joinedclasses");
    return name;
}

// Where "::" starts in the name; -1 when it has none. Asked at every call: a byte loop over a
// short name instead of a general search.
int classSeparatorIn(const TString& name) {
    const char* bytes = name.text();
    const int length = name.length();
    // Stopping at i + 1 < length keeps the second byte read inside the name, so empty and
    // one-character names give -1. "Tools::run" gives 5.
    for (int i = 0; i + 1 < length; ++i) {
        if (bytes[i] == ':' && bytes[i + 1] == ':') return i;
    }
    return -1;
}

const TString& handlerPrefix() {
    static const TString& prefix = *new TString("on");
    return prefix;
}

// The cast relies on addJoinedClass being the way into the list: it takes only TScript pointers.
// They need not be compiled scripts, so callers pass the result through vm::asCompiledScript
// before using compiled members.
TScript* joinedAt(const TList* list, int index) {
    return static_cast<TScript*>(list->get(index));
}

}  // namespace

// --- construction -------------------------------------------------------------------------------

TCompiledScript::TCompiledScript(const TString& name) : TScript(name) {
    // vm::asCompiledScript tests this flag before it casts, so a script without it would be
    // treated as a foreign kind of TScript by every walk over joins.
    compiledCode = 1;
    text = name;
    textValid = 1;
    loadTime = getAbsoluteTime();
    loadStamp = vm::nextStamp();
    functions = new THashList;
    commands = new TList;
    // The main body is kept out of functionOrder and the name tables, so deleteFunctions leaves it
    // alone and it survives reloads and clearCode.
    mainFunction = new TScriptFunction(TString(), this, TScriptFunction::accessProtected, 0);
    mainFunction->isMain = 1;

    // Scripts read the joined classes through this variable: a native array whose element list
    // is the joinedClasses list itself.
    auto* joined = new TKelnoVar(joinedClassesName());
    joined->objectKind = objectNative;
    joined->valueKind = valueObject;
    joined->arrayMarker = arrayMarkerArray;
    // joinedClasses is only a pointer to the variable's element list, so the list lives exactly as
    // long as the variable and must not be deleted separately.
    joinedClasses = joined->ensureElementList();
    ownVariables()->add(joined);
}

TCompiledScript::~TCompiledScript() {
    // The universe or its class table may already be gone, and an object's own script may not be
    // in the table, so each is tested before the removal.
    if (currentUniverse && currentUniverse->classes && currentUniverse->classes->contains(this))
        currentUniverse->classes->remove(this);
    // This must run while the tables still exist: it empties them and deletes the functions
    // through functionOrder, after which the bare lists can be deleted.
    clearCode();
    delete lineNumbers;
    lineNumbers = nullptr;
    delete functions;
    functions = nullptr;
    delete mainFunction;
    mainFunction = nullptr;

    // Leave every joined class. The list itself goes with the "joinedclasses" variable, which
    // would delete the classes as its elements if they were still in it.
    for (int i = 0; i < joinedClasses->count(); ++i) {
        // The count and the back link are undone by hand. Calling removeJoinedClass here would
        // shorten joinedClasses while the loop is indexing it and skip every second class.
        TScript* cls = joinedAt(joinedClasses, i);
        --cls->userCount;
        if (TCompiledScript* compiled = vm::asCompiledScript(cls)) compiled->joinedBy.remove(this);
    }
    joinedClasses->clear();
    // Scripts that joined this one must not keep it.
    for (int i = 0; i < joinedBy.count(); ++i) {
        // Only addJoinedClass adds to joinedBy, and it adds a compiled script, so the cast holds.
        // The loop changes the joiner's list and not joinedBy, so the index stays right. No count
        // is lowered, as this script's own userCount goes away with it.
        auto* joiner = static_cast<TCompiledScript*>(joinedBy.get(i));
        joiner->joinedClasses->remove(this);
        joiner->refreshJoinedClassesText();
    }
    joinedBy.clear();

    if (profiles) {
        profiles->clear(true);
        delete profiles;
        profiles = nullptr;
    }
    delete commands;
    commands = nullptr;
    // The base's destructor runs next: this is no longer a compiled script for anyone asking.
    compiledCode = 0;
}

TString TCompiledScript::getLogName() {
    return "Class " + name;
}

// --- code -----------------------------------------------------------------------------------------

void TCompiledScript::clearCode() {
    dropCallSites();
    // The caches are released through the command records, so this has to come before code.clear()
    // destroys them.
    vm::releaseNameCaches(code);
    code.clear();
    // Cells that name a command of the code gone stop using it (TScriptStackCell::codeStamp).
    vm::nextStamp();
    if (commands) commands->clear();
    deleteFunctions();
    loopCounterPositions.clear();
    boundNames.clear();
}

// functionOrder and eventFunctions own the objects; the other tables only refer to them. The name
// tables are therefore cleared with false, which leaves the functions alive for the loop that
// deletes each once. creationOrder lists both kinds again, so deleting through it as well would
// free them twice.
void TCompiledScript::deleteFunctions() {
    firstFunctions.clear(false);
    if (functions) functions->clear(false);
    for (TScriptFunction* function : functionOrder) delete function;
    functionOrder.clear();
    for (int i = 0; i < eventFunctions.count(); ++i) delete eventFunctionAt(i);
    eventFunctions.clear();
    eventFunctionIndex.clear();
    creationOrder.clear();
}

void TCompiledScript::loadCode(const TString& bytes) {
    // The reader replaces the commands in place, reusing their records.
    deleteFunctions();
    // The positions index the old commands; left in place, they would make a counter reset write
    // into unrelated commands of the new code.
    loopCounterPositions.clear();
    headerEvents = 0;
    // addFunction only sets bits in this word, so without the reset an event handled by the old
    // code would still be reported as handled after a reload that dropped its function.
    nameEvents = 0;
    loadTime = getAbsoluteTime();
    loadStamp = vm::nextStamp();
    finished = 0;
    // Decided again once the commands are read. With 12 commands, a first command that jumps to 12
    // leaves no main body, while a jump to 11 still runs the last command.
    noMainCode = 0;
    // A run of this code may be under way (native code loads it): its parameter reads were seen
    // to hold for the commands as they were.
    TScriptMachineImpl::forgetParameterReadsOfEveryMachine();

    // callSiteAt notices stale entries only by a change in the number of commands. New code of the
    // same length would otherwise keep using entries that point at functions deleted above.
    dropCallSites();
    // The commands' name caches go back before their records are reused.
    vm::releaseNameCaches(code);
    // Reading also records the loop counters and fuses (a jump opcode is never fused).
    CodeReader::read(bytes, *this);
    countersClean = 1;
    // A first command that jumps past the end skips the whole code (a NaN target does not).
    noMainCode =
        code.empty() || (code[0].opcode == vm::opJmp && code[0].operandKind == TScriptCom::operandNumber &&
                         code[0].number >= static_cast<double>(code.size()));
    // Reading may have moved the records in memory, so the list of pointers to them is filled only
    // now that code has its final size.
    publishCommands();
    makeCallSites();
}

// Builds one cache entry per call command, plus a table from command position to entry. The calls
// are counted first so that callSites gets its full size at once; growing it later would move the
// entries and break the pointers stored in callSiteByPosition. What can be read from the commands
// around the call is worked out here and not at each call.
void TCompiledScript::makeCallSites() {
    dropCallSites();
    size_t count = 0;
    for (const TScriptCom& command : code) {
        if (command.opcode == vm::opCall) ++count;
    }
    callSites.resize(count);
    callSiteByPosition = std::make_unique<CallSiteCache*[]>(code.size());
    callSitePositions = code.size();
    CallSiteCache* next = callSites.data();
    for (size_t i = 0; i < code.size(); ++i) {
        if (code[i].opcode != vm::opCall) continue;
        CallSiteCache& site = *next++;
        callSiteByPosition[i] = &site;
        // The constant is looked for exactly three commands before the call. Adding 2 stores 2 and
        // subtracting 1 stores -1, so the user of the entry has only an addition to do. The i >= 3
        // test keeps the index from wrapping below zero.
        if (i >= 3 && code[i - 3].opcode == vm::opAddConst) site.argumentStep = code[i - 3].number;
        if (i >= 3 && code[i - 3].opcode == vm::opSubConst) site.argumentStep = -code[i - 3].number;
        // "name f; call" and "name f; member; call" (with the object below).
        const TScriptCom* named = nullptr;
        // storedOpcode is asked here, not opcode, because the fusion pass has already run by now.
        // For a call at position 7 the name is taken from 6, or from 5 when 6 is a member command.
        if (i >= 1 && code[i - 1].storedOpcode() == vm::opName) {
            named = &code[i - 1];
        } else if (i >= 2 && code[i - 1].storedOpcode() == vm::opMember &&
                   code[i - 2].storedOpcode() == vm::opName) {
            named = &code[i - 2];
        }
        // Without a usable text name the entry stays, with calledName empty, and the lookup has to
        // work from the name met at run time.
        if (!named || named->operandKind != TScriptCom::operandText || named->text.isEmpty()) continue;
        site.calledName = named->text;
        site.calledHash = named->textHash;
        site.calledWithClass = classSeparatorIn(named->text) >= 0;
    }
}

void TCompiledScript::dropCallSites() {
    callSites.clear();
    callSiteByPosition.reset();
    callSitePositions = 0;
}

TString TCompiledScript::saveCode() const {
    return CodeWriter::write(*this);
}

void TCompiledScript::publishCommands() {
    // The list keeps its array from load to load.
    const int n = static_cast<int>(code.size());
    // With no commands there is no record to point at, so the list is just emptied.
    if (n == 0) {
        commands->clear();
        return;
    }
    while (commands->count() > n) commands->removeAt(commands->count() - 1);
    // Going from 5 commands to 8 rewrites the 5 slots and appends 3; going from 8 to 5 removes 3
    // from the end first. The kept slots are rewritten too, since they may still hold addresses
    // from before the vector grew.
    const int kept = commands->count();
    for (int i = 0; i < kept; ++i) commands->set(i, &code[static_cast<size_t>(i)]);
    if (commands->capacity() < n) commands->setCapacity(n);
    for (int i = kept; i < n; ++i) commands->add(&code[static_cast<size_t>(i)]);
}

// --- functions --------------------------------------------------------------------------------------

void TCompiledScript::addFunction(const TString& functionName, int32_t instruction, uint8_t access) {
    // The split is at the first dot: "door.onopen" becomes object "door" and event "onopen", and
    // further dots stay in the event name. The access value is not passed on for event functions.
    const int dot = functionName.indexOf('.');
    if (dot >= 0) {
        addEventFunction(functionName.subString(0, dot), functionName.subString(dot + 1), instruction);
        return;
    }
    auto* function = new TScriptFunction(functionName, this, access, instruction);
    functionOrder.push_back(function);
    creationOrder.push_back(function);
    functions->add(function);
    // Later functions of the same name, ignoring case, stay in functionOrder but are not entered
    // here, which is what makes lookups return the first one.
    if (!firstFunctions.findNoCase(functionName)) firstFunctions.add(function);

    if (!functionName.startsWith(handlerPrefix())) return;
    // The 2 is the length of the "on" prefix: "onCreated" is looked up as "created".
    const TString event = functionName.subString(2).toLower();
    // An empty rest names no event, although some ids have no name.
    const int id = findScriptEvent(event);
    if (id >= 0) nameEvents |= 1u << id;
    // The function is also entered as an event function of "universe" under its full name, "on"
    // included, so one table entry can produce two functions with the same instruction.
    if (isUniverseEvent(event)) addEventFunction("universe", functionName, instruction);
}

void TCompiledScript::addEventFunction(const TString& objectName, const TString& eventName,
                                       int32_t instruction) {
    const TString joinedName = objectName + "." + eventName;
    const uint32_t hash = getNameHash(joinedName);
    // An equal hash is only a candidate. Different names can share one, and "a.b" with "c" joins
    // to the same text as "a" with "b.c", so both halves are compared. The same event at another
    // instruction is no duplicate and gets its own function.
    auto [first, last] = eventFunctionIndex.equal_range(hash);
    for (auto it = first; it != last; ++it) {
        const TEventFunction* existing = it->second;
        if (existing->instruction == instruction && existing->objectName.equalsNoCase(objectName) &&
            existing->eventName.equalsNoCase(eventName))
            return;
    }
    auto* function = new TEventFunction(this, objectName, eventName, instruction);
    eventFunctions.add(function);
    eventFunctionIndex.emplace(hash, function);
    creationOrder.push_back(function);
}

TScriptFunction* TCompiledScript::functionAt(int index) const {
    if (index < 0 || index >= functionCount()) return nullptr;
    return functionOrder[static_cast<size_t>(index)];
}

TEventFunction* TCompiledScript::eventFunctionAt(int index) const {
    return static_cast<TEventFunction*>(eventFunctions.get(index));
}

// The answer is remembered together with the load stamp, so a reload makes old slots fail the test
// without clearing them. The slots are reused in turn: a fifth new text overwrites the first.
// Sharing a buffer is tested first because it settles equality without comparing characters.
bool TCompiledScript::lacksCommandText(const TString& text) {
    for (const TextAbsence& slot : textAbsence) {
        if (slot.loadStamp == loadStamp && (slot.text.sharesBufferWith(text) || slot.text == text))
            return slot.absent;
    }
    const int length = text.length();
    bool absent = true;
    for (const TScriptCom& command : code) {
        // Comparing lengths first rules out most commands without looking at their text.
        if (command.text.length() == length && command.text == text) {
            absent = false;
            break;
        }
    }
    TextAbsence& slot = textAbsence[nextTextAbsenceSlot];
    nextTextAbsenceSlot = (nextTextAbsenceSlot + 1) % textAbsenceSlots;
    slot.text = text;
    slot.loadStamp = loadStamp;
    slot.absent = absent;
    return absent;
}

TScriptFunction* TCompiledScript::findOwnFunction(const TString& functionName) const {
    return static_cast<TScriptFunction*>(firstFunctions.findNoCase(functionName));
}

TScriptFunction* TCompiledScript::findFunction(const TString& functionName) {
    return findFunctionAt(functionName, 0);
}

// depth counts the joins followed so far. A script at maxJoinDepth still searches its own
// functions but not its joined classes.
TScriptFunction* TCompiledScript::findFunctionAt(const TString& functionName, int depth) {
    const int separator = classSeparatorIn(functionName);
    if (separator >= 0) {
        // Only a directly joined class of exactly that name is searched, not this script.
        const TString className = functionName.subString(0, separator);
        // For "Tools::Run" the separator is at 5, so the class is "Tools" and the function "run".
        // The class name must match in case; the function name need not, as its lookup ignores
        // case.
        const TString function = functionName.subString(separator + 2).toLower();
        for (int i = 0; i < joinedClasses->count(); ++i) {
            TScript* cls = joinedAt(joinedClasses, i);
            if (cls->name != className) continue;
            TCompiledScript* compiled = vm::asCompiledScript(cls);
            if (!compiled) return cls->findFunction(function);
            return depth < maxJoinDepth ? compiled->findFunctionAt(function, depth + 1) : nullptr;
        }
        // A class that is not joined directly ends the search here, so a qualified name never
        // falls back to a function of this script.
        return nullptr;
    }
    if (TScriptFunction* own = findOwnFunction(functionName)) return own;
    if (depth >= maxJoinDepth) return nullptr;
    // Each class is searched together with everything it joins before the next one is tried, so a
    // function deep under the first class wins over one directly in the second.
    for (int i = 0; i < joinedClasses->count(); ++i) {
        TScript* cls = joinedAt(joinedClasses, i);
        TCompiledScript* compiled = vm::asCompiledScript(cls);
        TScriptFunction* found =
            compiled ? compiled->findFunctionAt(functionName, depth + 1) : cls->findFunction(functionName);
        if (found) return found;
    }
    return nullptr;
}

TScriptFunction* TCompiledScript::findFunctionHashed(const TString& functionName, uint32_t hash) {
    return findFunctionHashedAt(functionName, hash, 0);
}

// The hash is passed down so that it is worked out once for the whole walk. It must belong to this
// very name and be made the way getNameHash makes it, or existing functions are missed.
TScriptFunction* TCompiledScript::findFunctionHashedAt(const TString& functionName, uint32_t hash,
                                                       int depth) {
    if (auto* own = static_cast<TScriptFunction*>(firstFunctions.findNoCaseHashed(hash, functionName)))
        return own;
    if (depth >= maxJoinDepth) return nullptr;
    for (int i = 0; i < joinedClasses->count(); ++i) {
        TScript* cls = joinedAt(joinedClasses, i);
        TCompiledScript* compiled = vm::asCompiledScript(cls);
        TScriptFunction* found = compiled ? compiled->findFunctionHashedAt(functionName, hash, depth + 1)
                                          : cls->findFunction(functionName);
        if (found) return found;
    }
    return nullptr;
}

TScriptFunction* TCompiledScript::findEventHandler(const TString& eventName) {
    return findEventHandlerAt(handlerPrefix() + eventName, 0);
}

TScriptFunction* TCompiledScript::findEventHandlerAt(const TString& handlerName, int depth) {
    // Scripts without functions are common enough targets of this walk that the lookup, which has
    // to hash the name, is skipped for them.
    if (!functionOrder.empty()) {
        if (TScriptFunction* own = findOwnFunction(handlerName)) return own;
    }
    if (depth >= maxJoinDepth) return nullptr;
    for (int i = 0; i < joinedClasses->count(); ++i) {
        TCompiledScript* compiled = vm::asCompiledScript(joinedAt(joinedClasses, i));
        // Unlike findFunctionAt, this passes over classes that are not compiled scripts.
        if (!compiled) continue;
        if (TScriptFunction* found = compiled->findEventHandlerAt(handlerName, depth + 1)) return found;
    }
    return nullptr;
}

void TCompiledScript::collectEventHandlers(TList* list, const TString& eventName) {
    if (list) collectEventHandlersAt(list, handlerPrefix() + eventName, 0);
}

void TCompiledScript::collectEventHandlersAt(TList* list, const TString& handlerName, int depth) {
    // functionOrder is walked, not the name lookup, because every function of an equal name must
    // be collected and the lookup knows only the first.
    for (TScriptFunction* function : functionOrder) {
        if (function->name.equalsNoCase(handlerName)) list->add(function);
    }
    if (depth >= maxJoinDepth) return;
    for (int i = 0; i < joinedClasses->count(); ++i) {
        if (TCompiledScript* compiled = vm::asCompiledScript(joinedAt(joinedClasses, i)))
            compiled->collectEventHandlersAt(list, handlerName, depth + 1);
    }
}

// --- joined classes ---------------------------------------------------------------------------------

bool TCompiledScript::reaches(const TScript* target, int depth) const {
    for (int i = 0; i < joinedClasses->count(); ++i) {
        TScript* cls = joinedAt(joinedClasses, i);
        if (cls == target) return true;
        TCompiledScript* compiled = vm::asCompiledScript(cls);
        if (compiled && depth < maxJoinDepth && compiled->reaches(target, depth + 1)) return true;
    }
    return false;
}

void TCompiledScript::refreshJoinedClassesText() {
    TKelnoVar* var = findVar(joinedClassesName());
    if (!var) return;
    // The variable is a native array, whose text the object model does not rebuild: it is kept
    // here, in the form of any array's text (one element keeps a trailing comma).
    TString joined;
    // Rebuilt whole from the list, so it must be called after the list has changed. No classes
    // give an empty text.
    const int n = joinedClasses->count();
    for (int i = 0; i < n; ++i) {
        if (i > 0) joined += ',';
        joined += joinedAt(joinedClasses, i)->name.quoteToken();
    }
    if (n == 1) joined += ',';
    var->text = joined;
    var->textValid = 1;
}

bool TCompiledScript::addJoinedClass(TScript* cls) {
    if (!cls) return false;
    // A repeated join succeeds without raising userCount, so each joiner counts once and a single
    // removeJoinedClass undoes it.
    if (joinedClasses->indexOf(cls) >= 0) return true;
    TCompiledScript* compiled = vm::asCompiledScript(cls);
    // A cycle of joins would send every walk over the joined classes round forever.
    if (cls == this || (compiled && compiled->reaches(this, 0))) {
        logFailure(getLogName() + " can't join " + cls->getLogName() + ": that class joins it", "scripts");
        return false;
    }
    joinedClasses->add(cls);
    refreshJoinedClassesText();
    ++cls->userCount;
    if (compiled) {
        compiled->joinedBy.add(this);
        // The counters are stored in the class's own commands and so are shared by all scripts
        // joining it; the new joiner starts with them at zero.
        compiled->resetLoopCounters();
    }
    return true;
}

void TCompiledScript::removeJoinedClass(TScript* cls) {
    // Leaving early for a class that is not joined keeps userCount from dropping below the number
    // of real joins. The class itself is not deleted.
    if (!cls || joinedClasses->indexOf(cls) < 0) return;
    joinedClasses->remove(cls);
    refreshJoinedClassesText();
    --cls->userCount;
    if (TCompiledScript* compiled = vm::asCompiledScript(cls)) compiled->joinedBy.remove(this);
}

bool TCompiledScript::canBeJoinedBy(TKelnoVar* object) const {
    if (!object) return false;
    // An object of protection level 2 with a server value of 1 counts as 2, which is enough for a
    // rightsLevel of 2 but not for 3.
    const int level = std::max<int>(object->protectionLevel, isOfflineOrLoginServer());
    return level >= rightsLevel;
}

void TCompiledScript::setRightsFrom(TKelnoVar* object) {
    // Equal rights return before the stamp is taken, since a new stamp makes every call site
    // checked so far go through its full check again.
    if (!object || rightsLevel == object->protectionLevel) return;
    rightsLevel = object->protectionLevel;
    // The call-with-argument step trusts the rights of a call site found held while no table's
    // stamp moves (TScriptMachineImpl::enterMarkedCall): new rights take one.
    THashList::nextStamp();
}

bool TCompiledScript::hasPendingClasses() {
    return hasPendingClassesAt(0);
}

bool TCompiledScript::hasPendingClassesAt(int depth) {
    if (pending) return true;
    if (depth >= maxJoinDepth) return false;
    for (int i = 0; i < joinedClasses->count(); ++i) {
        TScript* cls = joinedAt(joinedClasses, i);
        TCompiledScript* compiled = vm::asCompiledScript(cls);
        // Other kinds of script are asked only for their own flag, as their joins are not known
        // here.
        if (compiled ? compiled->hasPendingClassesAt(depth + 1) : cls->pending != 0) return true;
    }
    return false;
}

bool TCompiledScript::allWithoutMainCode() {
    return allWithoutMainCodeAt(0);
}

bool TCompiledScript::allWithoutMainCodeAt(int depth) {
    if (!noMainCode) return false;
    // Below the limit nothing is examined and the answer leans to true, where hasPendingClassesAt
    // leans to false.
    if (depth >= maxJoinDepth) return true;
    for (int i = 0; i < joinedClasses->count(); ++i) {
        TScript* cls = joinedAt(joinedClasses, i);
        TCompiledScript* compiled = vm::asCompiledScript(cls);
        if (compiled ? !compiled->allWithoutMainCodeAt(depth + 1) : cls->hasCode()) return false;
    }
    return true;
}

// --- run state ---------------------------------------------------------------------------------------

void TCompiledScript::resetLoopCounters() {
    resetLoopCountersAt(0);
}

double TCompiledScript::loopCounter(int32_t position) const {
    if (position < 0 || static_cast<size_t>(position) >= code.size()) return 0;
    const TScriptCom& command = code[static_cast<size_t>(position)];
    // A jump's number holds its target, so its count needs a separate field; the other counting
    // command is free to use number.
    return vm::opcodeFacts(command.opcode).jumps ? command.jumpCount : command.number;
}

void TCompiledScript::setLoopCounter(int32_t position, double value) {
    if (position < 0 || static_cast<size_t>(position) >= code.size()) return;
    TScriptCom& command = code[static_cast<size_t>(position)];
    if (vm::opcodeFacts(command.opcode).jumps) {
        // Fractions are cut off, so 2.7 is stored as 2. Zero, negative and NaN values become 0,
        // and larger values stop at 4294967295, the most the 32-bit field holds; converting them
        // unclamped would be undefined.
        command.jumpCount = value > 0 ? static_cast<uint32_t>(std::min(value, 4294967295.0)) : 0;
    } else {
        command.number = value;
    }
}

void TCompiledScript::resetLoopCountersAt(int depth) {
    // Clean counters save the loop for this script only; the joined classes have flags of their
    // own and are visited either way. Code that advances a counter has to clear the flag, or old
    // counts carry over into the next run.
    if (!countersClean) {
        for (int32_t position : loopCounterPositions) setLoopCounter(position, 0);
        countersClean = 1;
    }
    if (depth >= maxJoinDepth) return;
    for (int i = 0; i < joinedClasses->count(); ++i) {
        if (TCompiledScript* compiled = vm::asCompiledScript(joinedAt(joinedClasses, i)))
            compiled->resetLoopCountersAt(depth + 1);
    }
}

// --- event catching -----------------------------------------------------------------------------------

void TCompiledScript::registerCatchers(TKelnoVar* owner) {
    if (!owner) return;
    TScriptState* state = owner->createScriptState();
    if (!state) return;
    auto catchAll = [state](const TCompiledScript* script) {
        for (int i = 0; i < script->eventFunctionCount(); ++i) {
            const TEventFunction* function = script->eventFunctionAt(i);
            state->catchEvent(function->objectName, function->eventName, TString());
        }
    };
    // Event functions are taken from this script and its direct joins only, while
    // registerNameCatchers follows joins of joins as well.
    catchAll(this);
    for (int i = 0; i < joinedClasses->count(); ++i) {
        if (TCompiledScript* compiled = vm::asCompiledScript(joinedAt(joinedClasses, i))) catchAll(compiled);
    }
    registerNameCatchers(owner);
}

void TCompiledScript::registerNameCatchers(TKelnoVar* owner) {
    if (owner) registerNameCatchersAt(owner, 0);
}

void TCompiledScript::registerNameCatchersAt(TKelnoVar* owner, int depth) {
    TScriptState* state = owner->createScriptState();
    if (!state) return;
    for (TScriptFunction* function : functionOrder) {
        // The event is registered under the function's full name, with "on" still in front.
        if (function->name.startsWith(handlerPrefix()))
            state->catchEvent(TString(), function->name, TString());
    }
    if (depth >= maxJoinDepth) return;
    for (int i = 0; i < joinedClasses->count(); ++i) {
        if (TCompiledScript* compiled = vm::asCompiledScript(joinedAt(joinedClasses, i)))
            compiled->registerNameCatchersAt(owner, depth + 1);
    }
}

// --- profiling -------------------------------------------------------------------------------------

void TCompiledScript::recordProfileSample(const TString& functionName, double seconds, double now) {
    // Written as a negated comparison so that a NaN duration is dropped along with zero and
    // negative ones.
    if (!functionProfilingEnabled || !(seconds > 0)) return;
    if (!profiles) profiles = new THashList;
    // Samples from an earlier profiling run do not count.
    if (profileTime < functionProfilingStart) profiles->clear(true);
    auto* profile = static_cast<TFunctionProfile*>(profiles->find(functionName));
    if (!profile) {
        profile = new TFunctionProfile(functionName);
        profiles->add(profile);
    }
    profile->seconds += seconds;
    // Set after the stale check above, so the next sample of the same profiling run finds the
    // table current and adds to it.
    profileTime = now;
}

// Callers make sure that profiles is not null and elapsed is above zero, as it is the divisor. A
// function with 0.5 seconds in 10 elapsed is shown as 5 percent.
void TCompiledScript::appendOwnProfileLines(TStringList* lines, const TString& indent, double elapsed) {
    TStringList own;
    THashListIterator it(profiles);
    while (THashListObject* object = it.next()) {
        auto* profile = static_cast<TFunctionProfile*>(object);
        TString line = indent + profile->name + ": ";
        line += 100.0 * profile->seconds / elapsed;
        line += " %";
        own.add(line);
    }
    // Sorting happens in a local list so that lines the caller already holds keep their places.
    own.sort();
    lines->appendList(&own);
}

void TCompiledScript::getProfileLines(TStringList* lines, const TString& indent) {
    if (!lines || !functionProfilingEnabled) return;
    const double elapsed = getAbsoluteTime() - functionProfilingStart;
    if (!(elapsed > 0)) return;
    const int before = lines->count();
    if (profiles) {
        if (functionProfilingStart > profileTime) profiles->clear(true);
        appendOwnProfileLines(lines, indent, elapsed);
    }
    for (int i = 0; i < joinedClasses->count(); ++i) {
        TCompiledScript* cls = vm::asCompiledScript(joinedAt(joinedClasses, i));
        if (!cls || !cls->profiles) continue;
        // Samples that ended before the current run began would be measured against the wrong time
        // span, so they are deleted and the class gets no heading.
        if (cls->profileTime < functionProfilingStart) {
            cls->profiles->clear(true);
            continue;
        }
        // The separating line is added only when this call has already written something, whatever
        // the caller's list held before.
        if (lines->count() > before) lines->add(indent);
        lines->add(indent + "Class " + cls->name + ":");
        cls->appendOwnProfileLines(lines, indent, elapsed);
    }
}
