#include "vm/TScheduledEvent.h"

#include "script/TKelnoVar.h"
#include "script/TKelnoVarLink.h"
#include "script/hooks.h"

namespace {

// An array is copied as it is; a single value becomes the only element of a new array, so that
// the handler always gets an array.
TKelnoVar* parameterArray(TKelnoVar* params) {
    if (!params) return nullptr;
    const bool hasElements = params->elementCount() > 0;
    if (params->valueKind == TKelnoVar::valueNone || hasElements) return params->clone();
    TKelnoVar* array = machineServices().newArrayVar(false);
    if (!array) return params->clone();
    array->insertArrayCell(-1, params->clone());
    return array;
}

void dropDeadReference(TKelnoVar* value) {
    if (!value || value->valueKind != TKelnoVar::valueObject || !value->reference) return;
    if (value->reference->target) return;
    // The text left is the dead object's name, which its link still carries.
    const TString deadName = value->reference->name;
    value->clearReference();
    value->valueKind = TKelnoVar::valueText;
    value->text = deadName;
    value->textValid = 1;
    if (value->parent) value->parent->invalidateString();
}

}  // namespace

TScheduledEvent::TScheduledEvent(const TString& name, double dueTime, TKelnoVar* params)
    : name(name.toLower()), dueTime(dueTime), params(parameterArray(params)) {}

TScheduledEvent::~TScheduledEvent() {
    delete params;
}

void TScheduledEvent::dropDeadReferences() {
    if (!params) return;
    dropDeadReference(params);
    // Number cells hold no references.
    const TList* elements = params->elementObjects();
    if (!elements) return;
    for (int i = 0; i < elements->count(); ++i) dropDeadReference(static_cast<TKelnoVar*>(elements->get(i)));
}
