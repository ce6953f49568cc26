#include "script/TScriptFunction.h"

#include "script/TProperties.h"

TScriptFunction::TScriptFunction(const TString& name, TScript* script, uint8_t accessLevel,
                                 int32_t instruction)
    : TKelnoVar(name), script(script), accessLevel(accessLevel), instruction(instruction) {
    objectKind = objectNative;
    valueKind = valueObject;
    text = name;
    textValid = 1;
    // The compiled-code units register the table; without them the default table stays.
    static const TString* const tableName = new TString("TScriptFunction");
    if (TProperties* table = TProperties::find(*tableName)) classTable = table;
}

TScriptFunction::~TScriptFunction() {
    for (int i = 0; i < framePool.count(); ++i) delete static_cast<TKelnoVar*>(framePool.get(i));
    framePool.clear();
}
