// TObjectCreator: an object factory that maps a script type name (the name scripts create
// objects by, such as "TStaticVar") to a native creation function. Creators register themselves
// in a process-wide registry when they are made; the script machine looks type names up there
// exactly (letter case counts).
#pragma once

#include "base/THashListObject.h"
#include "base/TString.h"

class TKelnoVar;

using TObjectCreateFunction = TKelnoVar* (*)(const TString& objectName);

class TObjectCreator : public THashListObject {
public:
    TObjectCreator(const TString& typeName, TObjectCreateFunction function);
    TObjectCreator(const TObjectCreator&) = delete;
    TObjectCreator& operator=(const TObjectCreator&) = delete;
    // Creators normally live until the process ends; one that is destroyed leaves the registry
    // so that no lookup reaches it afterwards.
    ~TObjectCreator() override;

    // The creator registered under exactly that type name; null when none.
    static TObjectCreator* find(const TString& typeName);

    TObjectCreateFunction function;
};
