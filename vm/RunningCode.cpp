#include "vm/RunningCode.h"

#include "base/TList.h"
#include "script/TScript.h"
#include "script/TScriptFunction.h"
#include "vm/Opcodes.h"
#include "vm/TCallStackEntry.h"
#include "vm/TCompiledScript.h"
#include "vm/TScriptMachineImpl.h"

namespace vm {

namespace {

// Joins never form a cycle; this only bounds the walk over a damaged list.
constexpr int maxJoinDepth = 64;

// Whether script is from or a class joined to it, at any depth. Compares addresses only: script
// may be gone. from and the classes it joins live (a compiled script leaves the joined classes of
// every script that joined it when it dies).
bool reachedFrom(const TScript* from, const TScript* script, int depth) {
    if (from == script) return true;
    if (!from->joinedClasses || depth >= maxJoinDepth) return false;
    for (int i = 0; i < from->joinedClasses->count(); ++i) {
        const auto* cls = static_cast<const TScript*>(from->joinedClasses->get(i));
        if (cls && reachedFrom(cls, script, depth + 1)) return true;
    }
    return false;
}

// Whether the compiled script still stands, as far as the run can tell without reading it: the
// script of the main body at the bottom of the run, while that lives, or a class it joins.
bool scriptStands(TScriptMachineImpl& machine, const TCompiledScript* script) {
    const auto* main = static_cast<const TScriptFunction*>(machine.bottomMain.get());
    return main && main->script && reachedFrom(main->script, script, 0);
}

}  // namespace

TScriptFunction* functionAfterCodeChange(TScriptMachineImpl& machine, TScriptFunction* codeFunction,
                                         TCompiledScript* running) {
    if (!codeFunction) return nullptr;
    // A function other than a main body runs in the newest frame, which holds it weakly; a main
    // body runs below every frame, held by bottomMain.
    TCallStackEntry* frame = machine.currentFrame;
    if (frame && frame->liveFunction() == codeFunction) {
        if (frame->function()) return codeFunction;
    } else {
        // A main body lives exactly as long as its compiled script.
        return machine.bottomMain.get() == codeFunction ? codeFunction : nullptr;
    }
    // The frame's function died with its code. A return coming next runs as every return does,
    // from the code as it is now, with the script's main body (which outlives every reload) as the
    // function that runs it; the frame's own links decide where it goes back to.
    if (!scriptStands(machine, running)) return nullptr;
    const int32_t index = machine.instructionIndex;
    if (index < 0 || static_cast<size_t>(index) >= running->code.size() ||
        running->code[static_cast<size_t>(index)].opcode != opRet)
        return nullptr;
    return running->mainFunction;
}

}  // namespace vm
