// TAniProperty: the entry "ani" of the kani object's script table. Reading gives the current
// animation object; writing a text selects the animation of that whole text (it is not split at
// commas into parameters), writing an object selects the animation its text names, and writing
// null changes nothing. When the local player takes a new animation that is not continuous, its
// new-animation mark is raised as its own selection would.
//
// Game thread only.
#pragma once

#include "base/TString.h"
#include "script/ScriptNative.h"
#include "script/TScriptProperty.h"

class TKelnoVar;
class TProperties;

class TAniProperty : public TScriptProperty {
public:
    TAniProperty() : TScriptProperty(TString("ani")) {}
    ~TAniProperty() override;

    void writeString(TKelnoVar* obj, const TString& value) override;
    void writeObject(TKelnoVar* obj, TKelnoVar* value) override;
};

// Puts a TAniProperty with the getter (type 'o', no setter) into the table as its one "ani"
// entry, deleting an entry of that name the table declared itself.
TScriptProperty* addAniProperty(TProperties* table, TPropertyGetter getter);
