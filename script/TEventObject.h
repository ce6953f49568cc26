// TEventObject: the catcher table of one object, mapping event names (ignoring letter case) to
// the objects that catch them. The script machine builds the real table; this base delivers
// nothing.
#pragma once

#include "base/THashListObject.h"
#include "base/TString.h"

class TKelnoVar;

class TEventObject : public THashListObject {
public:
    explicit TEventObject(const TString& name = TString()) : THashListObject(name) {}
    ~TEventObject() override;

    // Hands the event to every live catcher registered for eventName (a dead catcher is
    // dropped); each catcher's state queues its own copy of params, which stay the caller's.
    virtual void dispatchEvent(const TString& eventName, TKelnoVar* params);
};
