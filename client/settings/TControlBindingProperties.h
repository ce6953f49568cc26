// TControlBindingProperties: the class table "TControlBinding" (parent "TKelnoVar") with the four
// read-only properties of a key binding: "action", "keycode", "keytext" (the key text of the code,
// read afresh each time, so it follows a rebinding) and "slot".
#pragma once

#include "script/TProperties.h"

class TControlBindingProperties : public TProperties {
public:
    // The one table, made by installClientSettings() and kept for the life of the process.
    static TControlBindingProperties* get();

private:
    TControlBindingProperties();
};
