// THashListObject: the base of every named engine object. It carries the name under which
// hash lists store it, and a virtual destructor so that a table can delete what it holds.
#pragma once

#include "base/TString.h"

class THashListObject {
public:
    THashListObject() = default;
    explicit THashListObject(const TString& name) : name(name) {}
    virtual ~THashListObject();

    // Renaming an object that a table holds does not move it to another bucket: remove it,
    // rename it and add it again.
    TString name;
};
