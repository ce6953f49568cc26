// The per-object state's side of suspended runs: keeping the records, finding the one an event
// wakes, letting deadlines pass, and handing a finished run's result to the object whose run
// waits for it.
#include <algorithm>

#include "script/TKelnoVar.h"
#include "script/TScriptUniverse.h"
#include "vm/Interpreter.h"
#include "vm/ScriptValues.h"
#include "vm/TScriptMachineImpl.h"
#include "vm/TScriptStateImpl.h"
#include "vm/TSuspendedCall.h"

namespace {

// The name a record keeps for an awaited event: "istimeout" is the sleep's "timeout"; lower
// case without a leading "on".
TString waitKey(const TString& eventName) {
    // Shared: every sleep wakes through this name.
    static const TString& timeoutKey = *new TString("timeout");
    if (eventName == "istimeout") return timeoutKey;
    TString key = eventName.toLower();
    if (key.startsWith("on")) key = key.subString(2);
    return key;
}

}  // namespace

TSuspendedCall* TScriptStateImpl::findSuspendedCall(const TString& objectName, const TString& eventName,
                                                    bool remove) {
    if (suspendedCalls.empty()) return nullptr;
    const TString key = waitKey(eventName);
    for (size_t i = 0; i < suspendedCalls.size(); ++i) {
        TSuspendedCall* record = suspendedCalls[i];
        if (!(record->eventName == key)) continue;
        const bool sameObject = record->objectName == objectName ||
                                (objectName.isEmpty() && owner && record->objectName == owner->name);
        if (!sameObject) continue;
        if (remove) suspendedCalls.erase(suspendedCalls.begin() + static_cast<std::ptrdiff_t>(i));
        return record;
    }
    return nullptr;
}

void TScriptStateImpl::addSuspendedCall(TSuspendedCall* record) {
    if (!record) return;
    // Exact names: a record kept under other names would never be woken by the same event.
    for (size_t i = 0; i < suspendedCalls.size(); ++i) {
        TSuspendedCall* older = suspendedCalls[i];
        if (older->objectName == record->objectName && older->eventName == record->eventName) {
            suspendedCalls.erase(suspendedCalls.begin() + static_cast<std::ptrdiff_t>(i));
            delete older;
            break;
        }
    }
    suspendedCalls.push_back(record);
    if (owner && record->deadline > 0) owner->addToActiveList();
}

TSuspendedCall* TScriptStateImpl::lastSuspendedCallSince(uint64_t stamp) {
    if (suspendedCalls.empty()) return nullptr;
    TSuspendedCall* last = suspendedCalls.back();
    return last->suspensionStamp > stamp ? last : nullptr;
}

void TScriptStateImpl::deleteSuspendedCalls() {
    // A record's frames and temporaries may run destructors; the list is taken first.
    std::vector<TSuspendedCall*> records;
    records.swap(suspendedCalls);
    for (TSuspendedCall* record : records) delete record;
}

void TScriptStateImpl::dropPendingSleep() {
    if (TSuspendedCall* record = findSuspendedCall(TString(), "timeout", true)) delete record;
}

void TScriptStateImpl::expireSuspendedCalls() {
    if (suspendedCalls.empty() || !currentUniverse) return;
    const double limit = currentUniverse->scriptTime + timeTolerance;
    // Queueing runs nothing, so the list cannot change under the walk.
    for (size_t i = 0; i < suspendedCalls.size(); ++i) {
        TSuspendedCall* record = suspendedCalls[i];
        if (!(record->deadline > 0 && record->deadline < limit)) continue;
        record->deadline = 0;
        if (record->resumeValue) {
            vm::clearCell(record->resumeValue);
        }
        addNamedEvent(record->objectName, record->eventName, nullptr);
    }
}

void TScriptStateImpl::notifyCaller(TVarHandle callerLink, const TString& callerEvent, uint64_t stamp,
                                    int status, TScriptMachineImpl* machine) {
    if (!callerLink.isSet()) return;
    // The run stopped again: the caller waits for the new record instead.
    if (TSuspendedCall* again = lastSuspendedCallSince(stamp)) {
        again->callerLink = std::move(callerLink);
        again->callerEventName = callerEvent;
        return;
    }
    TKelnoVar* caller = callerLink.get();
    auto* callerState = caller ? dynamic_cast<TScriptStateImpl*>(caller->scriptState) : nullptr;
    if (!callerState || caller->destroyed) return;
    TSuspendedCall* waiting = callerState->findSuspendedCall(TString(), callerEvent, false);
    if (!waiting) return;
    waiting->resumeValueReady = true;
    TScriptStackCell* value = waiting->resumeCell();
    if (status == vm::runReturned && machine && machine->topIndex >= 0 && machine->topCell) {
        // The result travels as a plain object the waiting run owns, as a direct call's result
        // does; the callee's machine goes back to its pool right after this.
        TKelnoVar* result = TKelnoVar::create(TString());
        vm::resolve(machine->topCell, machine);
        vm::storeCellToVar(machine->topCell, result);
        result->objectKind = TKelnoVar::objectTemporary;
        waiting->savedTemporaries.push_back(result);
        vm::loadCellFromVar(value, result);
    } else {
        vm::clearCell(value);
    }
    caller->receiveEvent(TString(), callerEvent, nullptr);
}
