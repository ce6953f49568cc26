// TKelnoVarLink: the one record through which every reference to a script object reaches it.
//
// A value that refers to an object holds one count of the object's link; the object knows its
// link as its ownLink. Destroying the object clears only the link's target, so every value
// that still refers to it reads the dead object as 0, "" and null at once, without anyone
// visiting those values. The last count dropped deletes the link.
#pragma once

#include <cstddef>
#include <cstdint>

#include "base/THashListObject.h"
#include "base/TString.h"

class THashList;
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
    // examines, in the collection named by markStamp; 0 at creation.
    int32_t markCount = 0;
    // The collection that counted markCount. A count left from an earlier collection reads as
    // 0 and restarts at the first reference counted, so a collection needs no pass over every
    // link to clear the counts first.
    uint32_t markStamp = 0;
    // The table of destroyed objects' links that holds this link (a universe's orphanedLinks);
    // null while it is in none. Dropping the last reference removes the link from exactly that
    // table, and only when it is in one: a search for a link that is not there would walk the
    // whole chain of its name.
    THashList* orphanTable = nullptr;

    // Drops one count of link (null: nothing); the last count detaches it from its target and
    // from the orphaned-link table that holds it, and deletes it. Every holder of a count
    // (script values, weak handles) releases through here.
    static void release(TKelnoVarLink* link);

    // Links alive in the process (tests check that the last reference frees its link).
    static int liveCount();

    // Links come and go at every object a script value refers to for a moment (a variable
    // looked up, a member read), so their memory is recycled through a per-thread free list
    // refilled in blocks instead of the general heap. A block is never given back.
    static void* operator new(size_t size);
    static void operator delete(void* memory, size_t size) noexcept;
};
