// Making named objects by type for scripts: TScriptMachineImpl::newObject.
//
// The type text names a registered creator (TObjectCreator, exact letter case) or, failing that,
// a template object whose class gives the creator and whose contents the new object copies. A
// named object that already exists is returned unchanged, unless it is a plain script variable:
// then the new object replaces it, takes over its plain variables, its compiled script (when it
// has none of its own) and the frames' local cells that held it, and the old one is released.
// Made objects are native, registered in the universe under their name, and inherit the running
// object's rights level and action-script flag (eventVariables). Scripts without rights cannot
// make GUI controls.

#include <memory>

#include "base/THashList.h"
#include "base/TList.h"
#include "script/TKelnoVar.h"
#include "script/TObjectCreator.h"
#include "script/TScriptState.h"
#include "script/TScriptUniverse.h"
#include "script/hooks.h"
#include "vm/Interpreter.h"
#include "vm/NameResolution.h"
#include "vm/ScriptValues.h"
#include "vm/TCallStackEntry.h"
#include "vm/TScriptMachineImpl.h"
#include "vm/TScriptStackCell.h"

namespace vm {

namespace {

const TString& unknownObject() {
    static const TString& name = *new TString("unknown_object");
    return name;
}

// GUI controls reach the engine's windows: only scripts with rights may make them.
bool needsRights(const TString& type) {
    return type == "GuiKelnoCtrl" || type == "GuiKelno3DCtrl";
}

// A plain script variable: neither native nor of a native class.
bool isPlainVariable(TKelnoVar* object) {
    if (object->objectKind == TKelnoVar::objectNative) return false;
    return !object->classTable || object->getObjectType() == "TKelnoVar";
}

// The frames' local cells that held the replaced object now hold its successor.
void redirectLocalCells(TScriptMachineImpl& machine, TKelnoVar* replaced, TKelnoVar* successor) {
    for (int f = 0; f < machine.frameCount(); ++f) {
        TCallStackEntry* frame = machine.frameAt(f);
        for (int slot = 0; slot < frame->localSlotCount(); ++slot) {
            TScriptStackCell* cell = frame->localSlot(slot);
            if (cell->kind < TScriptStackCell::kindObject ||
                cell->kind > TScriptStackCell::kindResolvedMember)
                continue;
            if (cell->object() == replaced) cell->setObject(successor);
        }
    }
}

// The successor takes the replaced object's variables and, when it has none, its compiled script.
void takeOver(TScriptMachineImpl& machine, TKelnoVar* replaced, TKelnoVar* successor) {
    successor->copyVarsFrom(replaced);
    TScriptState* oldState = replaced->scriptState;
    if (oldState && oldState->compiledScript &&
        !(successor->scriptState && successor->scriptState->compiledScript)) {
        if (TScriptState* newState = successor->createScriptState()) {
            newState->compiledScript = oldState->compiledScript;
            oldState->compiledScript = nullptr;
        }
    }
    redirectLocalCells(machine, replaced, successor);
}

// Lets the replaced object go. Its code may be running in an enclosing run (it may even be the
// running object), so an object with a script state is only destroyed and left to the universe's
// tick, which deletes it once no run is inside it; a pinned object belongs to its holder.
void retire(TKelnoVar* replaced) {
    if (replaced->pinCount() > 0) {
        replaced->destroy();
        return;
    }
    if (replaced->scriptState) replaced->addToActiveList();
    machineServices().releaseVar(replaced);
}

}  // namespace
}  // namespace vm

void TScriptMachineImpl::newObject() {
    if (topIndex < 1) return;
    TKelnoVar* owner = thiso();
    // A type pushed as a name is that name itself, not a variable to read.
    const bool literal =
        topCell->kind == TScriptStackCell::kindText || topCell->kind == TScriptStackCell::kindNamedMember;
    const TString typeName = literal ? topCell->text : vm::toString(topCell, this, false);
    TObjectCreator* creator = TObjectCreator::find(typeName);
    TVarHandle templateObject;
    if (!creator) {
        // The type text may name an object to copy, whose class is the type.
        topCell->kind = TScriptStackCell::kindText;
        topCell->text = typeName;
        vm::resolveTopName(this);
        TKelnoVar* found = vm::toObject(topCell, this, true);
        if (found && found->classTable) {
            creator = TObjectCreator::find(found->getObjectType());
            templateObject.set(found);
        }
    }
    if (creator && vm::needsRights(creator->name) && (!owner || owner->protectionLevel == 0))
        creator = nullptr;

    pop();
    const int nameIndex = topIndex;
    const TString objectName = vm::toString(topCell, this, false);
    TScriptUniverse* universe = currentUniverse;
    TKelnoVar* existing = nullptr;
    if (universe && !objectName.isEmpty() && objectName != vm::unknownObject())
        existing = universe->findVar(objectName);

    TKelnoVar* result = nullptr;
    TKelnoVar* replaced = nullptr;
    if (existing && creator) {
        if (creator->name == "Player") {
            // A new player always: its registration replaces the older entry.
        } else if (creator->name != "TKelnoVar" && vm::isPlainVariable(existing)) {
            replaced = existing;
            universe->removeObject(existing);
        } else {
            result = existing;
        }
    }
    // Made objects belong to the universe; without one nothing is made.
    if (!result && creator && universe) {
        result = creator->function(objectName);
        if (result) {
            result->objectKind = TKelnoVar::objectNative;
            if (owner) {
                result->setProtectedObject(owner->protectionLevel);
                if (owner->eventVariables) result->eventVariables = 1;
            }
            universe->addObject(result);
        }
    }
    if (!result && !creator && owner && owner->scriptState) {
        machineServices().scriptDebugMessage(
            owner->scriptState,
            vm::scriptErrorText(vm::ScriptError::objectTypeMissing, {typeName}) + getPositionText());
    }
    TKelnoVar* model = templateObject.get();
    if (model && result && model != result) result->copyFrom(model);
    if (replaced) {
        if (result) {
            vm::takeOver(*this, replaced, result);
            vm::retire(replaced);
        } else if (universe) {
            // Nothing took its place: it stays registered.
            universe->addObject(replaced);
        }
    }
    vm::cutStackTo(*this, nameIndex);
    if (TScriptStackCell* cell = topCell) {
        cell->kind = TScriptStackCell::kindObject;
        cell->property = nullptr;
        cell->setObject(result);
    }
}
