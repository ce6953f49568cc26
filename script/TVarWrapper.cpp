#include "script/TVarWrapper.h"

#include <vector>

TVarWrapper::TVarWrapper(TKelnoVar* wrapped) : TKelnoVar(wrapped ? wrapped->name : TString()) {
    objectKind = objectNative;
    valueKind = valueObject;
    // The wrapped object's own table, made now if it had none: the two show one table, whichever
    // of them adds the first variable. (TKelnoVar's constructor left the shared empty table here.)
    variables = wrapped ? wrapped->ownVariables() : nullptr;
}

TVarWrapper::~TVarWrapper() {
    variables = nullptr;
}

void TVarWrapper::clearScriptVars() {
    if (!variables) return;
    std::vector<TKelnoVar*> doomed;
    variables->forEachObject([&doomed](THashListObject* object) {
        auto* var = static_cast<TKelnoVar*>(object);
        if (var->objectKind != objectNative) doomed.push_back(var);
    });
    for (TKelnoVar* var : doomed) {
        ownVariablesIfMade()->remove(var);
        delete var;
    }
}
