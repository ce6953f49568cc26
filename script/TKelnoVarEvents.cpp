// TKelnoVar and the script machine: events raised on objects, the four ways events arrive, the
// per-frame hooks and the active list, script code and timers, and function lookup.
#include <algorithm>
#include <cstdarg>

#include "base/TStringList.h"
#include "script/TEventObject.h"
#include "script/TKelnoVar.h"
#include "script/TKelnoVarClassEntries.h"
#include "script/TProperties.h"
#include "script/TScript.h"
#include "script/TScriptFunction.h"
#include "script/TScriptMachine.h"
#include "script/TScriptProperty.h"
#include "script/TScriptState.h"
#include "script/TScriptUniverse.h"
#include "script/TypeLetters.h"
#include "script/hooks.h"

namespace {

// The catcher table of the object a value stands for; null when nobody catches its events.
// This is all an event costs when nobody watches.
TEventObject* catchersOf(TKelnoVar* value) {
    // The value is resolved first, so an event raised on a variable that refers to an object looks
    // for catchers on that object, not on the variable.
    TKelnoVar* target = value->readObject();
    if (!target || !target->scriptState) return nullptr;
    return target->scriptState->eventObject;
}

// A parameter word per signature letter, joined by ", " (an unknown letter gives an empty
// word but keeps its separator).
TString parameterWords(const TString& signature) {
    TString words;
    // Letters are indexed from 1 up to and including length(), so a two-letter signature gives two
    // words with one separator between them.
    for (int i = 1; i <= signature.length(); ++i) {
        if (i > 1) words += ", ";
        words += typeLetterFacts(signature[i]).word;
    }
    return words;
}

// Adds one function to the list as an element that has the function's name both as its own name
// and as its text, with "parameters" and "scope" as variables on it. The entry is handed to the
// list and not deleted here.
void addFunctionEntry(TKelnoVar* list, const TString& functionName, const TString& parameters,
                      const TString& scope) {
    auto* entry = new TKelnoVar(functionName);
    entry->writeString(functionName);
    if (TKelnoVar* var = entry->createVar("parameters")) var->writeString(parameters);
    if (TKelnoVar* var = entry->createVar("scope")) var->writeString(scope);
    list->insertArrayCell(-1, entry);
}

void addScriptFunctions(TKelnoVar* list, TScript* script) {
    // A null script or one without a function table adds nothing, so listFunctions can pass its
    // joined classes on untested.
    if (!script || !script->functions) return;
    THashListIterator it(script->functions);
    while (THashListObject* item = it.next()) {
        auto* function = dynamic_cast<TScriptFunction*>(item);
        // An item that is not a TScriptFunction has no access level to read, so it is listed under
        // the "protected" label instead of being dropped.
        const uint8_t access = function ? function->accessLevel : TScriptFunction::accessProtected;
        const char* scope = access == TScriptFunction::accessPublic       ? "public"
                            : access == TScriptFunction::accessPublicSoap ? "publicsoap"
                                                                          : "protected";
        addFunctionEntry(list, item->name, "...", scope);
    }
}

// callFunction with the arguments packed by the format; the caller deletes the result.
TKelnoVar* callWithFormat(TKelnoVar* object, const TString& functionName, const char* format, va_list args) {
    // A null or empty format leaves params null: the function is then called with no parameter
    // array at all, not with an empty one.
    TKelnoVar* params = format && *format ? TKelnoVar::buildEventParams(format, args) : nullptr;
    TKelnoVar* result = object->callFunction(functionName, params);
    // The packed array belongs to this helper and has to outlive the call, so it goes only after
    // callFunction has returned. Deleting null is harmless.
    delete params;
    return result;
}

// dispatchEvent with the parameters packed by the format.
void dispatchWithFormat(TEventObject* catchers, const TString& eventName, const char* format, va_list args) {
    // As in callWithFormat, no format means null parameters, and the array is deleted here once
    // dispatchEvent is done with it.
    TKelnoVar* params = format && *format ? TKelnoVar::buildEventParams(format, args) : nullptr;
    catchers->dispatchEvent(eventName, params);
    delete params;
}

}  // namespace

// --- per-frame hooks and state ------------------------------------------------------------------

TScriptState* TKelnoVar::createScriptState() {
    // Making the state takes a stamp (a call cache may hold what the object's code was).
    if (!scriptState) scriptState = machineServices().newScriptState(this);
    // Callers test this result for null, so when no state could be made their request simply has
    // no effect.
    return scriptState;
}

void TKelnoVar::processEvents() {
    if (scriptState) scriptState->processEvents();
}

bool TKelnoVar::hasPendingWork() {
    if (destroyed || !scriptState) return false;
    // One of the three is enough: an object with an empty queue but a timeout of 0.5 still counts
    // as having work. A destroyed object has been ruled out above, whatever its state still holds.
    return scriptState->eventQueue.count() > 0 || scriptState->getTimeout() > 0 ||
           scriptState->hasScheduledWork();
}

void TKelnoVar::afterScriptActions(bool createdEventRan) {}

bool TKelnoVar::isPaused() {
    return paused != 0;
}

void TKelnoVar::setPaused(bool value) {
    paused = value ? 1 : 0;
    // Pausing throws away the events queued so far, and resuming does not bring them back. This
    // runs on each call with true, even when the object is paused already.
    if (value && scriptState) scriptState->clearEventQueue();
}

void TKelnoVar::setProtectedObject(int level) {
    // Just the low byte is kept, to fit the stored field: 257 is stored as 1 and -1 as 255.
    const auto stored = static_cast<uint8_t>(level & 0xFF);
    // The comparison uses the stored byte, and an unchanged level leaves before a stamp is taken,
    // so setting the same level again does not disturb call sites that rely on the stamps.
    if (stored == protectionLevel) return;
    protectionLevel = stored;
    // A call site that found its function held for this object trusts its rights while no
    // table's stamp moves (the VM's call-with-argument step): a new level takes one.
    THashList::nextStamp();
}

void TKelnoVar::markAsNonGarbage() {}

void TKelnoVar::addToActiveList() {
    // Leaving here without a universe or list keeps inActiveList at 0, so a later call can still
    // add the object.
    if (inActiveList || destroyed || !currentUniverse || !currentUniverse->activeList) return;
    TList* list = currentUniverse->activeList;
    // The flag alone does not decide: the list is searched too, so an object already in it with
    // its flag at 0 is not entered twice. The flag is then set below in either case.
    if (list->indexOf(this) < 0) {
        // Weapons run first, except that the universe's walk must not see its list shift.
        TProperties* weapons = scriptActors().weaponClassTable();
        // The class is recognised by comparing table pointers. While the universe is running, a
        // weapon goes to the end like other objects, since inserting at 0 would move each later
        // entry up by one under the walk.
        if (!currentUniverse->running && weapons && classTable == weapons) {
            list->insert(0, this);
        } else {
            list->add(this);
        }
    }
    inActiveList = 1;
}

void TKelnoVar::removeFromActiveList() {
    if (!inActiveList) return;
    // With no universe or list there is nothing to remove from, but the flag is still cleared so
    // the object can be added again.
    if (currentUniverse && currentUniverse->activeList) currentUniverse->activeList->remove(this);
    inActiveList = 0;
}

// --- receiving events -------------------------------------------------------------------------

void TKelnoVar::receiveEvent(const TString& function, const TString& event, TKelnoVar* params) {
    // Both ends are checked: this value may be a live variable whose target is already destroyed,
    // or the other way round.
    if (destroyed) return;
    TKelnoVar* target = readObject();
    if (!target || target->destroyed) return;
    // An event given by name makes the target's script state when it is missing, and is queued
    // without asking for a handler. The overload for built-in events does neither.
    if (TScriptState* state = target->createScriptState()) state->queueEvent(function, event, params);
}

void TKelnoVar::receiveEvent(const TString& function, script_event event, TKelnoVar* params) {
    if (destroyed) return;
    TKelnoVar* target = readObject();
    // No state is made for a built-in event: without a state there can be no handler, so the event
    // is dropped here at little cost.
    if (!target || target->destroyed || !target->scriptState) return;
    if (target->scriptState->hasEventHandler(event))
        target->scriptState->queueBuiltinEvent(function, event, params);
}

void TKelnoVar::receiveEvent(const TString& event) {
    // Passing through the three-argument overload keeps its destroyed and target checks in force
    // here.
    receiveEvent(TString(), event, nullptr);
}

void TKelnoVar::receiveEvent(script_event event) {
    receiveEvent(TString(), event, nullptr);
}

bool TKelnoVar::hasEventHandler(script_event event) {
    // This asks the object's own state and does not follow readObject() as receiveEvent does, so
    // for a variable referring to an object the two can look at different states.
    return scriptState ? scriptState->hasEventHandler(event) : false;
}

TScheduledEvent* TKelnoVar::scheduleEvent(double delay, const TString& eventName, TKelnoVar* params) {
    // NaN counts as negative.
    if (destroyed || !(delay >= 0)) return nullptr;
    // A delay of 0 gets this far and is scheduled like a longer one. The event goes to this
    // object's own state, made now if needed, and not to an object it refers to.
    TScriptState* state = createScriptState();
    return state ? state->scheduleEvent(delay, eventName, params) : nullptr;
}

// --- raising events ---------------------------------------------------------------------------

void TKelnoVar::triggerEvent(const char* eventName, const char* format, ...) {
    // Objects without catchers are most of those raising events (pointer moves, scrolling):
    // they get past without the name being made, which allocates.
    TEventObject* catchers = catchersOf(this);
    if (!catchers) return;
    // The name is made only after the cheap catcher test, and once, since both the lookup and the
    // dispatch need it.
    const TString name(eventName);
    // The arguments are packed only when someone catches the event.
    if (!catchers->hasCatchersFor(name)) return;
    va_list args;
    va_start(args, format);
    dispatchWithFormat(catchers, name, format, args);
    va_end(args);
}

void TKelnoVar::triggerEvent(const TString& eventName, const char* format, ...) {
    TEventObject* catchers = catchersOf(this);
    // The name exists already in this overload, so both tests fit on one line. They must still
    // come before the arguments are read, to keep uncaught events cheap.
    if (!catchers || !catchers->hasCatchersFor(eventName)) return;
    va_list args;
    va_start(args, format);
    dispatchWithFormat(catchers, eventName, format, args);
    va_end(args);
}

void TKelnoVar::triggerEventParams(const TString& eventName, TKelnoVar* params) {
    // The parameters stay with the caller and are not deleted here, unlike in the forms that pack
    // their own.
    if (TEventObject* catchers = catchersOf(this)) catchers->dispatchEvent(eventName, params);
}

void TKelnoVar::triggerEventTexts(int count, const TString* texts) {
    if (count < 1 || !texts) return;
    TEventObject* catchers = catchersOf(this);
    // The first text is the event name and the rest are its parameters: a count of 3 raises
    // texts[0] with texts[1] and texts[2]. A count of 1 raises the event with an empty array.
    if (!catchers || !catchers->hasCatchersFor(texts[0])) return;
    TKelnoVar* params = machineServices().newArrayVar(false);
    if (params) {
        for (int i = 1; i < count; ++i) params->insertArrayCellString(-1, texts[i]);
    }
    // If no array could be made, the event is still dispatched, with null parameters.
    catchers->dispatchEvent(texts[0], params);
    delete params;
}

bool TKelnoVar::hasEventCatchers(const TString& eventName) {
    TEventObject* catchers = catchersOf(this);
    return catchers && catchers->hasCatchersFor(eventName);
}

// Walks the format letter by letter and takes one variable argument for each letter that reads a
// value, in order. The format must match the arguments in number and type, because nothing in a
// va_list can be checked. The caller owns the returned array.
TKelnoVar* TKelnoVar::buildEventParams(const char* format, va_list args) {
    TKelnoVar* params = machineServices().newArrayVar(false);
    if (!params || !format) return params;
    for (const char* letter = format; *letter; ++letter) {
        // This letter is handled before the letter table is asked, because its argument is a
        // pointer to three floats that becomes a single cell. A null pointer gives three zeros, so
        // the parameters after it keep their positions.
        if (*letter == 'p') {
            // A point: three floats, passed as one "x,y,z" text.
            const float* xyz = va_arg(args, const float*);
            TString text;
            for (int i = 0; i < 3; ++i) {
                if (i > 0) text += ',';
                text += TString(xyz ? static_cast<double>(xyz[i]) : 0.0);
            }
            params->insertArrayCellString(-1, text);
            continue;
        }
        // Each letter takes the argument its native type is promoted to.
        const TypeLetterFacts& facts = typeLetterFacts(*letter);
        switch (facts.reads) {
            case LetterReads::number:
                switch (facts.narrowing) {
                    case LetterNarrowing::boolean:
                        // A bool passed through "..." arrives as an int. Any non-zero value is
                        // stored as 1, so 5 becomes 1.
                        params->insertArrayCellFloat(-1, va_arg(args, int) != 0 ? 1 : 0);
                        break;
                    case LetterNarrowing::integer:
                        params->insertArrayCellFloat(-1, va_arg(args, int));
                        break;
                    case LetterNarrowing::unsignedInteger:
                        params->insertArrayCellFloat(-1, va_arg(args, unsigned int));
                        break;
                    default:
                        // A float passed through "..." is promoted to double, so double is the
                        // type to read here; asking va_arg for float would be undefined behaviour.
                        params->insertArrayCellFloat(-1, va_arg(args, double));
                        break;
                }
                break;
            case LetterReads::text: {
                const char* text = va_arg(args, const char*);
                // A null text still takes a cell, as an empty text, so that later parameters do
                // not move forward.
                params->insertArrayCellString(-1, TString(text ? text : ""));
                break;
            }
            case LetterReads::object:
                params->insertArrayCellObject(-1, va_arg(args, TKelnoVar*));
                break;
            default:
                // A letter that reads as none of these adds no cell and takes no argument, so an
                // argument passed for it would be read by the next letter.
                break;
        }
    }
    return params;
}

// --- script code and timers -------------------------------------------------------------------

void TKelnoVar::loadCompiledScript(const TString& code) {
    if (TScriptState* state = createScriptState()) state->loadCode(code);
}

void TKelnoVar::setCompiledScript(TScript* script) {
    if (TScriptState* state = createScriptState()) state->setCompiledScript(script);
}

void TKelnoVar::clearScript() {
    if (scriptState) scriptState->clearScript();
}

bool TKelnoVar::hasScriptCode() {
    return scriptState && scriptState->compiledScript && scriptState->compiledScript->hasCode();
}

double TKelnoVar::getTimeout() {
    return scriptState ? scriptState->getTimeout() : 0;
}

void TKelnoVar::setTimeout(double seconds) {
    // No state is made for "no timeout" (NaN included).
    if (!scriptState && !(seconds > 0)) return;
    // Once a state exists, zero and negative values are passed on as well, so a timeout set
    // earlier can be replaced by them.
    if (TScriptState* state = createScriptState()) state->setTimeout(seconds);
}

uint8_t TKelnoVar::getTimeoutFlag() {
    return scriptState ? scriptState->timeoutFlag : 0;
}

void TKelnoVar::setTimeoutFlag(uint8_t flag) {
    // Zero is what getTimeoutFlag reports without a state, so storing it needs none to be made.
    if (!scriptState && flag == 0) return;
    if (TScriptState* state = createScriptState()) state->timeoutFlag = flag;
}

bool TKelnoVar::isScriptInitialized() {
    // True only while a script is present and its finished flag is not set; an object without a
    // script reads as not initialized.
    return scriptState && scriptState->compiledScript && !scriptState->compiledScript->finished;
}

TKelnoVar* TKelnoVar::getJoinedClassesVar() {
    if (!scriptState || !scriptState->compiledScript) return nullptr;
    TKelnoVar* joined = scriptState->compiledScript->findVar("joinedclasses");
    // Reading brings its text up to date with its elements.
    if (joined) joined->readString();
    return joined;
}

int TKelnoVar::getMaxLoopLimit() {
    return scriptState ? scriptState->loopLimit : TScriptState::defaultLoopLimit;
}

void TKelnoVar::setMaxLoopLimit(int limit) {
    // The limit is held between 100 and 1000000: 50 becomes 100 and 2000000 becomes 1000000.
    // Without a state the call is dropped, and getMaxLoopLimit goes on reporting the default.
    if (scriptState) scriptState->loopLimit = std::clamp(limit, 100, 1000000);
}

TKelnoVar* TKelnoVar::getScriptErrorsArray() {
    // Null means that no error list exists, so callers have to test the result before reading it
    // as an array.
    if (!scriptState || !scriptState->scriptErrors) return nullptr;
    return machineServices().newArrayVarFromStringList(scriptState->scriptErrors, true);
}

bool TKelnoVar::getLogMissingFunctions() {
    return scriptState && scriptState->logMissingFunctions;
}

void TKelnoVar::setLogMissingFunctions(bool value) {
    // No state is made for this setting: without one the value is not kept and the getter goes on
    // returning false.
    if (scriptState) scriptState->logMissingFunctions = value ? 1 : 0;
}

void TKelnoVar::cancelEvents(const TString& eventName) {
    if (scriptState) scriptState->cancelEvents(eventName);
}

void TKelnoVar::ignoreEvent(const TString& objectName, const TString& eventName) {
    if (scriptState) scriptState->ignoreEvent(objectName, eventName);
}

void TKelnoVar::ignoreEvents(const TString& objectName) {
    if (scriptState) scriptState->ignoreEvents(objectName);
}

bool TKelnoVar::isInClass(const TString& className) {
    return scriptState && scriptState->isInClass(className);
}

// --- functions --------------------------------------------------------------------------------

TScriptFunction* TKelnoVar::findFunction(const TString& functionName) {
    if (functionName.isEmpty()) return nullptr;
    // A script may replace the object's function by storing a function object in a variable of
    // the same name, but only with at least the object's rights.
    if (variables) {
        // The lookup ignores case, so a variable whose name differs from the function's only in
        // case can replace it too.
        auto* var = static_cast<TKelnoVar*>(variables->findNoCase(functionName));
        // The variable may refer to the function object, hence readObject(). A variable holding
        // something else fails the cast, and the object's own function is used.
        auto* replacement = var ? dynamic_cast<TScriptFunction*>(var->readObject()) : nullptr;
        if (replacement && replacement->script) {
            // With a protection level of 2, a replacement from a script with rights 2 or 3 is
            // used, while one with rights 1 falls through to the object's own function.
            if (replacement->script->rightsLevel >= protectionLevel) return replacement;
            TScriptMachine* running = currentUniverse ? currentUniverse->machine : nullptr;
            TKelnoVar* caller = running ? running->currentObject : nullptr;
            // The message goes to the script state of the object running now, since that is where
            // the call came from. With nothing running, the default function is used without a
            // message.
            if (caller && caller->scriptState) {
                machineServices().scriptDebugMessage(caller->scriptState,
                                                     "Function " + getLogName() + "." + functionName +
                                                         " has been overwritten with a less privileged "
                                                         "script, using default function");
            }
        }
    }
    if (!scriptState || !scriptState->compiledScript) return nullptr;
    return scriptState->compiledScript->findFunction(functionName);
}

TKelnoVar* TKelnoVar::callFunction(const TString& functionName, TKelnoVar* params) {
    if (!scriptState || !scriptState->compiledScript) return nullptr;
    // The compiled script is asked directly and not through TKelnoVar::findFunction, so a
    // replacement stored in a variable is not considered for calls made here.
    TScriptFunction* function = scriptState->compiledScript->findFunction(functionName);
    if (!function) return nullptr;
    return scriptState->callFunction(function, params, true,
                                     currentUniverse ? currentUniverse->machine : nullptr);
}

TString TKelnoVar::callFunctionText(const TString& functionName, const char* format, ...) {
    va_list args;
    va_start(args, format);
    TKelnoVar* result = callWithFormat(this, functionName, format, args);
    va_end(args);
    // The text is taken out before the result is deleted. A missing function and a call without a
    // result both give an empty text, so callers cannot tell them apart.
    TString text = result ? result->readString() : TString();
    delete result;
    return text;
}

double TKelnoVar::callFunctionNumber(const TString& functionName, const char* format, ...) {
    va_list args;
    va_start(args, format);
    TKelnoVar* result = callWithFormat(this, functionName, format, args);
    va_end(args);
    // Zero stands for a missing function or result as well as for a function that returned 0.
    const double value = result ? result->readFloat() : 0;
    delete result;
    return value;
}

TKelnoVar* TKelnoVar::callFunctionWithText(const TString& functionName, const TString& text) {
    TKelnoVar* params = machineServices().newArrayVarFromString(text);
    // The parameters made from the text are deleted here after the call, while the result passes
    // to the caller, who deletes it.
    TKelnoVar* result = callFunction(functionName, params);
    delete params;
    return result;
}

bool TKelnoVar::hasFunction(const TString& functionName) {
    TKelnoVar* owner = nullptr;
    TScriptProperty* entry = findProperty(functionName, owner);
    // Class-table methods are tried first and count as visible without an access check; a table
    // entry that is no method falls through to the script functions.
    if (entry && entry->isMethod()) return true;
    TScriptFunction* function = findFunction(functionName);
    if (!function) return false;
    if (function->accessLevel == TScriptFunction::accessPublic ||
        function->accessLevel == TScriptFunction::accessPublicSoap)
        return true;
    // A protected function is visible only to the object's own running script.
    TScriptMachine* running = currentUniverse ? currentUniverse->machine : nullptr;
    // With no universe or machine nothing is running, so a protected function is reported as
    // absent.
    return running && running->currentObject == this;
}

TKelnoVar* TKelnoVar::listFunctions() {
    TKelnoVar* list = machineServices().newArrayVar(true);
    if (!list) return nullptr;
    forEachClassEntry(this, [&](TKelnoVar*, TScriptProperty* entry) {
        // Entries without a function are plain properties and do not belong in this list; names
        // with this prefix are left out of it as well.
        if (!entry->function || entry->getName().startsWith("zerazuzev_")) return;
        addFunctionEntry(list, entry->getName(), parameterWords(entry->signature), "public");
    });
    if (scriptState && scriptState->compiledScript) {
        TScript* script = scriptState->compiledScript;
        // The object's own functions come before those of its joined classes. Names are not
        // compared, so a function defined in both is added twice.
        addScriptFunctions(list, script);
        if (script->joinedClasses) {
            for (int i = 0; i < script->joinedClasses->count(); ++i)
                addScriptFunctions(list, static_cast<TScript*>(script->joinedClasses->get(i)));
        }
    }
    // The list is newly made for each call and passes to the caller. It can be empty, while null
    // means that it could not be made.
    return list;
}
