// TKelnoVarProperties: the class table of the base script object, "TKelnoVar", the root class
// whose entries every other script class inherits. Native objects using it are read-only for
// value writes (writesAllowed stays 0).
#pragma once

#include "script/TProperties.h"

class TKelnoVarProperties : public TProperties {
public:
    // The one table, made on first use and kept for the life of the process.
    static TKelnoVarProperties* get();

private:
    TKelnoVarProperties();
};
