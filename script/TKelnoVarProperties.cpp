#include "script/TKelnoVarProperties.h"

TKelnoVarProperties::TKelnoVarProperties() : TProperties("TKelnoVar", "") {}

TKelnoVarProperties* TKelnoVarProperties::get() {
    // Never destroyed: objects may still point at it while other statics are torn down.
    static TKelnoVarProperties* const table = new TKelnoVarProperties();
    return table;
}

namespace {
// Registered before the program starts, so that every table naming "TKelnoVar" as its parent
// finds it when the tables are merged, even before the first object exists.
[[maybe_unused]] TKelnoVarProperties* const registeredAtStart = TKelnoVarProperties::get();
}  // namespace
