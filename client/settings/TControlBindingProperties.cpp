#include "client/settings/TControlBindingProperties.h"

#include "client/settings/KeyNames.h"
#include "client/settings/TControlBinding.h"

namespace {

// The entries are reached through bindings' tables, but a table can also be reached through
// joined objects: anything that is not a binding reads 0 and "".
const TControlBinding* bindingOf(TKelnoVar* obj) {
    return dynamic_cast<const TControlBinding*>(obj);
}

int getAction(TKelnoVar* obj) {
    const TControlBinding* binding = bindingOf(obj);
    return binding ? binding->action : 0;
}

int getKeycode(TKelnoVar* obj) {
    const TControlBinding* binding = bindingOf(obj);
    return binding ? binding->keycode : 0;
}

TString getKeytext(TKelnoVar* obj) {
    const TControlBinding* binding = bindingOf(obj);
    return binding ? getKeyText(binding->keycode) : TString();
}

int getSlot(TKelnoVar* obj) {
    const TControlBinding* binding = bindingOf(obj);
    return binding ? binding->slot : 0;
}

}  // namespace

TControlBindingProperties::TControlBindingProperties() : TProperties("TControlBinding", "TKelnoVar") {
    addProperty("action", 'i', getAction, nullptr);
    addProperty("keycode", 'i', getKeycode, nullptr);
    addProperty("keytext", 's', getKeytext, nullptr);
    addProperty("slot", 'i', getSlot, nullptr);
}

TControlBindingProperties* TControlBindingProperties::get() {
    // Never destroyed: bindings point at it until the process ends.
    static TControlBindingProperties* const table = new TControlBindingProperties();
    return table;
}
