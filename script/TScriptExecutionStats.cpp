/*
 * Builds a run-time record that reaches the measured object through a TKelnoVar of its own, so the
 * destructor deletes that one and leaves the measured object alone.
 */
#include "script/TScriptExecutionStats.h"

#include <cstdint>

#include "script/TKelnoVar.h"

TString TScriptExecutionStats::keyOf(const TKelnoVar* obj) {
    return TString(static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(obj)));
}

TScriptExecutionStats::TScriptExecutionStats(TKelnoVar* obj)
    : THashListObject(keyOf(obj)), logName(obj ? obj->getLogName() : TString()), object(new TKelnoVar) {
    object->setReference(obj);
}

TScriptExecutionStats::~TScriptExecutionStats() {
    delete object;
}
