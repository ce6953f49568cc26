#include "script/TStaticVarProperties.h"

#include "script/TKelnoVar.h"
#include "script/hooks.h"

namespace {

// destroy(): an object in the active list is only destroyed (the tick deletes it), any other
// is deleted. A pinned object belongs to its holder: it only dies for the scripts, and the
// collector frees it once the holder has let go.
TNativeValue destroyMethod(std::span<const TNativeValue> args) {
    TKelnoVar* obj = args.empty() ? nullptr : args[0].asObject();
    if (!obj) return {};
    if (obj->pinCount() > 0) {
        obj->destroy();
    } else {
        machineServices().releaseVar(obj);
    }
    return {};
}

}  // namespace

TStaticVarProperties::TStaticVarProperties() : TProperties("TStaticVar", "TKelnoVar") {
    writesAllowed = 1;
    addMethod("destroy", 'v', "", destroyMethod);
}

TStaticVarProperties* TStaticVarProperties::get() {
    // Never destroyed: objects may still point at it while other statics are torn down.
    static TStaticVarProperties* const table = new TStaticVarProperties();
    return table;
}
