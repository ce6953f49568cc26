// TStaticVarProperties: the class table "TStaticVar" (parent "TKelnoVar"). Value writes are
// allowed; its one method, destroy, releases the object at once.
#pragma once

#include "script/TProperties.h"

class TStaticVarProperties : public TProperties {
public:
    // The one table, made on first use and kept for the life of the process.
    static TStaticVarProperties* get();

private:
    TStaticVarProperties();
};
