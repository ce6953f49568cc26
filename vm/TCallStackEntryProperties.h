// TCallStackEntryProperties: the class table "TCallStackEntry" of call frames, with one entry,
// the read-only object "scriptcallobject": the object whose code the frame's machine runs, or
// null while the frame has no machine.
#pragma once

#include "script/TProperties.h"

class TCallStackEntryProperties : public TProperties {
public:
    // The one table, made by installVm() (or on first use) and kept for the life of the process.
    static TCallStackEntryProperties* get();

private:
    TCallStackEntryProperties();
};
