#include "vm/TSuspendedCall.h"

#include <utility>

#include "base/Clock.h"
#include "script/TKelnoVar.h"
#include "script/TScriptFunction.h"
#include "vm/Stamps.h"
#include "vm/TCallStackEntry.h"
#include "vm/TCompiledScript.h"

TSuspendedCall::TSuspendedCall() : suspensionTime(getAbsoluteTime()), suspensionStamp(vm::nextStamp()) {}

TSuspendedCall::~TSuspendedCall() {
    for (TCallStackEntry* frame : savedFrames) {
        if (TScriptFunction* owner = frame->function()) {
            vm::releaseFrame(owner, frame);
        } else {
            delete frame;
        }
    }
    savedFrames.clear();
    // A temporary's destructor may release others; walk by index.
    for (size_t i = 0; i < savedTemporaries.size(); ++i) delete std::exchange(savedTemporaries[i], nullptr);
    savedTemporaries.clear();
    delete resumeValue;
}

TScriptFunction* TSuspendedCall::function() const {
    // Only setFunction fills the handle, always with a function.
    return static_cast<TScriptFunction*>(functionHandle.get());
}

void TSuspendedCall::setFunction(TScriptFunction* running) {
    functionHandle.set(running);
    TCompiledScript* script = running ? vm::asCompiledScript(running->script) : nullptr;
    scriptLoadStamp = script ? script->loadStamp : 0;
}

bool TSuspendedCall::codeReplaced() const {
    if (!functionHandle.isSet()) return false;
    // A script deletes its functions when it dies, and its named functions when it loads code.
    TScriptFunction* running = function();
    if (!running) return true;
    // Another load stamp than the one seen at the suspension means another load.
    TCompiledScript* script = vm::asCompiledScript(running->script);
    return script && script->loadStamp != scriptLoadStamp;
}

TScriptStackCell* TSuspendedCall::resumeCell() {
    if (!resumeValue) resumeValue = new TScriptStackCell;
    return resumeValue;
}

TString TSuspendedCall::nextCascadeName() {
    TString name("cascadedsuspend_");
    name += static_cast<unsigned long long>(cascadedSuspendCounter++);
    return name;
}
