// The script functions Zerazuzev_getSystemID (one integer: the kind) and Zerazuzev_getOSID (no
// arguments), both giving a text, registered in the global table by installScript().

#include "base/SystemIdentifiers.h"
#include "script/ScriptFunctions.h"
#include "script/ScriptNative.h"
#include "script/TScriptProperty.h"

namespace {

TNativeValue getSystemIdFunction(std::span<const TNativeValue> args) {
    return TNativeValue::ofText(getSystemID(args.empty() ? -1 : args[0].asInt()));
}

TNativeValue getOsIdFunction(std::span<const TNativeValue> /*args*/) {
    return TNativeValue::ofText(getOSID());
}

}  // namespace

void registerScriptSystemIdFunctions() {
    new TScriptProperty("Zerazuzev_getSystemID", 's', "i", getSystemIdFunction);
    new TScriptProperty("Zerazuzev_getOSID", 's', "", getOsIdFunction);
}
