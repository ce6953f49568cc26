#include "script/TVarWrapper.h"

#include <vector>

TVarWrapper::TVarWrapper(TKelnoVar* wrapped) : TKelnoVar(wrapped ? wrapped->name : TString()) {
    objectKind = objectNative;
    valueKind = valueObject;
    delete variables;
    variables = wrapped ? wrapped->variables : nullptr;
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
        variables->remove(var);
        delete var;
    }
}
