// TScheduledEvent: a named event that fires once, when the universe's script time reaches its
// due time. Its parameters are always null or an array: a value that is neither nothing nor an
// array is wrapped as the only element of a new array.
#pragma once

#include "base/TString.h"

class TKelnoVar;

class TScheduledEvent {
public:
    // The name is stored lower-cased; params are copied or wrapped as above (null stays null).
    TScheduledEvent(const TString& name, double dueTime, TKelnoVar* params);
    TScheduledEvent(const TScheduledEvent&) = delete;
    TScheduledEvent& operator=(const TScheduledEvent&) = delete;
    ~TScheduledEvent();

    // A parameter that refers to an object that has died since drops the reference and is left
    // as a text value, the dead object's name (checked on the parameter object and on its
    // elements).
    void dropDeadReferences();

    TString name;
    double dueTime = 0;
    // Owned; may be null.
    TKelnoVar* params = nullptr;
};
