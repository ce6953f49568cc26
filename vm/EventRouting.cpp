// Running one queued event of an object (main code, "on" handlers, handler functions stored in
// variables, catcher functions, object-event functions) and calling one of its functions at once.
#include <unordered_set>

#include "base/hooks.h"
#include "script/TKelnoVar.h"
#include "script/TScriptFunction.h"
#include "script/TScriptUniverse.h"
#include "script/hooks.h"
#include "vm/FunctionCalls.h"
#include "vm/Interpreter.h"
#include "vm/ScriptValues.h"
#include "vm/Stamps.h"
#include "vm/TCompiledScript.h"
#include "vm/TEventFunction.h"
#include "vm/TQueuedEvent.h"
#include "vm/TScriptMachineImpl.h"
#include "vm/TScriptStateImpl.h"
#include "vm/TSuspendedCall.h"
#include "vm/hooks.h"

namespace {

// Handlers of these events run in every joined class, not only the first found.
bool runsInEveryClass(const TString& name) {
    return name == "created" || name == "initialized" || name == "initframe";
}

// The machine's params array takes a copy of the given parameters; none leaves it an empty
// array.
void giveParameters(TScriptMachineImpl* machine, TKelnoVar* params) {
    TKelnoVar* target = machine->params;
    if (!target) return;
    target->clear();
    if (params && params == vm::argumentsHandedOver() && params->objectKind == TKelnoVar::objectTemporary) {
        // Arguments made for this one call give up their elements instead of being copied.
        target->writeObject(params);
    } else if (params) {
        target->copyFrom(params);
    } else {
        target->valueKind = TKelnoVar::valueObject;
    }
}

// Gives null for a null variable and for one whose object is no function. The dynamic cast is the
// check, so callers may cast the result back to TScriptFunction without a further test.
TKelnoVar* functionIn(TKelnoVar* var) {
    TKelnoVar* object = var ? var->readObject() : nullptr;
    return dynamic_cast<TScriptFunction*>(object);
}

}  // namespace

// --- machines --------------------------------------------------------------------------------------

TScriptMachineImpl* TScriptStateImpl::beginRun(TScriptMachine*& saved) {
    // A null result means that nothing was begun: saved is not set and the depth has not moved.
    // endRun therefore belongs only to a run for which this returned a machine.
    TScriptUniverse* universe = currentUniverse;
    if (!universe) return nullptr;
    if (runDepth >= maxNestedRuns) {
        machineServices().scriptDebugMessage(this, vm::scriptErrorText(vm::ScriptError::callstackOverrun));
        return nullptr;
    }
    TScriptMachine* pooled = universe->allocMachine();
    TScriptMachineImpl* machine = TScriptMachineImpl::from(pooled);
    // The pool hands out the base type. A machine of another kind goes straight back, before the
    // universe or the depth is touched.
    if (!machine) {
        universe->releaseMachine(pooled);
        return nullptr;
    }
    // The machine running until now is kept by the caller of beginRun and put back by endRun, so
    // nested runs unwind like a stack. It is null for the outermost run.
    saved = universe->machine;
    universe->machine = machine;
    machine->shareBudgetsOfNest(TScriptMachineImpl::from(saved));
    ++runDepth;
    return machine;
}

void TScriptStateImpl::endRun(TScriptMachineImpl* machine, TScriptMachine* saved) {
    --runDepth;
    machine->returnSpending();
    // Back to the pool empty: frames returned, temporaries freed.
    machine->reset();
    // The current universe is read again here, because it may be null by the end of the run; then
    // there is no pool to return to and no machine to restore.
    if (TScriptUniverse* universe = currentUniverse) {
        universe->releaseMachine(machine);
        universe->machine = saved;
    }
}

// --- one event -------------------------------------------------------------------------------------

void TScriptStateImpl::runEvent(TQueuedEvent* event) {
    if (!event || (event->params && event->params->destroyed) || (owner && owner->destroyed)) return;
    reattachReloadedClasses();

    // An event counts as caught when it names an object or its own name begins with "on". One
    // without an object name, such as "onTimeout", has the owner itself as its source.
    const bool caught = !event->objectName.isEmpty() || event->eventName.startsWith("on");
    TKelnoVar* source = nullptr;
    if (caught) {
        if (owner && (event->objectName.isEmpty() || event->objectName.equalsNoCase(owner->name))) {
            source = owner;
        } else if (currentUniverse) {
            source = currentUniverse->findVar(event->objectName);
        }
    }

    // Set for each event of a server NPC, also to -1 when the event has no account or the player
    // is not found, so the player of an earlier event does not stay in force.
    if (baseNPC && scriptActors().isServerNPC(baseNPC)) {
        int32_t playerIdOfEvent = -1;
        if (!event->playerAccount.isEmpty()) {
            if (TKelnoVar* player = playerLookups().findPlayerByAccount(event->playerAccount, true)) {
                playerIdOfEvent = scriptActors().playerId(player);
            }
        }
        scriptActors().setNpcEventPlayerId(baseNPC, playerIdOfEvent);
    }

    // A run that waits for this event is all the event does.
    if (findSuspendedCall(event->objectName, event->eventName, false)) {
        // The test above passes false and only looks. runCompiledEvent searches again with true,
        // and then resumes the record or deletes it.
        runCompiledEvent(event->objectName, event->eventName, event->params);
        processLeaveList();
        return;
    }

    if (!caught) {
        bool runMain = false;
        TString handler;
        // A negative id runs both the main code and the handler. Ids 0 to 31 ask the two masks,
        // and an id of 32 or more runs neither.
        if (event->id < 0) {
            handler = event->eventName == "istimeout" ? TString("timeout") : event->eventName;
            runMain = true;
        } else if (event->id < 32) {
            // For id 3 the bit is 8: set in eventMaskLow it runs the main code, set in
            // eventMaskHigh it runs the handler of the event's name. The two are independent.
            const uint32_t bit = 1u << event->id;
            runMain = (eventMaskLow & bit) != 0;
            if (eventMaskHigh & bit) handler = event->eventName;
        }
        TCompiledScript* script = compiled();
        if (runMain && compiledScript && !(script && script->allWithoutMainCode())) {
            runCompiledEvent(TString(), event->eventName, event->params);
        }
        // The main code has already run at this point, so a handler sees whatever that run
        // changed.
        if (!handler.isEmpty()) runNamedHandler(handler, event);
    } else {
        if (source == owner && event->eventName.startsWith("on")) {
            runNamedHandler(event->eventName.subString(2), event);
        }
        // When the named object is the owner, runCaughtEvent returns at once and only the auto
        // catchers follow the handler above.
        if (!event->objectName.isEmpty()) {
            runCaughtEvent(source, event);
            runAutoCatchers(event);
        }
    }
    processLeaveList();
}

void TScriptStateImpl::runCompiledEvent(const TString& objectName, const TString& eventName,
                                        TKelnoVar* params) {
    TCompiledScript* script = compiled();
    if (!script || !script->mainFunction || !owner || owner->destroyed || !currentUniverse) return;
    TScriptMachine* saved = nullptr;
    TScriptMachineImpl* machine = beginRun(saved);
    if (!machine) return;
    // The machine is set up at the start of the main function even when a waiting run will take
    // over below; without one, or with its record dropped, this is what runs.
    machine->setCurrentObjects(owner, eventName, nullptr);
    machine->startFunction(script->mainFunction);
    if (params) {
        giveParameters(machine, params);
    } else {
        // An NPC's parameter text stands for the parameters of events that come without any.
        const TString npcText =
            scriptActors().isServerNPC(owner) ? scriptActors().npcParameterText(owner) : TString();
        TKelnoVar* fromText = npcText.isEmpty() ? nullptr : machineServices().newArrayVarFromString(npcText);
        giveParameters(machine, fromText);
        // giveParameters copied the elements, so the array made from the text is finished with. A
        // text such as a,b,c gives the event three parameters.
        delete fromText;
    }
    // A run waiting for this event continues instead of the main code, unless its code was
    // replaced meanwhile; a caller waiting for it hears how the run ended either way.
    TVarHandle callerLink;
    TString callerEvent;
    uint64_t runStamp = 0;
    if (TSuspendedCall* record = findSuspendedCall(objectName, eventName, true)) {
        if (record->callerLink.isSet()) {
            // Moved out first, because the record is deleted or handed to resume just below while
            // the link is still needed after the run.
            callerLink = std::move(record->callerLink);
            callerEvent = record->callerEventName;
            // Read before the run starts, so that it lies before any stamp the run itself takes.
            runStamp = vm::lastStamp();
        }
        if (record->codeReplaced()) {
            TString cancelled(
                "Waking up script: has been updated since calling the other script, canceling: ");
            if (TScriptFunction* function = record->function()) cancelled += function->name;
            (void)cancelled;
            delete record;
        } else {
            machine->resume(record);
        }
    }
    const int status = machine->run();
    // Must come before endRun, which resets the machine that notifyCaller is given.
    if (callerLink.isSet()) notifyCaller(std::move(callerLink), callerEvent, runStamp, status, machine);
    endRun(machine, saved);
}

// Runs a function stored in a variable of the owner. For "timeout" it tries "ontimeout" first, and
// the bare "timeout" only when the owner has eventVariables set. A variable holding anything but a
// function is ignored.
void TScriptStateImpl::callVariableHandler(const TString& name, TQueuedEvent* event) {
    if (!owner || !owner->variables) return;
    TKelnoVar* var = static_cast<TKelnoVar*>(owner->variables->findNoCase("on" + name));
    if (!var && owner->eventVariables) var = static_cast<TKelnoVar*>(owner->variables->findNoCase(name));
    auto* function = static_cast<TScriptFunction*>(functionIn(var));
    if (function) delete callFunction(function, event->params, false, nullptr);
}

void TScriptStateImpl::runNamedHandler(const TString& name, TQueuedEvent* event) {
    // With the prefix cut, "ontimeout" and "timeout" lead to the same handler.
    const TString handlerName = name.startsWith("on") ? name.subString(2) : name;
    TCompiledScript* script = compiled();
    if (!compiledScript) {
        callVariableHandler(handlerName, event);
        return;
    }
    if (!script) return;
    if (runsInEveryClass(handlerName)) {
        // Handlers may join classes; those classes' handlers run in the same event.
        std::unordered_set<TScriptFunction*> called;
        bool calledNew = true;
        // Handlers are collected again until a pass calls nothing new. If A joins a class that has
        // B, the second pass finds A and B and calls only B, and the third ends the loop. A change
        // of compiledScript stops it too, since the collected functions belong to the earlier
        // code.
        while (calledNew && compiledScript == script) {
            calledNew = false;
            TList handlers;
            script->collectEventHandlers(&handlers, handlerName);
            for (int i = 0; i < handlers.count() && compiledScript == script; ++i) {
                auto* function = static_cast<TScriptFunction*>(handlers.get(i));
                if (!function || !called.insert(function).second) continue;
                calledNew = true;
                // Without wantResult callFunction returns null, and deleting null does nothing.
                delete callFunction(function, event->params, false, nullptr);
            }
        }
        if (called.empty()) callVariableHandler(handlerName, event);
        return;
    }
    if (TScriptFunction* function = script->findEventHandler(handlerName)) {
        delete callFunction(function, event->params, false, nullptr);
    } else {
        callVariableHandler(handlerName, event);
    }
}

// Calls the function this object registered for another object's event. The owner's own events are
// left to runNamedHandler.
void TScriptStateImpl::runCaughtEvent(TKelnoVar* source, TQueuedEvent* event) {
    if (!source || source == owner || !compiledScript) return;
    const TString functionName = getCatcherFunctionName(event->objectName, event->eventName);
    if (functionName.isEmpty()) return;
    TScriptFunction* function = compiledScript->findFunction(functionName);
    if (!function) return;
    if (!event->params) event->params = machineServices().newArrayVar(false);
    if (!event->params) return;
    TKelnoVar* first = TKelnoVar::create(TString());
    first->setReference(source);
    // The source becomes the first parameter: (5, 7) turns into (source, 5, 7). The element stays
    // in the event's array, so the auto catchers that run next receive it as well.
    event->params->insertArrayCell(0, first);
    delete callFunction(function, event->params, false, nullptr);
}

void TScriptStateImpl::runAutoCatchers(TQueuedEvent* event) {
    TCompiledScript* script = compiled();
    if (!script) return;
    // Collected first: a handler may reload or leave the classes visited.
    TList functions;
    auto collect = [&](TCompiledScript* from) {
        if (!from) return;
        for (int i = 0; i < from->eventFunctionCount(); ++i) {
            TEventFunction* function = from->eventFunctionAt(i);
            // The object name must match exactly, while the event name may differ in case.
            if (function && function->objectName == event->objectName &&
                function->eventName.equalsNoCase(event->eventName)) {
                functions.add(function);
            }
        }
    };
    collect(script);
    // Only the directly joined classes are visited, after the object's own code; classes joined by
    // those are not followed.
    if (script->joinedClasses) {
        for (int i = 0; i < script->joinedClasses->count(); ++i) {
            collect(vm::asCompiledScript(static_cast<TScript*>(script->joinedClasses->get(i))));
        }
    }
    for (int i = 0; i < functions.count(); ++i) {
        delete callFunction(static_cast<TScriptFunction*>(functions.get(i)), event->params, false, nullptr);
    }
}

// --- direct calls ----------------------------------------------------------------------------------

TKelnoVar* TScriptStateImpl::callFunction(TScriptFunction* function, TKelnoVar* params, bool wantResult,
                                          TScriptMachine* callingMachine) {
    // Null is returned for a refused call, for a run that did not end by returning, and when no
    // result was wanted. callObjectFunction relies on this: after null it looks for a call
    // suspended since its stamp.
    if (!function || !owner || owner->destroyed || !currentUniverse) return nullptr;
    TScriptMachine* saved = nullptr;
    TScriptMachineImpl* machine = beginRun(saved);
    if (!machine) return nullptr;
    machine->setCurrentObjects(owner, TString(), callingMachine);
    machine->startFunction(function);
    // Moved arguments are the machine's parameters afterwards (the very element objects).
    const bool moved = params && params == vm::argumentsHandedOver();
    // Must precede the push below: handed over arguments leave params here, and their elements are
    // then found in the machine's own array.
    giveParameters(machine, params);
    machine->pushArrayElements(moved && machine->params ? machine->params : params);
    const int status = machine->run();
    TKelnoVar* result = nullptr;
    if (wantResult && status == vm::runReturned && machine->topIndex >= 0 && machine->topCell) {
        // Made outside the machine's temporaries, so it survives endRun and belongs to the caller,
        // who deletes it or hands it to a machine.
        result = TKelnoVar::create(TString());
        // The top cell may still be a name or a member. It is resolved and stored while the
        // machine holds its frames and temporaries, which endRun gives up.
        vm::resolve(machine->topCell, machine);
        vm::storeCellToVar(machine->topCell, result);
    }
    endRun(machine, saved);
    return result;
}
