// Key bindings: which key drives which game action. Each binding is a TControlBinding, a native
// script object (class "TControlBinding", four read-only properties) that scripts look up and
// change through Zerazuzev_getControlBinding / Zerazuzev_setControlBinding, and that the options
// file keeps as "keyset_<action>_key<slot>=<key text>" lines.
//
// The binding list owns its bindings: a binding leaves it only to be deleted (script references
// to it then read null). Lookups take the first match in list order; defaults come first, new
// bindings are appended. setControlBinding keeps two facts true: no two bindings share a key
// code, and no binding has a negative one. Game thread only.
#pragma once

#include "script/TKelnoVar.h"

class TList;
class TStringList;

class TControlBinding : public TKelnoVar {
public:
    // Unnamed, native, value kind object, the "TControlBinding" class table.
    TControlBinding(int action, int slot, int keycode);

    int action = 0;   // game action index (0 to 10 for every binding that can fire)
    int slot = 0;     // which of an action's alternative keys; the options file knows 0 to 2
    int keycode = 0;  // the bound key code, 0 or more
};

// The bindings in list order (entries are TControlBinding*).
const TList& controlBindings();

// initKeyNames, then the 16 default bindings. Start-up runs it once, before the options file
// is read, so that its lines override the defaults.
void initDefaultControlBindings();
// Appends the 16 defaults in their fixed order without clearing the list first.
void addDefaultControlBindings();
// Deletes every binding (a fresh start for tests and the fuzz target).
void removeAllControlBindings();

// First binding with this action and slot; null when none.
TControlBinding* findControlBinding(int action, int slot);
// Binds the key to the action's slot. A key already bound elsewhere moves: it swaps with the
// slot's old key, or, when the slot had none, its old binding is deleted. A negative key code
// removes the slot's binding.
void setControlBinding(int action, int slot, int keycode);
// Key text of the action's slot-0 binding; empty when it has none.
TString getActionKeyText(int action);

// The options-file side: applies the "keyset_" lines of the list (actions 0 to 10, slots 0 to 2,
// values trimmed; a value that is no key text leaves the slot as it was and logs one line naming
// fileName) / writes one line per binding of an action 0 to 10 (an empty key text removes the
// line; lines of removed bindings stay). A null list does nothing.
void loadControlBindings(const TStringList* options, const TString& fileName = "game_config.txt");
void saveControlBindings(TStringList* options);

// "keyset_" + action name + "_key" + slot.
TString controlBindingOptionName(int action, int slot);

// The class table and the two script functions; installClientSettings() calls it once.
void registerControlBindingScripting();
