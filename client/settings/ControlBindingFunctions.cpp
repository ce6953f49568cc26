// The script functions Zerazuzev_getControlBinding (action, slot: the binding object or null)
// and Zerazuzev_setControlBinding (action, slot, key code; a negative code removes the binding),
// registered in the global table with the class table by installClientSettings().

#include "client/settings/TControlBinding.h"
#include "client/settings/TControlBindingProperties.h"
#include "script/ScriptNative.h"
#include "script/TScriptProperty.h"

namespace {

using Args = std::span<const TNativeValue>;

int intArg(Args args, size_t index) {
    return index < args.size() ? args[index].asInt() : 0;
}

TNativeValue getControlBindingFunction(Args args) {
    return TNativeValue::ofObject(findControlBinding(intArg(args, 0), intArg(args, 1)));
}

// Action and slot are stored as given: a binding outside the options file's range is kept for
// the running session only.
TNativeValue setControlBindingFunction(Args args) {
    setControlBinding(intArg(args, 0), intArg(args, 1), intArg(args, 2));
    return {};
}

}  // namespace

void registerControlBindingScripting() {
    TControlBindingProperties::get();
    new TScriptProperty("Zerazuzev_getControlBinding", 'o', "ii", getControlBindingFunction);
    new TScriptProperty("Zerazuzev_setControlBinding", 'v', "iii", setControlBindingFunction);
}
