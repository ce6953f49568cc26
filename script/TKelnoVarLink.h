// TKelnoVarLink: the one record through which every reference to a script object reaches it.
//
// A value that refers to an object holds one count of the object's link; the object knows its
// link as its ownLink. Destroying the object clears only the link's target, so every value
// that still refers to it reads the dead object as 0, "" and null at once, without anyone
// visiting those values. The last count dropped deletes the link.
#pragma once

#include <cstdint>

#include "base/THashListObject.h"
#include "base/TString.h"

class TKelnoVar;

class TKelnoVarLink : public THashListObject {
public:
    // Named after the target when made; both counts 0.
    TKelnoVarLink(const TString& name, TKelnoVar* target);
    TKelnoVarLink(const TKelnoVarLink&) = delete;
    TKelnoVarLink& operator=(const TKelnoVarLink&) = delete;
    // Releases only the name; the target is not touched.
    ~TKelnoVarLink() override;

    // The object referred to; null once it was destroyed.
    TKelnoVar* target;
    // Values whose reference is this link.
    int32_t referenceCount = 0;
    // References to the target counted by the collector's mark walk among the objects it
    // examines; 0 at creation.
    int32_t markCount = 0;

    // Links alive in the process (tests check that the last reference frees its link).
    static int liveCount();
};
