// The script functions Zerazuzev_getSystemID (one integer: the kind) and Zerazuzev_getOSID (no
// arguments), both giving a text, registered in the global table before the program starts.

#include "base/SystemIdentifiers.h"
#include "script/ScriptNative.h"
#include "script/TScriptProperty.h"

namespace {

TNativeValue getSystemIdFunction(std::span<const TNativeValue> args) {
    return TNativeValue::ofText(getSystemID(args.empty() ? -1 : args[0].asInt()));
}

TNativeValue getOsIdFunction(std::span<const TNativeValue> /*args*/) {
    return TNativeValue::ofText(getOSID());
}

bool registerScriptSystemIdFunctions() {
    new TScriptProperty("Zerazuzev_getSystemID", 's', "i", getSystemIdFunction);
    new TScriptProperty("Zerazuzev_getOSID", 's', "", getOsIdFunction);
    return true;
}

[[maybe_unused]] const bool registeredAtStart = registerScriptSystemIdFunctions();

}  // namespace
