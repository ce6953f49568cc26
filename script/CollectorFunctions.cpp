// The script function rungarbagecollector: runs the current universe's collector at once.

#include "script/ScriptFunctions.h"
#include "script/ScriptNative.h"
#include "script/TScriptProperty.h"
#include "script/TScriptUniverse.h"

namespace {

TNativeValue runGarbageCollectorFunction(std::span<const TNativeValue>) {
    if (currentUniverse) currentUniverse->collectGarbage();
    return {};
}

}  // namespace

void registerCollectorFunctions() {
    // Owned by the global table.
    new TScriptProperty("rungarbagecollector", 'v', "", runGarbageCollectorFunction);
}
