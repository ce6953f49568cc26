#include "client/settings/TControlBinding.h"

#include "base/TList.h"
#include "base/TStringList.h"
#include "client/settings/ClientOptions.h"
#include "client/settings/KeyNames.h"
#include "client/settings/TControlBindingProperties.h"

namespace {

TList& bindingList() {
    // Kept for the life of the process: the key dispatch reads it until the last frame.
    static TList* const list = new TList();
    return *list;
}

TControlBinding* bindingAt(int index) {
    return static_cast<TControlBinding*>(bindingList().get(index));
}

TControlBinding* findByKeycode(int keycode, const TControlBinding* skip) {
    const TList& list = bindingList();
    for (int i = 0; i < list.count(); ++i) {
        TControlBinding* binding = bindingAt(i);
        if (binding != skip && binding->keycode == keycode) return binding;
    }
    return nullptr;
}

void removeBinding(TControlBinding* binding) {
    bindingList().remove(binding);
    delete binding;
}

struct DefaultBinding {
    int action;
    int slot;
    int keycode;
};

constexpr DefaultBinding defaultBindings[] = {
    {0, 0, 38}, {1, 0, 37}, {2, 0, 40},  {3, 0, 39}, {4, 0, 68}, {5, 0, 83}, {6, 0, 65}, {7, 0, 77},
    {8, 0, 9},  {9, 0, 81}, {10, 0, 80}, {0, 2, 73}, {1, 2, 74}, {2, 2, 75}, {3, 2, 76}, {5, 2, 32},
};

}  // namespace

TControlBinding::TControlBinding(int action, int slot, int keycode)
    : action(action), slot(slot), keycode(keycode) {
    objectKind = objectNative;
    valueKind = valueObject;
    classTable = TControlBindingProperties::get();
}

const TList& controlBindings() {
    return bindingList();
}

void initDefaultControlBindings() {
    initKeyNames();
    addDefaultControlBindings();
}

void addDefaultControlBindings() {
    for (const DefaultBinding& d : defaultBindings)
        bindingList().add(new TControlBinding(d.action, d.slot, d.keycode));
}

void removeAllControlBindings() {
    TList& list = bindingList();
    while (!list.isEmpty()) {
        TControlBinding* binding = bindingAt(list.count() - 1);
        list.removeAt(list.count() - 1);
        delete binding;
    }
}

TControlBinding* findControlBinding(int action, int slot) {
    const TList& list = bindingList();
    for (int i = 0; i < list.count(); ++i) {
        TControlBinding* binding = bindingAt(i);
        if (binding->action == action && binding->slot == slot) return binding;
    }
    return nullptr;
}

void setControlBinding(int action, int slot, int keycode) {
    TControlBinding* existing = findControlBinding(action, slot);
    if (existing && existing->keycode == keycode) return;
    // A negative code removes; it is never looked up, so no binding gives it up. Code 0 is no
    // key (a script may still bind it): it takes nothing from another binding, or two such
    // bindings would displace each other and the options file would lose one per run.
    TControlBinding* other = keycode > 0 ? findByKeycode(keycode, existing) : nullptr;
    if (existing) {
        if (other) other->keycode = existing->keycode;
        if (keycode < 0) {
            removeBinding(existing);
        } else {
            existing->keycode = keycode;
        }
        return;
    }
    if (other) removeBinding(other);
    if (keycode >= 0) bindingList().add(new TControlBinding(action, slot, keycode));
}

TString getActionKeyText(int action) {
    TControlBinding* binding = findControlBinding(action, 0);
    return binding ? getKeyText(binding->keycode) : TString();
}

TString controlBindingOptionName(int action, int slot) {
    return TString("keyset_") + gameActionName(action) + "_key" + TString(slot);
}

void loadControlBindings(const TStringList* options, const TString& fileName) {
    if (!options) return;
    for (int action = 0; action < gameActionCount; ++action) {
        for (int slot = 0; slot <= 2; ++slot) {
            const TString name = controlBindingOptionName(action, slot);
            const TString value = options->getValue(name).trim();
            if (value.isEmpty()) continue;
            const int keycode = getKeyCode(value);
            // Bound, code 0 would be no key at all: the action would lose its default key to a
            // typing slip in the file.
            if (keycode == 0) {
                logBadOptionValue(
                    fileName, name, value, "is not a key name",
                    findControlBinding(action, slot) ? "the default binding stays" : "the key stays unbound");
                continue;
            }
            setControlBinding(action, slot, keycode);
        }
    }
}

void saveControlBindings(TStringList* options) {
    if (!options) return;
    const TList& list = bindingList();
    for (int i = 0; i < list.count(); ++i) {
        const TControlBinding* binding = bindingAt(i);
        if (binding->action < 0 || binding->action >= gameActionCount) continue;
        // A code without a name removes the line, and its repeats with it: the next one would
        // bind again at the next load.
        const TString name = controlBindingOptionName(binding->action, binding->slot);
        const TString keyText = getKeyText(binding->keycode);
        if (keyText.isEmpty()) {
            options->removeValues(name);
        } else {
            options->setValue(name, keyText);
        }
    }
}
