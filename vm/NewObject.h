// Making named objects by type for scripts (TScriptMachineImpl::newObject is defined in
// NewObject.cpp).
//
// The type text names a registered creator (TObjectCreator, exact letter case) or, failing that,
// a template object whose class gives the creator and whose contents the new object copies. A
// named object that already exists is returned unchanged, unless it is a plain script variable:
// then the new object replaces it, takes over its plain variables, its compiled script (when it
// has none of its own) and the frames' local cells that held it, and the old one is released.
// Made objects are native, registered in the universe under their name, and inherit the running
// object's rights level and action-script flag (eventVariables). Scripts without rights cannot
// make GUI controls.
#pragma once

class TKelnoVar;

namespace vm {

// Copies every plain variable of source that target lacks (by exact name) into target.
void copyMissingVariables(TKelnoVar* target, TKelnoVar* source);

}  // namespace vm
