#include "script/TEventObject.h"

TEventObject::~TEventObject() = default;

void TEventObject::dispatchEvent(const TString& eventName, TKelnoVar* params) {}
