// TScriptFunctionProperties: the class table "TScriptFunction" of every script function object.
// It declares nothing of its own, so scripts see on a function exactly the members of
// "TKelnoVar"; function objects take no value writes.
#pragma once

#include "script/TProperties.h"

class TScriptFunctionProperties : public TProperties {
public:
    // The one table, made by installVm() (or on first use) and kept for the life of the process.
    static TScriptFunctionProperties* get();

private:
    TScriptFunctionProperties();
};
