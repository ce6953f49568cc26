/*
 * Base script state that owns a compiled script, a catcher table and an error list but runs no
 * code. Only construction, destruction and setCompiledScript change anything; the other operations
 * drop their arguments or return a fixed answer, so a derived class has to override them to load,
 * queue or run scripts.
 */
#include "script/TScriptState.h"

#include "base/TStringList.h"
#include "script/TEventObject.h"
#include "script/TScript.h"

TScriptState::TScriptState(TKelnoVar* owner) : owner(owner) {
    // A new state can land at the address of a deleted one, so a call cache must see a new stamp
    // rather than trust the pointer.
    THashList::nextStamp();
}

TScriptState::~TScriptState() {
    THashList::nextStamp();
    delete compiledScript;
    delete eventObject;
    delete scriptErrors;
}

void TScriptState::loadCode(const TString& code) {}

// Takes ownership and frees the previous script; null just leaves the state without one. Nothing
// is started here.
void TScriptState::setCompiledScript(TScript* script) {
    // Without this check, passing the script already held would delete it and then store the
    // dangling pointer.
    if (script == compiledScript) return;
    delete compiledScript;
    compiledScript = script;
}

// Leaves compiledScript in place; setCompiledScript(nullptr) is what frees it here.
void TScriptState::clearScript() {}

void TScriptState::processEvents() {}

void TScriptState::queueEvent(const TString& functionName, const TString& eventName, TKelnoVar* params) {}

void TScriptState::queueBuiltinEvent(const TString& functionName, script_event event, TKelnoVar* params) {}

// Without loaded code every built-in event counts as handled.
bool TScriptState::hasEventHandler(script_event event) {
    return true;
}

bool TScriptState::hasScheduledWork() {
    return false;
}

TScheduledEvent* TScriptState::scheduleEvent(double delay, const TString& eventName, TKelnoVar* params) {
    return nullptr;
}

void TScriptState::cancelEvents(const TString& eventName) {}

void TScriptState::clearEventQueue() {}

void TScriptState::setTimeout(double seconds) {}

double TScriptState::getTimeout() {
    return 0;
}

// Returns null even for a valid function with wantResult set, so callers must accept a missing
// result.
TKelnoVar* TScriptState::callFunction(TScriptFunction* function, TKelnoVar* params, bool wantResult,
                                      TScriptMachine* callingMachine) {
    return nullptr;
}

bool TScriptState::catchEvent(const TString& objectName, const TString& eventName,
                              const TString& functionName) {
    return false;
}

void TScriptState::ignoreEvent(const TString& objectName, const TString& eventName) {}

void TScriptState::ignoreEvents(const TString& objectName) {}

bool TScriptState::isInClass(const TString& className) {
    return false;
}

void TScriptState::joinClass(const TString& className, bool flag) {}

void TScriptState::addClassToLeave(const TString& className) {}

void TScriptState::setJoinedClasses(const TString& list) {}

void TScriptState::onObjectDestroyed() {}
