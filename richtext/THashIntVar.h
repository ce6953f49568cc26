// THashIntVar: a named 32-bit integer, the entry of small name-to-number tables (the colour names
// map to 0xRRGGBB). Owned by the THashList it is added to.
#pragma once

#include <cstdint>

#include "base/THashListObject.h"

class THashIntVar : public THashListObject {
public:
    THashIntVar(const TString& name, int32_t value) : THashListObject(name), value(value) {}

    int32_t value;
};
